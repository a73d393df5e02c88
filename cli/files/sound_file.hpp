// Writing signals as WAV files, and changing their sample rate for
// listening.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "wav_bytes.hpp"

namespace tractus::cli {

/// Writes a mono WAV file, as wav_bytes gives it. The file is an
/// OutputFile: a failed write leaves what was at `path` as it was. Throws
/// CommandError (write failed) with the system's reason.
void write_wav(const std::filesystem::path& path, std::span<const float> samples, int rate_hz,
               SampleFormat format);

/// The signal at `to_hz` instead of `from_hz`, by high-quality band-limited
/// resampling (libsoxr, opened at the first call); the length is
/// round(size x to / from).
[[nodiscard]] std::vector<float> resample(std::span<const float> samples, double from_hz,
                                          double to_hz);

/// The largest magnitude of the signal (0 for an empty one).
[[nodiscard]] float peak_of(std::span<const float> samples);

}  // namespace tractus::cli
