#include "noise_source.hpp"

#include <cmath>
#include <cstdint>

#include "numeric.hpp"
#include "synthesis_constants.hpp"

namespace tractus::synthesis {
namespace {

// 2/32767 in single precision: maps 0..32767 onto -1..1.
constexpr float random_scale = 6.103701889514923e-05f;
constexpr int warm_up_steps = 4;
// The glottal source is ten times weaker than the constriction source.
constexpr double glottal_source_weight = 0.1;

// The Reynolds-number law. A jet turns turbulent above a critical Reynolds
// number: about 1800 for the round constriction of a consonant, lower for
// the glottal slit, whose jet meets the ventricular folds and the
// epiglottis right above it. Above it the constriction's source is
// U^3 / A^2.5 (the jet's velocity cubed times the square root of its
// area), which fades fast as a release widens, times the share of the
// excess, 1 - (Re_c / Re)^2; the glottal source grows as Re^2 - Re_c^2,
// with the flow through the slit, so that an open glottis and a breathy
// voice aspirate and a modal voice barely does.
constexpr double critical_reynolds_constriction = 1800.0;
constexpr double critical_reynolds_glottis = 1500.0;
// dyn/cm^2 per unit of U^3 / A^2.5.
constexpr double constriction_gain = 4.0e-8;
// dyn/cm^2 per unit of Re^2.
constexpr double glottal_gain = 3.0e-6;

[[gnu::always_inline]] inline void stage_step(std::array<float, 3>& input_history,
                                              std::array<float, 3>& output_history,
                                              const std::array<float, 2>& feedback,
                                              const std::array<float, 3>& feed_forward) {
  output_history[2] = output_history[1];
  output_history[1] = output_history[0];
  const double x0 = input_history[0];
  const double x1 = input_history[1];
  const double x2 = input_history[2];
  const double y1 = output_history[1];
  const double y2 = output_history[2];
  output_history[0] =
      to_float32(((feed_forward[2] * x2 + feed_forward[1] * x1) + x0 * feed_forward[0]) -
                 y1 * feedback[0] - feedback[1] * y2);
  input_history[2] = input_history[1];
  input_history[1] = input_history[0];
}

// One step of a generator from the random value r.
[[gnu::always_inline]] inline double shaped_noise(NoiseGenerator& generator, std::int32_t r,
                                                  const NoiseShape& shape) {
  generator.input_history[0][0] = to_float32(r * static_cast<double>(random_scale) - 1.0);
  stage_step(generator.input_history[0], generator.output_history[0], shape.feedback[0],
             shape.feed_forward[0]);
  generator.input_history[1][0] = generator.output_history[0][0];
  stage_step(generator.input_history[1], generator.output_history[1], shape.feedback[1],
             shape.feed_forward[1]);
  const double t =
      static_cast<double>(shape.tilt) * generator.tilt + generator.output_history[1][0];
  generator.tilt = to_float32(t);
  return t;
}

}  // namespace

NoiseShape noise_shape_at(int output_rate) {
  // The defaults are the filters of 10 kHz output (30 kHz steps): stage 0
  // a second-order high-pass, stage 1 a first-order one, and a tilt that
  // gives the noise back some low-frequency weight.
  const NoiseShape reference;
  // The poles of one-pole low-passes at the network's step rate.
  const auto pole_at = [output_rate](double corner_hz) {
    return std::exp(-2.0 * static_cast<double>(pi_f) * corner_hz /
                    static_cast<double>(simulation_rate_at(output_rate)));
  };
  if (output_rate == output_rate_hz) {
    NoiseShape shape = reference;
    shape.aspiration_pole = pole_at(aspiration_corner_hz);
    shape.frication_pole = pole_at(frication_corner_hz);
    return shape;
  }
  // Each pole keeps its place in the s-plane: its radius is raised to the
  // ratio of the step periods and its angle scaled by it. Each stage keeps
  // its double zero (or zero) at 0 Hz and its gain at the Nyquist rate.
  const double ratio = static_cast<double>(output_rate_hz) / output_rate;
  NoiseShape shape;
  const double a1 = reference.feedback[0][0];
  const double a2 = reference.feedback[0][1];
  const double radius = std::sqrt(a2);
  const double angle = std::acos(-a1 / (2.0 * radius));
  const double new_radius = std::pow(radius, ratio);
  const double new_a1 = -2.0 * new_radius * std::cos(angle * ratio);
  const double new_a2 = new_radius * new_radius;
  const double gain0 = (1.0 - new_a1 + new_a2) / (1.0 - a1 + a2);
  shape.feedback[0] = {to_float32(new_a1), to_float32(new_a2)};
  for (std::size_t j = 0; j < 3; ++j) {
    shape.feed_forward[0][j] = to_float32(reference.feed_forward[0][j] * gain0);
  }
  const double pole = -static_cast<double>(reference.feedback[1][0]);
  const double new_pole = std::pow(pole, ratio);
  const double gain1 = (1.0 + new_pole) / (1.0 + pole);
  shape.feedback[1] = {to_float32(-new_pole), 0.0f};
  for (std::size_t j = 0; j < 2; ++j) {
    shape.feed_forward[1][j] = to_float32(reference.feed_forward[1][j] * gain1);
  }
  const double tilt = reference.tilt;
  const double new_tilt = std::pow(tilt, ratio);
  shape.tilt = to_float32(new_tilt);
  // The tilt's gain below its corner grows as 1 / (1 - pole): scaled back
  // to that of 10 kHz. White noise spreads its power over the whole band:
  // a step rate k times higher needs sqrt(k) in amplitude for the same
  // power per hertz.
  shape.scale = (1.0 - new_tilt) / (1.0 - tilt) * std::sqrt(1.0 / ratio);
  shape.aspiration_pole = pole_at(aspiration_corner_hz);
  shape.frication_pole = pole_at(frication_corner_hz);
  return shape;
}

template <Arithmetic arithmetic>
double power_two_and_a_half(float area) {
  const double a = area;
  if constexpr (arithmetic == Arithmetic::quick) {
    // The square of a single-precision value is exact in double; one root
    // and one product cost far less than pow at two calls per step, and
    // differ from it only in the last bits.
    return (a * a) * std::sqrt(a);
  } else {
    return std::pow(a, 2.5);
  }
}

void filter_stage(std::array<float, 3>& input_history, std::array<float, 3>& output_history,
                  const std::array<float, 2>& feedback, const std::array<float, 3>& feed_forward) {
  stage_step(input_history, output_history, feedback, feed_forward);
}

double noise_sample(bool warm_up, NoiseGenerator& generator, RandomSequence& random,
                    const NoiseShape& shape) {
  const int steps = warm_up ? warm_up_steps : 1;
  double value = 0.0;
  for (int step = 0; step < steps; ++step) value = shaped_noise(generator, random.next(), shape);
  return value;
}

NoiseDraw draw_noise(SimulationState& state) {
  // Both values are drawn first, in the order of the sequence, so that the
  // two filter chains, which do not depend on each other, run side by side.
  const std::int32_t constriction_draw = state.random.next();
  const std::int32_t glottal_draw = state.random.next();
  NoiseDraw noise;
  noise.constriction = shaped_noise(state.constriction_noise, constriction_draw, state.noise_shape);
  noise.glottal = shaped_noise(state.glottal_noise, glottal_draw, state.noise_shape);
  return noise;
}

namespace {

// Re^2 - Re_c^2 where the flow is turbulent, else 0.
double turbulence_strength(double reynolds, double critical) {
  const double excess = reynolds * reynolds - critical * critical;
  return excess > 0.0 ? excess : 0.0;
}

double kinematic_viscosity() {
  return static_cast<double>(air_viscosity) / static_cast<double>(air_density);
}

double constriction_reynolds(double flow, float area) {
  // A round orifice: Re = v d / nu with v = U / A and d = 2 sqrt(A / pi).
  const double pi = pi_f;
  return 2.0 * std::abs(flow) / (std::sqrt(pi * static_cast<double>(area)) * kinematic_viscosity());
}

double glottal_reynolds(double flow) {
  // A slit much longer than it is wide: its hydraulic diameter is twice
  // the width, so Re = 2 U / (length nu) whatever its area.
  return 2.0 * std::abs(flow) / (static_cast<double>(glottis_slit_length) * kinematic_viscosity());
}

}  // namespace

template <Arithmetic arithmetic>
void place_noise_sources(SimulationState& state, double quasi_static_flow, NoiseDraw noise) {
  // The constriction's share of the flow, less than all of it when the nose
  // bypasses the constriction.
  const double oral_flow =
      state.nasal.on ? quasi_static_flow * state.nasal.oral_flow_share : quasi_static_flow;
  // Formed in 64 bits: an offset near the 32-bit limit must not wrap.
  const std::int64_t index = state.constriction.index;
  std::int64_t position = index + state.noise_offset + 1;
  if (position > state.section_count) position = index + 1;
  double& constriction_source =
      state.tract_elements.series_source[static_cast<std::size_t>(position)];
  if (state.turbulence == Turbulence::reynolds) {
    const double scale = state.noise_shape.scale;
    const double reynolds = constriction_reynolds(oral_flow, state.constriction.area);
    const double turbulent_share = reynolds > critical_reynolds_constriction
                                       ? 1.0 - (critical_reynolds_constriction / reynolds) *
                                                   (critical_reynolds_constriction / reynolds)
                                       : 0.0;
    const double frication_pole = state.noise_shape.frication_pole;
    state.frication_noise =
        frication_pole * state.frication_noise + (1.0 - frication_pole) * noise.constriction;
    constriction_source = state.frication_noise * (constriction_gain * scale) * turbulent_share *
                          (oral_flow * oral_flow * oral_flow /
                           power_two_and_a_half<arithmetic>(state.constriction.area));
    const double pole = state.noise_shape.aspiration_pole;
    state.aspiration_noise = pole * state.aspiration_noise + (1.0 - pole) * noise.glottal;
    state.glottis_elements[1].series_source =
        state.aspiration_noise * (glottal_gain * scale) *
        turbulence_strength(glottal_reynolds(quasi_static_flow), critical_reynolds_glottis);
    return;
  }
  const double flow_cubed = quasi_static_flow * quasi_static_flow * quasi_static_flow;
  const double oral_flow_cubed = oral_flow * oral_flow * oral_flow;
  // The scale is 1 at 10 kHz, where the product is noise_gain exactly.
  const double gain = static_cast<double>(noise_gain) * state.noise_shape.scale;
  constriction_source =
      (noise.constriction * gain) *
      (oral_flow_cubed / power_two_and_a_half<arithmetic>(state.constriction.area));

  state.glottis_elements[1].series_source =
      ((flow_cubed / power_two_and_a_half<arithmetic>(state.glottis.area)) * noise.glottal) * gain *
      glottal_source_weight;
}

template double power_two_and_a_half<Arithmetic::quick>(float);
template double power_two_and_a_half<Arithmetic::plain>(float);
template void place_noise_sources<Arithmetic::quick>(SimulationState&, double, NoiseDraw);
template void place_noise_sources<Arithmetic::plain>(SimulationState&, double, NoiseDraw);

}  // namespace tractus::synthesis
