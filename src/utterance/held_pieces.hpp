// The pieces a spoken text's glottis and velum are planned in: a value (a
// glottal area, a port area) held over a stretch of time and reached by a
// transition, before the pieces become breakpoint tracks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tractus::utterance {

inline constexpr double line_kind = 1;
inline constexpr double half_cosine_kind = 2;

// A value held over [start, end), reached by a change of `transition_ms`
// centred on `start`.
template <typename Value>
struct Held {
  double start = 0.0;
  double end = 0.0;
  Value value{};
  double transition_ms = 0.0;
};

// A transition takes at most this share of either piece it joins, so the
// columns of a piece never cross.
inline constexpr double largest_transition_share = 0.45;
// The shortest half transition: columns stay well apart on the 0.1 ms grid.
inline constexpr double shortest_half_transition_ms = 0.5;

// Half the transition into piece i, bounded by both pieces it joins.
template <typename Value>
double half_transition(const std::vector<Held<Value>>& pieces, std::size_t i) {
  const double shorter =
      std::min(pieces[i - 1].end - pieces[i - 1].start, pieces[i].end - pieces[i].start);
  return std::max(shortest_half_transition_ms,
                  std::min(0.5 * pieces[i].transition_ms, largest_transition_share * shorter));
}

// The glottis of a piece: the slow (abduction) area and the pulses' peak.
struct Glottis {
  double slow = 0.0;
  double pulse = 0.0;
};

}  // namespace tractus::utterance
