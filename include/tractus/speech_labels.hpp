// Labels of spoken speech: each phoneme where the score has it and the word
// it belongs to, as segments; written as a Praat TextGrid (words, phones
// and the releases of stops and affricates) or as a tab-separated table,
// the same in every front end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tractus/prosody.hpp"
#include "tractus/speech.hpp"
#include "tractus/textgrid.hpp"

namespace tractus::utterance {

/// One phoneme of the speech as synthesised, ms on the score's clock (the
/// signal's, from its first sample).
struct SpeechSegment {
  /// As phoneme_label writes it: ARPAbet with its stress digit (OW1) and
  /// the `~` of a nasalised vowel, `_` for a pause, a held preset's name.
  std::string phone;
  double start_ms = 0.0;
  double end_ms = 0.0;
  /// Stops and affricates: where the closure ends and the release begins.
  std::optional<double> release_ms;
  /// The word it belongs to, counted from 1; 0 for a pause, in no word.
  std::size_t word_number = 0;

  bool operator==(const SpeechSegment&) const = default;
};

struct SpeechLabels {
  /// Word n is words[n - 1]: a text's words as said (lower case, numbers
  /// and abbreviations written out); of phonemes, each run between pauses,
  /// its phones apart by spaces.
  std::vector<std::string> words;
  std::vector<SpeechSegment> segments;
  /// Where the sound ends: the last segment's end, or later where the
  /// voicing fades out after it.
  double end_ms = 0.0;

  bool operator==(const SpeechLabels&) const = default;
};

/// The labels of a text spoken: its words with their phonemes at
/// `timings` (phoneme_timings of spoken.phonemes).
[[nodiscard]] SpeechLabels text_labels(const SpokenText& spoken,
                                       const std::vector<PhonemeTiming>& timings, double end_ms);

/// The labels of phonemes spoken: a word for each run of phonemes between
/// pauses, since a phoneme string marks no words.
[[nodiscard]] SpeechLabels phoneme_labels(const std::vector<SpokenPhoneme>& phonemes,
                                          const std::vector<PhonemeTiming>& timings,
                                          const PhonemeTable& table, double end_ms);

/// The TextGrid of the labels, in seconds from 0 to the sound's end: an
/// interval tier "words", an interval tier "phones" (pauses left empty)
/// and a point tier "releases" with each stop's and affricate's release,
/// marked with its phone.
[[nodiscard]] TextGrid speech_textgrid(const SpeechLabels& labels);

/// The labels as a table of tab-separated columns, one segment a line
/// after the header "phone start_ms end_ms release_ms word word_number";
/// a missing release and a pause's word are empty.
[[nodiscard]] std::string write_label_table(const SpeechLabels& labels);

}  // namespace tractus::utterance
