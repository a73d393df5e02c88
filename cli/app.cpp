#include "app.hpp"

#include <CLI/CLI.hpp>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "command_error.hpp"
#include "commands.hpp"
#include "data_folders.hpp"
#include "messages.hpp"

namespace tractus::cli {

namespace {

int status(ExitCode code) { return static_cast<int>(code); }

// Every failure of every command starts so, the parser's too.
constexpr std::string_view error_prefix = "tractus: error: ";

// The command a command line names: its first word that is neither an
// option of the tool nor the value of --data (empty if there is none).
// Only that command gets its options, which are most of what the tool
// builds before it parses.
std::string_view named_command(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--data") {
      ++i;
    } else if (!word.starts_with('-')) {
      return word;
    }
  }
  return {};
}

// A command the command line does not name, as the tool's help lists it.
CLI::App* listed_command(CLI::App& app, std::string_view name, std::string_view description) {
  return app.add_subcommand(std::string(name), std::string(description));
}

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
  std::optional<std::string> speaker_name;
  const std::string_view named = named_command(argc, argv);
  CLI::App* analyse_command = nullptr;
  if (named == "analyse" || named == "analyze") {
    analyse_command = add_analyse_command(app, analyse);
    add_speaker_option(*analyse_command, speaker_name);
  } else {
    analyse_command = listed_command(app, "analyse", messages::analyse_description);
    analyse_command->alias("analyze");
  }
  CLI::App* synth_command = nullptr;
  if (named == "synth") {
    synth_command = add_synth_command(app, synth);
    add_speaker_option(*synth_command, speaker_name);
  } else {
    synth_command = listed_command(app, "synth", messages::synth_description);
  }
  CLI::App* say_command = nullptr;
  if (named == "say") {
    say_command = add_say_command(app, say);
    add_speaker_option(*say_command, speaker_name);
  } else {
    say_command = listed_command(app, "say", messages::say_description);
  }
  CLI::App* fit_command = nullptr;
  if (named == "fit") {
    fit_command = add_fit_command(app, fit);
    // The size fit chooses among models of every size, so it takes no speaker.
    add_speaker_option(*fit_command, speaker_name)->excludes(fit_command->get_option("--vowels"));
  } else {
    fit_command = listed_command(app, "fit", messages::fit_description);
  }
  CLI::App* copy_command = named == "copy"
                               ? add_copy_command(app, copy)
                               : listed_command(app, "copy", messages::copy_description);
  CLI::App* serve_command = named == "serve"
                                ? add_serve_command(app, serve)
                                : listed_command(app, "serve", messages::serve_description);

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
