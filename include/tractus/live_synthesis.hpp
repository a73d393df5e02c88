// Live synthesis: the network of the score synthesis, driven by controls
// that change while it sounds, one block of samples at a time at the audio
// rate. Each control moves from the value it has to a new one along a line
// or a half cosine over a given number of samples (one Web Audio render
// quantum unless told otherwise), so that a change made between two blocks
// is heard at once and without a step. The per-sample formulas are those of
// the score's breakpoint tracks: a score's tracks given as changes at their
// breakpoints render the score's signal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "tractus/synthesis.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::synthesis {

/// How a control moves to its new value; the numbers are the transition
/// kinds of a score.
enum class TransitionShape : std::int32_t {
  line = 1,         ///< a straight line
  half_cosine = 2,  ///< a half cosine; the area function's carries the small ripple of a score's
};

/// Samples over which a control moves unless told otherwise: one render
/// quantum of Web Audio (2.9 ms at 44100 Hz).
inline constexpr std::int32_t default_transition_samples = 128;
/// The longest transition: 10 s at 48000 Hz.
inline constexpr std::int32_t longest_transition_samples = 480000;

/// How one change of a control is reached.
struct Transition {
  /// Samples from the first sample rendered after the change to the one at
  /// which the control has its new value, 0 to `longest_transition_samples`;
  /// 0 takes the new value at once.
  std::int32_t samples = default_transition_samples;
  TransitionShape shape = TransitionShape::line;
};

/// The F0 range of a live synthesis, Hz.
inline constexpr float lowest_live_f0_hz = 20.0f;
inline constexpr float highest_live_f0_hz = 1000.0f;

/// The controls of a live synthesis at one moment.
struct LiveControls {
  /// The tract sections, glottis first (areas in cm^2, lengths in cm); the
  /// first `LiveSettings::sections` are used.
  std::array<TubeSection, max_sections> area_function{};
  float velum_cm2 = 0.0f;            ///< velopharyngeal port area; 0 closes the port
  float f0_hz = 120.0f;              ///< fundamental frequency of the glottal pulses
  float glottal_opening_cm2 = 0.0f;  ///< slow (abduction) glottal area, as TAg0
  float pulse_amplitude_cm2 = 0.0f;  ///< peak of the glottal pulses, as TAgP
  bool voicing = true;               ///< off: the glottal opening and pulses are taken as 0
  /// Sections from the constriction to the noise source, as a score's TAF1
  /// sets it (1 at load).
  std::int32_t noise_offset = 1;
};

/// What a live synthesiser is made with.
struct LiveSettings {
  int rate_hz = 44100;  ///< one of `offered_rates_hz`
  int sections = 17;    ///< tract sections (nss), 1 to `max_sections`
  /// The nasal tract, nostrils first, as `SynthesisInput::nasal_sections`;
  /// empty: the port stays closed and a velum above 0 is refused.
  std::span<const TubeSection> nasal_sections{};
  /// The law of the noise sources, as `SynthesisInput::turbulence`.
  Turbulence turbulence = Turbulence::cubic;
  LiveControls initial;  ///< the controls at the first sample
};

/// Why `settings` cannot make a live synthesiser, or nothing.
[[nodiscard]] std::optional<std::string> live_settings_problem(const LiveSettings& settings);

/// A synthesiser that sounds while its controls change. Each setter takes
/// a new value for one control, which the control reaches over the
/// transition given, starting at the next sample rendered from the value it
/// has there; a setter called again before that sample replaces the
/// change. A refused change (its reason returned) leaves every control as
/// it was. `render` gives the next samples; it allocates nothing and throws
/// nothing, so that it may run on an audio thread. Should the network
/// diverge (controls far outside a vocal tract), the samples are 0 and the
/// network starts afresh from the controls then in force (`restarts`
/// counts how often).
///
/// Given the controls of a score's tracks at their breakpoints (the value
/// of each breakpoint, its kind as the shape, the samples to the next
/// breakpoint as the length, changed on the sample of the breakpoint
/// before), it renders the signal of `Synthesiser::synthesise` for that
/// score. Instances are independent; one serves one thread at a time.
class LiveSynthesiser {
 public:
  /// Throws std::invalid_argument with the reason of `live_settings_problem`.
  explicit LiveSynthesiser(const LiveSettings& settings);
  ~LiveSynthesiser();
  LiveSynthesiser(const LiveSynthesiser&) = delete;
  LiveSynthesiser& operator=(const LiveSynthesiser&) = delete;
  LiveSynthesiser(LiveSynthesiser&&) noexcept;
  LiveSynthesiser& operator=(LiveSynthesiser&&) noexcept;

  /// `sections` (as many as the settings say; areas finite and at least 0,
  /// lengths finite and above 0).
  [[nodiscard]] std::optional<std::string> set_area_function(std::span<const TubeSection> sections,
                                                             Transition transition = {});
  /// A port area, finite and at least 0 cm^2 (above 0 only with a nasal tract).
  [[nodiscard]] std::optional<std::string> set_velum(float port_area_cm2,
                                                     Transition transition = {});
  /// An F0 from `lowest_live_f0_hz` to `highest_live_f0_hz`; the pulse that
  /// starts at a sample takes the F0 of that sample for its period.
  [[nodiscard]] std::optional<std::string> set_f0(float hz, Transition transition = {});
  /// A slow glottal area, finite and at least 0 cm^2.
  [[nodiscard]] std::optional<std::string> set_glottal_opening(float area_cm2,
                                                               Transition transition = {});
  /// A pulse amplitude, finite and at least 0 cm^2; a pulse takes the
  /// amplitude of the sample at which it starts.
  [[nodiscard]] std::optional<std::string> set_pulse_amplitude(float area_cm2,
                                                               Transition transition = {});
  /// Voicing on or off: the glottal opening and the pulse amplitude in
  /// force are multiplied by a gain that moves to 1 or 0.
  [[nodiscard]] std::optional<std::string> set_voicing(bool on, Transition transition = {});
  /// The noise offset, at least 0, from the next sample on.
  [[nodiscard]] std::optional<std::string> set_noise_offset(std::int32_t sections);

  /// Fills `block` with the next samples of the signal, at `rate_hz()`.
  void render(std::span<float> block) noexcept;

  /// Samples rendered since the synthesiser was made.
  [[nodiscard]] std::uint64_t samples_rendered() const noexcept;
  /// How often the network diverged and started afresh.
  [[nodiscard]] std::uint32_t restarts() const noexcept;
  [[nodiscard]] int rate_hz() const noexcept;
  [[nodiscard]] int sections() const noexcept;

 private:
  // Counts the samples afresh from the next one, as the synthesiser does
  // every 2^30 samples (live_recount.hpp, for the test that shows that it
  // changes no sample).
  friend void recount_samples(LiveSynthesiser& live);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tractus::synthesis
