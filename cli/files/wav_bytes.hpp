// The WAV files the tool writes, as bytes: mono, 16-bit PCM or 32-bit
// float, for the files on disk and for answers that never touch it.
#pragma once

#include <span>
#include <string>

namespace tractus::cli {

enum class SampleFormat { pcm16, float32 };

/// A mono WAV file of `samples` at `rate_hz`. A 16-bit sample is the high
/// half of the 32-bit sample of x, round(2^31 x), about floor(32768 x);
/// values beyond [-1, 1) are clipped to full scale instead of wrapping
/// round. Float samples are
/// written as they are, in a WAVE_FORMAT_IEEE_FLOAT file with its fact
/// chunk.
[[nodiscard]] std::string wav_bytes(std::span<const float> samples, int rate_hz,
                                    SampleFormat format);

}  // namespace tractus::cli
