// --speaker through the tool, run in process: analyse, say and fit use the
// chosen speaker's model, presets, voice and size; an unknown name is a bad
// option, and the next good call still works.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app.hpp"
#include "tractus/analysis.hpp"
#include "tractus/presets.hpp"
#include "tractus/score_file.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const fs::path source_dir(TRACTUS_SOURCE_DIR);

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun run(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tractus");
  arguments.insert(arguments.begin() + 1, {"--data", source_dir.string()});
  std::vector<const char*> argv;
  for (const std::string& word : arguments) argv.push_back(word.c_str());
  std::ostringstream out;
  std::ostringstream err;
  ToolRun result;
  result.status = run_tractus(static_cast<int>(argv.size()), argv.data(), out, err, false);
  result.out = out.str();
  result.err = err.str();
  return result;
}

struct SpeakerCase {
  const char* name;
  fs::path root;
  double f0_start_hz;
  double f0_end_hz;  ///< of the declination of `say`
  double size;
  double vocal_fold_length;
};

// Each speaker speaks with the voice of its speaker file.
const SpeakerCase speakers[] = {
    {"male", source_dir, 120, 100, 1.0, 1.0},
    {"female", source_dir / "data/speakers/female", 210, 175, 0.84, 0.62},
    {"child", source_dir / "data/speakers/child", 240, 200, 0.72, 0.5},
};

// The formants of the speaker's own AA preset through its own model.
TEST(SpeakerOption, AnalyseUsesTheSpeakersModelAndPresets) {
  for (const SpeakerCase& speaker : speakers) {
    SCOPED_TRACE(speaker.name);
    const ToolRun tool = run({"analyse", "--preset", "AA", "--speaker", speaker.name, "--json"});
    ASSERT_EQ(tool.status, 0) << tool.err;
    const nlohmann::json result = nlohmann::json::parse(tool.out);
    analysis::Analysis analysis{{speaker.root}};
    analysis::AnalysisInput input;
    input.tractcfg = analysis::default_tractcfg;
    input.phycons = analysis::default_phycons;
    input.p3cfg = utterance::PresetTable::load({speaker.root}).find("AA");
    NullSink console;
    NullSink messages;
    const analysis::AnalysisResult expected = analysis.analyse(input, console, messages);
    ASSERT_EQ(result["formants"]["frequencies_hz"].size(), expected.formant_freqs.size());
    for (std::size_t k = 0; k < expected.formant_freqs.size(); ++k) {
      EXPECT_EQ(result["formants"]["frequencies_hz"][k].get<double>(),
                static_cast<double>(expected.formant_freqs[k]));
    }
  }
}

TEST(SpeakerOption, SayVoicesWithTheSpeakersF0AndGlottis) {
  for (const SpeakerCase& speaker : speakers) {
    SCOPED_TRACE(speaker.name);
    const fs::path score_file = std::string("speaker_say_") + speaker.name + ".json";
    const ToolRun tool =
        run({"say", "AA", "IY", "--speaker", speaker.name, "--score-out", score_file.string()});
    ASSERT_EQ(tool.status, 0) << tool.err;
    std::ifstream file(score_file);
    std::stringstream text;
    text << file.rdbuf();
    const utterance::Score score = utterance::read_score(text.str());
    EXPECT_EQ(score.TF0.front().value, speaker.f0_start_hz);
    EXPECT_NEAR(score.TF0.back().value, speaker.f0_end_hz, 0.05);
    // The modal voice's pulses of 0.2 cm^2, scaled with the fold length
    // squared.
    double peak_pulse = 0.0;
    for (const auto& point : score.TAgP) peak_pulse = std::max(peak_pulse, point.value);
    EXPECT_NEAR(peak_pulse, 0.2 * speaker.vocal_fold_length * speaker.vocal_fold_length, 1e-12);
    fs::remove(score_file);
  }
}

// The child's /i/ is out of the male's reach; with the child's model and its
// plausibility limits it is reached with a plausible tract, and the male's
// limits would call that short tract implausible.
TEST(SpeakerOption, FitUsesTheSpeakersModelAndSize) {
  const ToolRun child = run({"fit", "--formants", "452,3081,3702", "--speaker", "child", "--json"});
  ASSERT_EQ(child.status, 0) << child.err;
  const nlohmann::json fit = nlohmann::json::parse(child.out);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_LT(std::abs(fit["relative_error"][k].get<double>()), 0.05) << "F" << k + 1;
  }
  EXPECT_TRUE(fit["shape"]["plausible"].get<bool>());
  EXPECT_LT(fit["shape"]["length_cm"].get<double>(), 14.0);
  const ToolRun male = run({"fit", "--formants", "452,3081,3702", "--json"});
  ASSERT_EQ(male.status, 0) << male.err;
  EXPECT_GT(std::abs(nlohmann::json::parse(male.out)["relative_error"][1].get<double>()), 0.1);
}

struct SpeakerVowels {
  const char* name;
  // Hillenbrand et al. (1995), means of F1-F3 (Hz) of the two vowels that
  // have no preset; the other ten are the speaker's data/vowel_targets.json.
  std::map<std::string, std::array<double, 3>> without_preset;
};

void PrintTo(const SpeakerVowels& speaker, std::ostream* out) { *out << speaker.name; }

std::string speaker_name(const ::testing::TestParamInfo<SpeakerVowels>& case_info) {
  return case_info.param.name;
}

class SpeakerFit : public ::testing::TestWithParam<SpeakerVowels> {};

// Every vowel of the speaker's talkers within 5 % per formant, with a tract
// plausible for the speaker's size, through the default fit of the tool.
TEST_P(SpeakerFit, ReachesTheMeansOfEveryVowelWithAPlausibleTract) {
  const SpeakerVowels& speaker = GetParam();
  std::ifstream file(source_dir / "data/speakers" / speaker.name / "data/vowel_targets.json");
  std::map<std::string, std::array<double, 3>> vowels =
      nlohmann::json::parse(file).get<std::map<std::string, std::array<double, 3>>>();
  ASSERT_EQ(vowels.size(), 10u);
  vowels.insert(speaker.without_preset.begin(), speaker.without_preset.end());
  for (const auto& [vowel, targets] : vowels) {
    SCOPED_TRACE(vowel);
    std::string formants;
    for (double target : targets) {
      if (!formants.empty()) formants += ',';
      formants += std::to_string(target);
    }
    const ToolRun tool = run({"fit", "--speaker", speaker.name, "--formants", formants, "--json"});
    ASSERT_EQ(tool.status, 0) << tool.err;
    const nlohmann::json fit = nlohmann::json::parse(tool.out);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_LT(std::abs(fit["relative_error"][k].get<double>()), 0.05) << "F" << k + 1;
    }
    EXPECT_TRUE(fit["shape"]["plausible"].get<bool>()) << fit["shape"].dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachSpeaker, SpeakerFit,
    ::testing::Values(
        SpeakerVowels{"female", {{"EY", {536, 2530, 3047}}, {"OW", {555, 1035, 2828}}}},
        SpeakerVowels{"child", {{"EY", {564, 2656, 3323}}, {"OW", {597, 1137, 2987}}}}),
    speaker_name);

TEST(SpeakerOption, RefusesAnUnknownSpeakerAndAnotherCommandStillWorks) {
  const std::vector<std::vector<std::string>> commands = {
      {"analyse", "--preset", "AA"},
      {"say", "AA", "--score-out", "never_written.json"},
      {"synth", "score.json", "-o", "never_written.wav"},
      {"fit", "--formants", "700,1200,2600"}};
  for (std::vector<std::string> command : commands) {
    SCOPED_TRACE(command[0]);
    command.insert(command.end(), {"--speaker", "giant"});
    const ToolRun tool = run(command);
    EXPECT_EQ(tool.status, 2);
    EXPECT_THAT(tool.err,
                HasSubstr("unknown speaker 'giant'; known speakers: male, female, child"));
    EXPECT_EQ(tool.out, "");
  }
  EXPECT_FALSE(fs::exists("never_written.json"));
  EXPECT_FALSE(fs::exists("never_written.wav"));
  const ToolRun good = run({"analyse", "--preset", "AA", "--speaker", "female"});
  EXPECT_EQ(good.status, 0) << good.err;
}

}  // namespace
}  // namespace tractus::cli
