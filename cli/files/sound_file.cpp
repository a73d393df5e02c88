#include "sound_file.hpp"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "command_error.hpp"
#include "messages.hpp"
#include "output_file.hpp"
#include "tractus/input_file.hpp"

namespace tractus::cli {

namespace {

struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// The bytes of a file in memory behind libsndfile's virtual file interface,
// for reading.
struct BytesFile {
  std::string_view bytes;
  sf_count_t position = 0;
};

BytesFile& bytes_of(void* user_data) { return *static_cast<BytesFile*>(user_data); }

sf_count_t bytes_length(void* user_data) {
  return static_cast<sf_count_t>(bytes_of(user_data).bytes.size());
}

sf_count_t bytes_seek(sf_count_t offset, int whence, void* user_data) {
  BytesFile& file = bytes_of(user_data);
  const auto size = static_cast<sf_count_t>(file.bytes.size());
  const sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? size : 0;
  file.position = std::clamp<sf_count_t>(base + offset, 0, size);
  return file.position;
}

sf_count_t bytes_read(void* destination, sf_count_t count, void* user_data) {
  BytesFile& file = bytes_of(user_data);
  const auto size = static_cast<sf_count_t>(file.bytes.size());
  const sf_count_t available = std::clamp<sf_count_t>(size - file.position, 0, count);
  std::memcpy(destination, file.bytes.data() + file.position, static_cast<std::size_t>(available));
  file.position += available;
  return available;
}

sf_count_t bytes_write(const void* /*source*/, sf_count_t /*count*/, void* /*user_data*/) {
  return 0;
}

sf_count_t bytes_tell(void* user_data) { return bytes_of(user_data).position; }

bool is_wav_container(int format) {
  const int container = format & SF_FORMAT_TYPEMASK;
  return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64;
}

}  // namespace

Recording decode_wav(std::string_view bytes) {
  SF_VIRTUAL_IO io{bytes_length, bytes_seek, bytes_read, bytes_write, bytes_tell};
  BytesFile memory{bytes, 0};
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SoundFileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
  if (!file) throw FileFormatError(messages::not_a_wav(sf_strerror(nullptr)));
  if (!is_wav_container(info.format)) {
    throw FileFormatError(messages::not_a_wav("it is another kind of sound file"));
  }
  if (info.channels < 1 || info.frames < 0) {
    throw FileFormatError(messages::not_a_wav("its header gives no channels or samples"));
  }
  // libsndfile reads the integer formats as full scale +-1 and float
  // samples as they are.
  sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  const auto channels = static_cast<std::size_t>(info.channels);
  const auto frames = static_cast<std::size_t>(info.frames);
  // A header may claim more frames than the bytes hold; no more are kept
  // than the bytes can.
  if (frames > bytes.size() / channels) {
    throw FileFormatError(messages::not_a_wav("its header claims more samples than it holds"));
  }
  Recording recording;
  recording.rate_hz = info.samplerate;
  recording.channels = info.channels;
  recording.samples.resize(frames);
  std::vector<float> block(4096 * channels);
  std::size_t done = 0;
  while (done < frames) {
    const auto wanted = static_cast<sf_count_t>(std::min<std::size_t>(4096, frames - done));
    const sf_count_t got = sf_readf_float(file.get(), block.data(), wanted);
    if (got <= 0) break;
    for (sf_count_t k = 0; k < got; ++k) {
      double sum = 0.0;
      for (std::size_t c = 0; c < channels; ++c) {
        sum += block[static_cast<std::size_t>(k) * channels + c];
      }
      // The mean of the channels in double, stored as the float sample.
      recording.samples[done + static_cast<std::size_t>(k)] =
          static_cast<float>(sum / static_cast<double>(channels));
    }
    done += static_cast<std::size_t>(got);
  }
  if (done < frames) {
    throw FileFormatError(messages::not_a_wav("it ends before the samples its header gives"));
  }
  return recording;
}

Recording read_wav(const std::filesystem::path& path) {
  std::string bytes;
  const files::FileRead found = files::read_file(path, files::FileKind::wav, bytes);
  if (found.outcome == files::FileRead::Outcome::refused) {
    throw CommandError(ExitCode::bad_file, found.refusal);
  }
  if (!found) {
    throw CommandError(ExitCode::bad_file,
                       messages::cannot_read(path.string(), std::strerror(found.error_number)));
  }
  try {
    return decode_wav(bytes);
  } catch (const FileFormatError& error) {
    throw CommandError(ExitCode::bad_file, messages::in_file(path.string(), error.what()));
  }
}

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
