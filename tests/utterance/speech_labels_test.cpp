// Labels of speech: the segments of a text with its words, of phonemes with
// a word per run between pauses, and the two forms they are written in.
#include "tractus/speech_labels.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;

// Builds labels along two routes, from a text read with its prosody and from a phoneme string, and
// checks words, word numbers and end times. Both routes take timings made beforehand from the same
// phonemes and table. The two written forms are checked on a hand-made fixture instead, so their
// expected numbers do not depend on the data files.
const std::vector<fs::path>& folders() {
  static const std::vector<fs::path> source = {fs::path(TRACTUS_SOURCE_DIR)};
  return source;
}
// Loaded on the first call, which builds the folder list if need be, so the order of static
// initialisation does not matter.
const PhonemeTable& table() {
  static const PhonemeTable loaded = PhonemeTable::load(folders());
  return loaded;
}

std::vector<std::string> phones_of(const SpeechLabels& labels) {
  std::vector<std::string> phones;
  for (const SpeechSegment& segment : labels.segments) phones.push_back(segment.phone);
  return phones;
}

std::vector<std::size_t> word_numbers_of(const SpeechLabels& labels) {
  std::vector<std::size_t> numbers;
  for (const SpeechSegment& segment : labels.segments) numbers.push_back(segment.word_number);
  return numbers;
}

TEST(TextLabels, GiveEachPhonemeItsWordAndThePausesNone) {
  const TextReader reader(folders());
  const SpokenText spoken =
      apply_prosody(reader.read("Hello, world. 3 cats"), table(), ProsodyModel::load(folders()));
  const std::vector<PhonemeTiming> timings = phoneme_timings(spoken.phonemes, table());
  const SpeechLabels labels = text_labels(spoken, timings, 5000.0);
  EXPECT_EQ(labels.words, (std::vector<std::string>{"hello", "world", "three", "cats"}));
  EXPECT_THAT(phones_of(labels),
              ::testing::ElementsAre("HH", "AH0", "L", "OW1", "_", "W", "ER1", "L", "D", "_", "TH",
                                     "R", "IY1", "K", "AE1", "T", "S"));
  // Word numbers count from 1, so TH with number 3 belongs to words[2], "three"; 0 marks a pause.
  EXPECT_EQ(word_numbers_of(labels),
            (std::vector<std::size_t>{1, 1, 1, 1, 0, 2, 2, 2, 2, 0, 3, 3, 3, 4, 4, 4, 4}));
  // Segments, starts and timings run in parallel, one entry per phoneme with pauses included, so
  // one index serves all three.
  for (std::size_t i = 0; i < labels.segments.size(); ++i) {
    EXPECT_EQ(labels.segments[i].start_ms, spoken.starts_ms[i]);
    EXPECT_EQ(labels.segments[i].release_ms, timings[i].release_ms);
  }
  // The loop would also pass if both releases were empty; this makes sure that a stop really has
  // one.
  EXPECT_TRUE(labels.segments[8].release_ms.has_value());  // D
  EXPECT_EQ(labels.end_ms, 5000.0);
  // The sound never ends before its last segment.
  EXPECT_EQ(text_labels(spoken, timings, 10.0).end_ms, timings.back().end_ms);
}

TEST(PhonemeLabels, MakeAWordOfEachRunBetweenPauses) {
  // The input mixes pauses at both ends, two pauses in a row, a set duration and lower case: none
  // may yield an empty word, and the labels drop ":300" but keep "~".
  const std::vector<SpokenPhoneme> phonemes =
      read_phonemes("_ HH AH0 L OW1:300 SIL SIL w er1 l d AY1~ _", table());
  // An end of 0 ms lies before the speech ends, so the last segment sets the end.
  const SpeechLabels labels =
      phoneme_labels(phonemes, phoneme_timings(phonemes, table()), table(), 0.0);
  EXPECT_EQ(labels.words, (std::vector<std::string>{"HH AH0 L OW1", "W ER1 L D AY1~"}));
  EXPECT_EQ(word_numbers_of(labels),
            (std::vector<std::size_t>{0, 1, 1, 1, 1, 0, 0, 2, 2, 2, 2, 2, 0}));
  EXPECT_EQ(labels.segments[6].phone, "SIL");
  EXPECT_EQ(labels.end_ms, labels.segments.back().end_ms);
}

// A fixture of two words with a pause and a stop between them.
SpeechLabels two_words() {
  SpeechLabels labels;
  labels.words = {"at", "two"};
  // The end of 800 ms lies past the last segment's 767.6, so the two can be told apart.
  labels.segments = {{"AE1", 0.0, 120.5, std::nullopt, 1},
                     {"T", 120.5, 204.5, 200.5, 1},
                     {"_", 204.5, 384.5, std::nullopt, 0},
                     {"T", 384.5, 468.5, 464.5, 2},
                     {"UW1", 468.5, 767.6, std::nullopt, 2}};
  labels.end_ms = 800.0;
  return labels;
}

TEST(SpeechTextGrid, HoldsTheWordsThePhonesAndTheReleasesInSeconds) {
  const TextGrid grid = speech_textgrid(two_words());
  EXPECT_EQ(grid.start_s, 0.0);
  EXPECT_EQ(grid.end_s, 0.8);
  ASSERT_EQ(grid.tiers.size(), 3U);
  const auto& words = std::get<IntervalTier>(grid.tiers[0]);
  const auto& phones = std::get<IntervalTier>(grid.tiers[1]);
  const auto& releases = std::get<PointTier>(grid.tiers[2]);
  EXPECT_EQ(words.name, "words");
  // A word runs from its first segment's start to its last one's end: "at" covers 0 to 204.5 ms,
  // hence 0.2045 s. The pause up to 384.5 ms leaves a gap in both interval tiers.
  EXPECT_EQ(words.intervals,
            (std::vector<TextGridInterval>{{0.0, 0.2045, "at"}, {0.3845, 0.7676, "two"}}));
  EXPECT_EQ(phones.name, "phones");
  EXPECT_EQ(phones.intervals, (std::vector<TextGridInterval>{{0.0, 0.1205, "AE1"},
                                                             {0.1205, 0.2045, "T"},
                                                             {0.3845, 0.4685, "T"},
                                                             {0.4685, 0.7676, "UW1"}}));
  EXPECT_EQ(releases.name, "releases");
  EXPECT_EQ(releases.points, (std::vector<TextGridPoint>{{0.2005, "T"}, {0.4645, "T"}}));
  // Praat reads each boundary as the ms it is.
  EXPECT_THAT(write_textgrid(grid), ::testing::HasSubstr("xmax = 0.7676\n"));
}

TEST(WriteLabelTable, WritesASegmentALine) {
  // Times stay in ms here, and the pause keeps its row. Missing values leave empty fields between
  // tabs, so each row has six columns.
  EXPECT_EQ(write_label_table(two_words()),
            "phone\tstart_ms\tend_ms\trelease_ms\tword\tword_number\n"
            "AE1\t0\t120.5\t\tat\t1\n"
            "T\t120.5\t204.5\t200.5\tat\t1\n"
            "_\t204.5\t384.5\t\t\t\n"
            "T\t384.5\t468.5\t464.5\ttwo\t2\n"
            "UW1\t468.5\t767.6\t\ttwo\t2\n");
}

}  // namespace
}  // namespace tractus::utterance
