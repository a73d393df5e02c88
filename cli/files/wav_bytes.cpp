#include "wav_bytes.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace tractus::cli {

namespace {

// RIFF numbers are little-endian, whatever the host.
void append_u16(std::string& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFFu));
  bytes.push_back(static_cast<char>(value >> 8));
}

void append_u32(std::string& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xFFu));
  }
}

void append_tag(std::string& bytes, std::string_view tag) { bytes.append(tag); }

// The 16-bit sample of x: the high 16 bits of its 32-bit sample, round(2^31 x)
// clipped to the 32-bit range, that is floor(32768 x) but for values within
// 2^-16 of a step below it. 2^31 x is exact in single precision.
std::int16_t pcm16_sample(float x) {
  const float scaled = x * 2147483648.0f;
  std::int32_t wide = 0;
  if (scaled >= 2147483648.0f) {
    wide = std::numeric_limits<std::int32_t>::max();
  } else if (scaled < -2147483648.0f) {
    wide = std::numeric_limits<std::int32_t>::min();
  } else {
    wide = static_cast<std::int32_t>(std::lrint(scaled));
  }
  return static_cast<std::int16_t>(wide >> 16);
}

constexpr std::uint16_t format_pcm = 1;
constexpr std::uint16_t format_ieee_float = 3;

}  // namespace

std::string wav_bytes(std::span<const float> samples, int rate_hz, SampleFormat format) {
  const bool pcm = format == SampleFormat::pcm16;
  const std::uint32_t sample_bytes = pcm ? 2 : 4;
  const auto frames = static_cast<std::uint32_t>(samples.size());
  const std::uint32_t data_bytes = frames * sample_bytes;
  // A non-PCM file carries a fact chunk with its frame count.
  const std::uint32_t fact_bytes = pcm ? 0 : 12;
  std::string bytes;
  bytes.reserve(44 + fact_bytes + data_bytes);
  append_tag(bytes, "RIFF");
  append_u32(bytes, 36 + fact_bytes + data_bytes);
  append_tag(bytes, "WAVE");
  append_tag(bytes, "fmt ");
  append_u32(bytes, 16);
  append_u16(bytes, pcm ? format_pcm : format_ieee_float);
  append_u16(bytes, 1);  // channels
  append_u32(bytes, static_cast<std::uint32_t>(rate_hz));
  append_u32(bytes, static_cast<std::uint32_t>(rate_hz) * sample_bytes);
  append_u16(bytes, static_cast<std::uint16_t>(sample_bytes));  // block align
  append_u16(bytes, static_cast<std::uint16_t>(8 * sample_bytes));
  if (!pcm) {
    append_tag(bytes, "fact");
    append_u32(bytes, 4);
    append_u32(bytes, frames);
  }
  append_tag(bytes, "data");
  append_u32(bytes, data_bytes);
  for (const float sample : samples) {
    if (pcm) {
      append_u16(bytes, static_cast<std::uint16_t>(pcm16_sample(sample)));
    } else {
      std::uint32_t bits = 0;
      std::memcpy(&bits, &sample, sizeof bits);
      append_u32(bytes, bits);
    }
  }
  return bytes;
}

}  // namespace tractus::cli
