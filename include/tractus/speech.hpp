// Speech from a phoneme string: ARPAbet symbols with stress digits and
// durations in, the score of the synthesis out. Vowels are the area
// functions of the presets; a consonant is a constriction laid over the
// area function of its vowel context; the glottis opens for voiceless
// sounds and stops its pulses; the velum opens the nasal port for nasals
// and nasalised vowels; F0 follows a declination or the user's
// breakpoints. Places, degrees and timing come from data/phonemes.json.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/presets.hpp"
#include "tractus/score.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/text_sink.hpp"
#include "tractus/utterance.hpp"

namespace tractus::utterance {

/// Where the phoneme table lives below a data folder.
inline constexpr std::string_view phonemes_file = "data/phonemes.json";

/// The phoneme file is missing, unreadable or malformed.
class PhonemesFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The text, a duration, an F0 breakpoint, a voice or a setting is refused;
/// the message says which and where.
class SpeechError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

enum class PhonemeClass { vowel, diphthong, stop, fricative, affricate, approximant, pause, nasal };

/// A constriction of the tract: where, how narrow and how long, and how
/// fast its articulator moves.
struct Constriction {
  bool at_lips = false;      ///< at the lip end of the tract, whatever its length
  double distance_cm = 0.0;  ///< centre, from the glottis (when not at the lips)
  double area_cm2 = 0.0;     ///< smallest area; 0 closes the tract
  double extent_cm = 1.0;    ///< length along the tract at the smallest area
  int noise_offset = 1;      ///< sections from the constriction to the noise source
  /// How fast the articulator opens the constriction after it has held
  /// (and narrows it before), cm^2/s for a male speaker.
  double opening_rate_cm2_per_s = 50.0;
  /// A tongue-body constriction made where the vowel's tongue already is:
  /// the narrowest point of the vowel between these distances (cm, male),
  /// instead of distance_cm. Both 0: the place is fixed.
  double follows_from_cm = 0.0;
  double follows_to_cm = 0.0;
};

/// The posture of the tongue and lips a consonant moves the tract toward
/// besides its constriction: the shape of `preset`, weighing `weight` (0 to
/// 1) against the vowels around it.
struct BodyTarget {
  std::string preset;
  double weight = 0.0;
};

struct PhonemeEntry {
  PhonemeClass kind = PhonemeClass::vowel;
  std::string example;  ///< a word with the sound, for the docs
  std::string place;    ///< the place's name, for the docs
  bool voiced = true;
  std::vector<std::string> targets;          ///< vowels and diphthongs: presets in turn
  std::optional<Constriction> constriction;  ///< consonants but HH
  std::optional<BodyTarget> body;            ///< consonants: the phoneme's own, else its place's
  /// Consonants that round the lips besides their constriction (R): the
  /// lip opening while the constriction is held, cm^2; 0 for none.
  double rounding_cm2 = 0.0;
};

/// Durations of one class, ms at tempo 1.
struct ClassTiming {
  double duration_ms = 0.0;    ///< the whole phoneme
  double closure_ms = 0.0;     ///< stops and affricates: the closed tract
  double release_ms = 0.0;     ///< stops: the burst; affricates: the frication
  double aspiration_ms = 0.0;  ///< voiceless stops: open glottis into the next sound
  /// Affricates: the area of the closed tract, a leak that keeps the
  /// closing from clicking (the stops' own is their area_cm2).
  double closure_area_cm2 = 0.0;
  /// Vowels: the change of shape from one vowel to the next. Consonants:
  /// how long before it the tract starts toward the consonant, and after
  /// it the tract takes to reach the vowel again.
  double transition_ms = 0.0;
  /// Vowels: an unstressed vowel of duration d falls short of its target
  /// toward the context vowel by exp(-d / undershoot_ms).
  double undershoot_ms = 0.0;
};

struct VoiceQuality {
  double slow_area_cm2 = 0.0;   ///< slow glottal area while voicing
  double pulse_area_cm2 = 0.2;  ///< peak of the glottal pulses
};

/// The glottal areas of a voice quality for a speaker whose vocal folds are
/// `vocal_fold_length` times the male's: the table's areas are a male's,
/// and they scale with the square of the fold length.
[[nodiscard]] VoiceQuality scaled_voice_quality(const VoiceQuality& quality,
                                                double vocal_fold_length);

struct GlottalGestures {
  double open_cm2 = 0.3;               ///< voiceless consonants
  double aspiration_cm2 = 0.35;        ///< voiceless stops, closure and aspiration
  double voiced_frication_cm2 = 0.05;  ///< slow area added in voiced fricatives
  double closure_pulse_factor = 0.5;   ///< pulses in the closure of a voiced stop
  double onset_ms = 40.0;              ///< voicing onset and offset of the utterance
  double gesture_ms = 20.0;            ///< opening or closing of the glottis
};

/// The velopharyngeal port: how far it opens and when it moves.
struct VelumGestures {
  double nasal_cm2 = 0.35;            ///< port area through a nasal consonant
  double nasalised_vowel_cm2 = 0.25;  ///< port area through a nasalised vowel
  double movement_ms = 50.0;          ///< lowering or raising of the velum
  double lead_ms = 15.0;              ///< the port opens this far ahead of a nasal
  double lag_ms = 15.0;               ///< and closes this far after it
};

struct Intonation {
  double start_hz = 120.0;
  double end_hz = 95.0;
  double stress_raise = 1.1;  ///< F0 factor at the middle of a primary-stressed vowel
  double stress_lengthen = 1.25;
  double unstressed_shorten = 0.85;
};

/// The contents of data/phonemes.json.
class PhonemeTable {
 public:
  /// Throws PhonemesFileError naming the key at fault.
  static PhonemeTable parse(std::string_view json_text);
  /// Reads data/phonemes.json of the first of `data_folders` that has it.
  static PhonemeTable load(const std::vector<std::filesystem::path>& data_folders);

  /// The entry of an upper-case symbol without stress digit, if any.
  [[nodiscard]] const PhonemeEntry* find(std::string_view symbol) const;
  /// Every symbol, in byte order.
  [[nodiscard]] std::vector<std::string> symbols() const;
  [[nodiscard]] const ClassTiming& timing(PhonemeClass kind) const;
  /// The duration of a phoneme of the class that is given none, ms at
  /// tempo 1 and before stress: a stop's or an affricate's closure and
  /// release, any other class's duration.
  [[nodiscard]] double class_duration_ms(PhonemeClass kind) const;
  [[nodiscard]] const VoiceQuality& voice(std::string_view name) const;  ///< throws SpeechError
  [[nodiscard]] std::vector<std::string> voice_names() const;
  [[nodiscard]] const GlottalGestures& glottis() const { return glottis_; }
  [[nodiscard]] const VelumGestures& velum() const { return velum_; }
  [[nodiscard]] const Intonation& intonation() const { return intonation_; }
  /// The preset of the tract shape under a consonant with no vowel near it.
  [[nodiscard]] const std::string& context_vowel() const { return context_vowel_; }
  /// The silence after the last phoneme, in which its sound dies away, ms.
  [[nodiscard]] double ending_ms() const { return ending_ms_; }

 private:
  std::map<std::string, PhonemeEntry> entries_;
  std::map<PhonemeClass, ClassTiming> timing_;
  std::map<std::string, VoiceQuality> voices_;
  GlottalGestures glottis_;
  VelumGestures velum_;
  Intonation intonation_;
  std::string context_vowel_;
  double ending_ms_ = 0.0;
};

// The limits of speech, the same in every front end; each *_problem
// function gives the refusal of a value out of its range, or nothing.

/// A duration a phoneme is given in the text (SYMBOL:MS), ms.
inline constexpr double shortest_phoneme_ms = 10.0;
inline constexpr double longest_phoneme_ms = 10000.0;
/// `vowel_ms`: the time of a vowel without stress digit, ms.
inline constexpr double shortest_vowel_ms = 20.0;
inline constexpr double longest_vowel_ms = 10000.0;
/// `transition_ms`: at least this, and at most half the time per vowel. The
/// windowed transition needs a fifth of its length to be at least one sample
/// (of 0.1 ms), so the shortest would be 0.5 ms; 1 ms leaves room.
inline constexpr double shortest_transition_ms = 1.0;
/// `tempo`: 2 speaks twice as fast.
inline constexpr double slowest_tempo = 0.25;
inline constexpr double fastest_tempo = 4.0;
/// `sections`: tube sections of the synthesis, 1 to synthesis::max_sections.
inline constexpr int default_sections = 17;
/// Lowest and highest F0 a contour may ask for.
inline constexpr double lowest_f0_hz = 40.0;
inline constexpr double highest_f0_hz = 1000.0;
/// F0 breakpoints lie at least this far apart, ms.
inline constexpr double shortest_f0_step_ms = 1.0;
/// The longest a text may last, and the latest an F0 breakpoint may lie,
/// ms: one call of the synthesis makes at most an hour of signal.
inline constexpr double longest_speech_ms =
    1000.0 * static_cast<double>(synthesis::max_signal_samples - 1) / synthesis::output_rate_hz;

[[nodiscard]] std::optional<std::string> tempo_problem(double tempo);
/// A whole number from 1 to synthesis::max_sections.
[[nodiscard]] std::optional<std::string> sections_problem(double sections);
[[nodiscard]] std::optional<std::string> vowel_ms_problem(double vowel_ms);
/// `vowel_ms` is the time per vowel the transition goes with.
[[nodiscard]] std::optional<std::string> transition_ms_problem(double transition_ms,
                                                               double vowel_ms);
/// One of synthesis::offered_rates_hz.
[[nodiscard]] std::optional<std::string> rate_problem(double rate_hz);

/// One phoneme of a text, as read.
struct SpokenPhoneme {
  std::string symbol;                 ///< upper case, without stress digit or duration
  int stress = -1;                    ///< 0, 1 or 2 when a digit was given
  std::optional<double> duration_ms;  ///< `AA:300`
  std::size_t position = 0;           ///< 1 for the first word of the text
  std::string preset;                 ///< set when the word names a preset, not a phoneme
  bool nasalised = false;             ///< `AA~`: a vowel with the nasal port open
};

/// Reads "HH AH0 L OW1" (words apart by spaces or commas; a word is a
/// symbol, an optional stress digit, an optional `~` that nasalises a vowel
/// and an optional ":ms"). A word that is no phoneme but names one of
/// `preset_names` is a held vowel of that preset. Throws SpeechError for an
/// empty text, a malformed duration, an unknown symbol (with its position
/// and the known ones) or a `~` on a consonant.
[[nodiscard]] std::vector<SpokenPhoneme> read_phonemes(
    std::string_view text, const PhonemeTable& table,
    const std::vector<std::string>& preset_names = {});

/// A phoneme as read_phonemes reads it, without its duration: the symbol
/// with its stress digit and the `~` of a nasalised vowel (AY1~), or the
/// name of a held preset.
[[nodiscard]] std::string phoneme_label(const SpokenPhoneme& phoneme);

struct F0Breakpoint {
  double time_ms = 0.0;
  double hz = 0.0;

  bool operator==(const F0Breakpoint&) const = default;
};

/// Reads "0:120,400:140,900:90" (ms:Hz). Throws SpeechError for a malformed
/// breakpoint, times that do not increase, a time past longest_speech_ms,
/// or F0 outside 40 to 1000 Hz.
[[nodiscard]] std::vector<F0Breakpoint> read_f0_contour(std::string_view text);

/// Refuses, as read_f0_contour does, breakpoints given as numbers: times
/// from 0 ms rising by at least shortest_f0_step_ms up to longest_speech_ms,
/// F0 within 40 to 1000 Hz. A refusal names the breakpoint as "MS:HZ" and its place from 1.
void check_f0_contour(std::span<const F0Breakpoint> contour);

/// The contour as read_f0_contour reads it back exactly ("0:120,250:131").
[[nodiscard]] std::string write_f0_contour(std::span<const F0Breakpoint> contour);

struct SpeechSettings {
  std::string voice = "modal";
  std::vector<F0Breakpoint> f0;         ///< empty: the declination of the table
  double tempo = 1.0;                   ///< 2 speaks twice as fast; given durations are kept
  std::optional<double> vowel_ms;       ///< replaces the table's vowel duration
  std::optional<double> transition_ms;  ///< replaces the table's vowel transition
  int sections = default_sections;
  /// The speaker's size relative to the male model (1): places along the
  /// tract scale with it.
  double speaker_size = 1.0;
  /// The speaker's membranous vocal fold length relative to the male's
  /// (1): the table's glottal areas scale with its square.
  double vocal_fold_length = 1.0;
  /// The declination's F0 at the start and the end, Hz (default: the
  /// table's); a given contour `f0` takes precedence.
  std::optional<double> f0_start_hz;
  std::optional<double> f0_end_hz;
};

/// The score of `phonemes`; `shapes` holds the analysed area function of
/// every preset the phonemes name (see `presets_needed`). Throws SpeechError
/// for a setting out of range.
[[nodiscard]] Score build_speech_score(const std::vector<SpokenPhoneme>& phonemes,
                                       const PhonemeTable& table,
                                       const std::map<std::string, VowelShape>& shapes,
                                       const SpeechSettings& settings = {});

/// Where a phoneme lies on the clock of the score build_speech_score makes,
/// ms from its start.
struct PhonemeTiming {
  double start_ms = 0.0;
  double end_ms = 0.0;
  /// As the duration was given or computed; the phoneme's end is the sum
  /// of the durations so far, which may differ from start_ms plus this in
  /// its last bits.
  double duration_ms = 0.0;
  /// Stops and affricates: where the closure ends and the release (a
  /// stop's burst, an affricate's frication) begins.
  std::optional<double> release_ms;

  bool operator==(const PhonemeTiming&) const = default;
};

/// The times build_speech_score gives `phonemes`, laid end to end from 0:
/// each phoneme its class's duration (a vowel the settings' time per
/// vowel), lengthened by a stress digit 1 or 2 and shortened by 0, divided
/// by the tempo, and at least shortest_phoneme_ms; a duration the text
/// gives is kept. A closure takes the class's share of its stop or
/// affricate. Throws SpeechError for settings out of range.
[[nodiscard]] std::vector<PhonemeTiming> phoneme_timings(const std::vector<SpokenPhoneme>& phonemes,
                                                         const PhonemeTable& table,
                                                         const SpeechSettings& settings = {});

/// The phonemes as read_phonemes reads them back, each with the duration
/// of its timing ("HH:51 AH0:22.5 ..."), so that they give the same score
/// with the same settings.
[[nodiscard]] std::string write_timed_phonemes(const std::vector<SpokenPhoneme>& phonemes,
                                               const std::vector<PhonemeTiming>& timings);

/// How `build_speech_score` voices a vowel held on its own: the glottal
/// areas of the settings' voice, scaled with the square of the speaker's
/// vocal fold length, and F0 from the start to the end of the declination.
/// Other scores of held shapes (a fitted formant track) voice with it, so
/// that their vowels sound as spoken ones do.
struct HeldVoice {
  double slow_area_cm2 = 0.0;   ///< slow (abduction) glottal area, cm^2
  double pulse_area_cm2 = 0.0;  ///< peak of the glottal pulses, cm^2
  double f0_start_hz = 0.0;
  double f0_end_hz = 0.0;
};

/// The held voice of `settings` (voice, vocal fold length, declination; see
/// use_speaker_voice). Throws SpeechError for a voice the table lacks.
[[nodiscard]] HeldVoice held_voice(const PhonemeTable& table, const SpeechSettings& settings);

/// The presets whose shapes `build_speech_score` needs for `phonemes`.
[[nodiscard]] std::vector<std::string> presets_needed(const std::vector<SpokenPhoneme>& phonemes,
                                                      const PhonemeTable& table);

/// Text to score with the data files of one data folder list: reads the
/// presets and the phoneme table once, analyses each vowel target once.
class Speaker {
 public:
  /// Throws PresetsFileError or PhonemesFileError.
  explicit Speaker(const std::vector<std::filesystem::path>& data_folders);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  /// The phonemes of `text`, the speaker's presets as held vowels. Throws
  /// SpeechError.
  [[nodiscard]] std::vector<SpokenPhoneme> read(std::string_view text) const;

  /// The score of `phonemes`, their vowel shapes analysed where they are
  /// new. The analyses write their trace to `trace` and the data-file
  /// readers' messages to `process_output`. Throws SpeechError,
  /// UnknownPreset or analysis::AnalysisError.
  Score score(const std::vector<SpokenPhoneme>& phonemes, const SpeechSettings& settings,
              TextSink& trace, TextSink& process_output);

  /// The score of `text`, read as `read` does.
  Score score(std::string_view text, const SpeechSettings& settings, TextSink& trace,
              TextSink& process_output);
  Score score(std::string_view text, const SpeechSettings& settings = {});

  [[nodiscard]] const PhonemeTable& phonemes() const;
  [[nodiscard]] const PresetTable& presets() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tractus::utterance
