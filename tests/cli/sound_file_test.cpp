// WAV files written and read back, resampling, and peak scaling.
#include "sound_file.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "command_error.hpp"
#include "wav_reading.hpp"

namespace tractus::cli {
namespace {

namespace fs = std::filesystem;

// Checks sound going out to WAV files, coming back in, and changing its rate. What write_wav
// writes is read back through libsndfile directly, and what decode_wav and read_wav read is
// written through libsndfile directly, so that a mistake shared by the tool's writer and reader
// cannot hide. The fixture gives these tests a folder that is removed afterwards. The resampling
// test needs no files: it makes a sine and measures its frequency and peak after the change of
// rate.
struct ReadBack {
  // The braces zero the structure, as libsndfile requires of the format field before a file is
  // opened for reading.
  SF_INFO info{};
  std::vector<float> samples;
};

// Serves mono files only: the buffer has one place per frame, and sf_read_float counts single
// samples, so a stereo file would come back with just the first half of its samples.
ReadBack read_back(const fs::path& path) {
  ReadBack back;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &back.info);
  // EXPECT and an early return stand here because ASSERT works only in functions that return void.
  // With no handle to ask, sf_strerror(nullptr) tells why the open failed.
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return back;
  back.samples.resize(static_cast<std::size_t>(back.info.frames));
  sf_read_float(file, back.samples.data(), back.info.frames);
  sf_close(file);
  return back;
}

class SoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tractus-sound-test-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(SoundFileTest, SixteenBitRoundTripKeepsTheSamplesToOneStep) {
  // The first five values are within full scale and the last two beyond it. The highest 16-bit
  // value is 32767 / 32768, so 1.5 can come back at most one step below 1, which the tolerance
  // just allows.
  const std::vector<float> signal{0.0f, 0.5f, -0.25f, 0.999f, -1.0f, 1.5f, -3.0f};
  write_wav(folder_ / "a.wav", signal, 10000, SampleFormat::pcm16);
  const ReadBack back = read_back(folder_ / "a.wav");
  EXPECT_EQ(back.info.samplerate, 10000);
  EXPECT_EQ(back.info.channels, 1);
  EXPECT_EQ(back.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_EQ(back.samples.size(), signal.size());
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(back.samples[i], signal[i], 1.0 / 32768) << i;
  // Beyond full scale the samples are clipped, not wrapped round.
  EXPECT_NEAR(back.samples[5], 1.0f, 1.0 / 32768);
  EXPECT_NEAR(back.samples[6], -1.0f, 1.0 / 32768);
}

TEST_F(SoundFileTest, FloatRoundTripIsExact) {
  // Values far beyond 1 and one as small as 1e-7 would not survive clipping or rounding to steps,
  // so the exact comparison below shows that neither happens.
  const std::vector<float> signal{0.0f, 1e-7f, -2.5f, 123.25f, 0.3333f};
  write_wav(folder_ / "f.wav", signal, 44100, SampleFormat::float32);
  const ReadBack back = read_back(folder_ / "f.wav");
  EXPECT_EQ(back.info.samplerate, 44100);
  EXPECT_EQ(back.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_EQ(back.samples, signal);
  // No PEAK chunk, which some readers warn about.
  std::ifstream file(folder_ / "f.wav", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("PEAK"), std::string::npos);
}

TEST_F(SoundFileTest, UnwritablePathIsAWriteFailure) {
  const std::vector<float> signal{0.0f, 0.5f};
  // The first path lies in a folder that does not exist, the second is itself a folder.
  for (const fs::path& path : {folder_ / "missing" / "a.wav", folder_}) {
    try {
      write_wav(path, signal, 10000, SampleFormat::pcm16);
      ADD_FAILURE() << "wrote " << path;
    } catch (const CommandError& error) {
      EXPECT_EQ(error.code(), ExitCode::write_failed);
      EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
    }
  }
  // A good write after the two failures shows that they leave nothing behind that blocks the next
  // one.
  write_wav(folder_ / "after.wav", signal, 10000, SampleFormat::pcm16);
  EXPECT_EQ(read_back(folder_ / "after.wav").samples.size(), 2u);
}

// The bytes of a WAV file written by libsndfile in `format` from
// interleaved `samples` of `channels`.
std::string wav_file_bytes(const fs::path& path, const std::vector<float>& samples, int channels,
                           int format, int rate_hz = 16000) {
  SF_INFO info{};
  info.samplerate = rate_hz;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return {};
  // sf_writef_float counts frames, not samples: six interleaved samples in two channels are three
  // frames.
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
  // Closing completes the header and writes out what is buffered, so it must come before the file
  // is read back.
  sf_close(file);
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SoundFileTest, ARecordingIsDecodedWithItsChannelsAveraged) {
  // The pairs average to (0.5 - 0.5) / 2 = 0, (0.25 + 0.75) / 2 = 0.5 and (-1 - 0.5) / 2 = -0.75.
  // All are exact in binary, so the floating-point formats can be held to a tolerance of zero.
  const std::vector<float> stereo{0.5f, -0.5f, 0.25f, 0.75f, -1.0f, -0.5f};
  const struct {
    int format;
    float step;  // the resolution of the format
  } formats[] = {{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0f / 32768},
                 {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1.0f / 128},
                 {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1.0f / 8388608},
                 {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f},
                 {SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 1.0f / 32768},
                 {SF_FORMAT_RF64 | SF_FORMAT_DOUBLE, 0.0f}};
  for (const auto& f : formats) {
    const Recording recording =
        decode_wav(wav_file_bytes(folder_ / "stereo.wav", stereo, 2, f.format, 22050));
    EXPECT_EQ(recording.rate_hz, 22050);
    EXPECT_EQ(recording.channels, 2);
    ASSERT_EQ(recording.samples.size(), 3U) << f.format;
    EXPECT_NEAR(recording.samples[0], 0.0f, f.step) << f.format;
    EXPECT_NEAR(recording.samples[1], 0.5f, f.step) << f.format;
    EXPECT_NEAR(recording.samples[2], -0.75f, f.step) << f.format;
  }
  // read_wav reads the file by the file policy, then decodes it alike.
  const Recording mono = read_wav(folder_ / "stereo.wav");
  // Each turn of the loop overwrote the same file, so this reads the last format, RF64 with
  // doubles. Three samples, not six, show that the channels were averaged here too.
  EXPECT_EQ(mono.samples.size(), 3U);
}

TEST_F(SoundFileTest, BytesThatAreNoWavAreRefusedWithTheReason) {
  // 100 mono samples of two bytes are 200 bytes of sound; cutting 50 bytes off the end below
  // leaves 150, or 75 samples.
  const std::string wav = wav_file_bytes(folder_ / "a.wav", std::vector<float>(100, 0.25f), 1,
                                         SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const std::string aiff = wav_file_bytes(folder_ / "a.aiff", std::vector<float>(100, 0.25f), 1,
                                          SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
  const struct {
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"", "not a WAV file that can be read: "},
      {"not a sound at all", "not a WAV file that can be read: "},
      {aiff, "not a WAV file that can be read: it is another kind of sound file"},
  };
  for (const auto& c : cases) {
    try {
      (void)decode_wav(c.bytes);
      ADD_FAILURE() << "decoded: " << c.reason;
    } catch (const FileFormatError& error) {
      // rfind with position 0 can match only at the start, so this asks whether the message begins
      // with the reason. What follows the colon is left open in the first two cases.
      EXPECT_EQ(std::string(error.what()).rfind(c.reason, 0), 0U) << error.what();
    }
  }
  EXPECT_EQ(decode_wav(wav).samples.size(), 100U);
  // A file cut short gives the samples it holds, as other readers do.
  EXPECT_EQ(decode_wav(wav.substr(0, wav.size() - 50)).samples.size(), 75U);
  // By path, the refusal names the file, with the tool's status for it.
  std::ofstream(folder_ / "text.wav") << "RIFF";
  // The stream above is a temporary, closed at the end of its statement, so its four bytes are in
  // the file before it is read.
  try {
    (void)read_wav(folder_ / "text.wav");
    ADD_FAILURE() << "read a text";
  } catch (const CommandError& error) {
    EXPECT_EQ(error.code(), ExitCode::bad_file);
    EXPECT_EQ(std::string(error.what()).rfind((folder_ / "text.wav").string() + ": not a WAV", 0),
              0U);
  }
}

std::vector<float> sine(double frequency_hz, double rate_hz, std::size_t count) {
  std::vector<float> x(count);
  for (std::size_t k = 0; k < count; ++k) {
    x[k] = static_cast<float>(0.5 * std::sin(2 * 3.141592653589793 * frequency_hz * k / rate_hz));
  }
  return x;
}

// The frequency of a sine from its upward zero crossings, interpolated.
double frequency_of(const std::vector<float>& x, double rate_hz) {
  std::vector<double> crossings;
  for (std::size_t k = 1; k < x.size(); ++k) {
    // Taking zero with the upper side counts a sample of exactly zero once, as the end of a
    // crossing and not as the start of another.
    if (x[k - 1] < 0.0f && x[k] >= 0.0f) {
      // The straight line between the two samples gives the place: from -0.1 to 0.3 the fraction
      // is -0.1 / -0.4 = 0.25 of a step after the earlier sample.
      crossings.push_back(static_cast<double>(k - 1) + x[k - 1] / (x[k - 1] - x[k]));
    }
  }
  // One crossing spans no period; the zero returned then fails the caller's comparison.
  if (crossings.size() < 2) return 0.0;
  // n crossings enclose n - 1 whole periods.
  return rate_hz * static_cast<double>(crossings.size() - 1) /
         (crossings.back() - crossings.front());
}

TEST(Resample, LengthFollowsTheRatioAndASineKeepsItsFrequency) {
  const std::vector<float> tone = sine(1000.0, 10000.0, 10001);
  for (const int rate : {16000, 22050, 44100, 48000}) {
    const std::vector<float> resampled = resample(tone, 10000, rate);
    // The odd length of 10001 makes the rounding matter: at 16000 Hz the exact length is 16001.6,
    // which must become 16002.
    EXPECT_EQ(resampled.size(), static_cast<std::size_t>(std::llround(10001.0 * rate / 10000)))
        << rate;
    // Away from the edges, where the filter has settled.
    const std::vector<float> middle(resampled.begin() + rate / 10, resampled.end() - rate / 10);
    // A tenth of a second is cut from each end, which leaves about 0.8 s, or some 800 periods, to
    // measure the frequency over.
    EXPECT_NEAR(frequency_of(middle, rate), 1000.0, 0.01) << rate;
    EXPECT_NEAR(peak_of(middle), 0.5f, 0.005f) << rate;
    // The tone lasts to the end: the resampler's delay is flushed.
    EXPECT_GT(peak_of(std::span(resampled).last(20)), 0.45f) << rate;
  }
  // An empty signal gives an empty result, not an error.
  EXPECT_TRUE(resample({}, 10000, 44100).empty());
}

}  // namespace
}  // namespace tractus::cli
