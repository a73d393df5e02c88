// Prosody of a text read: how long each phoneme lasts and where F0 goes.
// Lexical stress lengthens a vowel and places a pitch accent; the last
// syllable of a phrase is lengthened; F0 declines over a phrase and is
// reset at its boundary, falls at the end of a statement, rises at the end
// of a question and before a comma. The values live in data/prosody.json.
// The result is what build_speech_score takes: phonemes with their
// durations and an F0 contour on the same clock, with the words and
// phrases they came from kept beside them.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {

/// Where the prosody model lives below a data folder.
inline constexpr std::string_view prosody_file = "data/prosody.json";

/// The prosody file is missing, unreadable or malformed; the message names
/// the key at fault.
class ProsodyFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Duration factors, applied to the phoneme table's durations of each
/// class.
struct ProsodyDurations {
  double primary_vowel = 0.9;     ///< a vowel of stress 1 in an accented word
  double secondary_vowel = 0.7;   ///< a vowel of stress 2
  double unstressed_vowel = 0.5;  ///< a vowel of stress 0, and every vowel of an unaccented word
  double consonant = 0.85;
  double phrase_final = 1.4;  ///< the last syllable's vowel and the consonants after it
  double shortest_ms = 20.0;  ///< no phoneme is shorter, before the tempo
};

/// How a phrase of one kind sounds; semitones relative to the declination
/// line, all scaled by the speaker's range.
struct PhraseTune {
  double pause_ms = 0.0;      ///< silence after the phrase (none after the last one)
  double nucleus_st = 3.0;    ///< the last accent: above the line (a peak) or below (a low)
  double end_st = 0.0;        ///< F0 at the phrase's end
  bool rises_at_end = false;  ///< the end rises from `rise_from_st` over `boundary_ms`
  double rise_from_st = 0.0;
  double accent_scale = 1.0;  ///< the accents before the nucleus, relative to accent_st
  double reset = 1.0;         ///< share of the declination the next phrase starts up again
};

struct ProsodyIntonation {
  /// A phrase's line falls from the speaker's f0_start to f0_end in this
  /// long, and no further.
  double declination_ms = 3000.0;
  double accent_st = 3.0;      ///< a pitch accent's peak above the line
  double accent_peak = 0.5;    ///< where in the accented vowel the peak lies, 0..1
  double boundary_ms = 200.0;  ///< the final rise of a phrase that rises at its end
};

/// The contents of data/prosody.json.
class ProsodyModel {
 public:
  /// Throws ProsodyFileError naming the key at fault.
  static ProsodyModel parse(std::string_view json_text);
  /// Reads data/prosody.json of the first of `data_folders` that has it.
  static ProsodyModel load(const std::vector<std::filesystem::path>& data_folders);

  [[nodiscard]] const ProsodyDurations& durations() const { return durations_; }
  [[nodiscard]] const ProsodyIntonation& intonation() const { return intonation_; }
  [[nodiscard]] const PhraseTune& tune(PhraseBoundary boundary) const;
  /// The factor of a speaker's F0 movements (the male's 1); throws
  /// SpeechError naming the known speakers.
  [[nodiscard]] double range_scale(std::string_view speaker) const;
  /// Words that carry no pitch accent and whose vowels are unstressed
  /// (articles, auxiliaries, pronouns, prepositions).
  [[nodiscard]] bool is_unaccented(std::string_view word) const;

 private:
  ProsodyDurations durations_;
  ProsodyIntonation intonation_;
  std::map<PhraseBoundary, PhraseTune> tunes_;
  std::map<std::string, double, std::less<>> range_scales_;
  std::vector<std::string> unaccented_;  // in byte order
};

struct ProsodySettings {
  double tempo = 1.0;  ///< 2 speaks twice as fast, pauses too
  /// The speaker's declination, Hz: the start of a phrase and the lowest
  /// its line falls to (speaker.json's voice).
  double f0_start_hz = 120.0;
  double f0_end_hz = 100.0;
  std::string speaker = "male";  ///< chooses the range scale
};

/// The settings of `speaker`'s voice: its F0 start and end and its name.
[[nodiscard]] ProsodySettings prosody_settings_of(const SpeakerModel& speaker);

/// A word of the text as spoken.
struct SpokenWord {
  std::string spelling;
  TextSpan span;
  WordOrigin origin = WordOrigin::dictionary;
  std::size_t phrase = 0;
  std::size_t first_phoneme = 0;
  std::size_t phoneme_count = 0;
  bool accented = false;
};

struct SpokenPhrase {
  PhraseBoundary boundary = PhraseBoundary::statement;
  std::size_t first_word = 0;
  std::size_t word_count = 0;
  /// The pause phoneme after it; none after the last phrase.
  std::optional<std::size_t> pause_phoneme;
};

/// Everything build_speech_score needs, and what a label writer needs to
/// name the segments.
struct SpokenText {
  /// Every phoneme with its stress and duration; a pause `_` between
  /// phrases. `position` counts the phonemes from 1.
  std::vector<SpokenPhoneme> phonemes;
  /// Where each phoneme starts, ms, and after the last the end: the times
  /// build_speech_score gives them, since it keeps given durations.
  std::vector<double> starts_ms;
  /// The F0 contour on the same clock, from 0 to the end, times at least
  /// 1 ms apart, within lowest_f0_hz .. highest_f0_hz.
  std::vector<F0Breakpoint> f0;
  std::vector<SpokenWord> words;
  std::vector<SpokenPhrase> phrases;
};

/// The prosody of `phrases`. Throws SpeechError for a tempo outside 0.25 to
/// 4, an F0 outside 40 to 1000 Hz, an unknown speaker, or a phone the table
/// lacks.
[[nodiscard]] SpokenText apply_prosody(const std::vector<ReadPhrase>& phrases,
                                       const PhonemeTable& table, const ProsodyModel& model,
                                       const ProsodySettings& settings = {});

/// The phonemes as read_phonemes takes them, each with its duration
/// ("HH:60 AH0:45 ..."), so that `say --phonemes` of it with the contour
/// gives the same score.
[[nodiscard]] std::string timed_phoneme_string(const SpokenText& spoken);

/// The contour as read_f0_contour takes it ("0:120,250:131,...").
[[nodiscard]] std::string f0_contour_string(const SpokenText& spoken);

}  // namespace tractus::utterance
