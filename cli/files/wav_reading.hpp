// Reading recordings from WAV files, for the copy.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace tractus::cli {

/// A recording as the copy takes it: mono samples, full scale +-1.
struct Recording {
  std::vector<float> samples;
  int rate_hz = 0;
  int channels = 1;  ///< of the file; the samples are their mean
};

/// Decodes the bytes of a WAV file (PCM of 8 to 32 bits, 32- or 64-bit
/// float, A-law or mu-law; RIFF, WAVE_FORMAT_EXTENSIBLE or RF64), its
/// channels averaged into one, by libsndfile opened at the first call. The
/// whole of the tool's WAV reading lies behind this function. Throws
/// FileFormatError with the reason when the bytes are no WAV file it can
/// read.
[[nodiscard]] Recording decode_wav(std::string_view bytes);

/// Reads the WAV file at `path` under the file policy of recordings
/// (files::FileKind::wav) and decodes it. Throws CommandError (bad file)
/// naming the path: nothing readable there, a file the policy refuses, or
/// one that is no WAV.
[[nodiscard]] Recording read_wav(const std::filesystem::path& path);

}  // namespace tractus::cli
