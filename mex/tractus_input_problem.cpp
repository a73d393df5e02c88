// Host entry of the input policy:
//   PROBLEM = tractus_input_problem(tractcfg, phycons, nasal_area, params)
// The reason the core refuses the switches, the constants, the nasal
// coupling area or the articulatory parameters (`params` may be empty), or
// an empty text. The friendly functions ask it, so that Octave refuses a
// value with the same words as the command line and Python.
#include <array>
#include <optional>
#include <span>
#include <string>

#include "host_bridge.hpp"
#include "tractus/input_policy.hpp"

namespace {

namespace analysis = tractus::analysis;

constexpr const char* usage =
    "usage: PROBLEM = tractus_input_problem(tractcfg, phycons, nasal_area, params)";

constexpr std::array<const char*, 4> input_names{"tractcfg", "phycons", "nasal_area", "params"};

std::span<const double> values_of(const mxArray* input) {
  return {mxGetPr(input), mxGetNumberOfElements(input)};
}

std::optional<std::string> first_problem(const mxArray* prhs[]) {
  if (auto problem = analysis::switches_problem("tractcfg", values_of(prhs[0]))) return problem;
  if (auto problem = analysis::constants_problem("constants", values_of(prhs[1]))) return problem;
  if (mxGetNumberOfElements(prhs[2]) != 1) return "nasal_area must be one real double value";
  if (auto problem =
          analysis::nasal_area_problem("the nasal coupling area", mxGetScalar(prhs[2]))) {
    return problem;
  }
  if (mxIsEmpty(prhs[3])) return std::nullopt;
  return analysis::parameters_problem("params", values_of(prhs[3]));
}

// Runs the call; returns the error message to end it with (the host puts
// the function's name before it), or an empty string.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nlhs > 1 || nrhs != static_cast<int>(input_names.size())) return usage;
  for (std::size_t i = 0; i < input_names.size(); ++i) {
    if (!tractus::mex::shape_of(prhs[i]).real_double) {
      return std::string(input_names[i]) + " must hold real double values";
    }
  }
  plhs[0] = mxCreateString(first_problem(prhs).value_or(std::string{}).c_str());
  return {};
}

constexpr tractus::mex::ErrorIdentifiers identifiers{"tractus:analysisFailed"};

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); }, &identifiers);
}
