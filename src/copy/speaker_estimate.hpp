// Who speaks a recording: its vowels, gathered from the voiced frames, fitted
// with the models of several sizes to find the size of the talker's tract;
// and from the size and the F0, a speaker.
#pragma once

#include <string>
#include <vector>

#include "tractus/recording.hpp"
#include "tractus/size_fit.hpp"

namespace tractus::copy {

/// Up to `most` vowels of the recording: its voiced frames with F1-F3 of
/// narrow bandwidth (below 400 Hz) within 20 dB of its loudest voiced frame
/// (all voiced frames with F1-F3 when there are none such), gathered into
/// groups of like F1 and F2 (k-means on their logarithms, started from the
/// quantiles of F2/F1); each group's median F1-F3. Empty when no voiced
/// frame has F1-F3.
[[nodiscard]] std::vector<inversion::VowelFormants> representative_vowels(
    const recording::RecordingAnalysis& analysis, int most);

/// The median F0 of the voiced frames; NaN without any.
[[nodiscard]] double median_f0(const recording::RecordingAnalysis& analysis);

/// The speaker of a talker of `size` with `median_f0_hz` (see copy.hpp).
[[nodiscard]] std::string speaker_of(double median_f0_hz, double size);

/// At most `most` of `models` (by rising size), evenly spread from the
/// smallest to the largest.
[[nodiscard]] std::vector<inversion::SizedModel> spread_models(
    const std::vector<inversion::SizedModel>& models, std::size_t most);

}  // namespace tractus::copy
