// A score's tracks played through a live synthesiser: every breakpoint
// becomes a change of its control on the sample of the breakpoint before,
// reached over the samples between the two along the breakpoint's kind,
// and the signal is rendered in blocks, split where a change falls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "control_tracks.hpp"
#include "numeric.hpp"
#include "synthesis_constants.hpp"
#include "tractus/live_synthesis.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::synthesis::testing {

/// One breakpoint of a track as the synthesis reads it.
struct FedBreakpoint {
  std::int64_t sample = 0;
  float value = 0.0f;
  TransitionShape shape = TransitionShape::line;
};

/// The breakpoints of a 3 x N track. The feeder takes tracks that start at
/// sample 0, whose samples increase and whose kinds are 1 or 2 (as every
/// score of the speech layer); it throws std::invalid_argument otherwise.
inline std::vector<FedBreakpoint> fed_breakpoints(const MatrixView& track, double per_ms,
                                                  std::size_t value_row = 1,
                                                  std::size_t kind_row = 2) {
  std::vector<FedBreakpoint> breakpoints;
  for (std::size_t j = 0; j < track.columns; ++j) {
    const std::int64_t sample = sample_of_time(to_float32(track.at(0, j)), per_ms);
    const std::int32_t kind = truncate_in_range(track.at(kind_row, j));
    const bool in_order = breakpoints.empty() ? sample == 0 : sample > breakpoints.back().sample;
    if (!in_order || (j > 0 && kind != 1 && kind != 2)) {
      throw std::invalid_argument("the feeder takes tracks from sample 0, in order, of kinds 1, 2");
    }
    breakpoints.push_back({sample, value_row < track.rows ? to_float32(track.at(value_row, j)) : 0,
                           static_cast<TransitionShape>(kind == 2 ? 2 : 1)});
  }
  return breakpoints;
}

/// The live settings whose initial controls are a score's first breakpoints.
inline LiveSettings initial_live_settings(const SynthesisInput& input) {
  LiveSettings settings;
  settings.rate_hz = input.rate_hz;
  settings.sections = truncate_in_range(input.nss.data[0]);
  settings.nasal_sections = input.nasal_sections;
  settings.turbulence = input.turbulence;
  LiveControls& controls = settings.initial;
  const float length = to_float32(input.dx.data[0]);
  for (int i = 0; i < settings.sections; ++i) {
    controls.area_function[static_cast<std::size_t>(i)] = {to_float32(input.TAF2.data[i]), length};
  }
  controls.glottal_opening_cm2 = to_float32(input.TAg0.at(1, 0));
  controls.pulse_amplitude_cm2 = to_float32(input.TAgP.at(1, 0));
  controls.f0_hz = to_float32(input.TF0.at(1, 0));
  controls.velum_cm2 = input.velum.columns > 0 ? to_float32(input.velum.at(1, 0)) : 0.0f;
  return settings;
}

/// The signal of `input` (a score that passed `check_input`) rendered by
/// `live` (made with `initial_live_settings(input)`) in blocks of
/// `block_size` samples.
inline std::vector<float> feed_score(const SynthesisInput& input, LiveSynthesiser& live,
                                     std::size_t block_size) {
  const double per_ms = samples_per_ms_at(input.rate_hz);
  struct Event {
    std::int64_t sample;
    std::function<std::optional<std::string>()> apply;
  };
  std::vector<Event> events;
  const auto add_scalar = [&](const MatrixView& track, auto setter) {
    const std::vector<FedBreakpoint> points = fed_breakpoints(track, per_ms);
    for (std::size_t j = 1; j < points.size(); ++j) {
      const Transition transition{
          static_cast<std::int32_t>(points[j].sample - points[j - 1].sample), points[j].shape};
      const float value = points[j].value;
      events.push_back({points[j - 1].sample, [&live, setter, value, transition] {
                          return (live.*setter)(value, transition);
                        }});
    }
  };
  add_scalar(input.TAg0, &LiveSynthesiser::set_glottal_opening);
  add_scalar(input.TAgP, &LiveSynthesiser::set_pulse_amplitude);
  add_scalar(input.TF0, &LiveSynthesiser::set_f0);
  add_scalar(input.velum, &LiveSynthesiser::set_velum);

  // The area function: TAF1 holds time, kind, noise offset.
  const std::vector<FedBreakpoint> columns = fed_breakpoints(input.TAF1, per_ms, 3, 1);
  const auto sections = static_cast<std::size_t>(truncate_in_range(input.nss.data[0]));
  const float length = to_float32(input.dx.data[0]);
  const auto offset_of = [&](std::size_t j) { return truncate_in_range(input.TAF1.at(2, j)); };
  if (offset_of(0) >= 0) {
    events.push_back({0, [&live, offset = offset_of(0)] { return live.set_noise_offset(offset); }});
  }
  for (std::size_t j = 1; j < columns.size(); ++j) {
    std::vector<TubeSection> areas(sections);
    for (std::size_t i = 0; i < sections; ++i) {
      areas[i] = {to_float32(input.TAF2.data[j * sections + i]), length};
    }
    const Transition transition{
        static_cast<std::int32_t>(columns[j].sample - columns[j - 1].sample), columns[j].shape};
    events.push_back({columns[j - 1].sample, [&live, areas, transition] {
                        return live.set_area_function(areas, transition);
                      }});
    if (offset_of(j) >= 0) {
      events.push_back({columns[j - 1].sample,
                        [&live, offset = offset_of(j)] { return live.set_noise_offset(offset); }});
    }
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.sample < b.sample; });

  const auto total = static_cast<std::int64_t>(signal_length(input));
  std::vector<float> signal(static_cast<std::size_t>(total));
  std::size_t next_event = 0;
  for (std::int64_t start = 0; start < total;) {
    while (next_event < events.size() && events[next_event].sample == start) {
      if (auto refusal = events[next_event].apply()) throw std::invalid_argument(*refusal);
      ++next_event;
    }
    std::int64_t end =
        std::min<std::int64_t>(total, (start / static_cast<std::int64_t>(block_size) + 1) *
                                          static_cast<std::int64_t>(block_size));
    if (next_event < events.size()) end = std::min(end, events[next_event].sample);
    live.render(std::span(signal).subspan(static_cast<std::size_t>(start),
                                          static_cast<std::size_t>(end - start)));
    start = end;
  }
  return signal;
}

}  // namespace tractus::synthesis::testing
