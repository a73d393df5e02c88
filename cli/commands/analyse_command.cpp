// tractus analyse: one analysis from a preset or from explicit parameters.
#include <algorithm>
#include <string>

#include "analysis_report.hpp"
#include "command_error.hpp"
#include "commands.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "plot.hpp"
#include "tractus/tube_analysis.hpp"

namespace tractus::cli {

// Binds each option to a field of `options`, which must therefore outlive the parse. Rules about
// which options go together are stated here, so that a bad combination fails in the parser and
// run_analyse need not test for it.
CLI::App* add_analyse_command(CLI::App& app, AnalyseOptions& options) {
  CLI::App* command = app.add_subcommand("analyse", std::string(messages::analyse_description));
  command->alias("analyze");
  auto* preset = command->add_option("-p,--preset", options.preset,
                                     "A named shape from data/presets.json, e.g. AA");
  // The count of seven is what lets run_analyse copy seven values unchecked; an empty vector there
  // means that the option was not given.
  auto* params = command
                     ->add_option("--params", options.params,
                                  "The seven articulatory parameters P1,...,P7: jaw, tongue body, "
                                  "tongue shape, tongue tip, lip height, lip protrusion, larynx "
                                  "height (write --params=-1,... when the first is negative)")
                     ->delimiter(',')
                     ->expected(7)
                     ->check(decimal_number());
  preset->excludes(params);
  auto* areas = command->add_option(
      "--areas", options.areas,
      "Analyse the tube in FILE instead: one section a line, \"length_cm area_cm2\", glottis "
      "first ('#' starts a comment), or the JSON that --json writes");
  // Together with the exclusion above, this makes the three sources of a shape mutually exclusive
  // in pairs. An exclusion works in both directions, so each pair is stated once.
  areas->excludes(preset)->excludes(params);
  // The upper limit is one less than the largest tube, which leaves at least one section beyond
  // the coupling point. It comes from max_tube_sections and not from the tube in FILE, which has
  // not been read when the parser checks the number.
  command
      ->add_option("--coupling-section", options.coupling_section,
                   "With --areas and the nasal branch on: sections from the glottis to the "
                   "coupling point")
      ->check(whole_number_between(1, analysis::max_tube_sections - 1, "the coupling section"))
      ->needs(areas)
      ->capture_default_str();
  // All three numbers or none: 50,5000,10 means from 50 to 5000 Hz in steps of 10. Without the
  // option the vector stays empty.
  command
      ->add_option("--grid", options.grid,
                   "With --areas: also report the transfer function from FIRST to LAST Hz by "
                   "STEP (--json)")
      ->delimiter(',')
      ->expected(3)
      ->check(decimal_number())
      ->needs(areas);
  add_acoustic_options(*command, options.acoustics,
                       "Velopharyngeal coupling area, cm^2 (default: the preset's, else 0)");
  command->add_flag("-v,--verbose", options.verbose, "Print the analysis trace on stderr");
  command->add_flag("--json", options.json, "Print the whole result as JSON");
  command->add_option("--plot", options.plot,
                      "Draw outline (not of --areas), area function and transfer function into "
                      "FILE.png or FILE.svg (needs gnuplot)");
  command->footer(
      "Examples:\n"
      "  tractus analyse --preset AA\n"
      "  tractus analyse --preset AA --speaker female\n"
      "  tractus analyse --params=0,1.5,-0.5,0,0,0,0 --nasal-area 0 --json\n"
      "  tractus analyse --preset IY --tractcfg 1,1,1,0 --nasal-area 0.3 --plot iy.png\n"
      "  tractus analyse --areas tube.txt --tractcfg 0,0,0,0 --grid 50,5000,10 --json\n"
      "  tractus analyse --areas tube.txt --plot tube.png");
  return command;
}

// A tube file takes a path of its own; otherwise a preset or seven parameters become the eight
// values of a shape, which is analysed and reported.
void run_analyse(const AnalyseOptions& options, CommandContext& context) {
  // Has to come first: with --areas the parser has ruled out --preset and --params, so the code
  // below would end in the error for a missing shape.
  if (options.areas) {
    run_analyse_tube(options, context);
    return;
  }
  if (options.plot) plot_format_for(*options.plot);  // a bad picture name fails before the work
  // With --params only elements 0 to 6 are filled, so the coupling area in element 7 is 0 unless
  // analysis_input replaces it with --nasal-area.
  std::array<double, 8> p3cfg{};
  if (options.preset) {
    p3cfg = find_preset(load_presets(context), *options.preset);
  } else if (!options.params.empty()) {
    std::copy_n(options.params.begin(), 7, p3cfg.begin());
  } else {
    throw CommandError(ExitCode::bad_option, std::string(messages::params_or_preset));
  }
  const analysis::AnalysisInput input = analysis_input(options.acoustics, p3cfg);
  // Takes the same folder list as the preset lookup above, so a shape and the analysis data are
  // searched for in the same places.
  analysis::Analysis analysis(context.data_folders);
  const analysis::AnalysisResult result = run_analysis(analysis, input, options.verbose, context);

  if (options.json) {
    // Prints `input` and not the raw options, so a coupling area given with --nasal-area shows up
    // in the eighth value of p3cfg.
    context.out << analysis_json(input, result).dump(2) << '\n';
  } else {
    context.out << formant_table(result);
  }
  if (options.plot) plot_analysis(result, *options.plot);
}

}  // namespace tractus::cli
