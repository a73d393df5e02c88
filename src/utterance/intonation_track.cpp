/*
 * Builds the F0 track of an utterance in one of two ways. Breakpoints that are given win, held
 * level out to 0 and total_ms where they fall short. Otherwise F0 runs straight from start_hz to
 * end_hz, and each vocalic phoneme of stress 1 puts a half-cosine hump on that line.
 */
#include "held_pieces.hpp"
#include "speech_stages.hpp"
#include "tract_shapes.hpp"

namespace tractus::utterance {

std::vector<Breakpoint> f0_track(const std::vector<SpokenPhoneme>& phonemes,
                                 const std::vector<PhonemeEntry>& entries,
                                 const std::vector<double>& starts, const std::vector<double>& ends,
                                 double total_ms, const std::vector<F0Breakpoint>& f0,
                                 const Intonation& intonation) {
  std::vector<Breakpoint> track;
  if (!f0.empty()) {
    if (f0.front().time_ms > 0.0) track.push_back({0.0, f0.front().hz, line_kind});
    for (const F0Breakpoint& b : f0) track.push_back({b.time_ms, b.hz, line_kind});
    if (f0.back().time_ms < total_ms) track.push_back({total_ms, f0.back().hz, line_kind});
    return track;
  }
  const auto declination = [&](double time) {
    // Needs total_ms above 0. From 120 to 90 Hz over 1000 ms, the line stands at 105 Hz at 500 ms.
    return intonation.start_hz + (intonation.end_hz - intonation.start_hz) * time / total_ms;
  };
  track.push_back({0.0, intonation.start_hz, line_kind});
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    if (!is_vocalic(entries[i].kind) || phonemes[i].stress != 1) continue;
    const double start = starts[i];
    const double end = ends[i];
    const double middle = 0.5 * (start + end);
    // A hump that starts where the last one ended, or at 0, shares that breakpoint, so no time
    // appears twice.
    if (start > track.back().time_ms) {
      track.push_back({start, declination(start), half_cosine_kind});
    }
    track.push_back({middle, declination(middle) * intonation.stress_raise, half_cosine_kind});
    // A hump that reaches total_ms is closed by the last breakpoint below.
    if (end < total_ms) track.push_back({end, declination(end), half_cosine_kind});
  }
  track.push_back({total_ms, intonation.end_hz, line_kind});
  return track;
}

}  // namespace tractus::utterance
