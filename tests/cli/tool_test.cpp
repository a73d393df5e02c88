// The tractus executable run as a user runs it: every command's output and
// exit status, --help, and the errors of bad options, files and inputs; the
// progress bar, which wants a terminal, through the tool run in process.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app.hpp"
#include "json_text.hpp"
#include "score_file.hpp"
#include "tractus/analysis.hpp"
#include "tractus/inversion.hpp"
#include "tractus/presets.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/text_sink.hpp"

extern char** environ;

namespace tractus::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

const fs::path source_dir(TRACTUS_SOURCE_DIR);
const fs::path steady_vowel_score = source_dir / "examples/scores/steady_vowel.json";

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Sound {
  SF_INFO info{};
  std::vector<float> samples;
};

Sound read_sound(const fs::path& path) {
  Sound sound;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sound.info);
  if (file == nullptr) {
    ADD_FAILURE() << "cannot read " << path;
    return sound;
  }
  sound.samples.resize(static_cast<std::size_t>(sound.info.frames));
  sf_read_float(file, sound.samples.data(), sound.info.frames);
  sf_close(file);
  return sound;
}

// Each test runs the tool in a folder of its own, with stdout and stderr
// caught in files there.
class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Names of parameterised tests hold a slash.
    std::string name = test->name();
    std::replace(name.begin(), name.end(), '/', '-');
    folder_ = fs::temp_directory_path() / ("tractus-tool-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  ToolRun run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words{TRACTUS_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const fs::path out = folder_ / "stdout.txt";
    const fs::path err = folder_ / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    ToolRun result;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(child, &status, 0);
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = contents(out);
    result.err = contents(err);
    return result;
  }

  fs::path file(const std::string& name, const std::string& text = {}) const {
    const fs::path path = folder_ / name;
    if (!text.empty()) std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path folder_;
};

TEST_F(Tool, EveryCommandHasHelp) {
  for (const std::string command : {"", "analyse", "synth", "say", "fit"}) {
    std::vector<std::string> arguments;
    if (!command.empty()) arguments.push_back(command);
    arguments.push_back("--help");
    const ToolRun help = run(arguments);
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_THAT(help.out, HasSubstr("Usage: tractus" + (command.empty() ? "" : " " + command)));
    EXPECT_THAT(help.out, HasSubstr(command.empty() ? "Exit status" : "Examples:")) << command;
  }
  EXPECT_EQ(run({"--version"}).out, "tractus 0.1.0\n");
}

struct Failure {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  const char* message;  // part of stderr
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class ToolFailure : public Tool, public ::testing::WithParamInterface<Failure> {};

TEST_P(ToolFailure, GivesItsExitStatusAndSaysWhy) {
  // Files the cases name: a malformed score, a score the synthesis refuses
  // (time going back), and a data folder without model files.
  std::string refused = contents(steady_vowel_score);
  refused.replace(refused.find("[500,"), 5, "[-500,");
  file("malformed.json", "{\"nss\": 17, \"dx\": 1,}");
  file("refused.json", refused);
  fs::create_directories(folder_ / "empty/data");

  std::vector<std::string> arguments;
  for (const std::string& word : GetParam().arguments) {
    arguments.push_back(word.starts_with("@") ? (folder_ / word.substr(1)).string() : word);
  }
  const ToolRun failed = run(arguments);
  EXPECT_EQ(failed.status, GetParam().status) << failed.err;
  EXPECT_THAT(failed.err, HasSubstr(GetParam().message));
  EXPECT_TRUE(failed.out.empty()) << failed.out;
  EXPECT_FALSE(fs::exists(folder_ / "out.wav"));
}

const std::string vowel_score = steady_vowel_score.string();

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolFailure,
    ::testing::Values(
        Failure{"no_command", {}, 2, "a command is required"},
        Failure{"no_command_with_data", {"--data", TRACTUS_SOURCE_DIR}, 2, "a command is required"},
        Failure{"unknown_command", {"sing"}, 2, "sing"},
        Failure{"unknown_option", {"analyse", "--preset", "AA", "--colour"}, 2, "--colour"},
        Failure{"params_missing", {"analyse"}, 2, "give --params or --preset"},
        Failure{"params_short", {"analyse", "--params", "1,2"}, 2, "--params"},
        Failure{"preset_and_params",
                {"analyse", "--preset", "AA", "--params", "0,0,0,0,0,0,0"},
                2,
                "excludes"},
        Failure{"unknown_preset", {"analyse", "--preset", "XX"}, 2, "unknown preset 'XX'"},
        Failure{"bad_plot_extension",
                {"analyse", "--preset", "AA", "--plot", "@a.jpg"},
                2,
                "must end in .png or .svg"},
        Failure{"no_data_folder",
                {"--data", "@nowhere", "analyse", "--preset", "AA"},
                2,
                "holds no data/ folder"},
        Failure{"presets_missing",
                {"--data", "@empty", "say", "AA", "-o", "@out.wav"},
                3,
                "no data/presets.json"},
        Failure{"model_file_missing",
                {"analyse", "--data", "@empty", "--params", "0,0,0,0,0,0,0"},
                4,
                "analysis refused"},
        Failure{"missing_score", {"synth", "@missing.json", "-o", "@out.wav"}, 3, "cannot read"},
        Failure{"malformed_score",
                {"synth", "@malformed.json", "-o", "@out.wav"},
                3,
                "malformed.json: parse error at line 1"},
        Failure{"refused_synthesis",
                {"synth", "@refused.json", "-o", "@out.wav"},
                4,
                "synthesis refused: TAg0 column 4: time is not a finite number"},
        Failure{"output_missing", {"synth", vowel_score}, 2, "--output is required"},
        Failure{
            "bad_rate", {"synth", vowel_score, "-o", "@out.wav", "--rate", "12345"}, 2, "--rate"},
        Failure{"bad_format",
                {"synth", vowel_score, "-o", "@out.wav", "--format", "mp3"},
                2,
                "--format"},
        Failure{
            "unwritable_sound", {"synth", vowel_score, "-o", "@none/out.wav"}, 5, "cannot write"},
        Failure{"say_without_output", {"say", "AA"}, 2, "give -o OUT.wav"},
        Failure{"say_unknown_vowel", {"say", "AA XX", "-o", "@out.wav"}, 2, "unknown preset 'XX'"},
        Failure{"say_short_vowel",
                {"say", "AA", "--vowel-ms", "5", "-o", "@out.wav"},
                2,
                "time per vowel"},
        Failure{"fit_without_targets", {"fit"}, 2, "--formants is required"},
        Failure{"fit_descending", {"fit", "--formants", "700,600,2600"}, 4, "fit refused"},
        Failure{"fit_no_starts",
                {"fit", "--formants", "700,1200,2600", "--starts", "0"},
                2,
                "--starts"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

analysis::AnalysisResult core_analysis(const analysis::AnalysisInput& input) {
  analysis::Analysis analysis({source_dir});
  NullSink sink;
  return analysis.analyse(input, sink, sink);
}

// The preset's analysis with the default switches and constants.
analysis::AnalysisInput preset_input(const std::string& name) {
  const utterance::PresetTable presets =
      utterance::PresetTable::parse(read_text_file((source_dir / "data/presets.json").string()));
  return {{1, 1, 0, 0}, {0.00114, 35000, 1600, 1.5, 300000}, presets.find(name)};
}

TEST_F(Tool, AnalyseJsonIsTheCoreResult) {
  const ToolRun analysed =
      run({"analyse", "--params=-1,-2.5,1.5,0,0,-1,0", "--nasal-area", "0.3", "--tractcfg",
           "1,1,1,0", "--phycons", "0.0012,35400,1600,1.5,300000", "--json"});
  ASSERT_EQ(analysed.status, 0) << analysed.err;
  EXPECT_TRUE(analysed.err.empty()) << analysed.err;
  const nlohmann::json json = nlohmann::json::parse(analysed.out);

  const analysis::AnalysisInput input{
      {1, 1, 1, 0}, {0.0012, 35400, 1600, 1.5, 300000}, {-1, -2.5, 1.5, 0, 0, -1, 0, 0.3}};
  const analysis::AnalysisResult core = core_analysis(input);
  EXPECT_EQ(json["p3cfg"].get<std::vector<double>>(),
            std::vector<double>(input.p3cfg.begin(), input.p3cfg.end()));
  const auto floats = [](const nlohmann::json& list) {
    std::vector<float> values;
    for (const auto& v : list) values.push_back(static_cast<float>(v.get<double>()));
    return values;
  };
  for (int j = 0; j < analysis::area_function_size; ++j) {
    EXPECT_EQ(json["area_function"]["areas_cm2"][j].get<double>(), core.area_function[j].area);
    EXPECT_EQ(json["area_function"]["lengths_cm"][j].get<double>(), core.area_function[j].length);
  }
  EXPECT_EQ(floats(json["transfer_function"]["levels_db"]), core.levels);
  EXPECT_EQ(floats(json["formants"]["frequencies_hz"]), core.formant_freqs);
  EXPECT_EQ(floats(json["formants"]["bandwidths_hz"]), core.bandwidths);
  EXPECT_EQ(floats(json["formants"]["amplitudes_db"]), core.amplitudes);
  EXPECT_EQ(json["outline"]["point_count"].get<int>(), core.outline_point_count);
  EXPECT_EQ(json["outline"]["inner"][3][0].get<double>(), core.inner_outline[3].x);
  EXPECT_EQ(json["lips"]["half_height"].get<double>(), core.lip_half_height);
}

TEST_F(Tool, AnalyseTablePresetAndTrace) {
  const ToolRun quiet = run({"analyse", "--preset", "aa"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_TRUE(quiet.err.empty()) << quiet.err;
  EXPECT_THAT(quiet.out, HasSubstr("Formant  Frequency (Hz)  Bandwidth (Hz)  Amplitude (dB)\nF1"));
  // The row of F1 shows the core's frequency of the preset's shape.
  const analysis::AnalysisInput aa = preset_input("AA");
  const analysis::AnalysisResult core = core_analysis(aa);
  char f1[32];
  std::snprintf(f1, sizeof f1, "%.1f", static_cast<double>(core.formant_freqs[0]));
  EXPECT_THAT(quiet.out, HasSubstr(f1));

  const ToolRun traced = run({"analyse", "--preset", "AA", "-v"});
  EXPECT_EQ(traced.out, quiet.out);
  char first_parameter[64];
  std::snprintf(first_parameter, sizeof first_parameter, "AMpar[0][%f]\n", aa.p3cfg[0]);
  EXPECT_THAT(traced.err, HasSubstr(first_parameter));
  EXPECT_THAT(traced.err, HasSubstr("Finished calculations.\n"));
}

TEST_F(Tool, AnalysePlotsAndKeepsStdoutClean) {
  const fs::path picture = folder_ / "aa.svg";
  const ToolRun plotted = run({"analyse", "--preset", "AA", "--json", "--plot", picture.string()});
  ASSERT_EQ(plotted.status, 0) << plotted.err;
  EXPECT_THAT(contents(picture), HasSubstr("<svg"));
  EXPECT_TRUE(nlohmann::json::accept(plotted.out));
  const ToolRun unwritable =
      run({"analyse", "--preset", "AA", "--plot", (folder_ / "no/a.png").string()});
  EXPECT_EQ(unwritable.status, 5);
  EXPECT_THAT(unwritable.err, HasSubstr("cannot write"));
}

TEST_F(Tool, SynthWritesTheScoresSignal) {
  const Score score = parse_score(contents(steady_vowel_score));
  const utterance::ScoreMatrices matrices(score);
  const std::size_t length = synthesis::signal_length(matrices.input());
  const std::vector<float> core = synthesis::Synthesiser{}.synthesise(matrices.input());

  // Raw floats are the core's samples exactly.
  ASSERT_EQ(run({"synth", steady_vowel_score.string(), "-o", file("raw.wav").string(), "--raw",
                 "--format", "float"})
                .status,
            0);
  const Sound raw = read_sound(folder_ / "raw.wav");
  EXPECT_EQ(raw.info.samplerate, 10000);
  EXPECT_EQ(raw.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_EQ(raw.samples, core);

  // 16 bits by default, the peak scaled to 0.9.
  const ToolRun scaled =
      run({"synth", steady_vowel_score.string(), "-o", file("out.wav").string()});
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  EXPECT_TRUE(scaled.out.empty());
  const Sound pcm = read_sound(folder_ / "out.wav");
  EXPECT_EQ(pcm.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_EQ(pcm.samples.size(), length);
  float peak = 0.0f;
  for (const float sample : pcm.samples) peak = std::max(peak, std::abs(sample));
  EXPECT_NEAR(peak, 0.9f, 1.0f / 32768);

  // Synthesised at the rate of the file: the same duration in samples of
  // 44.1 kHz (one past the last breakpoint's sample).
  ASSERT_EQ(
      run({"synth", steady_vowel_score.string(), "-o", file("cd.wav").string(), "--rate", "44100"})
          .status,
      0);
  const Sound cd = read_sound(folder_ / "cd.wav");
  EXPECT_EQ(cd.info.samplerate, 44100);
  EXPECT_EQ(cd.samples.size(), (length - 1) * 441 / 100 + 1);
}

// The bar is drawn on stderr only when it is a terminal, and only for a
// signal long enough to wait for; stdout stays clean either way.
TEST_F(Tool, SynthDrawsTheProgressBarOnATerminalForLongSignals) {
  Score long_vowel = parse_score(contents(steady_vowel_score));
  const auto stretch = [](double time_ms) { return time_ms * 8; };  // 500 ms into 4 s
  for (auto* track : {&long_vowel.TAg0, &long_vowel.TAgP, &long_vowel.TF0}) {
    for (Breakpoint& b : *track) b.time_ms = stretch(b.time_ms);
  }
  for (AreaBreakpoint& column : long_vowel.area_functions) column.time_ms = stretch(column.time_ms);
  const std::string long_score = file("long.json", score_to_json(long_vowel)).string();
  const std::string output = file("out.wav").string();

  struct BarCase {
    std::string score;
    bool err_is_terminal;
    bool drawn;
  };
  for (const BarCase& c : {BarCase{long_score, true, true}, BarCase{long_score, false, false},
                           BarCase{steady_vowel_score.string(), true, false}}) {
    const char* const argv[] = {"tractus", "synth", c.score.c_str(), "-o", output.c_str()};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_tractus(5, argv, out, err, c.err_is_terminal), 0) << err.str();
    EXPECT_TRUE(out.str().empty());
    if (c.drawn) {
      EXPECT_THAT(err.str(), HasSubstr("] 100%  4.0 of 4.0 s\n"));
    } else {
      EXPECT_TRUE(err.str().empty()) << c.score << ": " << err.str();
    }
  }
}

TEST_F(Tool, SayWritesAScoreThatSynthSaysAlike) {
  const ToolRun said = run({"say", "AA IY", "--vowel-ms", "300", "-o", file("say.wav").string(),
                            "--score-out", file("say.json").string()});
  ASSERT_EQ(said.status, 0) << said.err;
  const Score score = parse_score(contents(folder_ / "say.json"));
  EXPECT_EQ(score.description, "tractus say AA IY");
  ASSERT_EQ(score.area_functions.size(), 4u);
  EXPECT_EQ(score.area_functions.back().time_ms, 600);
  // The score's area functions are those of the presets' analyses.
  const analysis::AnalysisResult aa = core_analysis(preset_input("AA"));
  double volume = 0.0;
  for (const TubeSection& section : aa.area_function)
    volume += double{section.area} * section.length;
  double score_volume = 0.0;
  for (const double area : score.area_functions[0].areas) score_volume += area * score.dx;
  EXPECT_NEAR(score_volume, volume, 0.1 * volume);  // the tract length is the mean of the two

  const Sound say = read_sound(folder_ / "say.wav");
  EXPECT_EQ(say.samples.size(), 6001u);
  ASSERT_EQ(
      run({"synth", (folder_ / "say.json").string(), "-o", file("synth.wav").string()}).status, 0);
  EXPECT_EQ(read_sound(folder_ / "synth.wav").samples, say.samples);
}

TEST_F(Tool, FitReachesTheFormantsOfAPreset) {
  const analysis::AnalysisResult aa = core_analysis(preset_input("AA"));
  const std::string targets = std::to_string(aa.formant_freqs[0]) + "," +
                              std::to_string(aa.formant_freqs[1]) + "," +
                              std::to_string(aa.formant_freqs[2]);
  const ToolRun table = run({"fit", "--formants", targets, "--starts", "4"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_THAT(table.out, HasSubstr("Parameter  Value\nP1"));
  EXPECT_THAT(table.out, HasSubstr("Formant  Target (Hz)  Reached (Hz)  Error (%)\nF1"));
  EXPECT_THAT(table.out, ContainsRegex("\nTract length [0-9.]+ cm, areas [0-9.]+ \\.\\. [0-9.]+ "
                                       "cm\\^2: plausible\n"));

  const ToolRun json = run({"fit", "--formants", targets, "--starts", "4", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json fit = nlohmann::json::parse(json.out);
  ASSERT_EQ(fit["parameters"].size(), 7u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(fit["reached_hz"][k].get<double>(), aa.formant_freqs[k],
                0.05 * aa.formant_freqs[k]);
  }
  // The shape is the assessment of the tract at the parameters found.
  analysis::AnalysisInput found = preset_input("neutral");
  for (int k = 0; k < 7; ++k) found.p3cfg[k] = fit["parameters"][k].get<double>();
  const inversion::ShapeAssessment shape = inversion::assess_shape(core_analysis(found));
  const nlohmann::json& reported = fit["shape"];
  EXPECT_EQ(reported["length_cm"].get<double>(), shape.length);
  EXPECT_EQ(reported["smallest_area_cm2"].get<double>(), shape.smallest_area);
  EXPECT_EQ(reported["largest_area_cm2"].get<double>(), shape.largest_area);
  EXPECT_EQ(reported["at_area_floor"].get<bool>(), shape.at_area_floor);
  EXPECT_EQ(reported["outlines_cross"].get<bool>(), shape.outlines_cross);
  EXPECT_EQ(reported["plausible"].get<bool>(), shape.plausible());
  EXPECT_TRUE(shape.plausible());
}

}  // namespace
}  // namespace tractus::cli
