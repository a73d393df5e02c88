/*
 * Turns the glottis pieces that the phonemes lay down in turn into two breakpoint tracks, the slow
 * area and the pulses. add_glottis appends one piece to both lists, so the two share their
 * boundaries, and add_transitions then centres a half cosine on each boundary where the value
 * changes. A pending aspiration shifts the boundary between the last piece and the next one.
 */
#include "gesture_tracks.hpp"

#include <algorithm>

namespace tractus::utterance {

namespace {

// Aspiration takes at most this share of the sound after the stop.
constexpr double largest_aspiration_share = 0.6;

// A scalar track that rises from 0 over `onset_ms` at the start and falls to
// 0 over as long at the end.
std::vector<Breakpoint> voicing_track(const std::vector<Held<double>>& pieces, double onset_ms) {
  const auto piece_length = [&](std::size_t i) { return pieces[i].end - pieces[i].start; };
  // Needs at least one piece. A single piece of 100 ms with an onset of 60 ms rises and falls over
  // 45 ms each, which leaves 10 ms held.
  const double onset = std::min(onset_ms, largest_transition_share * piece_length(0));
  const double offset =
      std::min(onset_ms, largest_transition_share * piece_length(pieces.size() - 1));
  std::vector<Breakpoint> track{{0.0, 0.0, line_kind},
                                {onset, pieces.front().value, half_cosine_kind}};
  add_transitions(pieces, track);
  const double end = pieces.back().end;
  track.push_back({end - offset, pieces.back().value, line_kind});
  track.push_back({end, 0.0, half_cosine_kind});
  return track;
}

}  // namespace

void add_transitions(const std::vector<Held<double>>& pieces, std::vector<Breakpoint>& track) {
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    // Equal neighbours need no breakpoints, as the line to the next one already holds the value.
    if (pieces[i].value == pieces[i - 1].value) continue;
    const double h = half_transition(pieces, i);
    // With a boundary at 100 ms and h = 10, the old value holds until 90 ms and the new one is
    // reached at 110 ms.
    track.push_back({pieces[i].start - h, pieces[i - 1].value, line_kind});
    track.push_back({pieces[i].start + h, pieces[i].value, half_cosine_kind});
  }
}

void GestureTracks::add_glottis(double start, double end, Glottis glottis, double transition_ms) {
  // A negative time stands for "not given".
  if (transition_ms < 0.0) transition_ms = glottal_gesture_ms_;
  if (aspiration_until_ > start && !slow_.empty()) {
    // For a sound from 100 to 200 ms and an aspiration until 180 ms, the boundary moves to
    // min(180, 160) = 160 ms.
    const double moved =
        std::min(aspiration_until_, start + largest_aspiration_share * (end - start));
    slow_.back().end = moved;
    pulse_.back().end = moved;
    start = moved;
  }
  // A request serves one sound only, even when it ended before that sound began.
  aspiration_until_ = 0.0;
  slow_.push_back({start, end, glottis.slow, transition_ms});
  pulse_.push_back({start, end, glottis.pulse, transition_ms});
}

std::vector<Breakpoint> GestureTracks::slow_glottal_area(double onset_ms) const {
  return voicing_track(slow_, onset_ms);
}

std::vector<Breakpoint> GestureTracks::glottal_pulses(double onset_ms) const {
  return voicing_track(pulse_, onset_ms);
}

}  // namespace tractus::utterance
