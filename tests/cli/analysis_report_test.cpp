// The analysis for people and programs: the frequencies of the scan, the
// table, and the JSON that must carry the core's values exactly.
#include "analysis_report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tractus/text_sink.hpp"

namespace tractus::cli {
namespace {

using ::testing::HasSubstr;

analysis::AnalysisResult analyse(const std::array<double, 8>& p3cfg,
                                 const std::array<double, 4>& tractcfg = {1, 1, 0, 0}) {
  analysis::Analysis analysis({std::filesystem::path(TRACTUS_SOURCE_DIR)});
  analysis::AnalysisInput input;
  input.tractcfg = tractcfg;
  input.phycons = {0.00114, 35000, 1600, 1.5, 300000};
  input.p3cfg = p3cfg;
  NullSink console;
  NullSink process_output;
  return analysis.analyse(input, console, process_output);
}

TEST(ScanFrequencies, StepsFollowTheChangeOfLevel) {
  // Flat levels keep the coarse 40 Hz step; a jump of more than 1 dB makes
  // the next step 8 Hz finer, and flat levels then widen it again.
  EXPECT_EQ(scan_frequencies(std::vector<float>{0, 0, 0, 0}),
            (std::vector<float>{40, 80, 120, 160}));
  EXPECT_EQ(scan_frequencies(std::vector<float>{0, 0, 2, 4, 4, 4}),
            (std::vector<float>{40, 80, 120, 152, 176, 208}));
  // The finest step is 0.5 Hz.
  std::vector<float> rising;
  for (int i = 0; i < 10; ++i) rising.push_back(2.0f * i);
  EXPECT_EQ(scan_frequencies(rising).back() - scan_frequencies(rising)[8], 0.5f);
  EXPECT_TRUE(scan_frequencies({}).empty());
}

TEST(ScanFrequencies, PutTheFormantsOnTheirPeaks) {
  // Open and closed shapes, nasal branch on and off.
  const std::vector<std::pair<std::array<double, 8>, std::array<double, 4>>> shapes{
      {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0}},
      {{2, 2, -1, 0, 1, 0, 0, 0}, {1, 1, 0, 0}},
      {{-1, -2.5, 1.5, 0, 0, -1, 0, 0}, {1, 0, 0, 0}},
      {{-0.5, 1.5, 2, 0, -2, 2, -1, 0.4}, {1, 1, 1, 0}},
  };
  for (const auto& [p3cfg, tractcfg] : shapes) {
    const analysis::AnalysisResult result = analyse(p3cfg, tractcfg);
    const std::vector<float> frequencies = scan_frequencies(result.levels);
    ASSERT_EQ(frequencies.size(), result.levels.size());
    EXPECT_LE(frequencies.back(), 5000.0f);
    EXPECT_GT(frequencies.back(), 5000.0f - 40.0f);
    ASSERT_FALSE(result.formant_freqs.empty());
    for (std::size_t k = 0; k < result.formant_freqs.size(); ++k) {
      const auto at = std::find(frequencies.begin(), frequencies.end(), result.formant_freqs[k]);
      ASSERT_NE(at, frequencies.end()) << "formant " << k;
      const auto i = static_cast<std::size_t>(at - frequencies.begin());
      EXPECT_EQ(result.levels[i], result.amplitudes[k]) << "formant " << k;
      EXPECT_LT(result.levels[i - 1], result.levels[i]);
      EXPECT_GE(result.levels[i], result.levels[i + 1]);
    }
  }
}

TEST(FormantTable, OneRowPerFormant) {
  analysis::AnalysisResult result;
  result.formant_freqs = {742.5f, 1094.5f};
  result.bandwidths = {39.4f, 37.25f};
  result.amplitudes = {32.31f, -1.5f};
  EXPECT_EQ(formant_table(result),
            "Formant  Frequency (Hz)  Bandwidth (Hz)  Amplitude (dB)\n"
            "F1                742.5            39.4           32.31\n"
            "F2               1094.5            37.2           -1.50\n");
  result.formant_freqs.clear();
  EXPECT_THAT(formant_table(result), HasSubstr("no formant"));
}

TEST(AnalysisJson, CarriesEveryValueOfTheResultExactly) {
  analysis::AnalysisInput input;
  input.tractcfg = {1, 1, 1, 0};
  input.phycons = {0.00114, 35000, 1600, 1.5, 300000};
  input.p3cfg = {2, 2, -1, 0, 1, 0, 0, 0.25};
  const analysis::AnalysisResult result = analyse(input.p3cfg, input.tractcfg);
  // Through text and back, as a reader of the output sees it.
  const nlohmann::json json = nlohmann::json::parse(analysis_json(input, result).dump());

  EXPECT_EQ(json["p3cfg"].get<std::vector<double>>(),
            std::vector<double>(input.p3cfg.begin(), input.p3cfg.end()));
  for (int j = 0; j < analysis::area_function_size; ++j) {
    EXPECT_EQ(json["area_function"]["areas_cm2"][j].get<double>(), result.area_function[j].area);
    EXPECT_EQ(json["area_function"]["lengths_cm"][j].get<double>(), result.area_function[j].length);
  }
  const auto as_floats = [](const nlohmann::json& list) {
    std::vector<float> values;
    for (const auto& v : list) {
      const double d = v.get<double>();
      EXPECT_EQ(static_cast<double>(static_cast<float>(d)), d);  // a widened float
      values.push_back(static_cast<float>(d));
    }
    return values;
  };
  EXPECT_EQ(as_floats(json["transfer_function"]["levels_db"]), result.levels);
  EXPECT_EQ(as_floats(json["transfer_function"]["frequencies_hz"]),
            scan_frequencies(result.levels));
  EXPECT_EQ(as_floats(json["formants"]["frequencies_hz"]), result.formant_freqs);
  EXPECT_EQ(as_floats(json["formants"]["bandwidths_hz"]), result.bandwidths);
  EXPECT_EQ(as_floats(json["formants"]["amplitudes_db"]), result.amplitudes);
  ASSERT_EQ(json["outline"]["point_count"].get<int>(), result.outline_point_count);
  ASSERT_EQ(json["outline"]["inner"].size(), static_cast<std::size_t>(result.outline_point_count));
  for (int k = 0; k < result.outline_point_count; ++k) {
    EXPECT_EQ(json["outline"]["inner"][k][0].get<double>(), result.inner_outline[k].x);
    EXPECT_EQ(json["outline"]["outer"][k][1].get<double>(), result.outer_outline[k].y);
  }
  EXPECT_EQ(json["lips"]["half_width"].get<double>(), result.lip_half_width);
  EXPECT_EQ(json["lips"]["half_height"].get<double>(), result.lip_half_height);
}

}  // namespace
}  // namespace tractus::cli
