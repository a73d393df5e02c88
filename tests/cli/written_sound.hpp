// A sound file the tool wrote (or an answer of its server) read back as
// float samples with its header, for the tests of the command line and of
// the web API.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstddef>
#include <filesystem>
#include <vector>

namespace tractus::cli::tool_test {

struct Sound {
  SF_INFO info{};
  std::vector<float> samples;
};

/// The sound of `path`; a file that cannot be read fails the test and
/// gives no samples.
inline Sound read_sound(const std::filesystem::path& path) {
  Sound sound;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sound.info);
  if (file == nullptr) {
    ADD_FAILURE() << "cannot read " << path;
    return sound;
  }
  sound.samples.resize(static_cast<std::size_t>(sound.info.frames));
  sf_read_float(file, sound.samples.data(), sound.info.frames);
  sf_close(file);
  return sound;
}

}  // namespace tractus::cli::tool_test
