/*
 * Builds the score of a row of held vowels, each given as a tube of sections with their own
 * lengths. The settings are checked before the shapes, and both before a score is begun, so bad
 * input throws and leaves no partial result. Each tube is then resampled to the same number of
 * equal sections, since the score has a single section length. Voicing, pitch and area columns
 * share one time axis in ms, from 0 to the vowel time multiplied by the number of vowels.
 */
#include "tractus/utterance.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "messages.hpp"
#include "tractus/input_policy.hpp"
#include "tractus/speech.hpp"

namespace tractus::utterance {

namespace {

// A kind describes the movement that ends at its breakpoint, not the one that leaves it.
constexpr int line_kind = 1;
constexpr int half_cosine_kind = 2;

double total_length(std::span<const TubeSection> sections) {
  double length = 0.0;
  for (const TubeSection& section : sections) length += section.length;
  return length;
}

void check_settings(std::size_t vowel_count, const UtteranceSettings& s) {
  if (vowel_count == 0) throw std::invalid_argument(std::string(messages::no_vowels));
  // The limits of speech's vowels and transitions hold for held vowels too.
  for (const auto& problem :
       {vowel_ms_problem(s.vowel_ms), transition_ms_problem(s.transition_ms, s.vowel_ms),
        sections_problem(s.sections)}) {
    // The list is complete before the loop starts, so with several problems the first in list
    // order is the one reported.
    if (problem) throw std::invalid_argument(*problem);
  }
  // Negating the whole condition also rejects NaN, which fails every comparison.
  if (!(s.ramp_ms > 0.0 && s.f0_start_hz > 0.0 && s.f0_end_hz > 0.0 && s.slow_area_cm2 >= 0.0 &&
        s.pulse_area_cm2 >= 0.0)) {
    throw std::invalid_argument(std::string(messages::glottal_settings_range));
  }
}

}  // namespace

// Keeps the volume: sections of length 1 and 3 with areas 2 and 6, cut in two, give (1 x 2 + 1 x
// 6) / 2 = 4 and then 6.
std::vector<double> equal_length_areas(std::span<const TubeSection> sections, int count) {
  const double length = total_length(sections);
  std::vector<double> areas(static_cast<std::size_t>(count), 0.0);
  if (count <= 0 || !(length > 0.0)) return areas;
  const double piece = length / count;
  // Walk both partitions of [0, length] at once, adding area x overlap.
  std::size_t source = 0;
  double source_start = 0.0;
  for (int i = 0; i < count; ++i) {
    const double start = i * piece;
    // The last piece ends at the exact total, so rounding in the steps cannot cut off the tube's
    // end.
    const double end = i + 1 == count ? length : start + piece;
    double volume = 0.0;
    while (source < sections.size()) {
      const double source_end = source_start + sections[source].length;
      const double overlap = std::min(end, source_end) - std::max(start, source_start);
      if (overlap > 0.0) volume += overlap * sections[source].area;
      // A section reaching past this piece stays current, and its remainder counts toward the next
      // piece.
      if (source_end > end) break;
      source_start = source_end;
      ++source;
    }
    areas[static_cast<std::size_t>(i)] = volume / (end - start);
  }
  return areas;
}

Score build_utterance_score(std::span<const VowelShape> vowels, const UtteranceSettings& s) {
  check_settings(vowels.size(), s);
  double mean_length = 0.0;
  for (std::size_t v = 0; v < vowels.size(); ++v) {
    const VowelShape& vowel = vowels[v];
    if (const auto problem = analysis::area_function_problem(vowel)) {
      throw std::invalid_argument("vowel " + std::to_string(v + 1) + ": " + *problem);
    }
    const double length = total_length(vowel);
    if (!(length > 0.0)) throw std::invalid_argument(std::string(messages::vowel_without_length));
    mean_length += length / static_cast<double>(vowels.size());
  }

  Score score;
  score.nss = s.sections;
  score.dx = mean_length / s.sections;

  const double total_ms = s.vowel_ms * static_cast<double>(vowels.size());
  // Ramps take at most a quarter of the utterance each, so the voicing is
  // held in between.
  const double ramp_ms = std::min(s.ramp_ms, 0.25 * total_ms);
  // With 200 ms in all and ramps of 80 ms asked for, each ramp takes 50 ms and the value holds
  // from 50 to 150 ms.
  const auto voicing_track = [&](double held_value) {
    return std::vector<Breakpoint>{{0.0, 0.0, line_kind},
                                   {ramp_ms, held_value, half_cosine_kind},
                                   {total_ms - ramp_ms, held_value, line_kind},
                                   {total_ms, 0.0, half_cosine_kind}};
  };
  score.TAg0 = voicing_track(s.slow_area_cm2);
  score.TAgP = voicing_track(s.pulse_area_cm2);
  score.TF0 = {{0.0, s.f0_start_hz, line_kind}, {total_ms, s.f0_end_hz, line_kind}};

  // A line between two equal shapes holds the shape.
  const auto column = [&](double time_ms, int kind, const VowelShape& vowel) {
    return AreaBreakpoint{time_ms, static_cast<double>(kind), -1.0,
                          equal_length_areas(vowel, s.sections)};
  };
  score.area_functions.push_back(column(0.0, line_kind, vowels.front()));
  const double half_transition = 0.5 * s.transition_ms;
  for (std::size_t i = 1; i < vowels.size(); ++i) {
    // Vowels of 200 ms with a 60 ms transition hold until 170 ms and reach the next shape at 230
    // ms.
    const double boundary = s.vowel_ms * static_cast<double>(i);
    score.area_functions.push_back(column(boundary - half_transition, line_kind, vowels[i - 1]));
    score.area_functions.push_back(column(boundary + half_transition, half_cosine_kind, vowels[i]));
  }
  score.area_functions.push_back(column(total_ms, line_kind, vowels.back()));
  return score;
}

}  // namespace tractus::utterance
