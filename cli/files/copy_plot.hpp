// The picture of a copy: the recording's spectrogram with its formants, the
// copy's with the fitted articulation's, and the parameter tracks below.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "plot.hpp"
#include "tractus/copy.hpp"
#include "tractus/recording.hpp"

namespace tractus::cli {

/// The data files a copy's plot script reads.
struct CopyPlotData {
  std::filesystem::path recording;  ///< the recording's spectrogram, float32 levels, time fastest
  std::filesystem::path copy;       ///< the copy's, alike
  std::filesystem::path
      formants;  ///< time, F1-F4 of the recording's voiced frames, F1-F3 of the copy (NaN: none)
  std::filesystem::path parameters;  ///< time, the seven parameters
};

/// Writes the spectrograms and tracks at the paths of `data`.
void write_copy_plot_data(const recording::Spectrogram& recording,
                          const recording::Spectrogram& copy, const copy::CopyResult& result,
                          const CopyPlotData& data);

/// The gnuplot script that draws the data into `output`: three panels over
/// the recording's time, the spectrograms up to `highest_hz`.
[[nodiscard]] std::string copy_plot_script(const CopyPlotData& data,
                                           const recording::Spectrogram& recording,
                                           const recording::Spectrogram& copy, double duration_s,
                                           double highest_hz, const std::filesystem::path& output,
                                           PlotFormat format);

/// Draws the copy of `recording` (at `recording_rate_hz`), whose sound is
/// `copy_sound` (at `copy_rate_hz`), into `output` as draw_with_gnuplot
/// does. Throws CommandError as draw_with_gnuplot does.
void plot_copy(std::span<const float> recording, int recording_rate_hz,
               std::span<const float> copy_sound, int copy_rate_hz, const copy::CopyResult& result,
               const std::filesystem::path& output);

}  // namespace tractus::cli
