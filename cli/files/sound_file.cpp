#include "sound_file.hpp"

#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <memory>
#include <string>

#include "command_error.hpp"
#include "messages.hpp"
#include "output_file.hpp"

namespace tractus::cli {

namespace {

struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

void set_wav_writer_options(SNDFILE* file) {
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

void write_wav(const std::filesystem::path& path, std::span<const float> samples, int rate_hz,
               SampleFormat format) {
  SF_INFO info{};
  info.samplerate = rate_hz;
  info.channels = 1;
  info.format =
      SF_FORMAT_WAV | (format == SampleFormat::pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  OutputFile output(path);
  std::unique_ptr<SNDFILE, SoundFileCloser> file(sf_open(output.path().c_str(), SFM_WRITE, &info));
  if (!file) {
    throw CommandError(ExitCode::write_failed,
                       messages::cannot_write(path.string(), sf_strerror(nullptr)));
  }
  set_wav_writer_options(file.get());
  const auto count = static_cast<sf_count_t>(samples.size());
  if (sf_write_float(file.get(), samples.data(), count) != count) {
    throw CommandError(ExitCode::write_failed,
                       messages::cannot_write(path.string(), sf_strerror(file.get())));
  }
  const int closed = sf_close(file.release());
  if (closed != 0) {
    throw CommandError(ExitCode::write_failed,
                       messages::cannot_write(path.string(), sf_error_number(closed)));
  }
  output.commit();
}

std::vector<float> resample(std::span<const float> samples, double from_hz, double to_hz) {
  const auto length =
      static_cast<std::size_t>(std::llround(static_cast<double>(samples.size()) * to_hz / from_hz));
  std::vector<float> output(length, 0.0f);
  if (samples.empty() || length == 0) return output;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  std::size_t written = 0;
  const soxr_error_t error =
      soxr_oneshot(from_hz, to_hz, 1, samples.data(), samples.size(), nullptr, output.data(),
                   output.size(), &written, &io, &quality, nullptr);
  if (error != nullptr) {
    throw CommandError(ExitCode::internal_failure, messages::resampling_failed(error));
  }
  return output;
}

float peak_of(std::span<const float> samples) {
  float peak = 0.0f;
  for (const float sample : samples) peak = std::max(peak, std::abs(sample));
  return peak;
}

}  // namespace tractus::cli
