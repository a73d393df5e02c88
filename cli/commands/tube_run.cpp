// tractus analyse --areas: the analysis of a tube read from a file, and its
// drawing.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "analysis_report.hpp"
#include "command_error.hpp"
#include "commands.hpp"
#include "json_text.hpp"
#include "messages.hpp"
#include "output_file.hpp"
#include "plot.hpp"
#include "tractus/tube_analysis.hpp"
#include "tube_file.hpp"

namespace tractus::cli {

namespace {

// Writes the input next to the results, so that the document says which tube and constants they
// belong to.
nlohmann::ordered_json tube_json(const analysis::TubeInput& input,
                                 const analysis::TubeResult& result) {
  nlohmann::ordered_json document;
  document["tractcfg"] = input.tractcfg;
  document["phycons"] = input.phycons;
  document["nasal_coupling_area_cm2"] = input.nasal_coupling_area;
  document["coupling_section"] = input.coupling_section;
  // Rounded to float32 as the analysis holds them, so that the file reads
  // back to the same tube.
  std::vector<float> areas(input.areas.begin(), input.areas.end());
  std::vector<float> lengths(input.lengths.begin(), input.lengths.end());
  document["area_function"] = {{"areas_cm2", widened(areas)}, {"lengths_cm", widened(lengths)}};
  // The scan's frequencies and those asked for with --grid stay in separate groups; within a
  // group, equal indices of the three arrays belong together.
  document["transfer_function"] = {{"frequencies_hz", widened(result.scan_freqs)},
                                   {"levels_db", widened(result.levels)},
                                   {"phases_rad", widened(result.phases)}};
  document["grid"] = {{"frequencies_hz", widened(result.grid_freqs)},
                      {"levels_db", widened(result.grid_levels)},
                      {"phases_rad", widened(result.grid_phases)}};
  document["formants"] = {{"frequencies_hz", widened(result.formant_freqs)},
                          {"bandwidths_hz", widened(result.bandwidths)},
                          {"amplitudes_db", widened(result.amplitudes)}};
  return document;
}

}  // namespace

// Checks the picture's name, reads the tube, completes and checks the input, analyses it, then
// prints and draws. `options.areas` must be set, as it is dereferenced without a test.
void run_analyse_tube(const AnalyseOptions& options, CommandContext& context) {
  const std::string& path = *options.areas;
  if (options.plot) {
    plot_format_for(*options.plot);  // a bad picture name fails before the work
    const std::array<NamedFile, 1> inputs{NamedFile{"--areas", path}};
    const std::array<NamedFile, 1> outputs{NamedFile{"--plot", *options.plot}};
    refuse_shared_files(inputs, outputs, {});
  }
  TubeSections sections;
  try {
    sections = parse_tube_file(read_text_file(path, files::FileKind::tube));
  } catch (const FileFormatError& error) {
    throw CommandError(ExitCode::bad_file, messages::in_file(path, error.what()));
  }

  analysis::TubeInput input;
  input.lengths = std::move(sections.lengths);
  input.areas = std::move(sections.areas);
  std::copy_n(options.acoustics.tractcfg.begin(), 4, input.tractcfg.begin());
  std::copy_n(options.acoustics.phycons.begin(), 5, input.phycons.begin());
  // Without the nasal area option the coupling area is 0.
  input.nasal_coupling_area = options.acoustics.nasal_area.value_or(0.0);
  input.coupling_section = options.coupling_section;
  try {
    // An empty --grid leaves `grid_freqs` empty; otherwise its three values are read by index. A
    // refusal gets the option's name in front, because the exception's own text needn't mention
    // it.
    if (!options.grid.empty()) {
      input.grid_freqs = analysis::regular_grid(options.grid[0], options.grid[1], options.grid[2]);
    }
  } catch (const std::invalid_argument& refusal) {
    throw CommandError(ExitCode::bad_option, std::string("--grid: ") + refusal.what());
  }
  // This check needs the finished input, grid included, so it follows all the assignments above
  // and comes before the analysis.
  if (const auto problem = analysis::tube_problem(
          input, {"--tractcfg", "--phycons", "lengths", "areas", "--grid"})) {
    throw CommandError(ExitCode::bad_option, *problem);
  }

  // Collects what the analysis prints, and is declared outside the try block so that both outcomes
  // can pass it on: before the error on a refusal, before the results on success.
  MessageLinesSink process_output;
  analysis::TubeResult result;
  try {
    result = analysis::analyse_tube(input, context.data_folders, process_output);
  } catch (const analysis::AnalysisError& refusal) {
    context.err << process_output.text();
    throw CommandError(ExitCode::refused, messages::analysis_refused(refusal.explanation()));
  }
  context.err << process_output.text();

  if (options.json) {
    context.out << tube_json(input, result).dump(2) << '\n';
  } else {
    // `formant_table` takes the result type of the other analysis, so the three formant lists are
    // copied into one; its other fields keep their defaults.
    analysis::AnalysisResult formants;
    formants.formant_freqs = result.formant_freqs;
    formants.bandwidths = result.bandwidths;
    formants.amplitudes = result.amplitudes;
    context.out << formant_table(formants);
  }
  // The drawing comes last, so the results have already been printed if it fails.
  if (options.plot) plot_drawing(drawing_of(input, result), *options.plot);
}

}  // namespace tractus::cli
