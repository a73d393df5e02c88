// Host entry of the tube analysis:
//   R = tractus_tube_analysis(areas, lengths, tractcfg, phycons, nasal_area,
//                             coupling_section, grid)
// Checks the element counts and that neither areas nor lengths holds a tube
// file's two columns, hands the values to the core's policy and
// analysis, creates the result struct. A value the policy refuses ends the
// call with the identifier tractus:badArgument. tractus_analyse_tube is the
// friendly function on top of it.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_bridge.hpp"
#include "tractus/input_policy.hpp"
#include "tractus/tube_analysis.hpp"

namespace {

namespace analysis = tractus::analysis;

constexpr const char* usage =
    "usage: R = tractus_tube_analysis(areas, lengths, tractcfg, phycons, nasal_area, "
    "coupling_section, grid)";

constexpr std::array<const char*, 7> input_names{
    "areas", "lengths", "tractcfg", "phycons", "nasal_area", "coupling_section", "grid"};

std::vector<double> values_of(const mxArray* input) {
  const double* data = mxGetPr(input);
  return {data, data + mxGetNumberOfElements(input)};
}

template <std::size_t N>
std::array<double, N> elements_of(const mxArray* input) {
  std::array<double, N> values{};
  std::copy_n(mxGetPr(input), N, values.begin());
  return values;
}

// A column of doubles holding the single-precision values.
mxArray* column_of(const std::vector<float>& values) {
  mxArray* column = mxCreateDoubleMatrix(static_cast<mwSize>(values.size()), 1, mxREAL);
  std::copy(values.begin(), values.end(), mxGetPr(column));
  return column;
}

mxArray* result_struct(const analysis::TubeResult& result) {
  static constexpr std::array<const char*, 9> fields{
      "frequencies", "levels",   "phases",     "grid_frequencies", "grid_levels",
      "grid_phases", "formants", "bandwidths", "amplitudes"};
  mxArray* output = mxCreateStructMatrix(1, 1, static_cast<int>(fields.size()),
                                         const_cast<const char**>(fields.data()));
  mxSetField(output, 0, "frequencies", column_of(result.scan_freqs));
  mxSetField(output, 0, "levels", column_of(result.levels));
  mxSetField(output, 0, "phases", column_of(result.phases));
  mxSetField(output, 0, "grid_frequencies", column_of(result.grid_freqs));
  mxSetField(output, 0, "grid_levels", column_of(result.grid_levels));
  mxSetField(output, 0, "grid_phases", column_of(result.grid_phases));
  mxSetField(output, 0, "formants", column_of(result.formant_freqs));
  mxSetField(output, 0, "bandwidths", column_of(result.bandwidths));
  mxSetField(output, 0, "amplitudes", column_of(result.amplitudes));
  return output;
}

// Runs the call; returns the error message to end it with (the host puts
// the function's name before it), or an empty string. A refusal of the
// input policy ends it as a BadArgument.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nlhs > 1 || nrhs != static_cast<int>(input_names.size())) return usage;
  for (std::size_t i = 0; i < input_names.size(); ++i) {
    if (!tractus::mex::shape_of(prhs[i]).real_double) {
      return std::string(input_names[i]) + " must hold real double values";
    }
  }
  constexpr std::array<std::size_t, 4> fixed_sizes{4, 5, 1, 1};
  for (std::size_t i = 0; i < fixed_sizes.size(); ++i) {
    if (mxGetNumberOfElements(prhs[i + 2]) != fixed_sizes[i]) {
      return std::string(input_names[i + 2]) + " must hold " + std::to_string(fixed_sizes[i]) +
             " real double values";
    }
  }
  const double coupling_section = mxGetScalar(prhs[5]);
  if (!(std::abs(coupling_section) <= analysis::max_tube_sections &&
        coupling_section == std::floor(coupling_section))) {
    return "coupling_section must be a whole number of sections";
  }
  for (std::size_t i = 0; i < 2; ++i) {
    const auto shape = tractus::mex::shape_of(prhs[i]);
    if (auto problem = analysis::tube_columns_problem(input_names[i], shape.rows, shape.columns)) {
      throw tractus::mex::BadArgument(*problem);
    }
  }
  analysis::TubeInput input;
  input.areas = values_of(prhs[0]);
  input.lengths = values_of(prhs[1]);
  input.tractcfg = elements_of<4>(prhs[2]);
  input.phycons = elements_of<5>(prhs[3]);
  input.nasal_coupling_area = mxGetScalar(prhs[4]);
  input.coupling_section = static_cast<int>(coupling_section);
  input.grid_freqs = values_of(prhs[6]);
  if (auto problem =
          analysis::tube_problem(input, {"tractcfg", "constants", "lengths", "areas", "grid"})) {
    throw tractus::mex::BadArgument(*problem);
  }
  tractus::mex::ProcessOutputSink process_output;
  plhs[0] =
      result_struct(analysis::analyse_tube(input, tractus::mex::data_folders(), process_output));
  return {};
}

constexpr tractus::mex::ErrorIdentifiers identifiers{"tractus:analysisFailed"};

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); }, &identifiers);
}
