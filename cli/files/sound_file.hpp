// Writing signals as WAV files, and changing their sample rate for
// listening.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <span>
#include <vector>

namespace tractus::cli {

enum class SampleFormat { pcm16, float32 };

/// Writes a mono WAV file. 16-bit samples take values in [-1, 1] (larger
/// values are clipped); float samples are written as they are. The file is
/// an OutputFile: a failed write leaves what was at `path` as it was.
/// Throws CommandError (write failed) naming the file and the reason, as
/// write_text_output does.
void write_wav(const std::filesystem::path& path, std::span<const float> samples, int rate_hz,
               SampleFormat format);

/// The libsndfile settings of every WAV the tool writes: out-of-range
/// values clipped to full scale instead of wrapping round, and no PEAK
/// chunk in float files (readers such as scipy and sox warn about it).
void set_wav_writer_options(SNDFILE* file);

/// The signal at `to_hz` instead of `from_hz`, by high-quality band-limited
/// resampling; the length is round(size x to / from).
[[nodiscard]] std::vector<float> resample(std::span<const float> samples, double from_hz,
                                          double to_hz);

/// The largest magnitude of the signal (0 for an empty one).
[[nodiscard]] float peak_of(std::span<const float> samples);

}  // namespace tractus::cli
