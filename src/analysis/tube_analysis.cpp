/*
 * Checks a tube given as section areas and lengths, runs the acoustic model over it, and builds
 * frequency grids. `tube_problem` returns the text of the first broken rule, or nothing;
 * `analyse_tube` refuses on that text, narrows the input to float32 and sets up one workspace. The
 * formant search, the scan phases and the requested grid all evaluate that workspace, so they have
 * to fall between `setup_acoustics` and `release_acoustics`. `regular_grid` stands apart and needs
 * no tube.
 */
#include "tractus/tube_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

#include "analysis_driver.hpp"
#include "analysis_types.hpp"
#include "file_access.hpp"
#include "formants.hpp"
#include "numeric.hpp"
#include "tractus/input_policy.hpp"
#include "transfer_function.hpp"
#include "transfer_lanes.hpp"
#include "tube_elements.hpp"

namespace tractus::analysis {

namespace {

constexpr std::size_t most_grid_points = 100000;

// The counts are compared first because the loop indexes `lengths` by the number of areas. An area
// of 0 passes, and `split_sections` later raises it to the smallest size; a length of 0 does not
// pass.
std::optional<std::string> sections_problem(const TubeInput& input, std::string_view lengths_name,
                                            std::string_view areas_name) {
  const std::size_t count = input.areas.size();
  if (count < 1 || count > static_cast<std::size_t>(max_tube_sections)) {
    return "a tube has 1 to " + std::to_string(max_tube_sections) + " sections, not " +
           std::to_string(count);
  }
  if (input.lengths.size() != count) {
    return std::string(lengths_name) + " needs one length per area: " + std::to_string(count) +
           " values, it has " + std::to_string(input.lengths.size());
  }
  if (auto problem = finite_problem(lengths_name, input.lengths)) return problem;
  if (auto problem = finite_problem(areas_name, input.areas)) return problem;
  // Sections count from 1 at the glottis, as the coupling section does.
  for (std::size_t i = 0; i < count; ++i) {
    const std::string section = "section " + std::to_string(i + 1) + " from the glottis";
    if (!(input.lengths[i] > 0.0)) {
      return section + " has a length of " + formatted("%g", input.lengths[i]) +
             " cm; every length must be above 0";
    }
    if (input.areas[i] < 0.0) {
      return section + " has an area of " + formatted("%g", input.areas[i]) +
             " cm^2; every area must be at least 0";
    }
  }
  return std::nullopt;
}

bool nasal_on(const TubeInput& input) { return input.tractcfg[2] == 1.0; }

// The phase of U_out / U_glottis, the response being minus U_out.
float phase_of(ComplexF response) {
  // Negating both parts turns the response by half a circle, and atan2 keeps the quadrant that a
  // quotient would lose: a response of (-1, -1) gives atan2(1, 1), about 0.785 rad. The phase is
  // not unwrapped from one frequency to the next.
  return to_float32(
      std::atan2(-static_cast<double>(response.im), -static_cast<double>(response.re)));
}

}  // namespace

std::optional<std::string> tube_problem(const TubeInput& input,
                                        const std::array<std::string_view, 5>& names) {
  if (auto problem = switches_problem(names[0], input.tractcfg)) return problem;
  if (auto problem = constants_problem(names[1], input.phycons)) return problem;
  if (auto problem = sections_problem(input, names[2], names[3])) return problem;
  if (nasal_on(input)) {
    if (auto problem = nasal_area_problem("the nasal coupling area", input.nasal_coupling_area)) {
      return problem;
    }
    // At least 1, as `sections_problem` has passed. A tube of 17 sections allows 1 to 16; one
    // section leaves the empty range 1 to 0, so such a tube cannot take a nasal branch.
    const int count = static_cast<int>(input.areas.size());
    if (input.coupling_section < 1 || input.coupling_section > count - 1) {
      return "the nasal branch joins after section 1 to " + std::to_string(count - 1) +
             " of this tube (the sections from the glottis to the coupling point), not " +
             std::to_string(input.coupling_section);
    }
  }
  if (input.grid_freqs.size() > most_grid_points) {
    return std::string(names[4]) + " has " + std::to_string(input.grid_freqs.size()) +
           " frequencies, at most " + std::to_string(most_grid_points);
  }
  if (auto problem = finite_problem(names[4], input.grid_freqs)) return problem;
  for (std::size_t i = 0; i < input.grid_freqs.size(); ++i) {
    if (!(input.grid_freqs[i] > 0.0)) {
      return std::string(names[4]) + " must hold frequencies above 0 Hz; element " +
             std::to_string(i) + " is " + formatted("%g", input.grid_freqs[i]);
    }
  }
  return std::nullopt;
}

TubeResult analyse_tube(const TubeInput& input,
                        const std::vector<std::filesystem::path>& data_folders,
                        TextSink& process_output) {
  refuse(tube_problem(input));
  AcousticConfig config;
  // The switches passed the policy, so they hold the values the model call
  // would store for them.
  config.Rad_boundary = static_cast<int>(input.tractcfg[0]);
  config.wall = static_cast<int>(input.tractcfg[1]);
  config.nasal_tract = static_cast<int>(input.tractcfg[2]);
  config.glt_boundary = static_cast<int>(input.tractcfg[3]);
  config.air_density = to_float32(input.phycons[0]);
  config.sound_velocity = to_float32(input.phycons[1]);
  config.wall_resi = to_float32(input.phycons[2]);
  config.wall_mass = to_float32(input.phycons[3]);
  config.wall_comp = to_float32(input.phycons[4]);
  config.nasal_coupling_area = to_float32(input.nasal_coupling_area);

  const int count = static_cast<int>(input.areas.size());
  std::vector<TubeSection> sections(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    sections[i] = {to_float32(input.areas[i]), to_float32(input.lengths[i])};
  }
  // Keeps at least one section on the oral side, also for a coupling section that went unchecked
  // because the nasal branch is off: 5 sections and a coupling section of 8 give 4 and 1.
  config.glottal_section_count = std::min(input.coupling_section, count - 1);
  config.oral_section_count = count - config.glottal_section_count;

  // Only the data that these switches use is read.
  const DataFileAccess files(data_folders);
  std::string bytes;
  std::vector<TubeSection> nasal_sections;
  if (config.nasal_tract == 1) {
    read_nasal_sections(files, bytes, nasal_sections, process_output);
    require_nasal_sections(config, nasal_sections);
  }
  // Must outlive the evaluations, as the workspace keeps a pointer to it; it stays empty for the
  // other radiation settings.
  RadiationTable radiation_table;
  if (config.Rad_boundary == 2) read_radiation(files, bytes, radiation_table, process_output);

  AcousticWorkspace workspace;
  FormantSearch search;
  setup_acoustics(config, sections, nasal_sections, radiation_table, workspace);
  search_formants_in_batches(
      [&workspace](std::span<const float> freqs, std::span<double> levels) {
        transfer_levels(workspace, freqs, levels);
      },
      transfer_lane_count, config.max_formants, search);

  TubeResult result;
  // The search is handed levels alone, so the phases take a second evaluation at the frequencies
  // it scanned.
  std::vector<ComplexF> responses(search.scan_freqs.size());
  opening_responses(workspace, search.scan_freqs, responses);
  result.phases.reserve(responses.size());
  for (const ComplexF response : responses) result.phases.push_back(phase_of(response));
  // The result reports the float32 frequencies that are evaluated, not the doubles requested.
  result.grid_freqs.reserve(input.grid_freqs.size());
  for (const double requested : input.grid_freqs)
    result.grid_freqs.push_back(to_float32(requested));
  responses.resize(result.grid_freqs.size());
  opening_responses(workspace, result.grid_freqs, responses);
  for (const ComplexF response : responses) {
    result.grid_levels.push_back(to_float32(level_of(cx_abs(response))));
    result.grid_phases.push_back(phase_of(response));
  }
  release_acoustics(workspace);

  // Moved only now, because the phases above still read `scan_freqs`.
  result.scan_freqs = std::move(search.scan_freqs);
  result.levels = std::move(search.levels);
  result.formant_freqs = std::move(search.formant_freqs);
  result.bandwidths = std::move(search.bandwidths);
  result.amplitudes = std::move(search.amplitudes);
  return result;
}

std::vector<double> regular_grid(double first_hz, double last_hz, double step_hz) {
  if (!std::isfinite(first_hz) || !std::isfinite(last_hz) || !std::isfinite(step_hz) ||
      !(first_hz > 0.0) || !(last_hz >= first_hz) || !(step_hz > 0.0)) {
    throw std::invalid_argument(formatted(
        "a frequency grid needs 0 < first <= last and a step above 0 (Hz), not %g to %g by %g",
        first_hz, last_hz, step_hz));
  }
  // The 1e-6 of a step makes up for rounding in the division: 0.1 to 0.3 by 0.1 gives
  // 1.9999999999999998, which would floor to 1 and lose the last point. A last frequency off the
  // grid is left out: 100 to 250 by 100 holds 100 and 200.
  const double intervals = std::floor((last_hz - first_hz) / step_hz + 1e-6);
  // Compared as a double, before the cast to int below, so that a huge or infinite quotient is
  // refused instead of overflowing.
  if (intervals + 1 > static_cast<double>(most_grid_points)) {
    throw std::invalid_argument(
        formatted("a frequency grid has at most %zu points; %g to %g by %g has more",
                  most_grid_points, first_hz, last_hz, step_hz));
  }
  std::vector<double> grid;
  // Each point is formed from k, so rounding errors do not add up along the grid.
  for (int k = 0; k <= static_cast<int>(intervals); ++k) grid.push_back(first_hz + k * step_hz);
  return grid;
}

}  // namespace tractus::analysis
