// The committed vowel presets (data/presets.json) and formant targets
// (data/vowel_targets.json) through the real analysis on the committed model:
// every preset reaches the formants of its vowel and keeps the shape of a
// real tract (adult length, open everywhere, walls that do not cross).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "tractus/analysis.hpp"
#include "tractus/inversion.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::analysis {
namespace {

struct Preset {
  const char* name;
  std::array<double, 3> formants_hz;  // male averages of the vowel, F1-F3
  std::array<double, 3> tolerance;    // relative
};

void PrintTo(const Preset& preset, std::ostream* out) { *out << preset.name; }

constexpr std::array<double, 3> vowel_tolerance = {0.10, 0.08, 0.08};

// Peterson and Barney (1952), men; the neutral tract is a uniform tube of
// about 17.5 cm. The r-coloured vowel's F3 is the hardest to reach with a
// mid-sagittal model and is allowed a wider margin.
constexpr Preset presets[] = {
    {"neutral", {500, 1500, 2500}, {0.10, 0.10, 0.10}}, {"IY", {270, 2290, 3010}, vowel_tolerance},
    {"IH", {390, 1990, 2550}, vowel_tolerance},         {"EH", {530, 1840, 2480}, vowel_tolerance},
    {"AE", {660, 1720, 2410}, vowel_tolerance},         {"AA", {730, 1090, 2440}, vowel_tolerance},
    {"AO", {570, 840, 2410}, vowel_tolerance},          {"UH", {440, 1020, 2240}, vowel_tolerance},
    {"UW", {300, 870, 2240}, vowel_tolerance},          {"AH", {640, 1190, 2390}, vowel_tolerance},
    {"ER", {490, 1350, 1690}, {0.10, 0.08, 0.20}},
};

nlohmann::json read_json(const std::string& file_name) {
  std::ifstream file(std::filesystem::path(TRACTUS_SOURCE_DIR) / "data" / file_name);
  return nlohmann::json::parse(file);
}

TEST(PresetFiles, HoldExactlyTheNamedVowelsWithTheirTargets) {
  const nlohmann::json preset_file = read_json("presets.json");
  const nlohmann::json target_file = read_json("vowel_targets.json");
  ASSERT_TRUE(preset_file.is_object());
  ASSERT_TRUE(target_file.is_object());
  EXPECT_EQ(preset_file.size(), std::size(presets));
  EXPECT_EQ(target_file.size(), std::size(presets) - 1) << "a target for every vowel";
  for (const Preset& preset : presets) {
    SCOPED_TRACE(preset.name);
    ASSERT_TRUE(preset_file.contains(preset.name));
    const nlohmann::json& p3cfg = preset_file[preset.name];
    ASSERT_TRUE(p3cfg.is_array());
    ASSERT_EQ(p3cfg.size(), 8u);
    for (std::size_t k = 0; k < 7; ++k) {
      EXPECT_LE(std::abs(p3cfg[k].get<double>()), 3.0) << "parameter " << k + 1;
    }
    EXPECT_EQ(p3cfg[7].get<double>(), 0.0) << "oral vowels have no nasal coupling";
    if (std::string(preset.name) == "neutral") {
      for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(p3cfg[k].get<double>(), 0.0);
      }
      continue;
    }
    ASSERT_TRUE(target_file.contains(preset.name));
    ASSERT_EQ(target_file[preset.name].size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(target_file[preset.name][k].get<double>(), preset.formants_hz[k]);
    }
  }
}

class VowelPreset : public ::testing::TestWithParam<Preset> {
 protected:
  static std::array<double, 8> preset_p3cfg(const char* name) {
    const nlohmann::json p3cfg = read_json("presets.json").at(name);
    std::array<double, 8> values{};
    for (std::size_t k = 0; k < values.size(); ++k) {
      values[k] = p3cfg.at(k).get<double>();
    }
    return values;
  }

  AnalysisResult analyse(const std::array<double, 8>& p3cfg) {
    AnalysisInput input;
    input.tractcfg = {1, 1, 0, 0};  // piston radiation, yielding walls, no nasal branch
    input.phycons = {0.00114, 35000, 1600, 1.5, 300000};
    input.p3cfg = p3cfg;
    AnalysisResult result = analysis_.analyse(input, console_, process_output_);
    EXPECT_EQ(process_output_.text(), "") << "a data file was not read";
    return result;
  }

  Analysis analysis_{{std::filesystem::path(TRACTUS_SOURCE_DIR)}};
  NullSink console_;
  StringSink process_output_;
};

void expect_formants(const AnalysisResult& result, const Preset& preset) {
  ASSERT_GE(result.formant_freqs.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(result.formant_freqs[k], preset.formants_hz[k],
                preset.tolerance[k] * preset.formants_hz[k])
        << "F" << k + 1;
  }
}

TEST_P(VowelPreset, ReachesTheFormantsOfItsVowel) {
  expect_formants(analyse(preset_p3cfg(GetParam().name)), GetParam());
}

// The scan finds formants on a frequency grid that is coarse at low
// frequencies, so a preset could sit on the edge of a grid step and hold its
// formants only by luck. Each parameter nudged a little either way keeps
// the vowel.
TEST_P(VowelPreset, KeepsItsVowelWhenAParameterIsNudged) {
  const std::array<double, 8> p3cfg = preset_p3cfg(GetParam().name);
  for (std::size_t k = 0; k < 7; ++k) {
    for (double nudge : {-0.02, 0.02}) {
      std::array<double, 8> nudged = p3cfg;
      nudged[k] += nudge;
      SCOPED_TRACE("parameter " + std::to_string(k + 1) + " nudged by " + std::to_string(nudge));
      expect_formants(analyse(nudged), GetParam());
    }
  }
}

TEST_P(VowelPreset, HasTheShapeOfAnAdultTract) {
  const AnalysisResult result = analyse(preset_p3cfg(GetParam().name));
  ASSERT_GE(result.outline_point_count, 3);
  const inversion::ShapeAssessment shape = inversion::assess_shape(result);
  EXPECT_TRUE(shape.plausible()) << "length " << shape.length << " cm, areas "
                                 << shape.smallest_area << " .. " << shape.largest_area
                                 << " cm^2, closed " << shape.at_area_floor << ", crossing "
                                 << shape.outlines_cross;
}

std::string preset_name(const ::testing::TestParamInfo<Preset>& case_info) {
  return case_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(EachPreset, VowelPreset, ::testing::ValuesIn(presets), preset_name);

}  // namespace
}  // namespace tractus::analysis
