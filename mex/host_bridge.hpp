// What both MEX adapters need from the host: console and process-output
// sinks, the shape of an input matrix, and the folder of the MEX file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "mex.h"
#include "tractus/call_check.hpp"
#include "tractus/text_sink.hpp"

// The host looks the entry up by name; everything else stays inside the file.
#if defined(_WIN32)
#define TRACTUS_MEX_ENTRY __declspec(dllexport)
#else
#define TRACTUS_MEX_ENTRY __attribute__((visibility("default")))
#endif

namespace tractus::mex {

/// Text for the host console.
class ConsoleSink final : public TextSink {
 public:
  void write(std::string_view text) override {
    mexPrintf("%.*s", static_cast<int>(text.size()), text.data());
  }
};

/// Text for the host process's standard output (the data-file readers'
/// messages go there, not to the console).
class ProcessOutputSink final : public TextSink {
 public:
  void write(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
};

/// Rows, columns, and whether the data can be read as real doubles.
inline ArgumentShape shape_of(const mxArray* input) {
  return {mxGetM(input), mxGetN(input),
          mxIsDouble(input) && !mxIsComplex(input) && !mxIsSparse(input)};
}

/// The folder holding the loaded MEX file, or an empty path when the
/// platform cannot tell.
std::filesystem::path mex_file_folder();

}  // namespace tractus::mex
