// The WAV files the tool writes, byte by byte: the header of each sample
// format, and the 16-bit samples of values on and between the steps.
#include "wav_bytes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tractus::cli {
namespace {

std::uint32_t u32_at(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::uint16_t u16_at(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

TEST(WavBytes, SixteenBitFileIsTheCanonicalFortyFourByteHeaderAndTheSamples) {
  const std::string bytes =
      wav_bytes(std::vector<float>{0.5f, -1.0f, 0.0f}, 22050, SampleFormat::pcm16);
  ASSERT_EQ(bytes.size(), 44u + 6u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32_at(bytes, 16), 16u);
  EXPECT_EQ(u16_at(bytes, 20), 1u);  // PCM
  EXPECT_EQ(u16_at(bytes, 22), 1u);  // mono
  EXPECT_EQ(u32_at(bytes, 24), 22050u);
  EXPECT_EQ(u32_at(bytes, 28), 44100u);  // bytes per second
  EXPECT_EQ(u16_at(bytes, 32), 2u);
  EXPECT_EQ(u16_at(bytes, 34), 16u);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(u32_at(bytes, 40), 6u);
  EXPECT_EQ(u16_at(bytes, 44), 0x4000u);
  EXPECT_EQ(u16_at(bytes, 46), 0x8000u);
  EXPECT_EQ(u16_at(bytes, 48), 0u);
}

TEST(WavBytes, FloatFileCarriesItsFormatAndFrameCountAndTheSamplesAsTheyAre) {
  const std::vector<float> samples{0.25f, -2.5f, 1e-30f, 123.0f};
  const std::string bytes = wav_bytes(samples, 48000, SampleFormat::float32);
  ASSERT_EQ(bytes.size(), 56u + 16u);
  EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(u16_at(bytes, 20), 3u);  // IEEE float
  EXPECT_EQ(u32_at(bytes, 28), 192000u);
  EXPECT_EQ(u16_at(bytes, 32), 4u);
  EXPECT_EQ(u16_at(bytes, 34), 32u);
  EXPECT_EQ(bytes.substr(36, 4), "fact");
  EXPECT_EQ(u32_at(bytes, 40), 4u);
  EXPECT_EQ(u32_at(bytes, 44), 4u);  // frames
  EXPECT_EQ(bytes.substr(48, 4), "data");
  EXPECT_EQ(u32_at(bytes, 52), 16u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    float back = 0.0f;
    std::memcpy(&back, bytes.data() + 56 + 4 * i, 4);
    EXPECT_EQ(back, samples[i]) << i;
  }
}

// A 16-bit sample is the high half of the 32-bit one: about floor(32768 x),
// clipped at full scale, and the value just below a step takes that step.
TEST(WavBytes, SixteenBitSamplesAreTheHighHalvesOfTheThirtyTwoBitOnes) {
  struct Case {
    float x;
    std::int16_t sample;
  };
  for (const Case& c :
       {Case{0.5f, 16384}, Case{0.7f, 22937}, Case{-0.3f, -9831}, Case{0.1f, 3276},
        Case{1.5f / 32768, 1}, Case{-1.5f / 32768, -2}, Case{3.0f / 32768, 3},
        Case{std::nextafter(1.0f, 0.0f) / 32768, 1},
        Case{std::nextafter(1000.0f, 0.0f) / 32768, 999}, Case{1.0f, 32767}, Case{1.5f, 32767},
        Case{-1.0f, -32768}, Case{-3.0f, -32768}, Case{0.0f, 0}}) {
    const std::string bytes = wav_bytes(std::vector<float>{c.x}, 10000, SampleFormat::pcm16);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(bytes, 44)), c.sample) << c.x;
  }
}

}  // namespace
}  // namespace tractus::cli
