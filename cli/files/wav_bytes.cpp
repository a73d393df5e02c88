#include "wav_bytes.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tractus::cli {

namespace {

// A growing byte buffer behind libsndfile's virtual file interface.
struct MemoryFile {
  std::string bytes;
  sf_count_t position = 0;
};

MemoryFile& file_of(void* user_data) { return *static_cast<MemoryFile*>(user_data); }

sf_count_t length_of(void* user_data) {
  return static_cast<sf_count_t>(file_of(user_data).bytes.size());
}

sf_count_t seek(sf_count_t offset, int whence, void* user_data) {
  MemoryFile& file = file_of(user_data);
  const sf_count_t base = whence == SEEK_CUR   ? file.position
                          : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                               : 0;
  file.position = std::max<sf_count_t>(0, base + offset);
  return file.position;
}

sf_count_t read(void* destination, sf_count_t count, void* user_data) {
  MemoryFile& file = file_of(user_data);
  const auto size = static_cast<sf_count_t>(file.bytes.size());
  const sf_count_t available = std::clamp<sf_count_t>(size - file.position, 0, count);
  std::memcpy(destination, file.bytes.data() + file.position, static_cast<std::size_t>(available));
  file.position += available;
  return available;
}

sf_count_t write(const void* source, sf_count_t count, void* user_data) {
  MemoryFile& file = file_of(user_data);
  const auto end = static_cast<std::size_t>(file.position + count);
  if (file.bytes.size() < end) file.bytes.resize(end);
  std::memcpy(file.bytes.data() + file.position, source, static_cast<std::size_t>(count));
  file.position += count;
  return count;
}

sf_count_t tell(void* user_data) { return file_of(user_data).position; }

struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

std::string wav_bytes(std::span<const float> samples, int rate_hz, SampleFormat format) {
  SF_INFO info{};
  info.samplerate = rate_hz;
  info.channels = 1;
  info.format =
      SF_FORMAT_WAV | (format == SampleFormat::pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  SF_VIRTUAL_IO io{length_of, seek, read, write, tell};
  MemoryFile memory;
  {
    std::unique_ptr<SNDFILE, SoundFileCloser> file(sf_open_virtual(&io, SFM_WRITE, &info, &memory));
    if (!file) throw std::runtime_error(sf_strerror(nullptr));
    set_wav_writer_options(file.get());
    const auto count = static_cast<sf_count_t>(samples.size());
    if (sf_write_float(file.get(), samples.data(), count) != count) {
      throw std::runtime_error(sf_strerror(file.get()));
    }
  }  // closing the file writes the final header sizes
  return std::move(memory.bytes);
}

}  // namespace tractus::cli
