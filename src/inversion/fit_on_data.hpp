// The formant fit on data files already read, for the fits that run many
// fits on the same files (every frame of a track).
#pragma once

#include <array>

#include "tractus/analysis.hpp"
#include "tractus/inversion.hpp"

namespace tractus::inversion {

/// Refuses the targets and settings as `fit_formants` does, before it reads
/// any file.
void check_fit(const std::array<double, fitted_formant_count>& targets_hz,
               const FitSettings& settings);

/// `fit_formants` against `data`, read for `settings.tractcfg`.
[[nodiscard]] FitResult fit_on_data(const analysis::AnalysisData& data,
                                    const std::array<double, fitted_formant_count>& targets_hz,
                                    const FitSettings& settings);

}  // namespace tractus::inversion
