// A WAV file as bytes in memory, for answers that never touch the disk.
#pragma once

#include <span>
#include <string>

#include "sound_file.hpp"

namespace tractus::cli {

/// A mono WAV file of `samples` at `rate_hz`, as write_wav would write it.
[[nodiscard]] std::string wav_bytes(std::span<const float> samples, int rate_hz,
                                    SampleFormat format);

}  // namespace tractus::cli
