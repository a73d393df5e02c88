// Host entry of the file policy:
//   TEXT = tractus_read_text(PATH, KIND)
// The text of the file PATH, read as every front end reads a file of KIND
// ('score', 'tube', 'track', 'vowels' or 'data'): a regular file only, up to
// the kind's size cap, a UTF-8 byte-order mark dropped and every line end
// read as LF. The friendly functions read their files through it, so that
// Octave refuses a FIFO, a device or an oversized file as the command line
// and Python do.
#include <array>
#include <string>
#include <utility>

#include "host_bridge.hpp"

namespace {

namespace files = tractus::files;

constexpr const char* usage = "usage: TEXT = tractus_read_text(PATH, KIND)";

constexpr std::array<std::pair<const char*, files::FileKind>, 5> kinds{{
    {"score", files::FileKind::score},
    {"tube", files::FileKind::tube},
    {"track", files::FileKind::track},
    {"vowels", files::FileKind::vowels},
    {"data", files::FileKind::data},
}};

// Runs the call; returns the error message to end it with (the host puts
// the function's name before it), or an empty string.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nlhs > 1 || nrhs != 2) return usage;
  if (!tractus::mex::is_text(prhs[1])) {
    throw tractus::mex::BadArgument("KIND must be score, tube, track, vowels or data");
  }
  const std::string kind = tractus::mex::text_of(prhs[1], "KIND");
  for (const auto& [name, file_kind] : kinds) {
    if (kind != name) continue;
    const std::string text = tractus::mex::text_file_of(prhs[0], file_kind, "PATH");
    plhs[0] = mxCreateString(text.c_str());
    return {};
  }
  throw tractus::mex::BadArgument("KIND must be score, tube, track, vowels or data, not '" + kind +
                                  "'");
}

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); });
}
