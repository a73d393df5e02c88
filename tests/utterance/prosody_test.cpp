// Prosody: durations and F0 from stress and phrasing, on the clock the
// score builder then keeps, and the prosody file's refusals.
#include "tractus/prosody.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The helpers below all load from this list. A static inside a function is built at the first
// call, so the order in which globals are initialised does not matter.
const std::vector<fs::path>& folders() {
  static const std::vector<fs::path> source = {fs::path(TRACTUS_SOURCE_DIR)};
  return source;
}
// Loaded once and shared by the tests as const. If loading throws, the exception reaches the test
// that asked, and the next call tries again.
const TextReader& reader() {
  static const TextReader loaded(folders());
  return loaded;
}
const PhonemeTable& table() {
  static const PhonemeTable loaded = PhonemeTable::load(folders());
  return loaded;
}
const ProsodyModel& model() {
  static const ProsodyModel loaded = ProsodyModel::load(folders());
  return loaded;
}

// Runs the whole path from text to timed phonemes: the reader splits the text into phrases of
// words and phones, then the model gives them durations, pauses and an F0 contour.
SpokenText spoken(std::string_view text, const ProsodySettings& settings = {}) {
  return apply_prosody(reader().read(text), table(), model(), settings);
}

// F0 at `t` on the contour's lines.
double f0_at(const SpokenText& s, double t) {
  // Needs at least one breakpoint and times that do not run backwards, since front(), back() and
  // the search below rely on both.
  const std::vector<F0Breakpoint>& f0 = s.f0;
  // Before the first breakpoint and after the last the contour is held flat.
  if (t <= f0.front().time_ms) return f0.front().hz;
  for (std::size_t i = 1; i < f0.size(); ++i) {
    if (t <= f0[i].time_ms) {
      // Between 120 Hz at 100 ms and 100 Hz at 200 ms, a time of 150 ms gives a share of 0.5 and
      // so 110 Hz. The divisor cannot be zero: `t` lies after the previous breakpoint, or an
      // earlier return would have taken it, and not after this one.
      const double share = (t - f0[i - 1].time_ms) / (f0[i].time_ms - f0[i - 1].time_ms);
      return f0[i - 1].hz + share * (f0[i].hz - f0[i - 1].hz);
    }
  }
  return f0.back().hz;
}

// starts_ms holds one entry more than there are phonemes, so end_of works for the last phoneme
// too.
double start_of(const SpokenText& s, std::size_t phoneme) { return s.starts_ms[phoneme]; }
double end_of(const SpokenText& s, std::size_t phoneme) { return s.starts_ms[phoneme + 1]; }
double middle_of(const SpokenText& s, std::size_t phoneme) {
  return 0.5 * (start_of(s, phoneme) + end_of(s, phoneme));
}

// Returns the word numbered `nth`, from 0, among those with this spelling. The reference points
// into `s`, so `s` must outlive it; do not pass a temporary.
const SpokenWord& word_of(const SpokenText& s, std::string_view spelling, std::size_t nth = 0) {
  for (const SpokenWord& word : s.words) {
    // The count goes down only on a matching spelling, because && skips its right side otherwise.
    // With nth = 1 the first match compares 1 with 0 and leaves 0, and the second match is
    // returned.
    if (word.spelling == spelling && nth-- == 0) return word;
  }
  // A missing word ends the test with an exception, so no check runs on the wrong word.
  throw std::runtime_error("no word " + std::string(spelling));
}

// The phoneme of `word` with `symbol` and `stress`.
std::size_t phoneme_in(const SpokenText& s, const SpokenWord& word, std::string_view symbol,
                       int stress) {
  // The search stays inside the word, but the index returned counts from the start of
  // `s.phonemes`, as start_of and end_of expect.
  for (std::size_t i = word.first_phoneme; i < word.first_phoneme + word.phoneme_count; ++i) {
    if (s.phonemes[i].symbol == symbol && s.phonemes[i].stress == stress) return i;
  }
  throw std::runtime_error("no such phoneme");
}

// The F0 of a word: its lowest and highest, sampled every millisecond and
// at its end, its first and its last.
struct WordPitch {
  double lowest;
  double highest;
  double first;
  double last;
};
WordPitch pitch_over(const SpokenText& s, const SpokenWord& word) {
  const double start = start_of(s, word.first_phoneme);
  const double end = end_of(s, word.first_phoneme + word.phoneme_count - 1);
  // The extremes start from the F0 at the end because the steps of 1 ms can stop short of it: a
  // word from 0 to 10.5 ms is sampled at 0 to 10. It also lets a test compare `last` with an
  // extreme for equality.
  WordPitch pitch{f0_at(s, end), f0_at(s, end), f0_at(s, start), f0_at(s, end)};
  for (double t = start; t <= end; t += 1.0) {
    pitch.lowest = std::min(pitch.lowest, f0_at(s, t));
    pitch.highest = std::max(pitch.highest, f0_at(s, t));
  }
  return pitch;
}

TEST(Prosody, AStressedVowelIsLongerAndHigherThanTheSameVowelUnstressed) {
  // above: AH0 B AH1 V, both vowels in one word of one phrase.
  const SpokenText s = spoken("Look above the door.");
  const SpokenWord& above = word_of(s, "above");
  const std::size_t unstressed = phoneme_in(s, above, "AH", 0);
  const std::size_t stressed = phoneme_in(s, above, "AH", 1);
  // The durations are optional values; apply_prosody must have filled them in before they are
  // dereferenced.
  EXPECT_GT(*s.phonemes[stressed].duration_ms, 1.5 * *s.phonemes[unstressed].duration_ms);
  // The stressed vowel comes second, where the declining line is already lower, and must still be
  // a tenth higher in the middle.
  EXPECT_GT(f0_at(s, middle_of(s, stressed)), 1.1 * f0_at(s, middle_of(s, unstressed)));
}

TEST(Prosody, AQuestionRisesOverItsLastWordAndAStatementFalls) {
  for (const char* speaker : {"male", "female", "child"}) {
    SCOPED_TRACE(speaker);
    ProsodySettings settings = prosody_settings_of(find_speaker(speaker, folders()));
    const SpokenText question = spoken("Is it here?", settings);
    const WordPitch rise = pitch_over(question, word_of(question, "here"));
    // A ratio of 1.2 is a rise of a little over three semitones. Ratios let one limit serve three
    // speakers with different ranges.
    EXPECT_GE(rise.last, 1.2 * rise.lowest);
    // The highest value starts out equal to `last`, so this fails as soon as one earlier sample
    // lies above the end.
    EXPECT_DOUBLE_EQ(rise.last, rise.highest);

    const SpokenText statement = spoken("It is here.", settings);
    const WordPitch fall = pitch_over(statement, word_of(statement, "here"));
    EXPECT_LT(fall.last, 0.85 * fall.highest);
    EXPECT_DOUBLE_EQ(fall.last, fall.lowest);
    // The final fall must pass below the speaker's own f0_end_hz, not merely approach it.
    EXPECT_LT(fall.last, settings.f0_end_hz);
  }
}

TEST(Prosody, ACommaEndsItsPhraseRisingAndPausesBeforeTheNext) {
  const SpokenText s = spoken("Hello, world.");
  EXPECT_EQ(timed_phoneme_string(s).substr(0, 3), "HH:");
  ASSERT_EQ(s.phrases.size(), 2u);
  // value() throws if the first phrase has no pause, which ends the test before the index is used.
  const std::size_t pause = s.phrases[0].pause_phoneme.value();
  EXPECT_EQ(s.phonemes[pause].symbol, "_");
  // With the default settings the pause lasts exactly as long as the tune of this boundary says.
  EXPECT_DOUBLE_EQ(*s.phonemes[pause].duration_ms,
                   model().tune(PhraseBoundary::continuation).pause_ms);
  // The last phrase has nothing to be separated from, so it gets no pause.
  EXPECT_FALSE(s.phrases[1].pause_phoneme.has_value());
  const WordPitch hello = pitch_over(s, word_of(s, "hello"));
  EXPECT_DOUBLE_EQ(hello.last, hello.highest);
  // The phoneme at pause - 1 is the last of "hello", so the end of pause - 2 is the moment that
  // last phoneme starts.
  EXPECT_GT(hello.last, 1.1 * f0_at(s, end_of(s, pause - 2)));  // above its low before the rise
  EXPECT_GT(hello.last, pitch_over(s, word_of(s, "world")).last * 1.3);
}

// Returns the index of the word's first phoneme with stress 1. A word without one throws, so
// callers must pick words that carry a primary stress.
std::size_t primary_vowel(const SpokenText& s, const SpokenWord& word) {
  for (std::size_t i = word.first_phoneme; i < word.first_phoneme + word.phoneme_count; ++i) {
    if (s.phonemes[i].stress == 1) return i;
  }
  throw std::runtime_error("no primary stress in " + word.spelling);
}

TEST(Prosody, TheLineDeclinesOverAPhraseAndStartsAgainAfterIt) {
  const SpokenText s =
      spoken("Many more people came to the big garden. Many more people came, and left.");
  // The valleys between accents, at the start of each accented vowel, fall.
  std::vector<double> valleys;
  const SpokenPhrase& first = s.phrases[0];
  for (std::size_t w = first.first_word; w < first.first_word + first.word_count; ++w) {
    if (s.words[w].accented) valleys.push_back(f0_at(s, start_of(s, primary_vowel(s, s.words[w]))));
  }
  // Six of the eight words in the first sentence are accented. The count is asserted because the
  // loop below would pass on an empty list without checking anything.
  ASSERT_EQ(valleys.size(), 6u);
  for (std::size_t i = 1; i < valleys.size(); ++i) EXPECT_LT(valleys[i], valleys[i - 1]) << i;
  // After a full stop the next phrase starts where the first did; after a
  // comma, lower than that but above where the line had fallen to.
  const double first_start = f0_at(s, 0.0);
  EXPECT_DOUBLE_EQ(first_start, 120.0);
  // Goes from the phrase to its first word, to that word's first phoneme, to the F0 at its start.
  const auto phrase_start = [&](std::size_t p) {
    return f0_at(s, start_of(s, s.words[s.phrases[p].first_word].first_phoneme));
  };
  EXPECT_DOUBLE_EQ(phrase_start(1), first_start);
  // The second "came" is the last word before the comma, so the start of its vowel shows how far
  // the line had fallen by then.
  const double before_comma = f0_at(s, start_of(s, primary_vowel(s, word_of(s, "came", 1))));
  EXPECT_LT(phrase_start(2), first_start);
  EXPECT_GT(phrase_start(2), before_comma);
}

TEST(Prosody, ThePhrasesLastSyllableIsDrawnOut) {
  // The same word stands last in one phrase and first in another, so its place is what differs
  // between the two sets of durations.
  const SpokenText s = spoken("Peace, world. World peace.");
  const std::size_t final_er = phoneme_in(s, word_of(s, "world", 0), "ER", 1);
  const std::size_t inner_er = phoneme_in(s, word_of(s, "world", 1), "ER", 1);
  EXPECT_GT(*s.phonemes[final_er].duration_ms, 1.2 * *s.phonemes[inner_er].duration_ms);
  // The consonants after the last vowel too, not those before it.
  EXPECT_GT(*s.phonemes[final_er + 1].duration_ms, *s.phonemes[inner_er + 1].duration_ms);
  // The phoneme before the vowel must have the same duration in both places: the lengthening
  // starts at the last vowel.
  EXPECT_DOUBLE_EQ(*s.phonemes[final_er - 1].duration_ms, *s.phonemes[inner_er - 1].duration_ms);
}

TEST(Prosody, FunctionWordsAreShortAndUnaccented) {
  const SpokenText s = spoken("It is here.");
  EXPECT_FALSE(word_of(s, "it").accented);
  EXPECT_FALSE(word_of(s, "is").accented);
  EXPECT_TRUE(word_of(s, "here").accented);
  // A phrase of function words only still has a nucleus.
  const SpokenText only = spoken("Is it?");
  // The same "it" had no accent above, where "here" could carry it.
  EXPECT_TRUE(word_of(only, "it").accented);
  // Of the words of one number only the last is accented.
  const SpokenText number = spoken("In 1999.");
  // The year is read as "nineteen ninety nine", three words from one number.
  EXPECT_FALSE(word_of(number, "nineteen").accented);
  EXPECT_FALSE(word_of(number, "ninety").accented);
  EXPECT_TRUE(word_of(number, "nine").accented);
}

TEST(Prosody, SpeakersSpeakInTheirOwnRange) {
  const SpokenText male =
      spoken("Is it here?", prosody_settings_of(find_speaker("male", folders())));
  const SpokenText child =
      spoken("Is it here?", prosody_settings_of(find_speaker("child", folders())));
  EXPECT_DOUBLE_EQ(male.f0.front().hz, 120.0);
  EXPECT_DOUBLE_EQ(child.f0.front().hz, 240.0);
  // last / lowest is an interval and does not depend on the height of the voice: 120 to 150 Hz and
  // 240 to 300 Hz are both 1.25. A greater ratio for the child therefore means a wider movement.
  const WordPitch male_rise = pitch_over(male, word_of(male, "here"));
  const WordPitch child_rise = pitch_over(child, word_of(child, "here"));
  // The child's movements are wider in semitones, not only higher.
  EXPECT_GT(child_rise.last / child_rise.lowest, male_rise.last / male_rise.lowest);
}

TEST(Prosody, TempoScalesEveryDurationPausesToo) {
  const std::string text = "One, two, three. Four!";
  const SpokenText normal = spoken(text);
  ProsodySettings fast;
  fast.tempo = 2.0;
  const SpokenText twice = spoken(text, fast);
  // The tempo must change durations only. Equal counts also let the pause index from one text be
  // used in the other.
  ASSERT_EQ(normal.phonemes.size(), twice.phonemes.size());
  // The whole length may be off by 2 ms, while the single pause below must halve exactly.
  EXPECT_NEAR(twice.starts_ms.back(), 0.5 * normal.starts_ms.back(), 2.0);
  const std::size_t pause = normal.phrases[0].pause_phoneme.value();
  EXPECT_DOUBLE_EQ(*twice.phonemes[pause].duration_ms, 0.5 * *normal.phonemes[pause].duration_ms);
}

// Every phoneme but a pause belongs to one word, in order; a phrase's words
// and its pause follow one another.
TEST(Prosody, WordsAndPhrasesCoverThePhonemes) {
  const SpokenText s = spoken("Well, Dr. Smith: 12 blorfts at 5%? Yes!");
  // `next` is the first phoneme no word or pause has claimed yet. Walking the phrases in order
  // moves it over the whole text.
  std::size_t next = 0;
  for (std::size_t p = 0; p < s.phrases.size(); ++p) {
    const SpokenPhrase& phrase = s.phrases[p];
    for (std::size_t w = phrase.first_word; w < phrase.first_word + phrase.word_count; ++w) {
      EXPECT_EQ(s.words[w].phrase, p);
      // A gap between words or an overlap shows up here, as a first phoneme that differs from
      // `next`.
      EXPECT_EQ(s.words[w].first_phoneme, next);
      next += s.words[w].phoneme_count;
    }
    if (phrase.pause_phoneme) {
      EXPECT_EQ(*phrase.pause_phoneme, next);
      EXPECT_EQ(s.phonemes[next].symbol, "_");
      ++next;
    }
  }
  // Nothing may be left over after the last phrase.
  EXPECT_EQ(next, s.phonemes.size());
  // Asserted, not just expected, because the loop reads starts_ms[i + 1] up to the last phoneme.
  ASSERT_EQ(s.starts_ms.size(), s.phonemes.size() + 1);
  for (std::size_t i = 0; i < s.phonemes.size(); ++i) {
    // The starts are running sums, so the difference of two can be off by rounding; hence the
    // small tolerance.
    EXPECT_NEAR(s.starts_ms[i + 1] - s.starts_ms[i], *s.phonemes[i].duration_ms, 1e-9);
    // Positions count from 1, the indices here from 0.
    EXPECT_EQ(s.phonemes[i].position, i + 1);
  }
}

// A tube of equal sections. The clock test needs a shape for each preset but not a realistic one.
VowelShape tube(float area) {
  VowelShape shape{};
  for (TubeSection& section : shape) section = {area, 1.0f};
  return shape;
}

// The score builder keeps the given durations, so the contour lies on the
// segments it synthesises: the score ends where the prosody does and its
// F0 track is the contour.
TEST(Prosody, TheScoreBuilderKeepsTheProsodysClock) {
  const SpokenText s = spoken("The ship sailed at dawn, and then? It sank!");
  std::map<std::string, VowelShape> shapes;
  float area = 2.0f;
  // The presets get areas of 2.0, 2.5, 3.0 and so on, so no two of them share a shape.
  for (const std::string& preset : presets_needed(s.phonemes, table())) {
    shapes[preset] = tube(area);
    area += 0.5f;
  }
  SpeechSettings settings;
  settings.f0 = s.f0;
  const Score score = build_speech_score(s.phonemes, table(), shapes, settings);
  // The score ends after the silence in which the last sound dies away, its
  // F0 held through it.
  EXPECT_DOUBLE_EQ(score.TAg0.back().time_ms, s.starts_ms.back() + table().ending_ms());
  const std::vector<PhonemeTiming> timings = phoneme_timings(s.phonemes, table(), settings);
  for (std::size_t i = 0; i < timings.size(); ++i) {
    EXPECT_DOUBLE_EQ(timings[i].start_ms, s.starts_ms[i]) << i;
    // Compared exactly, because a given duration is to be passed through unchanged; the starts
    // above are sums and get the usual few units of rounding.
    EXPECT_EQ(timings[i].duration_ms, *s.phonemes[i].duration_ms) << i;
  }
  // The score has one F0 breakpoint more than the contour: the last value again, held through the
  // closing silence. A contour of 5 breakpoints gives a track of 6.
  ASSERT_EQ(score.TF0.size(), s.f0.size() + 1);
  for (std::size_t i = 0; i < s.f0.size(); ++i) {
    EXPECT_DOUBLE_EQ(score.TF0[i].time_ms, s.f0[i].time_ms);
    EXPECT_DOUBLE_EQ(score.TF0[i].value, s.f0[i].hz);
  }
  EXPECT_DOUBLE_EQ(score.TF0.back().value, s.f0.back().hz);
}

// What --print-phonemes could show reads back into the same phonemes and
// contour.
TEST(Prosody, TheTimedStringsReadBackExactly) {
  const SpokenText s = spoken("Is it 3.5 or 1999, Dr. Who?");
  const std::vector<SpokenPhoneme> read = read_phonemes(timed_phoneme_string(s), table());
  ASSERT_EQ(read.size(), s.phonemes.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].symbol, s.phonemes[i].symbol);
    EXPECT_EQ(read[i].stress, s.phonemes[i].stress);
    // Exact equality of doubles: the string must carry enough digits for the same value to come
    // back, so shortening the printed numbers breaks this test.
    EXPECT_EQ(read[i].duration_ms, s.phonemes[i].duration_ms);
  }
  const std::vector<F0Breakpoint> contour = read_f0_contour(f0_contour_string(s));
  ASSERT_EQ(contour.size(), s.f0.size());
  for (std::size_t i = 0; i < contour.size(); ++i) {
    EXPECT_EQ(contour[i].time_ms, s.f0[i].time_ms);
    EXPECT_EQ(contour[i].hz, s.f0[i].hz);
  }
}

TEST(Prosody, RefusesSettingsOutOfRange) {
  // Read once from good text, so what apply_prosody refuses below comes from the settings.
  const std::vector<ReadPhrase> phrases = reader().read("Hello.");
  struct Fault {
    std::string name;
    ProsodySettings settings;
    std::string said;
  };
  // Each of the three settings spoils one value and leaves the others at their defaults: 0.1 lies
  // below the lowest tempo of 0.25, and 30 Hz below the lowest F0 of 40.
  ProsodySettings slow;
  slow.tempo = 0.1;
  ProsodySettings low;
  low.f0_end_hz = 30.0;
  ProsodySettings robot;
  robot.speaker = "robot";
  for (const Fault& fault :
       std::vector<Fault>{{"tempo", slow, "the tempo must lie between 0.25 and 4"},
                          {"F0", low, "the voice's F0 must lie between 40 and 1000 Hz"},
                          {"speaker", robot,
                           "no prosody for the speaker 'robot'; data/prosody.json has child, "
                           "female, male"}}) {
    SCOPED_TRACE(fault.name);
    try {
      (void)apply_prosody(phrases, table(), model(), fault.settings);
      ADD_FAILURE() << "not refused";
    } catch (const SpeechError& error) {
      EXPECT_STREQ(error.what(), fault.said.c_str());
    }
  }
  // Works on a copy with a phone added that the phoneme table does not have. The settings stay at
  // their defaults, so the phone is the cause of the refusal.
  std::vector<ReadPhrase> odd = phrases;
  odd[0].words[0].phones.push_back({"QQ", -1});
  EXPECT_THROW((void)apply_prosody(odd, table(), model()), SpeechError);
}

// Returns the project's prosody file as text, so that each fault below is one edit to an otherwise
// good file.
std::string prosody_text() {
  std::ifstream file(fs::path(TRACTUS_SOURCE_DIR) / prosody_file);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ProsodyModel, RefusesAMalformedFileNamingTheKey) {
  struct Fault {
    std::string replaced;
    std::string by;
    std::string said;
  };
  // The messages give the path to the value with dots, as in speakers.child.range_scale. The last
  // edit opens a list that is not closed, so it fails as JSON, with a line number in place of a
  // path.
  const std::vector<Fault> faults = {
      {"\"durations\"", "\"duration\"", "prosody.json.durations: expected a value"},
      {"\"primary_vowel\": 0.9", "\"primary_vowel\": -1",
       "durations.primary_vowel: expected a number from 0.1 to 5"},
      {"\"shortest_ms\": 20", "\"shortest_ms\": \"20\"", "durations.shortest_ms"},
      {"\"accent_peak\": 0.5", "\"accent_peak\": 2",
       "intonation.accent_peak: expected a number from 0 to 1"},
      {"\"question\":", "\"questions\":", "phrases.question: expected a value"},
      {"\"reset\": 0.5", "\"reset\": 1.5", "phrases.continuation.reset"},
      {"\"range_scale\": 1.3", "\"range_scale\": 0", "speakers.child.range_scale"},
      {"\"unaccented_words\": [", "\"unaccented_words\": [1, ",
       "unaccented_words: expected a list of words"},
      {"{\n  \"description\"", "[{\n  \"description\"", "line"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.by);
    std::string text = prosody_text();
    // The patterns must match the data file to the space. If an edit to that file removes one, the
    // test stops here; replace() would otherwise throw std::out_of_range for npos.
    ASSERT_NE(text.find(fault.replaced), std::string::npos);
    text.replace(text.find(fault.replaced), fault.replaced.size(), fault.by);
    try {
      (void)ProsodyModel::parse(text);
      ADD_FAILURE() << "not refused";
    } catch (const ProsodyFileError& error) {
      EXPECT_THAT(error.what(), HasSubstr(fault.said));
    }
  }
}

TEST(ProsodyModel, ReadsTheValuesOfItsFile) {
  // These numbers repeat values from the project's prosody file, so retuning them there means
  // changing them here too.
  EXPECT_DOUBLE_EQ(model().durations().phrase_final, 1.4);
  EXPECT_DOUBLE_EQ(model().tune(PhraseBoundary::question).end_st, 8.0);
  EXPECT_TRUE(model().tune(PhraseBoundary::continuation).rises_at_end);
  EXPECT_FALSE(model().tune(PhraseBoundary::statement).rises_at_end);
  EXPECT_DOUBLE_EQ(model().range_scale("female"), 1.2);
  EXPECT_TRUE(model().is_unaccented("the"));
  EXPECT_FALSE(model().is_unaccented("here"));
}

}  // namespace
}  // namespace tractus::utterance
