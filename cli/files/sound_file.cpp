#include "sound_file.hpp"

#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "messages.hpp"
#include "output_file.hpp"
#include "wav_bytes.hpp"

namespace tractus::cli {

void set_wav_writer_options(SNDFILE* file) {
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

void write_wav(const std::filesystem::path& path, std::span<const float> samples, int rate_hz,
               SampleFormat format) {
  // Made in memory and written as every other output is: a failed write
  // names the file and the system's reason as the tool's other writes do,
  // and a pipe takes the file whole, header sizes included.
  std::string bytes;
  try {
    bytes = wav_bytes(samples, rate_hz, format);
  } catch (const std::runtime_error& refused) {  // the library's refusal of the format
    throw CommandError(ExitCode::write_failed,
                       messages::cannot_write(path.string(), refused.what()));
  }
  write_text_output(path, bytes);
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
