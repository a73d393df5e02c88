// Turbulence noise at the glottis and downstream of the constriction:
// uniform random numbers shaped by two recursive stages and a tilt.
#pragma once

#include <array>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// One step of one recursive stage. The caller has put the new input in the
/// first slot of `input_history`; the output goes to the first slot of
/// `output_history`. feedback = {a1, a2}, feed_forward = {b0, b1, b2}.
void filter_stage(std::array<float, 3>& input_history, std::array<float, 3>& output_history,
                  const std::array<float, 2>& feedback, const std::array<float, 3>& feed_forward);

/// Advances the generator by four steps (warm-up) or one, and returns the
/// value of the last step before it is stored in single precision.
double noise_sample(bool warm_up, NoiseGenerator& generator, RandomSequence& random,
                    const NoiseShape& shape = {});

/// The noise filters for the network steps of an output rate; those of
/// 10 kHz are the defaults of `NoiseShape`.
[[nodiscard]] NoiseShape noise_shape_at(int output_rate);

/// A^2.5 of an area (cm^2), the area power of the source strength.
template <Arithmetic arithmetic = Arithmetic::quick>
[[nodiscard]] double power_two_and_a_half(float area);

/// One value of each generator for one network step.
struct NoiseDraw {
  double constriction = 0.0;
  double glottal = 0.0;
};

/// Draws one value from each generator, constriction first.
[[nodiscard]] NoiseDraw draw_noise(SimulationState& state);

/// Writes the two noise pressure sources of the drawn values, scaled by U^3
/// and the local area, into the network records. U is the quasi-static flow
/// of the step, cm^3/s.
template <Arithmetic arithmetic = Arithmetic::quick>
void place_noise_sources(SimulationState& state, double quasi_static_flow, NoiseDraw noise);

}  // namespace tractus::synthesis
