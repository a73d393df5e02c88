// The formant fit: targets taken from known shapes are met again, results
// stay within the bounds and report what the analysis gives at them, the
// shape penalty keeps vowels of long tracts plausible, the prior decides
// between equally good fits, the robustness margin keeps the formants under
// nudges, bad targets and settings are refused before any analysis, the
// search repeats exactly, and a refused analysis loses nothing.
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
using Formants = std::array<double, fitted_formant_count>;

analysis::AnalysisResult analyse(analysis::Analysis& analysis, const FitSettings& settings,
                                 const Parameters& parameters) {
  analysis::AnalysisInput input;
  input.tractcfg = settings.tractcfg;
  input.phycons = settings.phycons;
  std::copy(parameters.begin(), parameters.end(), input.p3cfg.begin());
  input.p3cfg[fitted_parameter_count] = settings.nasal_coupling_area;
  NullSink discard;
  return analysis.analyse(input, discard, discard);
}

std::vector<float> formants_of(analysis::Analysis& analysis, const FitSettings& settings,
                               const Parameters& parameters) {
  return analyse(analysis, settings, parameters).formant_freqs;
}

// Within the margins that the shape penalty keeps, where it costs nothing.
bool inside_kept_margins(const ShapeAssessment& shape) {
  return shape.length >= 15.5 && shape.length <= 18.9 && shape.smallest_area >= 0.15 &&
         shape.largest_area <= 12.0 && !shape.outlines_cross;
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
  const analysis::AnalysisResult analysed = analyse(analysis, settings, result.parameters);
  const std::vector<float>& formants = analysed.formant_freqs;
  const ShapeAssessment shape = assess_shape(analysed);
  EXPECT_EQ(result.shape.length, shape.length);
  EXPECT_EQ(result.shape.smallest_area, shape.smallest_area);
  EXPECT_EQ(result.shape.largest_area, shape.largest_area);
  EXPECT_EQ(result.shape.at_area_floor, shape.at_area_floor);
  EXPECT_EQ(result.shape.outlines_cross, shape.outlines_cross);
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
  double pull = 0.0;
  for (int j = 0; j < fitted_parameter_count; ++j) {
    pull += settings.prior_weights[j] * std::pow(result.parameters[j] - settings.prior[j], 2);
  }
  const double expected = cost + settings.plausibility_weight * pull / fitted_parameter_count;
  // With a margin the cost is the mean over the point and its neighbours;
  // past the shape margins it holds the shape penalty as well.
  if (std::isfinite(cost) && settings.robustness_margin == 0.0) {
    if (!settings.shape_penalty || inside_kept_margins(shape)) {
      EXPECT_NEAR(result.cost, expected, 1e-12);
    } else {
      EXPECT_GT(result.cost, expected);
    }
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
    const FitResult result = fit_formants(analysis.data_folders(), targets, c.settings);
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
    const FitResult result = fit_formants(analysis.data_folders(), c.targets, c.settings);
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
  FitSettings too_many_starts;
  too_many_starts.start_count = most_start_count + 1;
  FitSettings negative_weight;
  negative_weight.plausibility_weight = -0.01;
  FitSettings weight_not_a_number;
  weight_not_a_number.plausibility_weight = nan;
  FitSettings no_analysis;
  no_analysis.max_evaluations = 0;
  FitSettings prior_not_a_number;
  prior_not_a_number.prior[2] = nan;
  FitSettings prior_beyond_bounds;
  prior_beyond_bounds.prior[6] = -3.5;
  FitSettings start_infinite;
  start_infinite.start = Parameters{0, 0, 0, 0, 0, INFINITY, 0};
  FitSettings negative_prior_weight;
  negative_prior_weight.prior_weights[3] = -1;
  FitSettings negative_margin;
  negative_margin.robustness_margin = -0.01;
  FitSettings wide_margin;
  wide_margin.robustness_margin = 0.6;
  FitSettings margin_without_neighbours;
  margin_without_neighbours.robustness_margin = 0.03;
  margin_without_neighbours.max_evaluations = 2;
  FitSettings no_size;
  no_size.speaker_size = 0.0;
  FitSettings size_not_a_number;
  size_not_a_number.speaker_size = nan;
  // The switches, constants and coupling area go by the analysis's input
  // policy.
  FitSettings radiation_five;
  radiation_five.tractcfg[0] = 5;
  FitSettings no_sound_velocity;
  no_sound_velocity.phycons[1] = 0;
  FitSettings negative_port;
  negative_port.nasal_coupling_area = -0.2;
  const Case cases[] = {
      {{nan, 1000, 2000}, {}, "F1 must be a finite frequency above 0 Hz, it is nan"},
      {{500, infinity, 2000}, {}, "F2 must be a finite frequency above 0 Hz, it is inf"},
      {{0, 1000, 2000}, {}, "F1 must be a finite frequency above 0 Hz, it is 0"},
      {{500, 1000, -2000}, {}, "F3 must be a finite frequency above 0 Hz, it is -2000"},
      {{500, 400, 2000}, {}, "F2 (400 Hz) is not above F1 (500 Hz)"},
      {{500, 1000, 1000}, {}, "F3 (1000 Hz) is not above F2 (1000 Hz)"},
      {{500, 1500, 2500}, no_start, "start_count is 0"},
      {{500, 1500, 2500}, too_many_starts, "the start count must be a whole number from 1 to 1000"},
      {{500, 1500, 2500}, negative_weight, "plausibility_weight must be finite and not negative"},
      {{500, 1500, 2500}, weight_not_a_number, "it is nan"},
      {{500, 1500, 2500}, no_analysis, "max_evaluations is 0"},
      {{500, 1500, 2500}, prior_not_a_number, "prior parameter 3 must be finite"},
      {{500, 1500, 2500},
       prior_beyond_bounds,
       "prior parameter 7 must be finite and within -3..3, it is -3.5"},
      {{500, 1500, 2500}, start_infinite, "start parameter 6 must be finite, it is inf"},
      {{500, 1500, 2500}, negative_prior_weight, "prior_weights of parameter 4"},
      {{500, 1500, 2500}, negative_margin, "robustness_margin must be within 0..0.5"},
      {{500, 1500, 2500}, wide_margin, "robustness_margin must be within 0..0.5, it is 0.6"},
      {{500, 1500, 2500}, margin_without_neighbours, "at least 3 analyses"},
      {{500, 1500, 2500}, no_size, "speaker_size must be finite and above 0, it is 0"},
      {{500, 1500, 2500}, size_not_a_number, "speaker_size must be finite and above 0, it is nan"},
      {{500, 1500, 2500},
       radiation_five,
       "radiation must be 0 (ideal open end), 1 (piston "
       "formula) or 2 (table), not 5"},
      {{500, 1500, 2500}, no_sound_velocity, "the sound velocity (cm/s) must be above 0, not 0"},
      {{500, 1500, 2500},
       negative_port,
       "the nasal coupling area must be a finite number of at "
       "least 0 cm^2, not -0.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    for (analysis::Analysis* target : {&analysis, &without_data}) {
      try {
        (void)fit_formants(target->data_folders(), c.targets, c.settings);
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
  const FitResult result = fit_formants(analysis.data_folders(), targets, settings);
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
  const FitResult first = fit_formants(analysis.data_folders(), vowel, {});
  (void)fit_formants(analysis.data_folders(), {300, 870, 2240}, {});
  expect_identical(fit_formants(analysis.data_folders(), vowel, {}), first);
  analysis::Analysis other({TRACTUS_SOURCE_DIR});
  expect_identical(fit_formants(other.data_folders(), vowel, {}), first);
}

// A fit reads its own copy of the data files, so the configuration words of
// the analysis whose folders it was given keep the values of its last call.
TEST_F(FormantFitTest, LeavesTheConfigurationWordsOfTheAnalysisAsTheyWere) {
  FitSettings rigid_open_end;
  rigid_open_end.tractcfg = {0, 0, 0, 0};
  (void)analyse(analysis, rigid_open_end, Parameters{});
  (void)fit_formants(analysis.data_folders(), {730, 1090, 2440}, {});
  EXPECT_EQ(analysis.config().Rad_boundary, 0);
  EXPECT_EQ(analysis.config().wall, 0);
}

TEST_F(FormantFitTest, NeverRunsMoreAnalysesThanTheCap) {
  const Formants vowel{730, 1090, 2440};
  for (double margin : {0.0, 0.03}) {
    for (int cap : {3, 9, 60, 400}) {
      SCOPED_TRACE("cap " + std::to_string(cap) + ", margin " + std::to_string(margin));
      FitSettings settings;
      settings.max_evaluations = cap;
      settings.robustness_margin = margin;
      const FitResult result = fit_formants(analysis.data_folders(), vowel, settings);
      expect_honest(analysis, settings, vowel, result);
      if (cap == 3 && margin > 0.0) {
        EXPECT_EQ(result.parameters, Parameters{}) << "only the first start was analysed";
      }
    }
  }
  FitSettings settings;
  settings.max_evaluations = 1;
  const FitResult result = fit_formants(analysis.data_folders(), vowel, settings);
  EXPECT_EQ(result.evaluations, 1);
  EXPECT_EQ(result.parameters, Parameters{});
}

// Vowels of long tracts: the formants alone are met best by tracts longer
// than 19 cm; the shape penalty keeps them plausible and still meets the
// vowel.
TEST_F(FormantFitTest, KeepsThePlausibleShapeWhereTheFormantsAloneWouldNot) {
  struct Case {
    const char* name;
    Formants targets;
    double f3_tolerance;
  };
  const Case cases[] = {
      {"UW", {300, 870, 2240}, 0.08},
      {"UH", {440, 1020, 2240}, 0.08},
      {"ER", {490, 1350, 1690}, 0.20},
  };
  FitSettings formants_alone;
  formants_alone.shape_penalty = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FitResult unconstrained =
        fit_formants(analysis.data_folders(), c.targets, formants_alone);
    expect_honest(analysis, formants_alone, c.targets, unconstrained);
    EXPECT_GT(unconstrained.shape.length, 19.0) << "the case no longer shows the penalty at work";

    const FitResult result = fit_formants(analysis.data_folders(), c.targets, {});
    expect_honest(analysis, {}, c.targets, result);
    EXPECT_TRUE(result.shape.plausible());
    EXPECT_GE(result.shape.length, 15.0);
    EXPECT_LE(result.shape.length, 19.0);
    EXPECT_LT(std::abs(result.relative_error[0]), 0.10);
    EXPECT_LT(std::abs(result.relative_error[1]), 0.08);
    EXPECT_LT(std::abs(result.relative_error[2]), c.f3_tolerance);
  }
}

double distance(const Parameters& a, const Parameters& b) {
  double sum = 0.0;
  for (int j = 0; j < fitted_parameter_count; ++j) sum += (a[j] - b[j]) * (a[j] - b[j]);
  return std::sqrt(sum);
}

// Many articulations give the same three formants; the prior picks the one
// nearest to it. Both fits meet the targets, and each ends nearer its own
// prior than the other's.
TEST_F(FormantFitTest, ThePriorDecidesBetweenEquallyGoodFits) {
  const Parameters rounded_back{-0.5, 1.0, 1.5, 0.0, -1.0, 0.5, -0.5};
  const std::vector<float> formants = formants_of(analysis, {}, rounded_back);
  const Formants targets{formants[0], formants[1], formants[2]};
  FitSettings toward_shape;
  toward_shape.prior = rounded_back;
  const FitResult neutral_prior = fit_formants(analysis.data_folders(), targets, {});
  const FitResult shape_prior = fit_formants(analysis.data_folders(), targets, toward_shape);
  expect_honest(analysis, {}, targets, neutral_prior);
  expect_honest(analysis, toward_shape, targets, shape_prior);
  for (const FitResult* result : {&neutral_prior, &shape_prior}) {
    for (double error : result->relative_error) EXPECT_LT(std::abs(error), 0.01);
  }
  EXPECT_LT(distance(shape_prior.parameters, rounded_back),
            distance(neutral_prior.parameters, rounded_back) - 0.5);
  EXPECT_LT(distance(neutral_prior.parameters, Parameters{}),
            distance(shape_prior.parameters, Parameters{}));

  // A heavy weight on one parameter holds it at its prior value.
  FitSettings held_larynx = toward_shape;
  held_larynx.prior[6] = 1.0;
  held_larynx.prior_weights[6] = 1000.0;
  const FitResult held = fit_formants(analysis.data_folders(), targets, held_larynx);
  expect_honest(analysis, held_larynx, targets, held);
  EXPECT_NEAR(held.parameters[6], 1.0, 0.1);
}

// The formants of a low F1 move in scan steps of several per cent. With a
// margin the fit ends inside a step: every parameter nudged by 0.02 either
// way keeps every formant close to its target.
TEST_F(FormantFitTest, WithARobustnessMarginTheFormantsHoldUnderNudges) {
  const Formants targets{300, 870, 2240};
  FitSettings settings;
  settings.robustness_margin = 0.03;
  const FitResult result = fit_formants(analysis.data_folders(), targets, settings);
  expect_honest(analysis, settings, targets, result);
  for (int j = 0; j < fitted_parameter_count; ++j) {
    for (double nudge : {-0.02, 0.02}) {
      Parameters nudged = result.parameters;
      nudged[j] += nudge;
      const std::vector<float> formants = formants_of(analysis, settings, nudged);
      ASSERT_GE(formants.size(), 3u);
      for (int i = 0; i < fitted_formant_count; ++i) {
        EXPECT_LT(std::abs(formants[i] / targets[i] - 1.0), 0.04)
            << "parameter " << j + 1 << " nudged by " << nudge << ", F" << i + 1;
      }
    }
  }
}

TEST_F(FormantFitTest, PassesTheRefusalOfAMissingModelFileOnAndFitsOnceTheFileIsThere) {
  const fs::path empty = fs::temp_directory_path() / "tractus_inversion_empty_data";
  fs::create_directories(empty);
  analysis.set_data_folders({empty});
  const Formants vowel{730, 1090, 2440};
  EXPECT_THROW((void)fit_formants(analysis.data_folders(), vowel, {}), analysis::AnalysisError);
  fs::remove_all(empty);

  analysis.set_data_folders({TRACTUS_SOURCE_DIR});
  const FitResult result = fit_formants(analysis.data_folders(), vowel, {});
  expect_honest(analysis, {}, vowel, result);
  analysis::Analysis fresh({TRACTUS_SOURCE_DIR});
  expect_identical(fit_formants(fresh.data_folders(), vowel, {}), result);
}

}  // namespace
}  // namespace tractus::inversion

namespace tractus::inversion {
namespace {

// The start count's limit, which every front end reports in these words.
TEST(StartCountProblem, RefusesCountsOutsideOneToTheMost) {
  for (const double count : {1.0, 8.0, 1000.0}) EXPECT_FALSE(start_count_problem(count)) << count;
  for (const double count : {0.0, 1001.0, 2.5, -1.0, std::nan("")}) {
    EXPECT_EQ(start_count_problem(count), "the start count must be a whole number from 1 to 1000")
        << count;
  }
}

}  // namespace
}  // namespace tractus::inversion
