// Host entry of the articulatory inversion:
//   FIT = tractus_fit_formants(targets, tractcfg, phycons, nasal_area[, starts])
// Checks the element counts, runs the core's fit (from `starts` starting
// points, 8 when left out; a Ctrl-C ends it), creates the result struct.
// The data files, and the speaker size of data/speaker.json that scales the
// plausible tract, are the folders' that Zandrel reads: a speaker's folder
// is chosen by making it the current folder. A value the fit refuses ends
// the call with the identifier tractus:badArgument. tractus_fit is the
// friendly function on top of it.
#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_bridge.hpp"
#include "tractus/inversion.hpp"
#include "tractus/speakers.hpp"

namespace {

namespace inversion = tractus::inversion;

constexpr const char* usage =
    "usage: FIT = tractus_fit_formants(targets, tractcfg, phycons, nasal_area[, starts])";

// The element count every input must have, in the order of the call.
constexpr std::array<std::size_t, 4> input_sizes{inversion::fitted_formant_count, 4, 5, 1};
constexpr std::array<const char*, 4> input_names{"targets", "tractcfg", "phycons", "nasal_area"};

template <std::size_t N>
std::array<double, N> elements_of(const mxArray* input) {
  std::array<double, N> values{};
  std::copy_n(mxGetPr(input), N, values.begin());
  return values;
}

template <std::size_t N>
mxArray* row_of(const std::array<double, N>& values) {
  mxArray* row = mxCreateDoubleMatrix(1, N, mxREAL);
  std::copy(values.begin(), values.end(), mxGetPr(row));
  return row;
}

mxArray* result_struct(const inversion::FitResult& fit, double speaker_size) {
  static constexpr std::array<const char*, 10> fields{
      "parameters",  "targets", "reached",       "relative_error", "cost",
      "evaluations", "length",  "smallest_area", "largest_area",   "plausible"};
  mxArray* result = mxCreateStructMatrix(1, 1, static_cast<int>(fields.size()),
                                         const_cast<const char**>(fields.data()));
  mxSetField(result, 0, "parameters", row_of(fit.parameters));
  mxSetField(result, 0, "targets", row_of(fit.targets_hz));
  mxSetField(result, 0, "reached", row_of(fit.reached_hz));
  mxSetField(result, 0, "relative_error", row_of(fit.relative_error));
  mxSetField(result, 0, "cost", mxCreateDoubleScalar(fit.cost));
  mxSetField(result, 0, "evaluations", mxCreateDoubleScalar(fit.evaluations));
  mxSetField(result, 0, "length", mxCreateDoubleScalar(fit.shape.length));
  mxSetField(result, 0, "smallest_area", mxCreateDoubleScalar(fit.shape.smallest_area));
  mxSetField(result, 0, "largest_area", mxCreateDoubleScalar(fit.shape.largest_area));
  mxSetField(result, 0, "plausible", mxCreateLogicalScalar(fit.shape.plausible(speaker_size)));
  return result;
}

// Runs the call; returns the error message to end it with (the host puts
// the function's name before it), or an empty string. A value the fit
// refuses ends it as a BadArgument.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const int required = static_cast<int>(input_sizes.size());
  if (nlhs > 1 || nrhs < required || nrhs > required + 1) return usage;
  for (std::size_t i = 0; i < input_sizes.size(); ++i) {
    const tractus::ArgumentShape shape = tractus::mex::shape_of(prhs[i]);
    if (!shape.real_double || shape.elements() != input_sizes[i]) {
      return std::string(input_names[i]) +
             (input_sizes[i] == 1
                  ? std::string(" must be one real double value")
                  : " must hold " + std::to_string(input_sizes[i]) + " real double values");
    }
  }
  const std::vector<std::filesystem::path> data_folders = tractus::mex::data_folders();
  inversion::FitSettings settings;
  settings.tractcfg = elements_of<4>(prhs[1]);
  settings.phycons = elements_of<5>(prhs[2]);
  settings.nasal_coupling_area = mxGetScalar(prhs[3]);
  settings.speaker_size = tractus::utterance::load_speaker(data_folders).size;
  if (nrhs > required) {
    // The start count's limit and its words are the core's; a value that is
    // no real scalar is refused in the same words. Each start beyond the
    // default count adds its share of analyses, as on the command line.
    const double starts = tractus::mex::shape_of(prhs[required]).real_double &&
                                  mxGetNumberOfElements(prhs[required]) == 1
                              ? mxGetScalar(prhs[required])
                              : 0.0;
    if (const auto problem = inversion::start_count_problem(starts)) {
      throw tractus::mex::BadArgument(*problem);
    }
    inversion::use_start_count(settings, static_cast<int>(starts));
  }
  // The fit stops at a Ctrl-C as the synthesis does.
  settings.interruption_check = tractus::mex::stop_if_interrupted;
  try {
    const inversion::FitResult fit = inversion::fit_formants(
        data_folders, elements_of<inversion::fitted_formant_count>(prhs[0]), settings);
    plhs[0] = result_struct(fit, settings.speaker_size);
  } catch (const std::invalid_argument& refused) {
    throw tractus::mex::BadArgument(refused.what());
  }
  return {};
}

constexpr tractus::mex::ErrorIdentifiers identifiers{"tractus:fitFailed"};

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); }, &identifiers);
}
