// The formant fit: targets taken from known shapes are met again, results
// stay within the bounds and report what the analysis gives at them, bad
// targets and settings are refused before any analysis, the search repeats
// exactly, and a refused analysis loses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tractus/inversion.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::inversion {
namespace {

namespace fs = std::filesystem;
using Parameters = std::array<double, fitted_parameter_count>;
using Formants = std::array<double, fitted_formant_count>;

std::vector<float> formants_of(analysis::Analysis& analysis, const FitSettings& settings,
                               const Parameters& parameters) {
  analysis::AnalysisInput input;
  input.tractcfg = settings.tractcfg;
  input.phycons = settings.phycons;
  std::copy(parameters.begin(), parameters.end(), input.p3cfg.begin());
  input.p3cfg[fitted_parameter_count] = settings.nasal_coupling_area;
  NullSink discard;
  return analysis.analyse(input, discard, discard).formant_freqs;
}

// The result lies within the bounds, and its formants, errors and cost are
// what the analysis gives at its parameters, not figures of the search.
void expect_honest(analysis::Analysis& analysis, const FitSettings& settings,
                   const Formants& targets, const FitResult& result) {
  for (double value : result.parameters) {
    EXPECT_GE(value, -parameter_limit);
    EXPECT_LE(value, parameter_limit);
  }
  EXPECT_EQ(result.targets_hz, targets);
  const std::vector<float> formants = formants_of(analysis, settings, result.parameters);
  double cost = 0.0;
  for (int i = 0; i < fitted_formant_count; ++i) {
    if (static_cast<std::size_t>(i) < formants.size()) {
      EXPECT_EQ(result.reached_hz[i], formants[i]) << "F" << i + 1;
      EXPECT_DOUBLE_EQ(result.relative_error[i], (formants[i] - targets[i]) / targets[i]);
      cost += std::pow(std::log(formants[i] / targets[i]), 2);
    } else {
      EXPECT_TRUE(std::isnan(result.reached_hz[i])) << "F" << i + 1;
      EXPECT_TRUE(std::isnan(result.relative_error[i])) << "F" << i + 1;
      cost = std::numeric_limits<double>::infinity();
    }
  }
  double penalty = 0.0;
  for (double value : result.parameters) penalty += value * value;
  if (std::isfinite(cost)) {
    EXPECT_NEAR(result.cost, cost + settings.plausibility_weight * penalty / fitted_parameter_count,
                1e-12);
  }
  EXPECT_GT(result.evaluations, 0);
  EXPECT_LE(result.evaluations, settings.max_evaluations);
}

class FormantFitTest : public ::testing::Test {
 protected:
  analysis::Analysis analysis{{TRACTUS_SOURCE_DIR}};
};

TEST_F(FormantFitTest, MeetsTheFormantsOfKnownShapesAgain) {
  FitSettings rigid_walls;
  rigid_walls.tractcfg = {1, 0, 0, 0};
  rigid_walls.phycons = {0.00114, 34000, 1600, 1.5, 300000};
  FitSettings nasal;
  nasal.tractcfg = {1, 1, 1, 0};
  nasal.nasal_coupling_area = 0.3;
  struct Case {
    const char* name;
    Parameters shape;
    FitSettings settings;
  };
  const Case cases[] = {
      {"neutral", {0, 0, 0, 0, 0, 0, 0}, {}},
      {"jaw up, tongue back", {1, -1, 0, 0, 0, 0, 0}, {}},
      {"jaw down, tongue front", {-1.5, -1, 1, 0, -1, 1, 0.5}, {}},
      {"open, lips spread", {1, 2, 0, 0, 0, -1, 0}, {}},
      {"rigid walls, slower sound", {0.5, 1.5, 0, -0.5, 0, 0.5, 0}, rigid_walls},
      {"nasal branch open", {-0.5, 0.5, -0.5, 0.5, -0.5, 0.5, -0.5}, nasal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> formants = formants_of(analysis, c.settings, c.shape);
    ASSERT_GE(formants.size(), 3u);
    const Formants targets{formants[0], formants[1], formants[2]};
    const FitResult result = fit_formants(analysis, targets, c.settings);
    expect_honest(analysis, c.settings, targets, result);
    for (double error : result.relative_error) EXPECT_LT(std::abs(error), 0.01);
  }
}

TEST_F(FormantFitTest, StaysWithinTheBoundsAndReportsTheMissForUnreachableTargets) {
  // Sound six times as fast puts every resonance but the first above the
  // band the analysis scans.
  FitSettings fast_sound;
  fast_sound.phycons[1] = 210000;
  struct Case {
    const char* name;
    Formants targets;
    FitSettings settings;
    bool formants_missing;
  };
  const Case cases[] = {
      {"first formant far below any tract", {100, 1000, 2000}, {}, false},
      {"three resonances within 100 Hz", {900, 950, 1000}, {}, false},
      {"third formant above the scanned band", {500, 1500, 20000}, {}, false},
      {"fewer than three formants found", {500, 1500, 2500}, fast_sound, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FitResult result = fit_formants(analysis, c.targets, c.settings);
    expect_honest(analysis, c.settings, c.targets, result);
    EXPECT_TRUE(std::isfinite(result.cost));
    EXPECT_EQ(std::isnan(result.reached_hz[2]), c.formants_missing);
    EXPECT_TRUE(std::any_of(result.relative_error.begin(), result.relative_error.end(),
                            [](double error) { return !(std::abs(error) <= 0.1); }));
  }
}

TEST_F(FormantFitTest, RefusesBadTargetsAndSettingsBeforeAnyAnalysis) {
  // An analysis that would refuse every call: a refusal of the fit must come
  // from the check, not from the data files.
  const fs::path empty = fs::temp_directory_path() / "tractus_inversion_no_data";
  fs::create_directories(empty);
  analysis::Analysis without_data({empty});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    Formants targets;
    FitSettings settings;
    const char* reason;
  };
  FitSettings no_start;
  no_start.start_count = 0;
  FitSettings negative_weight;
  negative_weight.plausibility_weight = -0.01;
  FitSettings weight_not_a_number;
  weight_not_a_number.plausibility_weight = nan;
  FitSettings no_analysis;
  no_analysis.max_evaluations = 0;
  const Case cases[] = {
      {{nan, 1000, 2000}, {}, "F1 must be a finite frequency above 0 Hz, it is nan"},
      {{500, infinity, 2000}, {}, "F2 must be a finite frequency above 0 Hz, it is inf"},
      {{0, 1000, 2000}, {}, "F1 must be a finite frequency above 0 Hz, it is 0"},
      {{500, 1000, -2000}, {}, "F3 must be a finite frequency above 0 Hz, it is -2000"},
      {{500, 400, 2000}, {}, "F2 (400 Hz) is not above F1 (500 Hz)"},
      {{500, 1000, 1000}, {}, "F3 (1000 Hz) is not above F2 (1000 Hz)"},
      {{500, 1500, 2500}, no_start, "start_count is 0"},
      {{500, 1500, 2500}, negative_weight, "plausibility_weight must be finite and not negative"},
      {{500, 1500, 2500}, weight_not_a_number, "it is nan"},
      {{500, 1500, 2500}, no_analysis, "max_evaluations is 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    for (analysis::Analysis* target : {&analysis, &without_data}) {
      try {
        (void)fit_formants(*target, c.targets, c.settings);
        ADD_FAILURE() << "accepted";
      } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
      }
    }
  }
  fs::remove_all(empty);

  // The refusals left the analysis as it was.
  const FitSettings settings;
  const std::vector<float> formants = formants_of(analysis, settings, {1, -1, 0, 0, 0, 0, 0});
  const Formants targets{formants[0], formants[1], formants[2]};
  const FitResult result = fit_formants(analysis, targets, settings);
  expect_honest(analysis, settings, targets, result);
  for (double error : result.relative_error) EXPECT_LT(std::abs(error), 0.01);
}

void expect_identical(const FitResult& a, const FitResult& b) {
  EXPECT_EQ(a.parameters, b.parameters);
  EXPECT_EQ(a.reached_hz, b.reached_hz);
  EXPECT_EQ(a.relative_error, b.relative_error);
  EXPECT_EQ(a.cost, b.cost);
  EXPECT_EQ(a.evaluations, b.evaluations);
}

TEST_F(FormantFitTest, RepeatsExactlyOnTheSameAndOnAnotherAnalysis) {
  const Formants vowel{730, 1090, 2440};
  const FitResult first = fit_formants(analysis, vowel, {});
  (void)fit_formants(analysis, {300, 870, 2240}, {});
  expect_identical(fit_formants(analysis, vowel, {}), first);
  analysis::Analysis other({TRACTUS_SOURCE_DIR});
  expect_identical(fit_formants(other, vowel, {}), first);
}

TEST_F(FormantFitTest, NeverRunsMoreAnalysesThanTheCap) {
  const Formants vowel{730, 1090, 2440};
  for (int cap : {1, 9, 60, 400}) {
    SCOPED_TRACE(cap);
    FitSettings settings;
    settings.max_evaluations = cap;
    const FitResult result = fit_formants(analysis, vowel, settings);
    expect_honest(analysis, settings, vowel, result);
    if (cap == 1) {
      EXPECT_EQ(result.parameters, Parameters{});
    }
  }
}

TEST_F(FormantFitTest, PassesTheRefusalOfAMissingModelFileOnAndFitsOnceTheFileIsThere) {
  const fs::path empty = fs::temp_directory_path() / "tractus_inversion_empty_data";
  fs::create_directories(empty);
  analysis.set_data_folders({empty});
  const Formants vowel{730, 1090, 2440};
  EXPECT_THROW((void)fit_formants(analysis, vowel, {}), analysis::AnalysisError);
  fs::remove_all(empty);

  analysis.set_data_folders({TRACTUS_SOURCE_DIR});
  const FitResult result = fit_formants(analysis, vowel, {});
  expect_honest(analysis, {}, vowel, result);
  analysis::Analysis fresh({TRACTUS_SOURCE_DIR});
  expect_identical(fit_formants(fresh, vowel, {}), result);
}

}  // namespace
}  // namespace tractus::inversion
