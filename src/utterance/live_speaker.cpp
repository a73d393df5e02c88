/*
 * Lets a speaker be steered while it sounds: articulatory parameters pass through the analysis to
 * become tract sections, which go to a live synthesiser together with the velum, the glottal areas
 * and F0. The constructor takes the same path for the first shape and throws what it refuses,
 * while the setters return the refusal as text. analyse leaves its outcome in result_ and
 * sections_, which later calls overwrite.
 */
#include "tractus/live_speaker.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>

#include "tractus/input_policy.hpp"
#include "tractus/utterance.hpp"

namespace tractus::utterance {

namespace {

// The switches of the analysis: the nasal branch on while the port is open.
std::array<double, 4> switches_for(double nasal_area) {
  return {1, 1, nasal_area > 0.0 ? 1.0 : 0.0, 0};
}

// Leaves live.initial as it is; the constructor fills that once the first shape is analysed.
synthesis::LiveSettings live_settings(const LiveSpeakerSettings& settings,
                                      std::span<const TubeSection> nasal_tract) {
  synthesis::LiveSettings live;
  live.rate_hz = settings.rate_hz;
  live.sections = settings.sections;
  live.nasal_sections = nasal_tract;
  return live;
}

// Turns a refusal returned as text into an exception, for the constructor, which has no other way
// to report it.
void throw_if(const std::optional<std::string>& problem) {
  if (problem) throw std::invalid_argument(*problem);
}

}  // namespace

// Keeps the total length and shares it out evenly: a length of 17 over 34 sections gives 0.5 each.
// Needs at least one section.
void synthesis_sections(std::span<const TubeSection> area_function,
                        std::span<TubeSection> sections) {
  const std::vector<double> areas =
      equal_length_areas(area_function, static_cast<int>(sections.size()));
  double length = 0.0;
  for (const TubeSection& section : area_function) length += section.length;
  const auto piece = static_cast<float>(length / static_cast<double>(sections.size()));
  for (std::size_t i = 0; i < sections.size(); ++i) {
    sections[i] = {static_cast<float>(areas[i]), piece};
  }
}

// The synthesiser's initialiser already calls analyse and reads the table and the fold length.
// Members are built in the order the class declares them, so those it uses must be declared before
// synthesiser_.
LiveSpeaker::LiveSpeaker(const SpeakerModel& model, const analysis::AnalysisData& data,
                         std::span<const TubeSection> nasal_tract, const PhonemeTable& table,
                         std::span<const double> p3cfg, std::string_view voice,
                         const LiveSpeakerSettings& settings)
    : evaluator_(data),
      sections_(
          static_cast<std::size_t>(std::clamp(settings.sections, 0, synthesis::max_sections))),
      table_(table),
      vocal_fold_length_(model.voice.vocal_fold_length),
      onset_samples_(static_cast<int>(
          std::lround(table.glottis().onset_ms * 0.001 * static_cast<double>(settings.rate_hz)))),
      synthesiser_([&] {
        if (nasal_tract.empty()) throw std::invalid_argument("the speaker has no nasal tract");
        // Carries the section count as given; only the size of sections_ is clamped, so the
        // synthesiser still sees a count out of range.
        synthesis::LiveSettings live = live_settings(settings, nasal_tract);
        // Must come before the copy, as it fills sections_, and before p3cfg[7] is read, as it
        // checks that there are 8 values.
        throw_if(analyse(p3cfg));
        std::copy(sections_.begin(), sections_.end(), live.initial.area_function.begin());
        live.initial.velum_cm2 = static_cast<float>(p3cfg[7]);
        const VoiceQuality quality = scaled_voice_quality(table_.voice(voice), vocal_fold_length_);
        live.initial.glottal_opening_cm2 = static_cast<float>(quality.slow_area_cm2);
        live.initial.pulse_amplitude_cm2 = static_cast<float>(quality.pulse_area_cm2);
        live.initial.f0_hz = static_cast<float>(model.voice.f0_start_hz);
        // Starts unvoiced; set_voicing(true) brings the voice in.
        live.initial.voicing = false;
        // A rate or section count out of range is refused here.
        return synthesis::LiveSynthesiser(live);
      }()) {}

// Returns nothing on success. sections_ is rewritten only in the last step, so a refusal leaves
// the previous shape there.
std::optional<std::string> LiveSpeaker::analyse(std::span<const double> p3cfg) {
  // The count comes first: p3cfg[7] is read and all the values are copied below.
  if (auto problem = analysis::count_problem("p3cfg", p3cfg.size(), 8)) return problem;
  if (auto problem = analysis::parameters_problem("p3cfg", p3cfg)) return problem;
  analysis::AnalysisInput input{switches_for(p3cfg[7]), analysis::default_phycons, {}};
  std::copy(p3cfg.begin(), p3cfg.end(), input.p3cfg.begin());
  try {
    evaluator_.evaluate(input, result_);
  } catch (const analysis::AnalysisError& refusal) {
    // Exceptions of the analysis become text here, so that set_shape can return them like any
    // other refusal.
    return std::string(refusal.explanation());
  } catch (const std::bad_alloc&) {
    return std::string("out of memory");
  }
  if (auto problem = analysis::area_function_problem(result_.area_function)) return problem;
  synthesis_sections(result_.area_function, sections_);
  return std::nullopt;
}

// A shape the analysis refuses never reaches the synthesiser, so the sound goes on as it was.
std::optional<std::string> LiveSpeaker::set_shape(std::span<const double> p3cfg,
                                                  synthesis::Transition transition) {
  if (auto problem = analyse(p3cfg)) return problem;
  if (auto problem = synthesiser_.set_area_function(sections_, transition)) return problem;
  // Taken too: the area is at least 0 and the speaker has a nasal tract.
  return synthesiser_.set_velum(static_cast<float>(p3cfg[7]), transition);
}

// The voice's areas are scaled by the model's fold length, as in the constructor, so a change of
// voice keeps the speaker's size.
std::optional<std::string> LiveSpeaker::set_voice(std::string_view name,
                                                  synthesis::Transition transition) {
  VoiceQuality quality;
  try {
    quality = scaled_voice_quality(table_.voice(name), vocal_fold_length_);
  } catch (const SpeechError& refusal) {
    return std::string(refusal.what());
  }
  if (auto problem =
          synthesiser_.set_glottal_opening(static_cast<float>(quality.slow_area_cm2), transition)) {
    return problem;
  }
  return synthesiser_.set_pulse_amplitude(static_cast<float>(quality.pulse_area_cm2), transition);
}

// Sets no limits itself; a refusal comes from the synthesiser.
std::optional<std::string> LiveSpeaker::set_f0(double hz, synthesis::Transition transition) {
  return synthesiser_.set_f0(static_cast<float>(hz), transition);
}

// The ramp is the table's onset in samples, worked out once from the rate: 10 ms at 48000 Hz is
// 480 samples. Switching off takes just as long.
void LiveSpeaker::set_voicing(bool on) {
  (void)synthesiser_.set_voicing(on, {onset_samples_, synthesis::TransitionShape::half_cosine});
}

}  // namespace tractus::utterance
