// Records shared by the analysis modules: the articulatory model, its grid
// and outline, and the acoustic workspace of one call.
#pragma once

#include <array>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::analysis {

/// Capacities of the articulatory model.
inline constexpr int grid_line_capacity = 31;
inline constexpr int tongue_variable_capacity = 26;
inline constexpr int wall_distance_capacity = 25;
inline constexpr int lip_variable_count = 4;
inline constexpr int larynx_variable_count = 5;
/// Widest parameter tuple of a factor group (the tongue's).
inline constexpr int max_loading_width = 4;
/// The outline holds the larynx point, a midpoint, the tongue points and two
/// lip points, so it has room for this many tongue lines.
inline constexpr int max_tongue_lines = outline_capacity - 4;

/// Model units per centimetre is 1 / (model_unit * 1.1); distances in the
/// model file are divided by length_scale * model_unit.
inline constexpr float model_unit = 0.5f;

/// Both coordinates of the grid origin in the drawing, in model units. The
/// model file gives its origin in the frame it was measured in; the drawing
/// has a frame of its own, the same for every model file, so that the
/// outlines that callers plot and compare land at the same place whatever
/// frame the model was measured in.
inline constexpr int drawing_origin = 12;

/// Variables that are linear combinations of a few articulatory parameters.
struct FactorGroup {
  int variable_count = 0;
  std::array<float, tongue_variable_capacity> means{};
  std::array<float, tongue_variable_capacity> deviations{};
  std::array<std::array<float, max_loading_width>, tongue_variable_capacity> loadings{};
};

/// The articulatory model as read from its file, then normalised to model
/// units.
struct ModelSpec {
  int larynx_side_lines = 0;
  int polar_lines = 0;
  int lip_side_lines = 0;
  float grid_spacing = 0.0f;
  float first_angle = 0.0f;  ///< degrees
  float angle_step = 0.0f;   ///< degrees
  int origin_x = 0;
  int origin_y = 0;
  float length_scale = 0.0f;
  float lip_scale = 0.0f;
  std::array<float, grid_line_capacity> area_multiplier{};
  std::array<float, grid_line_capacity> area_exponent{};
  FactorGroup lip_group;
  FactorGroup tongue_group;
  FactorGroup larynx_group;
  float lip_ref_x = 0.0f;
  float lip_ref_y = 0.0f;
  int first_tongue_line = 0;  ///< 0-based once read
  int last_tongue_line = 0;   ///< 0-based once read
  int wall_count = 0;
  std::array<float, wall_distance_capacity> wall_distances{};
  float lip_offset = 0.0f;

  [[nodiscard]] int grid_line_count() const {
    return larynx_side_lines + polar_lines + lip_side_lines;
  }
};

/// The fan of measuring lines on which tongue and wall points are placed.
struct SemipolarGrid {
  int line_count = 0;
  std::array<Point, grid_line_capacity> inner_point{};
  std::array<Point, grid_line_capacity> outer_point{};
  std::array<Point, grid_line_capacity> direction{};
};

/// The mid-sagittal drawing of the tract, larynx to lips.
struct Outline {
  std::array<Point, outline_capacity> inner_outline{};
  std::array<Point, outline_capacity> outer_outline{};
  int outline_point_count = 0;
  float lip_half_width = 0.0f;
  float lip_half_height = 0.0f;
};

/// A complex number held in single precision.
struct ComplexF {
  float re = 0.0f;
  float im = 0.0f;
};

/// One node of a ladder branch (see transfer_function.hpp for the roles).
struct LadderNode {
  ComplexF source;
  ComplexF value;
  ComplexF response;
};

/// Per-junction coefficients of a lossy transmission-line ladder; each is
/// multiplied by f or sqrt(f) at evaluation time.
struct TubeElement {
  float series_r = 0.0f;
  float series_l = 0.0f;
  float shunt_c = 0.0f;
  float shunt_g = 0.0f;
  float wall_r = 0.0f;
  float wall_m = 0.0f;
  float wall_c = 0.0f;
  /// 1 / wall_c in double (walls on only), so that the evaluation forms the
  /// wall compliance term with a multiplication.
  double inverse_wall_c = 0.0;
};

/// One ladder branch, from its outer end (element 0) to the junction.
struct Branch {
  int section_count = 0;
  int admittance_index = 0;  ///< 2N
  int end_index = 0;         ///< 2N + 1
  int junction_index = 0;    ///< 2N + 2
  std::vector<TubeSection> sections;
  std::vector<TubeElement> elements;
  std::vector<LadderNode> nodes;
  /// Continuants of the evaluation in lanes (see transfer_lanes.hpp).
  std::vector<double> lane_continuants;
};

/// Radiation constants of an opening (lips or nostrils).
struct Opening {
  float rad_r = 0.0f;
  float rad_x = 0.0f;
  float ka_factor = 0.0f;
  float char_impedance = 0.0f;
};

/// Normalised radiation impedance of an opening against ka.
struct RadiationTable {
  float step = 0.0f;
  int count = 0;
  std::vector<float> resistance;
  std::vector<float> reactance;
};

/// Frequency-independent constants derived from the configuration words.
struct DerivedConstants {
  float k_viscous = 0.0f;
  float k_inertance = 0.0f;
  float k_compliance = 0.0f;
  float k_heat = 0.0f;
  float k_wall_r = 0.0f;
  float k_wall_m = 0.0f;
  float k_wall_c = 0.0f;
  float k_rad_r = 0.0f;
  float k_rad_x = 0.0f;
};

/// Everything the transfer-function evaluation needs, built once per call.
/// Its vectors keep their capacity from call to call, so an evaluation and,
/// after the first call, a setup allocate nothing. The radiation table is
/// the caller's: the workspace only refers to it from setup to release.
struct AcousticWorkspace {
  int Rad_boundary = 1;
  bool walls_on = true;
  bool nasal_on = false;
  DerivedConstants constants;
  Opening lips;
  Opening nostrils;
  Branch glottal;
  Branch oral;
  Branch nasal;
  const RadiationTable* radiation_table = nullptr;
};

}  // namespace tractus::analysis
