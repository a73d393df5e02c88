// The API of `tractus serve`: its answers equal the commands' outputs, bad
// requests are refused with a message and leave it answering, and the HTTP
// server answers many clients at once on the loopback.
#include "web_api.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app.hpp"
#include "base64_text.hpp"
#include "command_error.hpp"
#include "raw_http_client.hpp"
#include "tractus/recording.hpp"
#include "tractus/score_file.hpp"
#include "wav_bytes.hpp"
#include "web_server.hpp"
#include "written_sound.hpp"

namespace tractus::cli {
namespace {

using utterance::AreaBreakpoint;
using utterance::Breakpoint;
using utterance::Score;

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using tool_test::read_sound;
using tool_test::Sound;
using Json = nlohmann::json;

// Both sides of the comparisons read this one source tree: tool_output passes it as --data and the
// fixture's WebApi is built on it. Were they to differ, presets and speakers could differ too, and
// equal answers would prove nothing.
const fs::path source_dir(TRACTUS_SOURCE_DIR);

// The tool run in process on the source tree's data; its stdout.
std::string tool_output(std::vector<std::string> arguments) {
  // The program name takes the place of argv[0], and --data comes ahead of the subcommand, so
  // callers pass just the subcommand and its own options.
  arguments.insert(arguments.begin(), {"tractus", "--data", source_dir.string()});
  // The pointers lead into the strings of arguments, so that vector must not grow or change once
  // this one is being filled. No null pointer ends the list; the count passed along marks its end.
  std::vector<const char*> argv;
  for (const std::string& word : arguments) argv.push_back(word.c_str());
  std::ostringstream out;
  std::ostringstream err;
  // An EXPECT and not an ASSERT, because gtest's fatal assertions work only in functions returning
  // void. A failed run is therefore recorded with its stderr, and the caller still gets whatever
  // reached stdout.
  EXPECT_EQ(run_tractus(static_cast<int>(argv.size()), argv.data(), out, err, false), 0)
      << err.str();
  return out.str();
}

// Calls the API's methods directly, with no HTTP in between, and gives each test a fresh WebApi
// and an empty folder of its own. Tests that need the network wrap the same api_ in a server, so
// direct answers can serve as the expected ones there.
class WebApiTest : public ::testing::Test {
 protected:
  // The process id and the test's name both go into the folder's name, so tests run in parallel,
  // as separate processes or from separate builds, do not write over each other's say.wav or
  // answer.wav.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("tractus-web-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The WAV bytes of an answer read back through a file, as a listener would.
  Sound sound_of(const ApiAnswer& answer) const {
    // Each call reuses this one file, which works because read_sound hands back the samples in
    // memory. Tests give the command's own files other names, so an answer does not overwrite the
    // sound it is compared with.
    const fs::path path = folder_ / "answer.wav";
    // The stream is a temporary that lives until the semicolon: its destructor flushes and closes
    // the file before read_sound opens it. A named stream still open at that point could leave the
    // end of the sound unwritten.
    std::ofstream(path, std::ios::binary) << answer.body;
    return read_sound(path);
  }

  WebApi api_{{source_dir}};
  fs::path folder_;
};

// Each case states one request twice, as JSON for the API and as words for the command line, and
// the two outputs must agree. A new request key is covered by adding a case with its matching
// option.
TEST_F(WebApiTest, AnalyseAnswersWhatTheAnalyseCommandPrints) {
  struct Case {
    const char* request;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases{
      {R"({"preset": "AA"})", {"--preset", "AA"}},
      {R"({"preset": "iy", "nasal_area": 0.4, "tractcfg": [1, 1, 1, 0]})",
       {"--preset", "iy", "--nasal-area", "0.4", "--tractcfg", "1,1,1,0"}},
      {R"({"parameters": [-1, 0.5, 2, 0, -0.25, 1, 0.75],
           "phycons": [0.00114, 35400, 1600, 1.5, 300000]})",
       {"--params=-1,0.5,2,0,-0.25,1,0.75", "--phycons", "0.00114,35400,1600,1.5,300000"}},
  };
  for (const Case& c : cases) {
    const ApiAnswer answer = api_.analyse(c.request);
    ASSERT_EQ(answer.status, 200) << c.request << ": " << answer.body;
    EXPECT_EQ(answer.content_type, "application/json; charset=utf-8");
    std::vector<std::string> arguments{"analyse", "--json"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // Parsed values are compared, so key order and spacing are free to differ, but numbers must be
    // equal to the last bit, with no tolerance.
    EXPECT_EQ(Json::parse(answer.body), Json::parse(tool_output(arguments))) << c.request;
  }
}

TEST_F(WebApiTest, SayAndSynthAnswerTheCommandsSounds) {
  // An oral text, and one with a nasal and a nasalised vowel, whose score
  // carries a velum track.
  // Said at the rate of /api/synth, which speaks a score at 10000 Hz.
  for (const std::string text : {"AA IY", "AA M AA~"}) {
    // One request string goes to both say and score, so the sound and the score being compared
    // come from identical input.
    const std::string request = Json{{"phonemes", text}, {"rate", 10000}}.dump();
    const ApiAnswer said = api_.say(request);
    ASSERT_EQ(said.status, 200) << said.body;
    EXPECT_EQ(said.content_type, "audio/wav");
    const fs::path wav = folder_ / "say.wav";
    const fs::path score = folder_ / "say.json";
    // A single run of the command writes both the sound and the score, which makes them two views
    // of the same utterance.
    tool_output(
        {"say", text, "-o", wav.string(), "--score-out", score.string(), "--rate", "10000"});
    const Sound answered = sound_of(said);
    EXPECT_EQ(answered.info.samplerate, 10000);
    EXPECT_EQ(answered.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Samples are compared exactly, here and below, which requires synthesis to be deterministic:
    // any noise in the sound has to come out the same on each run.
    EXPECT_EQ(answered.samples, read_sound(wav).samples) << text;

    // The score of the same request is the one `say` writes, bar its description.
    const ApiAnswer scored = api_.score(request);
    ASSERT_EQ(scored.status, 200) << scored.body;
    Score from_api = utterance::read_score(scored.body);
    std::ifstream score_file(score);
    const std::string tool_score((std::istreambuf_iterator<char>(score_file)),
                                 std::istreambuf_iterator<char>());
    Score from_tool = utterance::read_score(tool_score);
    // The description is emptied on both sides so that the whole-score equality below covers the
    // remaining fields, including any added to Score later.
    from_api.description = from_tool.description = "";
    EXPECT_EQ(from_api, from_tool) << text;
    // Guards the equality above against passing with the velum track missing from both scores. For
    // "AA IY" the track must be empty (true equals true); for "AA M AA~" it must not be (false
    // equals false).
    EXPECT_EQ(from_api.velum.empty(), text == "AA IY");

    // /api/synth voices that score as `tractus synth` does.
    const ApiAnswer synthesised = api_.synth(scored.body);
    ASSERT_EQ(synthesised.status, 200) << synthesised.body;
    EXPECT_EQ(sound_of(synthesised).samples, answered.samples) << text;
  }

  // Unless asked otherwise, speech comes at the rate of `tractus say`.
  EXPECT_EQ(sound_of(api_.say(Json{{"phonemes", "AA IY"}}.dump())).info.samplerate, 22050);

  // A list of shapes (the page's sliders) is voiced by the score it gives.
  const std::string shapes =
      R"({"shapes": [{"preset": "AA"}, {"parameters": [1, 0, 0, 0, 0, 0, 0]}]})";
  // One shape is named by a preset and the other given by its seven parameters, so both forms are
  // mixed in one list. The sound must equal the one got in two steps, from score and then synth.
  const ApiAnswer shaped = api_.say(shapes);
  ASSERT_EQ(shaped.status, 200) << shaped.body;
  EXPECT_EQ(sound_of(shaped).samples, sound_of(api_.synth(api_.score(shapes).body)).samples);

  // The position counts phonemes from 1, not characters: XX is the second phoneme, though it
  // starts at the fourth character.
  const ApiAnswer unknown = api_.say(R"({"phonemes": "AA XX"})");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_THAT(unknown.body, HasSubstr("unknown phoneme 'XX' at position 2"));
}

// The page's Play of the sliders' vowel: a shape held on its own is voiced
// as the speaker's spoken vowels are (the glottis closed between its
// pulses), so that the sound has the F1 of the shape's analysis. A slow
// glottal opening under the pulses would damp F1 and lower it. IY is left
// out: its F1 lies between the second and third harmonic of the male's F0,
// which the LPC reads it toward (8% high), though the sound has it.
TEST_F(WebApiTest, AHeldShapeSoundsWithTheFirstFormantOfItsAnalysis) {
  for (const std::string speaker : {"male", "female", "child"}) {
    for (const std::string preset : {"AA", "AE", "UW", "ER"}) {
      const Json shape{{"preset", preset}, {"speaker", speaker}};
      const ApiAnswer analysed = api_.analyse(shape.dump());
      ASSERT_EQ(analysed.status, 200) << analysed.body;
      // Formants are listed from the lowest up, so index 0 is F1. This value is the reference that
      // the F1 measured in the sound is divided by.
      const double analysed_f1 = Json::parse(analysed.body)["formants"]["frequencies_hz"][0];

      // The brace depth decides the JSON made here: a list of name and value pairs becomes an
      // object, and the one further pair of braces makes it a list with one object. With one level
      // fewer, "shapes" would be an object, not a list.
      const Json play{{"shapes", {{{"preset", preset}}}}, {"vowel_ms", 600}, {"speaker", speaker}};
      const Sound sound = sound_of(api_.say(play.dump()));
      ASSERT_FALSE(sound.samples.empty()) << speaker << " " << preset;
      const recording::RecordingAnalysis heard =
          recording::analyse_recording(sound.samples, sound.info.samplerate);
      std::vector<double> f1;
      for (const recording::RecordingFrame& frame : heard.frames) {
        // The vowel is asked to last 600 ms, and the frames from 150 to 450 ms leave out its onset
        // and its end. The finite check matters beyond accuracy: a NaN among the values would
        // break the ordering that nth_element relies on.
        if (frame.time_s >= 0.15 && frame.time_s <= 0.45 &&
            frame.label == recording::FrameLabel::voiced && std::isfinite(frame.formants_hz[0])) {
          f1.push_back(frame.formants_hz[0]);
        }
      }
      // Asks for enough frames to make the median meaningful. Being fatal, it also keeps an empty
      // list from being indexed below.
      ASSERT_GE(f1.size(), 20U) << speaker << " " << preset;
      // Puts the median in its sorted place without sorting the rest, and a few stray frames
      // hardly move it. For an even count it is the upper of the middle two: with 20 frames, index
      // 10, the eleventh smallest.
      std::nth_element(f1.begin(), f1.begin() + static_cast<std::ptrdiff_t>(f1.size() / 2),
                       f1.end());
      const double heard_f1 = f1[f1.size() / 2];
      // The ratio is tested rather than the difference, so the allowance grows with the formant:
      // for an analysed F1 of 700 Hz, anything from 644 to 756 Hz passes.
      EXPECT_NEAR(heard_f1 / analysed_f1, 1.0, 0.08)
          << speaker << " " << preset << ": heard " << heard_f1 << " Hz, analysed " << analysed_f1
          << " Hz";
    }
  }
}

// The inputs of one to six bytes go through each length of the last group: one byte left over
// gives two digits and "==", two give three digits and "=", none gives no padding. The last input
// is built with an explicit length because it starts with a NUL. Its bytes 00 FF FE split into the
// six-bit values 0, 15, 63 and 62, which are A, P, / and +, so the two digits that are not
// alphanumeric are covered as well.
TEST(Base64Text, WritesTheDigitsAndPaddingOfRfc4648) {
  for (const auto& [bytes, text] :
       std::vector<std::pair<std::string, std::string>>{{"", ""},
                                                        {"f", "Zg=="},
                                                        {"fo", "Zm8="},
                                                        {"foo", "Zm9v"},
                                                        {"foob", "Zm9vYg=="},
                                                        {"fooba", "Zm9vYmE="},
                                                        {"foobar", "Zm9vYmFy"},
                                                        {std::string("\0\xff\xfe", 3), "AP/+"}}) {
    EXPECT_EQ(base64_text(bytes), text) << bytes;
  }
}

// English text goes as "text": the command's sound and score; with
// "labels" the answer is JSON of the segments and the same sound.
TEST_F(WebApiTest, SayAnswersATextAndItsLabels) {
  // The command leaves its sound and its label table here, and the three forms of the API's answer
  // (WAV, score and labelled JSON) are checked against them or against each other.
  const fs::path wav = folder_ / "hw.wav";
  const fs::path table = folder_ / "hw.tsv";
  tool_output({"say", "--text", "Hello, world.", "--speaker", "female", "-o", wav.string(),
               "--labels", table.string()});
  const Json request{{"text", "Hello, world."}, {"speaker", "female"}};
  const ApiAnswer said = api_.say(request.dump());
  ASSERT_EQ(said.status, 200) << said.body;
  EXPECT_EQ(said.content_type, "audio/wav");
  EXPECT_EQ(sound_of(said).samples, read_sound(wav).samples);
  // The score's first F0 value shows that the speaker reaches the score route for English text
  // too, and not just the sound.
  EXPECT_EQ(utterance::read_score(api_.score(request.dump()).body).TF0.front().value, 210);

  Json labelled_request = request;
  labelled_request["labels"] = true;
  const ApiAnswer labelled = api_.say(labelled_request.dump());
  ASSERT_EQ(labelled.status, 200) << labelled.body;
  EXPECT_EQ(labelled.content_type, "application/json; charset=utf-8");
  const Json answer = Json::parse(labelled.body);
  EXPECT_EQ(answer["rate"], 22050);
  // Asking for labels changes only the wrapping: the sound inside the JSON is byte for byte the
  // WAV of the plain answer, header included.
  EXPECT_EQ(answer["wav"], base64_text(said.body));
  // The nine characters are the phoneme, a colon, the five characters of 110.5 and the space
  // before the next phoneme.
  EXPECT_EQ(answer["phonemes"].get<std::string>().substr(0, 9), "HH:110.5 ");
  // Each segment as the table of `say --labels` has it.
  std::ifstream table_file(table);
  std::string line;
  std::getline(table_file, line);
  EXPECT_EQ(line, "phone\tstart_ms\tend_ms\trelease_ms\tword\tword_number");
  std::size_t count = 0;
  // Segments and table rows are walked in step, one line read for each segment. The header has
  // already been taken off above, so the first line read here belongs to the first segment.
  for (const Json& segment : answer["segments"]) {
    ASSERT_TRUE(std::getline(table_file, line));
    std::vector<std::string> fields;
    std::istringstream columns(line);
    for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
    // getline reports no empty field after a final tab, so a row whose last column is empty comes
    // out short: "X, 0, 10" followed by three empty columns gives five fields. Padding to six
    // makes the missing one an empty string and keeps fields[5] in range.
    fields.resize(6);
    EXPECT_EQ(fields[0], segment["phone"]);
    EXPECT_EQ(std::stod(fields[1]), segment["start_ms"].get<double>());
    EXPECT_EQ(std::stod(fields[2]), segment["end_ms"].get<double>());
    // The same absence is written in two ways: null in the JSON, an empty column in the table. The
    // word number has a similar pair below, where 0 in the JSON stands against an empty column.
    if (segment["release_ms"].is_null()) {
      EXPECT_EQ(fields[3], "");
    } else {
      EXPECT_EQ(std::stod(fields[3]), segment["release_ms"].get<double>());
    }
    EXPECT_EQ(fields[4], segment["word"]);
    EXPECT_EQ(fields[5], segment["word_number"] == 0 ? "" : segment["word_number"].dump());
    ++count;
  }
  // With nine segments, index 8 is the last one, the D that closes "world"; the checks below rely
  // on that index.
  EXPECT_EQ(count, 9U);
  EXPECT_EQ(answer["segments"][8]["phone"], "D");
  EXPECT_GT(answer["segments"][8]["release_ms"].get<double>(),
            answer["segments"][8]["start_ms"].get<double>());
  // The sound ends after the last segment, its voice faded out in the
  // silence after it.
  EXPECT_GT(answer["end_ms"].get<double>(), answer["segments"][8]["end_ms"].get<double>());
}

// A refused text names its problem and the characters at fault, so that a
// page can mark them; a megabyte of it is refused alike, and the API
// answers the next text.
TEST_F(WebApiTest, ARefusedTextNamesItsProblemAndWhere) {
  struct Case {
    std::string text;
    const char* problem;
    std::size_t character_offset;
    std::size_t byte_offset;
  };
  // Offsets count from 0 here. In the first case the # follows c, a, f, é and a space, so it is
  // character 5, but é takes two bytes in UTF-8, so it is byte 6. The messages count characters
  // from 1 instead: for "one # two" they say character 5, where the offset would be 4. The long
  // text meets the text's own limit because no HTTP body limit applies to a direct call.
  for (const Case& c : {Case{"caf\xc3\xa9 # two", "unknown_character", 5, 6},
                        Case{std::string(1 << 20, 'a'), "too_long", 0, 0},
                        Case{"a\x01", "control_character", 1, 1}, Case{" ", "empty", 0, 0}}) {
    const ApiAnswer answer = api_.say(Json{{"text", c.text}}.dump());
    EXPECT_EQ(answer.status, 400) << answer.body;
    const Json error = Json::parse(answer.body);
    EXPECT_EQ(error["problem"], c.problem) << answer.body;
    EXPECT_EQ(error["where"]["character_offset"], c.character_offset) << answer.body;
    EXPECT_EQ(error["where"]["byte_offset"], c.byte_offset) << answer.body;
    EXPECT_TRUE(error["where"].contains("character_length"));
    EXPECT_TRUE(error["where"].contains("byte_length"));
  }
  EXPECT_EQ(api_.say(R"({"text": "It is here."})").status, 200);
}

// /api/say takes the options of `tractus say` under the same names, and
// answers the command's samples: scaled in 16 bits, or raw in floats.
TEST_F(WebApiTest, SayTakesTheOptionsOfTheSayCommandByName) {
  // This object and the option list below must state the same values, pair by pair. The inner F0
  // lists start with numbers, so they stay lists of [ms, Hz]; a pair starting with a string would
  // be taken for a key and its value.
  const Json request{{"phonemes", "AA S IY"}, {"speaker", "child"},
                     {"voice", "breathy"},    {"f0", {{0, 250}, {300, 210}}},
                     {"tempo", 1.5},          {"rate", 22050},
                     {"sections", 20},        {"vowel_ms", 300},
                     {"transition_ms", 60}};
  const std::vector<std::string> options{
      "--speaker",  "child", "--voice",         "breathy", "--f0",       "0:250,300:210",
      "--tempo",    "1.5",   "--rate",          "22050",   "--sections", "20",
      "--vowel-ms", "300",   "--transition-ms", "60"};
  const fs::path wav = folder_ / "say.wav";
  // The command line is kept in a variable because it is run again below with the raw options
  // added. Both runs write to the same file, so the scaled samples have to be compared before the
  // second run replaces them.
  std::vector<std::string> say{"say", "AA S IY", "-o", wav.string()};
  say.insert(say.end(), options.begin(), options.end());
  tool_output(say);
  const ApiAnswer said = api_.say(request.dump());
  ASSERT_EQ(said.status, 200) << said.body;
  const Sound answered = sound_of(said);
  EXPECT_EQ(answered.info.samplerate, 22050);
  EXPECT_EQ(answered.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(answered.samples, read_sound(wav).samples);
  // F0 as the breakpoint text the other front ends take.
  Json f0_text_request = request;
  f0_text_request["f0"] = "0:250,300:210";
  // Compares with the samples held in memory from the first request, so the list and the text form
  // of F0 must give the same sound.
  EXPECT_EQ(sound_of(api_.say(f0_text_request.dump())).samples, answered.samples);

  Json raw_request = request;
  raw_request["raw"] = true;
  // Raw output goes with float samples on the command line, where both options are named; the
  // API's single "raw" key has to imply the float format, as the check of the file format below
  // shows.
  say.insert(say.end(), {"--raw", "--format", "float"});
  tool_output(say);
  const Sound raw = sound_of(api_.say(raw_request.dump()));
  EXPECT_EQ(raw.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_EQ(raw.samples, read_sound(wav).samples);
  raw_request["raw"] = 1;  // as Python and Octave take it
  EXPECT_EQ(sound_of(api_.say(raw_request.dump())).samples, raw.samples);
  // The score of the same request is the one `say --score-out` writes.
  const Score scored = utterance::read_score(api_.score(request.dump()).body);
  // The two values trace back to the request: 20 is its "sections" and 250 the Hz of its first F0
  // breakpoint.
  EXPECT_EQ(scored.nss, 20);
  EXPECT_EQ(scored.TF0.front().value, 250);
}

TEST_F(WebApiTest, FitAnswersWhatTheFitCommandPrints) {
  // Two starts keep the search short. The count is the same on both sides since it can change
  // which solution is found, and the results are compared without tolerance.
  const ApiAnswer answer = api_.fit(R"({"formants": [700, 1200, 2600], "starts": 2})");
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(
      Json::parse(answer.body),
      Json::parse(tool_output({"fit", "--formants", "700,1200,2600", "--starts", "2", "--json"})));
}

TEST_F(WebApiTest, PresetsListEveryPresetWithItsFormants) {
  const ApiAnswer answer = api_.presets();
  ASSERT_EQ(answer.status, 200) << answer.body;
  const Json presets = Json::parse(answer.body);
  ASSERT_TRUE(presets.is_array());
  ASSERT_EQ(presets.front()["name"], "neutral");  // in file order
  for (const Json& preset : presets) {
    // Each listed preset is analysed again through the API by its name, so the list can't drift
    // from what analyse reports for the same shape.
    const Json analysed = Json::parse(api_.analyse(Json{{"preset", preset["name"]}}.dump()).body);
    EXPECT_EQ(preset["p3cfg"], analysed["p3cfg"]) << preset["name"];
    EXPECT_EQ(preset["formants_hz"], analysed["formants"]["frequencies_hz"]) << preset["name"];
  }
}

// A speaker's answers are the commands' with --speaker: the analysis, the
// fit, the spoken text and the presets all use its model and voice.
TEST_F(WebApiTest, SpeakerAnswersWhatTheCommandsGiveWithItsOption) {
  const std::vector<std::string> female{"--speaker", "female"};
  // Appends the speaker option and parses stdout, so it suits commands run with --json. For say,
  // which writes its result to a file, the option is added by hand further down and the output is
  // not parsed.
  const auto with_female = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), female.begin(), female.end());
    return Json::parse(tool_output(arguments));
  };
  const Json analysed =
      Json::parse(api_.analyse(R"({"preset": "neutral", "speaker": "female"})").body);
  EXPECT_EQ(analysed, with_female({"analyse", "--preset", "neutral", "--json"}));
  // Equality with the command would also hold if both ignored the speaker; this shows that the
  // speaker changes the analysis.
  EXPECT_NE(analysed, Json::parse(api_.analyse(R"({"preset": "neutral"})").body));

  const ApiAnswer fitted =
      api_.fit(R"({"formants": [437, 2761, 3372], "starts": 2, "speaker": "female"})");
  ASSERT_EQ(fitted.status, 200) << fitted.body;
  EXPECT_EQ(Json::parse(fitted.body),
            with_female({"fit", "--formants", "437,2761,3372", "--starts", "2", "--json"}));

  const fs::path wav = folder_ / "say.wav";
  std::vector<std::string> say{"say", "HH AH0 L OW1", "-o", wav.string()};
  say.insert(say.end(), female.begin(), female.end());
  tool_output(say);
  const ApiAnswer said = api_.say(R"({"phonemes": "HH AH0 L OW1", "speaker": "female"})");
  ASSERT_EQ(said.status, 200) << said.body;
  EXPECT_EQ(sound_of(said).samples, read_sound(wav).samples);

  // Shapes from the speaker's presets, voiced through its model.
  const std::string shapes = R"({"shapes": [{"preset": "AA"}], "speaker": "female"})";
  EXPECT_EQ(sound_of(api_.say(shapes)).samples,
            sound_of(api_.synth(api_.score(shapes).body)).samples);
  EXPECT_NE(api_.score(shapes).body, api_.score(R"({"shapes": [{"preset": "AA"}]})").body);

  // The presets method takes its options as JSON text like the other routes; called without an
  // argument, as in the test of the preset list, it uses the default speaker.
  const Json presets = Json::parse(api_.presets(R"({"speaker": "female"})").body);
  ASSERT_TRUE(presets.is_array());
  for (const Json& preset : presets) {
    EXPECT_EQ(preset["formants_hz"], with_female({"analyse", "--preset", preset["name"],
                                                  "--json"})["formants"]["frequencies_hz"])
        << preset["name"];
  }

  const Json speakers = Json::parse(api_.speakers().body);
  // Fatal, because the next lines index the first two speakers.
  ASSERT_GE(speakers.size(), 2U);
  EXPECT_EQ(speakers[0]["name"], "male");
  EXPECT_EQ(speakers[1]["name"], "female");
  EXPECT_LT(speakers[1]["size"].get<double>(), 1.0);
}

// The bytes of a file.
std::string bytes_of(const fs::path& path) {
  // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
  // string and no error, so a missing output shows up later as a failed comparison or a parse
  // error.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A CSV table's columns by name, as text.
std::map<std::string, std::vector<std::string>> csv_columns(const std::string& text) {
  // Splits at each comma and knows nothing of quotes, so it suits tables whose fields hold no
  // commas. The header gives the names, and each later line adds one entry to each column, which
  // keeps the columns equally long.
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  std::vector<std::string> names;
  std::stringstream header(line);
  for (std::string name; std::getline(header, name, ',');) names.push_back(name);
  std::map<std::string, std::vector<std::string>> columns;
  while (std::getline(lines, line)) {
    // The added comma makes an empty last field visible, since getline reports nothing after a
    // final separator. With three names, "1,2," becomes "1,2,," and its third field is read as an
    // empty string.
    std::stringstream fields(line + ",");
    for (std::size_t c = 0; c < names.size(); ++c) {
      // Declared afresh for each column, so a row that is too short yields empty strings and not a
      // repeat of the field before.
      std::string field;
      std::getline(fields, field, ',');
      columns[names[c]].push_back(field);
    }
  }
  return columns;
}

// /api/copy answers what `tractus copy` writes: the same sound, score and
// frame table, whether the recording comes as a WAV body or in base64.
TEST_F(WebApiTest, CopyAnswersWhatTheCopyCommandWrites) {
  const fs::path recording = folder_ / "recording.wav";
  tool_output({"say", "HH AW1 AA1 R Y UW1", "--rate", "16000", "-o", recording.string()});
  const fs::path sound = folder_ / "copy.wav";
  const fs::path score = folder_ / "copy.json";
  const fs::path tracks = folder_ / "copy.csv";
  // The command's stdout is kept because its summary line names the speaker used, which is checked
  // below; the sound, score and frame table go to files.
  const std::string said =
      tool_output({"copy", recording.string(), "--speaker", "female", "-o", sound.string(),
                   "--score-out", score.string(), "--tracks", tracks.string()});
  const std::string wav = bytes_of(recording);
  const ApiAnswer copied =
      api_.copy(Json{{"wav_base64", base64_text(wav)}, {"speaker", "female"}}.dump());
  ASSERT_EQ(copied.status, 200) << copied.body;
  EXPECT_EQ(copied.content_type, "application/json; charset=utf-8");
  const Json answer = Json::parse(copied.body);
  EXPECT_EQ(answer["speaker"], "female");
  EXPECT_THAT(said, HasSubstr(": female speaker, size"));
  EXPECT_EQ(answer["rate_hz"], 16000);
  // The duration must be that of the recording itself: its sample count divided by the 16000 Hz it
  // was made at. The small tolerance allows for rounding only.
  EXPECT_NEAR(answer["duration_s"].get<double>(), read_sound(recording).samples.size() / 16000.0,
              1e-12);
  std::string copy_wav;
  // decode_base64 returns its error, if there is one, and fills copy_wav, so a false result means
  // success.
  ASSERT_FALSE(decode_base64(answer["wav_base64"].get<std::string>(), copy_wav));
  // The decoded bytes are wrapped in an answer by hand so that sound_of can read them as it does
  // the body of a WAV answer.
  EXPECT_EQ(sound_of({200, "audio/wav", copy_wav}).samples, read_sound(sound).samples);
  Score from_api = utterance::read_score(answer["score"].dump());
  Score from_tool = utterance::read_score(bytes_of(score));
  from_api.description = from_tool.description = "";
  EXPECT_EQ(from_api, from_tool);
  // The frames are the table's columns, null where the table is empty.
  const auto table = csv_columns(bytes_of(tracks));
  // The number of columns is compared first because the loop goes through the table's names: a
  // column found only in the answer would otherwise go unnoticed.
  ASSERT_EQ(answer["frames"].size(), table.size());
  for (const auto& [name, values] : table) {
    const Json& column = answer["frames"][name];
    ASSERT_EQ(column.size(), values.size()) << name;
    for (std::size_t k = 0; k < values.size(); ++k) {
      // The label column holds words and is compared as text. The other columns are numbers, and
      // an empty field among them must be null in the answer, not 0 or a missing entry.
      if (name == "label") {
        EXPECT_EQ(column[k], values[k]);
      } else if (values[k].empty()) {
        EXPECT_TRUE(column[k].is_null()) << name << " " << k;
      } else {
        EXPECT_EQ(column[k].get<double>(), std::stod(values[k])) << name << " " << k;
      }
    }
  }
  // A WAV body with its options in the query gets the same answer.
  EXPECT_EQ(api_.copy_wav(wav, R"({"speaker": "female"})").body, copied.body);
}

// One bad request and the refusal it must get. The message is matched as a part of the error, so
// an empty one matches anything and leaves the status, the content type and a non-empty error to
// be checked.
struct Refusal {
  const char* route;
  std::string body;
  int status;
  const char* message;  // part of the error
};

// A copy request of `samples` at `rate_hz`, in base64.
std::string wav_request(const std::vector<float>& samples, int rate_hz) {
  return Json{{"wav_base64", base64_text(wav_bytes(samples, rate_hz, SampleFormat::pcm16))}}.dump();
}

// Turns the route's name in the table into the matching method call. A name not listed here goes
// to fit, so rows for a new route need a line of their own in this function.
ApiAnswer ask(const WebApi& api, const Refusal& refusal) {
  const std::string route = refusal.route;
  if (route == "analyse") return api.analyse(refusal.body);
  if (route == "say") return api.say(refusal.body);
  if (route == "synth") return api.synth(refusal.body);
  if (route == "score") return api.score(refusal.body);
  if (route == "presets") return api.presets(refusal.body);
  if (route == "copy") return api.copy(refusal.body);
  return api.fit(refusal.body);
}

// A score with TIME standing where each track's last breakpoint goes, so it is not valid JSON
// until steady_vowel_lasting fills it in. The table of refusals calls that function while it is
// being initialised, and objects at namespace scope in one source file are initialised in order,
// so this string must stay above the table.
const std::string steady_vowel = R"({"nss": 2, "dx": 1,
  "TAg0": [[0, 0.05, 1], [TIME, 0.05, 1]], "TAgP": [[0, 0.2, 1], [TIME, 0.2, 1]],
  "TF0": [[0, 100, 1], [TIME, 100, 1]],
  "area_functions": [{"time_ms": 0, "kind": 1, "areas": [2, 2]}]})";

std::string steady_vowel_lasting(const std::string& time_ms) {
  std::string score = steady_vowel;
  // Each round searches from the start again and ends when no TIME is left, which requires that
  // the inserted text does not contain TIME itself. The search is case-sensitive, so the "time_ms"
  // key is left alone.
  for (std::size_t at; (at = score.find("TIME")) != std::string::npos;) {
    score.replace(at, 4, time_ms);
  }
  return score;
}

std::string repeated_text(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// A say request of `count` short vowels.
std::string shapes_of(std::size_t count) {
  // The short times keep the total low: 1001 shapes at 15 ms each come to about 15 s, well under
  // the 60 s limit, so a refusal must come from the number of shapes. Starting from an explicit
  // array makes a count of 0 an empty list and not null.
  Json request{{"vowel_ms", 10}, {"transition_ms", 5}, {"shapes", Json::array()}};
  for (std::size_t k = 0; k < count; ++k) request["shapes"].push_back({{"preset", "AA"}});
  return request.dump();
}

// Limits are tried just past their edge: 41 sections of 40, 65 starts of 64, 60001 ms of 60 s. The
// rows answered with 422 are well-formed requests that can't be carried out: a track ending at -1
// ms, a formant of -700 Hz, a recording at 4000 Hz and one of silence. Positions in messages count
// from 1, so the NUL after "AA" is at position 3. New rows need a route that ask() knows.
const std::vector<Refusal> refusals{
    {"analyse", "", 400, "malformed JSON"},
    {"analyse", R"({"parameters": [NaN, 0, 0, 0, 0, 0, 0]})", 400, "malformed JSON"},
    {"analyse", R"({"parameters": [1e999, 0, 0, 0, 0, 0, 0]})", 400, "malformed JSON"},
    {"analyse", R"([0, 0, 0, 0, 0, 0, 0])", 400, "one JSON object"},
    {"analyse", R"({"parameters": [0, 0, 0, 0, 0, 0]})", 400, "'parameters' must be a list of 7"},
    {"analyse", R"({"parameters": [0, 0, 0, 0, 0, 0, "0"]})", 400, "'parameters' must be a list"},
    {"analyse", R"({"parameters": [0, 0, 0, 0, 0, 0, 0], "preset": "AA"})", 400, "either"},
    {"analyse", R"({"nasal_area": 0.2})", 400, "either 'preset' or 'parameters'"},
    {"analyse", R"({"preset": "ZZ"})", 400, "unknown preset 'ZZ'; known presets: AA"},
    {"analyse", R"({"preset": 3})", 400, "'preset' must be a name"},
    {"analyse", R"({"preset": "AA", "tractcfg": [1, 1, 0]})", 400,
     "'tractcfg' must be a list of 4"},
    {"analyse", R"({"preset": "AA", "nasal_area": null})", 400, "'nasal_area' must be a finite"},
    {"analyse", R"({"preset": "AA", "path": "/etc/passwd"})", 400, "unknown key 'path'"},
    {"say", R"({"shapes": []})", 400, "'shapes' must be a list of one or more"},
    {"say", R"({"shapes": [{"preset": "AA"}], "vowel_ms": 60001})", 400, "at most 60 s"},
    {"say", R"({"shapes": [{"preset": "AA"}], "sections": 41})", 400,
     "section count must be a whole"},
    {"say", R"({"shapes": [{"preset": "AA"}], "vowel_ms": -5})", 400, ""},
    {"say", R"({"shapes": [{"preset": "ZZ"}]})", 400, "unknown preset"},
    {"say", shapes_of(most_shapes + 1), 400, "at most 1000 shapes"},
    {"synth", R"({"nss": 2})", 400, ""},
    {"synth", steady_vowel_lasting("60001"), 400, "at most 60 s"},
    {"synth", steady_vowel_lasting("-1"), 422, "refused"},
    {"fit", R"({"starts": 2})", 400, "'formants'"},
    {"fit", R"({"formants": [700, 1200, 2600], "starts": 65})", 400, "from 1 to 64"},
    {"fit", R"({"formants": [700, 1200]})", 400, "'formants' must be a list of 3"},
    {"fit", R"({"formants": [-700, 1200, 2600], "starts": 1})", 422, "refused"},
    {"analyse", R"({"preset": "AA", "speaker": "giant"})", 400, "male, female, child"},
    {"analyse", R"({"preset": "AA", "speaker": 2})", 400, "'speaker' must be a name"},
    {"say", R"({"phonemes": "AA", "speaker": "giant"})", 400, "giant"},
    {"say", R"({"phonemes": "AA", "tempo": 9})", 400, "the tempo must lie between 0.25 and 4"},
    {"say", R"({"phonemes": "AA", "rate": 11025})", 400,
     "the output rate 11025 Hz is not offered; the rates are 10000, 16000, 22050, 44100 and 48000"},
    {"say", R"({"phonemes": "AA", "sections": 17.5})", 400,
     "the section count must be a whole number from 1 to 40"},
    {"say", R"({"phonemes": "AA", "vowel_ms": 5})", 400, "the time per vowel must lie between"},
    {"say", R"({"phonemes": "AA", "f0": [[0, 120], [100, 2000]]})", 400,
     "F0 breakpoint '100:2000' (breakpoint 2) lies outside 40 to 1000 Hz"},
    {"say", R"({"phonemes": "AA", "f0": [[0, 120], [1e12, 120]]})", 400,
     "(breakpoint 2) lies past one hour (3600000 ms)"},
    {"say", R"({"phonemes": "AA", "f0": [[0]]})", 400, "'f0 breakpoint' must be a list of 2"},
    {"say", R"({"phonemes": "AA", "f0": "0:120,100:2000"})", 400,
     "F0 breakpoint '100:2000' (breakpoint 2) lies outside 40 to 1000 Hz"},
    {"say", R"({"phonemes": "AA", "f0": "0:12x"})", 400, "malformed F0 breakpoint '0:12x'"},
    {"say", R"({"phonemes": "AA", "f0": 120})", 400,
     "'f0' must be breakpoints as text (\"0:120,400:140\") or a list of [ms, Hz] pairs"},
    {"say", R"({"phonemes": "AA", "raw": "yes"})", 400, "raw must be true or false (or 1 or 0)"},
    {"say", R"({"phonemes": "AA", "raw": 2})", 400, "raw must be true or false (or 1 or 0)"},
    // A NUL in a string would end it where the core reads it as a C string.
    {"say", R"({"phonemes": "AA\u0000IY UW"})", 400,
     "'phonemes' holds a NUL character at position 3"},
    {"say", R"({"text": "caf\u00e9\u0000 au lait"})", 400,
     "control character U+0000 at character 5"},
    {"say", R"({"phonemes": "AA", "voice": "modal\u0000"})", 400,
     "'voice' holds a NUL character at position 6"},
    {"say", R"({"phonemes": "AA", "speaker": "fe\u0000male"})", 400,
     "'speaker' holds a NUL character at position 3"},
    {"say", R"({"phonemes": "AA", "f0": "0:120\u0000,400:140"})", 400,
     "'f0' holds a NUL character at position 6"},
    {"say", R"({"shapes": [{"preset": "IY\u0000junk"}]})", 400,
     "'preset' holds a NUL character at position 3"},
    {"analyse", R"({"preset": "IY\u0000junk"})", 400,
     "'preset' holds a NUL character at position 3"},
    {"score", R"({"phonemes": "AA\u0000"})", 400, "'phonemes' holds a NUL character at position 3"},
    {"fit", R"({"formants": [700, 1200, 2600], "speaker": "\u0000"})", 400,
     "'speaker' holds a NUL character at position 1"},
    {"presets", R"({"speaker": "female\u0000"})", 400,
     "'speaker' holds a NUL character at position 7"},
    {"say", R"({"phonemes": 3})", 400, "'phonemes' must be a phoneme string"},
    {"say", R"({"phonemes": "AA", "colour": 1})", 400,
     "unknown key 'colour'; known keys: phonemes, text, speaker, voice, f0, tempo, rate, "
     "sections, vowel_ms, transition_ms, raw, labels"},
    {"say", R"({"text": 3})", 400, "'text' must be English text, a string"},
    {"say", R"({"text": "one # two"})", 400, "the character '#' (U+0023) at character 5"},
    {"say", R"({"text": "ring \u0007 bell"})", 400, "control character U+0007 at character 6"},
    {"say", Json{{"text", "a " + std::string(500, 'x')}}.dump(), 400,
     "the word at character 3 has 500 letters"},
    {"say", R"({"text": ""})", 400, "no word to say"},
    {"say", Json{{"text", std::string(20000, 'a')}}.dump(), 400,
     "the text has 20000 bytes; at most 16384 are read"},
    {"say", R"({"text": "Hello.", "phonemes": "AA"})", 400, "not both"},
    {"say", R"({"text": "Hello.", "vowel_ms": 200})", 400, "the time per vowel is for phonemes"},
    {"say", R"({"text": "Hello.", "labels": 1})", 400, "'labels' must be true or false"},
    {"say", R"({"shapes": [{"preset": "AA"}], "labels": true})", 400,
     "'labels' goes with 'phonemes' or 'text'"},
    {"say", Json{{"text", repeated_text("Well, here we go again and again. ", 200)}}.dump(), 400,
     "at most 60 s"},
    {"score", R"({"text": "one # two"})", 400, "the character '#'"},
    {"score", R"({"text": "Hello.", "labels": true})", 400, "'labels' goes with /api/say"},
    {"score", R"({"shapes": [{"preset": "AA", "speaker": "female"}]})", 400, "unknown key"},
    {"fit", R"({"formants": [700, 1200, 2600], "speaker": "giant"})", 400, "giant"},
    {"presets", R"({"speaker": "giant"})", 400, "male, female, child"},
    {"presets", R"({"speakers": "female"})", 400, "unknown key 'speakers'"},
    {"copy", R"({})", 400, "'wav_base64' (the bytes of a WAV file in base64) is missing"},
    {"copy", R"({"wav_base64": 3})", 400, "'wav_base64' (the bytes of a WAV file in base64)"},
    {"copy", R"({"wav_base64": "UklGR"})", 400,
     "'wav_base64': base64 text has a multiple of 4 characters; this has 5"},
    {"copy", R"({"wav_base64": "Zm9vYmFy"})", 400,
     "the recording is not a WAV file that can be read"},
    {"copy", R"({"wav_base64": "", "speaker": "giant"})", 400,
     "'speaker' must be one of auto, male, female, child"},
    {"copy", R"({"wav_base64": "", "sections": 41})", 400,
     "'sections' must be a whole number from 1 to 40"},
    {"copy", R"({"wav_base64": "", "rate": 16000})", 400,
     "unknown key 'rate'; known keys: wav_base64, speaker, sections"},
    {"copy", wav_request(std::vector<float>(1600, 0.1f), 4000), 422,
     "copy refused: the recording's rate must be within 8000..96000 Hz, it is 4000 Hz"},
    {"copy", wav_request(std::vector<float>(8000, 0.0f), 16000), 422,
     "copy refused: the recording holds only silence"},
    {"copy", wav_request(std::vector<float>(std::size_t{8000} * 61, 0.0f), 8000), 400,
     "the recording lasts 61.0 s; at most 60 s here"},
};

TEST_F(WebApiTest, BadRequestsAreRefusedWithAMessage) {
  // One WebApi object takes the whole table in turn, so a refusal that left bad state behind would
  // show in the rows after it or in the good request at the end.
  for (const Refusal& refusal : refusals) {
    const ApiAnswer answer = ask(api_, refusal);
    EXPECT_EQ(answer.status, refusal.status)
        << refusal.route << " " << refusal.body << ": " << answer.body;
    EXPECT_EQ(answer.content_type, "application/json; charset=utf-8");
    // Parsing with exceptions turned off makes a body that is not JSON a discarded value. It
    // contains no "error", so the assertion below fails and prints the body, where an exception
    // would end the test without it.
    const Json error = Json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(error.contains("error")) << answer.body;
    EXPECT_THAT(error["error"].get<std::string>(), HasSubstr(refusal.message)) << refusal.body;
    // Needed for the rows with an empty expected message, which the substring check above accepts
    // whatever the error says.
    EXPECT_FALSE(error["error"].get<std::string>().empty());
  }
  // The same object still answers good requests.
  const ApiAnswer after = api_.analyse(R"({"preset": "AA"})");
  EXPECT_EQ(Json::parse(after.body),
            Json::parse(tool_output({"analyse", "--preset", "AA", "--json"})));
}

// A server on a free loopback port, answering on its own thread.
class RunningServer {
 public:
  // Port 0 lets the system choose a free port, and bind returns the one chosen. Binding comes
  // before the thread starts, so the port is known by the time the constructor returns, and a
  // failure to bind is thrown here and not on the other thread.
  explicit RunningServer(const WebApi& api) : server_(api) {
    port_ = server_.bind("127.0.0.1", 0).port;
    thread_ = std::thread([this] { server_.listen(); });
  }
  // Stopping makes listen() return, which lets the join finish. Both must happen before the
  // members are destroyed: the thread uses server_, and destroying a std::thread that is still
  // joinable ends the program.
  ~RunningServer() {
    server_.stop();
    thread_.join();
  }
  [[nodiscard]] int port() const { return port_; }
  // Makes a new client on each call, so threads need not share one. The timeouts, 5 s to connect
  // and 30 s to read, turn a server that hangs into a failed test and not a stuck one.
  [[nodiscard]] httplib::Client client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    return client;
  }

 private:
  WebServer server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(WebApiTest, ServerRefusesBadRequestsAndKeepsServing) {
  const RunningServer server(api_);
  httplib::Client client = server.client();

  const auto page = client.Get("/");
  // The client's result is false when no response came at all, so this check has to precede any
  // use of the response through the arrow.
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // Relative paths, so that the page works from any folder of a static server.
  EXPECT_THAT(page->body, HasSubstr("<script type=\"module\" src=\"app.js\""));
  EXPECT_THAT(page->get_header_value("Content-Security-Policy"), HasSubstr("default-src 'self'"));
  // The page's policy must let the browser compile WebAssembly, which 'wasm-unsafe-eval' permits
  // without also allowing eval of JavaScript text.
  EXPECT_THAT(page->get_header_value("Content-Security-Policy"),
              HasSubstr("script-src 'self' 'wasm-unsafe-eval'"));
  for (const char* asset :
       {"/app.js", "/analysis_source.js", "/drawings.js", "/outline_drag.js", "/style.css"}) {
    const auto answer = client.Get(asset);
    ASSERT_TRUE(answer) << asset;
    EXPECT_EQ(answer->status, 200) << asset;
  }

  struct Case {
    const char* path;
    std::string body;
    int status;
    const char* message;
  };
  // The two size limits are told apart by status. A body over largest_request_bytes gets 413: the
  // first row is one byte over, and the long text goes over because {"text":""} adds 11 bytes
  // around it. The text of 16385 letters fits in a request but is one byte past the text's own
  // limit, so it gets 400. The path with ".." must not lead out of the page's folder to the data.
  const std::vector<Case> cases{
      {"/api/analyse", std::string(largest_request_bytes + 1, ' '), 413, "larger than 1 MB"},
      {"/api/analyse", R"({"preset": "ZZ"})", 400, "unknown preset"},
      {"/api/say", R"({"shapes": [{"preset": "AA"}], "vowel_ms": 70000})", 400, "at most 60 s"},
      // A megabyte of text is more than a request may carry.
      {"/api/say", Json{{"text", std::string(largest_request_bytes, 'a')}}.dump(), 413,
       "larger than 1 MB"},
      {"/api/say", Json{{"text", std::string(16385, 'a')}}.dump(), 400, "at most 16384"},
      {"/api/nothing", "{}", 404, "no page or API at '/api/nothing'"},
      {"/../data/presets.json", "{}", 404, ""},
  };
  // The same client sends these one after another, so each refusal, the oversized ones included,
  // must leave the server able to answer the next request.
  for (const Case& c : cases) {
    const auto answer = client.Post(c.path, c.body, "application/json");
    ASSERT_TRUE(answer) << c.path << ": " << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, c.status) << c.path;
    // An answer whose JSON has no "error" key reads as an empty text here, which fails each row
    // that expects a message.
    EXPECT_THAT(Json::parse(answer->body, nullptr, false).value("error", ""), HasSubstr(c.message))
        << c.path << ": " << answer->body;
  }
  // As a browser asks, which accepts compressed answers: analyses go out as
  // they are, since compressing them takes longer than sending them.
  const auto good = client.Post("/api/analyse", {{"Accept-Encoding", "gzip, deflate, br"}},
                                R"({"preset": "AA"})", "application/json");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  EXPECT_FALSE(good->has_header("Content-Encoding"));
  // The body sent over HTTP must be the direct call's text unchanged, so the server adds and
  // reformats nothing.
  EXPECT_EQ(good->body, api_.analyse(R"({"preset": "AA"})").body);

  // The page asks for a speaker's presets in the query.
  struct Query {
    const char* path;
    int status;
    std::string body;
  };
  // The expected bodies come from the same options given as JSON, so the query has to be turned
  // into an equal request, down to the wording of the refusal for an unknown speaker.
  for (const Query& query :
       {Query{"/api/presets?speaker=female", 200, api_.presets(R"({"speaker": "female"})").body},
        Query{"/api/presets?speaker=giant", 400, api_.presets(R"({"speaker": "giant"})").body},
        Query{"/api/speakers", 200, api_.speakers().body}}) {
    const auto answer = client.Get(query.path);
    ASSERT_TRUE(answer) << query.path;
    EXPECT_EQ(answer->status, query.status) << query.path;
    EXPECT_EQ(answer->body, query.body) << query.path;
  }
}

// A recording comes as a WAV body under the names of its type, or in JSON;
// only /api/copy takes a WAV or a body past the limit of the others.
TEST_F(WebApiTest, ServerTakesARecordingAsAWavBodyOrInJson) {
  const fs::path recording = folder_ / "recording.wav";
  tool_output({"say", "AY1 W UH1 D", "--rate", "16000", "-o", recording.string()});
  const std::string wav = bytes_of(recording);
  // Worked out by a direct call before the server starts; the options given here as JSON arrive in
  // the query in the requests below.
  const std::string expected = api_.copy_wav(wav, R"({"speaker": "female"})").body;
  const RunningServer server(api_);
  httplib::Client client = server.client();
  // The last type carries a parameter after a semicolon, which must not keep it from being
  // recognised as a WAV type.
  for (const char* type : {"audio/wav", "audio/x-wav", "audio/wave; codecs=1"}) {
    const auto answer = client.Post("/api/copy?speaker=female", wav, type);
    ASSERT_TRUE(answer) << type;
    // Only the start of the body is printed on failure, since a full answer holds a whole sound in
    // base64.
    EXPECT_EQ(answer->status, 200) << type << ": " << answer->body.substr(0, 200);
    EXPECT_EQ(answer->body, expected) << type;
  }
  struct Case {
    const char* path;
    std::string body;
    const char* type;
    int status;
    const char* message;
  };
  // The first body is twice the limit of the other routes, yet gets 400 and not 413: it has to
  // pass the size check and be turned down for what it holds. The last row sends a real WAV to a
  // route that takes JSON, which must be refused for its type with 415.
  const std::vector<Case> cases{
      {"/api/copy", std::string(2 * largest_request_bytes, 'a'), "audio/wav", 400,
       "the recording is not a WAV file that can be read"},
      {"/api/copy", "RIFF", "text/plain", 415,
       "a recording to copy must be sent with 'Content-Type: audio/wav' (a WAV file) or "
       "'application/json' (in base64) (this one is 'text/plain')"},
      {"/api/copy?speaker=giant", wav, "audio/wav", 400, "'speaker' must be one of auto"},
      {"/api/analyse", wav, "audio/wav", 415, "'Content-Type: application/json'"},
  };
  for (const Case& c : cases) {
    const auto answer = client.Post(c.path, c.body, c.type);
    ASSERT_TRUE(answer) << c.path << ": " << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, c.status) << c.path << " " << c.type;
    EXPECT_THAT(Json::parse(answer->body, nullptr, false).value("error", ""), HasSubstr(c.message))
        << c.path << ": " << answer->body;
  }
  // Past the copy's limit a body is refused on its length alone.
  RawConnection raw(server.port());
  // Only the headers are sent, announcing one byte more than the limit, and no body follows. The
  // 413 must therefore come from Content-Length alone; a server that waited for the body would
  // send no answer within the 10 s allowed below.
  ASSERT_TRUE(
      raw.send("POST /api/copy HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: audio/wav\r\n"
               "Content-Length: " +
               std::to_string(largest_copy_request_bytes + 1) + "\r\n\r\n"));
  const RawAnswer refused = raw.read_answer(std::chrono::seconds(10));
  EXPECT_EQ(refused.status, 413) << refused.failure;
  EXPECT_THAT(refused.body, HasSubstr("larger than 32 MB"));
}

TEST_F(WebApiTest, ServerRefusesAnAddressItCannotHave) {
  WebServer first(api_);
  // Binding is enough to hold the port, and listen() is not called here. The first server has to
  // stay in scope while the second one tries the same port.
  const int port = first.bind("127.0.0.1", 0).port;
  // A second server on the same port fails instead of sharing it.
  WebServer second(api_);
  // The inner catch checks the message and throws the error on, because EXPECT_THROW must see it
  // leave the block to count it. The message has to name the address and the port that could not
  // be had.
  EXPECT_THROW(
      {
        try {
          (void)second.bind("127.0.0.1", port);
        } catch (const CommandError& error) {
          EXPECT_THAT(error.what(),
                      HasSubstr("cannot listen on 127.0.0.1:" + std::to_string(port)));
          throw;
        }
      },
      CommandError);
}

TEST_F(WebApiTest, ServerAnswersConcurrentAnalysesCorrectly) {
  constexpr int request_count = 200;
  constexpr int client_count = 32;
  // Every request its own shape, so that a mixed-up answer shows.
  std::vector<std::string> requests;
  std::vector<std::string> expected;
  for (int i = 0; i < request_count; ++i) {
    // Spreads p evenly from -2 at i = 0 to 2 at i = 199, about 0.02 apart. Multiplying by 4.0
    // first makes the division one of doubles. For p = -2 the parameters are -2, 1, -0.667, 0,
    // -0.5, 0 and 0.4.
    const double p = -2.0 + 4.0 * i / (request_count - 1);
    requests.push_back(Json{{"parameters", {p, -p / 2, p / 3, 0, p / 4, 0, -p / 5}}}.dump());
    // The expected answers are worked out one at a time on this thread, before the server or any
    // client runs, so concurrency can't affect them.
    expected.push_back(api_.analyse(requests.back()).body);
  }
  const RunningServer server(api_);
  // Sized in advance so that each thread writes to elements of its own without a lock. Growing the
  // vector while the clients run could move its elements out from under them.
  std::vector<std::string> answers(request_count);
  std::atomic<int> next{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < client_count; ++c) {
    clients.emplace_back([&] {
      httplib::Client client = server.client();
      // The atomic increment hands each index to exactly one thread. A thread stops when it draws
      // an index of 200 or more, so after the 32 clients have finished the counter stands at 232.
      for (int i; (i = next++) < request_count;) {
        const auto answer = client.Post("/api/analyse", requests[i], "application/json");
        // A failure is stored as text in the answer's place and not asserted on the client's
        // thread. It can't equal the expected JSON, so the comparison after the joins reports it
        // along with its request.
        answers[i] = !answer                 ? "no answer: " + httplib::to_string(answer.error())
                     : answer->status != 200 ? "status " + std::to_string(answer->status)
                                             : answer->body;
      }
    });
  }
  // The threads use this function's variables by reference, so they must end before the answers
  // are read and before the server and the vectors go out of scope.
  for (std::thread& client : clients) client.join();
  for (int i = 0; i < request_count; ++i) {
    // The answer's start says what went wrong, without pages of numbers.
    EXPECT_TRUE(answers[i] == expected[i]) << requests[i] << ": " << answers[i].substr(0, 80);
  }
}

}  // namespace
}  // namespace tractus::cli
