// Shared record of both subsystems: one cylindrical section of a tube.
#pragma once

namespace tractus {

/// One tube section of a section list.
///
/// Areas and lengths are stored in single precision: every working section
/// list of the analysis and the synthesis holds float32 values, and results
/// are rounded to float32 wherever a section is written.
struct TubeSection {
  float area = 0.0f;    ///< cross-sectional area, cm^2
  float length = 0.0f;  ///< length along the tract axis, cm
};

}  // namespace tractus
