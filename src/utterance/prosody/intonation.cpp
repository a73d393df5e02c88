#include "intonation.hpp"

#include <algorithm>
#include <cmath>

namespace tractus::utterance {

namespace {

// Breakpoints closer than this are one: the contour reader wants its times
// at least 1 ms apart, and they are rounded to 0.1 ms.
constexpr double closest_breakpoints_ms = 1.5;

// `value` to the nearest 1/steps: dividing gives the double nearest the
// decimal, as reading its printed form back does.
double rounded(double value, double steps) { return std::round(value * steps) / steps; }

// F0 in semitones above the speaker's f0_end, its breakpoints in order
// and apart; in Hz to 0.01 Hz and 0.1 ms, so that they print as they are.
class Contour {
 public:
  // A point closer than 1 ms to the last one replaces its value: the later
  // movement wins.
  void add(double time_ms, double semitones) {
    time_ms = rounded(time_ms, 10.0);
    if (!points_.empty() && time_ms < points_.back().time_ms + closest_breakpoints_ms) {
      points_.back().semitones = semitones;
      return;
    }
    points_.push_back({time_ms, semitones});
  }

  [[nodiscard]] std::vector<F0Breakpoint> in_hz(double f0_end_hz) const {
    std::vector<F0Breakpoint> breakpoints;
    breakpoints.reserve(points_.size());
    for (const Point& point : points_) {
      const double hz = f0_end_hz * std::exp2(point.semitones / 12.0);
      breakpoints.push_back(
          {point.time_ms, std::clamp(rounded(hz, 100.0), lowest_f0_hz, highest_f0_hz)});
    }
    return breakpoints;
  }

 private:
  struct Point {
    double time_ms;
    double semitones;
  };
  std::vector<Point> points_;
};

// The vowel of a word that takes its accent: its primary stress, else its
// first vowel.
std::size_t accent_vowel(const SpokenText& spoken, const SpokenWord& word) {
  std::size_t first_vowel = spoken.phonemes.size();
  for (std::size_t i = word.first_phoneme; i < word.first_phoneme + word.phoneme_count; ++i) {
    if (spoken.phonemes[i].stress == 1) return i;
    if (spoken.phonemes[i].stress >= 0 && first_vowel == spoken.phonemes.size()) first_vowel = i;
  }
  return first_vowel;
}

}  // namespace

std::vector<F0Breakpoint> intonation_contour(const SpokenText& spoken, const ProsodyModel& model,
                                             const ProsodySettings& settings, double range_scale) {
  const ProsodyIntonation& intonation = model.intonation();
  // The line's start above its end, and how fast it falls there.
  const double top = 12.0 * std::log2(settings.f0_start_hz / settings.f0_end_hz);
  const double slope = -top / intonation.declination_ms;
  const double boundary_ms = intonation.boundary_ms / settings.tempo;
  Contour contour;
  double level = top;
  for (const SpokenPhrase& phrase : spoken.phrases) {
    const SpokenWord& first = spoken.words[phrase.first_word];
    const SpokenWord& last = spoken.words[phrase.first_word + phrase.word_count - 1];
    const double t0 = spoken.starts_ms[first.first_phoneme];
    const double t1 = spoken.starts_ms[last.first_phoneme + last.phoneme_count];
    // The declination line, which stops at the speaker's f0_end.
    const auto line = [&](double t) {
      const double value = level + slope * (t - t0);
      return top >= 0.0 ? std::max(value, 0.0) : std::min(value, 0.0);
    };
    const PhraseTune& tune = model.tune(phrase.boundary);
    contour.add(t0, line(t0));

    std::vector<std::size_t> accents;
    for (std::size_t w = phrase.first_word; w < phrase.first_word + phrase.word_count; ++w) {
      if (!spoken.words[w].accented) continue;
      const std::size_t vowel = accent_vowel(spoken, spoken.words[w]);
      if (vowel < spoken.phonemes.size()) accents.push_back(vowel);
    }
    double nucleus_ms = t0;
    for (std::size_t k = 0; k < accents.size(); ++k) {
      const double start = spoken.starts_ms[accents[k]];
      const double end = spoken.starts_ms[accents[k] + 1];
      const double peak = start + intonation.accent_peak * (end - start);
      contour.add(start, line(start));
      if (k + 1 < accents.size()) {
        contour.add(peak, line(peak) + intonation.accent_st * tune.accent_scale * range_scale);
        contour.add(end, line(end));
      } else {
        contour.add(peak, line(peak) + tune.nucleus_st * range_scale);
        nucleus_ms = peak;
      }
    }
    // A rise at the end starts from a low after the nucleus, late enough to
    // leave the nucleus its fall.
    if (tune.rises_at_end) {
      const double rise = std::max(t1 - boundary_ms, nucleus_ms + 0.5 * (t1 - nucleus_ms));
      contour.add(rise, line(rise) + tune.rise_from_st * range_scale);
    }
    contour.add(t1, line(t1) + tune.end_st * range_scale);
    const double line_end = line(t1);
    level = line_end + tune.reset * (top - line_end);
  }
  // The contour ends where the last phoneme does, to the last bit, so that
  // the score builder adds no breakpoint of its own there.
  std::vector<F0Breakpoint> breakpoints = contour.in_hz(settings.f0_end_hz);
  breakpoints.back().time_ms = spoken.starts_ms.back();
  return breakpoints;
}

}  // namespace tractus::utterance
