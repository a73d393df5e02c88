// The size fit: the vowels of a synthetic talker, analysed from a model of a
// size between the child and the male, give that size back within 3 %; the
// result does not depend on the thread count; bad models and vowels are
// refused with the reason.
#include "tractus/size_fit.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tractus/text_sink.hpp"

namespace tractus::inversion {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const fs::path source_dir(TRACTUS_SOURCE_DIR);

std::string size_text(double size) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", size);
  return text;
}

// The folder of the running test's models; tests may run at once.
fs::path test_folder() {
  return std::string("size_fit_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The model of `size` as the model generator writes it, in the test's folder.
fs::path model_of_size(double size) {
  const fs::path root = test_folder() / ("size_" + size_text(size));
  if (!fs::exists(root / "data" / "speaker.json")) {
    const std::string command = std::string("\"") + PYTHON_INTERPRETER + "\" \"" +
                                (source_dir / "tools/articulatory_model/make_model.py").string() +
                                "\" --size " + size_text(size) + " \"" + root.string() + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  return root;
}

// The models of the tool: every 0.02 from the child's 0.72 to the male's 1.
std::vector<SizedModel> size_grid() {
  std::vector<SizedModel> models;
  for (int hundredths = 72; hundredths <= 100; hundredths += 2) {
    const double size = hundredths / 100.0;
    models.push_back({size, {model_of_size(size)}});
  }
  return models;
}

// The male's vowel presets, each analysed with the talker's model.
std::vector<VowelFormants> talker_vowels(const fs::path& talker) {
  std::ifstream file(source_dir / "data" / "presets.json");
  const nlohmann::json presets = nlohmann::json::parse(file);
  analysis::Analysis analysis{{talker}};
  std::vector<VowelFormants> vowels;
  for (const char* name : {"IY", "IH", "EH", "AE", "AA", "AO", "UH", "UW", "AH", "ER"}) {
    analysis::AnalysisInput input;
    input.tractcfg = analysis::default_tractcfg;
    input.phycons = analysis::default_phycons;
    for (std::size_t k = 0; k < fitted_parameter_count; ++k) {
      input.p3cfg[k] = presets.at(name).at(k).get<double>();
    }
    NullSink discard;
    const analysis::AnalysisResult result = analysis.analyse(input, discard, discard);
    VowelFormants vowel{name, {}};
    for (std::size_t k = 0; k < vowel.targets_hz.size(); ++k) {
      vowel.targets_hz[k] = result.formant_freqs.at(k);
    }
    vowels.push_back(vowel);
  }
  return vowels;
}

class SizeFit : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(test_folder()); }
};

// A talker on a model of the grid and one between two models: the estimate
// is within 3 % of the talker's size, and every vowel is fitted closely with
// a tract plausible for the model's size.
TEST_F(SizeFit, RecoversTheSizeOfASyntheticTalker) {
  const std::vector<SizedModel> models = size_grid();
  for (double talker_size : {0.80, 0.87}) {
    SCOPED_TRACE("talker of size " + size_text(talker_size));
    const std::vector<VowelFormants> vowels = talker_vowels(model_of_size(talker_size));
    const SizeFitResult fit = fit_speaker_size(models, vowels, {}, 4);
    EXPECT_NEAR(fit.size, talker_size, 0.03 * talker_size);
    ASSERT_EQ(fit.model_costs.size(), models.size());
    ASSERT_EQ(fit.vowels.size(), vowels.size());
    const double model_size = models.at(fit.nearest_model).size;
    EXPECT_LE(std::abs(fit.size - model_size), 0.02 + 1e-12) << "refined beside its model";
    // Far from the talker's size the vowels cost more.
    EXPECT_GT(fit.model_costs.back(), 2 * fit.model_costs[fit.nearest_model]);
    for (std::size_t v = 0; v < vowels.size(); ++v) {
      SCOPED_TRACE(vowels[v].name);
      EXPECT_EQ(fit.vowels[v].targets_hz, vowels[v].targets_hz);
      for (double error : fit.vowels[v].relative_error) EXPECT_LT(std::abs(error), 0.05);
      EXPECT_TRUE(fit.vowels[v].shape.plausible(model_size));
    }
  }
}

// The vowels of a man's "something" as the copy groups them; the third, its
// formants tracked wrong, only the smallest tract fits. Their sum takes the
// talker for the smallest model, their median for the man he is, and each
// model's median is the mean of its two middle vowels' costs.
TEST_F(SizeFit, TheMedianLetsNoVowelAloneDecide) {
  const std::vector<SizedModel> models = {{0.72, {model_of_size(0.72)}},
                                          {1.0, {model_of_size(1.0)}}};
  const std::vector<VowelFormants> vowels = {{"group 1", {577, 1200, 2227}},
                                             {"group 2", {587, 1536, 2154}},
                                             {"tracked wrong", {744, 2287, 3082}},
                                             {"group 4", {370, 1948, 2481}}};
  const SizeFitResult sum = fit_speaker_size(models, vowels, {}, 4);
  const SizeFitResult median = fit_speaker_size(models, vowels, {}, 4, VowelCostTotal::median);
  EXPECT_EQ(sum.nearest_model, 0U);
  EXPECT_EQ(median.nearest_model, 1U);
  EXPECT_EQ(median.size, 1.0);
  std::vector<double> costs;
  for (const FitResult& vowel : median.vowels) costs.push_back(vowel.cost);
  std::sort(costs.begin(), costs.end());
  EXPECT_DOUBLE_EQ(median.model_costs[1], 0.5 * (costs[1] + costs[2]));
  double total = 0.0;
  for (const FitResult& vowel : sum.vowels) total += vowel.cost;
  EXPECT_DOUBLE_EQ(sum.model_costs[0], total);
}

// The fits run on several threads; the sums are taken in one order, so the
// result is the same bit for bit on one thread, and each vowel's fit is the
// fit of that vowel alone with the model of its size.
TEST_F(SizeFit, IsTheSameOnAnyNumberOfThreads) {
  const std::vector<SizedModel> models = {{0.8, {model_of_size(0.8)}}, {0.9, {model_of_size(0.9)}}};
  const std::vector<VowelFormants> vowels = {{"AA", {800, 1300, 2900}}, {"IY", {300, 2700, 3500}}};
  FitSettings settings;
  settings.start_count = 2;
  settings.max_evaluations = 600;
  const SizeFitResult one = fit_speaker_size(models, vowels, settings, 1);
  const SizeFitResult many = fit_speaker_size(models, vowels, settings, 4);
  EXPECT_EQ(one.size, many.size);
  EXPECT_EQ(one.model_costs, many.model_costs);
  FitSettings alone = settings;
  alone.speaker_size = models[one.nearest_model].size;
  for (std::size_t v = 0; v < vowels.size(); ++v) {
    EXPECT_EQ(one.vowels[v].parameters, many.vowels[v].parameters);
    const FitResult single =
        fit_formants(models[one.nearest_model].data_folders, vowels[v].targets_hz, alone);
    EXPECT_EQ(one.vowels[v].parameters, single.parameters);
    EXPECT_EQ(one.vowels[v].cost, single.cost);
  }
  // At the end of the range the estimate is that model's size.
  EXPECT_TRUE(one.size == 0.8 || one.size == 0.9);
}

TEST_F(SizeFit, RefusesBadModelsAndVowelsWithTheReason) {
  const fs::path model = model_of_size(0.8);
  const std::vector<VowelFormants> vowels = {{"AA", {800, 1300, 2900}}};
  const std::vector<SizedModel> none;
  const std::vector<SizedModel> descending = {{0.9, {model}}, {0.8, {model}}};
  const std::vector<SizedModel> not_finite = {{0.8, {model}}, {NAN, {model}}};
  const std::vector<SizedModel> good = {{0.8, {model}}};
  EXPECT_THROW((void)fit_speaker_size(none, vowels), std::invalid_argument);
  EXPECT_THROW((void)fit_speaker_size(descending, vowels), std::invalid_argument);
  EXPECT_THROW((void)fit_speaker_size(not_finite, vowels), std::invalid_argument);
  EXPECT_THROW((void)fit_speaker_size(good, std::vector<VowelFormants>{}), std::invalid_argument);
  const std::vector<VowelFormants> falling = {{"AA", {800, 1300, 2900}}, {"XY", {900, 800, 2900}}};
  try {
    (void)fit_speaker_size(good, falling);
    FAIL() << "fitted";
  } catch (const std::invalid_argument& refusal) {
    EXPECT_THAT(refusal.what(), HasSubstr("vowel XY: the targets must rise from F1 to F3"));
  }
  const std::vector<SizedModel> missing = {{0.8, {fs::path("no_such_model")}}};
  EXPECT_THROW((void)fit_speaker_size(missing, vowels), analysis::AnalysisError);
  // The next good call is not disturbed.
  EXPECT_EQ(fit_speaker_size(good, vowels).vowels.size(), 1u);
}

}  // namespace
}  // namespace tractus::inversion
