// Host entry of the input policy:
//   PROBLEM = tractus_input_problem(tractcfg, phycons, nasal_area, params)
//   PROBLEM = tractus_input_problem(tractcfg, phycons, nasal_area, params, AreaF)
// The reason the core refuses the switches, the constants, the nasal
// coupling area or the articulatory parameters (`params` may be empty), or
// with AreaF (Zandrel's 2 x 17 areas and lengths) the analysed shape, or an
// empty text. The friendly functions ask it, so that Octave refuses a
// value with the same words as the command line and Python.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host_bridge.hpp"
#include "tractus/input_policy.hpp"

namespace {

namespace analysis = tractus::analysis;

constexpr const char* usage =
    "usage: PROBLEM = tractus_input_problem(tractcfg, phycons, nasal_area, params[, AreaF])";

constexpr std::array<const char*, 5> input_names{"tractcfg", "phycons", "nasal_area", "params",
                                                 "AreaF"};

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

// The analysed shape of Zandrel's AreaF: a row of areas over a row of
// lengths, glottis first.
std::optional<std::string> shape_problem(const mxArray* area_matrix) {
  if (mxGetM(area_matrix) != 2) return "AreaF must have 2 rows, the areas and the lengths";
  const double* values = mxGetPr(area_matrix);
  std::vector<tractus::TubeSection> sections(mxGetN(area_matrix));
  for (std::size_t j = 0; j < sections.size(); ++j) {
    // Zandrel's outputs are float32 values widened to double.
    sections[j] = {static_cast<float>(values[2 * j]), static_cast<float>(values[2 * j + 1])};
  }
  return analysis::area_function_problem(sections);
}

// Runs the call; returns the error message to end it with (the host puts
// the function's name before it), or an empty string.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const int count = static_cast<int>(input_names.size());
  if (nlhs > 1 || nrhs < count - 1 || nrhs > count) return usage;
  for (int i = 0; i < nrhs; ++i) {
    if (!tractus::mex::shape_of(prhs[i]).real_double) {
      return std::string(input_names[i]) + " must hold real double values";
    }
  }
  std::optional<std::string> problem = first_problem(prhs);
  if (!problem && nrhs == count) problem = shape_problem(prhs[count - 1]);
  plhs[0] = mxCreateString(problem.value_or(std::string{}).c_str());
  return {};
}

constexpr tractus::mex::ErrorIdentifiers identifiers{"tractus:analysisFailed"};

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); }, &identifiers);
}
