// The synthesis at each offered output rate: the same tube sounds the same,
// fast closures stay stable, and durations count samples of the rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "call_data.hpp"
#include "spectrum.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::synthesis {
namespace {

using testing::CallData;
using testing::magnitude_at;
using testing::steady_vowel;

// The frequency of the largest magnitude between low and high Hz, in 2 Hz
// steps.
double peak_between(const std::vector<float>& x, double low, double high, int rate_hz) {
  double best = low;
  double best_magnitude = -1.0;
  for (double f = low; f <= high; f += 2.0) {
    const double magnitude = magnitude_at(x, f, rate_hz);
    if (magnitude > best_magnitude) {
      best_magnitude = magnitude;
      best = f;
    }
  }
  return best;
}

// One short glottal pulse (of a 1 ms period) at 100 ms through a uniform
// 17.5 cm tube, the glottis closed otherwise so that no aspiration noise
// covers the ringing: the 80 ms after it hold the tube's free ringing,
// whose spectrum peaks at its resonances (near the odd multiples of
// 500 Hz).
std::vector<double> uniform_tube_resonances(int rate_hz) {
  CallData call = steady_vowel(17, 3.0, 17.5, 300.0, 1000.0);
  call.TAg0 = {{0, 0, 1}, {300, 0, 1}};
  // Only the pulse that starts within 0.5 ms of 100 ms has an amplitude.
  call.TAgP = {{0, 0, 1}, {99.5, 0, 1}, {100, 0.3, 1}, {100.5, 0, 1}, {300, 0, 1}};
  call.rate_hz = rate_hz;
  const std::vector<float> signal = Synthesiser{}.synthesise(call.input());
  const auto per_ms = static_cast<std::size_t>(rate_hz / 1000);
  const std::vector<float> ringing(signal.begin() + static_cast<std::ptrdiff_t>(100 * per_ms),
                                   signal.begin() + static_cast<std::ptrdiff_t>(180 * per_ms));
  std::vector<double> peaks;
  for (const double resonance : {500.0, 1500.0, 2500.0}) {
    peaks.push_back(peak_between(ringing, 0.75 * resonance, 1.25 * resonance, rate_hz));
  }
  return peaks;
}

class EveryRate : public ::testing::TestWithParam<int> {};

TEST_P(EveryRate, UniformTubeResonatesWhereItDoesAtTenKilohertz) {
  static const std::vector<double> reference = uniform_tube_resonances(output_rate_hz);
  const std::vector<double> peaks = uniform_tube_resonances(GetParam());
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    EXPECT_NEAR(peaks[i], reference[i], 0.02 * reference[i]) << "resonance " << i + 1;
  }
}

// The largest magnitude of signal[from, to) (in ms).
double peak_of(const std::vector<float>& signal, int rate_hz, std::size_t from_ms,
               std::size_t to_ms) {
  const auto per_ms = static_cast<std::size_t>(rate_hz / 1000);
  double peak = 0.0;
  for (std::size_t k = from_ms * per_ms; k < std::min(signal.size(), to_ms * per_ms); ++k) {
    peak = std::max(peak, std::abs(double{signal[k]}));
  }
  return peak;
}

// A section closes within 1 ms, holds closed for 20 ms and opens within
// 1 ms, once at the lips and once mid-tract: every sample is finite, the
// burst stays within bounds, and 30 ms after the release the vowel is back
// at its level, with no oscillation left over. (The burst is mostly the
// frication noise of the narrowing, whose band reaches half the output rate
// and whose radiated pressure rises with frequency, so the bound on it is
// generous; a network that lost its stability would grow without bound.)
TEST_P(EveryRate, ClosingAndOpeningWithinAMillisecondStaysBounded) {
  const int rate = GetParam();
  CallData open = steady_vowel(17, 3.0, 17.5, 200.0, 120.0);
  open.rate_hz = rate;
  const std::vector<float> open_signal = Synthesiser{}.synthesise(open.input());
  const double open_peak = peak_of(open_signal, rate, 0, 200);
  const double open_tail = peak_of(open_signal, rate, 130, 200);
  ASSERT_GT(open_tail, 0.0);
  for (const std::size_t closed_section : {16u, 8u}) {
    CallData call = open;
    call.TAF1 = {{0, 1, -1}, {80, 1, -1}, {81, 1, -1}, {101, 1, -1}, {102, 1, -1}, {200, 1, -1}};
    call.TAF2.clear();
    for (const double closed : {0.0, 0.0, 1.0, 1.0, 0.0, 0.0}) {
      for (std::size_t i = 0; i < 17; ++i) {
        call.TAF2.push_back(i == closed_section && closed > 0.0 ? 0.0 : 3.0);
      }
    }
    const std::vector<float> signal = Synthesiser{}.synthesise(call.input());
    for (const float x : signal) ASSERT_TRUE(std::isfinite(x)) << "section " << closed_section;
    EXPECT_LT(peak_of(signal, rate, 0, 200), 100.0 * open_peak) << "section " << closed_section;
    EXPECT_LT(peak_of(signal, rate, 130, 200), 2.0 * open_tail) << "section " << closed_section;
  }
}

// Breakpoint times count milliseconds at every rate: the same tracks give
// the same duration, the glottal pulses the same period.
TEST_P(EveryRate, TimesAndPeriodsAreMilliseconds) {
  const int rate = GetParam();
  CallData call = steady_vowel(8, 2.0, 15.0, 250.0, 125.0);
  call.rate_hz = rate;
  EXPECT_EQ(signal_length(call.input()), static_cast<std::size_t>(rate / 4) + 1);
  EXPECT_EQ(Synthesiser{}.synthesise(call.input()).size(), signal_length(call.input()));
}

// The frication of a narrow constriction near the lips, glottis open and
// no pulses: power per hertz in 1 to 4.5 kHz, and the share of the power
// above 5.5 kHz, over 400 ms of the steady sound (over 100 ms the estimate
// of the band's noise power still strayed by 2.6 dB at one rate).
struct Frication {
  double band_level = 0.0;
  double share_above = 0.0;
};

Frication frication_at(int rate_hz) {
  CallData call = steady_vowel(17, 2.0, 17.5, 500.0);
  call.TAg0 = {{0, 0.2, 1}, {500, 0.2, 1}};
  call.TAgP = {{0, 0, 1}, {500, 0, 1}};
  call.TAF2.clear();
  for (int column = 0; column < 2; ++column) {
    for (int i = 0; i < 17; ++i) call.TAF2.push_back(i == 15 ? 0.08 : 2.0);
  }
  call.rate_hz = rate_hz;
  const std::vector<float> signal = Synthesiser{}.synthesise(call.input());
  const auto per_ms = static_cast<std::ptrdiff_t>(rate_hz / 1000);
  const std::vector<float> steady(signal.begin() + 100 * per_ms, signal.begin() + 500 * per_ms);
  double band = 0.0;
  double below = 0.0;
  double above = 0.0;
  for (double f = 50.0; f < rate_hz / 2.0; f += 50.0) {
    const double power = std::pow(magnitude_at(steady, f, rate_hz), 2);
    (f < 5500.0 ? below : above) += power;
    if (f >= 1000.0 && f < 4500.0) band += power;
  }
  // |X|^2 of n samples of noise is n * fs * (power per hertz): n * fs
  // grows as n^2 here.
  const auto n = static_cast<double>(steady.size());
  return {band / (n * n), above / (below + above)};
}

// Above 10 kHz the noise keeps its level per hertz in the band that 10 kHz
// has (within 2 dB), and a fair share of it lies above that band.
class HighRate : public ::testing::TestWithParam<int> {};

TEST_P(HighRate, FricationKeepsItsLevelAndReachesAboveFiveKilohertz) {
  static const Frication reference = frication_at(output_rate_hz);
  const Frication frication = frication_at(GetParam());
  EXPECT_NEAR(10.0 * std::log10(frication.band_level / reference.band_level), 0.0, 2.0);
  EXPECT_GE(frication.share_above, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Rates, HighRate, ::testing::Values(16000, 22050, 44100, 48000),
                         [](const auto& rate) { return std::to_string(rate.param) + "Hz"; });

INSTANTIATE_TEST_SUITE_P(OfferedRates, EveryRate, ::testing::ValuesIn(offered_rates_hz),
                         [](const auto& rate) { return std::to_string(rate.param) + "Hz"; });

}  // namespace
}  // namespace tractus::synthesis
