#include "app.hpp"

#include <CLI/CLI.hpp>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "data_folders.hpp"
#include "messages.hpp"

namespace tractus::cli {

namespace {

int status(ExitCode code) { return static_cast<int>(code); }

// Every failure of every command starts so, the parser's too.
constexpr std::string_view error_prefix = "tractus: error: ";

}  // namespace

int run_tractus(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                bool err_is_terminal) {
  CLI::App app(std::string(messages::tool_description), "tractus");
  app.set_version_flag("--version", std::string("tractus ") + TRACTUS_VERSION);
  // At most one command; a missing one is reported below, so that an
  // unknown word is named as such rather than as a missing command.
  app.require_subcommand(0, 1);
  // Options of the tool may follow the command, as in `tractus analyse --data DIR`.
  app.fallthrough();
  std::optional<std::string> data_option;
  app.add_option("--data", data_option,
                 "The folder that holds data/ (default: the current folder, then the "
                 "installed share/tractus, then the source tree)");
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return std::string(error_prefix) + error.what() + "\nRun with --help for more information.\n";
  });
  app.footer(
      "Exit status: 0 success, 1 unexpected failure, 2 bad option, 3 bad or unreadable "
      "file,\n4 analysis, synthesis or fit refused, 5 output not written.");

  AnalyseOptions analyse;
  SynthOptions synth;
  SayOptions say;
  FitOptions fit;
  CopyOptions copy;
  ServeOptions serve;
  CLI::App* analyse_command = add_analyse_command(app, analyse);
  CLI::App* synth_command = add_synth_command(app, synth);
  CLI::App* say_command = add_say_command(app, say);
  CLI::App* fit_command = add_fit_command(app, fit);
  CLI::App* copy_command = add_copy_command(app, copy);
  CLI::App* serve_command = add_serve_command(app, serve);
  std::optional<std::string> speaker_name;
  for (CLI::App* command : {analyse_command, say_command, synth_command}) {
    add_speaker_option(*command, speaker_name);
  }
  // The size fit chooses among models of every size, so it takes no speaker.
  add_speaker_option(*fit_command, speaker_name)->excludes(fit_command->get_option("--vowels"));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error, out, err);
    // --help and --version are results too: unwritten, they are a failure.
    out.flush();
    if (!out) {
      err << error_prefix << messages::output_failed << '\n';
      return status(ExitCode::write_failed);
    }
    return code == 0 ? 0 : status(ExitCode::bad_option);
  }

  try {
    CommandContext context{out, err, err_is_terminal, {}, {}, {}};
    const std::filesystem::path executable = executable_path(argc > 0 ? argv[0] : nullptr);
    context.shared_data_folders = data_folders(
        data_option ? std::optional<std::filesystem::path>(*data_option) : std::nullopt, executable,
        TRACTUS_SOURCE_TREE);
    context.speaker = choose_speaker(speaker_name, context.shared_data_folders);
    if (speaker_name) context.speaker_name = *speaker_name;
    context.data_folders = context.speaker.data_folders;
    if (!executable.empty()) {
      context.installed_share_folder = executable.parent_path() / ".." / "share" / "tractus";
    }
    if (analyse_command->parsed()) {
      run_analyse(analyse, context);
    } else if (synth_command->parsed()) {
      run_synth(synth, context);
    } else if (say_command->parsed()) {
      run_say(say, context);
    } else if (fit_command->parsed()) {
      run_fit(fit, context);
    } else if (copy_command->parsed()) {
      run_copy(copy, context);
    } else if (serve_command->parsed()) {
      run_serve(serve, context);
    } else {
      throw CommandError(ExitCode::bad_option, std::string(messages::command_required));
    }
    out.flush();
    if (!out) throw CommandError(ExitCode::write_failed, std::string(messages::output_failed));
    return status(ExitCode::success);
  } catch (const CommandError& error) {
    err << error_prefix << error.what() << '\n';
    return status(error.code());
  } catch (const std::bad_alloc&) {
    err << error_prefix << messages::out_of_memory << '\n';
  } catch (const std::exception& error) {
    err << error_prefix << error.what() << '\n';
  }
  return status(ExitCode::internal_failure);
}

}  // namespace tractus::cli
