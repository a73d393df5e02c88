// Speech from phoneme strings: reading the text and the F0 contour, the
// phoneme table, and the score of consonants, voicing and intonation.
#include "tractus/speech.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tractus/synthesis.hpp"

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;

// Follows phoneme text through reading, table lookup and score building, then samples the finished
// tracks and area columns at chosen times. One phoneme table, loaded from the source tree on first
// use, serves the reading and score tests, and expected times and areas are mostly computed from
// it, so retuning the data breaks few checks. Uniform tubes take the place of analysed vowel
// shapes, so a changed section points to a constriction or a blend of neighbours. The Speaker
// tests at the end work from data folders instead. Refusals are checked by exception type and
// usually by parts of the message.
const PhonemeTable& table() {
  static const PhonemeTable phonemes = PhonemeTable::load({fs::path(TRACTUS_SOURCE_DIR)});
  return phonemes;
}

// A uniform tube of 17 sections of 1 cm: every section keeps the area, so
// a constriction shows as the sections it narrows.
VowelShape tube(float area) {
  VowelShape shape{};
  // With 1 cm sections the tract is 17 cm long, which is why a 17-section score of these tubes has
  // a dx of exactly 1.
  for (TubeSection& section : shape) section = {area, 1.0f};
  return shape;
}

// Every preset the table names, as tubes of distinct areas.
std::map<std::string, VowelShape> tubes() {
  std::map<std::string, VowelShape> shapes;
  float area = 2.0f;
  // The order fixes the areas, and later tests write them as plain numbers: IY is 2.0, AA 4.0, UW
  // 5.5, AH 6.0 and neutral 7.0. A name inserted before the end shifts the areas after it and
  // breaks those tests. Steps of 0.5 are exact in float, so the areas can be compared without a
  // tolerance.
  for (const char* name : {"IY", "IH", "EH", "AE", "AA", "AO", "UH", "UW", "AH", "ER", "neutral"}) {
    shapes[name] = tube(area);
    area += 0.5f;
  }
  return shapes;
}

// Runs the whole chain on the shared table and the tubes. A SpeechError from reading or from
// building passes through to the caller, which the tests of refused settings rely on.
Score score_of(const std::string& text, const SpeechSettings& settings = {}) {
  return build_speech_score(read_phonemes(text, table(), {"neutral"}), table(), tubes(), settings);
}

// The value of a scalar track at `t` on its breakpoints' lines (exact where
// the track holds a value).
double value_at(const std::vector<Breakpoint>& track, double t) {
  for (std::size_t i = 1; i < track.size(); ++i) {
    // Stops at the first breakpoint at or after t, so a t that falls on a breakpoint is reached
    // with a share of 1. Times must rise strictly, or the division below has a zero divisor.
    if (t <= track[i].time_ms) {
      // Between 0 ms at 120 Hz and 100 ms at 140 Hz, t = 50 gives a share of 0.5 and a value of
      // 130. The breakpoint's kind is ignored, so samples inside a curved ramp would not be exact.
      const double share = (t - track[i - 1].time_ms) / (track[i].time_ms - track[i - 1].time_ms);
      return track[i - 1].value + share * (track[i].value - track[i - 1].value);
    }
  }
  // A time past the end reads the last value. The track must not be empty.
  return track.back().value;
}

// The areas held at `t`: those of the last column at or before it, which
// the next column repeats while a shape is held.
const std::vector<double>& areas_at(const Score& score, double t) {
  // Finds the first column strictly later than t, so a column exactly at t counts as the one in
  // force. A column at or before t must exist, since otherwise the step back below would leave the
  // vector.
  const auto after = std::find_if(score.area_functions.begin(), score.area_functions.end(),
                                  [&](const AreaBreakpoint& c) { return c.time_ms > t; });
  // The reference points into the score. A temporary score is fine within a single expression, but
  // a result kept for later needs a named score.
  return std::prev(after)->areas;
}

// Demands a gap of at least 0.2 ms rather than mere order, so two columns at the same time fail.
// It works for scalar tracks and area columns alike, because both carry time_ms. A track with
// fewer than two columns passes.
template <typename Track>
void expect_increasing(const Track& track, const char* name) {
  for (std::size_t i = 1; i < track.size(); ++i) {
    EXPECT_GE(track[i].time_ms - track[i - 1].time_ms, 0.2) << name << " column " << i;
  }
}

// ---- Reading the text ----------------------------------------------------

struct Reading {
  // Becomes the suffix of the test's name, where GoogleTest accepts letters, digits and
  // underscores.
  const char* name;
  const char* text;
  // Expected in upper case whatever the text used. The three vectors run in parallel, one entry
  // per phoneme.
  std::vector<std::string> symbols;
  // The digit after the vowel, or -1 where the text has none; 0 is a stress mark of its own and
  // must stay distinct from that.
  std::vector<int> stresses;
  std::vector<double> durations;  // 0: none given
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const Reading& c, std::ostream* os) { *os << c.name; }

class ReadPhonemes : public ::testing::TestWithParam<Reading> {};

TEST_P(ReadPhonemes, GivesSymbolsStressesAndDurations) {
  const Reading& c = GetParam();
  const std::vector<SpokenPhoneme> phonemes = read_phonemes(c.text, table(), {"neutral"});
  // Must stop the test on a mismatch, since the loop indexes the expected vectors by the phonemes
  // read.
  ASSERT_EQ(phonemes.size(), c.symbols.size());
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    EXPECT_EQ(phonemes[i].symbol, c.symbols[i]) << i;
    EXPECT_EQ(phonemes[i].stress, c.stresses[i]) << i;
    // Zero can stand for an absent duration because the reader refuses durations below 10 ms.
    EXPECT_EQ(phonemes[i].duration_ms.value_or(0.0), c.durations[i]) << i;
    // Positions count words from 1, the same numbering the refusal messages use.
    EXPECT_EQ(phonemes[i].position, i + 1);
  }
}

// In "AA1:300" the symbol is AA, the stress 1 and the duration 300 ms. Commas and runs of spaces
// both separate words, so "aa,p  aa2" yields three phonemes and no empty one between them.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadPhonemes,
    ::testing::Values(
        Reading{"word", "HH AH0 L OW1", {"HH", "AH", "L", "OW"}, {-1, 0, -1, 1}, {0, 0, 0, 0}},
        Reading{"lower_case_and_commas", "aa,p  aa2", {"AA", "P", "AA"}, {-1, -1, 2}, {0, 0, 0}},
        Reading{"durations", "AA1:300 S:95.5", {"AA", "S"}, {1, -1}, {300, 95.5}},
        Reading{"two_letter_symbols",
                "SH ZH TH DH CH JH",
                {"SH", "ZH", "TH", "DH", "CH", "JH"},
                {-1, -1, -1, -1, -1, -1},
                {0, 0, 0, 0, 0, 0}},
        Reading{"preset_name", "neutral:200", {"NEUTRAL"}, {-1}, {200}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The preset is found regardless of case, and the phoneme carries the name as the caller spelled
// it, "neutral", not as the text did. The shape is later looked up under that spelling.
TEST(ReadPhonemes, APresetNameIsSpokenAsItsPreset) {
  const std::vector<SpokenPhoneme> phonemes = read_phonemes("Neutral AA", table(), {"neutral"});
  EXPECT_EQ(phonemes[0].preset, "neutral");
  EXPECT_TRUE(phonemes[1].preset.empty());  // a phoneme first, though AA is a preset too
}

struct Refusal {
  const char* name;
  const char* text;
  // Each part must occur somewhere in the message; the wording between them is free to change.
  std::vector<std::string> message_parts;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class RefusedText : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedText, NamesTheWordAndWhere) {
  const Refusal& c = GetParam();
  try {
    (void)read_phonemes(c.text, table());
    // Reached when nothing was thrown. An exception of another type is not caught here and fails
    // the test as well.
    FAIL() << "accepted";
  } catch (const SpeechError& error) {
    for (const std::string& part : c.message_parts) EXPECT_THAT(error.what(), HasSubstr(part));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedText,
    ::testing::Values(
        Refusal{"empty", "", {"the text is empty"}},
        Refusal{"only_separators", " ,  , ", {"the text is empty"}},
        Refusal{"unknown",
                "AA XX IY",
                {"unknown phoneme 'XX' at position 2", "known phonemes: AA AE AH", " ZH "}},
        Refusal{"stress_on_a_consonant", "AA P1", {"unknown phoneme 'P1' at position 2"}},
        Refusal{"stress_digit_out_of_range", "AA5", {"unknown phoneme 'AA5' at position 1"}},
        Refusal{"nasalised_nasal", "AA M~ AA", {"'M~' at position 2", "only vowels"}},
        Refusal{"nasalised_stop", "P~", {"'P~' at position 1", "only vowels and diphthongs"}},
        Refusal{"nasalisation_alone", "AA ~", {"unknown phoneme '~' at position 2"}},
        Refusal{"nasalised_unknown", "XX~", {"unknown phoneme 'XX~' at position 1"}},
        Refusal{
            "duration_not_a_number", "AA IY:abc", {"malformed duration 'IY:abc' at position 2"}},
        Refusal{"duration_missing", "AA:", {"malformed duration 'AA:' at position 1"}},
        Refusal{"duration_with_unit", "AA:300ms", {"malformed duration 'AA:300ms'"}},
        Refusal{
            "duration_too_short", "AA:5", {"malformed duration 'AA:5'", "between 10 and 10000"}},
        Refusal{"symbol_missing", ":300", {"malformed duration ':300' at position 1"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ReadF0Contour, GivesTheBreakpoints) {
  const std::vector<F0Breakpoint> contour = read_f0_contour("0:120,400:140.5,900:90");
  ASSERT_EQ(contour.size(), 3u);
  EXPECT_EQ(contour[1].time_ms, 400);
  EXPECT_EQ(contour[1].hz, 140.5);
  EXPECT_EQ(read_f0_contour("250:40,300:1000").size(), 2u);  // the limits are allowed
  EXPECT_EQ(read_f0_contour("0:100,3600000:100").size(), 2u);
}

TEST(ReadF0Contour, RefusesMalformedAndOutOfRangeBreakpoints) {
  const std::vector<std::pair<const char*, const char*>> cases{
      {"", "no F0 breakpoint"},
      {"0:120,400", "malformed F0 breakpoint '400' (breakpoint 2)"},
      {"0:120,x:140", "malformed F0 breakpoint 'x:140'"},
      {"0:120,400:140Hz", "malformed F0 breakpoint '400:140Hz'"},
      {"0:39.9", "'0:39.9' (breakpoint 1) lies outside 40 to 1000 Hz"},
      {"0:120,100:1001", "lies outside 40 to 1000 Hz"},
      {"0:120,400:140,300:90", "'300:90' (breakpoint 3): times must"},
      {"-5:120", "times must start at 0 ms"},
      // Past the longest call, a time would reach the synthesis and be
      // refused there in its own terms.
      {"0:100,1e12:100", "'1e12:100' (breakpoint 2) lies past one hour (3600000 ms)"}};
  for (const auto& [text, message] : cases) {
    try {
      (void)read_f0_contour(text);
      ADD_FAILURE() << text << " accepted";
    } catch (const SpeechError& error) {
      EXPECT_THAT(error.what(), HasSubstr(message)) << text;
    }
  }
}

// ---- The phoneme table ---------------------------------------------------

TEST(PhonemeTable, HoldsEverySoundOfTheSayCommand) {
  const std::vector<std::string> speakable = table().symbols();
  for (const char* symbol :
       {"IY", "IH", "EH", "AE", "AA", "AO", "UH", "UW", "AH", "ER", "AY", "AW",
        "OY", "EY", "OW", "P",  "B",  "T",  "D",  "K",  "G",  "F",  "V",  "TH",
        "DH", "S",  "Z",  "SH", "ZH", "HH", "CH", "JH", "W",  "Y",  "L",  "R"}) {
    EXPECT_NE(std::find(speakable.begin(), speakable.end(), symbol), speakable.end()) << symbol;
  }
  for (const char* nasal : {"M", "N", "NG"}) {
    EXPECT_EQ(table().find(nasal)->kind, PhonemeClass::nasal);
    EXPECT_EQ(table().find(nasal)->constriction->area_cm2, 0.012) << nasal;
  }
  EXPECT_TRUE(table().find("M")->constriction->at_lips);
  EXPECT_EQ(table().find("AY")->targets.size(), 2u);
  EXPECT_TRUE(table().find("P")->constriction->at_lips);
  EXPECT_TRUE(table().find("F")->constriction->at_lips);
  EXPECT_FALSE(table().find("T")->constriction->at_lips);
  EXPECT_FALSE(table().find("HH")->constriction.has_value());
  EXPECT_EQ(table().voice_names(),
            (std::vector<std::string>{"breathy", "modal", "pressed", "whisper"}));
}

TEST(PhonemeTable, RefusesAMalformedFileNamingTheKey) {
  // Text that is not JSON at all must surface as the table's own exception type, not as the
  // parser's.
  EXPECT_THROW((void)PhonemeTable::parse("{"), PhonemesFileError);
  std::ifstream file(fs::path(TRACTUS_SOURCE_DIR) / phonemes_file);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  struct Breakage {
    // Must match the shipped phoneme file character for character, spacing included; the first
    // match is the one replaced.
    std::string original;
    std::string replacement;
    // The path of the offending entry, as the message must name it, such as phonemes.S.area_cm2.
    std::string key;
  };
  // One breakage for each kind of check: a string for a number, an unknown class, a diphthong with
  // a single target, a negative time, and a context vowel that names a consonant.
  const std::vector<Breakage> breakages{
      {"\"area_cm2\": 0.1,", "\"area_cm2\": \"narrow\",", "phonemes.S.area_cm2"},
      {"\"class\": \"affricate\"", "\"class\": \"click\"", "phonemes.CH.class"},
      {"\"targets\": [\"AA\", \"IH\"]", "\"targets\": [\"AA\"]", "phonemes.AY.targets"},
      {"\"onset_ms\": 40", "\"onset_ms\": -40", "glottis.onset_ms"},
      {"\"context_vowel\": \"AH\"", "\"context_vowel\": \"S\"", "context_vowel"}};
  for (const auto& [original, replacement, key] : breakages) {
    // A fresh copy of the intact text keeps the breakages apart, so the key named belongs to this
    // one.
    std::string broken = text;
    const std::size_t at = broken.find(original);
    // If the data file is edited so that the original is gone, the test stops here with the
    // missing text instead of calling replace with an invalid position.
    ASSERT_NE(at, std::string::npos) << original;
    broken.replace(at, original.size(), replacement);
    try {
      (void)PhonemeTable::parse(broken);
      ADD_FAILURE() << key << " accepted";
    } catch (const PhonemesFileError& error) {
      EXPECT_THAT(error.what(), HasSubstr(key));
    }
  }
}

// ---- The score -----------------------------------------------------------

TEST(BuildSpeechScore, EveryPhonemeGivesAScoreTheSynthesisTakes) {
  std::string text;
  for (const std::string& symbol : table().symbols()) text += symbol + " AA1 ";
  text += "AA~ EY~:300 neutral~";
  const Score score = score_of(text);
  expect_increasing(score.TAg0, "TAg0");
  expect_increasing(score.TAgP, "TAgP");
  expect_increasing(score.TF0, "TF0");
  expect_increasing(score.area_functions, "area_functions");
  for (const AreaBreakpoint& column : score.area_functions) ASSERT_EQ(column.areas.size(), 17u);
  expect_increasing(score.velum, "velum");
  const ScoreMatrices matrices(score, load_nasal_tract({TRACTUS_SOURCE_DIR}));
  const CallCheck check = synthesis::check_input(matrices.input());
  EXPECT_TRUE(check.passed) << check.reason;
}

TEST(BuildSpeechScore, AVowelSequenceKeepsTheLayoutOfHeldVowels) {
  SpeechSettings settings;
  settings.vowel_ms = 300;
  const Score score = score_of("AA IY", settings);
  // Each vowel held around its middle, then the silence in which the voice
  // dies away.
  const double end = 600 + table().ending_ms();
  EXPECT_EQ(score.area_functions.back().time_ms, end);
  EXPECT_EQ(score.TAg0.back().time_ms, end);
  EXPECT_EQ(score.area_functions.front().areas, std::vector<double>(17, 4.0));  // AA
  EXPECT_EQ(areas_at(score, 150), std::vector<double>(17, 4.0));
  EXPECT_EQ(areas_at(score, 450), std::vector<double>(17, 2.0));  // IY
  EXPECT_EQ(score.area_functions.back().areas, std::vector<double>(17, 2.0));
  EXPECT_DOUBLE_EQ(score.dx, 1.0);
}

// A consonant is its constriction over its vowel context: the sections at
// its place are narrowed, the others keep the context.
struct Place {
  const char* symbol;
  // Sections count from 0 at the glottis to 16 at the lips. The list must be non-empty and
  // ascending, because its front serves as the rearmost narrowed section.
  std::vector<std::size_t> narrowest;  // sections at the smallest area
  double area_cm2;
};

void PrintTo(const Place& c, std::ostream* os) { *os << c.symbol; }

class Constrictions : public ::testing::TestWithParam<Place> {};

TEST_P(Constrictions, NarrowTheTractAtThePlaceOverTheContext) {
  const Place& c = GetParam();
  const PhonemeEntry& entry = *table().find(c.symbol);
  const Score score = score_of(std::string("AA ") + c.symbol + " AA");
  // The middle of the constriction (or of a stop's closure).
  const ClassTiming& timing = table().timing(entry.kind);
  const double length = entry.kind == PhonemeClass::stop ? timing.closure_ms : timing.duration_ms;
  const std::vector<double>& areas =
      areas_at(score, table().timing(PhonemeClass::vowel).duration_ms + 0.5 * length);
  double context = static_cast<double>(tubes().at("AA").front().area);
  if (entry.body) {
    const double posture = static_cast<double>(tubes().at(entry.body->preset).front().area);
    context = (1.0 - entry.body->weight) * context + entry.body->weight * posture;
  }
  for (std::size_t j = 0; j < areas.size(); ++j) {
    const bool narrowest = std::count(c.narrowest.begin(), c.narrowest.end(), j) > 0;
    if (narrowest) {
      EXPECT_DOUBLE_EQ(areas[j], c.area_cm2) << c.symbol << " section " << j;
    } else if (j + 3 < c.narrowest.front()) {
      // The context, AA, moved toward the consonant's posture, but behind a
      // nasal's port, the voice's way into the nose.
      const bool behind_port = entry.kind == PhonemeClass::nasal &&
                               static_cast<int>(j) < synthesis::nasal_coupling_sections(17);
      EXPECT_DOUBLE_EQ(areas[j], behind_port ? 4.0 : context) << c.symbol << " section " << j;
    } else {
      EXPECT_GT(areas[j], c.area_cm2) << c.symbol << " section " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Consonants, Constrictions,
    ::testing::Values(Place{"P", {16}, 0.012}, Place{"F", {16}, 0.12}, Place{"T", {13, 14}, 0.012},
                      Place{"S", {14}, 0.1}, Place{"SH", {12, 13}, 0.15},
                      Place{"K", {9, 10, 11}, 0.012}, Place{"L", {13, 14}, 0.3},
                      Place{"M", {16}, 0.012}, Place{"N", {13, 14}, 0.012},
                      Place{"NG", {9, 10, 11}, 0.012}),
    [](const auto& param_info) { return std::string(param_info.param.symbol); });

// A nasal: the port is open over the whole oral closure, having opened
// before it and closing after it, the voice goes on, and the vowels keep
// the port closed at their middle; an oral text has no velum track.
TEST(BuildSpeechScore, ANasalOpensThePortOverItsClosureAndKeepsTheVoice) {
  const VelumGestures& velum = table().velum();
  const double vowel = table().timing(PhonemeClass::vowel).duration_ms;
  const double nasal = table().timing(PhonemeClass::nasal).duration_ms;
  const double half_closing = 0.5 * table().timing(PhonemeClass::nasal).transition_ms;
  for (const char* symbol : {"M", "N", "NG"}) {
    const Score score = score_of(std::string("AA ") + symbol + " AA");
    ASSERT_FALSE(score.velum.empty()) << symbol;
    expect_increasing(score.velum, "velum");
    for (double t = vowel + half_closing; t <= vowel + nasal - half_closing; t += 1.0) {
      EXPECT_DOUBLE_EQ(value_at(score.velum, t), velum.nasal_cm2) << symbol << " at " << t;
      EXPECT_DOUBLE_EQ(value_at(score.TAgP, t), table().voice("modal").pulse_area_cm2)
          << symbol << " at " << t;
    }
    EXPECT_EQ(value_at(score.velum, 0.5 * vowel), 0.0) << symbol;
    EXPECT_EQ(value_at(score.velum, 1.5 * vowel + nasal), 0.0) << symbol;
    // The port moves ahead of the closure: the vowel before ends nasalised.
    EXPECT_GT(value_at(score.velum, vowel - half_closing - 5.0), 0.0) << symbol;
  }
  EXPECT_TRUE(score_of("AA P AA S IY").velum.empty());
}

// A nasal's closure lies in front of the port: the tract behind it, through
// which the voice reaches the nose, keeps the context's areas (a velar
// closure's edge would otherwise narrow the section behind the port).
TEST(BuildSpeechScore, ANasalClosureLeavesTheTractBehindThePortOpen) {
  const double middle = table().timing(PhonemeClass::vowel).duration_ms +
                        0.5 * table().timing(PhonemeClass::nasal).duration_ms;
  const auto behind_port = static_cast<std::size_t>(synthesis::nasal_coupling_sections(17));
  for (const char* symbol : {"M", "N", "NG"}) {
    const Score score = score_of(std::string("AA ") + symbol + " AA");
    const std::vector<double>& areas = areas_at(score, middle);
    EXPECT_EQ(*std::min_element(areas.begin(), areas.end()), 0.012) << symbol;
    for (std::size_t j = 0; j < behind_port; ++j) {
      EXPECT_DOUBLE_EQ(areas[j], 4.0) << symbol << " section " << j;  // the context, AA
    }
  }
}

TEST(BuildSpeechScore, ANasalisedVowelHoldsThePortOpen) {
  const std::vector<SpokenPhoneme> read = read_phonemes("aa~ EY1~ AA", table(), {"neutral"});
  EXPECT_TRUE(read[0].nasalised);
  EXPECT_EQ(read[1].symbol, "EY");
  EXPECT_EQ(read[1].stress, 1);
  EXPECT_TRUE(read[1].nasalised);
  EXPECT_FALSE(read[2].nasalised);
  const double vowel = table().timing(PhonemeClass::vowel).duration_ms;
  const Score score = score_of("AA AA~ AA");
  EXPECT_EQ(value_at(score.velum, 0.5 * vowel), 0.0);
  EXPECT_DOUBLE_EQ(value_at(score.velum, 1.5 * vowel), table().velum().nasalised_vowel_cm2);
  EXPECT_EQ(value_at(score.velum, 2.5 * vowel), 0.0);
  // A smaller speaker's port is smaller, as the glottis is.
  SpeechSettings child;
  child.speaker_size = 0.5;
  EXPECT_DOUBLE_EQ(value_at(score_of("AA~", child).velum, 0.5 * vowel),
                   0.25 * table().velum().nasalised_vowel_cm2);
}

TEST(BuildSpeechScore, AConsonantTakesTheShapeOfItsNeighbours) {
  const double middle = table().timing(PhonemeClass::vowel).duration_ms +
                        0.5 * table().timing(PhonemeClass::fricative).duration_ms;
  // Between AA (4.0 cm^2) and IY (2 cm^2): on the way from one to the other.
  const double back = areas_at(score_of("AA S IY"), middle)[0];
  EXPECT_GT(back, 2.0);
  EXPECT_LT(back, 4.0);
  // HH has no constriction of its own: the shape of its context.
  EXPECT_EQ(areas_at(score_of("HH UW"), 20.0), std::vector<double>(17, 5.5));
  // Without a vowel, the table's context vowel (AH, 6 cm^2) moved toward
  // the consonant's posture.
  const BodyTarget& posture = *table().find("S")->body;
  const double posture_area = static_cast<double>(tubes().at(posture.preset).front().area);
  EXPECT_DOUBLE_EQ(areas_at(score_of("S"), 60.0)[0],
                   (1.0 - posture.weight) * 6.0 + posture.weight * posture_area);
}

TEST(BuildSpeechScore, VoicelessSoundsOpenTheGlottisAndStopThePulses) {
  const GlottalGestures& glottis = table().glottis();
  const VoiceQuality& modal = table().voice("modal");
  const double vowel = table().timing(PhonemeClass::vowel).duration_ms;
  // HH is sampled at this time as well, so its voiceless stretch must cover the middle of a
  // fricative.
  const double middle = vowel + 0.5 * table().timing(PhonemeClass::fricative).duration_ms;
  for (const char* symbol : {"S", "SH", "F", "TH", "HH"}) {
    const Score score = score_of(std::string("AA ") + symbol + " AA");
    EXPECT_EQ(value_at(score.TAgP, middle), 0.0) << symbol;
    EXPECT_EQ(value_at(score.TAg0, middle), glottis.open_cm2) << symbol;
    // The middle of the first vowel must still have the modal areas, so the opening may not begin
    // that early.
    EXPECT_EQ(value_at(score.TAgP, 0.5 * vowel), modal.pulse_area_cm2) << symbol;
    EXPECT_EQ(value_at(score.TAg0, 0.5 * vowel), modal.slow_area_cm2) << symbol;
  }
  // Voiced fricatives keep the full pulse area through the constriction, not a reduced one.
  for (const char* symbol : {"Z", "ZH", "V", "DH"}) {
    const Score score = score_of(std::string("AA ") + symbol + " AA");
    EXPECT_EQ(value_at(score.TAgP, middle), modal.pulse_area_cm2) << symbol;
  }
}

TEST(BuildSpeechScore, VoicelessStopsAspirateIntoTheVowelAndVoicedOnesVoice) {
  const ClassTiming& stop = table().timing(PhonemeClass::stop);
  const double vowel = table().timing(PhonemeClass::vowel).duration_ms;
  const double release = vowel + stop.closure_ms + stop.release_ms;
  const Score p = score_of("AA P AA");
  // Open and silent through the closure and past the release.
  for (const double t : {vowel + 0.5 * stop.closure_ms, release + 0.5 * stop.aspiration_ms}) {
    EXPECT_EQ(value_at(p.TAgP, t), 0.0) << t;
    EXPECT_EQ(value_at(p.TAg0, t), table().glottis().aspiration_cm2) << t;
  }
  EXPECT_EQ(value_at(p.TAgP, release + stop.aspiration_ms + 30), 0.2);
  // Closed through the closure; at the release the lips open at their
  // articulator's rate, not at once.
  const Constriction& lips = *table().find("P")->constriction;
  const double closure_end = vowel + stop.closure_ms;
  EXPECT_NEAR(areas_at(p, closure_end - 10.0).back(), lips.area_cm2, 1e-3);
  const double opened = areas_at(p, closure_end + 5.0).back();
  EXPECT_GT(opened, lips.area_cm2);
  EXPECT_LT(opened, lips.opening_rate_cm2_per_s * 0.005 + lips.area_cm2);
  EXPECT_GE(p.area_functions[1].noise_offset, -1);

  const Score b = score_of("AA B AA");
  EXPECT_GT(value_at(b.TAgP, vowel + 0.5 * stop.closure_ms), 0.0);
  EXPECT_EQ(value_at(b.TAgP, release + 10), 0.2);
}

TEST(BuildSpeechScore, DurationsFollowTheClassStressOverrideAndTempo) {
  const double vowel = table().timing(PhonemeClass::vowel).duration_ms;
  const Intonation& intonation = table().intonation();
  // The phonemes, without the silence after them.
  const auto length = [](const Score& s) { return s.TAg0.back().time_ms - table().ending_ms(); };
  EXPECT_DOUBLE_EQ(length(score_of("AA")), vowel);
  EXPECT_DOUBLE_EQ(length(score_of("AA1")), vowel * intonation.stress_lengthen);
  EXPECT_DOUBLE_EQ(length(score_of("AA0")), vowel * intonation.unstressed_shorten);
  EXPECT_DOUBLE_EQ(length(score_of("AA:432")), 432);
  SpeechSettings fast;
  fast.tempo = 2;
  EXPECT_DOUBLE_EQ(length(score_of("AA S", fast)),
                   0.5 * (vowel + table().timing(PhonemeClass::fricative).duration_ms));
  EXPECT_DOUBLE_EQ(length(score_of("AA:300 S", fast)),
                   300 + 0.5 * table().timing(PhonemeClass::fricative).duration_ms);
}

// The timings are the score's own: the phonemes end to end up to the
// score's end, each stop and affricate at its closure up to its release
// and opened after it, with the durations, stresses and tempo of the settings.
TEST(PhonemeTimings, LieWhereTheScoreLaysThePhonemes) {
  SpeechSettings settings;
  settings.tempo = 1.5;
  settings.vowel_ms = 250;
  const std::string text = "AA1 P AA0 T CH:123 AA S:77 B";
  const std::vector<SpokenPhoneme> phonemes = read_phonemes(text, table());
  const std::vector<PhonemeTiming> timings = phoneme_timings(phonemes, table(), settings);
  const Score score = score_of(text, settings);
  ASSERT_EQ(timings.size(), phonemes.size());
  EXPECT_EQ(timings.front().start_ms, 0.0);
  // The score goes on through the silence after the last phoneme.
  EXPECT_EQ(timings.back().end_ms + table().ending_ms(), score.TAg0.back().time_ms);
  EXPECT_DOUBLE_EQ(timings[0].duration_ms,
                   250 * table().intonation().stress_lengthen / settings.tempo);
  EXPECT_EQ(timings[4].duration_ms, 123);
  EXPECT_EQ(timings[6].duration_ms, 77);
  const auto narrowest = [&](double t) {
    const std::vector<double>& areas = areas_at(score, t);
    return *std::min_element(areas.begin() + 1, areas.end());
  };
  for (std::size_t i = 0; i < timings.size(); ++i) {
    SCOPED_TRACE(phonemes[i].symbol);
    if (i > 0) {
      EXPECT_EQ(timings[i].start_ms, timings[i - 1].end_ms);
    }
    const PhonemeClass kind = table().find(phonemes[i].symbol)->kind;
    const bool closes = kind == PhonemeClass::stop || kind == PhonemeClass::affricate;
    ASSERT_EQ(timings[i].release_ms.has_value(), closes);
    if (!closes) continue;
    const double release = *timings[i].release_ms;
    EXPECT_GT(release, timings[i].start_ms);
    EXPECT_LT(release, timings[i].end_ms);
    EXPECT_LE(narrowest(release - 0.01), table().find(phonemes[i].symbol)->constriction->area_cm2);
    EXPECT_GT(narrowest(timings[i].end_ms - 0.01), narrowest(release - 0.01));
  }
}

TEST(BuildSpeechScore, F0FollowsTheDeclinationOrTheUsersBreakpoints) {
  const Intonation& intonation = table().intonation();
  const Score plain = score_of("AA:400 IY:400");
  EXPECT_EQ(plain.TF0.front().value, intonation.start_hz);
  EXPECT_EQ(plain.TF0.back().value, intonation.end_hz);
  EXPECT_EQ(plain.TF0.back().time_ms, 800 + table().ending_ms());

  // A stressed vowel is raised at its middle above the declination.
  const Score stressed = score_of("AA:400 IY1:400");
  const double declination_at_600 =
      intonation.start_hz + (intonation.end_hz - intonation.start_hz) * 600 / 800;
  EXPECT_NEAR(value_at(stressed.TF0, 600), declination_at_600 * intonation.stress_raise, 1e-9);

  SpeechSettings settings;
  settings.f0 = read_f0_contour("100:120,400:140,700:90");
  const Score given = score_of("AA:400 IY1:400", settings);
  // Held from 0 to the first and from the last to the end of the phonemes
  // and through the silence after them.
  ASSERT_EQ(given.TF0.size(), 6u);
  EXPECT_EQ(value_at(given.TF0, 50), 120);
  EXPECT_EQ(value_at(given.TF0, 400), 140);
  EXPECT_EQ(value_at(given.TF0, 750), 90);
  EXPECT_EQ(given.TF0[4].time_ms, 800);
}

TEST(BuildSpeechScore, TheVoiceSetsTheGlottalAreas) {
  for (const std::string voice : {"modal", "breathy", "pressed"}) {
    SpeechSettings settings;
    settings.voice = voice;
    const Score score = score_of("AA:400", settings);
    // 200 ms is the middle of the vowel, away from the ramps at its ends.
    EXPECT_EQ(value_at(score.TAg0, 200), table().voice(voice).slow_area_cm2) << voice;
    EXPECT_EQ(value_at(score.TAgP, 200), table().voice(voice).pulse_area_cm2) << voice;
  }
  // The modal voice leaves the glottis closed between pulses, so that F1 is
  // not damped; breathy leaks, pressed pulses less.
  EXPECT_EQ(table().voice("modal").slow_area_cm2, 0.0);
  // Pinned as a number because the stop tests compare with a literal 0.2.
  EXPECT_EQ(table().voice("modal").pulse_area_cm2, 0.2);
  EXPECT_GT(table().voice("breathy").slow_area_cm2, 0.0);
  EXPECT_LT(table().voice("pressed").pulse_area_cm2, 0.2);
}

// A speaker's glottis follows the length of its vocal folds, not the size of
// its tract: shorter folds vibrate with pulses smaller in both directions
// (the square of the length), and are parted as widely over a shorter
// slit (the length).
TEST(BuildSpeechScore, GlottalAreasScaleWithTheFoldLength) {
  SpeechSettings settings;
  settings.speaker_size = 0.8;
  const Score tract_only = score_of("AA:400 S AA:400", settings);
  settings.vocal_fold_length = 0.5;
  const Score shorter_folds = score_of("AA:400 S AA:400", settings);
  ASSERT_EQ(tract_only.TAgP.size(), shorter_folds.TAgP.size());
  EXPECT_EQ(value_at(tract_only.TAgP, 200), table().voice("modal").pulse_area_cm2);
  for (std::size_t i = 0; i < tract_only.TAgP.size(); ++i) {
    EXPECT_DOUBLE_EQ(shorter_folds.TAgP[i].value, 0.25 * tract_only.TAgP[i].value) << i;
  }
  for (std::size_t i = 0; i < tract_only.TAg0.size(); ++i) {
    EXPECT_DOUBLE_EQ(shorter_folds.TAg0[i].value, 0.5 * tract_only.TAg0[i].value) << i;
  }
  EXPECT_GT(value_at(tract_only.TAg0, 450), 0.0);  // the S opens the glottis
}

// The held voice is the glottis and F0 of a vowel spoken alone, for every
// voice, fold length and declination.
TEST(HeldVoice, IsHowASpokenVowelIsVoiced) {
  struct Case {
    const char* voice;
    double vocal_fold_length;
    std::optional<double> f0_start_hz, f0_end_hz;
  };
  for (const Case& c : {Case{"modal", 1.0, {}, {}}, Case{"breathy", 1.0, {}, {}},
                        Case{"pressed", 0.62, 210.0, 175.0}, Case{"modal", 0.5, 240.0, 200.0}}) {
    SpeechSettings settings;
    settings.voice = c.voice;
    settings.vocal_fold_length = c.vocal_fold_length;
    settings.f0_start_hz = c.f0_start_hz;
    settings.f0_end_hz = c.f0_end_hz;
    const HeldVoice held = held_voice(table(), settings);
    const Score spoken = score_of("AA:400", settings);
    EXPECT_DOUBLE_EQ(held.slow_area_cm2, value_at(spoken.TAg0, 200)) << c.voice;
    EXPECT_DOUBLE_EQ(held.pulse_area_cm2, value_at(spoken.TAgP, 200)) << c.voice;
    EXPECT_DOUBLE_EQ(held.f0_start_hz, spoken.TF0.front().value) << c.voice;
    EXPECT_DOUBLE_EQ(held.f0_end_hz, spoken.TF0.back().value) << c.voice;
  }
  SpeechSettings husky;
  husky.voice = "husky";
  EXPECT_THROW(static_cast<void>(held_voice(table(), husky)), SpeechError);
}

TEST(BuildSpeechScore, RefusesSettingsOutOfRange) {
  const auto refused = [](const SpeechSettings& settings, const char* message) {
    try {
      (void)score_of("AA", settings);
      ADD_FAILURE() << message << ": accepted";
    } catch (const SpeechError& error) {
      EXPECT_THAT(error.what(), HasSubstr(message));
    }
  };
  SpeechSettings s;
  s.voice = "husky";
  refused(s, "unknown voice 'husky'; known voices: breathy, modal, pressed");
  s = {};
  s.tempo = 0;
  refused(s, "tempo");
  s.tempo = 5;
  refused(s, "tempo");
  s = {};
  s.sections = 41;
  refused(s, "section count");
  s = {};
  s.vowel_ms = 5;
  refused(s, "time per vowel");
  s = {};
  s.transition_ms = 0.5;
  refused(s, "transition");
  s = {};
  s.vocal_fold_length = 0;
  refused(s, "vocal fold length");
  // A text longer than one call of the synthesis is refused as a text,
  // before its score is built: 20000 vowels of 300 ms are 1.7 hours.
  std::string long_text;
  for (int i = 0; i < 20000; ++i) long_text += "AA:300 ";
  try {
    (void)score_of(long_text);
    ADD_FAILURE() << "two hours accepted";
  } catch (const SpeechError& error) {
    EXPECT_THAT(error.what(),
                HasSubstr("the text would last 1.7 hours; one call says at most 1 hour"));
  }
  EXPECT_THROW((void)build_speech_score(read_phonemes("AA", table()), table(), {}, {}),
               SpeechError);  // no shape for AA
}

// ---- The speaker ---------------------------------------------------------

TEST(Speaker, SpeaksFromTheDataFoldersAndAnalysesEachVowelOnce) {
  Speaker speaker({fs::path(TRACTUS_SOURCE_DIR)});
  StringSink trace;
  StringSink process_output;
  const Score first = speaker.score("HH AH0 L OW1", {}, trace, process_output);
  // The length of the trace serves as the sign of analysis: the first call must write something,
  // and a repeat of the same text must add nothing.
  const std::size_t traced = trace.text().size();
  EXPECT_GT(traced, 0u);
  // The same text again: the shapes are kept, so nothing is analysed.
  EXPECT_EQ(speaker.score("HH AH0 L OW1", {}, trace, process_output), first);
  EXPECT_EQ(trace.text().size(), traced);
  // A refusal keeps the speaker usable.
  EXPECT_THROW((void)speaker.score("AA XX"), SpeechError);
  // Omits the sinks, which must not affect the score.
  EXPECT_EQ(speaker.score("HH AH0 L OW1"), first);
  // Section length times section count is the tract length, so this demands more than 10 cm.
  EXPECT_GT(first.dx * first.nss, 10.0);
}

TEST(Speaker, RefusesADataFolderWithoutThePhonemeTable) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path folder =
      fs::temp_directory_path() / ("tractus-speaker-" + std::to_string(::getpid()));
  fs::create_directories(folder / "data");
  // With the presets in place, the phoneme table is the file whose absence gets reported.
  fs::copy_file(fs::path(TRACTUS_SOURCE_DIR) / presets_file, folder / presets_file,
                fs::copy_options::overwrite_existing);
  try {
    Speaker speaker({folder});
    // Does not return, unlike FAIL, so the folder is still removed below.
    ADD_FAILURE() << "accepted";
  } catch (const PhonemesFileError& error) {
    EXPECT_THAT(error.what(), HasSubstr("no data/phonemes.json in " + folder.string()));
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tractus::utterance
