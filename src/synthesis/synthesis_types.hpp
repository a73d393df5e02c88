// The records of the synthesis: breakpoint tracks, the glottal pulse
// generator, the network records, the noise generators, the decimation
// filter and the simulation state that ties them together.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "synthesis_constants.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::synthesis {

/// How the hot loops of the network evaluate a few quotients and powers.
/// `plain` writes each as its plain formula (division, pow); it exists so
/// that tests can bound the difference over a whole synthesis. `quick` is
/// the form the synthesis runs with: reciprocals taken once and powers
/// built from products and square roots, which change results only in
/// their last bits.
enum class Arithmetic { plain, quick };

/// The widest vector instructions the element update and the solve use: the
/// baseline of the build, or AVX2 (4 doubles) or AVX-512 (8 doubles) where
/// the processor runs them. Every lane performs the IEEE operations of the
/// scalar form (contraction is off), so every width gives the same values.
enum class VectorWidth { standard, avx2, avx512 };

/// One scalar breakpoint track (TAg0, TAgP or TF0), with its evaluation
/// state. A default record is the zero-filled record a track starts from.
struct ControlTrack {
  std::vector<float> times;         ///< breakpoint times, ms
  std::vector<float> values;        ///< breakpoint values
  std::vector<std::int32_t> kinds;  ///< transition kind of the segment ending at each breakpoint
  std::int32_t count = 0;
  std::int32_t position = 0;  ///< next breakpoint to take
  std::int32_t end_flag = 0;  ///< 1 once the last breakpoint has been reached
  std::int32_t segment_kind = 0;
  std::int32_t segment_start = 0;  ///< sample at which the segment began
  std::int32_t segment_end = 0;    ///< sample of the breakpoint that ends the segment
  float step = 0.0f;               ///< kind 1: change per sample; kind 2: half the change
  float target = 0.0f;             ///< value at segment_end
  float phase_step = 0.0f;         ///< kind 2: radians per sample of the half cosine
  double samples_per_ms =
      synthesis::samples_per_ms;  ///< output samples per millisecond of breakpoint time
};

/// The area-function track (TAF1, TAF2, dx), with its evaluation state.
struct AreaTrack {
  std::vector<float> times;                 ///< column times, ms
  std::vector<std::int32_t> kinds;          ///< transition kinds
  std::vector<std::int32_t> offsets;        ///< new noise offset, or negative for none
  std::vector<std::vector<float>> columns;  ///< section areas of each column, cm^2
  float section_length = 0.0f;              ///< length of every section, cm
  std::int32_t section_count = 0;
  std::int32_t count = 0;
  std::int32_t position = 0;
  std::int32_t segment_kind = 0;
  std::int32_t segment_start = 0;
  std::int32_t segment_end = 0;
  std::array<float, max_sections> area_step{};
  std::array<float, max_sections> area_target{};
  std::array<float, max_sections> length_step{};
  std::array<float, max_sections> length_target{};
  std::int32_t duration = 0;  ///< kind 2: segment length in samples
  double samples_per_ms =
      synthesis::samples_per_ms;  ///< output samples per millisecond of breakpoint time
  /// The windows of a kind-2 transition of `window_duration` samples, by
  /// sample of the transition (not a number until first formed), so that
  /// later transitions of the same length take them instead of forming
  /// their cosines again.
  std::vector<double> window_values;
  std::int32_t window_duration = -1;
};

/// The glottal pulse generator; all zero is the idle state.
struct GlottalPulse {
  float amplitude = 0.0f;           ///< peak of the current pulse, cm^2
  std::int32_t opening_length = 0;  ///< N1
  std::int32_t closing_length = 0;  ///< N2
  std::int32_t pulse_length = 0;    ///< N1 + N2
  float pulse_phase_step = 0.0f;    ///< radians per sample of both phases
  float closing_gain = 0.0f;        ///< makes the closing phase end at zero
  std::uint32_t counter = 0;        ///< samples since the pulse started
};

/// The one-pole smoothing of the glottal area at one output rate:
/// area = ((pulse + slow area) + previous area * feedback) * gain.
struct GlottalSmoothing {
  double feedback = 0.8;
  double gain = 0.5555555555555556;  ///< 1 / (1 + feedback): unity gain at 0 Hz
};

/// The glottal source of one call: the three tracks that drive it, the
/// pulse generator with the schedule of its next pulse, and the smoothed
/// glottal area of the latest sample.
struct GlottalSource {
  ControlTrack slow_area;           ///< TAg0, cm^2
  ControlTrack pulse_amplitude;     ///< TAgP, cm^2
  ControlTrack f0;                  ///< TF0, Hz
  GlottalPulse pulse;               ///< idle at the start of every call
  std::int32_t next_pulse = 0;      ///< output sample at which the next pulse is due
  std::int32_t pending_period = 0;  ///< period of the pulse that starts now, or 0
  float area = 0.0f;                ///< smoothed glottal area of the latest sample, cm^2
  int rate_hz = output_rate_hz;     ///< output rate, which sets the pulse periods
  GlottalSmoothing smoothing;       ///< of the output rate
};

/// The narrowest tract section of the latest search.
struct Constriction {
  std::int32_t index = 0;
  float area = 0.0f;
  float length = 0.0f;
};

/// The series branch of one junction and the shunt node of the section
/// before it. The four histories and the two sources are state, carried
/// from step to step and cleared by `reset_element_states`; the elements
/// are recomputed from the sections before every use.
struct ElementRecord {
  double series_resistance = 0.0;       ///< element
  double series_inductance = 0.0;       ///< element, times 2/T
  double series_history = 0.0;          ///< state: trapezoidal history of the inductance
  double series_source = 0.0;           ///< state: pressure source (noise)
  double shunt_capacitance = 0.0;       ///< element, times 2/T
  double shunt_history = 0.0;           ///< state: trapezoidal history of the capacitance
  double shunt_source = 0.0;            ///< state: flow source at the node; zero in this network
  double wall_resistance = 0.0;         ///< element
  double wall_inertance = 0.0;          ///< element, times 2/T
  double wall_inertance_history = 0.0;  ///< state: trapezoidal history of the wall mass
  double wall_stiffness = 0.0;          ///< element, times T/2
  double wall_stiffness_history = 0.0;  ///< state: trapezoidal history of the wall stiffness
  double wall_admittance = 0.0;         ///< element: 1 / (sum of the three wall elements)
};

/// The fields of ElementRecord as references into the arrays of the tract
/// elements: the hot loops and the tests read and write a record of the
/// tract through it as they do an ElementRecord.
struct TractRecord {
  double& series_resistance;
  double& series_inductance;
  double& series_history;
  double& series_source;
  double& shunt_capacitance;
  double& shunt_history;
  double& shunt_source;
  double& wall_resistance;
  double& wall_inertance;
  double& wall_inertance_history;
  double& wall_stiffness;
  double& wall_stiffness_history;
  double& wall_admittance;
};

/// The records of the tract chain, one array per field of ElementRecord:
/// entry i of each is that field of record i. The vector code of the
/// element update writes its lanes straight into these arrays and the
/// sweep reads them, with nothing gathered or scattered in between. Every
/// array has the room of the longest tract, so that all of them lie at
/// fixed distances from one another and a loop reaches every field of a
/// section through one pointer and one index.
struct TractElements {
  static constexpr std::size_t capacity = static_cast<std::size_t>(max_sections) + 2;
  using Field = std::array<double, capacity>;

  std::size_t records = 0;  ///< in use: nss + 1, none once released
  Field series_resistance{};
  Field series_inductance{};
  Field series_history{};
  Field series_source{};
  Field shunt_capacitance{};
  Field shunt_history{};
  Field shunt_source{};
  Field wall_resistance{};
  Field wall_inertance{};
  Field wall_inertance_history{};
  Field wall_stiffness{};
  Field wall_stiffness_history{};
  Field wall_admittance{};
  /// The half-section series elements of section i at entry i + 1 (the
  /// record of its node), zero at entry 0 and after the last section: the
  /// series sum of junction i is then half[i + 1] + half[i] for every i.
  Field half_resistance{};  ///< half the viscous resistance
  Field half_inductance{};  ///< half the inertance, times 2/T

  [[nodiscard]] std::size_t size() const { return records; }
  [[nodiscard]] bool empty() const { return records == 0; }
  [[nodiscard]] TractRecord operator[](std::size_t i) {
    return {series_resistance[i],      series_inductance[i], series_history[i],
            series_source[i],          shunt_capacitance[i], shunt_history[i],
            shunt_source[i],           wall_resistance[i],   wall_inertance[i],
            wall_inertance_history[i], wall_stiffness[i],    wall_stiffness_history[i],
            wall_admittance[i]};
  }
  /// A copy of record i.
  [[nodiscard]] ElementRecord record(std::size_t i) const {
    return {series_resistance[i],      series_inductance[i], series_history[i],
            series_source[i],          shunt_capacitance[i], shunt_history[i],
            shunt_source[i],           wall_resistance[i],   wall_inertance[i],
            wall_inertance_history[i], wall_stiffness[i],    wall_stiffness_history[i],
            wall_admittance[i]};
  }
};

/// One row of a tridiagonal chain kept as a record: the rows of the nasal
/// branch, which is eliminated onto its junction rather than swept.
struct SystemRow {
  double rhs = 0.0;
  double diagonal = 0.0;
  double solution = 0.0;  ///< flow in odd rows, pressure in even rows
  double sweep_sum = 0.0;
  double continuant = 0.0;
};

/// The quantities of the rows of the network system of one parity, one
/// array each: entry j of the node rows is row 2j (a pressure), entry j of
/// the branch rows row 2j + 1 (a flow through a series branch). Row 0 is
/// the lung boundary and row 1 the glottis' inlet branch; pair j, rows 2j
/// and 2j + 1, then holds the node of a section and the branch after it:
/// the glottis' in pair 1, that of tract record i in pair i + 1 (the
/// tract's inlet, record 0, adds to the glottis' outlet branch); the last
/// row, a node, is the lip radiation. Held apart by parity, the rows of the
/// tract's records lie at one index in each array, so that their filling
/// runs in vector lanes with nothing to interleave.
struct RowColumns {
  /// Pairs of the longest tract with the nasal junction.
  static constexpr std::size_t capacity = static_cast<std::size_t>(max_sections) + 4;
  using Column = std::array<double, capacity>;

  Column rhs{};
  Column diagonal{};
  Column solution{};
  Column sweep_sum{};
  Column continuant{};
  /// The back substitution of the row from the solution it carries down:
  /// a branch row takes x = back_offset - x[r + 1] back_factor, a node row
  /// x = back_offset + x[r + 2] back_factor, two rows at one link.
  Column back_offset{};
  Column back_factor{};
};

/// The rows of the network system: row r is entry r / 2 of `node` (r even)
/// or of `branch` (r odd).
struct NetworkRows {
  std::size_t count = 0;  ///< rows in use: 0 to count - 1
  RowColumns node;
  RowColumns branch;

  /// Quantities of row r, for the passes that go row by row.
  [[nodiscard]] double& rhs(std::size_t r) { return half(r).rhs[r / 2]; }
  [[nodiscard]] double& diagonal(std::size_t r) { return half(r).diagonal[r / 2]; }
  [[nodiscard]] double& solution(std::size_t r) { return half(r).solution[r / 2]; }
  [[nodiscard]] double& sweep_sum(std::size_t r) { return half(r).sweep_sum[r / 2]; }
  [[nodiscard]] double& continuant(std::size_t r) { return half(r).continuant[r / 2]; }
  [[nodiscard]] double rhs(std::size_t r) const { return half(r).rhs[r / 2]; }
  [[nodiscard]] double diagonal(std::size_t r) const { return half(r).diagonal[r / 2]; }
  [[nodiscard]] double solution(std::size_t r) const { return half(r).solution[r / 2]; }
  [[nodiscard]] double sweep_sum(std::size_t r) const { return half(r).sweep_sum[r / 2]; }
  [[nodiscard]] double continuant(std::size_t r) const { return half(r).continuant[r / 2]; }

 private:
  [[nodiscard]] RowColumns& half(std::size_t r) { return r % 2 == 0 ? node : branch; }
  [[nodiscard]] const RowColumns& half(std::size_t r) const { return r % 2 == 0 ? node : branch; }
};

/// Coefficients derived from the built-in constants and the output rate at
/// every initialisation.
struct DerivedCoefficients {
  int output_rate = 0;  ///< Hz
  std::int32_t substeps = 0;
  double time_step = 0.0;
  double kinetic_factor = 0.0;
  double glottal_viscous_factor = 0.0;
  double viscous_factor = 0.0;
  double inductance_factor = 0.0;
  double compliance_factor = 0.0;
  double wall_resistance_factor = 0.0;
  double wall_mass_factor = 0.0;
  double wall_stiffness_factor = 0.0;
  double radiation_conductance_factor = 0.0;
  double radiation_inductance_factor = 0.0;
  double output_factor = 0.0;
};

/// The pseudo-random sequence of the noise sources: a linear congruential
/// generator with its state held explicitly, so that every synthesiser owns
/// its own reproducible sequence.
class RandomSequence {
 public:
  static constexpr std::int32_t max_value = 32767;

  /// The next value, 0 to 32767.
  std::int32_t next() {
    state_ = state_ * 214013u + 2531011u;  // modulo 2^32 by unsigned wrap-around
    return static_cast<std::int32_t>((state_ >> 16) & 32767u);
  }
  [[nodiscard]] std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = 1;
};

/// The filters of the noise generators at one network rate: per stage the
/// feedback {a1, a2} and feed-forward {b0, b1, b2}, the tilt's feedback, and
/// a scale on the shaped noise that keeps its level in the band of speech
/// what it is at 10 kHz output (1 there).
struct NoiseShape {
  std::array<std::array<float, 2>, 2> feedback{{{-1.8977f, 0.9069f}, {-0.9067f, 0.0f}}};
  std::array<std::array<float, 3>, 2> feed_forward{
      {{0.9546f, -1.9093f, 0.9546f}, {0.9974f, -0.9974f, 0.0f}}};
  float tilt = 0.8f;
  double scale = 1.0;
  /// The poles of the low-passes that give the noise of the Reynolds law
  /// the falling spectra of turbulence (their corners at
  /// `aspiration_corner_hz` and `frication_corner_hz`).
  double aspiration_pole = 0.0;
  double frication_pole = 0.0;
};

/// One shaped-noise generator: two second-order stages and a tilt.
struct NoiseGenerator {
  /// Per stage: newest, previous and the one before.
  std::array<std::array<float, 3>, 2> input_history{};
  std::array<std::array<float, 3>, 2> output_history{};
  float tilt = 0.0f;
};

/// The pieces of the simulation state that last from call to call, as a
/// call found them; a call that ends early puts them back.
struct LastingState {
  NoiseGenerator glottal_noise;
  NoiseGenerator constriction_noise;
  RandomSequence random;
  std::int32_t noise_offset = 1;
};

/// The windowed-sinc low-pass that decimates the radiated signal.
struct DecimationFilter {
  static constexpr int tap_count = 51;
  static constexpr int line_length = 101;
  std::array<float, tap_count> taps{};
  /// The ring of the last line_length values, held twice over (slot k and
  /// slot k + line_length alike), so that the window of any position lies
  /// in one piece, with no wrap-around to test.
  std::array<float, 2 * static_cast<std::size_t>(line_length)> delay_line{};
  std::int32_t write_position = 0;
};

/// The nasal branch of a call whose velopharyngeal port opens: a chain of
/// sections from the port to the nostrils, joined to the tract at a node of
/// its own between two tract sections, and solved by eliminating it onto
/// that node before the tract's sweep and from the node's pressure after.
/// It is part of the network only while the port is open and until its
/// sound has died away after the port has shut.
struct NasalBranch {
  bool present = false;  ///< the call's port opens at some time: the branch is set up
  bool on = false;       ///< the branch is part of the network now
  /// Output samples since the port shut (its area and its target at the
  /// floor), and how many of them the branch stays on after that.
  std::int32_t shut_samples = 0;
  std::int32_t decay_samples = 0;
  std::int32_t coupling = 0;           ///< tract sections behind the junction
  std::vector<TubeSection> sections;   ///< port first, nostrils last
  std::vector<ElementRecord> records;  ///< sections + 1
  /// Heat-loss conductance of each section's node, added to its diagonal.
  std::vector<double> heat_conductance;
  /// Rows of the chain, port flow first, nostril pressure last. `sweep_sum`
  /// and `continuant` hold the elimination x = sweep_sum + continuant x_prev
  /// (x_prev of the row before, the junction pressure before the first),
  /// and for the quick solve then each row's solution as a line in the
  /// junction pressure, x = sweep_sum + continuant p.
  std::vector<SystemRow> rows;
  float port_target = 0.0f;  ///< of the current output sample, cm^2
  float port_increment = 0.0f;
  bool elements_current = false;
  double front_history = 0.0;  ///< the inductance behind the junction
  double back_history = 0.0;   ///< the inductance in front of it
  double radiation_conductance = 0.0;
  double radiation_inductance_term = 0.0;
  double radiation_history = 0.0;
  double previous_flow = 0.0;  ///< nostril flow of the step before
  /// Share of the quasi-static flow that passes the tract's constriction
  /// (less than 1 when the nose bypasses it); its noise source follows it.
  double oral_flow_share = 1.0;
  /// The narrowest tract section behind the junction, whose junction in
  /// front carries its kinetic resistance.
  std::int32_t resistance_behind = 0;
  /// The narrowest nasal section, whose junction toward the nostrils
  /// carries the kinetic resistance of the flow through the nose.
  std::int32_t narrowest = 0;
  double kinetic_resistance = 0.0;
};

/// Everything the network simulation keeps. The pieces marked "lasting"
/// live as long as the synthesiser; the per-call lists are filled zero at
/// every initialisation and emptied at release (their storage is kept so
/// that later calls need not allocate again).
struct SimulationState {
  std::int32_t section_count = 0;  ///< nss
  DerivedCoefficients coefficients;

  TubeSection glottis;
  float glottis_increment = 0.0f;
  Constriction constriction;
  std::vector<TubeSection> tract_sections;      ///< per call
  std::vector<TubeSection> section_increments;  ///< per call
  /// The steps of the current output sample leave the tract sections as
  /// they are: every increment is zero, or a step has already shown that
  /// adding them changes nothing.
  bool tract_resting = false;
  /// The latest advance of the sections changed none of them; cleared by
  /// the element update that relies on it.
  bool sections_unchanged = false;
  /// The tract elements belong to the current sections, apart from the
  /// flow resistance written over the junction after the constriction.
  bool tract_elements_current = false;

  std::array<ElementRecord, 2> glottis_elements{};  ///< lasting; state cleared per call
  TractElements tract_elements;                     ///< per call, nss + 1 records
  /// Per call, 2 nss + 5 rows (2 nss + 7 with the nasal junction).
  NetworkRows system_rows;
  VectorWidth vector_width = VectorWidth::standard;  ///< of the element update and the solve
  /// The reference form of a call whose port opens: the nasal branch in the
  /// network from the first sample to the last, as though its sound never
  /// died away. Lasting; tests bound the difference of the synthesis from
  /// it.
  bool nasal_always_on = false;

  double radiation_conductance = 0.0;
  double radiation_inductance_term = 0.0;
  double radiation_history = 0.0;
  double previous_lip_flow = 0.0;
  double source_resistance = 0.0;
  /// The kinetic losses of the Reynolds law, of the current sections: at
  /// the junction after section i, the factor (1/A_i - 1/A_{i+1})^2 of the
  /// widening there (0 where the tract narrows; after the lips the open
  /// air), their sum, and the sum of the sections' viscous resistances.
  std::array<double, static_cast<std::size_t>(max_sections)> widening_losses{};
  double widening_loss_sum = 0.0;
  double tract_viscous_resistance = 0.0;

  DecimationFilter decimation;  ///< rebuilt per call
  NoiseShape noise_shape;       ///< of the output rate; set per call
  NasalBranch nasal;            ///< per call; off unless the port opens

  NoiseGenerator glottal_noise;               ///< lasting, never cleared
  NoiseGenerator constriction_noise;          ///< lasting, never cleared
  RandomSequence random;                      ///< lasting, never reseeded
  std::int32_t noise_offset = 1;              ///< lasting; set by the area-function track
  Turbulence turbulence = Turbulence::cubic;  ///< per call: the law of the noise sources
  double aspiration_noise = 0.0;              ///< per call: the glottal noise, low-passed
  double frication_noise = 0.0;               ///< per call: the constriction's, low-passed
};

}  // namespace tractus::synthesis
