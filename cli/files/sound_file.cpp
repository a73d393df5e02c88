#include "sound_file.hpp"

#include <soxr.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "command_error.hpp"
#include "messages.hpp"
#include "output_file.hpp"
#include "shared_library.hpp"

namespace tractus::cli {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void throw_write_failure(const std::filesystem::path& path, int reason) {
  throw CommandError(
      ExitCode::write_failed,
      messages::cannot_write(path.string(), reason != 0 ? std::strerror(reason) : ""));
}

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
  const std::string bytes = wav_bytes(samples, rate_hz, format);
  OutputFile output(path);
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(output.path().c_str(), "wb"));
  if (!file) throw_write_failure(path, errno);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    throw_write_failure(path, errno);
  }
  if (std::fclose(file.release()) != 0) throw_write_failure(path, errno);
  output.commit();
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
