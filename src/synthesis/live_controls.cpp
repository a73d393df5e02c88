/*
 * Turns control changes into sample-by-sample values for a scalar and for the area function. A
 * change stores step, target and end sample, and evaluation works back from that end, so no
 * running state builds up between samples. Only the latest segment is kept, so a sample before the
 * last change can't be evaluated.
 */
#include "live_controls.hpp"

#include "control_tracks.hpp"
#include "numeric.hpp"
#include "segment_values.hpp"

namespace tractus::synthesis {

float LiveScalar::value(std::int64_t k) const {
  // Also covers a change of 0 samples, whose segment ends where it starts, so its steps are never
  // read.
  if (k >= segment_end) return target;
  // As a breakpoint track: x counts from the segment's end.
  const double x = static_cast<double>(k) - static_cast<double>(segment_end);
  if (shape == TransitionShape::line) return line_value(x, step, target);
  return half_cosine_value(x, step, target, phase_step);
}

void LiveScalar::change(std::int64_t k, float to, Transition transition) {
  // Read before any field is overwritten, so a change during a transition starts from the value
  // reached so far.
  const float from = value(k);
  const auto duration = static_cast<double>(transition.samples);
  shape = transition.shape;
  if (shape == TransitionShape::line) {
    step = transition.samples > 0 ? line_step(from, to, duration) : 0.0f;
  } else {
    step = half_cosine_step(from, to);
    phase_step = transition.samples > 0 ? half_cosine_phase_step(duration) : 0.0f;
  }
  target = to;
  // A change at k = 100 over 50 samples ends at 150: x runs from -50 to -1, and sample 150 gives
  // the target.
  segment_end = k + transition.samples;
}

void LiveAreaFunction::hold(std::span<const TubeSection> initial) {
  for (std::size_t i = 0; i < sections; ++i) {
    area_target[i] = initial[i].area;
    length_target[i] = initial[i].length;
  }
  // Every k from 0 on now yields the targets, so old steps may stay.
  segment_end = 0;
}

void LiveAreaFunction::evaluate(std::int64_t k, std::span<TubeSection> values) const {
  if (k >= segment_end) {
    for (std::size_t i = 0; i < sections; ++i) values[i] = {area_target[i], length_target[i]};
    return;
  }
  const double x = static_cast<double>(k) - static_cast<double>(segment_end);
  if (shape == TransitionShape::line) {
    for (std::size_t i = 0; i < sections; ++i) {
      values[i] = {line_value(x, area_step[i], area_target[i]),
                   line_value(x, length_step[i], length_target[i])};
    }
    return;
  }
  // x is a whole number from -duration to -1, so truncation loses nothing; one window serves all
  // sections.
  const double window = transition_window(truncate_in_range(x), duration);
  for (std::size_t i = 0; i < sections; ++i) {
    values[i] = {window_value(window, area_step[i], area_target[i]),
                 window_value(window, length_step[i], length_target[i])};
  }
}

void LiveAreaFunction::change(std::int64_t k, std::span<const TubeSection> to,
                              Transition transition, std::span<const TubeSection> values) {
  const auto length = static_cast<double>(transition.samples);
  shape = transition.shape;
  duration = transition.samples;
  for (std::size_t i = 0; i < sections; ++i) {
    // `values` must already hold sample k, or the sections jump.
    const TubeSection from = values[i];
    if (transition.samples == 0) {
      area_step[i] = 0.0f;
      length_step[i] = 0.0f;
    } else if (shape == TransitionShape::line) {
      area_step[i] = line_step(from.area, to[i].area, length);
      length_step[i] = line_step(from.length, to[i].length, length);
    } else {
      area_step[i] = half_cosine_step(from.area, to[i].area);
      length_step[i] = half_cosine_step(from.length, to[i].length);
    }
    area_target[i] = to[i].area;
    length_target[i] = to[i].length;
  }
  segment_end = k + transition.samples;
}

}  // namespace tractus::synthesis
