// tractus analyse: one analysis from a preset or from explicit parameters.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "analysis_report.hpp"
#include "command_error.hpp"
#include "commands.hpp"
#include "data_folders.hpp"
#include "json_text.hpp"
#include "messages.hpp"
#include "plot.hpp"
#include "presets.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::cli {

namespace {

// An empty span passes, since all_of is true of nothing; one NaN or infinity is enough to refuse
// the whole option.
void require_finite(std::span<const double> values, std::string_view option) {
  if (!std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
    throw CommandError(ExitCode::bad_option, messages::not_finite(option));
  }
}

// Text of the core for stderr, each message on a line of its own.
void pass_on(const std::string& text, std::ostream& err) {
  // This return also guards back() below, which is undefined on an empty string.
  if (text.empty()) return;
  err << text;
  if (text.back() != '\n') err << '\n';
}

}  // namespace

// The parser keeps references to the fields of `options`, so that object must outlive the parse.
// The vectors already hold the defaults, which is where capture_default_str gets the values that
// --help shows.
void add_acoustic_options(CLI::App& command, AcousticOptions& options,
                          const std::string& nasal_area_help) {
  // The fixed count of four matters later: analysis_input copies four values without looking at
  // the size of the vector.
  command
      .add_option("--tractcfg", options.tractcfg,
                  "Switches: radiation load (0 open end, 1 piston), yielding walls, nasal "
                  "branch, glottal boundary")
      ->delimiter(',')
      ->expected(4)
      ->capture_default_str();
  command
      .add_option("--phycons", options.phycons,
                  "Air density (g/cm^3), sound velocity (cm/s), wall resistance, wall mass, "
                  "wall compliance")
      ->delimiter(',')
      ->expected(5)
      ->capture_default_str();
  // The target is an optional, so an area of 0 that was typed stays distinct from no option at
  // all; only the former replaces the value of a preset.
  command.add_option("--nasal-area", options.nasal_area, nasal_area_help);
}

// Expects at least four switches and five constants in `options`, as the defaults and the parser's
// counts provide; copy_n would read past the end of a shorter vector.
analysis::AnalysisInput analysis_input(const AcousticOptions& options,
                                       const std::array<double, 8>& p3cfg) {
  require_finite(options.tractcfg, "--tractcfg");
  require_finite(options.phycons, "--phycons");
  analysis::AnalysisInput input;
  std::copy_n(options.tractcfg.begin(), 4, input.tractcfg.begin());
  std::copy_n(options.phycons.begin(), 5, input.phycons.begin());
  input.p3cfg = p3cfg;
  // The eighth value is the coupling area. With --preset IY --nasal-area 0.3, elements 0 to 6 stay
  // those of the preset and element 7 becomes 0.3.
  if (options.nasal_area) input.p3cfg[7] = *options.nasal_area;
  // Checked only after the override, so that a NaN given to --nasal-area is caught too; hence both
  // option names in the message.
  require_finite(input.p3cfg, "--params/--nasal-area");
  return input;
}

// Both sinks collect text in memory while the analysis runs, and it reaches stderr only once the
// analysis has returned or refused. The trace comes first, then the other messages. An exception
// other than AnalysisError leaves without printing either.
analysis::AnalysisResult run_analysis(analysis::Analysis& analysis,
                                      const analysis::AnalysisInput& input, bool verbose,
                                      CommandContext& context) {
  StringSink console;
  MessageLinesSink process_output;
  try {
    analysis::AnalysisResult result = analysis.analyse(input, console, process_output);
    if (verbose) pass_on(console.text(), context.err);
    pass_on(process_output.text(), context.err);
    return result;
  } catch (const analysis::AnalysisError& refusal) {
    // The sinks die with this function, so what they gathered before the refusal has to be written
    // before the throw.
    if (verbose) pass_on(console.text(), context.err);
    pass_on(process_output.text(), context.err);
    throw CommandError(ExitCode::refused, messages::analysis_refused(refusal.explanation()));
  }
}

// Both ways to fail here end in exit status 3: no folder has the file, or its contents do not
// parse. The second message also carries the path, because the parser's own text names only the
// place in the file.
PresetTable load_presets(const CommandContext& context) {
  const auto path = find_data_file(context.data_folders, presets_file);
  if (!path) {
    std::string folders;
    for (const auto& folder : context.data_folders) {
      if (!folders.empty()) folders += ", ";
      // An empty path stands for the current folder and is shown as a dot. The dot also keeps the
      // separator right: an empty path followed by /opt/x gives "., /opt/x", whereas adding
      // nothing would leave the list empty and drop the comma.
      folders += folder.empty() ? std::string(".") : folder.string();
    }
    throw CommandError(ExitCode::bad_file, messages::presets_not_found(folders));
  }
  try {
    return PresetTable::parse(read_text_file(path->string()));
  } catch (const FileFormatError& error) {
    throw CommandError(ExitCode::bad_file, messages::in_file(path->string(), error.what()));
  }
}

// Only declares the options; the values arrive in `options` when the app parses. The returned
// pointer lets the caller ask afterwards whether this command was the one given.
CLI::App* add_analyse_command(CLI::App& app, AnalyseOptions& options) {
  CLI::App* command = app.add_subcommand("analyse", std::string(messages::analyse_description));
  command->alias("analyze");
  auto* preset = command->add_option("-p,--preset", options.preset,
                                     "A named shape from data/presets.json, e.g. AA");
  auto* params = command
                     ->add_option("--params", options.params,
                                  "The seven articulatory parameters P1,...,P7 (write "
                                  "--params=-1,... when the first is negative)")
                     ->delimiter(',')
                     ->expected(7);
  // Giving both is a parse error, so the order in which run_analyse tests them never silently
  // decides between two shapes.
  preset->excludes(params);
  add_acoustic_options(*command, options.acoustics,
                       "Velopharyngeal coupling area, cm^2 (default: the preset's, else 0)");
  command->add_flag("-v,--verbose", options.verbose, "Print the analysis trace on stderr");
  command->add_flag("--json", options.json, "Print the whole result as JSON");
  command->add_option("--plot", options.plot,
                      "Draw outline, area function and transfer function into FILE.png or "
                      "FILE.svg (needs gnuplot)");
  command->footer(
      "Examples:\n"
      "  tractus analyse --preset AA\n"
      "  tractus analyse --params=0,1.5,-0.5,0,0,0,0 --nasal-area 0 --json\n"
      "  tractus analyse --preset IY --tractcfg 1,1,1,0 --nasal-area 0.3 --plot iy.png");
  return command;
}

// Settles the eight articulatory values first, then builds the input, runs the analysis and
// reports it. Each step signals failure by throwing, so nothing goes to the output stream unless
// the analysis succeeded.
void run_analyse(const AnalyseOptions& options, CommandContext& context) {
  if (options.plot) plot_format_for(*options.plot);  // a bad picture name fails before the work
  // Starts as zeros because --params fills only the first seven; the eighth, the coupling area,
  // then stays 0 unless --nasal-area sets it.
  std::array<double, 8> p3cfg{};
  if (options.preset) {
    p3cfg = load_presets(context).find(*options.preset);
  } else if (!options.params.empty()) {
    std::copy_n(options.params.begin(), 7, p3cfg.begin());
  } else {
    // The parser accepts a command line with neither option, so the missing shape is reported
    // here.
    throw CommandError(ExitCode::bad_option, std::string(messages::params_or_preset));
  }
  const analysis::AnalysisInput input = analysis_input(options.acoustics, p3cfg);
  analysis::Analysis analysis(context.data_folders);
  const analysis::AnalysisResult result = run_analysis(analysis, input, options.verbose, context);

  if (options.json) {
    context.out << analysis_json(input, result).dump(2) << '\n';
  } else {
    context.out << formant_table(result);
  }
  // Drawn last, so the report is already in the output stream if drawing fails.
  if (options.plot) plot_analysis(result, *options.plot);
}

}  // namespace tractus::cli
