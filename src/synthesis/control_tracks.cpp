/*
 * Turns breakpoint tracks into values at successive samples k, for scalar controls and for the
 * areas and lengths of the tract sections. Sample 0 loads the first breakpoint; when k equals
 * segment_end, take_segment moves on to the next one and the steps of the new segment are worked
 * out. Values in between are measured back from the target at the segment's end. The track
 * structures carry position, targets and steps from call to call, so k has to start at 0 and rise
 * by one: a skipped sample could miss a breakpoint. Area transitions share one window per
 * duration, which the track keeps.
 */
#include "control_tracks.hpp"

#include <cmath>
#include <limits>

#include "numeric.hpp"
#include "segment_values.hpp"
#include "synthesis_constants.hpp"

namespace tractus::synthesis {
namespace {

// Slightly above 2 pi; a more exact constant would change the rounded window values.
constexpr double full_turn = 6.283186;
constexpr double ripple_depth = 0.005;
// Widened to double, this lies just above 0.2, so a 5-sample transition truncates to a ripple
// period of 1, not 0.
constexpr float ripple_fraction = 0.2f;
// The longest transition whose windows a track keeps, in seconds of
// samples.
constexpr double longest_kept_window_s = 1.0;

// transition_window(a, duration) for the sample a <= 0 of the current
// kind-2 segment, kept for later segments of the same duration.
double segment_window(AreaTrack& track, std::int32_t a) {
  const std::int32_t b = track.duration;
  if (b != track.window_duration) {
    // Longer transitions are computed afresh for each sample, which bounds the table's memory; the
    // table of the earlier duration stays valid.
    if (b <= 0 || b > longest_kept_window_s * 1000.0 * track.samples_per_ms) {
      return transition_window(a, b);
    }
    // Both ends count, hence b + 1 entries: for b = 100, a = -100 goes to entry 0 and a = 0 to
    // entry 100. NaN marks an entry not yet computed.
    track.window_values.assign(static_cast<std::size_t>(b) + 1,
                               std::numeric_limits<double>::quiet_NaN());
    track.window_duration = b;
  }
  if (a > 0 || a < -b) return transition_window(a, b);
  // The samples of the transition, a = -b .. 0, in order.
  const std::int32_t sample = a + b;
  double& value = track.window_values[static_cast<std::size_t>(sample)];
  if (std::isnan(value)) value = transition_window(a, b);
  return value;
}

// Starts the segment that ends at breakpoint j of a scalar or area track:
// takes its kind and end sample and returns its length in samples (the
// difference of two sample indices, read as unsigned).
template <typename Track>
double take_segment(Track& track, std::int32_t j) {
  track.segment_kind = track.kinds[j];
  track.position = j + 1;
  // The old end has to be saved before the next line overwrites it.
  track.segment_start = track.segment_end;
  track.segment_end = sample_of_time(track.times[j], track.samples_per_ms);
  return static_cast<double>(static_cast<std::uint32_t>(track.segment_end) -
                             static_cast<std::uint32_t>(track.segment_start));
}

}  // namespace

// check_time uses this same product on the single-precision time, so the position it checks is the
// one played here.
double sample_position(float time_ms, double per_ms) {
  return static_cast<double>(time_ms) * per_ms;
}

// Fractions of a sample are dropped: 2.6 ms at 8 samples per ms is 20.8, sample 20.
std::int32_t sample_of_time(float time_ms, double per_ms) {
  return truncate_in_range(sample_position(time_ms, per_ms));
}

float control_track_value(std::uint32_t k, ControlTrack& track) {
  if (k == 0) {
    track.position = 0;
    if (track.count <= 0) {
      track.end_flag = 1;
      return 0.0f;
    }
    track.target = track.values[0];
    track.position = 1;
    track.segment_end = sample_of_time(track.times[0], track.samples_per_ms);
  }
  if (static_cast<std::int64_t>(k) == track.segment_end) {
    // No segment follows the last breakpoint: its target is returned exactly and the end is
    // flagged.
    if (track.position == track.count) {
      track.end_flag = 1;
      return track.target;
    }
    const std::int32_t j = track.position;
    const float value = track.values[j];
    const double duration = take_segment(track, j);
    switch (track.segment_kind) {
      case 0:
        track.target = value;
        break;
      case 1:
        // The step needs the old target as its starting value, so the target is replaced
        // afterwards; the other sloped cases keep this order too.
        track.step = line_step(track.target, value, duration);
        track.target = value;
        break;
      case 2:
        track.step = half_cosine_step(track.target, value);
        track.target = value;
        track.phase_step = half_cosine_phase_step(duration);
        break;
      default:
        break;
    }
  }
  // Runs from -duration up to -1 within a segment: with ends at 100 and 150, k = 100 gives -50 and
  // k = 149 gives -1.
  const double x = static_cast<double>(k) - static_cast<double>(track.segment_end);
  switch (track.segment_kind) {
    case 1:
      return line_value(x, track.step, track.target);
    case 2:
      return half_cosine_value(x, track.step, track.target, track.phase_step);
    // A kind-0 segment yields 0, yet its stored target is where the next segment starts from.
    default:
      return 0.0f;
  }
}

// The result holds a noise offset just at a sample where a breakpoint with an offset of at least 0
// is loaded; negative offsets leave it empty.
std::optional<std::int32_t> area_track_step(std::uint32_t k, AreaTrack& track,
                                            std::vector<TubeSection>& target_sections) {
  const auto sections = static_cast<std::size_t>(track.section_count);
  std::optional<std::int32_t> noise_offset;
  if (k == 0) {
    track.position = 0;
    if (track.count <= 0) return noise_offset;
    target_sections.assign(sections, TubeSection{});
    track.segment_kind = track.kinds[0];
    if (track.offsets[0] >= 0) noise_offset = track.offsets[0];
    for (std::size_t i = 0; i < sections; ++i) {
      track.area_target[i] = track.columns[0][i];
      track.length_target[i] = track.section_length;
    }
    track.position = 1;
    track.segment_end = sample_of_time(track.times[0], track.samples_per_ms);
  }
  if (static_cast<std::int64_t>(k) == track.segment_end) {
    if (track.position == track.count) return noise_offset;
    const std::int32_t j = track.position;
    // The offset belongs to breakpoint j, which ends the new segment, but is handed out at that
    // segment's start.
    if (track.offsets[j] >= 0) noise_offset = track.offsets[j];
    const std::vector<float>& new_areas = track.columns[j];
    const float new_length = track.section_length;
    const double duration = take_segment(track, j);
    for (std::size_t i = 0; i < sections; ++i) {
      switch (track.segment_kind) {
        case 0:
          track.area_target[i] = new_areas[i];
          track.length_target[i] = new_length;
          break;
        case 1:
          track.area_step[i] = line_step(track.area_target[i], new_areas[i], duration);
          track.area_target[i] = new_areas[i];
          track.length_step[i] = line_step(track.length_target[i], new_length, duration);
          track.length_target[i] = new_length;
          break;
        case 2:
          track.area_step[i] = half_cosine_step(track.area_target[i], new_areas[i]);
          track.area_target[i] = new_areas[i];
          track.length_step[i] = half_cosine_step(track.length_target[i], new_length);
          track.length_target[i] = new_length;
          track.duration = truncate_in_range(duration);
          break;
        default:
          break;
      }
    }
  }
  // Kinds other than 1 and 2 match neither branch below, so target_sections keeps the values of
  // the sample before.
  const double x = static_cast<double>(k) - static_cast<double>(track.segment_end);
  if (track.segment_kind == 1) {
    for (std::size_t i = 0; i < sections; ++i) {
      target_sections[i] = {line_value(x, track.area_step[i], track.area_target[i]),
                            line_value(x, track.length_step[i], track.length_target[i])};
    }
  } else if (track.segment_kind == 2 && sections >= 1) {
    // The window depends on time alone, so one cosine evaluation serves the areas and lengths of
    // all sections.
    const double window = segment_window(track, truncate_in_range(x));
    for (std::size_t i = 0; i < sections; ++i) {
      target_sections[i] = {window_value(window, track.area_step[i], track.area_target[i]),
                            window_value(window, track.length_step[i], track.length_target[i])};
    }
  }
  return noise_offset;
}

double transition_window(std::int32_t a, std::int32_t b) {
  // Before any kind-2 column has been taken the duration is 0: the window
  // then holds the target.
  if (b <= 0) return 1.0;
  // Ripple period in samples: 20 for b = 100, 0 for b = 4. The zero case must return before the
  // divisions by r below.
  const std::int32_t r = truncate_in_range(static_cast<double>(b) * ripple_fraction);
  double window = std::cos((half_turn / b) * a);
  // Transitions shorter than 5 samples have no ripple period.
  if (r == 0) return window;
  // At a = 0 the added term vanishes, so the window is exactly 1 there and the ripple does not
  // shift the target.
  if (a <= r) window = window + (1.0 - std::cos((full_turn / r) * a)) * ripple_depth;
  if (a > b - r) window = window - (1.0 - std::cos((a + r - b) * (full_turn / r))) * ripple_depth;
  return window;
}

}  // namespace tractus::synthesis
