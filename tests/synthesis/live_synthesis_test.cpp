// The live synthesiser: a score's tracks fed through it give the score's
// signal; its render call allocates nothing; changes are taken at the next
// sample, refused ones change nothing; two synthesisers do not interfere;
// a diverged network is silenced and starts afresh.
#include "tractus/live_synthesis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "allocation_counter.hpp"
#include "call_data.hpp"
#include "live_recount.hpp"
#include "score_feeder.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::synthesis {
namespace {

using testing::CallData;

// An 11 cm nasal tract, nostrils first.
const std::vector<TubeSection> nose{{0.8f, 1.0f}, {1.2f, 1.0f}, {1.8f, 1.0f}, {2.5f, 1.0f},
                                    {3.0f, 1.0f}, {3.4f, 1.0f}, {3.5f, 1.0f}, {3.3f, 1.0f},
                                    {2.9f, 1.0f}, {2.2f, 1.0f}, {1.5f, 1.0f}};

// A moving vowel whose voicing ramps in and out along half cosines, whose
// F0 falls, and whose port opens for 150 ms in the middle.
CallData nasal_moving_vowel(int rate_hz) {
  CallData call = testing::moving_vowel(17, 600.0, {1, 2});
  call.rate_hz = rate_hz;
  call.TAg0 = {{0, 0, 1}, {40, 0.05, 2}, {560, 0.05, 1}, {600, 0, 2}};
  call.TAgP = {{0, 0, 1}, {40, 0.2, 2}, {560, 0.2, 1}, {600, 0, 2}};
  call.TF0 = {{0, 130, 1}, {300, 150, 2}, {600, 95, 1}};
  call.velum = {{0, 0, 1}, {200, 0, 1}, {250, 0.4, 2}, {350, 0.4, 1}, {400, 0, 2}, {600, 0, 1}};
  call.nasal_sections = nose;
  // Noise offsets that the columns set on the way.
  call.TAF1.data[2] = 2;
  call.TAF1.data[3 * 3 + 2] = 4;
  return call;
}

struct FedScore {
  const char* name;
  std::function<CallData()> score;
  std::size_t block_size;
  bool nasal_tract;  ///< the live synthesiser has a nasal tract even when the score's port stays
                     ///< shut
};

void PrintTo(const FedScore& fed, std::ostream* out) { *out << fed.name; }

class ScoreThroughLive : public ::testing::TestWithParam<FedScore> {};

// Every sample but the last is the score's bit for bit. On its last
// sample the score's area function holds the value it had one sample
// before its last column (its track takes no column after the last),
// while the live area function has reached that column: the last sample
// differs by a trace.
TEST_P(ScoreThroughLive, GivesTheScoresSignal) {
  CallData call = GetParam().score();
  if (GetParam().nasal_tract) call.nasal_sections = nose;
  const SynthesisInput input = call.input();
  ASSERT_TRUE(check_input(input).passed) << check_input(input).reason;
  Synthesiser score;
  const std::vector<float> expected = score.synthesise(input);
  LiveSynthesiser live(testing::initial_live_settings(input));
  const std::vector<float> fed = testing::feed_score(input, live, GetParam().block_size);
  ASSERT_EQ(fed.size(), expected.size());
  const std::size_t last = expected.size() - 1;
  std::size_t first_difference = last;
  for (std::size_t k = 0; k < last; ++k) {
    if (fed[k] != expected[k]) {
      first_difference = k;
      break;
    }
  }
  EXPECT_EQ(first_difference, last)
      << "at sample " << first_difference << ": " << fed[first_difference] << " vs "
      << expected[first_difference];
  float peak = 0.0f;
  for (const float value : expected) peak = std::max(peak, std::abs(value));
  EXPECT_LE(std::abs(fed[last] - expected[last]), 1e-3f * peak);
  EXPECT_EQ(live.samples_rendered(), expected.size());
  EXPECT_EQ(live.restarts(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Scores, ScoreThroughLive,
    ::testing::Values(
        FedScore{"steady_vowel_10k", [] { return testing::steady_vowel(17, 3.0, 17.5, 300.0); },
                 128, false},
        FedScore{"steady_vowel_22050_with_a_nasal_tract_never_opened",
                 [] {
                   CallData call = testing::steady_vowel(17, 3.0, 17.5, 300.0);
                   call.rate_hz = 22050;
                   return call;
                 },
                 128, true},
        FedScore{"moving_vowel_44100_odd_blocks",
                 [] {
                   CallData call = testing::moving_vowel(17, 500.0, {1, 2});
                   call.rate_hz = 44100;
                   return call;
                 },
                 37, false},
        FedScore{"nasal_moving_vowel_48000", [] { return nasal_moving_vowel(48000); }, 128, true},
        FedScore{"nasal_moving_vowel_10000_one_sample_blocks",
                 [] { return nasal_moving_vowel(10000); }, 1, true},
        FedScore{"forty_sections_16000",
                 [] {
                   CallData call = testing::moving_vowel(40, 400.0, {2, 1});
                   call.rate_hz = 16000;
                   return call;
                 },
                 256, false}),
    [](const ::testing::TestParamInfo<FedScore>& fed) { return std::string(fed.param.name); });

// The settings of a steady uniform tract at 44100 Hz.
LiveSettings uniform_tract(int sections = 17) {
  LiveSettings settings;
  settings.sections = sections;
  settings.nasal_sections = nose;
  for (int i = 0; i < sections; ++i) {
    settings.initial.area_function[static_cast<std::size_t>(i)] = {3.0f, 17.5f / sections};
  }
  settings.initial.f0_hz = 110.0f;
  settings.initial.glottal_opening_cm2 = 0.05f;
  settings.initial.pulse_amplitude_cm2 = 0.2f;
  return settings;
}

std::vector<float> rendered(LiveSynthesiser& live, std::size_t count) {
  std::vector<float> block(count);
  live.render(block);
  return block;
}

// A front constriction of 0.3 cm^2 in a 17-section tract.
std::vector<TubeSection> constricted(const LiveSettings& settings) {
  std::vector<TubeSection> sections(settings.initial.area_function.begin(),
                                    settings.initial.area_function.begin() + settings.sections);
  for (std::size_t i = 12; i < 15; ++i) sections[i].area = 0.3f;
  return sections;
}

TEST(LiveSynthesiser, RenderAllocatesNothing) {
  const LiveSettings settings = uniform_tract();
  LiveSynthesiser live(settings);
  std::vector<float> block(128);
  const std::vector<TubeSection> narrow = constricted(settings);
  const std::vector<TubeSection> wide(settings.initial.area_function.begin(),
                                      settings.initial.area_function.begin() + settings.sections);
  ASSERT_FALSE(live.set_velum(0.3f));
  const long before = tractus::testing::allocations_so_far();
  // The first block starts the network; later ones move the tract, open
  // the port and change every control between blocks.
  bool taken = true;
  for (int b = 0; b < 200; ++b) {
    if (b % 10 == 0) {
      taken = taken && !live.set_area_function(b % 20 == 0 ? narrow : wide);
      taken = taken && !live.set_f0(100.0f + static_cast<float>(b));
      taken = taken && !live.set_pulse_amplitude(0.1f + 0.001f * static_cast<float>(b));
      taken = taken && !live.set_voicing(b % 40 != 0, {256, TransitionShape::half_cosine});
    }
    live.render(block);
  }
  EXPECT_EQ(tractus::testing::allocations_so_far() - before, 0);
  EXPECT_TRUE(taken);
  EXPECT_GT(*std::max_element(block.begin(), block.end()), 0.0f);
}

TEST(LiveSynthesiser, AChangeIsTakenAtTheNextSample) {
  const LiveSettings settings = uniform_tract();
  LiveSynthesiser held(settings);
  LiveSynthesiser changed(settings);
  const std::size_t before = 4410;  // 100 ms
  EXPECT_EQ(rendered(held, before), rendered(changed, before));
  ASSERT_FALSE(changed.set_area_function(constricted(settings)));
  const std::vector<float> a = rendered(held, 441);
  const std::vector<float> b = rendered(changed, 441);
  const auto first = std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin();
  // The sections move from the change's first sample on; the radiated
  // sound follows within a few samples.
  EXPECT_LT(first, 8) << "the change was first heard at sample " << first;
}

// Each control with values the synthesiser refuses, and the reason.
TEST(LiveSynthesiser, RefusedChangesChangeNothing) {
  const LiveSettings settings = uniform_tract();
  std::vector<TubeSection> too_few(5, {1.0f, 1.0f});
  std::vector<TubeSection> negative = constricted(settings);
  negative[3].area = -1.0f;
  std::vector<TubeSection> not_a_number = constricted(settings);
  not_a_number[16].length = std::nanf("");
  struct Refusal {
    std::function<std::optional<std::string>(LiveSynthesiser&)> change;
    const char* reason;
  };
  const std::vector<Refusal> refusals{
      {[&](auto& live) { return live.set_area_function(too_few); },
       "the area function has 5 sections; the synthesiser has 17"},
      {[&](auto& live) { return live.set_area_function(negative); },
       "section 4: the area must be a finite number of at least 0 cm^2 and the length a finite "
       "number above 0 cm"},
      {[&](auto& live) { return live.set_area_function(not_a_number); },
       "section 17: the area must be a finite number of at least 0 cm^2 and the length a finite "
       "number above 0 cm"},
      {[](auto& live) { return live.set_velum(-0.1f); },
       "the port area must be a finite number of at least 0 cm^2"},
      {[](auto& live) { return live.set_f0(10.0f); }, "F0 must be a number from 20 to 1000 Hz"},
      {[](auto& live) { return live.set_f0(std::nanf("")); },
       "F0 must be a number from 20 to 1000 Hz"},
      {[](auto& live) { return live.set_glottal_opening(INFINITY); },
       "the glottal opening must be a finite number of at least 0 cm^2"},
      {[](auto& live) { return live.set_pulse_amplitude(-0.2f); },
       "the pulse amplitude must be a finite number of at least 0 cm^2"},
      {[](auto& live) {
         return live.set_f0(200.0f, {-1, TransitionShape::line});
       },
       "a transition lasts 0 to 480000 samples, along a line (1) or a half cosine (2)"},
      {[](auto& live) {
         return live.set_voicing(false, {10, static_cast<TransitionShape>(3)});
       },
       "a transition lasts 0 to 480000 samples, along a line (1) or a half cosine (2)"},
      {[](auto& live) { return live.set_noise_offset(-1); }, "the noise offset must be at least 0"},
  };
  LiveSynthesiser untouched(settings);
  LiveSynthesiser refused(settings);
  for (std::size_t i = 0; i < refusals.size(); ++i) {
    EXPECT_EQ(refusals[i].change(refused).value_or("taken"), refusals[i].reason) << "case " << i;
    EXPECT_EQ(rendered(refused, 300), rendered(untouched, 300)) << "case " << i;
  }
  LiveSettings no_nose = settings;
  no_nose.nasal_sections = {};
  LiveSynthesiser oral(no_nose);
  EXPECT_EQ(oral.set_velum(0.2f).value_or("taken"),
            "the port cannot open: the synthesiser has no nasal tract");
  EXPECT_FALSE(oral.set_velum(0.0f));
}

TEST(LiveSynthesiser, RefusesSettingsItCannotSynthesiseWith) {
  const std::vector<TubeSection> bad_nose{{1.0f, 1.0f}, {0.0f, 1.0f}};
  struct Case {
    std::function<void(LiveSettings&)> fault;
    const char* reason;
  };
  const std::vector<Case> cases{
      {[](auto& s) { s.rate_hz = 8000; },
       "the rate 8000 Hz is not offered; the rates are 10000, 16000, 22050, 44100 and 48000 Hz"},
      {[](auto& s) { s.sections = 41; }, "the sections must number 1 to 40"},
      {[](auto& s) { s.sections = 0; }, "the sections must number 1 to 40"},
      {[&](auto& s) { s.nasal_sections = bad_nose; },
       "nasal section 2: area or length is not a finite number above 0"},
      {[](auto& s) { s.sections = 1; }, "a nasal branch needs at least 2 tract sections"},
      {[](auto& s) { s.initial.area_function[2].length = 0.0f; },
       "section 3: the area must be a finite number of at least 0 cm^2 and the length a finite "
       "number above 0 cm"},
      {[](auto& s) { s.initial.f0_hz = 1500.0f; }, "F0 must be a number from 20 to 1000 Hz"},
      {[](auto& s) { s.initial.noise_offset = -2; }, "the noise offset must be at least 0"},
  };
  for (const Case& c : cases) {
    LiveSettings settings = uniform_tract();
    c.fault(settings);
    EXPECT_EQ(live_settings_problem(settings).value_or("accepted"), c.reason);
    try {
      LiveSynthesiser live(settings);
      ADD_FAILURE() << "made with: " << c.reason;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), c.reason);
    }
  }
  EXPECT_FALSE(live_settings_problem(uniform_tract(40)));
}

// The sample indices are counted afresh every 2^30 samples; done in the
// middle of transitions of every control and between two pulses, it
// changes no sample.
TEST(LiveSynthesiser, CountingTheSamplesAfreshChangesNothing) {
  const LiveSettings settings = uniform_tract();
  LiveSynthesiser counted(settings);
  LiveSynthesiser recounted(settings);
  for (LiveSynthesiser* live : {&counted, &recounted}) {
    (void)rendered(*live, 3001);
    ASSERT_FALSE(
        live->set_area_function(constricted(settings), {2000, TransitionShape::half_cosine}));
    ASSERT_FALSE(live->set_f0(180.0f, {1500, TransitionShape::line}));
    ASSERT_FALSE(live->set_velum(0.3f, {900, TransitionShape::half_cosine}));
    ASSERT_FALSE(live->set_voicing(false, {5000, TransitionShape::line}));
    (void)rendered(*live, 777);
  }
  recount_samples(recounted);
  EXPECT_EQ(rendered(recounted, 6000), rendered(counted, 6000));
  EXPECT_EQ(recounted.samples_rendered(), counted.samples_rendered());
}

TEST(LiveSynthesiser, TwoSynthesisersDoNotInterfere) {
  const LiveSettings settings = uniform_tract();
  LiveSynthesiser alone(settings);
  const std::vector<float> expected = rendered(alone, 2000);
  LiveSynthesiser first(settings);
  LiveSynthesiser second(settings);
  ASSERT_FALSE(second.set_f0(220.0f));
  std::vector<float> interleaved;
  for (int b = 0; b < 20; ++b) {
    const std::vector<float> part = rendered(first, 100);
    interleaved.insert(interleaved.end(), part.begin(), part.end());
    (void)rendered(second, 77);
  }
  EXPECT_EQ(interleaved, expected);
}

// Sections 1e10 cm long make the network diverge at once: the samples are
// 0 and the network starts afresh at every sample until the tract is a
// tract again, and then sounds.
TEST(LiveSynthesiser, ADivergedNetworkIsSilencedAndStartsAfresh) {
  const LiveSettings settings = uniform_tract();
  LiveSynthesiser live(settings);
  (void)rendered(live, 1000);
  std::vector<TubeSection> endless = constricted(settings);
  for (TubeSection& section : endless) section.length = 1e10f;
  ASSERT_FALSE(live.set_area_function(endless, {0, TransitionShape::line}));
  const std::vector<float> lost = rendered(live, 500);
  EXPECT_TRUE(std::all_of(lost.begin() + 10, lost.end(), [](float v) { return v == 0.0f; }));
  EXPECT_GE(live.restarts(), 490u);
  ASSERT_FALSE(live.set_area_function(constricted(settings), {0, TransitionShape::line}));
  const std::uint32_t restarts = live.restarts();
  const std::vector<float> again = rendered(live, 4410);
  EXPECT_EQ(live.restarts(), restarts);
  EXPECT_TRUE(std::all_of(again.begin(), again.end(), [](float v) { return std::isfinite(v); }));
  EXPECT_GT(*std::max_element(again.begin(), again.end()), 0.0f);
}

TEST(LiveSynthesiser, AMovedFromSynthesiserIsSilentAndRefusesChanges) {
  LiveSynthesiser live(uniform_tract());
  LiveSynthesiser taker(std::move(live));
  std::vector<float> block(64, 1.0f);
  live.render(block);  // NOLINT(bugprone-use-after-move): what the test is about
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; }));
  EXPECT_EQ(live.set_f0(100.0f).value_or("taken"), "the synthesiser was moved from");
  EXPECT_FALSE(taker.set_f0(100.0f));
}

}  // namespace
}  // namespace tractus::synthesis
