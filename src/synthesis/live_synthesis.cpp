/*
 * Renders speech one output sample at a time from controls that may change between blocks. A
 * setter checks its change and parks it in State; the next non-empty render moves every parked
 * change into its control's track at sample k, then computes the samples in turn. For each sample
 * the tracks give the glottal area, the port area and the section targets, which drive one step of
 * the network. A refused change comes back as a text and leaves what was parked before as it was.
 * Setters and render share State without a lock, so calls on one synthesiser must not overlap.
 */
#include "tractus/live_synthesis.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "glottal_source.hpp"
#include "live_controls.hpp"
#include "live_messages.hpp"
#include "live_recount.hpp"
#include "nasal_branch.hpp"
#include "network_solution.hpp"
#include "numeric.hpp"
#include "simulation_state.hpp"
#include "synthesis_constants.hpp"

namespace tractus::synthesis {

namespace {

using Problem = std::optional<std::string>;

// The sample indices of the controls and of the pulse schedule are 32-bit
// in the network's functions; every 2^30 samples (6 hours at 48 kHz) they
// are counted afresh from the sample then due, which changes no value: the
// formulas see only differences of indices.
constexpr std::int64_t recount_after = std::int64_t{1} << 30;

// The arguments go through C varargs, so their types must match the conversions of the format
// exactly. Text past 191 characters is cut, as snprintf keeps the last place for the terminating
// zero.
template <typename... Values>
std::string formatted(const char* format, Values... values) {
  std::array<char, 192> text{};
  std::snprintf(text.data(), text.size(), format, values...);
  return text.data();
}

// The shape is tested because an enum can hold a value that is none of its enumerators. A
// transition of 0 samples passes, as does one of exactly longest_transition_samples.
Problem transition_problem(Transition transition) {
  const bool shape_known =
      transition.shape == TransitionShape::line || transition.shape == TransitionShape::half_cosine;
  if (!shape_known || transition.samples < 0 || transition.samples > longest_transition_samples) {
    return std::string(live_reasons::bad_transition);
  }
  return std::nullopt;
}

// A tract section may have area 0 but not length 0. The count is compared first, and a bad section
// is reported counting from 1, so a fault in sections[0] is named as section 1.
Problem area_function_problem(std::span<const TubeSection> sections, int count) {
  if (sections.size() != static_cast<std::size_t>(count)) {
    return formatted(live_reasons::section_count_format, sections.size(), count);
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const TubeSection& s = sections[i];
    if (!(std::isfinite(s.area) && s.area >= 0.0f && std::isfinite(s.length) && s.length > 0.0f)) {
      return formatted(live_reasons::bad_section_format, i + 1);
    }
  }
  return std::nullopt;
}

// A port area of 0 is accepted without a nasal tract; only opening the port needs one.
Problem velum_problem(float area, bool has_nasal_tract) {
  if (!(std::isfinite(area) && area >= 0.0f)) return std::string(live_reasons::bad_port_area);
  if (area > 0.0f && !has_nasal_tract) return std::string(live_reasons::no_nasal_tract);
  return std::nullopt;
}

Problem f0_problem(float hz) {
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(hz >= lowest_live_f0_hz && hz <= highest_live_f0_hz)) {
    return std::string(live_reasons::f0_range);
  }
  return std::nullopt;
}

bool is_area(float value) { return std::isfinite(value) && value >= 0.0f; }

// The glottal areas as voicing lets them through; a gain of 1 passes them
// as they are.
float voiced(float area, float voicing) { return to_float32(static_cast<double>(area) * voicing); }

}  // namespace

// Returns the first problem found. The order matters: the section count must be known to be in
// range before `first(sections)` cuts the initial area function, since a span cut past its end is
// undefined.
Problem live_settings_problem(const LiveSettings& settings) {
  if (!rate_offered(settings.rate_hz)) {
    return formatted(live_reasons::rate_not_offered_format, settings.rate_hz);
  }
  if (settings.sections < 1 || settings.sections > max_sections) {
    return std::string(live_reasons::sections_range);
  }
  const std::span<const TubeSection> nasal = settings.nasal_sections;
  if (nasal.size() > static_cast<std::size_t>(max_sections)) {
    return std::string(live_reasons::too_many_nasal_sections);
  }
  for (std::size_t i = 0; i < nasal.size(); ++i) {
    // Stricter than for the tract: a nasal section must have an area above 0.
    if (!(std::isfinite(nasal[i].area) && nasal[i].area > 0.0f && std::isfinite(nasal[i].length) &&
          nasal[i].length > 0.0f)) {
      return formatted(live_reasons::bad_nasal_section_format, static_cast<int>(i + 1));
    }
  }
  if (!nasal.empty() && settings.sections < 2) {
    return std::string(live_reasons::nasal_needs_two_sections);
  }
  const LiveControls& initial = settings.initial;
  const auto sections = static_cast<std::size_t>(settings.sections);
  if (auto problem = area_function_problem(std::span(initial.area_function).first(sections),
                                           settings.sections)) {
    return problem;
  }
  if (auto problem = velum_problem(initial.velum_cm2, !nasal.empty())) return problem;
  if (auto problem = f0_problem(initial.f0_hz)) return problem;
  if (!is_area(initial.glottal_opening_cm2)) return std::string(live_reasons::bad_glottal_opening);
  if (!is_area(initial.pulse_amplitude_cm2)) return std::string(live_reasons::bad_pulse_amplitude);
  if (initial.noise_offset < 0) return std::string(live_reasons::bad_noise_offset);
  return std::nullopt;
}

struct LiveSynthesiser::State {
  // A change of a scalar control waiting for the next sample.
  struct Change {
    bool due = false;
    float value = 0.0f;
    Transition transition;
  };

  explicit State(const LiveSettings& settings)
      : rate_hz(settings.rate_hz),
        sections(settings.sections),
        nasal_sections(settings.nasal_sections.begin(), settings.nasal_sections.end()),
        smoothing(glottal_smoothing_at(settings.rate_hz)) {
    const LiveControls& initial = settings.initial;
    area_function.sections = static_cast<std::size_t>(sections);
    area_function.hold(initial.area_function);
    velum.target = initial.velum_cm2;
    f0.target = initial.f0_hz;
    glottal_opening.target = initial.glottal_opening_cm2;
    pulse_amplitude.target = initial.pulse_amplitude_cm2;
    // Voicing is kept as a gain of 1 or 0, so that a transition between on and off can pass
    // through the values in between.
    voicing.target = initial.voicing ? 1.0f : 0.0f;
    simulation.noise_offset = initial.noise_offset;
    simulation.turbulence = settings.turbulence;
    // The network's working storage is sized here, so that starting the
    // network at the first sample allocates nothing; the noise generators
    // and the random sequence are put back as they were.
    const LastingState lasting = save_lasting_state(simulation);
    start_network(0.0f, 0.0f);
    restore_lasting_state(simulation, lasting);
    // The first sample then starts the network again, with its own glottal and port areas in place
    // of the zeros used above.
    started = false;
  }

  // A view, not a copy: the area function writes its values here, and the network reads them from
  // here in the same sample.
  [[nodiscard]] std::span<TubeSection> targets() {
    return std::span(target_sections).first(static_cast<std::size_t>(sections));
  }

  // The network at the current sample, its sections at the targets.
  void start_network(float first_glottal_area, float port_area) {
    init_simulation(simulation, sections, first_glottal_area, targets(), rate_hz);
    // Must follow init_simulation, because the branch reads the section count and the coefficients
    // of the simulation and adds two rows to its system.
    if (!nasal_sections.empty()) init_nasal_branch(simulation, nasal_sections, port_area);
    started = true;
  }

  // Runs once per block, before its first sample, so k is the index of the sample about to be made
  // and each transition begins there.
  void apply_changes() {
    const std::array<std::pair<LiveScalar*, Change*>, 5> scalars{
        {{&velum, &velum_change},
         {&f0, &f0_change},
         {&glottal_opening, &glottal_opening_change},
         {&pulse_amplitude, &pulse_amplitude_change},
         {&voicing, &voicing_change}}};
    for (auto [control, change] : scalars) {
      if (!change->due) continue;
      control->change(k, change->value, change->transition);
      change->due = false;
    }
    if (area_change_due) {
      // The targets still hold the shape of an earlier sample. They are brought to sample k first,
      // so that a change arriving in the middle of a transition sets out from where the tract
      // stands now.
      area_function.evaluate(k, targets());
      area_function.change(k, std::span(area_change).first(targets().size()), area_transition,
                           targets());
      area_change_due = false;
    }
    if (noise_offset_due) {
      simulation.noise_offset = noise_offset_change;
      noise_offset_due = false;
    }
  }

  // Moves the origin of the indices to the sample now due. With k = 1000, a segment ending at 1100
  // then ends at 100 while k becomes 0, so 100 samples remain either way. An end already passed
  // turns negative and stays passed. An index added to State must be shifted here as well, before
  // k is cleared.
  void count_afresh() {
    for (LiveScalar* control : {&velum, &f0, &glottal_opening, &pulse_amplitude, &voicing}) {
      control->segment_end -= k;
    }
    area_function.segment_end -= k;
    next_pulse = truncate_in_range(static_cast<double>(next_pulse) - static_cast<double>(k));
    k = 0;
  }

  // One output sample, in the order of the score's sample loop.
  float next_sample() {
    // Comes before any use of k, which therefore stays below 2^30 and fits the 32-bit cast for the
    // pulse schedule.
    if (k >= recount_after) count_afresh();
    // One gain scales both glottal areas: at 0.5, an opening of 0.1 cm^2 and a pulse amplitude of
    // 0.2 cm^2 become 0.05 and 0.1.
    const float gain = voicing.value(k);
    const float slow_area = voiced(glottal_opening.value(k), gain);
    const float amplitude = voiced(pulse_amplitude.value(k), gain);
    const float hz = f0.value(k);
    pulse_schedule(static_cast<std::uint32_t>(k), hz, next_pulse, pending_period, rate_hz);
    const float pulse_area = glottal_pulse(pulse, amplitude, pending_period);
    // glottal_area goes in as the value of the sample before and comes out as this one's, so this
    // must run exactly once per sample.
    glottal_area = smooth_glottal_area(pulse_area, slow_area, glottal_area, smoothing);
    // The last evaluation falls on segment_end itself; after it target_sections simply keeps its
    // values.
    if (k <= area_function.segment_end) area_function.evaluate(k, targets());
    const float port_area = velum.value(k);
    // Waits until the targets and both areas of this sample are known, because the network is set
    // up from them.
    if (!started) start_network(glottal_area, port_area);
    if (simulation.nasal.present) simulation.nasal.port_target = port_area;
    const float sample =
        to_float32(simulation_step<Arithmetic::quick>(simulation, glottal_area, targets()));
    // Both counters advance before the result is tested, so a sample lost to divergence still
    // takes its place in time.
    ++k;
    ++rendered;
    if (std::isfinite(sample)) return sample;
    // A diverged network stays lost: it starts afresh at the next sample.
    started = false;
    ++restarts;
    return 0.0f;
  }

  int rate_hz;
  int sections;
  std::vector<TubeSection> nasal_sections;
  SimulationState simulation;
  std::array<TubeSection, max_sections> target_sections{};
  LiveAreaFunction area_function;
  LiveScalar velum;
  LiveScalar f0;
  LiveScalar glottal_opening;
  LiveScalar pulse_amplitude;
  LiveScalar voicing;
  GlottalPulse pulse;
  GlottalSmoothing smoothing;
  std::int32_t next_pulse = 0;
  std::int32_t pending_period = 0;
  float glottal_area = 0.0f;

  // One slot per control: a second change made before the next block replaces the first,
  // transition included.
  Change velum_change;
  Change f0_change;
  Change glottal_opening_change;
  Change pulse_amplitude_change;
  Change voicing_change;
  bool area_change_due = false;
  // Only the first `sections` entries are used.
  std::array<TubeSection, max_sections> area_change{};
  Transition area_transition;
  bool noise_offset_due = false;
  std::int32_t noise_offset_change = 0;

  std::int64_t k = 0;  ///< the next sample, counted from the latest recount
  // Never reduced by a recount, unlike k.
  std::uint64_t rendered = 0;
  bool started = false;
  std::uint32_t restarts = 0;
};

LiveSynthesiser::LiveSynthesiser(const LiveSettings& settings) {
  // Checked before State is built, whose constructor relies on settings that passed.
  if (auto problem = live_settings_problem(settings)) throw std::invalid_argument(*problem);
  state_ = std::make_unique<State>(settings);
}

// Defined here, where State is a complete type, as deleting it through the pointer requires.
LiveSynthesiser::~LiveSynthesiser() = default;
// A move leaves the source without a State. Its methods then refuse changes, render silence or
// return 0.
LiveSynthesiser::LiveSynthesiser(LiveSynthesiser&&) noexcept = default;
LiveSynthesiser& LiveSynthesiser::operator=(LiveSynthesiser&&) noexcept = default;

namespace {

// Takes a scalar change that passed its check.
Problem take_change(auto& state, auto member, float value, Transition transition, Problem problem) {
  // Tested first, so a moved-from synthesiser gives this reason even when the caller has already
  // found fault with the value. After it, a problem of the value comes before one of the
  // transition.
  if (!state) return std::string(live_reasons::moved_from);
  if (!problem) problem = transition_problem(transition);
  if (problem) return problem;
  (*state).*member = {true, value, transition};
  return std::nullopt;
}

}  // namespace

Problem LiveSynthesiser::set_area_function(std::span<const TubeSection> sections,
                                           Transition transition) {
  if (!state_) return std::string(live_reasons::moved_from);
  if (auto problem = area_function_problem(sections, state_->sections)) return problem;
  if (auto problem = transition_problem(transition)) return problem;
  // Fits the fixed array, since the count equals `sections`, which the settings check holds to at
  // most max_sections.
  std::copy(sections.begin(), sections.end(), state_->area_change.begin());
  state_->area_transition = transition;
  state_->area_change_due = true;
  return std::nullopt;
}

Problem LiveSynthesiser::set_velum(float port_area_cm2, Transition transition) {
  // The null test only keeps a moved-from object from being read here; take_change reports that
  // case.
  const bool nasal = state_ && !state_->nasal_sections.empty();
  return take_change(state_, &State::velum_change, port_area_cm2, transition,
                     velum_problem(port_area_cm2, nasal));
}

Problem LiveSynthesiser::set_f0(float hz, Transition transition) {
  return take_change(state_, &State::f0_change, hz, transition, f0_problem(hz));
}

Problem LiveSynthesiser::set_glottal_opening(float area_cm2, Transition transition) {
  return take_change(
      state_, &State::glottal_opening_change, area_cm2, transition,
      is_area(area_cm2) ? Problem{} : std::string(live_reasons::bad_glottal_opening));
}

Problem LiveSynthesiser::set_pulse_amplitude(float area_cm2, Transition transition) {
  return take_change(
      state_, &State::pulse_amplitude_change, area_cm2, transition,
      is_area(area_cm2) ? Problem{} : std::string(live_reasons::bad_pulse_amplitude));
}

Problem LiveSynthesiser::set_voicing(bool on, Transition transition) {
  return take_change(state_, &State::voicing_change, on ? 1.0f : 0.0f, transition, std::nullopt);
}

// Takes no transition: the new offset applies in full from the first sample of the next block.
Problem LiveSynthesiser::set_noise_offset(std::int32_t sections) {
  if (!state_) return std::string(live_reasons::moved_from);
  if (sections < 0) return std::string(live_reasons::bad_noise_offset);
  state_->noise_offset_change = sections;
  state_->noise_offset_due = true;
  return std::nullopt;
}

void LiveSynthesiser::render(std::span<float> block) noexcept {
  if (!state_) {
    std::fill(block.begin(), block.end(), 0.0f);
    return;
  }
  // An empty block leaves parked changes waiting, since it has no sample at which they could
  // begin.
  if (block.empty()) return;
  state_->apply_changes();
  for (float& sample : block) sample = state_->next_sample();
}

// Does the same recount as next_sample, but at whatever k has been reached. Call it between
// blocks; at k = 0 it shifts nothing.
void recount_samples(LiveSynthesiser& live) {
  if (live.state_) live.state_->count_afresh();
}

// Includes the samples that were replaced by silence after a divergence.
std::uint64_t LiveSynthesiser::samples_rendered() const noexcept {
  return state_ ? state_->rendered : 0;
}

std::uint32_t LiveSynthesiser::restarts() const noexcept { return state_ ? state_->restarts : 0; }

int LiveSynthesiser::rate_hz() const noexcept { return state_ ? state_->rate_hz : 0; }

int LiveSynthesiser::sections() const noexcept { return state_ ? state_->sections : 0; }

}  // namespace tractus::synthesis
