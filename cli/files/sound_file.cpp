#include "sound_file.hpp"

#include <soxr.h>

#include <cmath>
#include <string>

#include "command_error.hpp"
#include "messages.hpp"
#include "output_file.hpp"
#include "shared_library.hpp"

namespace tractus::cli {

namespace {

// The resampler's functions, from libsoxr opened once, at the first use.
struct Resampler {
  SharedLibrary library{"libsoxr.so.0"};
  decltype(&soxr_io_spec) io_spec = library.function<decltype(soxr_io_spec)>("soxr_io_spec");
  decltype(&soxr_quality_spec) quality_spec =
      library.function<decltype(soxr_quality_spec)>("soxr_quality_spec");
  decltype(&soxr_oneshot) oneshot = library.function<decltype(soxr_oneshot)>("soxr_oneshot");

  [[nodiscard]] bool ready() const {
    return io_spec != nullptr && quality_spec != nullptr && oneshot != nullptr;
  }
};

const Resampler& resampler() {
  static const Resampler loaded;
  return loaded;
}

}  // namespace

void write_wav(const std::filesystem::path& path, std::span<const float> samples, int rate_hz,
               SampleFormat format) {
  // Made in memory and written as every other output is: a failed write
  // names the file and the system's reason, and a pipe takes the file
  // whole, header sizes included.
  write_text_output(path, wav_bytes(samples, rate_hz, format));
}

std::vector<float> resample(std::span<const float> samples, double from_hz, double to_hz) {
  const auto length =
      static_cast<std::size_t>(std::llround(static_cast<double>(samples.size()) * to_hz / from_hz));
  std::vector<float> output(length, 0.0f);
  if (samples.empty() || length == 0) return output;
  const Resampler& soxr = resampler();
  if (!soxr.ready()) {
    throw CommandError(ExitCode::internal_failure,
                       messages::resampling_failed(soxr.library.problem()));
  }
  const soxr_io_spec_t io = soxr.io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr.quality_spec(SOXR_HQ, 0);
  std::size_t written = 0;
  const soxr_error_t error =
      soxr.oneshot(from_hz, to_hz, 1, samples.data(), samples.size(), nullptr, output.data(),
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
