// The entry: argument check, console trace, switches, nasal coupling, the
// refusals of unusable data files, and state kept per object.
#include "analysis_driver.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>

#include "messages.hpp"
#include "model_fixture.hpp"

namespace tractus::analysis {
namespace {

namespace fs = std::filesystem;

// The three shapes are acceptable ones, so the counts alone cause the refusal. Seven outputs and
// three inputs are expected: the cases have one output too few, one input too few, and none of
// either.
TEST(CheckArguments, WrongCountsPrintTheUsageLines) {
  const std::vector<ArgumentShape> shapes{{1, 4}, {5, 1}, {1, 8}};
  for (const auto& [nlhs, nrhs] : {std::pair{6, 3}, std::pair{7, 2}, std::pair{0, 0}}) {
    const CallCheck check = check_arguments(nlhs, nrhs, shapes);
    EXPECT_FALSE(check.passed);
    EXPECT_EQ(check.error, "Zandrel argument checking failed.");
    EXPECT_EQ(check.usage,
              "Incorrect calling syntax:\n [AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = "
              "Zandrel(tractcfg,phycons,p3cfg)\nnlhs is " +
                  std::to_string(nlhs) + ", nrhs is " + std::to_string(nrhs) + ".\n");
    EXPECT_FALSE(check.reason.empty());
  }
}

// Orientation does not matter, since the product of the dimensions is compared: 2 x 2 passes as
// the four elements of tractcfg, and 5 x 1 as the five of phycons. In the last case the count of
// five is right, so the class alone makes it fail.
TEST(CheckArguments, ShapesAreTestedByElementCountAndClass) {
  struct Case {
    std::vector<ArgumentShape> shapes;
    bool passes;
    const char* reason;
  };
  const Case cases[] = {
      {{{2, 2}, {5, 1}, {8, 1}}, true, ""},
      {{{1, 4}, {1, 5}, {1, 7}}, false, "p3cfg has 7 elements"},
      {{{1, 3}, {1, 5}, {1, 7}}, false, "tractcfg has 3 elements"},
      {{{1, 4}, {1, 5, false}, {1, 8}}, false, "phycons is not a real double"},
  };
  for (const Case& c : cases) {
    const CallCheck check = check_arguments(7, 3, c.shapes);
    EXPECT_EQ(check.passed, c.passes) << c.reason;
    if (!c.passes) {
      EXPECT_EQ(check.error, messages::argument_check_failed);
      // The usage lines belong to wrong counts; a wrong shape yields an empty usage and a reason
      // naming the argument.
      EXPECT_TRUE(check.usage.empty());
      EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
    }
  }
}

// Values outside 0 to 2 become 0 rather than the nearest limit, so 3 gives 0 and not 2.
TEST(RadiationSelector, PassesZeroOneAndTwoThrough) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {INT_MIN, 0}};
  for (const auto& [in, stored] : cases) EXPECT_EQ(radiation_selector(in), stored) << in;
}

// Gives each test its own data folder holding a usable model and nasal tract, plus a baseline
// input to vary. Tests change files or input between calls and then read the two sinks, which
// run() empties first, so the text found there is that of the latest call.
class AnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the folders of different tests apart, and clearing the folder first
    // removes what an interrupted run may have left.
    folder = fs::temp_directory_path() /
             (std::string("tractus_analysis_") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "data" / "specdata");
    fs::create_directories(folder / "data" / "area");
    write_model(testing::ModelFixture{}.text());
    write_file("data/area/Nt.are", "nose 4 2.5 0.6 1.2 1.8 1.0\n");
    // In the order the console trace prints them, tractcfg holds Rad_boundary, wall, nasal_tract
    // and glt_boundary; phycons holds density, sound velocity and the three wall constants; p3cfg
    // holds seven AMpar values and then the nasal area.
    input.tractcfg = {1, 1, 0, 0};
    input.phycons = {0.00114, 35000, 1600, 1.5, 300000};
    input.p3cfg = {0, 0, 0, 0, 0, 0, 0, 0};
  }
  void TearDown() override { fs::remove_all(folder); }

  void write_file(const std::string& relative, const std::string& bytes) {
    // Binary mode keeps newlines and zero bytes as given. The temporary stream closes at the end
    // of the statement, so the file is complete before an analysis reads it.
    std::ofstream(folder / relative, std::ios::binary) << bytes;
  }
  void write_model(const std::string& text) { write_file("data/specdata/trelm_spec.dat", text); }

  AnalysisResult run(Analysis& analysis) {
    console.clear();
    process_output.clear();
    return analysis.analyse(input, console, process_output);
  }

  fs::path folder;
  AnalysisInput input;
  StringSink console;
  StringSink process_output;
};

TEST_F(AnalysisTest, ConsoleTraceOfANormalCall) {
  Analysis analysis({folder});
  // Fractions are cut toward zero, so 2.9 is traced as 2, 0.5 as 0 and -0.7 as 0.
  input.tractcfg = {2.9, 0.5, 1, -0.7};
  input.p3cfg = {0.5, -1, 0, 0, 0, 0, 0.25, 0.2};
  // Radiation switch 2 needs this table, or the call is refused. The explicit lengths are required
  // because the bytes include zeros, at which a plain C string would end.
  write_file("data/specdata/rad_imp.dat", std::string("\x00\x00\x80\x3f\x01\x00\x00\x00", 8) +
                                              std::string("\x00\x00\x00\x3f\x00\x00\x00\x3f", 8));
  (void)run(analysis);
  EXPECT_EQ(console.text(),
            "Reading nasal tract file.\nFinished Reading nasal tract file.\n"
            "Rad_boundary[2]\nwall[0]\nnasal_tract[1]\nglt_boundary[0]\n"
            "Air density[0.001140]\nSound velocity[35000.000000]\nwall_resi[1600.000000]\n"
            "wall_mass[1.500000]\nwall_comp[300000.000000]\n"
            "AMpar[0][0.500000]\nAMpar[1][-1.000000]\nAMpar[2][0.000000]\nAMpar[3][0.000000]\n"
            "AMpar[4][0.000000]\nAMpar[5][0.000000]\nAMpar[6][0.250000]\n"
            "nasal area[0.200000]\nFinished calculations.\n");
  EXPECT_EQ(process_output.text(), "");
}

TEST_F(AnalysisTest, SwitchesAreTruncatedAndReduced) {
  Analysis analysis({folder});
  // The same 2 is reduced differently: wall and nasal_tract become 0, while glt_boundary becomes
  // 1. The first switch is truncated from -0.9 to 0.
  input.tractcfg = {-0.9, 2, 2, 2};
  (void)run(analysis);
  const AcousticConfig& config = analysis.config();
  EXPECT_EQ(config.Rad_boundary, 0);
  EXPECT_EQ(config.wall, 0);
  EXPECT_EQ(config.nasal_tract, 0);
  EXPECT_EQ(config.glt_boundary, 1);
  // The two counts split the 17 sections of the area function, 9 + 8.
  EXPECT_EQ(config.glottal_section_count, 9);
  EXPECT_EQ(config.oral_section_count, 8);
}

TEST_F(AnalysisTest, OutputsOfTheFixtureTract) {
  Analysis analysis({folder});
  const AnalysisResult result = run(analysis);
  EXPECT_EQ(result.outline_point_count, 12);
  // Entries past the reported count must be zero, so that a caller copying the whole fixed-size
  // outline gets no stale points.
  for (int k = result.outline_point_count; k < outline_capacity; ++k) {
    EXPECT_EQ(result.inner_outline[k].x, 0.0f);
    EXPECT_EQ(result.outer_outline[k].y, 0.0f);
  }
  EXPECT_FLOAT_EQ(result.lip_half_width, 2.0f);
  EXPECT_FLOAT_EQ(result.lip_half_height, 2.0f);
  // 2 larynx sections, 7 between tongue lines and one to the lips (1.1 cm
  // each but the last, 0.55 cm), two lip halves of 0.55 cm: 11.55 cm.
  for (const TubeSection& s : result.area_function) EXPECT_NEAR(s.length, 11.55f / 17, 1e-5f);
  EXPECT_NEAR(result.area_function[5].area, 1.4f * 2.2f, 1e-4f);
  EXPECT_NEAR(result.area_function[16].area, 4.0f * 3.1415927f * 0.3025f, 1e-4f);
  // Formants, bandwidths and amplitudes are parallel lists, with one entry of each per formant.
  ASSERT_GE(result.formant_freqs.size(), 2u);
  EXPECT_EQ(result.bandwidths.size(), result.formant_freqs.size());
  EXPECT_EQ(result.amplitudes.size(), result.formant_freqs.size());
  EXPECT_GT(result.levels.size(), 100u);
}

TEST_F(AnalysisTest, NasalCouplingTakesAreaFromSectionNine) {
  Analysis analysis({folder});
  const AnalysisResult closed = run(analysis);
  const float area9 = closed.area_function[9].area;
  input.tractcfg[2] = 1;
  input.p3cfg[7] = 0.5;
  AnalysisResult open = run(analysis);
  EXPECT_FLOAT_EQ(open.area_function[9].area, area9 - 0.5f);
  EXPECT_FLOAT_EQ(analysis.config().nasal_coupling_area, 0.5f);
  // With section nine made equal, the loop can demand exact equality everywhere: coupling may not
  // disturb another section.
  open.area_function[9] = closed.area_function[9];
  for (int j = 0; j < area_function_size; ++j) {
    EXPECT_EQ(open.area_function[j].area, closed.area_function[j].area) << j;
  }
  // A request of 100 exceeds the section, so the coupling is clamped to area9 and the section is
  // left with exactly zero area. The levels still differ from the closed case, because the nasal
  // branch is now connected.
  input.p3cfg[7] = 100.0;
  const AnalysisResult shut = run(analysis);
  EXPECT_EQ(shut.area_function[9].area, 0.0f);
  EXPECT_EQ(analysis.config().nasal_coupling_area, area9);
  EXPECT_NE(shut.levels, closed.levels);
}

// The nasal file is read even when the branch is off. A failed read is then reported on the
// process output, the console still prints its finishing line, and the oral analysis goes on;
// switching the branch on turns the same failure into an exception.
TEST_F(AnalysisTest, MissingNasalFileIsReportedAndOnlyTheNasalBranchRefused) {
  fs::remove(folder / "data/area/Nt.are");
  Analysis analysis({folder});
  const AnalysisResult result = run(analysis);
  EXPECT_EQ(process_output.text(),
            "Could not read file [" + (fs::path("data") / "area" / "Nt.are").string() + "]");
  EXPECT_NE(console.text().find("Finished Reading nasal tract file.\n"), std::string::npos);
  EXPECT_FALSE(result.formant_freqs.empty());
  input.tractcfg[2] = 1;
  EXPECT_THROW((void)run(analysis), AnalysisError);
  // The header announces three areas but two follow. The same object sees the new file, so the
  // data are read again on a later call.
  write_file("data/area/Nt.are", "nose 3 2.5 0.6 1.2\n");
  EXPECT_THROW((void)run(analysis), AnalysisError);
  EXPECT_NE(process_output.text().find(": fewer than 3 areas"), std::string::npos);
}

// One object goes through a series of refusals, each from a different unusable file, and must
// afterwards reproduce its first result exactly.
TEST_F(AnalysisTest, RefusedCallsLoseNothing) {
  Analysis analysis({folder});
  const AnalysisResult good = run(analysis);

  fs::remove(folder / "data/specdata/trelm_spec.dat");
  try {
    (void)run(analysis);
    FAIL() << "accepted";
  } catch (const AnalysisError& error) {
    EXPECT_STREQ(error.what(), "Impossible to open the input file.\n");
    // The explanation repeats what() and adds the folders that were tried.
    EXPECT_EQ(std::string(error.explanation()),
              "Impossible to open the input file.\nNo data folder holds "
              "data/specdata/trelm_spec.dat (folders tried: " +
                  folder.string() + ").");
  }
  testing::ModelFixture broken;
  broken.tongue.kind_code = 3;
  write_model(broken.text());
  EXPECT_THROW((void)run(analysis), AnalysisError);
  write_model(testing::ModelFixture{}.text());

  input.tractcfg[0] = 2;  // radiation table missing
  const std::string unusable =
      "Rad_boundary is 2 but the radiation table [data/specdata/rad_imp.dat] cannot be used: the "
      "file cannot be read.";
  // The empty path stands for the current directory and is listed as a dot in the explanation.
  analysis.set_data_folders({fs::path{}, folder});
  try {
    (void)run(analysis);
    FAIL() << "accepted";
  } catch (const AnalysisError& error) {
    EXPECT_EQ(std::string(error.what()), unusable);
    EXPECT_EQ(std::string(error.explanation()),
              unusable + "\nNo data folder holds data/specdata/rad_imp.dat (folders tried: ., " +
                  folder.string() + ").");
  }
  analysis.set_data_folders({folder});
  EXPECT_NE(process_output.text().find("Could not read file ["), std::string::npos);
  write_file("data/specdata/rad_imp.dat", std::string("\x00\x00\x80\x3f\x05\x00\x00\x00", 8));
  EXPECT_THROW((void)run(analysis), AnalysisError);  // too short

  // The short table is still on disk, but switch 1 does not need it, so the call succeeds.
  input.tractcfg[0] = 1;
  const AnalysisResult again = run(analysis);
  EXPECT_EQ(again.levels, good.levels);
  EXPECT_EQ(again.formant_freqs, good.formant_freqs);
  EXPECT_EQ(again.bandwidths, good.bandwidths);
}

TEST_F(AnalysisTest, ConfigurationBelongsToEachObjectAndLastsBetweenCalls) {
  Analysis first({folder});
  // The first folder does not exist, so the data must be found in the second.
  Analysis second({fs::path("no such folder"), folder});
  input.phycons[1] = 34000;
  input.tractcfg[2] = 1;
  input.p3cfg[7] = 1e9;  // clamped to the section's area
  (void)run(first);
  EXPECT_EQ(first.config().sound_velocity, 34000.0f);
  // The second object has not run yet and still shows the default values, untouched by the first
  // object's call.
  EXPECT_EQ(second.config().sound_velocity, 35000.0f);
  EXPECT_EQ(second.config().nasal_coupling_area, 0.0f);
  const float clamped = first.config().nasal_coupling_area;
  EXPECT_LT(clamped, 100.0f);

  input.phycons[1] = 35000;
  input.tractcfg[2] = 0;
  input.p3cfg[7] = 0;
  const AnalysisResult from_second = run(second);
  // The first object ran before with another velocity and an open nasal branch; equal levels show
  // that nothing of that call remains.
  const AnalysisResult from_first = run(first);
  EXPECT_EQ(from_first.levels, from_second.levels);
  Analysis moved = std::move(first);
  EXPECT_EQ(moved.config().sound_velocity, 35000.0f);
}

// A moved-from analysis starts afresh, as a new one would, after a move
// construction and after a move assignment.
TEST_F(AnalysisTest, MovedFromAnalysisIsANewOne) {
  Analysis fresh({folder});
  // Differs from the default 35000, so a configuration that was reset can be told from one that
  // was kept.
  input.phycons[1] = 34000;
  const AnalysisResult expected = run(fresh);
  for (const bool by_assignment : {false, true}) {
    SCOPED_TRACE(by_assignment ? "move assignment" : "move construction");
    Analysis first({folder});
    // The source runs with the nasal branch on before being moved, so a leftover would show in its
    // configuration or in its next result.
    input.tractcfg[2] = 1;
    input.p3cfg[7] = 0.5;
    (void)run(first);
    Analysis second;
    if (by_assignment) {
      second = std::move(first);
    } else {
      Analysis constructed(std::move(first));
      second = std::move(constructed);
    }
    EXPECT_EQ(second.data_folders(), std::vector<fs::path>{folder});
    // NOLINTNEXTLINE(bugprone-use-after-move): what a moved-from analysis does is the test
    EXPECT_EQ(first.data_folders(), std::vector<fs::path>{fs::path{}});
    EXPECT_EQ(first.config().sound_velocity, 35000.0f);
    EXPECT_EQ(first.config().nasal_tract, 0);

    // The folders set on it, and the call runs as on a new analysis.
    first.set_data_folders({folder});
    // Puts the input back to what the fresh analysis was given, velocity 34000 included, so the
    // results can be compared exactly.
    input.tractcfg[2] = 0;
    input.p3cfg[7] = 0;
    const AnalysisResult again = run(first);
    EXPECT_EQ(again.levels, expected.levels);
    EXPECT_EQ(again.formant_freqs, expected.formant_freqs);
    EXPECT_EQ(first.config().sound_velocity, 34000.0f);
  }
  // Called without folders, it reads from the current directory like a new
  // analysis: the same result or the same refusal.
  Analysis source({folder});
  Analysis taken(std::move(source));
  Analysis new_one;
  // Separate sinks are needed because run() clears the fixture's own before the second call.
  StringSink new_console;
  StringSink new_process_output;
  std::string new_refusal;
  std::string moved_refusal;
  std::vector<float> new_levels;
  std::vector<float> moved_levels;
  try {
    new_levels = new_one.analyse(input, new_console, new_process_output).levels;
  } catch (const AnalysisError& error) {
    new_refusal = error.what();
  }
  try {
    moved_levels = run(source).levels;
  } catch (const AnalysisError& error) {
    moved_refusal = error.what();
  }
  // Whichever way the current directory decides, both calls must agree: after success both
  // refusals are empty, and after a refusal both level lists are.
  EXPECT_EQ(moved_refusal, new_refusal);
  EXPECT_EQ(moved_levels, new_levels);
  EXPECT_EQ(console.text(), new_console.text());
  EXPECT_EQ(process_output.text(), new_process_output.text());
}

TEST_F(AnalysisTest, TheProjectsDataFilesAnalyseCleanly) {
  Analysis analysis({fs::path(TRACTUS_SOURCE_DIR)});
  const AnalysisResult result = run(analysis);
  // Since the nasal file is read with the branch off as well, empty output also shows that it
  // could be read.
  EXPECT_EQ(process_output.text(), "");
  EXPECT_GE(result.formant_freqs.size(), 3u);
  EXPECT_GT(result.outline_point_count, 3);
}

}  // namespace
}  // namespace tractus::analysis
