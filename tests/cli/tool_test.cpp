// The tractus executable run as a user runs it: every command's output and
// exit status, --help, and the errors of bad options, files and inputs; the
// progress bar, which wants a terminal, through the tool run in process.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app.hpp"
#include "json_text.hpp"
#include "tool_fixture.hpp"
#include "tractus/analysis.hpp"
#include "tractus/inversion.hpp"
#include "tractus/presets.hpp"
#include "tractus/score_file.hpp"
#include "tractus/speech_labels.hpp"
#include "tractus/speech_session.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/text_sink.hpp"
#include "tractus/textgrid.hpp"

namespace tractus::cli {
namespace {

using utterance::AreaBreakpoint;
using utterance::Breakpoint;
using utterance::Score;

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// Namespace-scope objects in one source file are initialised in the order they are defined, so
// source_dir has to stand before steady_vowel_score, and that one before vowel_score further down,
// which copies it. The path comes from the TRACTUS_SOURCE_DIR macro, so the tests find the
// examples and the data folder whatever folder they are started from.
const fs::path source_dir(TRACTUS_SOURCE_DIR);
const fs::path steady_vowel_score = source_dir / "examples/scores/steady_vowel.json";

using tool_test::contents;
using tool_test::read_sound;
using tool_test::RunSetup;
using tool_test::Sound;
using tool_test::Tool;
using tool_test::ToolRun;

// The empty command stands for the tool itself: its argument list is just --help and its usage
// line is looked for as "Usage: tractus", while "analyse" gives "analyse --help" and "Usage:
// tractus analyse". The top-level help must also hold "Exit status" and the help of a command
// "Examples:", so a new command belongs in this list and needs an Examples part in its help.
TEST_F(Tool, EveryCommandHasHelp) {
  for (const std::string command : {"", "analyse", "synth", "say", "fit", "copy", "serve"}) {
    std::vector<std::string> arguments;
    if (!command.empty()) arguments.push_back(command);
    arguments.push_back("--help");
    const ToolRun help = run(arguments);
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_THAT(help.out, HasSubstr("Usage: tractus" + (command.empty() ? "" : " " + command)));
    EXPECT_THAT(help.out, HasSubstr(command.empty() ? "Exit status" : "Examples:")) << command;
  }
  // Compared whole, line end included, so a change of the version number or one more word on
  // stdout fails here.
  EXPECT_EQ(run({"--version"}).out, "tractus 0.1.0\n");
}

// One row of the failure table. The name becomes the last part of the test's name, so it has to be
// unique in the table and made of letters, digits and underscores, as GoogleTest asks. In the
// arguments a leading @ stands for the test's own folder, which is not known yet when the table is
// written. The message needs to match a part of stderr, not the whole of it.
struct Failure {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  const char* message;  // part of stderr
};

// GoogleTest finds this overload by the argument's type when it prints a parameter. Without it a
// failing case would be shown as the raw bytes of the struct, since Failure has no stream
// operator.
void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

// Joins the fixture, which gives run(), file() and folder_, with the parameter interface, which
// gives GetParam(). The test name then holds a slash before the case name, and SetUp() turns that
// into a dash so that the name can serve as a folder name.
class ToolFailure : public Tool, public ::testing::WithParamInterface<Failure> {};

// Each case makes the whole set of input files anew in its own folder, then runs the tool once, so
// cases do not depend on each other or on their order. A file added here for one case is present
// in all the others, and must therefore not take the name of an output checked at the end or of a
// file that a case expects to be missing.
TEST_P(ToolFailure, GivesItsExitStatusAndSaysWhy) {
  // Files the cases name: a malformed score, a score the synthesis refuses
  // (time going back), and a data folder without model files.
  std::string refused = contents(steady_vowel_score);
  // Changes the first breakpoint at 500 ms to -500 ms, which puts it before its predecessor; the
  // table expects it to be reported as TAg0 column 4, that is TAg0[3]. If the example score no
  // longer held this text, find() would return npos and replace() would throw std::out_of_range,
  // so the test would fail rather than go on with an unchanged score.
  refused.replace(refused.find("[500,"), 5, "[-500,");
  file("malformed.json", "{\"nss\": 17, \"dx\": 1,}");
  file("refused.json", refused);
  // A data folder that exists but is empty gets past the check for a data/ folder, which ends with
  // status 2. The failure then comes from the first file a command wants: say stops at the presets
  // with status 3, while analyse --params and fit stop at a model file with status 4.
  fs::create_directories(folder_ / "empty/data");
  // A number beyond the double range, in a score and in the presets; a score
  // with no glottal track.
  std::string overflow = contents(steady_vowel_score);
  const std::size_t dx = overflow.find("\"dx\": ") + 6;
  overflow.replace(dx, overflow.find(',', dx) - dx, "1e400");
  file("overflow.json", overflow);
  fs::create_directories(folder_ / "overflow/data");
  file("overflow/data/presets.json", "{\n  \"AA\": [0, 0, 0, 0, 0, 0, -1e400, 0]\n}\n");
  // Edited as a Score and written back, so the file stays well-formed and what is wrong with it is
  // just that both glottal tracks are empty. The case expects status 3, a bad input file, and not
  // 4, which a refusal by the synthesis gives.
  Score unvoiced = utterance::read_score(contents(steady_vowel_score));
  unvoiced.TAg0.clear();
  unvoiced.TAgP.clear();
  file("unvoiced.json", utterance::write_score(unvoiced));
  // Sections of 1e10 cm: the network diverges.
  Score unstable = utterance::read_score(contents(steady_vowel_score));
  // The score is well formed and its numbers are finite, so reading it succeeds and the failure
  // comes out of the computation itself, with status 4. The expected message ends at "t = "
  // because the time at which it diverges is left open.
  unstable.dx = 1e10;
  file("unstable.json", utterance::write_score(unstable));
  // Two data folders that each stop one step further on. With the presets alone, say fails for
  // want of the phoneme table; with presets and phonemes it can take phonemes, but --text fails
  // for want of the pronouncing dictionary. Each case can so name the one file it misses.
  fs::create_directories(folder_ / "presets_only/data");
  fs::copy_file(fs::path(TRACTUS_SOURCE_DIR) / "data/presets.json",
                folder_ / "presets_only/data/presets.json");
  fs::create_directories(folder_ / "presets_and_phonemes/data");
  for (const char* name : {"data/presets.json", "data/phonemes.json"}) {
    fs::copy_file(fs::path(TRACTUS_SOURCE_DIR) / name, folder_ / "presets_and_phonemes" / name);
  }
  // Tube files: a line with one number, a word for a number, a closed end.
  file("one_number.txt", "# length area\n1.0 2.0\n\n1.0\n");
  file("word.txt", "1.0 2.0\n1.0 2.0 # fine\n1,0 2.0\n");
  file("no_area_function.json", "{\"formants\": {}}");
  file("tube.txt", "1.0 2.0\n1.0 2.0\n");
  file("tube.svg", "1.0 2.0\n1.0 2.0\n");
  // Track files: a row short of a field, a header without F3.
  file("short_row.csv", "time,F1,F2,F3\n0,700,1200,2600\n0.01,700,1200\n");
  file("no_f3.csv", "time,F1,F2\n0,700,1200\n");

  std::vector<std::string> arguments;
  for (const std::string& word : GetParam().arguments) {
    // Puts the test's folder in the place of a leading @: "@none/out.wav" becomes none/out.wav
    // inside folder_. Words without it are passed on unchanged, as are those with an @ further in.
    // An argument that truly starts with @ cannot be written in this table.
    arguments.push_back(word.starts_with("@") ? (folder_ / word.substr(1)).string() : word);
  }
  const ToolRun failed = run(arguments);
  EXPECT_EQ(failed.status, GetParam().status) << failed.err;
  EXPECT_THAT(failed.err, HasSubstr(GetParam().message));
  // A failing run must leave stdout empty, so that a script reading it does not take half a result
  // for a whole one; the reason goes to stderr.
  EXPECT_TRUE(failed.out.empty()) << failed.out;
  // The outputs that the cases name are looked for after every case, also after those that do not
  // ask for them. Some cases give out.wav as the file for --score-out, so this check covers scores
  // as well as sounds. A case that names a new output file needs a check added here.
  EXPECT_FALSE(fs::exists(folder_ / "out.wav"));
  EXPECT_FALSE(fs::exists(folder_ / "out.json"));
  EXPECT_FALSE(fs::exists(folder_ / "out.TextGrid"));
  EXPECT_FALSE(fs::exists(folder_ / "out.tsv"));
}

// The path as a string, since the argument lists in the table hold strings. It is defined after
// steady_vowel_score because it is initialised from it.
const std::string vowel_score = steady_vowel_score.string();

// Makes inputs that would be too long to write out. "AA P " is five bytes, so 20000 copies give an
// argument of 100000 bytes, small enough for a command line yet 1.5 hours of speech by the tool's
// count. A count of zero or less gives an empty string.
std::string repeated(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// The statuses follow one scheme: 2 for a command line that cannot be obeyed, bad text and
// phonemes included, 3 for an input file that is missing or malformed, 4 for a computation that
// refuses its input, and 5 for an output that cannot be written. A new case should be placed by
// that scheme. The last argument takes the test name from the row, so a failing case can be run
// alone with a filter on its name.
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
                "analysis refused: Impossible to open the input file.\nNo data folder holds "
                "data/specdata/trelm_spec.dat (folders tried: "},
        Failure{"missing_score", {"synth", "@missing.json", "-o", "@out.wav"}, 3, "cannot read"},
        Failure{"malformed_score",
                {"synth", "@malformed.json", "-o", "@out.wav"},
                3,
                "malformed.json: parse error at line 1"},
        Failure{"refused_synthesis",
                {"synth", "@refused.json", "-o", "@out.wav"},
                4,
                "synthesis refused: TAg0 column 4: time is not a finite number"},
        Failure{"refused_synthesis_in_score_terms",
                {"synth", "@refused.json", "-o", "@out.wav"},
                4,
                "(TAg0 column 4 is TAg0[3] of the score)"},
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
        Failure{"say_unknown_phoneme",
                {"say", "AA XX", "-o", "@out.wav"},
                2,
                "unknown phoneme 'XX' at position 2; known phonemes: AA AE"},
        Failure{"say_short_vowel",
                {"say", "AA", "--vowel-ms", "5", "-o", "@out.wav"},
                2,
                "time per vowel"},
        Failure{"say_nasalised_consonant",
                {"say", "AA M~", "-o", "@out.wav", "--score-out", "@out.json"},
                2,
                "'M~' at position 2: only vowels and diphthongs are nasalised"},
        Failure{"say_empty_text", {"say", " ", "-o", "@out.wav"}, 2, "the text is empty"},
        Failure{"say_bad_duration",
                {"say", "AA:long IY", "-o", "@out.wav", "--score-out", "@out.json"},
                2,
                "malformed duration 'AA:long' at position 1"},
        Failure{"say_f0_out_of_range",
                {"say", "AA", "--f0", "0:120,500:1200", "-o", "@out.wav"},
                2,
                "'500:1200' (breakpoint 2) lies outside 40 to 1000 Hz"},
        Failure{"say_f0_past_an_hour",
                {"say", "AA", "--f0", "0:100,1e12:100", "-o", "@out.wav"},
                2,
                "F0 breakpoint '1e12:100' (breakpoint 2) lies past one hour (3600000 ms)"},
        // Refused as a text before the score is built, whatever phonemes
        // make it so long.
        Failure{"say_longer_than_an_hour",
                {"say", repeated("AA P ", 20000), "-o", "@out.wav"},
                2,
                "the text would last 1.5 hours; one call says at most 1 hour"},
        Failure{"say_malformed_f0",
                {"say", "AA", "--f0", "0:120;500:100", "-o", "@out.wav"},
                2,
                "malformed F0 breakpoint"},
        Failure{"say_unknown_voice",
                {"say", "AA", "--voice", "husky", "-o", "@out.wav"},
                2,
                "unknown voice 'husky'; known voices: breathy, modal, pressed"},
        Failure{"say_tempo_zero", {"say", "AA", "--tempo", "0", "-o", "@out.wav"}, 2, "tempo"},
        // Bad English text: refused with its place, nothing written. (A
        // megabyte exceeds what a command line may hold; 100 kB does too
        // much for the reader.)
        Failure{"say_text_too_long",
                {"say", "--text", std::string(100000, 'a'), "-o", "@out.wav", "--textgrid",
                 "@out.TextGrid"},
                2,
                "the text has 100000 bytes; at most 16384 are read"},
        Failure{"say_text_control_character",
                {"say", "--text", "ring \a bell", "-o", "@out.wav", "--labels", "@out.tsv"},
                2,
                "control character U+0007 at character 6"},
        Failure{"say_text_long_word",
                {"say", "--text", "a " + std::string(500, 'x'), "-o", "@out.wav"},
                2,
                "the word at character 3 has 500 letters; at most 50 are read"},
        Failure{"say_text_unknown_punctuation",
                {"say", "--text", "one # two", "-o", "@out.wav", "--score-out", "@out.json"},
                2,
                "the character '#' (U+0023) at character 5 is not read"},
        Failure{"say_text_empty",
                {"say", "--text", "", "-o", "@out.wav", "--textgrid", "@out.TextGrid"},
                2,
                "no word to say"},
        Failure{"say_text_and_phonemes",
                {"say", "AA", "--text", "Hello.", "-o", "@out.wav"},
                2,
                "excludes"},
        Failure{"say_text_with_vowel_ms",
                {"say", "--text", "Hello.", "--vowel-ms", "200", "-o", "@out.wav"},
                2,
                "the time per vowel is for phonemes"},
        Failure{"say_text_without_dictionary",
                {"--data", "@presets_and_phonemes", "say", "--text", "Hello.", "-o", "@out.wav"},
                3,
                "data/english/cmudict.txt"},
        Failure{"say_phonemes_missing",
                {"--data", "@presets_only", "say", "AA", "-o", "@out.wav"},
                3,
                "no data/phonemes.json"},
        Failure{"fit_without_targets", {"fit"}, 2, "--formants is required"},
        Failure{"fit_descending", {"fit", "--formants", "700,600,2600"}, 4, "fit refused"},
        Failure{"fit_model_file_missing",
                {"fit", "--data", "@empty", "--formants", "700,1200,2600"},
                4,
                "analysis refused: Impossible to open the input file.\nNo data folder holds "
                "data/specdata/trelm_spec.dat (folders tried: "},
        // Numbers are decimal, and ranges are said in words.
        Failure{"fit_no_starts",
                {"fit", "--formants", "700,1200,2600", "--starts", "0"},
                2,
                "--starts: the start count must be a whole number from 1 to 1000\n"},
        Failure{"fit_too_many_starts",
                {"fit", "--formants", "700,1200,2600", "--starts", "1001"},
                2,
                "from 1 to 1000"},
        Failure{"fit_starts_hexadecimal",
                {"fit", "--formants", "700,1200,2600", "--starts", "0x10"},
                2,
                "from 1 to 1000"},
        Failure{"fit_formants_hexadecimal_float",
                {"fit", "--formants", "0x1.5ep9,1200,2600"},
                2,
                "'0x1.5ep9' is not a decimal number"},
        Failure{"params_hexadecimal",
                {"analyse", "--params", "0x10,0,0,0,0,0,0"},
                2,
                "--params: '0x10' is not a decimal number"},
        Failure{"tractcfg_binary",
                {"analyse", "--preset", "AA", "--tractcfg", "1,1,0,0b1"},
                2,
                "'0b1' is not a decimal number"},
        Failure{"phycons_infinite",
                {"analyse", "--preset", "AA", "--phycons", "inf,35000,1600,1.5,300000"},
                2,
                "'inf' is not a decimal number"},
        Failure{"nasal_area_hexadecimal",
                {"analyse", "--preset", "AA", "--nasal-area", "0x1"},
                2,
                "'0x1' is not a decimal number"},
        Failure{"rate_hexadecimal",
                {"synth", vowel_score, "-o", "@out.wav", "--rate", "0x2710"},
                2,
                "'0x2710' is not a decimal number"},
        Failure{"sections_octal",
                {"say", "AA", "-o", "@out.wav", "--sections", "0o21"},
                2,
                "'0o21' is not a decimal number"},
        Failure{"vowel_ms_hexadecimal",
                {"say", "AA", "-o", "@out.wav", "--vowel-ms", "0x200"},
                2,
                "'0x200' is not a decimal number"},
        // Files that hold a number beyond the double range are malformed.
        Failure{"score_number_overflow",
                {"synth", "@overflow.json", "-o", "@out.wav"},
                3,
                "overflow.json: value at line 4, column 9: number overflow parsing '1e400'"},
        Failure{"presets_number_overflow",
                {"--data", "@overflow", "say", "AA", "-o", "@out.wav"},
                3,
                "presets.json: value at line 2, column 28: number overflow parsing '-1e400'"},
        Failure{"tube_line_with_one_number",
                {"analyse", "--areas", "@one_number.txt"},
                3,
                "one_number.txt: line 4: a section is two numbers, \"length_cm area_cm2\"; "
                "this line has 1"},
        Failure{"tube_word_for_number",
                {"analyse", "--areas", "@word.txt"},
                3,
                "word.txt: line 3: the length '1,0' is not a decimal number"},
        Failure{"tube_json_without_area_function",
                {"analyse", "--areas", "@no_area_function.json"},
                3,
                "holds no \"area_function\""},
        Failure{"tube_missing_file", {"analyse", "--areas", "@none.txt"}, 3, "none.txt"},
        Failure{"tube_with_preset",
                {"analyse", "--areas", "@tube.txt", "--preset", "AA"},
                2,
                "excludes"},
        Failure{"tube_plot_extension",
                {"analyse", "--areas", "@tube.txt", "--plot", "@out.jpg"},
                2,
                "must end in .png or .svg"},
        Failure{"tube_plot_over_its_tube",
                {"analyse", "--areas", "@tube.svg", "--plot", "@tube.svg"},
                2,
                "is --areas, which the command reads"},
        Failure{
            "tube_coupling_past_the_lips",
            {"analyse", "--areas", "@tube.txt", "--tractcfg", "1,1,1,0", "--coupling-section", "2"},
            2,
            "the nasal branch joins after section 1 to 1 of this tube"},
        Failure{"grid_without_tube",
                {"analyse", "--preset", "AA", "--grid", "100,500,10"},
                2,
                "--grid requires --areas"},
        Failure{"tube_grid_backwards",
                {"analyse", "--areas", "@tube.txt", "--grid", "500,100,10"},
                2,
                "--grid: a frequency grid needs 0 < first <= last"},
        Failure{"track_short_row",
                {"fit", "--track", "@short_row.csv", "--score-out", "@out.wav"},
                3,
                "short_row.csv: line 3: the row has 3 fields; the header asks for at least 4"},
        Failure{"track_without_f3", {"fit", "--track", "@no_f3.csv"}, 3, "line 1: the header"},
        Failure{"track_and_formants",
                {"fit", "--track", "@no_f3.csv", "--formants", "700,1200,2600"},
                2,
                "excludes"},
        Failure{"score_out_without_track",
                {"fit", "--formants", "700,1200,2600", "--score-out", "@out.wav"},
                2,
                "requires --track"},
        Failure{"score_without_glottal_track",
                {"synth", "@unvoiced.json", "-o", "@out.wav"},
                3,
                "unvoiced.json: TAg0 and TAgP are both empty"},
        Failure{"score_unstable",
                {"synth", "@unstable.json", "-o", "@out.wav"},
                4,
                "synthesis refused: the synthesis became unstable at t = "}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Runs the library inside the test process on the same data folder, which gives the numbers the
// tool's output is held against. A fresh Analysis is made per call, so one test's calls do not
// lean on another's state, and the text it would write goes to a sink that is not looked at.
analysis::AnalysisResult core_analysis(const analysis::AnalysisInput& input) {
  analysis::Analysis analysis({source_dir});
  NullSink sink;
  return analysis.analyse(input, sink, sink);
}

// The preset's analysis with the default switches and constants.
analysis::AnalysisInput preset_input(const std::string& name) {
  // The preset gives the last member alone, the tract parameters. The switches 1,1,0,0 and the
  // five constants are repeated here by hand and have to match what the tool uses when --tractcfg
  // and --phycons are not given; if those defaults change, the comparisons built on this function
  // fail.
  const utterance::PresetTable presets = utterance::PresetTable::parse(
      read_text_file((source_dir / "data/presets.json").string(), files::FileKind::data));
  return {{1, 1, 0, 0}, {0.00114, 35000, 1600, 1.5, 300000}, presets.find(name)};
}

// The area function that --json writes, analysed as a tube, gives the
// preset's formants; so does the same tube as text.
TEST_F(Tool, AreaFunctionReadBackGivesThePresetsFormants) {
  // The JSON of this first run serves twice: saved as aa.json it is an input, and parsed it gives
  // the formants expected of each later run. The tool is compared with itself here, through the
  // file, and not with the core.
  const ToolRun preset = run({"analyse", "--preset", "AA", "--json"});
  ASSERT_EQ(preset.status, 0) << preset.err;
  file("aa.json", preset.out);
  const nlohmann::json expected = nlohmann::json::parse(preset.out);
  std::string text = "# AA, glottis first\n";
  // The numbers are written by the JSON library's dump(), which prints a double so that it reads
  // back as the same value. std::to_string would cut them to six decimals and make the text tube a
  // slightly different one. The trailing comment on each line also tries the reader's handling of
  // comments.
  for (std::size_t j = 0; j < expected["area_function"]["areas_cm2"].size(); ++j) {
    text += nlohmann::json(expected["area_function"]["lengths_cm"][j]).dump() + " " +
            nlohmann::json(expected["area_function"]["areas_cm2"][j]).dump() + "  # section\n";
  }
  file("aa.txt", text);
  // The order matters: tube.json does not exist until the first pass has written it. The second
  // pass overwrites it with the analysis of aa.txt, and the third reads that, so the last pass
  // checks a tube that went through preset, text and tube analysis in turn.
  for (const char* tube : {"aa.json", "aa.txt", "tube.json"}) {
    const ToolRun analysed = run({"analyse", "--areas", (folder_ / tube).string(), "--json"});
    ASSERT_EQ(analysed.status, 0) << analysed.err;
    // What a tube analysis writes reads back as a tube too.
    file("tube.json", analysed.out);
    const nlohmann::json json = nlohmann::json::parse(analysed.out);
    const auto reached = json["formants"]["frequencies_hz"].get<std::vector<double>>();
    const auto wanted = expected["formants"]["frequencies_hz"].get<std::vector<double>>();
    // The sizes are asserted first because the loop below indexes both lists by the expected
    // length; a missing formant would otherwise be read past the end. The tolerance of 0.5 Hz is
    // absolute and the same for each formant.
    ASSERT_EQ(reached.size(), wanted.size()) << tube;
    for (std::size_t k = 0; k < wanted.size(); ++k) EXPECT_NEAR(reached[k], wanted[k], 0.5) << tube;
    // Phases and levels describe the same frequencies, so the two lists must be of one length for
    // a reader to pair them.
    EXPECT_EQ(json["transfer_function"]["phases_rad"].size(),
              json["transfer_function"]["levels_db"].size());
  }
}

// A target out of reach is fitted with warnings on stderr and in the JSON;
// one within reach without any.
TEST_F(Tool, FitWarnsWhenTheTargetsAreOutOfReach) {
  // Missing the targets is no failure: the status stays 0 and the shortfall is told as warnings.
  // Two starts are enough for this, as the targets cannot be met however long the search is.
  const ToolRun far = run({"fit", "--formants", "860,2050,2850", "--starts", "2", "--json"});
  ASSERT_EQ(far.status, 0) << far.err;
  const nlohmann::json fit = nlohmann::json::parse(far.out);
  ASSERT_FALSE(fit["warnings"].empty());
  for (const auto& warning : fit["warnings"]) {
    // Each warning of the JSON has to appear word for word on stderr behind the command's name, so
    // the two texts must come from one source. The JSON on stdout still parses, which shows that
    // the warnings are not mixed into it.
    EXPECT_THAT(far.err, HasSubstr("tractus fit: warning: " + warning.get<std::string>()));
  }
  EXPECT_THAT(far.err, ContainsRegex("F[123] misses its target by"));
  // Index 5 is the sixth name, the same place that lip_protrusion has in the header of the track
  // CSV tested below. The order of the names is a part of the output format.
  EXPECT_EQ(fit["parameter_names"][5], "lip_protrusion");
  const ToolRun near = run({"fit", "--formants", "700,1200,2600", "--json"});
  ASSERT_EQ(near.status, 0) << near.err;
  EXPECT_TRUE(nlohmann::json::parse(near.out)["warnings"].empty());
  // With nothing to warn about, stderr stays empty altogether, so a caller may take text there as
  // a sign that something needs attention.
  EXPECT_EQ(near.err, "");
}

// A Praat table of a glide, fitted frame by frame: the CSV holds every
// defined frame with named columns, and the score it writes synthesises.
TEST_F(Tool, TrackFitWritesTheParameterTrackAndAScore) {
  std::string table = "time(s)\tnformants\tF1(Hz)\tB1(Hz)\tF2(Hz)\tB2(Hz)\tF3(Hz)\n";
  for (int k = 0; k < 6; ++k) {
    table += std::to_string(0.01 * k) + "\t3\t" + std::to_string(700 - 20 * k) + "\t80\t" +
             std::to_string(1200 + 60 * k) + "\t90\t" + (k == 2 ? "--undefined--" : "2600") + "\n";
  }
  const fs::path track = file("track.txt", table);
  const fs::path score = folder_ / "track.json";
  const ToolRun fitted = run({"fit", "--track", track.string(), "--score-out", score.string()});
  ASSERT_EQ(fitted.status, 0) << fitted.err;
  EXPECT_THAT(fitted.err,
              HasSubstr("left out 1 frames with an undefined time or formant (lines 4)"));
  std::istringstream lines(fitted.out);
  std::string header;
  std::getline(lines, header);
  // The column names and their order are compared whole, because scripts read this table by them.
  // Adding, renaming or moving a column fails here.
  EXPECT_EQ(header,
            "time_s,jaw,tongue_body,tongue_shape,tongue_tip,lip_height,lip_protrusion,"
            "larynx_height,F1_target_hz,F1_hz,F2_target_hz,F2_hz,F3_target_hz,F3_hz,warnings");
  int rows = 0;
  // std::getline drops the line end, so the $ in the pattern is the end of the row and the last
  // column, the number of warnings, must be exactly 0 after its comma.
  for (std::string row; std::getline(lines, row);) {
    EXPECT_THAT(row, ContainsRegex(",0$")) << "a frame within reach needs no warning: " << row;
    ++rows;
  }
  EXPECT_EQ(rows, 5);
  const ToolRun json = run({"fit", "--track", track.string(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json frames = nlohmann::json::parse(json.out);
  EXPECT_EQ(frames["parameter_names"][0], "jaw");
  ASSERT_EQ(frames["frames"].size(), 5u);
  // Five frames are left once the undefined one is out, so index 4 holds the frame with k = 5, at
  // 0.05 s. The frames after the gap keep their own times and are not moved up to close it.
  EXPECT_EQ(frames["frames"][4]["time_s"].get<double>(), 0.05);
  EXPECT_TRUE(frames["frames"][4]["warnings"].empty());
  const Score written = utterance::read_score(contents(score));
  // The score has one area function per fitted frame; the frame left out does not leave an empty
  // one behind.
  EXPECT_EQ(written.area_functions.size(), 5u);
  // file() with no text just joins the name to the folder and creates nothing, so the track.wav
  // read afterwards can only have come from the tool. The same holds for the other output names
  // made this way.
  const ToolRun synthesised = run({"synth", score.string(), "-o", file("track.wav").string()});
  EXPECT_EQ(synthesised.status, 0) << synthesised.err;
  // The frames span 50 ms, and the ramps tested below add 50 ms before and 50 ms after, which
  // makes about 1500 samples at synth's 10000 Hz. A thousand is a loose lower bound that a sound
  // without its ramps, about 500 samples, would miss.
  EXPECT_GT(read_sound(folder_ / "track.wav").samples.size(), 1000u);
}

// A track in milliseconds gives the score of the same track in seconds; a
// track whose score the synthesis would refuse is refused before the fit,
// and no score is written.
TEST_F(Tool, TrackScoresKeepTheTrackTimeAndAreSynthesisable) {
  // The two tables hold the same three frames; they differ in the name of the time column and in
  // its unit, 0, 10 and 20 against 0, 0.01 and 0.02.
  const fs::path in_ms = file("ms.csv",
                              "time_ms,F1,F2,F3\n0,700,1200,2600\n10,690,1230,2600\n"
                              "20,680,1260,2600\n");
  const fs::path in_s = file("s.csv",
                             "time,F1,F2,F3\n0,700,1200,2600\n0.01,690,1230,2600\n"
                             "0.02,680,1260,2600\n");
  const fs::path score = folder_ / "ms.json";
  ASSERT_EQ(run({"fit", "--track", in_ms.string(), "--score-out", score.string()}).status, 0);
  const Score written = utterance::read_score(contents(score));
  ASSERT_EQ(written.area_functions.size(), 3u);
  EXPECT_EQ(written.area_functions.back().time_ms, 70.0);  // after the 50 ms voicing ramp
  // The voicing ramp is on both sides: 50 ms before the first frame, 20 ms of track, then 50 ms
  // after the last frame make 120 ms. The time is compared exactly, so the change from seconds to
  // milliseconds must not leave a rounding error.
  EXPECT_EQ(written.TAg0.back().time_ms, 120.0);
  const ToolRun in_seconds = run({"fit", "--track", in_s.string()});
  // The table gives its times in seconds whatever the unit of the input, so both runs must print
  // the same bytes.
  EXPECT_EQ(run({"fit", "--track", in_ms.string()}).out, in_seconds.out);

  // Tracks that can be fitted but not synthesised. In the first, the two frames are 1e-08 s apart,
  // a ten-thousandth of a sample at 10000 Hz, so they would share one sample. In the second, the
  // last frame lies at 1e9 s, far past the 3600 s that one synthesis makes.
  struct Refused {
    const char* table;
    const char* message;
  };
  for (const Refused& c :
       {Refused{"time,F1,F2,F3\n0,700,1200,2600\n0.00000001,690,1230,2600\n",
                "frames 1 and 2 of the track (at 0 s and 1e-08 s) fall on one sample"},
        Refused{"time,F1,F2,F3\n0,700,1200,2600\n1e9,690,1230,2600\n",
                "would last 1e+09 s (its frames and the voicing ramps); one synthesis makes at "
                "most 3600 s"}}) {
    const fs::path track = file("refused.csv", c.table);
    const ToolRun refused =
        run({"fit", "--track", track.string(), "--score-out", (folder_ / "r.json").string()});
    // Status 4 and not 3: the file itself reads well, and it is the score asked for that cannot be
    // made. That is also why the same track without --score-out must succeed at the end of the
    // loop.
    EXPECT_EQ(refused.status, 4) << refused.err;
    EXPECT_THAT(refused.err, HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(folder_ / "r.json"));
    // Without a score the fit has nothing to refuse.
    EXPECT_EQ(run({"fit", "--track", track.string()}).status, 0);
  }
}

// Values other than the defaults are given for the switches, the first two constants and the nasal
// area, so an option that was read but not passed on would show up as a difference. The parameters
// are joined to their option with an equals sign because the list starts with a minus, which could
// otherwise be read as the start of another option.
TEST_F(Tool, AnalyseJsonIsTheCoreResult) {
  const ToolRun analysed =
      run({"analyse", "--params=-1,-2.5,1.5,0,0,-1,0", "--nasal-area", "0.3", "--tractcfg",
           "1,1,1,0", "--phycons", "0.0012,35400,1600,1.5,300000", "--json"});
  ASSERT_EQ(analysed.status, 0) << analysed.err;
  EXPECT_TRUE(analysed.err.empty()) << analysed.err;
  const nlohmann::json json = nlohmann::json::parse(analysed.out);

  // The same input as on the command line, in the order switches, constants, parameters. The value
  // of --nasal-area becomes the eighth parameter, after the seven of --params.
  const analysis::AnalysisInput input{
      {1, 1, 1, 0}, {0.0012, 35400, 1600, 1.5, 300000}, {-1, -2.5, 1.5, 0, 0, -1, 0, 0.3}};
  const analysis::AnalysisResult core = core_analysis(input);
  EXPECT_EQ(json["p3cfg"].get<std::vector<double>>(),
            std::vector<double>(input.p3cfg.begin(), input.p3cfg.end()));
  // The core holds these lists as float, while JSON numbers are read as double. Going back to
  // float allows an exact comparison of whole lists, with no tolerance; it works because a float
  // widened to double and narrowed again is unchanged.
  const auto floats = [](const nlohmann::json& list) {
    std::vector<float> values;
    for (const auto& v : list) values.push_back(static_cast<float>(v.get<double>()));
    return values;
  };
  // Areas and lengths are compared with EXPECT_EQ too, so the JSON has to carry them at full
  // precision. A version rounded for readability would fail.
  for (int j = 0; j < analysis::area_function_size; ++j) {
    EXPECT_EQ(json["area_function"]["areas_cm2"][j].get<double>(), core.area_function[j].area);
    EXPECT_EQ(json["area_function"]["lengths_cm"][j].get<double>(), core.area_function[j].length);
  }
  EXPECT_EQ(floats(json["transfer_function"]["levels_db"]), core.levels);
  EXPECT_EQ(floats(json["formants"]["frequencies_hz"]), core.formant_freqs);
  EXPECT_EQ(floats(json["formants"]["bandwidths_hz"]), core.bandwidths);
  EXPECT_EQ(floats(json["formants"]["amplitudes_db"]), core.amplitudes);
  EXPECT_EQ(json["outline"]["point_count"].get<int>(), core.outline_point_count);
  // One point stands for the whole outline here: the first number of the fourth pair must be the x
  // of the core's fourth point, which settles the order of points and of coordinates.
  EXPECT_EQ(json["outline"]["inner"][3][0].get<double>(), core.inner_outline[3].x);
  EXPECT_EQ(json["lips"]["half_height"].get<double>(), core.lip_half_height);
}

// The preset is given in lower case here and in capitals in the traced run below. As both must
// print the same table, this also checks that preset names are found whatever their case.
TEST_F(Tool, AnalyseTablePresetAndTrace) {
  const ToolRun quiet = run({"analyse", "--preset", "aa"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_TRUE(quiet.err.empty()) << quiet.err;
  EXPECT_THAT(quiet.out, HasSubstr("Formant  Frequency (Hz)  Bandwidth (Hz)  Amplitude (dB)\nF1"));
  // The row of F1 shows the core's frequency of the preset's shape.
  const analysis::AnalysisInput aa = preset_input("AA");
  const analysis::AnalysisResult core = core_analysis(aa);
  char f1[32];
  // Formats the core's first formant as the table does, with one decimal, and looks for that text.
  // Changing the number of decimals in the table means changing this format as well.
  std::snprintf(f1, sizeof f1, "%.1f", static_cast<double>(core.formant_freqs[0]));
  EXPECT_THAT(quiet.out, HasSubstr(f1));

  const ToolRun traced = run({"analyse", "--preset", "AA", "-v"});
  // Tracing must add to stderr and leave stdout as it was, so -v can be used in a pipe.
  EXPECT_EQ(traced.out, quiet.out);
  char first_parameter[64];
  // The trace prints the first parameter with %f, that is with six decimals, so the expected line
  // is built by the same format from the preset's value and includes its line end.
  std::snprintf(first_parameter, sizeof first_parameter, "AMpar[0][%f]\n", aa.p3cfg[0]);
  EXPECT_THAT(traced.err, HasSubstr(first_parameter));
  EXPECT_THAT(traced.err, HasSubstr("Finished calculations.\n"));
}

// The readers' messages end without a line end; on stderr each takes a line
// of its own, before the refusal.
TEST_F(Tool, DataFileMessagesTakeALineEach) {
  // Works on a copy of the data folder, since two of its files are deleted and the one in the
  // source tree is shared by the other tests. The first switch is set to 2, so that the missing
  // radiation table matters and the analysis refuses; the message then names Rad_boundary.
  fs::copy(source_dir / "data", folder_ / "data", fs::copy_options::recursive);
  fs::remove(folder_ / "data/area/Nt.are");
  fs::remove(folder_ / "data/specdata/rad_imp.dat");
  const ToolRun refused = run({"--data", folder_.string(), "analyse", "--params", "0,0,0,0,0,0,0",
                               "--tractcfg", "2,1,0,0"});
  EXPECT_EQ(refused.status, 4);
  // rfind() with position 0 can match at the start alone, so this is a starts-with check: nothing
  // may come before the first message, and the three lines must follow each other directly. What
  // comes after the expected text is left open.
  EXPECT_EQ(refused.err.rfind("Could not read file [data/area/Nt.are]\n"
                              "Could not read file [data/specdata/rad_imp.dat]\n"
                              "tractus: error: analysis refused: Rad_boundary is 2",
                              0),
            0u)
      << refused.err;
}

// A tube of its own sections is drawn as a shape is, but for the outline
// it does not have; the formants still go to stdout.
TEST_F(Tool, AnalyseAreasPlotsTheTube) {
  // Two sections of 8.5 cm, together 17 cm, given as text with a comment line first. No preset or
  // parameters are involved, so there is no mid-sagittal shape to draw.
  const fs::path tube = file("tube.txt", "# length area\n8.5 1.0\n8.5 7.0\n");
  const fs::path picture = folder_ / "tube.svg";
  const ToolRun plotted = run({"analyse", "--areas", tube.string(), "--plot", picture.string()});
  ASSERT_EQ(plotted.status, 0) << plotted.err;
  EXPECT_THAT(plotted.out, HasSubstr("F1 "));
  const std::string drawn = contents(picture);
  EXPECT_THAT(drawn, HasSubstr("Area function"));
  EXPECT_THAT(drawn, HasSubstr("Transfer function"));
  EXPECT_THAT(drawn, HasSubstr("F2"));
  // A tube has areas and lengths but no outline, so its panel must be left out and not be drawn
  // empty. The headings are searched as plain text, which works because the SVG keeps its labels
  // as text.
  EXPECT_THAT(drawn, Not(HasSubstr("Mid-sagittal outline")));
  const ToolRun with_json = run(
      {"analyse", "--areas", tube.string(), "--json", "--plot", (folder_ / "tube.png").string()});
  ASSERT_EQ(with_json.status, 0) << with_json.err;
  EXPECT_TRUE(nlohmann::json::accept(with_json.out));
  // A PNG file starts with the byte 0x89 followed by the letters PNG, so the three characters from
  // index 1 tell that the extension chose the format.
  EXPECT_EQ(contents(folder_ / "tube.png").substr(1, 3), "PNG");
}

// With --json and --plot together, stdout must still be one valid JSON document, so nothing about
// the picture may be printed there. The second run names a folder that does not exist: the
// arguments are fine and the analysis can be done, so the status is 5, an output that cannot be
// written, and not 2.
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

// A velum track couples the nasal tract of the data folder: the file holds
// the core's samples with that tract; without the file, or with a port
// area below 0, nothing is written. `say` speaks nasals the same way.
TEST_F(Tool, SynthAndSayCoupleTheNasalTractOfTheDataFolder) {
  // The expected samples come from the library, with the nasal tract loaded from the source tree.
  // The tool is run without --data and has to find the same tract by itself. --raw and float keep
  // the samples as computed, so the two signals can be compared for equality; the default output
  // is scaled and rounded to 16 bits.
  const fs::path nasal_score = source_dir / "examples/scores/nasalised_vowel.json";
  const Score score = utterance::read_score(contents(nasal_score));
  ASSERT_FALSE(score.velum.empty());
  const utterance::ScoreMatrices matrices(score, utterance::load_nasal_tract({source_dir}));
  const std::vector<float> core = synthesis::Synthesiser{}.synthesise(matrices.input());
  ASSERT_EQ(run({"synth", nasal_score.string(), "-o", file("nasal.wav").string(), "--raw",
                 "--format", "float"})
                .status,
            0);
  EXPECT_EQ(read_sound(folder_ / "nasal.wav").samples, core);

  fs::copy(source_dir / "data", folder_ / "data", fs::copy_options::recursive);
  // Takes just the nasal tract out of a copied data folder. The nasal score must then fail with
  // status 3, naming the file, while the oral score still works with the same folder, so the tract
  // has to be loaded for scores with a velum track alone.
  fs::remove(folder_ / "data/area/Nt.are");
  const ToolRun no_nose = run(
      {"--data", folder_.string(), "synth", nasal_score.string(), "-o", file("out.wav").string()});
  EXPECT_EQ(no_nose.status, 3);
  EXPECT_THAT(no_nose.err, HasSubstr("no data/area/Nt.are"));
  // The oral score needs no nasal tract.
  EXPECT_EQ(run({"--data", folder_.string(), "synth", steady_vowel_score.string(), "-o",
                 file("oral.wav").string()})
                .status,
            0);

  Score negative = score;
  // Index 3 of the track is reported as column 4, since the core counts columns from 1. The
  // message therefore has to add the score's own name for the place, velum[3], which is what a
  // user finds in the JSON.
  negative.velum[3].value = -0.3;
  const fs::path negative_score = file("negative.json", utterance::write_score(negative));
  const ToolRun refused = run({"synth", negative_score.string(), "-o", file("out.wav").string()});
  EXPECT_EQ(refused.status, 4);
  EXPECT_THAT(refused.err, HasSubstr("velum column 4: port area is not a finite number"));
  EXPECT_THAT(refused.err, HasSubstr("(velum column 4 is velum[3] of the score)"));
  EXPECT_FALSE(fs::exists(folder_ / "out.wav"));

  // For phonemes the velum track is made by say itself: the M between two vowels is enough for the
  // written score to have one.
  const ToolRun said = run(
      {"say", "AA M AA", "-o", file("ama.wav").string(), "--score-out", file("ama.json").string()});
  ASSERT_EQ(said.status, 0) << said.err;
  EXPECT_FALSE(utterance::read_score(contents(folder_ / "ama.json")).velum.empty());
}

// Goes through the three ways synth can write one score: raw floats at the core's rate, the
// default 16-bit file, and another sample rate. The length and samples computed here in process
// are the reference for all three.
TEST_F(Tool, SynthWritesTheScoresSignal) {
  const Score score = utterance::read_score(contents(steady_vowel_score));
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
  // The line gives the length with three decimals. The signal has one sample more than 0.5 s at
  // 10000 Hz, 5001 in all, and 0.5001 s still prints as 0.500.
  EXPECT_EQ(scaled.out, (folder_ / "out.wav").string() + ": 0.500 s at 10000 Hz\n");
  const Sound pcm = read_sound(folder_ / "out.wav");
  EXPECT_EQ(pcm.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_EQ(pcm.samples.size(), length);
  float peak = 0.0f;
  for (const float sample : pcm.samples) peak = std::max(peak, std::abs(sample));
  // The allowance is one step of a 16-bit sample, because the scaled peak is rounded to the
  // nearest step the file can hold.
  EXPECT_NEAR(peak, 0.9f, 1.0f / 32768);

  // Synthesised at the rate of the file: the same duration in samples of
  // 44.1 kHz (one past the last breakpoint's sample).
  ASSERT_EQ(
      run({"synth", steady_vowel_score.string(), "-o", file("cd.wav").string(), "--rate", "44100"})
          .status,
      0);
  const Sound cd = read_sound(folder_ / "cd.wav");
  EXPECT_EQ(cd.info.samplerate, 44100);
  // Takes the last sample off, scales the rest by 44100/10000 = 441/100 and puts it back. For the
  // 500 ms score that is 5000 * 441 / 100 + 1 = 22051 samples. Scaling the full length would count
  // the closing sample 4.41 times.
  EXPECT_EQ(cd.samples.size(), (length - 1) * 441 / 100 + 1);
}

// The bar is drawn on stderr only when it is a terminal, and only for a
// signal long enough to wait for; stdout stays clean either way.
TEST_F(Tool, SynthDrawsTheProgressBarOnATerminalForLongSignals) {
  // Makes a long signal out of the example by moving the breakpoints of the three tracks and of
  // the area functions by one factor. They have to be stretched together, since a track left at
  // 500 ms would no longer match the 4 s of the others.
  Score long_vowel = utterance::read_score(contents(steady_vowel_score));
  const auto stretch = [](double time_ms) { return time_ms * 8; };  // 500 ms into 4 s
  for (auto* track : {&long_vowel.TAg0, &long_vowel.TAgP, &long_vowel.TF0}) {
    for (Breakpoint& b : *track) b.time_ms = stretch(b.time_ms);
  }
  for (AreaBreakpoint& column : long_vowel.area_functions) column.time_ms = stretch(column.time_ms);
  const std::string long_score = file("long.json", utterance::write_score(long_vowel)).string();
  const std::string output = file("out.wav").string();

  // Both conditions are needed for the bar, so each one is taken away in turn: long on a terminal
  // draws, long without a terminal does not, and short on a terminal does not.
  struct BarCase {
    std::string score;
    bool err_is_terminal;
    bool drawn;
  };
  for (const BarCase& c : {BarCase{long_score, true, true}, BarCase{long_score, false, false},
                           BarCase{steady_vowel_score.string(), true, false}}) {
    // run() catches stderr in a file, which is no terminal, so the command is called in process
    // and told through its last argument what stderr is. The count passed with it must stay equal
    // to the six words here. --quiet removes the report line, so stdout has to be empty, and the
    // bar is expected in spite of it.
    const char* const argv[] = {"tractus", "synth",        c.score.c_str(),
                                "-o",      output.c_str(), "--quiet"};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_tractus(6, argv, out, err, c.err_is_terminal), 0) << err.str();
    EXPECT_TRUE(out.str().empty());
    if (c.drawn) {
      EXPECT_THAT(err.str(), HasSubstr("] 100%  4.0 of 4.0 s\n"));
    } else {
      EXPECT_TRUE(err.str().empty()) << c.score << ": " << err.str();
    }
  }
}

// Two vowels of 300 ms and the 80 ms of closing silence make 680 ms. At 22050 Hz that is 14994
// samples and the closing one, 14995, the number expected of the sound below.
TEST_F(Tool, SayWritesAScoreThatSynthSaysAlike) {
  const ToolRun said = run({"say", "AA IY", "--vowel-ms", "300", "-o", file("say.wav").string(),
                            "--score-out", file("say.json").string()});
  ASSERT_EQ(said.status, 0) << said.err;
  const Score score = utterance::read_score(contents(folder_ / "say.json"));
  EXPECT_EQ(score.description, "tractus say AA IY");
  // The two vowels, then 80 ms of silence in which the voice dies away.
  EXPECT_EQ(score.area_functions.back().time_ms, 680);
  // The score's area functions are those of the presets' analyses.
  const analysis::AnalysisResult aa = core_analysis(preset_input("AA"));
  // The analysis gives sections of differing length and the score gives areas at one common length
  // dx, so the areas cannot be compared one by one. The volume of the whole tract does not depend
  // on how it is divided, which makes it the quantity to compare, within a tenth.
  double volume = 0.0;
  for (const TubeSection& section : aa.area_function)
    volume += double{section.area} * section.length;
  double score_volume = 0.0;
  for (const double area : score.area_functions[0].areas) score_volume += area * score.dx;
  EXPECT_NEAR(score_volume, volume, 0.1 * volume);  // the tract length is the mean of the two

  const Sound say = read_sound(folder_ / "say.wav");
  EXPECT_EQ(say.samples.size(), 14995u);  // at say's rate, 22050 Hz
  ASSERT_EQ(run({"synth", (folder_ / "say.json").string(), "-o", file("synth.wav").string(),
                 "--rate", "22050"})
                .status,
            0);
  // Synthesised from the file, the samples must be the very ones say wrote. That holds as long as
  // the score is written with full precision and both runs use the same rate, sample format and
  // scaling, so --rate is given to match say's default of 22050 Hz.
  EXPECT_EQ(read_sound(folder_ / "synth.wav").samples, say.samples);
}

// Gives say a voice, a pitch contour and a tempo at once and asks that the score file carry all of
// it, as synth is run afterwards with none of these options and must produce the same samples.
TEST_F(Tool, SaysAWordWhoseScoreSynthSaysAlike) {
  const ToolRun said =
      run({"say", "HH AH0 L OW1", "--voice", "breathy", "--f0", "0:110,300:130", "--tempo", "1.2",
           "-o", file("hello.wav").string(), "--score-out", file("hello.json").string()});
  ASSERT_EQ(said.status, 0) << said.err;
  const Score score = utterance::read_score(contents(folder_ / "hello.json"));
  EXPECT_EQ(score.description, "tractus say HH AH0 L OW1");
  // The contour "0:110,300:130" must arrive as the first two breakpoints of the F0 track with its
  // values unchanged by voice or tempo.
  EXPECT_EQ(score.TF0.front().value, 110);
  EXPECT_EQ(score.TF0[1].value, 130);
  EXPECT_GT(score.TAg0[2].value, 0.0);  // HH opens the glottis
  const Sound hello = read_sound(folder_ / "hello.wav");
  // The score's end in milliseconds times 22.05 samples per millisecond, rounded, plus the closing
  // sample: adding 1.5 before the cut to a whole number does both. With an end at 680 ms it gives
  // 14994 + 1.5, cut to 14995.
  EXPECT_EQ(hello.samples.size(),
            static_cast<std::size_t>(22.05 * score.TAg0.back().time_ms + 1.5));
  ASSERT_EQ(run({"synth", (folder_ / "hello.json").string(), "-o", file("again.wav").string(),
                 "--rate", "22050"})
                .status,
            0);
  EXPECT_EQ(read_sound(folder_ / "again.wav").samples, hello.samples);
}

// A say or synth that wrote its file says so in one line: the file, its
// length and rate; --quiet keeps it quiet. The phonemes may come as words
// or as --phonemes, not both.
TEST_F(Tool, SayAndSynthSayWhatTheyWrote) {
  // The sound and the score are written over and over under the same two names, so each check has
  // to come before the next run. The expected 0.580 s is 300 and 200 ms of vowels and the 80 ms of
  // closing silence.
  const std::string wav = file("a.wav").string();
  const std::string json = file("a.json").string();
  const ToolRun said = run({"say", "AA:300", "IY:200", "-o", wav, "--score-out", json});
  ASSERT_EQ(said.status, 0) << said.err;
  // The score written in the same run gets no line of its own: the comparison is with the sound's
  // line alone. The score is reported when it is the single output, as the run with --score-out
  // and no -o shows.
  EXPECT_EQ(said.out, wav + ": 0.580 s at 22050 Hz\n");
  EXPECT_TRUE(said.err.empty()) << said.err;
  const ToolRun slow = run({"say", "--phonemes", "AA:300 IY:200", "-o", wav, "--rate", "10000"});
  ASSERT_EQ(slow.status, 0) << slow.err;
  EXPECT_EQ(slow.out, wav + ": 0.580 s at 10000 Hz\n");
  const ToolRun scored = run({"say", "--phonemes", "AA:300 IY:200", "--score-out", json});
  EXPECT_EQ(scored.out, json + ": a score of 0.580 s\n");
  EXPECT_EQ(run({"synth", json, "-o", wav, "--rate", "16000"}).out,
            wav + ": 0.580 s at 16000 Hz\n");
  // Covers the long and the short form of the option, and a sound, a score and synth as what is
  // written. Only the report has to go; the status must still be 0.
  for (const std::vector<std::string>& quiet :
       {std::vector<std::string>{"say", "AA", "-o", wav, "--quiet"},
        std::vector<std::string>{"say", "AA", "--score-out", json, "-q"},
        std::vector<std::string>{"synth", json, "-o", wav, "-q"}}) {
    const ToolRun run_quietly = run(quiet);
    EXPECT_EQ(run_quietly.status, 0) << run_quietly.err;
    EXPECT_TRUE(run_quietly.out.empty()) << run_quietly.out;
  }
  // The words and --phonemes give the same score.
  ASSERT_EQ(run({"say", "AA", "IY,UW", "--score-out", json, "-q"}).status, 0);
  // Read at once, as the next run overwrites the same file. The words came as two arguments, the
  // second with a comma in it, so spaces, commas and separate arguments must all part phonemes
  // alike.
  const Score words = utterance::read_score(contents(json));
  ASSERT_EQ(run({"say", "--phonemes", "AA IY UW", "--score-out", json, "-q"}).status, 0);
  Score option = utterance::read_score(contents(json));
  EXPECT_EQ(option.description, "tractus say AA IY UW");
  // The description records how the phonemes were given and is the one field that may differ.
  // Setting it equal first lets the whole scores be compared, so a field added to Score later is
  // covered too.
  option.description = words.description;
  EXPECT_EQ(option, words);
}

// English text: the sound, its score, its TextGrid and its table as the
// speech session gives them, each written file said in a line.
TEST_F(Tool, SaysATextWithItsLabels) {
  // The expected results come from a speech session in this process with nothing set but the text,
  // so the tool's defaults for voice, speaker, tempo and pitch must be those of a default request.
  const std::string wav = file("hw.wav").string();
  const std::string grid = file("hw.TextGrid").string();
  const std::string table = file("hw.tsv").string();
  const ToolRun said = run({"say", "--text", "Hello, world.", "-o", wav, "--textgrid", grid,
                            "--labels", table, "--score-out", file("hw.json").string()});
  ASSERT_EQ(said.status, 0) << said.err;
  utterance::SpeechSession session({source_dir});
  NullSink sink;
  utterance::SayRequest request;
  request.text = "Hello, world.";
  const utterance::LabelledScore expected = session.labelled_score(request, sink, sink);
  // The order of the lines is fixed: the TextGrid, the label table, then the sound. The score
  // written in the same run is not mentioned. Each of the two words has four phones, eight
  // together.
  EXPECT_EQ(said.out, grid + ": 2 words, 8 phones\n" + table + ": 2 words, 8 phones\n" + wav +
                          ": 1.318 s at 22050 Hz\n");
  EXPECT_EQ(contents(grid), utterance::write_textgrid(utterance::speech_textgrid(expected.labels)));
  EXPECT_EQ(contents(table), utterance::write_label_table(expected.labels));
  // The tool puts its own command into the description, which the session does not, so that field
  // is checked by itself and then made equal before the rest is compared as a whole.
  Score score = utterance::read_score(contents(folder_ / "hw.json"));
  EXPECT_EQ(score.description, "tractus say --text Hello, world.");
  score.description = expected.score.description;
  EXPECT_EQ(score, expected.score);
  // The grid ends where the sound does, within a sample.
  EXPECT_NEAR(static_cast<double>(read_sound(folder_ / "hw.wav").samples.size()) / 22.05,
              expected.labels.end_ms, 0.1);
}

// --print-phonemes alone prints what a text is spoken as and writes
// nothing; those phonemes and that contour speak the same score.
TEST_F(Tool, PrintsThePhonemesOfATextInTheFormsItReads) {
  // The output is expected as two lines, phonemes first and the pitch contour second, each in a
  // form that --phonemes and --f0 take back.
  const ToolRun printed =
      run({"say", "--text", "Is it here?", "--speaker", "female", "--print-phonemes"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  const std::size_t line_end = printed.out.find('\n');
  ASSERT_NE(line_end, std::string::npos);
  const std::string phonemes = printed.out.substr(0, line_end);
  // The length leaves out what comes up to the first line end, that line end, and the final one.
  // For "AB\nCD\n" it is 6 - 2 - 2 = 2, which gives "CD". The next check makes sure that the
  // character dropped at the end was indeed a line end.
  const std::string contour = printed.out.substr(line_end + 1, printed.out.size() - line_end - 2);
  EXPECT_EQ(printed.out.back(), '\n');
  EXPECT_THAT(phonemes, ::testing::StartsWith("IH1:"));
  EXPECT_THAT(contour, ::testing::StartsWith("0:210,"));
  // The fixture's own two capture files are always in the folder, so they are allowed by name and
  // anything else counts as written by the tool. This has to run before the scores below are made
  // in the same folder.
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "stdout.txt" || name == "stderr.txt") << name << " was written";
  }
  const std::string text_json = file("text.json").string();
  const std::string phonemes_json = file("phonemes.json").string();
  ASSERT_EQ(
      run({"say", "--text", "Is it here?", "--speaker", "female", "--score-out", text_json, "-q"})
          .status,
      0);
  // The speaker is given again because the printed lines hold durations and pitch but not who
  // speaks. If the durations were rounded too far in print, the scores compared below would
  // differ.
  ASSERT_EQ(run({"say", "--phonemes", phonemes, "--f0", contour, "--speaker", "female",
                 "--score-out", phonemes_json, "-q"})
                .status,
            0);
  Score from_text = utterance::read_score(contents(text_json));
  const Score from_phonemes = utterance::read_score(contents(phonemes_json));
  from_text.description = from_phonemes.description;
  EXPECT_EQ(from_text, from_phonemes);
  // Phonemes print with the durations the score gives them, and no
  // contour of their own.
  const ToolRun plain = run({"say", "AA1 P AA0:100", "--tempo", "2", "--print-phonemes"});
  // At tempo 2 the durations chosen by the tool are printed as already shortened, while the 100 ms
  // given for AA0 stays 100: a duration given by hand is not changed by the tempo. As the line is
  // the whole output, there is no second line for a contour.
  EXPECT_EQ(plain.out, "AA1:112.5 P:42.5 AA0:100\n");
}

// Phonemes are labelled too: a word for each run between pauses.
TEST_F(Tool, LabelsPhonemesWithAWordPerRunBetweenPauses) {
  // The underscore is a pause and parts the phonemes into two words, numbered 1 and 2 in the last
  // column; the pause has a row of its own and no share in either word. Only the table is asked
  // for, so no sound may appear.
  const std::string table = file("hw.tsv").string();
  ASSERT_EQ(run({"say", "HH AH0 L OW1 _ W ER1 L D", "--labels", table, "-q"}).status, 0);
  const std::string written = contents(table);
  EXPECT_THAT(written, HasSubstr("\tHH AH0 L OW1\t1\n"));
  EXPECT_THAT(written, HasSubstr("\n_\t"));
  EXPECT_THAT(written, HasSubstr("\tW ER1 L D\t2\n"));
  EXPECT_FALSE(fs::exists(folder_ / "hw.wav"));
}

// A score holds its speaker but the nose: synth --speaker couples the
// speaker's nasal tract, so a speaker's nasal score sounds as say spoke it.
TEST_F(Tool, SynthTakesTheSpeakerWhoseNoseTheVelumOpens) {
  const std::string json = file("ama.json").string();
  // Shared by both commands so that the samples are stored as computed. With the default scaling
  // and 16 bits, differences between two signals could be hidden or added by the conversion.
  const std::vector<std::string> raw{"--raw", "--format", "float", "-q"};
  std::vector<std::string> say{
      "say", "AA M AA", "--speaker", "child", "-o", file("say.wav").string(), "--score-out", json};
  say.insert(say.end(), raw.begin(), raw.end());
  ASSERT_EQ(run(say).status, 0);
  // The second pass is the counter-check: without --speaker the same score must sound different,
  // which shows that the option has an effect and that the equality of the first pass is not a
  // matter of course. The synth.wav of the first pass is overwritten.
  for (const bool with_speaker : {true, false}) {
    std::vector<std::string> synth{"synth",  json,   "-o", file("synth.wav").string(),
                                   "--rate", "22050"};
    if (with_speaker) synth.insert(synth.end(), {"--speaker", "child"});
    synth.insert(synth.end(), raw.begin(), raw.end());
    ASSERT_EQ(run(synth).status, 0);
    EXPECT_EQ(read_sound(folder_ / "synth.wav").samples == read_sound(folder_ / "say.wav").samples,
              with_speaker);
  }
}

// Every command's failures start alike, the parser's too, and the limits'
// words are the core's.
TEST_F(Tool, EveryFailureStartsWithTheToolsName) {
  // One path for all cases. As each case must leave it missing, a case that wrote a file would be
  // caught at that case and would also make the ones after it fail.
  const std::string wav = (folder_ / "out.wav").string();
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  // The range cases lie just outside what is allowed or plainly past it: 41 sections where 40 are
  // the most, 15 ms per vowel where 20 are the least, 1001 starts against 1000. In the transition
  // case each value is fine alone, but 60 ms is more than half of 100 ms, so the message names no
  // option.
  const std::vector<Case> cases{
      {{"say", "AA XX", "-o", wav}, 2, "tractus: error: unknown phoneme 'XX' at position 2"},
      {{"say", "AA", "--speaker", "giant", "-o", wav},
       2,
       "tractus: error: unknown speaker 'giant'"},
      {{"say", "-o", wav}, 2, "tractus: error: give the phonemes to say"},
      {{"say", "AA", "--phonemes", "IY", "-o", wav}, 2, "tractus: error: "},
      {{"say", "AA", "-o", wav, "--rate", "11025"},
       2,
       "tractus: error: --rate: the output rate 11025 Hz is not offered; the rates are 10000, "
       "16000, 22050, 44100 and 48000 Hz\n"},
      {{"say", "AA", "-o", wav, "--tempo", "5"},
       2,
       "tractus: error: --tempo: the tempo must lie between 0.25 and 4\n"},
      {{"say", "AA", "-o", wav, "--sections", "41"},
       2,
       "tractus: error: --sections: the section count must be a whole number from 1 to 40\n"},
      {{"say", "AA", "-o", wav, "--vowel-ms", "15"},
       2,
       "tractus: error: --vowel-ms: the time per vowel must lie between 20 and 10000 ms\n"},
      {{"say", "AA IY", "-o", wav, "--vowel-ms", "100", "--transition-ms", "60"},
       2,
       "tractus: error: the transition must last at least 1 ms and at most half the time per "
       "vowel\n"},
      {{"synth", steady_vowel_score.string(), "-o", wav, "--rate", "22050.5"},
       2,
       "tractus: error: --rate: "},
      {{"fit", "--formants", "700,1200,2600", "--starts", "1001"},
       2,
       "tractus: error: --starts: the start count must be a whole number from 1 to 1000\n"},
      {{"analyse", "--preset", "XX"}, 2, "tractus: error: unknown preset 'XX'"},
      {{"analyse", "--colour"}, 2, "tractus: error: The following argument was not expected"},
  };
  for (const Case& c : cases) {
    const ToolRun failed = run(c.arguments);
    EXPECT_EQ(failed.status, c.status) << c.message << ": " << failed.err;
    // The first check asks that stderr start with the message, so nothing may be printed before
    // it. The second searches the rest for another ": error: ", which would appear if a message
    // that already has its prefix were given one again further out.
    EXPECT_EQ(failed.err.rfind(c.message, 0), 0u) << failed.err;
    EXPECT_EQ(failed.err.find(": error: ", c.message.size()), std::string::npos) << failed.err;
    EXPECT_FALSE(fs::exists(wav));
  }
}

TEST_F(Tool, FitReachesTheFormantsOfAPreset) {
  // The targets are formants that the model itself produced, so a shape that reaches them is known
  // to exist and a miss is the search's doing. They are passed with the six decimals of
  // std::to_string.
  const analysis::AnalysisResult aa = core_analysis(preset_input("AA"));
  const std::string targets = std::to_string(aa.formant_freqs[0]) + "," +
                              std::to_string(aa.formant_freqs[1]) + "," +
                              std::to_string(aa.formant_freqs[2]);
  const ToolRun table = run({"fit", "--formants", targets, "--starts", "4"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_THAT(table.out, HasSubstr("Parameter  Value\nP1"));
  EXPECT_THAT(table.out, HasSubstr("Formant  Target (Hz)  Reached (Hz)  Error (%)\nF1"));
  // The numbers are matched by pattern alone, since another search may end in another shape; the
  // verdict at the end of the line is fixed.
  EXPECT_THAT(table.out, ContainsRegex("\nTract length [0-9.]+ cm, areas [0-9.]+ \\.\\. [0-9.]+ "
                                       "cm\\^2: plausible\n"));

  const ToolRun json = run({"fit", "--formants", targets, "--starts", "4", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json fit = nlohmann::json::parse(json.out);
  ASSERT_EQ(fit["parameters"].size(), 7u);
  // Each formant may be off by 5 percent of its own value, so the allowance grows with the
  // frequency. The parameters are not compared with the preset's, because different shapes can
  // give the same three formants.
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

// A plot name is a file name and nothing else: a name that gnuplot or a
// shell would take for a command is refused, any other one names the file
// drawn, and nothing else appears.
TEST_F(Tool, HostilePlotNamesNameAFileOrAreRefused) {
  // The names in the first three cases start with a pipe or hold a line end and must be refused
  // with status 2. The same pipe after "./" is an ordinary character in a file name and must be
  // drawn, as must quotes, semicolons, backquotes, dollar signs and backslashes.
  struct NameCase {
    std::string name;
    bool drawn;
  };
  const std::vector<NameCase> cases{
      {"|touch pwned.png", false},        {"|touch pwned", false},
      {"line\nbreak.png", false},         {"./|touch pwned.png", true},
      {"it's a 'quoted' name.png", true}, {"say \"hi\" \"\".svg", true},
      {"a;touch pwned;.png", true},       {"`touch pwned`.png", true},
      {"$(touch pwned).png", true},       {"back\\slash\\n\\'.png", true},
  };
  for (const NameCase& c : cases) {
    // The folder is emptied for each case, so whatever is found there was made by this one run. It
    // is separate from folder_ because the fixture's stdout.txt and stderr.txt would otherwise be
    // among the names.
    const fs::path work = folder_ / "work";
    fs::remove_all(work);
    fs::create_directories(work);
    // The names are relative, so the tool must be started in the work folder; that is also where a
    // command hidden in a name would leave its file.
    const ToolRun plotted =
        run({"analyse", "--preset", "AA", "--plot", c.name}, RunSetup{.working_folder = work});
    if (c.drawn) {
      EXPECT_EQ(plotted.status, 0) << c.name << ": " << plotted.err;
      const fs::path picture = work / c.name;
      // Exactly one entry is allowed, the picture under its literal name. filename() drops the
      // leading "./" of the one case that has it. The size check after it tells a drawn picture
      // from an empty file.
      EXPECT_EQ(names_in(work), std::set<std::string>{picture.filename().string()}) << c.name;
      EXPECT_GT(fs::file_size(picture), 1000u) << c.name;
    } else {
      EXPECT_EQ(plotted.status, 2) << c.name;
      EXPECT_TRUE(plotted.out.empty()) << c.name;
      EXPECT_TRUE(names_in(work).empty()) << c.name;
    }
  }
  EXPECT_THAT(run({"analyse", "--preset", "AA", "--plot", "|touch pwned.png"},
                  RunSetup{.working_folder = folder_ / "work"})
                  .err,
              HasSubstr("--plot: '|touch pwned.png' starts with '|'"));
}

// Whatever stands in place of an input file, a device, a FIFO, a folder or
// a file far larger than any real input, the tool refuses it at once with
// its path and kind, without reading it: under a 2 GB address space, well
// within 2 s, where reading would block, run until the memory is gone, or
// allocate past the limit.
TEST_F(Tool, InputsThatAreNoFilesOrTooLargeAreRefusedAtOnce) {
  // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here. The
  // tool must therefore look at the kind of file before it opens it, or the run will last until
  // the deadline.
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = file("huge.json");
  // Creates the file, because resize_file() needs one that exists. The size is 3 GiB, more than
  // the 2 GiB address space the tool gets, and the operand has a wide type because 3 << 30 does
  // not fit in a 32-bit int.
  std::ofstream(huge).close();
  fs::resize_file(huge, std::uintmax_t{3} << 30);  // sparse: nothing is written
  // Data folders whose files are a device and a huge file.
  for (const char* name : {"zero", "huge"}) fs::create_directories(folder_ / name);
  fs::copy(source_dir / "data", folder_ / "zero/data", fs::copy_options::recursive);
  fs::remove(folder_ / "zero/data/phonemes.json");
  // The device stands behind a link within an otherwise whole data folder, so the kind must be
  // that of the link's target, while the message names the path of the link.
  fs::create_symlink("/dev/zero", folder_ / "zero/data/phonemes.json");
  fs::copy(source_dir / "data", folder_ / "huge/data", fs::copy_options::recursive);
  fs::remove(folder_ / "huge/data/presets.json");
  // A hard link gives the huge file a second name without copying its 3 GiB.
  fs::create_hard_link(huge, folder_ / "huge/data/presets.json");
  const std::string out = (folder_ / "out.wav").string();
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string device = " is not a regular file but a device";
  // The size limits depend on the use: 64 MB for a score and 16 MB for a tube, a track and the
  // presets. The last two cases reach their file through --data and not as an argument, so the
  // data files go through the same checks.
  const std::vector<Case> cases{
      {{"synth", "/dev/zero", "-o", out}, "/dev/zero" + device},
      {{"fit", "--track", "/dev/zero"}, "/dev/zero" + device},
      {{"analyse", "--areas", "/dev/urandom"}, "/dev/urandom" + device},
      {{"fit", "--vowels", fifo.string()}, fifo.string() + " is not a regular file but a FIFO"},
      {{"synth", fifo.string(), "-o", out}, fifo.string() + " is not a regular file but a FIFO"},
      {{"synth", folder_.string(), "-o", out},
       folder_.string() + " is not a regular file but a folder"},
      {{"synth", huge.string(), "-o", out}, huge.string() + " is larger than 64 MB"},
      {{"analyse", "--areas", huge.string()}, huge.string() + " is larger than 16 MB"},
      {{"fit", "--track", huge.string()}, huge.string() + " is larger than 16 MB"},
      {{"--data", (folder_ / "zero").string(), "say", "AA", "-o", out},
       (folder_ / "zero/data/phonemes.json").string() + device},
      {{"--data", (folder_ / "huge").string(), "analyse", "--preset", "AA"},
       (folder_ / "huge/data/presets.json").string() + " is larger than 16 MB"},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    // A plain run() would wait for ever on a tool that hangs. finish_within() kills it after 10 s
    // and reports signal -1, which the check below turns into a failure. The time is measured
    // around start and wait, so it includes starting the process.
    const ToolRun refused =
        finish_within(start(c.arguments, RunSetup{.address_space_limit = rlim_t{2} << 30}),
                      std::chrono::seconds(10));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(refused.signal, 0) << c.message << ": ended by a signal, or killed after 10 s";
    EXPECT_EQ(refused.status, 3) << refused.err;
    EXPECT_THAT(refused.err, HasSubstr(c.message));
    // The limit is well below the 10 s deadline, so a tool that refuses in the end but first reads
    // a good part of the input fails as well.
    EXPECT_LT(seconds, 2.0) << c.message;
    EXPECT_FALSE(fs::exists(out));
  }
}

// A text input reads the same with a UTF-8 byte-order mark and with CR LF or
// CR line ends; bytes that are no text are refused naming their place.
TEST_F(Tool, TextInputsOfAnyPlatformReadAlike) {
  const std::string track = "time,F1,F2,F3\n0,700,1200,2600\n0.01,690,1230,2600\n";
  const std::string tube = "# length area\n8.75 1.0\n8.75 3.0\n";
  // Gives four forms of one text: a byte-order mark before it, CR LF line ends, CR line ends, and
  // the mark together with CR. The plain LF form is left out because it is the reference run
  // separately below.
  const auto variants = [](const std::string& text) {
    std::string crlf;
    std::string cr;
    for (const char c : text) {
      crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      cr += c == '\n' ? '\r' : c;
    }
    return std::vector<std::string>{"\xEF\xBB\xBF" + text, crlf, cr, "\xEF\xBB\xBF" + cr};
  };
  const ToolRun track_lf = run({"fit", "--track", file("track.csv", track).string()});
  const ToolRun tube_lf = run({"analyse", "--areas", file("tube.txt", tube).string()});
  ASSERT_EQ(track_lf.status, 0) << track_lf.err;
  ASSERT_EQ(tube_lf.status, 0) << tube_lf.err;
  for (const std::string& text : variants(track)) {
    const ToolRun fitted = run({"fit", "--track", file("variant.csv", text).string()});
    EXPECT_EQ(fitted.status, 0) << fitted.err;
    // The whole output must be the same bytes as for LF, not just a successful run: a CR left on
    // the last field or a mark left on the first column name would show here.
    EXPECT_EQ(fitted.out, track_lf.out);
  }
  for (const std::string& text : variants(tube)) {
    const ToolRun analysed = run({"analyse", "--areas", file("variant.txt", text).string()});
    EXPECT_EQ(analysed.status, 0) << analysed.err;
    EXPECT_EQ(analysed.out, tube_lf.out);
  }
  std::string score = "\xEF\xBB\xBF" + contents(steady_vowel_score);
  EXPECT_EQ(run({"synth", file("bom.json", score).string(), "-o", file("bom.wav").string()}).status,
            0);

  struct NotText {
    std::string bytes;
    std::string message;
  };
  for (const NotText& c :
       {NotText{std::string("8.75 1.0\n8.75 \0 3.0\n", 17), "line 2, column 6: a NUL byte"},
        NotText{std::string(1000, '\0'), "line 1, column 1: a NUL byte"},
        NotText{std::string("\xFF\xFE"
                            "8\0.\0"
                            "5\0",
                            8),
                "the file is UTF-16 text (it starts with a UTF-16 byte-order mark); save it as "
                "UTF-8"}}) {
    const fs::path path = file("not_text.txt", c.bytes);
    const ToolRun refused = run({"analyse", "--areas", path.string()});
    EXPECT_EQ(refused.status, 3) << refused.err;
    // The path, a colon and the message must stand together, so the user sees which file is meant.
    // Status 3 is that of an input file which cannot be used.
    EXPECT_THAT(refused.err, HasSubstr(path.string() + ": " + c.message));
  }
}

// An output is written whole or not at all: a write that fails part way
// (here at a file size limit) leaves the earlier file byte for byte, and no
// temporary beside it.
TEST_F(Tool, AFailedWriteLeavesTheEarlierFileAsItWas) {
  struct WriteCase {
    std::vector<std::string> arguments;  // write `target`, larger than the limit
    const char* target;
  };
  const std::string score = steady_vowel_score.string();
  const std::vector<WriteCase> cases{
      {{"synth", score, "-o", "@out.wav", "--format", "float", "--rate", "48000"}, "out.wav"},
      {{"say", "AA IY UW AA IY UW AA IY UW AA IY UW AA IY UW", "--score-out", "@say.json"},
       "say.json"},
      {{"analyse", "--preset", "IY", "--plot", "@iy.png"}, "iy.png"},
  };
  // In bytes, and applied by start() to the tool before it runs, so programs it starts inherit it.
  // It has to be smaller than each output below yet large enough for the messages caught in the
  // fixture's files, which are under the same limit. The sound, for one, is about 24000 floats or
  // 96 kB.
  const rlim_t limit = 8000;
  const fs::path work = folder_ / "work";
  fs::create_directories(work);
  // An array and not a plain string, because the bytes hold a NUL at which a string made from the
  // literal would end. sizeof counts the terminator too, so one is taken off: 32 - 1 = 31 bytes.
  constexpr char earlier_bytes[] = "an earlier file\0 of the user's\n";
  const std::string earlier(earlier_bytes, sizeof earlier_bytes - 1);
  for (const WriteCase& c : cases) {
    std::ofstream(work / c.target, std::ios::binary) << earlier;
    // Taken after the earlier file is in place, so it includes the target, and the targets of the
    // cases before. Any temporary left beside them would make the list differ after the run.
    const std::set<std::string> names = names_in(work);
    std::vector<std::string> arguments = c.arguments;
    for (std::string& word : arguments) {
      if (word.starts_with("@")) word = (work / word.substr(1)).string();
    }
    const ToolRun failed = run(arguments, RunSetup{.file_size_limit = limit});
    // start() gives SIGXFSZ its default action, which ends a process that writes past the limit.
    // Signal 0 with status 5 means that the tool dealt with that signal and came to its own error
    // message and clean-up.
    EXPECT_EQ(failed.signal, 0) << c.target;
    EXPECT_EQ(failed.status, 5) << c.target << ": " << failed.err;
    EXPECT_THAT(failed.err, HasSubstr("error: ")) << c.target;
    EXPECT_TRUE(contents(work / c.target) == earlier) << c.target;
    EXPECT_EQ(names_in(work), names) << c.target;
    // Without the limit the same run writes the file.
    ASSERT_EQ(run(arguments).status, 0) << c.target;
    // The run without the limit is the counter-check: it shows that the arguments are good and
    // that the output is indeed larger than the limit, without which the failing run would prove
    // nothing.
    EXPECT_GT(fs::file_size(work / c.target), limit) << c.target;
  }
  // On Linux a write to /dev/full fails for want of space, so this covers a full disk and an
  // output that is a device, not a file that can be replaced.
  EXPECT_EQ(run({"synth", score, "-o", "/dev/full"}).status, 5);
}

// A WAV that cannot be written is refused as every other output is: the file
// and the system's reason, in the words of the score written beside it.
TEST_F(Tool, AFailedWavWriteNamesTheFileAndTheSystemsReason) {
  const fs::path work = folder_ / "work";
  fs::create_directories(work);
  const std::string score = steady_vowel_score.string();
  const std::string phonemes = "AA IY UW AA IY UW AA IY UW AA IY UW AA IY UW";
  const std::string wav = (work / "out.wav").string();
  const std::string json = (work / "out.json").string();
  // The whole of stderr is compared, so the system's wording for the error belongs to the expected
  // text: "No space left on device" for /dev/full and "File too large" for the size limit.
  const std::string full = "tractus: error: cannot write '/dev/full': No space left on device\n";
  struct FailedWrite {
    std::vector<std::string> arguments;
    rlim_t file_size_limit;
    std::string message;
  };
  // RLIM_INFINITY makes start() set no limit, so those cases fail through the device alone. In the
  // third one the sound could be written and just the score fails, and still the work folder must
  // be empty at the end, so the sound must not be left without its score.
  const std::vector<FailedWrite> cases{
      {{"synth", score, "-o", "/dev/full"}, RLIM_INFINITY, full},
      {{"say", "AA", "-o", "/dev/full", "--format", "float"}, RLIM_INFINITY, full},
      {{"say", "AA", "-o", wav, "--score-out", "/dev/full"}, RLIM_INFINITY, full},
      {{"synth", score, "-o", wav, "--rate", "48000"},
       8000,
       "tractus: error: cannot write '" + wav + "': File too large\n"},
      {{"say", phonemes, "--score-out", json},
       8000,
       "tractus: error: cannot write '" + json + "': File too large\n"},
  };
  for (const FailedWrite& c : cases) {
    const ToolRun failed = run(c.arguments, RunSetup{.file_size_limit = c.file_size_limit});
    EXPECT_EQ(failed.status, 5) << c.arguments[2];
    EXPECT_EQ(failed.err, c.message);
  }
  EXPECT_EQ(names_in(work), std::set<std::string>{});
}

// A sound written to standard output is the whole of it: the report line
// goes to the error stream, so a pipe gets a WAV file and nothing else.
TEST_F(Tool, ASoundOnStandardOutputKeepsItsReportOutOfTheStream) {
  // The fixture has stdout go to a file, which the tool opens again through /dev/stdout. The first
  // four bytes must be the RIFF mark of a WAV file, so nothing may be printed ahead of the sound,
  // and the report line is looked for in both streams by the output's name.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"say", "AA", "-o", "/dev/stdout"},
        std::vector<std::string>{"synth", steady_vowel_score.string(), "-o", "/dev/stdout"}}) {
    const ToolRun spoken = run(arguments);
    ASSERT_EQ(spoken.status, 0) << spoken.err;
    EXPECT_EQ(spoken.out.substr(0, 4), "RIFF") << arguments[0];
    EXPECT_EQ(spoken.out.find("/dev/stdout:"), std::string::npos) << arguments[0];
    EXPECT_NE(spoken.err.find("/dev/stdout:"), std::string::npos) << arguments[0];
  }
}

// An output that is an input, a data file of tractus, or another output is
// refused before any work, and nothing is written: compared as files, so
// that a link or a second name of a data file is refused too.
TEST_F(Tool, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
  const fs::path work = folder_ / "work";
  fs::create_directories(work / "sub");
  // The data folder with its speakers, whose phoneme table is the folder's.
  fs::copy(source_dir / "data", work / "data", fs::copy_options::recursive);
  // Without its own table the female speaker falls back on the phoneme file of the main folder.
  // That makes data/phonemes.json an input of a run with --speaker female, and one of the cases
  // names it as the output.
  fs::remove(work / "data/speakers/female/data/phonemes.json");
  const std::string score = contents(steady_vowel_score);
  const fs::path self = file("work/self.json", score);
  // Three kinds of second name for a file: a link to the score, a link to the speaker file and a
  // hard link to a model table. A hard link has a path of its own with nothing to resolve, so
  // comparing cleaned-up paths would not find it.
  fs::create_symlink(self, work / "link.json");
  fs::create_symlink(work / "data/speaker.json", work / "speaker_link.json");
  fs::create_hard_link(work / "data/specdata/rad_imp.dat", work / "table_link.dat");
  file("work/track.csv", "time,F1,F2,F3\n0,700,1200,2600\n0.01,700,1220,2600\n");
  const auto in_work = [&](const char* name) { return (work / name).string(); };
  const std::string model = in_work("data/specdata/trelm_spec.dat");
  const std::string female = in_work("data/speakers/female/data/speaker.json");
  struct SameCase {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string data_file = "is a data file of tractus";
  // The pair a.wav and ./a.wav names a file that does not exist yet, so comparing two outputs
  // cannot rest on looking up existing files. Options stand before and after the command in these
  // cases, as --data is accepted in both places. For the linked speaker file the message must also
  // give, in brackets, the file that the link leads to.
  const std::vector<SameCase> cases{
      {{"synth", self.string(), "-o", self.string()}, "is the score, which the command reads"},
      {{"synth", self.string(), "-o", (work / "sub/../self.json").string()}, "is the score"},
      {{"synth", (work / "link.json").string(), "-o", self.string()}, "is the score"},
      {{"say", "AA", "-o", (work / "a.wav").string(), "--score-out", (work / "./a.wav").string()},
       "-o and --score-out both name"},
      {{"say", "AA", "-o", (work / "data/presets.json").string(), "--data", work.string()},
       "is the presets file"},
      {{"say", "AA", "--speaker", "female", "-o", (work / "data/phonemes.json").string(), "--data",
        work.string()},
       "is the phonemes file"},
      {{"--data", work.string(), "say", "AA", "--score-out", model}, data_file},
      {{"--data", work.string(), "say", "AA", "-o", model}, data_file},
      {{"--data", work.string(), "say", "AA", "--score-out", in_work("data/speaker.json")},
       data_file},
      {{"--data", work.string(), "say", "AA", "--speaker", "female", "--score-out", female},
       data_file},
      // Another speaker's files are no output either.
      {{"--data", work.string(), "say", "AA", "-o",
        in_work("data/speakers/female/data/specdata/trelm_spec.dat")},
       data_file},
      {{"--data", work.string(), "synth", self.string(), "-o", in_work("data/area/Nt.are")},
       "is the nasal tract file"},
      {{"--data", work.string(), "synth", self.string(), "-o", in_work("speaker_link.json")},
       std::string("(").append(in_work("data/speaker.json")).append(")")},
      {{"--data", work.string(), "say", "AA", "--score-out", in_work("table_link.dat")}, data_file},
      {{"--data", work.string(), "fit", "--track", in_work("track.csv"), "--score-out", model},
       data_file},
      {{"--data", work.string(), "fit", "--track", in_work("track.csv"), "--speaker", "female",
        "--score-out", female},
       data_file},
  };
  // The bytes of each data file are kept from before the first run. Status 2 alone would not show
  // that a file was opened for writing and emptied before the refusal, so they are compared again
  // after each case.
  std::map<fs::path, std::string> data_files;
  for (const auto& entry : fs::recursive_directory_iterator(work / "data")) {
    if (entry.is_regular_file()) data_files[entry.path()] = contents(entry.path());
  }
  for (const SameCase& c : cases) {
    const std::set<std::string> names = names_in(work);
    const ToolRun refused = run(c.arguments);
    EXPECT_EQ(refused.status, 2) << c.message;
    EXPECT_THAT(refused.err, HasSubstr(c.message));
    EXPECT_EQ(contents(self), score);
    for (const auto& [path, bytes] : data_files) {
      EXPECT_TRUE(contents(path) == bytes) << path << " changed by " << refused.err;
    }
    // Lists the top of the work folder, where a new sound, score or temporary would appear; the
    // files under data/ are covered by the comparison of their bytes.
    EXPECT_EQ(names_in(work), names) << c.message;
  }
}

// Results, --help and --version that cannot be written are a failure.
TEST_F(Tool, AnUnwritableStandardOutputIsAFailure) {
  // Output is usually buffered, so a write to a full device may go unnoticed until the buffer is
  // flushed. The tool must therefore flush and check before it decides on its status, for help
  // texts as for results. The stdout caught by the fixture is empty in these runs, as it was sent
  // to the device, so only stderr and the status are looked at.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"--version"},
                                             {"say", "--help"},
                                             {"analyse", "--preset", "AA"},
                                             {"analyse", "--preset", "AA", "--json"}}) {
    const ToolRun failed = run(arguments, RunSetup{.standard_output = "/dev/full"});
    EXPECT_EQ(failed.status, 5) << arguments.front();
    EXPECT_THAT(failed.err, HasSubstr("cannot write the standard output")) << arguments.front();
  }
}

// A Ctrl-C or a SIGTERM while gnuplot draws ends gnuplot and the tool with
// that signal, and leaves nothing behind, neither in the temporary folder
// nor beside the picture.
TEST_F(Tool, ASignalDuringAPlotLeavesNothingBehind) {
  const fs::path bin = folder_ / "bin";
  const fs::path temporary = folder_ / "tmp";
  const fs::path work = folder_ / "work";
  for (const fs::path& path : {bin, temporary, work}) fs::create_directories(path);
  // A gnuplot that says it has started and then waits.
  file("bin/gnuplot", "#!/bin/sh\necho $$ > \"$0.started\"\nexec sleep 60\n");
  // The script was written as a plain file and needs the execute permission before it can be
  // started. It uses exec for its sleep, so the process id it wrote down stays that of the process
  // that is waiting.
  fs::permissions(bin / "gnuplot", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const RunSetup setup{.environment = {"PATH=" + bin.string() + ":" + (path ? path : ""),
                                       "TMPDIR=" + temporary.string()}};
  for (const int signal_number : {SIGINT, SIGTERM}) {
    // The marker of the first round would otherwise satisfy the wait of the second at once, with
    // the id of a process that has ended.
    fs::remove(bin / "gnuplot.started");
    const pid_t tool =
        start({"analyse", "--preset", "AA", "--plot", (work / "aa.png").string()}, setup);
    const auto started = std::chrono::steady_clock::now();
    // The script writes its process id once it runs.
    const auto pid_written = [&] { return contents(bin / "gnuplot.started").ends_with("\n"); };
    while (!pid_written() &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(pid_written());
    const pid_t gnuplot = std::stoi(contents(bin / "gnuplot.started"));
    // The signal goes to the tool's process alone, not to its group as with a Ctrl-C at a
    // terminal, so if gnuplot ends it is the tool that ended it.
    kill(tool, signal_number);
    const ToolRun ended = finish(tool);
    // The tool has to end by the signal itself and not by an exit status of its own, so that a
    // shell or a calling script sees the interruption. finish() gives signal 0 for a process that
    // exited.
    EXPECT_EQ(ended.signal, signal_number) << ended.err;
    // The tool ended gnuplot and waited for it.
    if (kill(gnuplot, 0) == 0) {
      ADD_FAILURE() << "gnuplot still runs";
      kill(gnuplot, SIGKILL);
    }
    EXPECT_TRUE(names_in(temporary).empty());
    EXPECT_TRUE(names_in(work).empty());
  }
}

// Each start gets as many analyses as with the default count, so a search
// from many starts is not cut short by the budget of eight.
TEST_F(Tool, MoreStartsGetMoreAnalyses) {
  const std::array<double, 3> targets{500, 1500, 2500};
  const ToolRun many = run({"fit", "--formants", "500,1500,2500", "--starts", "64", "--json"});
  ASSERT_EQ(many.status, 0) << many.err;
  const nlohmann::json fit = nlohmann::json::parse(many.out);
  // The settings are the defaults but for the number of starts, so max_evaluations stays at the
  // budget meant for the default count. This is the search that the tool would make if it raised
  // the starts without raising the budget.
  inversion::FitSettings capped;
  capped.start_count = 64;
  const inversion::FitResult within_the_default_budget =
      inversion::fit_formants({source_dir}, targets, capped);
  // Both are needed: the count shows that the tool went past the default budget, and the lower
  // cost shows that the additional analyses led to a better fit and were not spent for nothing.
  EXPECT_GT(fit["evaluations"].get<int>(), capped.max_evaluations);
  EXPECT_LT(fit["cost"].get<double>(), within_the_default_budget.cost);
}

}  // namespace
}  // namespace tractus::cli
