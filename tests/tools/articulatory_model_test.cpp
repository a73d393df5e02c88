// The committed articulatory model (data/specdata/trelm_spec.dat) and nasal
// tract (data/area/Nt.are), run through the analysis: a neutral tract of
// adult length and schwa-like formants, each parameter moving the tract and
// its formants the way the articulation it stands for does, an open tract of
// adult length at the ends of the parameter range, and the committed model
// file being exactly what its generator writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::analysis {
namespace {

struct TractSummary {
  double length = 0.0;  // cm
  double smallest_area = 0.0;
  double largest_area = 0.0;
  std::vector<float> formants;
};

class ArticulatoryModel : public ::testing::Test {
 protected:
  // Rad_boundary, wall, nasal_tract, glt_boundary; air and wall constants.
  TractSummary run(std::array<double, 8> p3cfg, int nasal_tract = 0) {
    AnalysisInput input;
    input.tractcfg = {1, 1, static_cast<double>(nasal_tract), 0};
    input.phycons = {0.00114, 35000, 1600, 1.5, 300000};
    input.p3cfg = p3cfg;
    const AnalysisResult result = analysis_.analyse(input, console_, process_output_);
    EXPECT_EQ(process_output_.text(), "") << "a data file was not read";
    TractSummary summary;
    summary.smallest_area = result.area_function[0].area;
    for (const TubeSection& section : result.area_function) {
      summary.length += section.length;
      summary.smallest_area = std::min(summary.smallest_area, double{section.area});
      summary.largest_area = std::max(summary.largest_area, double{section.area});
    }
    summary.formants = result.formant_freqs;
    return summary;
  }

  static std::array<double, 8> with_parameter(int parameter, double value) {
    std::array<double, 8> p3cfg{};
    p3cfg[static_cast<std::size_t>(parameter - 1)] = value;
    return p3cfg;
  }

  Analysis analysis_{{std::filesystem::path(TRACTUS_SOURCE_DIR)}};
  NullSink console_;
  StringSink process_output_;
};

TEST_F(ArticulatoryModel, NeutralTractIsAnAdultMaleSchwa) {
  const TractSummary neutral = run({});
  EXPECT_GE(neutral.length, 16.5);
  EXPECT_LE(neutral.length, 18.0);
  ASSERT_GE(neutral.formants.size(), 4u);
  const double targets[] = {500.0, 1500.0, 2500.0};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(neutral.formants[k], targets[k], 0.10 * targets[k]) << "F" << k + 1;
  }
}

// Which way a parameter at +2 standard deviations moves a quantity, compared
// with the same parameter at -2: +1 up, -1 down, 0 not checked.
struct Movement {
  int parameter;
  const char* articulation;
  int length;
  int f1;
  int f2;
  int f3;
};

void PrintTo(const Movement& movement, std::ostream* out) { *out << movement.articulation; }

std::string movement_name(const ::testing::TestParamInfo<Movement>& case_info) {
  return case_info.param.articulation;
}

class ParameterMovement : public ArticulatoryModel,
                          public ::testing::WithParamInterface<Movement> {};

TEST_P(ParameterMovement, MovesFormantsAndLengthTheExpectedWay) {
  const Movement movement = GetParam();
  const TractSummary low = run(with_parameter(movement.parameter, -2.0));
  const TractSummary high = run(with_parameter(movement.parameter, 2.0));
  ASSERT_GE(low.formants.size(), 3u);
  ASSERT_GE(high.formants.size(), 3u);
  auto check = [](int expected, double from, double to, const char* what) {
    if (expected > 0) {
      EXPECT_GT(to, from * 1.02) << what << " should rise";
    }
    if (expected < 0) {
      EXPECT_LT(to, from * 0.98) << what << " should fall";
    }
  };
  check(movement.length, low.length, high.length, "length");
  check(movement.f1, low.formants[0], high.formants[0], "F1");
  check(movement.f2, low.formants[1], high.formants[1], "F2");
  check(movement.f3, low.formants[2], high.formants[2], "F3");
}

INSTANTIATE_TEST_SUITE_P(EachParameter, ParameterMovement,
                         ::testing::Values(Movement{1, "jaw_opening", 0, +1, -1, -1},
                                           Movement{2, "tongue_back", +1, +1, -1, -1},
                                           Movement{3, "dorsum_raised", +1, -1, -1, 0},
                                           Movement{4, "blade_bunched", +1, 0, +1, -1},
                                           Movement{5, "lips_open", 0, +1, +1, 0},
                                           Movement{6, "lips_protruded", +1, -1, -1, -1},
                                           Movement{7, "larynx_raised", -1, +1, +1, +1}),
                         movement_name);

// The bunched blade with the tip drawn back is how the model makes an
// r-coloured vowel: alone at its limit it already brings F3 below 2 kHz while
// F2 stays near the middle of its range.
TEST_F(ArticulatoryModel, BunchedBladeGivesTheLowThirdFormantOfRColouring) {
  const TractSummary bunched = run(with_parameter(4, 3.0));
  ASSERT_GE(bunched.formants.size(), 3u);
  EXPECT_LT(bunched.formants[2], 2000.0);
  EXPECT_GT(bunched.formants[1], 1200.0);
}

TEST_F(ArticulatoryModel, StaysOpenAndAdultAtThreeStandardDeviations) {
  for (int parameter = 1; parameter <= 7; ++parameter) {
    for (double value : {-3.0, 3.0}) {
      const TractSummary tract = run(with_parameter(parameter, value));
      SCOPED_TRACE("parameter " + std::to_string(parameter) + " at " + std::to_string(value));
      EXPECT_GT(tract.smallest_area, 0.1);
      EXPECT_LT(tract.largest_area, 15.0);
      EXPECT_GT(tract.length, 15.0);
      EXPECT_LT(tract.length, 19.0);
      EXPECT_GE(tract.formants.size(), 3u);
    }
  }
}

TEST_F(ArticulatoryModel, NasalCouplingAddsANasalResonanceBelowFourKilohertz) {
  std::array<double, 8> coupled{};
  coupled[7] = 0.5;  // cm^2
  const TractSummary oral = run({}, 0);
  const TractSummary nasal = run(coupled, 1);
  auto below = [](const TractSummary& tract, double limit) {
    return std::count_if(tract.formants.begin(), tract.formants.end(),
                         [limit](float f) { return f < limit; });
  };
  EXPECT_GT(below(nasal, 4000.0), below(oral, 4000.0));
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The model file is written by a generator from its design numbers; an edit
// of the file alone would leave the design and the file apart.
TEST(ArticulatoryModelFile, IsWhatItsGeneratorWrites) {
  const std::filesystem::path source(TRACTUS_SOURCE_DIR);
  const std::filesystem::path fresh = "trelm_spec_regenerated.dat";
  const std::string command = std::string("\"") + PYTHON_INTERPRETER + "\" \"" +
                              (source / "tools" / "articulatory_model" / "make_model.py").string() +
                              "\" \"" + fresh.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string written = read_text(fresh);
  std::filesystem::remove(fresh);
  EXPECT_EQ(written, read_text(source / "data" / "specdata" / "trelm_spec.dat"))
      << "run tools/articulatory_model/make_model.py after changing the design";
}

}  // namespace
}  // namespace tractus::analysis
