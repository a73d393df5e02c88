// The segments of spoken speech with their words, and the two forms they
// are written in: Praat's TextGrid and a tab-separated table.
#include "tractus/speech_labels.hpp"

#include <algorithm>
#include <cmath>

#include "decimal_text.hpp"

namespace tractus::utterance {

namespace {

// Word numbers count from 1; 0 marks a segment outside any word.
SpeechSegment segment_of(const SpokenPhoneme& phoneme, const PhonemeTiming& timing,
                         std::size_t word_number) {
  return {phoneme_label(phoneme), timing.start_ms, timing.end_ms, timing.release_ms, word_number};
}

// Praat counts seconds; on a grid of 1 ns, so that a time prints as the
// ms it is (767.6 ms as 0.7676 s) and a boundary as one number on both
// sides.
double seconds(double ms) { return std::round(ms * 1e6) / 1e9; }

}  // namespace

// Takes the words from the text's own spelling, where phoneme_labels has to build them from the
// phones.
SpeechLabels text_labels(const SpokenText& spoken, const std::vector<PhonemeTiming>& timings,
                         double end_ms) {
  SpeechLabels labels;
  // Phonemes that no word claims keep 0. Each word's range must lie within the phonemes, since the
  // index below is not checked.
  std::vector<std::size_t> word_of(spoken.phonemes.size(), 0);
  for (std::size_t w = 0; w < spoken.words.size(); ++w) {
    const SpokenWord& word = spoken.words[w];
    labels.words.push_back(word.spelling);
    for (std::size_t k = 0; k < word.phoneme_count; ++k) word_of[word.first_phoneme + k] = w + 1;
  }
  // Stops at the shorter list, so a phoneme without a timing gets no segment.
  for (std::size_t i = 0; i < spoken.phonemes.size() && i < timings.size(); ++i) {
    labels.segments.push_back(segment_of(spoken.phonemes[i], timings[i], word_of[i]));
  }
  // The end never lies before the last segment's end, even if the caller's end_ms is smaller.
  labels.end_ms = std::max(end_ms, labels.segments.empty() ? 0.0 : labels.segments.back().end_ms);
  return labels;
}

// No spelling is known here, so each run of phonemes between pauses becomes one word, spelled as
// its phones with spaces between: phones A and B, a pause, then C give the words "A B" and "C".
SpeechLabels phoneme_labels(const std::vector<SpokenPhoneme>& phonemes,
                            const std::vector<PhonemeTiming>& timings, const PhonemeTable& table,
                            double end_ms) {
  SpeechLabels labels;
  bool in_word = false;
  for (std::size_t i = 0; i < phonemes.size() && i < timings.size(); ++i) {
    // A preset is not looked up, and a symbol the table lacks gives null; both count as sound, not
    // as a pause.
    const PhonemeEntry* entry =
        phonemes[i].preset.empty() ? table.find(phonemes[i].symbol) : nullptr;
    const bool pause = entry != nullptr && entry->kind == PhonemeClass::pause;
    SpeechSegment segment = segment_of(phonemes[i], timings[i], 0);
    if (!pause) {
      // in_word starts false, so the first sound opens a word before back() is read.
      if (!in_word) labels.words.emplace_back();
      std::string& word = labels.words.back();
      word += (word.empty() ? "" : " ") + segment.phone;
      // The newest word is the last in the list, so its number from 1 equals the list's size.
      segment.word_number = labels.words.size();
    }
    in_word = !pause;
    labels.segments.push_back(std::move(segment));
  }
  labels.end_ms = std::max(end_ms, labels.segments.empty() ? 0.0 : labels.segments.back().end_ms);
  return labels;
}

// Pauses leave gaps in the tiers; write_textgrid fills them with empty intervals.
TextGrid speech_textgrid(const SpeechLabels& labels) {
  IntervalTier words{"words", {}};
  IntervalTier phones{"phones", {}};
  PointTier releases{"releases", {}};
  std::size_t last_word = 0;
  for (const SpeechSegment& segment : labels.segments) {
    if (segment.word_number == 0) continue;  // a pause: empty in both tiers
    const double start = seconds(segment.start_ms);
    const double end = seconds(segment.end_ms);
    // The next segment's start goes through the same rounding as this end, so equal ms stay equal
    // seconds and the intervals do not overlap.
    phones.intervals.push_back({start, end, segment.phone});
    if (segment.release_ms)
      releases.points.push_back({seconds(*segment.release_ms), segment.phone});
    // Later phones of a word only push its end outward. last_word starts at 0, which no segment
    // that gets here carries, so back() has an interval to change.
    if (segment.word_number == last_word) {
      words.intervals.back().end_s = end;
    } else {
      words.intervals.push_back({start, end, labels.words[segment.word_number - 1]});
      last_word = segment.word_number;
    }
  }
  TextGrid grid{0.0, seconds(labels.end_ms), {}};
  grid.tiers.emplace_back(std::move(words));
  grid.tiers.emplace_back(std::move(phones));
  grid.tiers.emplace_back(std::move(releases));
  return grid;
}

// One row per segment, pauses included, with six fields each; a missing release leaves its field
// empty.
std::string write_label_table(const SpeechLabels& labels) {
  std::string table = "phone\tstart_ms\tend_ms\trelease_ms\tword\tword_number\n";
  for (const SpeechSegment& segment : labels.segments) {
    table += segment.phone + '\t' + write_decimal(segment.start_ms) + '\t' +
             write_decimal(segment.end_ms) + '\t' +
             (segment.release_ms ? write_decimal(*segment.release_ms) : std::string()) + '\t';
    if (segment.word_number > 0) {
      table += labels.words[segment.word_number - 1] + '\t' + std::to_string(segment.word_number);
    } else {
      // The tab between the two empty word fields keeps the row at six columns.
      table += '\t';
    }
    table += '\n';
  }
  return table;
}

}  // namespace tractus::utterance
