// Vocal-tract synthesis: breakpoint control tracks -> electrical-analogue
// network of lungs, glottis, tract, walls, noise and lip radiation stepped
// at three times the output rate -> speech signal at the output rate
// (10 kHz unless the input asks for another offered rate).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tractus/call_check.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::synthesis {

/// Largest number of tract sections a call may have.
inline constexpr int max_sections = 40;
/// Rate of the returned signal unless the input asks for another, Hz.
inline constexpr int output_rate_hz = 10000;

/// The output rates a call may ask for, Hz; the network runs at three times
/// the output rate.
inline constexpr std::array<int, 5> offered_rates_hz{10000, 16000, 22050, 44100, 48000};

/// The most samples one call returns at `rate_hz`: one hour of signal, its
/// last sample at 3 600 000 ms at the latest.
[[nodiscard]] constexpr std::size_t max_signal_samples_at(int rate_hz) {
  return 3600 * static_cast<std::size_t>(rate_hz) + 1;
}
/// The same at the default output rate.
inline constexpr std::size_t max_signal_samples = max_signal_samples_at(output_rate_hz);

/// Thrown when a synthesis produces a sample that is not a finite number:
/// the network has become unstable (typically through a section length
/// `dx` or areas far outside those of a vocal tract).
class SynthesisError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A call refused by `check_input`: the reason, and the input and column it
/// names as fields (see CallCheck).
class InputRefused : public std::invalid_argument {
 public:
  explicit InputRefused(const CallCheck& check)
      : std::invalid_argument(check.reason), matrix_(check.matrix), column_(check.column) {}
  /// The input at fault ("TAg0", "TAF1", "velum"), or empty.
  [[nodiscard]] const std::string& matrix() const { return matrix_; }
  /// Its column, counted from 1; 0 when the reason names none.
  [[nodiscard]] std::size_t column() const { return column_; }

 private:
  std::string matrix_;
  std::size_t column_;
};

/// Read-only view of a real double matrix stored column by column.
struct MatrixView {
  const double* data = nullptr;
  std::size_t rows = 0;
  std::size_t columns = 0;

  [[nodiscard]] std::size_t size() const { return rows * columns; }
  [[nodiscard]] double at(std::size_t row, std::size_t column) const {
    return data[column * rows + row];
  }
};

/// Tract sections between the glottis and the point where the nasal branch
/// joins, for a tract of `sections` sections: 9 of 17, as in the analysis,
/// in proportion for other counts (at least 1, and at least one section
/// in front of the point).
[[nodiscard]] constexpr int nasal_coupling_sections(int sections) {
  const int behind = (sections * 9 + 8) / 17;
  return behind < 1 ? 1 : (behind > sections - 1 ? sections - 1 : behind);
}

/// Whether a velum track (3 x N, as `SynthesisInput::velum`) opens the
/// port: some breakpoint's area lies above 0. The one rule of every caller
/// that needs the nasal tract only for an open port.
[[nodiscard]] bool port_opens(const MatrixView& velum);

/// The law of the turbulence noise sources at the glottis and at the
/// constriction.
enum class Turbulence {
  /// The sources of a call of `tollvex`: a pressure U^3 / A^2.5 times a
  /// fixed gain at the constriction and a tenth of that at the glottis,
  /// whatever the flow.
  cubic,
  /// Sources that start where the flow turns turbulent: each pressure is
  /// proportional to Re^2 - Re_c^2 above the critical Reynolds number Re_c
  /// of its orifice, Re from the flow through it and its area (a round
  /// constriction, the slit of the glottis), so that an open glottis
  /// aspirates, a breathy voice carries noise in the open phase of its
  /// cycles, and a release rubs as its opening passes the air held behind
  /// it; a vowel's wide tract stays quiet.
  reynolds,
};

/// The inputs of one call: the seven of `tollvex(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx)`,
/// the output rate, the nasal branch and the law of the noise sources, which
/// the MEX leaves at their defaults (10 kHz, velum closed, cubic).
struct SynthesisInput {
  MatrixView nss;   ///< 1 x 1: number of tract sections
  MatrixView TAg0;  ///< 3 x N: time (ms), slow glottal area (cm^2), kind
  MatrixView TAgP;  ///< 3 x N: time (ms), pulse amplitude (cm^2), kind
  MatrixView TF0;   ///< 3 x N: time (ms), F0 (Hz), kind
  MatrixView TAF1;  ///< 3 x M: time (ms), kind, noise offset
  MatrixView TAF2;  ///< nss values per TAF1 column: section areas (cm^2)
  MatrixView dx;    ///< first element: length of every section (cm)
  /// Rate of the returned signal, one of `offered_rates_hz`; every
  /// breakpoint time is counted in samples of this rate.
  int rate_hz = output_rate_hz;
  /// 3 x N: time (ms), velopharyngeal port area (cm^2, at least 0), kind;
  /// breakpoints like TAg0. Without columns, or with every area 0, the port
  /// is closed and the network has no nasal branch.
  MatrixView velum{};
  /// The nasal tract, nostrils first (as data/area/Nt.are lists it); needed
  /// when the port opens. Its last section, at the port, takes the port
  /// area of each step; it joins the tract behind
  /// `nasal_coupling_sections(nss)` sections and radiates at the nostrils,
  /// its sound added to the lips'. The area function is taken as given: a
  /// caller that narrows the section in front of the port by the port area
  /// (as the analysis does) passes the narrowed areas.
  std::span<const TubeSection> nasal_sections{};
  /// The law of the noise sources.
  Turbulence turbulence = Turbulence::cubic;
};

/// The shape test of a call with `nlhs` outputs and `nrhs` inputs.
[[nodiscard]] CallCheck check_arguments(int nlhs, int nrhs, std::span<const ArgumentShape> inputs);

/// The test of the values of a call that passed `check_arguments`: refuses
/// what the data model cannot hold, what would never end the sample loop,
/// a rate that is not offered, and a signal of more than one hour
/// (`max_signal_samples_at` the rate), whose reason gives its duration,
/// sample count and size.
[[nodiscard]] CallCheck check_input(const SynthesisInput& input);

/// How far a synthesis has come, in output samples.
struct SynthesisProgress {
  std::size_t samples_done = 0;   ///< samples computed so far
  std::size_t total_samples = 0;  ///< samples the call returns
  int rate_hz = output_rate_hz;   ///< of the samples
};

/// Receives progress reports during a synthesis. It may throw to end the
/// call (a front end does so when the user interrupts): the exception
/// reaches the caller of `synthesise`, and the synthesiser is left as it
/// was before the call.
using ProgressCallback = std::function<void(const SynthesisProgress&)>;

/// Output samples between two progress reports at `rate_hz`: 0.1 s of
/// signal.
[[nodiscard]] constexpr std::size_t progress_interval_at(int rate_hz) {
  return static_cast<std::size_t>(rate_hz) / 10;
}
/// The same at the default output rate.
inline constexpr std::size_t progress_interval = progress_interval_at(output_rate_hz);

/// The number of samples a call that passed `check_input` returns: one past
/// the sample of the later of the last `TAg0` and `TAgP` breakpoints (1 when
/// both are empty).
[[nodiscard]] std::size_t signal_length(const SynthesisInput& input);

/// One synthesiser: owns the state that lasts from call to call (the noise
/// generators, the random sequence, the noise offset) and the working
/// storage reused by every call. Instances are independent of each other;
/// one instance serves one call at a time.
///
/// A call either completes or changes nothing: whatever ends it early (a
/// refusal, an unstable network, a throwing progress callback, a failed
/// allocation), the lasting state is what it was before the call and the
/// exception reaches the caller, so the next call gives what it would have
/// given without the failed one.
class Synthesiser {
 public:
  /// A synthesiser in its state at load: random state 1, noise histories
  /// zero, noise offset 1.
  Synthesiser();
  ~Synthesiser();
  Synthesiser(const Synthesiser&) = delete;
  Synthesiser& operator=(const Synthesiser&) = delete;
  Synthesiser(Synthesiser&&) noexcept;
  Synthesiser& operator=(Synthesiser&&) noexcept;

  /// Runs one call and returns the signal at `input.rate_hz`. Throws
  /// `InputRefused` (with the reason of `check_input`) when the
  /// input is refused, and `SynthesisError` when a sample is not a finite
  /// number; the state is then unchanged.
  std::vector<float> synthesise(const SynthesisInput& input);

  /// The same call, reporting to `progress` after every
  /// `progress_interval_at(input.rate_hz)` samples and once when the signal is complete. The signal
  /// is the same as without reports. What `progress` throws ends the call and reaches the caller;
  /// the state is then unchanged.
  std::vector<float> synthesise(const SynthesisInput& input, const ProgressCallback& progress);

  /// The noise offset now in force (1 at load).
  [[nodiscard]] std::int32_t noise_offset() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tractus::synthesis
