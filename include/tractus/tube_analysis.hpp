// Acoustic analysis of any tube: a list of sections of given lengths and
// areas, glottis first, through the same transfer function and formant
// search as the articulatory model's area function.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::analysis {

/// Sections a tube may have.
inline constexpr int max_tube_sections = 200;

/// A tube and how to analyse it.
struct TubeInput {
  std::vector<double> lengths;  ///< cm, glottis first; each finite and above 0
  std::vector<double> areas;    ///< cm^2, glottis first; each finite and at least 0
  /// Rad_boundary, wall, nasal_tract, glt_boundary, as in a model call.
  std::array<double, 4> tractcfg = default_tractcfg;
  /// air_density, sound_velocity, wall_resi, wall_mass, wall_comp.
  std::array<double, 5> phycons = default_phycons;
  /// Area of the velopharyngeal port, cm^2, with the nasal switch on. The
  /// areas are taken as they are: they are the oral passage beside the port
  /// (the model's area function has the port cut out already).
  double nasal_coupling_area = 0.0;
  /// Sections from the glottis to the point where the nasal branch joins:
  /// 1 .. N - 1 with the nasal switch on. The branches of the ladder always
  /// join there; without the nasal branch the point changes the results in
  /// their last bits only, and is taken as N - 1 when beyond it.
  int coupling_section = 9;
  /// Frequencies (Hz, finite and above 0) of the regular grid on which the
  /// transfer function is reported as well; see `regular_grid`.
  std::vector<double> grid_freqs;
};

/// The outputs of a tube analysis, in single precision like the model's.
struct TubeResult {
  /// The transfer function on the adaptive scan of the formant search
  /// (40 to 5000 Hz): Hz, level in dB (floored at -40 dB) and the phase of
  /// U_out / U_glottis in radians (-pi .. pi), U_out the volume velocity
  /// leaving the lips (and the nostrils with the nasal branch on).
  std::vector<float> scan_freqs;
  std::vector<float> levels;
  std::vector<float> phases;
  /// The same on the caller's grid, in the caller's order.
  std::vector<float> grid_freqs;
  std::vector<float> grid_levels;
  std::vector<float> grid_phases;
  std::vector<float> formant_freqs;  ///< Hz, ascending, at most 8
  /// Hz; 0 where neither side of the peak falls 3 dB below it before the
  /// neighbouring peak (or 0 Hz, or 5000 Hz); where only one side does, twice
  /// that side's half-width.
  std::vector<float> bandwidths;
  std::vector<float> amplitudes;  ///< dB
};

/// The reason `input` is refused, or nothing: the switches and constants
/// (see input_policy.hpp), 1 to 200 sections with one length per area, the
/// lengths and areas, the coupling area and section, the grid frequencies.
/// `names` are the argument names of the caller's front end for the
/// switches, constants, lengths, areas and grid, in that order.
[[nodiscard]] std::optional<std::string> tube_problem(
    const TubeInput& input, const std::array<std::string_view, 5>& names = {
                                "tractcfg", "phycons", "lengths", "areas", "grid_freqs"});

/// Analyses a tube. Reads the nasal sections (nasal switch on) and the
/// radiation table (Rad_boundary 2) from the first of `data_folders` that
/// holds each, with the readers' messages to `process_output`; other tubes
/// need no data file. The model's area function and the coupling area its
/// cut took give exactly the formants, bandwidths, amplitudes and scan of
/// the model call. Throws std::invalid_argument with the `tube_problem`
/// (default names) when the input is refused, `AnalysisError` when the data
/// files refuse the call.
[[nodiscard]] TubeResult analyse_tube(const TubeInput& input,
                                      const std::vector<std::filesystem::path>& data_folders,
                                      TextSink& process_output);

/// `first_hz`, `first_hz + step_hz`, ... up to `last_hz` (included when
/// within a millionth of a step). Throws std::invalid_argument unless
/// 0 < first_hz <= last_hz, step_hz > 0, all finite, and at most 100000
/// points.
[[nodiscard]] std::vector<double> regular_grid(double first_hz, double last_hz, double step_hz);

}  // namespace tractus::analysis
