// The score of a spoken text, in stages: the settings and the speaker's
// scaling of the voice, the phonemes' durations, each phoneme's gesture
// (the vowels' targets, the consonants over them, the glottis), then the
// velum and the F0.
#include <algorithm>

#include "messages.hpp"
#include "phoneme_gestures.hpp"
#include "speech_stages.hpp"
#include "tract_shapes.hpp"
#include "tract_tiers.hpp"

namespace tractus::utterance {

namespace {

// The entries of the phonemes, with held presets spoken as vowels.
std::vector<PhonemeEntry> spoken_entries(const std::vector<SpokenPhoneme>& phonemes,
                                         const PhonemeTable& table) {
  std::vector<PhonemeEntry> entries;
  for (const SpokenPhoneme& p : phonemes) {
    if (p.preset.empty()) {
      entries.push_back(*table.find(p.symbol));
    } else {
      PhonemeEntry vowel;
      vowel.targets = {p.preset};
      entries.push_back(vowel);
    }
  }
  return entries;
}

// The first target of the next vowel after phoneme i, before a pause.
const std::vector<double>* next_vowel(const std::vector<PhonemeEntry>& entries, std::size_t i,
                                      TractShapes& tract) {
  for (std::size_t j = i + 1; j < entries.size(); ++j) {
    if (entries[j].kind == PhonemeClass::pause) break;
    if (is_vocalic(entries[j].kind)) return &tract.areas(entries[j].targets.front());
  }
  return nullptr;
}

using Gesture = void (*)(const PhonemeSlot&, const Articulation&, GestureTracks&);

Gesture gesture_of(PhonemeClass kind) {
  switch (kind) {
    case PhonemeClass::vowel:
      return vowel_gesture;
    case PhonemeClass::diphthong:
      return diphthong_gesture;
    case PhonemeClass::stop:
      return stop_gesture;
    case PhonemeClass::fricative:
      return fricative_gesture;
    case PhonemeClass::affricate:
      return affricate_gesture;
    case PhonemeClass::approximant:
      return approximant_gesture;
    case PhonemeClass::nasal:
      return nasal_gesture;
    case PhonemeClass::pause:
      break;
  }
  return pause_gesture;
}

}  // namespace

void check_speech_settings(const SpeechSettings& settings, const PhonemeTable& table) {
  if (const auto problem = tempo_problem(settings.tempo)) throw SpeechError(*problem);
  if (const auto problem = sections_problem(settings.sections)) throw SpeechError(*problem);
  if (settings.vowel_ms) {
    if (const auto problem = vowel_ms_problem(*settings.vowel_ms)) throw SpeechError(*problem);
  }
  const double vowel_ms = settings.vowel_ms.value_or(table.timing(PhonemeClass::vowel).duration_ms);
  if (settings.transition_ms) {
    if (const auto problem = transition_ms_problem(*settings.transition_ms, vowel_ms)) {
      throw SpeechError(*problem);
    }
  }
  if (!(settings.speaker_size > 0.0 && settings.speaker_size <= 2.0)) {
    throw SpeechError(std::string(messages::speaker_size_range));
  }
  if (!(settings.vocal_fold_length > 0.0 && settings.vocal_fold_length <= 2.0)) {
    throw SpeechError(std::string(messages::vocal_fold_length_range));
  }
  for (const std::optional<double>& hz : {settings.f0_start_hz, settings.f0_end_hz}) {
    if (hz && !(*hz >= lowest_f0_hz && *hz <= highest_f0_hz)) {
      throw SpeechError(std::string(messages::voice_f0_range));
    }
  }
  check_f0_contour(settings.f0);
}

SpeakerVoice speaker_voice(const PhonemeTable& table, const SpeechSettings& settings) {
  // The table's glottis is a male speaker's. The folds' vibration scales
  // with their length in both directions, so the pulses' areas scale with
  // its square; the arytenoids part the folds as widely in every speaker,
  // so the slow (abduction) areas scale with the length alone, and the jet
  // through an open glottis is as turbulent. F0 is the speaker's where the
  // settings say.
  SpeakerVoice s{table.voice(settings.voice), table.glottis(), table.intonation(), 1.0};
  const double fold = settings.vocal_fold_length;
  // The velopharyngeal port is an area of the tract and scales as its areas.
  s.tract_area_scale = settings.speaker_size * settings.speaker_size;
  s.voice.slow_area_cm2 *= fold;
  s.voice.pulse_area_cm2 *= fold * fold;
  s.glottis.open_cm2 *= fold;
  s.glottis.voiced_frication_cm2 *= fold;
  if (settings.f0_start_hz) s.intonation.start_hz = *settings.f0_start_hz;
  if (settings.f0_end_hz) s.intonation.end_hz = *settings.f0_end_hz;
  return s;
}

std::vector<std::string> presets_needed(const std::vector<SpokenPhoneme>& phonemes,
                                        const PhonemeTable& table) {
  std::vector<std::string> names;
  const auto add = [&](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const SpokenPhoneme& p : phonemes) {
    if (!p.preset.empty()) {
      add(p.preset);
      continue;
    }
    const PhonemeEntry& entry = *table.find(p.symbol);
    for (const std::string& target : entry.targets) add(target);
    if (entry.body) add(entry.body->preset);
  }
  // The neutral tract: the shape without vowels and the target of reduced
  // vowels.
  add(table.context_vowel());
  return names;
}

std::vector<PhonemeTiming> phoneme_timings(const std::vector<SpokenPhoneme>& phonemes,
                                           const PhonemeTable& table,
                                           const SpeechSettings& settings) {
  check_speech_settings(settings, table);
  return phoneme_timeline(phonemes, spoken_entries(phonemes, table), table, settings,
                          speaker_voice(table, settings).intonation);
}

Score build_speech_score(const std::vector<SpokenPhoneme>& phonemes, const PhonemeTable& table,
                         const std::map<std::string, VowelShape>& shapes,
                         const SpeechSettings& settings) {
  // Settings and the speaker's scaling.
  if (phonemes.empty()) throw SpeechError(std::string(messages::empty_text));
  check_speech_settings(settings, table);
  const SpeakerVoice speaker = speaker_voice(table, settings);
  const std::vector<PhonemeEntry> entries = spoken_entries(phonemes, table);
  TractShapes tract(shapes, entries, table.context_vowel(), settings.sections);

  // Durations, laid end to end, and the silence after them in which the
  // last sound dies away.
  const std::vector<PhonemeTiming> timeline =
      phoneme_timeline(phonemes, entries, table, settings, speaker.intonation);
  std::vector<double> starts;
  std::vector<double> ends;
  for (const PhonemeTiming& timing : timeline) {
    starts.push_back(timing.start_ms);
    ends.push_back(timing.end_ms);
  }
  const double total_ms = ends.back();
  const double end_ms = total_ms + table.ending_ms();
  // The longest call of the synthesis, refused here in the words of the
  // text, before a score too long for it is built.
  if (end_ms > longest_speech_ms) throw SpeechError(messages::text_too_long(end_ms / 3.6e6));

  // Each phoneme's gesture in turn: the vowels' targets, the consonants'
  // gestures over them and the glottis.
  const std::vector<double>& neutral = tract.areas(table.context_vowel());
  const Articulation articulation{speaker, tract.dx(), settings.speaker_size, settings.sections};
  GestureTracks tracks(speaker.glottis.gesture_ms,
                       TractTiers(neutral, tract.dx(), settings.speaker_size));
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    const PhonemeEntry& entry = entries[i];
    const ClassTiming& timing = table.timing(entry.kind);
    double transition = timing.transition_ms / settings.tempo;
    if (is_vocalic(entry.kind) && settings.transition_ms) transition = *settings.transition_ms;
    PhonemeSlot slot{entry,
                     timing,
                     starts[i],
                     ends[i],
                     timeline[i].duration_ms,
                     transition,
                     phonemes[i].stress,
                     {},
                     nullptr,
                     next_vowel(entries, i, tract),
                     i > 0 ? &entries[i - 1] : nullptr,
                     i + 1 < entries.size() ? &entries[i + 1] : nullptr,
                     neutral,
                     timeline[i].release_ms.value_or(0.0)};
    for (const std::string& target : entry.targets) slot.targets.push_back(&tract.areas(target));
    if (entry.body) slot.body = &tract.areas(entry.body->preset);
    gesture_of(entry.kind)(slot, articulation, tracks);
  }
  tracks.add_glottis(total_ms, end_ms, {0.0, 0.0}, speaker.glottis.onset_ms);

  Score score;
  score.nss = settings.sections;
  score.dx = tract.dx();
  score.area_functions = tracks.area_functions(end_ms);
  score.TAg0 = tracks.slow_glottal_area(speaker.glottis.onset_ms);
  score.TAgP = tracks.glottal_pulses(speaker.glottis.onset_ms);
  // The velum and the F0, held through the silence at the end.
  score.velum =
      velum_track(phonemes, entries, starts, ends, table.velum(), speaker.tract_area_scale);
  score.TF0 = f0_track(phonemes, entries, starts, ends, total_ms, settings.f0, speaker.intonation);
  for (std::vector<Breakpoint>* track : {&score.velum, &score.TF0}) {
    if (!track->empty() && track->back().time_ms < end_ms) {
      track->push_back({end_ms, track->back().value, line_kind});
    }
  }
  // Noise where the air is turbulent: at the open glottis, in a breathy
  // voice, at a release and in a fricative's constriction.
  score.turbulence = synthesis::Turbulence::reynolds;
  return score;
}

}  // namespace tractus::utterance
