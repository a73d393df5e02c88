// Vocal-tract analysis: articulatory parameters -> outline -> area function
// -> transfer function -> formants, bandwidths and amplitudes.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "tractus/call_check.hpp"
#include "tractus/text_sink.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::analysis {

/// Points of each outline list and columns of the outline output.
inline constexpr int outline_capacity = 29;
/// Sections of the resampled area function, glottis first.
inline constexpr int area_function_size = 17;

/// Configuration words of the analysis. They hold their initial values when
/// an `Analysis` is created and keep their last values between calls; every
/// call rewrites the words that its inputs reach.
struct AcousticConfig {
  int Rad_boundary = 1;              ///< 0 ideal open end, 1 piston formula, 2 table
  int wall = 1;                      ///< 1: yielding walls on; any other value: rigid
  int nasal_tract = 0;               ///< 1: nasal branch on
  int glt_boundary = 0;              ///< glottal boundary switch (no effect)
  float air_density = 0.00114f;      ///< rho, g/cm^3
  float sound_velocity = 35000.0f;   ///< c, cm/s
  float wall_resi = 1600.0f;         ///< wall resistance per unit wall area
  float wall_mass = 1.5f;            ///< wall mass per unit wall area
  float wall_comp = 300000.0f;       ///< wall compliance parameter
  float adiabatic_constant = 1.4f;   ///< eta
  float specific_heat = 0.24f;       ///< c_p
  float heat_conduction = 5.5e-05f;  ///< lambda
  float viscosity = 0.000186f;       ///< mu, poise
  float nasal_loss_factor = 50.0f;   ///< multiplier of the nasal shunt conductance
  int glottal_section_count = 9;     ///< sections from the glottis to the coupling point
  int oral_section_count = 8;        ///< sections from the coupling point to the lips
  float nasal_coupling_area = 0.0f;  ///< velopharyngeal coupling area, cm^2
  int max_formants = 8;              ///< capacity of the formant outputs
};

/// The usual switches of a call: piston radiation load, yielding walls, no
/// nasal branch.
inline constexpr std::array<double, 4> default_tractcfg{1, 1, 0, 0};
/// The usual physical constants: air density (g/cm^3), sound velocity
/// (cm/s), wall resistance, wall mass and wall compliance.
inline constexpr std::array<double, 5> default_phycons{0.00114, 35000, 1600, 1.5, 300000};

/// A point of the mid-sagittal drawing, in model units.
struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

/// The three inputs of one call, element by element in column-major order.
struct AnalysisInput {
  std::array<double, 4> tractcfg{};  ///< Rad_boundary, wall, nasal_tract, glt_boundary
  std::array<double, 5>
      phycons{};                  ///< air_density, sound_velocity, wall_resi, wall_mass, wall_comp
  std::array<double, 8> p3cfg{};  ///< seven articulatory parameters, nasal coupling area (cm^2)
};

/// The seven outputs of one call, in single precision.
struct AnalysisResult {
  /// `AreaF`: area (cm^2) and length (cm) of every section, glottis first,
  /// after the nasal coupling adjustment.
  std::array<TubeSection, area_function_size> area_function{};
  std::vector<float> levels;         ///< `TransF`: level in dB at each scan point
  std::vector<float> scan_freqs;     ///< Hz of each scan point, in scan order
  std::vector<float> formant_freqs;  ///< `Fmts`, Hz, ascending
  std::vector<float> bandwidths;     ///< `BW`, Hz
  std::vector<float> amplitudes;     ///< `Ampl`, dB
  /// `pdat1`: the outline, larynx to lips; zero past `outline_point_count`.
  std::array<Point, outline_capacity> inner_outline{};
  std::array<Point, outline_capacity> outer_outline{};
  int outline_point_count = 0;
  float lip_half_width = 0.0f;   ///< `pdat2`(1), model units
  float lip_half_height = 0.0f;  ///< `pdat2`(2), model units
};

/// The data files an analysis reads, relative to a data folder and with the
/// platform's separators: the articulatory model, the nasal tract and the
/// radiation table.
[[nodiscard]] std::array<std::filesystem::path, 3> data_file_paths();

/// A call refused after its arguments passed: a data file is missing,
/// unusable or inconsistent, or the configuration asks for data that is not
/// there. The message is what the host shows; the explanation is for a front
/// end that can show more.
class AnalysisError : public std::runtime_error {
 public:
  explicit AnalysisError(const std::string& message) : AnalysisError(message, message) {}
  AnalysisError(const std::string& message, const std::string& explanation)
      : std::runtime_error(message), explanation_(explanation) {}

  /// The message with what the host's text leaves out, such as the file and
  /// the folders tried when a data file is missing; the message itself where
  /// it says it all.
  [[nodiscard]] const char* explanation() const noexcept { return explanation_.what(); }

 private:
  std::runtime_error explanation_;  // copies without throwing, as an exception must
};

/// The argument check of a call with `nlhs` outputs and `nrhs` inputs whose
/// shapes are `inputs` (`inputs.size()` may differ from `nrhs` only when
/// the counts are already wrong).
[[nodiscard]] CallCheck check_arguments(int nlhs, int nrhs, std::span<const ArgumentShape> inputs);

/// One analysis instance: the configuration words and the working storage
/// reused from call to call. Instances are independent of each other; one
/// instance serves one call at a time. A moved-from instance is a new one:
/// the current directory as its data folder and the initial words.
class Analysis {
 public:
  /// `data_folders` are the folders against which the relative data file
  /// paths are resolved, tried in order; an empty path is the current
  /// directory.
  explicit Analysis(std::vector<std::filesystem::path> data_folders = {std::filesystem::path{}});
  ~Analysis();
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;
  Analysis(Analysis&&) noexcept;
  Analysis& operator=(Analysis&&) noexcept;

  void set_data_folders(std::vector<std::filesystem::path> data_folders);
  [[nodiscard]] const std::vector<std::filesystem::path>& data_folders() const;

  /// Runs one call: writes the input trace to `console`, the data-file
  /// readers' messages to `process_output`, and returns the outputs.
  /// Throws `AnalysisError` when a data file refuses the call.
  AnalysisResult analyse(const AnalysisInput& input, TextSink& console, TextSink& process_output);

  [[nodiscard]] const AcousticConfig& config() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The data files of the analysis read once, for any number of parameter
/// vectors: the articulatory model (read, normalised, its grid built), the
/// nasal sections and, when the switches select the table radiation load,
/// the radiation table. The contents never change once read, so copies
/// share them and any number of threads may evaluate against them at once.
class AnalysisData {
 public:
  /// Reads the files that a call of `Analysis::analyse` with the switches
  /// `tractcfg` reads, from the first of `data_folders` that holds each, and
  /// writes the readers' messages to `process_output`. Throws
  /// `AnalysisError` with the message of that call where it would refuse.
  AnalysisData(const std::vector<std::filesystem::path>& data_folders,
               const std::array<double, 4>& tractcfg, TextSink& process_output);
  ~AnalysisData();
  AnalysisData(const AnalysisData&);
  AnalysisData& operator=(const AnalysisData&);

 private:
  friend class AnalysisEvaluator;
  struct Contents;
  std::shared_ptr<const Contents> contents_;
};

/// Evaluates parameter vectors against data files read once, with working
/// storage of its own that it reuses from one evaluation to the next. One
/// evaluator serves one thread; give every thread its own.
class AnalysisEvaluator {
 public:
  explicit AnalysisEvaluator(const AnalysisData& data);
  ~AnalysisEvaluator();
  AnalysisEvaluator(AnalysisEvaluator&&) noexcept;
  AnalysisEvaluator& operator=(AnalysisEvaluator&&) noexcept;

  /// The outputs that `Analysis::analyse` returns for `input` when it reads
  /// the files that `data` holds, without the console trace. Writes into
  /// `result`, whose vectors keep their capacity, so that a series of
  /// evaluations stops allocating. Throws `AnalysisError` with the message
  /// of that call when the switches of `input` need data that was not read
  /// (a nasal branch without nasal sections, the table radiation load
  /// without the table).
  void evaluate(const AnalysisInput& input, AnalysisResult& result);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tractus::analysis
