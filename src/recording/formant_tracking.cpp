#include "formant_tracking.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tractus::recording {

namespace {

// Weights of the three costs: a formant as far from its reference as the
// reference itself, a bandwidth as wide as the formant's frequency and a
// jump of a factor e between frames cost alike.
constexpr double frequency_weight = 1.0;
constexpr double bandwidth_weight = 1.0;
constexpr double transition_weight = 1.0;

// One way to assign a frame's candidates: for F1.., the index of its
// candidate, rising.
using Assignment = std::vector<std::size_t>;

// Every rising choice of min(count, 4) of `count` candidates.
std::vector<Assignment> assignments(std::size_t count) {
  const std::size_t slots = std::min<std::size_t>(count, tracked_formant_count);
  std::vector<Assignment> all;
  Assignment current(slots);
  const auto fill = [&](auto&& self, std::size_t slot, std::size_t from) -> void {
    if (slot == slots) {
      all.push_back(current);
      return;
    }
    for (std::size_t c = from; c + (slots - slot) <= count; ++c) {
      current[slot] = c;
      self(self, slot + 1, c + 1);
    }
  };
  fill(fill, 0, 0);
  return all;
}

}  // namespace

std::vector<TrackedFormants> track_formants(const std::vector<std::vector<Resonance>>& candidates,
                                            const std::vector<std::array<std::size_t, 2>>& runs,
                                            double ceiling_hz) {
  std::vector<TrackedFormants> tracks(candidates.size());
  std::array<double, tracked_formant_count> reference{};
  for (int i = 0; i < tracked_formant_count; ++i) reference[i] = (2 * i + 1) * ceiling_hz / 10.0;

  for (const auto& [first, end] : runs) {
    std::vector<std::vector<Assignment>> states(end - first);
    std::vector<std::vector<double>> best(end - first);
    std::vector<std::vector<std::size_t>> from(end - first);
    for (std::size_t k = first; k < end; ++k) {
      const std::vector<Resonance>& frame = candidates[k];
      const std::size_t f = k - first;
      states[f] = assignments(frame.size());
      best[f].assign(states[f].size(), std::numeric_limits<double>::infinity());
      from[f].assign(states[f].size(), 0);
      for (std::size_t s = 0; s < states[f].size(); ++s) {
        const Assignment& assignment = states[f][s];
        double local = 0.0;
        for (std::size_t i = 0; i < assignment.size(); ++i) {
          const Resonance& r = frame[assignment[i]];
          local += frequency_weight * std::abs(r.frequency_hz - reference[i]) / reference[i] +
                   bandwidth_weight * r.bandwidth_hz / r.frequency_hz;
        }
        if (f == 0) {
          best[f][s] = local;
          continue;
        }
        const std::vector<Resonance>& before = candidates[k - 1];
        for (std::size_t p = 0; p < states[f - 1].size(); ++p) {
          const Assignment& previous = states[f - 1][p];
          double jump = 0.0;
          for (std::size_t i = 0; i < std::min(previous.size(), assignment.size()); ++i) {
            jump += transition_weight * std::abs(std::log(frame[assignment[i]].frequency_hz /
                                                          before[previous[i]].frequency_hz));
          }
          const double total = best[f - 1][p] + jump + local;
          if (total < best[f][s]) {
            best[f][s] = total;
            from[f][s] = p;
          }
        }
      }
    }
    // A frame without candidates has one empty assignment, so the path
    // never breaks.
    std::size_t chosen = static_cast<std::size_t>(
        std::min_element(best.back().begin(), best.back().end()) - best.back().begin());
    for (std::size_t f = end - first; f-- > 0;) {
      const Assignment& assignment = states[f][chosen];
      TrackedFormants& track = tracks[first + f];
      for (std::size_t i = 0; i < assignment.size(); ++i) {
        track.formants[i] = candidates[first + f][assignment[i]];
        track.found[i] = true;
      }
      chosen = from[f][chosen];
    }
  }
  return tracks;
}

}  // namespace tractus::recording
