// The score of a copy from its frames: every frame's articulation drawn as
// an area function (narrowed where the frame's noise is made), and the
// glottis, F0 and level of every frame as breakpoints.
#pragma once

#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/copy.hpp"

namespace tractus::copy {

/// The glottis of the copy's speaker, cm^2.
struct CopyVoice {
  double slow_area_cm2 = 0.0;   ///< while voicing
  double pulse_area_cm2 = 0.2;  ///< at the recording's usual voiced level
  double open_cm2 = 0.3;        ///< in voiceless frames
};

/// Gives every frame that has no fitted articulation (`fitted` false) the
/// parameters between the fitted frames around it, linearly in time (those
/// of the nearest at the ends).
void fill_context(std::vector<CopyFrame>& frames, const std::vector<bool>& fitted);

/// The score of `frames` (whose label, F0, intensity and parameters are
/// set) for a recording of `duration_s`, drawn with `model`'s data for a
/// speaker of `size`; sets each frame's glottal areas and constriction.
[[nodiscard]] utterance::Score copy_score(std::vector<CopyFrame>& frames, double duration_s,
                                          const analysis::AnalysisData& model,
                                          const CopyVoice& voice, double size, int sections);

}  // namespace tractus::copy
