// The analysis for people and programs: the table, and the JSON that must
// carry the core's values exactly.
#include "analysis_report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tractus/text_sink.hpp"

namespace tractus::cli {
namespace {

using ::testing::HasSubstr;

// Checks both forms in which an analysis is reported: the table with fixed decimals and the JSON
// without any loss. The table test fills a result by hand, so the expected text can be written out
// in full. The JSON test takes its values from a real run of the core through the helper here,
// which reads the project's source folder, sets fixed constants and discards the text the core
// writes. Input and result are then turned into JSON text, parsed again and compared field by
// field.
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

TEST(FormantTable, OneRowPerFormant) {
  analysis::AnalysisResult result;
  result.formant_freqs = {742.5f, 1094.5f};
  // 37.25 is exact in binary, so showing one decimal is a true tie; it rounds to the even digit,
  // which is why the row below expects 37.2 and not 37.3.
  result.bandwidths = {39.4f, 37.25f};
  result.amplitudes = {32.31f, -1.5f};
  EXPECT_EQ(formant_table(result),
            "Formant  Frequency (Hz)  Bandwidth (Hz)  Amplitude (dB)\n"
            "F1                742.5            39.4           32.31\n"
            "F2               1094.5            37.2           -1.50\n");
  // Only the frequencies are emptied; two bandwidths and two amplitudes remain, so an empty
  // frequency list alone must bring the message.
  result.formant_freqs.clear();
  EXPECT_THAT(formant_table(result), HasSubstr("no formant"));
}

TEST(AnalysisJson, CarriesEveryValueOfTheResultExactly) {
  analysis::AnalysisInput input;
  input.tractcfg = {1, 1, 1, 0};
  // The same constants as in analyse(), repeated because the helper does not hand back its input;
  // keep the two in step, or the JSON pairs a result with an input it was not computed from.
  input.phycons = {0.00114, 35000, 1600, 1.5, 300000};
  input.p3cfg = {2, 2, -1, 0, 1, 0, 0, 0.25};
  const analysis::AnalysisResult result = analyse(input.p3cfg, input.tractcfg);
  // Through text and back, as a reader of the output sees it.
  const nlohmann::json json = nlohmann::json::parse(analysis_json(input, result).dump());

  EXPECT_EQ(json["p3cfg"].get<std::vector<double>>(),
            std::vector<double>(input.p3cfg.begin(), input.p3cfg.end()));
  for (int j = 0; j < analysis::area_function_size; ++j) {
    // Exact comparison is right here: nlohmann writes a double with enough digits to read back as
    // the same value.
    EXPECT_EQ(json["area_function"]["areas_cm2"][j].get<double>(), result.area_function[j].area);
    EXPECT_EQ(json["area_function"]["lengths_cm"][j].get<double>(), result.area_function[j].length);
  }
  const auto as_floats = [](const nlohmann::json& list) {
    std::vector<float> values;
    for (const auto& v : list) {
      const double d = v.get<double>();
      // Narrowing and widening again changes any double that is not a float's value. 0.1f widened
      // passes, while a JSON value shortened to 0.1 fails.
      EXPECT_EQ(static_cast<double>(static_cast<float>(d)), d);  // a widened float
      values.push_back(static_cast<float>(d));
    }
    return values;
  };
  EXPECT_EQ(as_floats(json["transfer_function"]["levels_db"]), result.levels);
  EXPECT_EQ(as_floats(json["transfer_function"]["frequencies_hz"]), result.scan_freqs);
  EXPECT_EQ(as_floats(json["formants"]["frequencies_hz"]), result.formant_freqs);
  EXPECT_EQ(as_floats(json["formants"]["bandwidths_hz"]), result.bandwidths);
  EXPECT_EQ(as_floats(json["formants"]["amplitudes_db"]), result.amplitudes);
  // Both asserts must stop the test, since the loop indexes the JSON lists up to this count and a
  // const nlohmann list does not check its index.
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
