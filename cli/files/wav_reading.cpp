/*
 * Decodes WAV bytes held in memory into mono float samples through libsndfile, which is loaded at
 * run time. read_wav fetches the bytes of a file and hands them to decode_wav, which opens them
 * through callbacks that treat the memory as a file. The header is checked before room for the
 * samples is made; then blocks of frames are read and averaged over the channels. Failures in
 * decoding are FileFormatErrors, which read_wav turns into CommandErrors with the path.
 */
#include "wav_reading.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "command_error.hpp"
#include "messages.hpp"
#include "shared_library.hpp"
#include "tractus/input_file.hpp"

namespace tractus::cli {

namespace {

// The decoder's functions, from libsndfile opened once, at the first use,
// so that the commands that read no recording start without it.
struct Decoder {
  // This must stay the first member: members are initialised in the order declared, and the ones
  // below look up their functions in it.
  SharedLibrary library{"libsndfile.so.1"};
  decltype(&sf_open_virtual) open_virtual =
      library.function<decltype(sf_open_virtual)>("sf_open_virtual");
  decltype(&sf_strerror) strerror = library.function<decltype(sf_strerror)>("sf_strerror");
  decltype(&sf_command) command = library.function<decltype(sf_command)>("sf_command");
  decltype(&sf_readf_float) readf_float =
      library.function<decltype(sf_readf_float)>("sf_readf_float");
  decltype(&sf_close) close = library.function<decltype(sf_close)>("sf_close");

  // To be asked before any of the pointers is called, as a library or function that was not found
  // leaves null here.
  [[nodiscard]] bool ready() const {
    return open_virtual != nullptr && strerror != nullptr && command != nullptr &&
           readf_float != nullptr && close != nullptr;
  }
};

const Decoder& decoder() {
  // A local static is built once, on the first call, even with several threads. A decoder that
  // came out not ready stays so until the program ends.
  static const Decoder loaded;
  return loaded;
}

// The bytes of a file in memory behind libsndfile's virtual file interface,
// for reading.
struct BytesFile {
  // Only a view: the bytes must outlive the SNDFILE that reads them.
  std::string_view bytes;
  sf_count_t position = 0;
};

BytesFile& bytes_of(void* user_data) { return *static_cast<BytesFile*>(user_data); }

sf_count_t bytes_length(void* user_data) {
  return static_cast<sf_count_t>(bytes_of(user_data).bytes.size());
}

// The position stays within 0 and the size, which bytes_read relies on for its pointer. With 100
// bytes, a seek of -10 from SEEK_END gives 90, and one of +10 gives 100.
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
  // A read across the end is cut short: at position 8 of 10 bytes, a count of 4 yields 2, and the
  // next read yields 0.
  const sf_count_t available = std::clamp<sf_count_t>(size - file.position, 0, count);
  std::memcpy(destination, file.bytes.data() + file.position, static_cast<std::size_t>(available));
  file.position += available;
  return available;
}

// Fills the write slot of SF_VIRTUAL_IO; the file is opened with SFM_READ, and nothing is ever
// stored.
sf_count_t bytes_write(const void* /*source*/, sf_count_t /*count*/, void* /*user_data*/) {
  return 0;
}

sf_count_t bytes_tell(void* user_data) { return bytes_of(user_data).position; }

bool is_wav_container(int format) {
  // The format also holds the sample encoding and byte order; the mask leaves the container alone
  // to compare.
  const int container = format & SF_FORMAT_TYPEMASK;
  return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64;
}

}  // namespace

Recording decode_wav(std::string_view bytes) {
  const Decoder& sndfile = decoder();
  if (!sndfile.ready()) {
    throw FileFormatError(messages::not_a_wav(sndfile.library.problem()));
  }
  // The callbacks go by position: length, seek, read, write, tell.
  SF_VIRTUAL_IO io{bytes_length, bytes_seek, bytes_read, bytes_write, bytes_tell};
  // Declared before `file`, so it is destroyed after it and is still there when the handle is
  // closed.
  BytesFile memory{bytes, 0};
  SF_INFO info{};
  const auto close = [&sndfile](SNDFILE* file) { sndfile.close(file); };
  std::unique_ptr<SNDFILE, decltype(close)> file(
      sndfile.open_virtual(&io, SFM_READ, &info, &memory), close);
  // With no handle to ask, strerror(nullptr) gives the reason of the failed open.
  if (!file) throw FileFormatError(messages::not_a_wav(sndfile.strerror(nullptr)));
  if (!is_wav_container(info.format)) {
    throw FileFormatError(messages::not_a_wav("it is another kind of sound file"));
  }
  // At least one channel is needed below, where the byte count and each sum are divided by the
  // number of channels.
  if (info.channels < 1 || info.frames < 0) {
    throw FileFormatError(messages::not_a_wav("its header gives no channels or samples"));
  }
  // libsndfile reads the integer formats as full scale +-1 and float
  // samples as they are.
  sndfile.command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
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
  // Holds 4096 frames with their channels interleaved. In stereo that is 8192 floats, with frame 3
  // at indices 6 and 7.
  std::vector<float> block(4096 * channels);
  std::size_t done = 0;
  while (done < frames) {
    const auto wanted = static_cast<sf_count_t>(std::min<std::size_t>(4096, frames - done));
    const sf_count_t got = sndfile.readf_float(file.get(), block.data(), wanted);
    // An early end or a read error leaves done below frames, which the test after the loop
    // reports.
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
  // A refusal by the policy brings its own text, so it is told apart before the general failure,
  // which is explained by the system's error number.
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

}  // namespace tractus::cli
