// Samples handed to the recording's command-line helpers on standard input:
// raw 32-bit floats in native order, as numpy's tofile writes them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <istream>
#include <iterator>
#include <string>
#include <vector>

namespace tractus::recording {

/// Every whole float of `input`; a trailing part of one is dropped.
inline std::vector<float> read_raw_samples(std::istream& input) {
  const std::string bytes((std::istreambuf_iterator<char>(input)),
                          std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::copy(bytes.begin(),
            bytes.begin() + static_cast<std::ptrdiff_t>(samples.size() * sizeof(float)),
            reinterpret_cast<char*>(samples.data()));
  return samples;
}

}  // namespace tractus::recording
