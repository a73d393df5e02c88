// The speech session: the options checked against the limits of speech,
// the speakers' folders and data read once, F0 breakpoints as given, the
// signal scaled for output, and progress that may end a call.
#include "tractus/speech_session.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tractus/score_file.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const fs::path source_dir(TRACTUS_SOURCE_DIR);

float peak(const std::vector<float>& signal) {
  float largest = 0.0f;
  for (const float sample : signal) largest = std::max(largest, std::abs(sample));
  return largest;
}

SayRequest request_of(std::string phonemes) {
  SayRequest request;
  request.phonemes = std::move(phonemes);
  return request;
}

TEST(ScaleToOutputPeak, ScalesThePeakAndLeavesSilenceAlone) {
  std::vector<float> signal{0.1f, -0.4f, 0.2f};
  EXPECT_TRUE(scale_to_output_peak(signal));
  EXPECT_FLOAT_EQ(peak(signal), output_peak);
  EXPECT_FLOAT_EQ(signal[0], 0.225f);
  std::vector<float> silence(4, 0.0f);
  EXPECT_FALSE(scale_to_output_peak(silence));
  EXPECT_EQ(silence, std::vector<float>(4, 0.0f));
}

struct Refused {
  const char* name;
  SayRequest request;
  const char* message;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

SayRequest with(void (*change)(SayRequest&)) {
  SayRequest request = request_of("AA");
  change(request);
  return request;
}

class RefusedRequest : public ::testing::TestWithParam<Refused> {};

// Every limit is the core's, with its message; the check reads no file.
TEST_P(RefusedRequest, IsRefusedBeforeAnyFileIsRead) {
  try {
    SpeechSession::check(GetParam().request);
    FAIL() << "accepted";
  } catch (const SpeechError& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
  }
  // The session refuses it the same way, and speaks the next good request.
  SpeechSession session({source_dir});
  NullSink sink;
  EXPECT_THROW(static_cast<void>(session.say(GetParam().request, sink, sink)), SpeechError);
  EXPECT_FALSE(session.say(request_of("AA"), sink, sink).signal.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RefusedRequest,
    ::testing::Values(
        Refused{"slow_tempo", with([](SayRequest& r) { r.tempo = 0.2; }),
                "the tempo must lie between 0.25 and 4"},
        Refused{"fast_tempo", with([](SayRequest& r) { r.tempo = 4.5; }), "0.25 and 4"},
        Refused{"nan_tempo", with([](SayRequest& r) { r.tempo = std::nan(""); }), "tempo"},
        Refused{"rate_not_offered", with([](SayRequest& r) { r.rate_hz = 11025; }),
                "the output rate 11025 Hz is not offered; the rates are 10000, 16000, 22050, "
                "44100 and 48000 Hz"},
        Refused{"rate_not_whole", with([](SayRequest& r) { r.rate_hz = 22050.5; }),
                "the rate must be a whole number of Hz, not 22050.5"},
        Refused{"no_sections", with([](SayRequest& r) { r.sections = 0; }),
                "the section count must be a whole number from 1 to 40"},
        Refused{"too_many_sections", with([](SayRequest& r) { r.sections = 41; }), "1 to 40"},
        Refused{"half_a_section", with([](SayRequest& r) { r.sections = 17.5; }), "whole number"},
        Refused{"short_vowel", with([](SayRequest& r) { r.vowel_ms = 19; }),
                "the time per vowel must lie between 20 and 10000 ms"},
        Refused{"f0_too_high", with([](SayRequest& r) {
                  r.f0 = {{0, 120}, {100, 1200}};
                }),
                "F0 breakpoint '100:1200' (breakpoint 2) lies outside 40 to 1000 Hz"},
        Refused{"f0_back_in_time", with([](SayRequest& r) {
                  r.f0 = {{100, 120}, {50, 110}};
                }),
                "F0 breakpoint '50:110' (breakpoint 2): times must start at 0 ms or later"},
        Refused{"f0_nan", with([](SayRequest& r) {
                  r.f0 = {{0, std::nan("")}};
                }),
                "lies outside 40 to 1000 Hz"},
        // Past the longest call, a time would reach the synthesis and be
        // refused there in its own terms.
        Refused{"f0_past_the_hour", with([](SayRequest& r) {
                  r.f0 = {{0, 120}, {3600001, 110}};
                }),
                "F0 breakpoint '3600001:110' (breakpoint 2) lies past one hour (3600000 ms)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The transition's limit follows the time per vowel: the score checks it.
TEST(SpeechSession, RefusesATransitionLongerThanHalfTheVowel) {
  SpeechSession session({source_dir});
  NullSink sink;
  SayRequest request = request_of("AA IY");
  request.vowel_ms = 100;
  request.transition_ms = 60;
  EXPECT_THROW(static_cast<void>(session.score(request, sink, sink)), SpeechError);
  request.transition_ms = 50;
  EXPECT_FALSE(session.score(request, sink, sink).area_functions.empty());
}

TEST(SpeechSession, FoldersAreTheSpeakersOwnThenTheSharedOnes) {
  SpeechSession session({source_dir});
  EXPECT_EQ(session.data_folders("male"), std::vector<fs::path>{source_dir});
  const std::vector<fs::path> female = session.data_folders("female");
  ASSERT_EQ(female.size(), 2u);
  EXPECT_EQ(female[0], source_dir / "data" / "speakers" / "female");
  EXPECT_EQ(female[1], source_dir);
  EXPECT_EQ(session.speaker("female").size, find_speaker("female", {source_dir}).size);
  EXPECT_THROW(static_cast<void>(session.speaker("giant")), UnknownSpeaker);
  EXPECT_EQ(session.presets("female").names(),
            PresetTable::load({source_dir / "data" / "speakers" / "female"}).names());
}

// A speaker's data and nose are read once: a copy of the data whose nose
// is removed after the first nasal text still speaks nasals, the same way.
TEST(SpeechSession, KeepsTheSpeakersDataAndNoseBetweenCalls) {
  const fs::path copy = fs::temp_directory_path() / ("tractus-session-" + std::to_string(getpid()));
  fs::remove_all(copy);
  fs::create_directories(copy);
  fs::copy(source_dir / "data", copy / "data", fs::copy_options::recursive);
  SpeechSession session({copy});
  NullSink sink;
  const Speech first = session.say(request_of("AA M AA"), sink, sink);
  ASSERT_TRUE(opens_port(first.score));
  fs::remove(copy / nasal_tract_file);
  fs::remove(copy / presets_file);
  EXPECT_EQ(session.say(request_of("AA M AA"), sink, sink).signal, first.signal);
  // A fresh session reads the files anew, and misses them.
  SpeechSession fresh({copy});
  EXPECT_THROW(static_cast<void>(fresh.say(request_of("AA M AA"), sink, sink)), PresetsFileError);
  fs::remove_all(copy);
}

TEST(SpeechSession, SpeaksTheRequestScaledUnlessRaw) {
  SpeechSession session({source_dir});
  NullSink sink;
  SayRequest request = request_of("HH AH0 L OW1");
  const Speech scaled = session.say(request, sink, sink);
  EXPECT_EQ(scaled.rate_hz, say_rate_hz);
  EXPECT_FLOAT_EQ(peak(scaled.signal), output_peak);
  request.raw = true;
  const Speech raw = session.say(request, sink, sink);
  EXPECT_EQ(raw.score, scaled.score);
  EXPECT_EQ(raw.signal, session.synthesise(raw.score, say_rate_hz));
  std::vector<float> rescaled = raw.signal;
  EXPECT_TRUE(scale_to_output_peak(rescaled));
  EXPECT_EQ(rescaled, scaled.signal);
  // At another rate, natively.
  request.rate_hz = 22050;
  const Speech fast = session.say(request, sink, sink);
  EXPECT_EQ(fast.rate_hz, 22050);
  EXPECT_EQ(fast.signal, session.synthesise(raw.score, 22050));
}

// The request's options reach the score as the settings would give them:
// F0 as breakpoints, the speaker's voice, the durations.
TEST(SpeechSession, TheOptionsReachTheScore) {
  SpeechSession session({source_dir});
  NullSink sink;
  SayRequest request = request_of("AA IY");
  request.f0 = read_f0_contour("0:110,300:130");
  request.voice = "breathy";
  request.vowel_ms = 300;
  request.transition_ms = 80;
  request.sections = 20;
  request.tempo = 1.5;
  request.speaker = "child";
  SpeechSettings settings;
  use_speaker_voice(find_speaker("child", {source_dir}), settings);
  settings.f0 = request.f0;
  settings.voice = "breathy";
  settings.vowel_ms = 300;
  settings.transition_ms = 80;
  settings.sections = 20;
  settings.tempo = 1.5;
  Speaker child(session.data_folders("child"));
  EXPECT_EQ(session.score(request, sink, sink), child.score("AA IY", settings));
}

SayRequest text_request(std::string text, std::string speaker = "male") {
  SayRequest request;
  request.text = std::move(text);
  request.speaker = std::move(speaker);
  return request;
}

std::vector<std::string> phones_of(const SpeechLabels& labels) {
  std::vector<std::string> phones;
  for (const SpeechSegment& segment : labels.segments) phones.push_back(segment.phone);
  return phones;
}

// A text is read, timed and intoned by its prosody, and labelled; its
// phonemes and contour, as the session gives them back, speak the same
// score as phonemes.
TEST(SpeechSession, SpeaksATextWithItsProsodyAndLabels) {
  SpeechSession session({source_dir});
  NullSink sink;
  const LabelledScore hello = session.labelled_score(text_request("Hello, world."), sink, sink);
  EXPECT_EQ(hello.labels.words, (std::vector<std::string>{"hello", "world"}));
  EXPECT_THAT(phones_of(hello.labels),
              ::testing::ElementsAre("HH", "AH0", "L", "OW1", "_", "W", "ER1", "L", "D"));
  EXPECT_EQ(hello.labels.end_ms, hello.score.TAg0.back().time_ms);
  ASSERT_FALSE(hello.f0.empty());
  EXPECT_EQ(hello.score.TF0.front().value, find_speaker("male", {source_dir}).voice.f0_start_hz);
  SayRequest as_phonemes = request_of(hello.phonemes);
  as_phonemes.f0 = read_f0_contour(write_f0_contour(hello.f0));
  const LabelledScore again = session.labelled_score(as_phonemes, sink, sink);
  EXPECT_EQ(again.score, hello.score);
  EXPECT_EQ(again.labels.segments, hello.labels.segments);
  // Phonemes have a word per run between pauses.
  EXPECT_EQ(again.labels.words, (std::vector<std::string>{"HH AH0 L OW1", "W ER1 L D"}));
}

// The request's F0 replaces the prosody's contour, its tempo times the
// text, and each speaker speaks in its own range.
TEST(SpeechSession, ATextTakesTheF0TempoAndSpeakerOfTheRequest) {
  SpeechSession session({source_dir});
  NullSink sink;
  const std::string text = "The ship sailed at dawn, and then? It sank!";
  const LabelledScore plain = session.labelled_score(text_request(text), sink, sink);
  SayRequest given = text_request(text);
  given.f0 = read_f0_contour("0:150,500:140");
  const LabelledScore flat = session.labelled_score(given, sink, sink);
  EXPECT_EQ(flat.labels.segments, plain.labels.segments);
  EXPECT_EQ(flat.f0, given.f0);
  EXPECT_EQ(flat.score.TF0.front().value, 150);
  EXPECT_EQ(flat.score.TF0.back().value, 140);

  SayRequest fast = text_request(text);
  fast.tempo = 2;
  const double fast_end = session.labelled_score(fast, sink, sink).labels.segments.back().end_ms;
  const double plain_end = plain.labels.segments.back().end_ms;
  EXPECT_NEAR(fast_end, plain_end / 2, 0.05 * static_cast<double>(plain.labels.segments.size()));

  // Semitones between the lowest and the highest F0 of the contour.
  const auto range_st = [](const Score& score) {
    double lowest = score.TF0.front().value;
    double highest = lowest;
    for (const Breakpoint& point : score.TF0) {
      lowest = std::min(lowest, point.value);
      highest = std::max(highest, point.value);
    }
    return 12 * std::log2(highest / lowest);
  };
  double last_range = 0;
  for (const std::string name : {"male", "female", "child"}) {
    SCOPED_TRACE(name);
    const Score score = session.score(text_request(text, name), sink, sink);
    EXPECT_EQ(score.TF0.front().value, find_speaker(name, {source_dir}).voice.f0_start_hz);
    EXPECT_GT(range_st(score), last_range);
    last_range = range_st(score);
  }
}

struct RefusedText {
  const char* name;
  std::string text;
  TextProblem problem;
  std::size_t character_offset;
};

void PrintTo(const RefusedText& c, std::ostream* os) { *os << c.name; }

class RefusedTextRequest : public ::testing::TestWithParam<RefusedText> {};

// A bad text is refused with its problem and place; the session speaks the
// next text as a fresh one would.
TEST_P(RefusedTextRequest, IsRefusedWithItsProblemAndPlace) {
  SpeechSession session({source_dir});
  NullSink sink;
  try {
    static_cast<void>(session.say(text_request(GetParam().text), sink, sink));
    FAIL() << "spoken";
  } catch (const TextError& error) {
    EXPECT_EQ(error.problem(), GetParam().problem) << error.what();
    EXPECT_EQ(error.where().character_offset, GetParam().character_offset);
  }
  EXPECT_EQ(session.say(text_request("It is here."), sink, sink).signal,
            SpeechSession({source_dir}).say(text_request("It is here."), sink, sink).signal);
}

INSTANTIATE_TEST_SUITE_P(
    BadTexts, RefusedTextRequest,
    ::testing::Values(
        RefusedText{"a_megabyte", std::string(1 << 20, 'a'), TextProblem::too_long, 0},
        RefusedText{"a_bell", "ring \a bell", TextProblem::control_character, 5},
        RefusedText{"a_nul", std::string("a\0b", 3), TextProblem::control_character, 1},
        RefusedText{"a_long_word", "a " + std::string(500, 'x'), TextProblem::word_too_long, 2},
        RefusedText{"a_hash", "one # two", TextProblem::unknown_character, 4},
        RefusedText{"no_utf8", "caf\xe9", TextProblem::invalid_utf8, 3},
        RefusedText{"empty", "", TextProblem::empty, 0},
        RefusedText{"punctuation_only", " ?! ", TextProblem::empty, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SpeechSession, RefusesPhonemesWithTextAndATimePerVowelWithText) {
  SayRequest both = text_request("Hello.");
  both.phonemes = "HH AH0 L OW1";
  SayRequest vowel = text_request("Hello.");
  vowel.vowel_ms = 200;
  for (const SayRequest& request : {both, vowel}) {
    EXPECT_THROW(SpeechSession::check(request), SpeechError);
  }
  // Empty phonemes beside a text are no phonemes.
  SayRequest text = text_request("Hello.");
  text.phonemes = "";
  EXPECT_NO_THROW(SpeechSession::check(text));
}

// Replaces the pronunciation of `word` in the dictionary of `folder`.
void change_pronunciation(const fs::path& folder, const std::string& word,
                          const std::string& phones) {
  const fs::path path = folder / dictionary_file;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string lines = text.str();
  const std::size_t at = lines.find("\n" + word + " ");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = lines.find('\n', at + 1);
  lines.replace(at + 1, end - at - 1, word + " " + phones);
  std::ofstream(path, std::ios::trunc) << lines;
}

// The dictionary is read at the first text and kept for every speaker:
// a change to the file after it is not seen, by this session.
TEST(SpeechSession, ReadsTheDictionaryOnceForEverySpeaker) {
  const fs::path copy = fs::temp_directory_path() / ("tractus-text-" + std::to_string(getpid()));
  fs::remove_all(copy);
  fs::create_directories(copy);
  fs::copy(source_dir / "data", copy / "data", fs::copy_options::recursive);
  change_pronunciation(copy, "hello", "HH AA0 L OW1");
  SpeechSession session({copy});
  NullSink sink;
  const auto hello_vowel = [&](const std::string& speaker) {
    return session.labelled_score(text_request("Hello.", speaker), sink, sink)
        .labels.segments[1]
        .phone;
  };
  EXPECT_EQ(hello_vowel("male"), "AA0");
  change_pronunciation(copy, "hello", "HH IY0 L OW1");
  EXPECT_EQ(hello_vowel("male"), "AA0");
  EXPECT_EQ(hello_vowel("female"), "AA0");
  EXPECT_EQ(SpeechSession({copy})
                .labelled_score(text_request("Hello."), sink, sink)
                .labels.segments[1]
                .phone,
            "IY0");
  // Without the English data a text is refused, and phonemes still speak.
  fs::remove_all(copy / "data" / "english");
  SpeechSession without({copy});
  EXPECT_THROW(static_cast<void>(without.score(text_request("Hello."), sink, sink)),
               EnglishDataError);
  EXPECT_FALSE(without.score(request_of("AA"), sink, sink).TF0.empty());
  fs::remove_all(copy);
}

TEST(SpeechSession, AProgressCallbackThatThrowsEndsTheCallAndTheNextOneWorks) {
  SpeechSession session({source_dir});
  NullSink sink;
  const Speech whole = session.say(request_of("AA:2000"), sink, sink);
  int reports = 0;
  const auto stop = [&](const synthesis::SynthesisProgress&) {
    if (++reports == 3) throw std::runtime_error("stopped");
  };
  EXPECT_THROW(static_cast<void>(session.say(request_of("AA:2000"), sink, sink, stop)),
               std::runtime_error);
  EXPECT_EQ(reports, 3);
  EXPECT_EQ(session.say(request_of("AA:2000"), sink, sink).signal, whole.signal);
}

// One session serves threads at once: each gets what it would alone.
TEST(SpeechSession, ServesSeveralThreadsAtOnce) {
  SpeechSession session({source_dir});
  NullSink sink;
  const std::vector<std::string> texts{"AA M AA", "IY S IY", "UW P UW", "AA~ N"};
  std::vector<std::vector<float>> alone;
  for (const std::string& text : texts)
    alone.push_back(SpeechSession({source_dir}).say(request_of(text), sink, sink).signal);
  std::vector<std::vector<float>> together(texts.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    threads.emplace_back([&, i] {
      NullSink quiet;
      together[i] = session.say(request_of(texts[i]), quiet, quiet).signal;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(together, alone);
}

}  // namespace
}  // namespace tractus::utterance
