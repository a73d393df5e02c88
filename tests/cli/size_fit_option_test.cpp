// tractus fit --vowels: the vowel file in JSON or CSV, the talker's size
// fitted with the models of several sizes that the build writes, and the
// errors of bad files and missing models.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app.hpp"
#include "command_error.hpp"
#include "vowel_file.hpp"

namespace tractus::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Checks the vowel file reader by itself and then the fit command that uses it. The parser tests
// pass text straight to parse_vowel_file and need no file. The option tests write small files into
// the current folder, name them to the tool by relative path and remove them at the end. Their
// runs go through run(), which puts the program's name and a data folder before the command's
// words, calls run_tractus in this process and returns the status with both streams caught.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The tool with the build's models of several sizes as its data folder.
ToolRun run(std::vector<std::string> arguments) {
  // This must come before argv is filled: argv points into these strings, and an insertion may
  // move them.
  arguments.insert(arguments.begin(), {"tractus", "--data", TRACTUS_SIZE_MODELS_ROOT});
  std::vector<const char*> argv;
  for (const std::string& word : arguments) argv.push_back(word.c_str());
  std::ostringstream out;
  std::ostringstream err;
  ToolRun result;
  // The last argument says whether stderr is a terminal; with false no progress bar gets into err.
  result.status = run_tractus(static_cast<int>(argv.size()), argv.data(), out, err, false);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// The temporary stream closes at the end of the statement, so the text is written out before the
// tool opens the file.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST(VowelFile, ReadsJsonAndCsvAlike) {
  const auto json = parse_vowel_file(R"({"IY": [437, 2761, 3372], "AA": [936, 1551, 2815]})");
  // The CSV text holds what the reader must pass over: a comment line, a header, one line end with
  // a carriage return, spaces after commas, an empty line and 3372.0 for 3372.
  const auto csv = parse_vowel_file(
      "# women, Hillenbrand et al. (1995)\nvowel,F1,F2,F3\r\nAA, 936, 1551, 2815\n\nIY,437,2761,"
      "3372.0\n");
  ASSERT_EQ(json.size(), 2u);
  ASSERT_EQ(csv.size(), 2u);
  // The comparison goes by position, and the JSON names IY first while the CSV names AA first, so
  // both readers must give the same order.
  for (std::size_t v = 0; v < 2; ++v) {
    EXPECT_EQ(json[v].name, csv[v].name);
    EXPECT_EQ(json[v].targets_hz, csv[v].targets_hz);
  }
  // Index 1 is IY. A fixed number here catches two readers that agree on a wrong value.
  EXPECT_EQ(csv[1].targets_hz[2], 3372.0);
}

// Each text must throw FileFormatError: a normal return is reported as "parsed", and another
// exception type passes the catch and fails the test. The text "[]" gets the message about CSV
// fields, so a JSON array is not read as a JSON vowel file.
TEST(VowelFile, RefusesMalformedFilesNamingThePlace) {
  const struct {
    const char* text;
    const char* reason;
  } malformed[] = {
      {"", "the file holds no vowel"},
      {"# nothing\n", "the file holds no vowel"},
      {"[]", "expected name,F1,F2,F3"},
      {R"({"AA": [936, 1551]})", "vowel 'AA' is not a list of 3 frequencies"},
      {R"({"AA": [936, -1551, 2815]})", "vowel 'AA' is not a list of 3 frequencies"},
      {R"({"AA": [936, 1551, 2815],})", "line 1"},
      {"AA,936,1551,2815\nIY,437,2761\n", "line 2: expected name,F1,F2,F3"},
      {"AA,936,1551,2815\nIY,437,0x10,3372\n", "line 2"},
      {"AA,936,1551,2815\nIY,437,inf,3372\n", "line 2"},
      {"AA,936,1551,2815\n,437,2761,3372\n", "line 2"},
      {"AA,936,1551,2815\nAA,437,2761,3372\n", "vowel 'AA' is given twice"},
  };
  for (const auto& file : malformed) {
    SCOPED_TRACE(file.text);
    try {
      (void)parse_vowel_file(file.text);
      ADD_FAILURE() << "parsed";
    } catch (const FileFormatError& error) {
      EXPECT_THAT(error.what(), HasSubstr(file.reason));
    }
  }
}

// The same two vowels from a JSON and a CSV file give the same fit; the
// estimate lies within the models, and a male's vowels do not make a child.
TEST(SizeFitOption, FitsTheTalkersSizeFromAJsonOrCsvFile) {
  write_file("size_fit_vowels.json", R"({"AA": [730, 1090, 2440], "IY": [270, 2290, 3010]})");
  write_file("size_fit_vowels.csv", "name,F1,F2,F3\nAA,730,1090,2440\nIY,270,2290,3010\n");
  const ToolRun json = run({"fit", "--vowels", "size_fit_vowels.json", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const ToolRun csv = run({"fit", "--vowels", "size_fit_vowels.csv", "--json"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The whole output is compared, so it cannot hold the input's file name, which differs between
  // the two runs.
  EXPECT_EQ(json.out, csv.out);
  const nlohmann::json fit = nlohmann::json::parse(json.out);
  // Evenly spaced, 15 sizes from 0.72 to 1.0 lie (1.0 - 0.72) / 14 = 0.02 apart; only the count
  // and the two ends are checked.
  EXPECT_EQ(fit["models"].size(), 15u);
  EXPECT_EQ(fit["models"].front()["size"], 0.72);
  EXPECT_EQ(fit["models"].back()["size"], 1.0);
  EXPECT_GT(fit["size"].get<double>(), 0.85);
  EXPECT_LE(fit["size"].get<double>(), 1.0);
  for (const char* vowel : {"AA", "IY"}) {
    SCOPED_TRACE(vowel);
    for (const auto& error : fit["vowels"][vowel]["relative_error"]) {
      // The errors carry a sign, hence the absolute value. For the F1 of IY, 270 Hz, the limit of
      // 0.05 is 13.5 Hz.
      EXPECT_LT(std::abs(error.get<double>()), 0.05);
    }
  }
  const ToolRun table = run({"fit", "--vowels", "size_fit_vowels.csv"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_THAT(table.out, HasSubstr("Talker size "));
  EXPECT_THAT(table.out, HasSubstr("IY"));
  fs::remove("size_fit_vowels.json");
  fs::remove("size_fit_vowels.csv");
}

TEST(SizeFitOption, RefusesBadFilesAndMissingModels) {
  write_file("size_fit_short.csv", "AA,730,1090\n");
  const ToolRun short_line = run({"fit", "--vowels", "size_fit_short.csv"});
  EXPECT_EQ(short_line.status, 3);
  EXPECT_THAT(short_line.err, HasSubstr("size_fit_short.csv: line 1: expected name,F1,F2,F3"));
  const ToolRun missing = run({"fit", "--vowels", "no_such_vowels.json"});
  EXPECT_EQ(missing.status, 3);
  EXPECT_THAT(missing.err, HasSubstr("cannot read 'no_such_vowels.json'"));
  // The file still holds the short line, yet the status is 2 and not 3: the clash of options is
  // found before the file is read.
  const ToolRun both = run({"fit", "--vowels", "size_fit_short.csv", "--formants", "1,2,3"});
  EXPECT_EQ(both.status, 2);
  const ToolRun speaker = run({"fit", "--vowels", "size_fit_short.csv", "--speaker", "child"});
  EXPECT_EQ(speaker.status, 2) << "the size fit uses the models of every size";
  EXPECT_THAT(speaker.err, HasSubstr("excludes"));
  write_file("size_fit_one.csv", "AA,730,1090,2440\n");
  // The arguments are built by hand because run() puts in the folder with models of several sizes.
  // The vowel file is well formed here, so the refusal comes from the models alone.
  std::vector<const char*> argv = {"tractus", "--data",   TRACTUS_SOURCE_DIR,
                                   "fit",     "--vowels", "size_fit_one.csv"};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_tractus(static_cast<int>(argv.size()), argv.data(), out, err, false), 3);
  EXPECT_THAT(err.str(), HasSubstr("no models of several sizes"));
  EXPECT_EQ(out.str(), "");
  fs::remove("size_fit_short.csv");
  fs::remove("size_fit_one.csv");
}

}  // namespace
}  // namespace tractus::cli
