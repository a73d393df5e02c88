// Writing signals as WAV files and reading recordings from them, and
// changing their sample rate for listening.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace tractus::cli {

enum class SampleFormat { pcm16, float32 };

/// Writes a mono WAV file. 16-bit samples take values in [-1, 1] (larger
/// values are clipped); float samples are written as they are. The file is
/// an OutputFile: a failed write leaves what was at `path` as it was.
/// Throws CommandError (write failed) with the library's reason.
void write_wav(const std::filesystem::path& path, std::span<const float> samples, int rate_hz,
               SampleFormat format);

/// The libsndfile settings of every WAV the tool writes: out-of-range
/// values clipped to full scale instead of wrapping round, and no PEAK
/// chunk in float files (readers such as scipy and sox warn about it).
void set_wav_writer_options(SNDFILE* file);

/// A recording as the copy takes it: mono samples, full scale +-1.
struct Recording {
  std::vector<float> samples;
  int rate_hz = 0;
  int channels = 1;  ///< of the file; the samples are their mean
};

/// Decodes the bytes of a WAV file (PCM of 8 to 32 bits, 32- or 64-bit
/// float, A-law or mu-law; RIFF, WAVE_FORMAT_EXTENSIBLE or RF64), its
/// channels averaged into one. The whole of the tool's WAV reading lies
/// behind this function. Throws FileFormatError with the reason when the
/// bytes are no WAV file it can read.
[[nodiscard]] Recording decode_wav(std::string_view bytes);

/// Reads the WAV file at `path` under the file policy of recordings
/// (files::FileKind::wav) and decodes it. Throws CommandError (bad file)
/// naming the path: nothing readable there, a file the policy refuses, or
/// one that is no WAV.
[[nodiscard]] Recording read_wav(const std::filesystem::path& path);

/// The signal at `to_hz` instead of `from_hz`, by high-quality band-limited
/// resampling; the length is round(size x to / from).
[[nodiscard]] std::vector<float> resample(std::span<const float> samples, double from_hz,
                                          double to_hz);

/// The largest magnitude of the signal (0 for an empty one).
[[nodiscard]] float peak_of(std::span<const float> samples);

}  // namespace tractus::cli
