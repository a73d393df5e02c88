// The synthesis call: argument checks, refusals, signal lengths, state
// carried between calls, and the sound of a uniform tube.
#include "synthesis_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "call_data.hpp"
#include "control_tracks.hpp"
#include "messages.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::synthesis {
namespace {

using testing::CallData;
using testing::steady_vowel;

constexpr const char* error_text = "tollvex argument checking failed.";

std::vector<ArgumentShape> good_shapes() {
  return {{1, 1}, {3, 2}, {3, 2}, {3, 2}, {3, 2}, {17, 2}, {1, 1}};
}

TEST(CheckArguments, WrongCountsPrintTheUsageLines) {
  const std::vector<ArgumentShape> shapes = good_shapes();
  const CallCheck six = check_arguments(1, 6, std::span(shapes).first(6));
  EXPECT_FALSE(six.passed);
  EXPECT_EQ(six.usage,
            "Incorrect calling syntax:\n [SIG] = tollvex(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx)\n"
            "nlhs is 1, nrhs is 6.\n");
  EXPECT_EQ(six.error, error_text);
  const CallCheck no_output = check_arguments(0, 7, shapes);
  EXPECT_EQ(no_output.usage.substr(no_output.usage.rfind("nlhs")), "nlhs is 0, nrhs is 7.\n");
  EXPECT_TRUE(check_arguments(1, 7, shapes).passed);
}

TEST(CheckArguments, WrongShapesFailWithoutUsage) {
  const std::vector<std::function<void(std::vector<ArgumentShape>&)>> faults{
      [](auto& s) {
        s[0] = {1, 2};
      },
      [](auto& s) {
        s[0] = {0, 0};
      },
      [](auto& s) { s[1].rows = 4; },
      [](auto& s) { s[3].rows = 2; },
      [](auto& s) { s[4].rows = 1; },
      [](auto& s) { s[5].real_double = false; },
      [](auto& s) { s[6].real_double = false; },
  };
  for (std::size_t i = 0; i < faults.size(); ++i) {
    std::vector<ArgumentShape> shapes = good_shapes();
    faults[i](shapes);
    const CallCheck check = check_arguments(1, 7, shapes);
    EXPECT_FALSE(check.passed) << "fault " << i;
    EXPECT_TRUE(check.usage.empty()) << "fault " << i;
    EXPECT_EQ(check.error, error_text) << "fault " << i;
    EXPECT_FALSE(check.reason.empty()) << "fault " << i;
  }
}

// A short call that every refusal test starts from.
CallData short_call() { return steady_vowel(4, 2.0, 10.0, 20.0); }

struct Refusal {
  const char* name;
  std::function<void(CallData&)> fault;
};

class RefusedCall : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedCall, IsRefusedAndLeavesTheSynthesiserAsItWas) {
  CallData call = short_call();
  GetParam().fault(call);
  const CallCheck check = check_input(call.input());
  EXPECT_FALSE(check.passed);
  EXPECT_EQ(check.error, error_text);
  EXPECT_FALSE(check.reason.empty());

  Synthesiser refusing;
  EXPECT_THROW(refusing.synthesise(call.input()), std::invalid_argument);
  Synthesiser fresh;
  EXPECT_EQ(refusing.synthesise(short_call().input()), fresh.synthesise(short_call().input()));
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A small nasal tract, nostrils first, and one with a faulty section.
const std::vector<TubeSection> small_nose{{0.8f, 1.0f}, {2.5f, 1.0f}, {1.5f, 1.0f}};
const std::vector<TubeSection> flat_nose{{0.8f, 1.0f}, {0.0f, 1.0f}, {1.5f, 1.0f}};

// The short call with its port open to 0.3 cm^2 onto the small nasal tract.
void open_port(CallData& c) {
  c.velum = {{0, 0.3, 1}, {20, 0.3, 1}};
  c.nasal_sections = small_nose;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedCall,
    ::testing::Values(
        Refusal{"nss_zero", [](CallData& c) { c.nss = 0.9; }},
        Refusal{"nss_41",
                [](CallData& c) {
                  c.nss = 41;
                  c.TAF2.assign(82, 1.0);
                }},
        Refusal{"nss_nan", [](CallData& c) { c.nss = nan; }},
        Refusal{"nss_negative", [](CallData& c) { c.nss = -3; }},
        Refusal{"TAF2_short", [](CallData& c) { c.TAF2.pop_back(); }},
        Refusal{"dx_empty", [](CallData& c) { c.dx.clear(); }},
        Refusal{"TAF1_empty", [](CallData& c) { c.TAF1 = {}; }},
        Refusal{"time_negative", [](CallData& c) { c.TAg0.data[0] = -1.0; }},
        Refusal{"time_nan", [](CallData& c) { c.TAgP.data[3] = nan; }},
        Refusal{"time_infinite", [](CallData& c) { c.TF0.data[3] = inf; }},
        Refusal{"time_beyond_32_bits", [](CallData& c) { c.TAg0.data[3] = 3e8; }},
        Refusal{"area_time_beyond_32_bits", [](CallData& c) { c.TAF1.data[3] = 1e300; }},
        Refusal{"kind_nan", [](CallData& c) { c.TF0.data[5] = nan; }},
        Refusal{"kind_too_large", [](CallData& c) { c.TAg0.data[2] = 3e9; }},
        Refusal{"area_kind_infinite", [](CallData& c) { c.TAF1.data[4] = -inf; }},
        Refusal{"noise_offset_too_large", [](CallData& c) { c.TAF1.data[5] = 2147483648.0; }},
        Refusal{"same_sample", [](CallData& c) { c.TAgP.data[3] = 0.05; }},
        Refusal{"decreasing_time",
                [](CallData& c) {
                  c.TAg0.add({10, 0.05, 1});
                }},
        Refusal{"f0_same_sample",
                [](CallData& c) {
                  c.TF0.add({20.01, 100, 1});
                }},
        Refusal{"area_same_sample",
                [](CallData& c) {
                  c.TAF1.add({20, 1, -1});
                  c.TAF2.resize(12, 2.0);
                }},
        Refusal{"rate_not_offered", [](CallData& c) { c.rate_hz = 11025; }},
        Refusal{"rate_zero", [](CallData& c) { c.rate_hz = 0; }},
        Refusal{"rate_negative", [](CallData& c) { c.rate_hz = -44100; }},
        Refusal{"port_negative",
                [](CallData& c) {
                  open_port(c);
                  c.velum.data[4] = -0.1;
                }},
        Refusal{"port_nan",
                [](CallData& c) {
                  open_port(c);
                  c.velum.data[1] = nan;
                }},
        Refusal{"port_infinite",
                [](CallData& c) {
                  open_port(c);
                  c.velum.data[4] = inf;
                }},
        Refusal{"velum_time_negative",
                [](CallData& c) {
                  open_port(c);
                  c.velum.data[0] = -1.0;
                }},
        Refusal{"velum_time_beyond_32_bits",
                [](CallData& c) {
                  open_port(c);
                  c.velum.data[3] = 3e8;
                }},
        Refusal{"velum_same_sample",
                [](CallData& c) {
                  open_port(c);
                  c.velum.data[3] = 0.05;
                }},
        Refusal{"velum_decreasing_time",
                [](CallData& c) {
                  open_port(c);
                  c.velum.add({10, 0.3, 1});
                }},
        Refusal{"velum_kind_nan",
                [](CallData& c) {
                  open_port(c);
                  c.velum.data[5] = nan;
                }},
        Refusal{"velum_not_three_rows",
                [](CallData& c) {
                  open_port(c);
                  c.velum.data.resize(4);
                  c.velum.rows = 2;
                }},
        Refusal{"port_open_without_nasal_sections",
                [](CallData& c) {
                  open_port(c);
                  c.nasal_sections = {};
                }},
        Refusal{"nasal_section_without_area",
                [](CallData& c) {
                  open_port(c);
                  c.nasal_sections = flat_nose;
                }},
        Refusal{"port_open_with_one_section",
                [](CallData& c) {
                  open_port(c);
                  c.nss = 1;
                }},
        Refusal{"tracks_not_three_rows",
                [](CallData& c) {
                  c.TAg0.data.resize(4);
                  c.TAg0.rows = 2;
                  c.TAg0.columns = 2;
                }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CheckInput, AcceptsTheEdgesOfTheRanges) {
  CallData call = short_call();
  call.nss = 1.99;  // one section
  call.TAF2.assign(2, 1.0);
  call.TAF1.data[5] = 2147483647.9;  // truncates to the largest offset
  call.TAF1.data[2] = -2147483648.5;
  EXPECT_TRUE(check_input(call.input()).passed) << check_input(call.input()).reason;
  call.nss = 40.5;
  call.TAF2.assign(80, 1.0);
  EXPECT_TRUE(check_input(call.input()).passed);
}

struct LengthCase {
  const char* name;
  double slow_end_ms;
  double pulse_end_ms;
  std::size_t samples;
};

class SignalLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SignalLength, EndsWithTheLaterGlottalTrack) {
  const LengthCase& c = GetParam();
  CallData call = short_call();
  call.TAg0 = {{0, 0.05, 1}, {c.slow_end_ms, 0.05, 1}};
  call.TAgP = {{0, 0.1, 1}, {c.pulse_end_ms, 0.1, 1}};
  Synthesiser synthesiser;
  EXPECT_EQ(synthesiser.synthesise(call.input()).size(), c.samples);
}

INSTANTIATE_TEST_SUITE_P(Tracks, SignalLength,
                         ::testing::Values(LengthCase{"pulse_later", 50, 80, 801},
                                           LengthCase{"slow_later", 80, 50, 801},
                                           LengthCase{"seven_tenths", 0.7, 0.1, 7}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SignalLength, GlottalTracksWithoutColumnsGiveOneSample) {
  CallData call = short_call();
  call.TAg0 = {};
  call.TAgP = {};
  Synthesiser synthesiser;
  const std::vector<float> signal = synthesiser.synthesise(call.input());
  ASSERT_EQ(signal.size(), 1u);
  EXPECT_TRUE(std::isfinite(signal[0]));
}

TEST(SignalLength, KeepsEverySampleAcrossBufferGrowth) {
  // Held glottal tracks give the same samples whatever their end, so a short
  // call is a prefix of a long one.
  CallData short_run = steady_vowel(6, 2.0, 15.0, 1200.0);
  CallData long_run = steady_vowel(6, 2.0, 15.0, 2500.0);
  const std::vector<float> prefix = Synthesiser{}.synthesise(short_run.input());
  const std::vector<float> whole = Synthesiser{}.synthesise(long_run.input());
  ASSERT_EQ(prefix.size(), 12001u);
  ASSERT_EQ(whole.size(), 25001u);
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), whole.begin()));
  EXPECT_NE(whole[20000], 0.0f);
}

TEST(Synthesiser, CarriesNoiseOverAndInstancesAreIndependent) {
  const CallData call = steady_vowel(8, 2.0, 15.0, 100.0);
  Synthesiser first;
  Synthesiser second;
  const std::vector<float> a1 = first.synthesise(call.input());
  const std::vector<float> b1 = second.synthesise(call.input());
  const std::vector<float> a2 = first.synthesise(call.input());
  EXPECT_EQ(a1, b1);
  ASSERT_EQ(a1.size(), a2.size());
  EXPECT_NE(a1, a2);
  // The same network from the same start: the signals differ by noise only.
  double largest_difference = 0.0;
  double largest = 0.0;
  for (std::size_t k = 0; k < a1.size(); ++k) {
    largest_difference = std::max(largest_difference, std::abs(double{a1[k]} - a2[k]));
    largest = std::max(largest, std::abs(double{a1[k]}));
  }
  EXPECT_LT(largest_difference, 0.2 * largest);
  // A moved synthesiser keeps its state.
  Synthesiser moved = std::move(first);
  EXPECT_NE(moved.synthesise(call.input()), a1);
}

TEST(Synthesiser, NoiseOffsetLastsFromCallToCall) {
  Synthesiser synthesiser;
  EXPECT_EQ(synthesiser.noise_offset(), 1);
  CallData call = short_call();
  call.TAF1.data[2] = 2;
  synthesiser.synthesise(call.input());
  EXPECT_EQ(synthesiser.noise_offset(), 2);
  synthesiser.synthesise(short_call().input());
  EXPECT_EQ(synthesiser.noise_offset(), 2);
}

// Magnitude of the spectrum of x at frequency f (Hz), Hann window.
double magnitude_at(const std::vector<float>& x, double f) {
  const double pi = 3.141592653589793;
  double re = 0.0;
  double im = 0.0;
  const auto n = static_cast<double>(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double window = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(k) / n);
    const double phase = 2 * pi * f * static_cast<double>(k) / output_rate_hz;
    re += window * x[k] * std::cos(phase);
    im -= window * x[k] * std::sin(phase);
  }
  return std::hypot(re, im);
}

TEST(Synthesiser, UniformTubeResonatesAtOddQuarterWaveMultiples) {
  // 17.5 cm closed at the glottis and open at the lips: c/4L = 500 Hz.
  const CallData call = steady_vowel(17, 3.0, 17.5, 600.0, 100.0);
  const std::vector<float> signal = Synthesiser{}.synthesise(call.input());
  const std::vector<float> steady(signal.begin() + 2000, signal.begin() + 6000);
  // The envelope over the harmonics of 100 Hz, and its local maxima.
  std::vector<double> harmonics(41, 0.0);
  for (std::size_t h = 1; h <= 40; ++h) harmonics[h] = magnitude_at(steady, 100.0 * h);
  std::vector<double> peaks;
  for (std::size_t h = 3; h < 40; ++h) {
    if (harmonics[h] > harmonics[h - 1] && harmonics[h] > harmonics[h + 1]) {
      peaks.push_back(100.0 * static_cast<double>(h));
    }
  }
  // The glottis section and the end correction of the lips lengthen the
  // tube a little, and the trapezoidal rule lowers high frequencies: the
  // peaks lie up to 10 % below the ideal odd multiples.
  for (double resonance : {500.0, 1500.0, 2500.0}) {
    const bool found = std::any_of(peaks.begin(), peaks.end(), [&](double peak) {
      return std::abs(peak - resonance) <= 0.1 * resonance;
    });
    EXPECT_TRUE(found) << "no spectral peak near " << resonance << " Hz";
  }
  // Between the resonances the spectrum falls well below its peaks.
  EXPECT_GT(harmonics[5], 4.0 * harmonics[10]);
  EXPECT_GT(std::max(harmonics[14], harmonics[15]), 4.0 * harmonics[20]);
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// The quick forms of the network (reciprocals taken once, powers from
// products and roots) against the plain formulas over a whole synthesis of
// a moving vowel, whose sections, constriction and noise change at every
// step. The network carries the difference in its last bits (bounded on the
// lip flow in the network tests); in the signal it can show only where a
// single-precision rounding (the radiated value, the sample) tips the other
// way, so the bound is a few units of single precision at the peak. With
// the port open the nasal branch's elimination in continuants (one
// division per row beside the chain instead of a chain of divisions) is
// bounded the same way.
TEST(RunSynthesis, QuickFormsStayWithinSinglePrecisionOfThePlainForms) {
  // An 11 cm nasal tract, nostrils first.
  const std::vector<TubeSection> nose{{0.8f, 1.0f}, {1.2f, 1.0f}, {1.8f, 1.0f}, {2.5f, 1.0f},
                                      {3.0f, 1.0f}, {3.4f, 1.0f}, {3.5f, 1.0f}, {3.3f, 1.0f},
                                      {2.9f, 1.0f}, {2.2f, 1.0f}, {1.5f, 1.0f}};
  for (const int sections : {17, 40, -17}) {
    CallData call = testing::moving_vowel(std::abs(sections), 300.0, {1, 2});
    if (sections < 0) {
      call.velum = {{0, 0, 1}, {50, 0.4, 2}, {250, 0.4, 1}, {280, 0, 2}, {300, 0, 1}};
      call.nasal_sections = nose;
    }
    SimulationState quick_state;
    SimulationState plain_state;
    std::vector<TubeSection> quick_targets;
    std::vector<TubeSection> plain_targets;
    const std::vector<float> quick =
        run_synthesis<Arithmetic::quick>(call.input(), quick_state, quick_targets);
    const std::vector<float> plain =
        run_synthesis<Arithmetic::plain>(call.input(), plain_state, plain_targets);
    ASSERT_EQ(quick.size(), plain.size());
    ASSERT_EQ(quick.size(), 3001u);
    double peak = 0.0;
    double largest_difference = 0.0;
    for (std::size_t k = 0; k < plain.size(); ++k) {
      peak = std::max(peak, std::abs(double{plain[k]}));
      largest_difference =
          std::max(largest_difference, std::abs(double{quick[k]} - double{plain[k]}));
    }
    ASSERT_GT(peak, 0.0);
    EXPECT_LE(largest_difference, 0x1p-22 * peak)
        << std::abs(sections) << " sections" << (sections < 0 ? ", port open" : "");
  }
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// Progress reports come every 0.1 s of signal and once at the end, count up
// to the length of the signal, and leave the signal as it is without them.
// A signal of a whole number of intervals hears its end only once.
TEST(SynthesisProgress, ReportsEveryTenthOfASecondAndChangesNothing) {
  struct ProgressCase {
    double slow_end_ms;
    double pulse_end_ms;
    std::size_t samples;
  };
  for (const ProgressCase& c : {ProgressCase{250, 120, 2501}, ProgressCase{120, 300, 3001},
                                ProgressCase{199.95, 100, 2000}, ProgressCase{0.7, 0.1, 7}}) {
    testing::CallData call = testing::moving_vowel(8, 300.0, {1, 2});
    call.TAg0 = {{0, 0.05, 1}, {c.slow_end_ms, 0.05, 1}};
    call.TAgP = {{0, 0.2, 1}, {c.pulse_end_ms, 0.2, 1}};
    EXPECT_EQ(signal_length(call.input()), c.samples);

    std::vector<SynthesisProgress> reports;
    const std::vector<float> reported = Synthesiser{}.synthesise(
        call.input(), [&](const SynthesisProgress& p) { reports.push_back(p); });
    const std::vector<float> plain = Synthesiser{}.synthesise(call.input());
    ASSERT_EQ(reported.size(), c.samples);
    EXPECT_EQ(reported, plain);

    std::vector<std::size_t> expected;
    for (std::size_t done = progress_interval; done < c.samples; done += progress_interval) {
      expected.push_back(done);
    }
    expected.push_back(c.samples);
    std::vector<std::size_t> done;
    for (const SynthesisProgress& p : reports) {
      done.push_back(p.samples_done);
      EXPECT_EQ(p.total_samples, c.samples);
    }
    EXPECT_EQ(done, expected) << c.samples << " samples";
  }
}

TEST(SynthesisProgress, EmptyGlottalTracksGiveOneSampleAndOneReport) {
  testing::CallData call = testing::steady_vowel(4, 2.0, 10.0, 20.0);
  call.TAg0 = {};
  call.TAgP = {};
  EXPECT_EQ(signal_length(call.input()), 1u);
  int reports = 0;
  const std::vector<float> signal =
      Synthesiser{}.synthesise(call.input(), [&](const SynthesisProgress& p) {
        ++reports;
        EXPECT_EQ(p.samples_done, 1u);
        EXPECT_EQ(p.total_samples, 1u);
      });
  EXPECT_EQ(signal.size(), 1u);
  EXPECT_EQ(reports, 1);
}

TEST(SynthesisProgress, RefusedCallReportsNothing) {
  testing::CallData call = testing::steady_vowel(4, 2.0, 10.0, 20.0);
  call.nss = 0;
  int reports = 0;
  EXPECT_THROW(Synthesiser{}.synthesise(call.input(), [&](const SynthesisProgress&) { ++reports; }),
               std::invalid_argument);
  EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// A call whose area function sets the noise offset, so that a call that
// fails part-way has moved every piece of the lasting state.
testing::CallData call_setting_the_noise_offset() {
  testing::CallData call = testing::moving_vowel(8, 300.0, {1, 2});
  call.TAF1.data[2] = 3;
  return call;
}

struct Stop {
  const char* name;
  std::function<void()> raise;
};

// A callback may end a long call by throwing (a front end does so when the
// user interrupts): the exception reaches the caller, and the synthesiser
// is as it was before the call, whatever was thrown.
TEST(SynthesisCancellation, AThrowingCallbackLeavesTheSynthesiserAsItWas) {
  const std::vector<Stop> stops{
      {"runtime_error", [] { throw std::runtime_error("interrupted"); }},
      {"bad_alloc", [] { throw std::bad_alloc(); }},
      {"not_an_exception_class", [] { throw 7; }},
  };
  const testing::CallData history = testing::steady_vowel(6, 2.0, 15.0, 50.0);
  const testing::CallData stopped = call_setting_the_noise_offset();
  const testing::CallData next = testing::steady_vowel(8, 2.0, 15.0, 100.0);
  Synthesiser reference;
  reference.synthesise(history.input());
  const std::vector<float> expected = reference.synthesise(next.input());

  for (const Stop& stop : stops) {
    for (const std::size_t stop_at : {progress_interval, 2 * progress_interval}) {
      Synthesiser synthesiser;
      synthesiser.synthesise(history.input());
      std::size_t reports = 0;
      bool propagated = false;
      try {
        synthesiser.synthesise(stopped.input(), [&](const SynthesisProgress& progress) {
          ++reports;
          if (progress.samples_done == stop_at) stop.raise();
        });
      } catch (...) {
        propagated = true;
      }
      EXPECT_TRUE(propagated) << stop.name;
      EXPECT_EQ(reports, stop_at / progress_interval) << stop.name;
      EXPECT_EQ(synthesiser.noise_offset(), 1) << stop.name;
      EXPECT_EQ(synthesiser.synthesise(next.input()), expected) << stop.name << " at " << stop_at;
    }
  }
}

// A throw from the report that ends the call also leaves nothing behind.
TEST(SynthesisCancellation, AThrowFromTheFinalReportLeavesTheSynthesiserAsItWas) {
  const testing::CallData stopped = call_setting_the_noise_offset();
  const std::size_t samples = signal_length(stopped.input());
  Synthesiser synthesiser;
  EXPECT_THROW(synthesiser.synthesise(stopped.input(),
                                      [&](const SynthesisProgress& progress) {
                                        if (progress.samples_done == samples) {
                                          throw std::runtime_error("interrupted");
                                        }
                                      }),
               std::runtime_error);
  EXPECT_EQ(synthesiser.noise_offset(), 1);
  EXPECT_EQ(synthesiser.synthesise(stopped.input()), Synthesiser{}.synthesise(stopped.input()));
}

// Seventeen sections 1e10 cm long make the network diverge at once: every
// sample would be NaN. That is an error, not a signal, and it names the
// time of the first lost sample.
TEST(SynthesisError, AnUnstableNetworkIsAnErrorAndChangesNothing) {
  struct UnstableCase {
    const char* name;
    testing::CallData call;
    const char* message;
  };
  testing::CallData from_the_start = testing::steady_vowel(17, 3.0, 17.5, 100.0);
  from_the_start.TAF1.data[2] = 3;  // sets the noise offset
  from_the_start.dx = {1e10};
  // Until 50.5 ms a kind-0 segment holds the sections at the floor; then
  // they take their length.
  testing::CallData later = from_the_start;
  later.TAF1 = {{0, 1, 3}, {50.5, 0, -1}, {100, 1, -1}};
  later.TAF2.resize(51, 3.0);
  const std::vector<UnstableCase> cases{
      {"from_the_start", from_the_start,
       "the synthesis became unstable at t = 0.0 ms; check dx and the areas"},
      {"at_50_5_ms", later, "the synthesis became unstable at t = 50.5 ms; check dx and the areas"},
  };
  const testing::CallData good = testing::steady_vowel(8, 2.0, 15.0, 100.0);
  for (const UnstableCase& c : cases) {
    Synthesiser synthesiser;
    try {
      synthesiser.synthesise(c.call.input());
      ADD_FAILURE() << "no error for an unstable network, " << c.name;
    } catch (const SynthesisError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    EXPECT_EQ(synthesiser.noise_offset(), 1) << c.name;
    EXPECT_EQ(synthesiser.synthesise(good.input()), Synthesiser{}.synthesise(good.input()))
        << c.name;
    // A SynthesisError is a runtime_error to callers that catch those.
    EXPECT_THROW(synthesiser.synthesise(c.call.input()), std::runtime_error) << c.name;
  }
}

// One call makes at most one hour of signal; the refusal says how long and
// how large the signal would have been, and nothing is allocated for it.
TEST(CheckInput, RefusesASignalLongerThanAnHour) {
  struct DurationCase {
    double last_ms;
    const char* reason;  // nullptr: accepted
  };
  const std::vector<DurationCase> cases{
      {3600000.0, nullptr},
      {3600000.25,
       "the signal would last 1.0 hours (3.6e7 samples, 0.1 GB); one call makes at most 1 hour"},
      {209880000.0,
       "the signal would last 58.3 hours (2.1e9 samples, 8.4 GB); one call makes at most 1 "
       "hour"},
  };
  for (const DurationCase& c : cases) {
    for (const bool pulse_track_longer : {false, true}) {
      testing::CallData call = testing::steady_vowel(4, 2.0, 10.0, 20.0);
      testing::Track& longer = pulse_track_longer ? call.TAgP : call.TAg0;
      longer.add({c.last_ms, 0.05, 1});
      const CallCheck check = check_input(call.input());
      if (c.reason == nullptr) {
        EXPECT_TRUE(check.passed) << check.reason;
        EXPECT_EQ(signal_length(call.input()), max_signal_samples);
      } else {
        // Fatal: a call that passed would try to synthesise all of it.
        ASSERT_FALSE(check.passed) << c.last_ms;
        EXPECT_EQ(check.reason, c.reason);
        EXPECT_EQ(check.error, error_text);
        Synthesiser synthesiser;
        EXPECT_THROW(synthesiser.synthesise(call.input()), std::invalid_argument);
      }
    }
  }
}

// The signal is allocated once, at its known length.
TEST(SignalLength, TheSignalIsAllocatedAtItsLength) {
  const testing::CallData call = testing::steady_vowel(6, 2.0, 15.0, 2500.0);
  const std::vector<float> signal = Synthesiser{}.synthesise(call.input());
  EXPECT_EQ(signal.size(), 25001u);
  EXPECT_EQ(signal.capacity(), signal.size());
}

}  // namespace
}  // namespace tractus::synthesis
