// The controls of a live synthesis evaluated sample by sample: each holds
// one segment, from the value the control had when it last changed to its
// new value, and its target once the segment has ended. The formulas are
// those of the breakpoint tracks (segment_values.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tractus/live_synthesis.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::synthesis {

/// One scalar control. Sample indices count from the synthesiser's origin.
struct LiveScalar {
  TransitionShape shape = TransitionShape::line;
  float step = 0.0f;        ///< line: change per sample; half cosine: half the change
  float target = 0.0f;      ///< the value at and after `segment_end`
  float phase_step = 0.0f;  ///< half cosine: radians per sample
  std::int64_t segment_end = 0;

  /// The value at sample k.
  [[nodiscard]] float value(std::int64_t k) const;
  /// A change to `to` that starts at sample k from the value there.
  void change(std::int64_t k, float to, Transition transition);
};

/// The area function: every section's area and length move together.
struct LiveAreaFunction {
  std::size_t sections = 0;
  TransitionShape shape = TransitionShape::line;
  std::int32_t duration = 0;  ///< of the segment, samples
  std::int64_t segment_end = 0;
  std::array<float, max_sections> area_step{};
  std::array<float, max_sections> area_target{};
  std::array<float, max_sections> length_step{};
  std::array<float, max_sections> length_target{};

  /// Sets every section to `initial` (its first `sections` values) at once.
  void hold(std::span<const TubeSection> initial);
  /// Whether the sections still move at sample k.
  [[nodiscard]] bool moving(std::int64_t k) const { return k < segment_end; }
  /// Writes the sections of sample k into `values`. Once the segment has
  /// ended they hold its targets, which need writing only once.
  void evaluate(std::int64_t k, std::span<TubeSection> values) const;
  /// A change to `to` that starts at sample k from `values`, the sections
  /// of sample k.
  void change(std::int64_t k, std::span<const TubeSection> to, Transition transition,
              std::span<const TubeSection> values);
};

}  // namespace tractus::synthesis
