// Host entry of the vocal-tract analysis:
//   [AreaF,TransF,Fmts,BW,Ampl,pdat1,pdat2] = Zandrel(tractcfg,phycons,p3cfg)
// Checks and converts the arguments, runs the analysis, creates the outputs.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host_bridge.hpp"
#include "tractus/analysis.hpp"

namespace {

using tractus::analysis::AnalysisResult;
using tractus::analysis::outline_capacity;

// The one analysis instance of the process: its configuration words last
// from call to call while the host keeps this file loaded.
tractus::analysis::Analysis& process_analysis() {
  // Built on the first call that gets past the argument check, so the folder lookup runs once per
  // load. If construction throws, the static stays unset and the next call tries again.
  static tractus::analysis::Analysis instance({{}, tractus::mex::mex_file_folder()});
  return instance;
}

// Reads exactly N doubles without looking at the element count, so the input must already have
// passed check_arguments. Rows and columns give the same array.
template <std::size_t N>
std::array<double, N> elements_of(const mxArray* input) {
  std::array<double, N> values{};
  std::copy_n(mxGetPr(input), N, values.begin());
  return values;
}

mxArray* column_of(const std::vector<float>& values) {
  mxArray* matrix = mxCreateDoubleMatrix(static_cast<mwSize>(values.size()), 1, mxREAL);
  std::copy(values.begin(), values.end(), mxGetPr(matrix));
  return matrix;
}

// Fills all seven slots without consulting nlhs, so the output count must be settled before this
// runs.
void create_outputs(const AnalysisResult& result, mxArray* plhs[]) {
  // Host matrices are stored column by column: column k receives the area, then the length, of
  // section k.
  mxArray* area = mxCreateDoubleMatrix(2, static_cast<mwSize>(result.area_function.size()), mxREAL);
  double* area_data = mxGetPr(area);
  for (const auto& section : result.area_function) {
    *area_data++ = section.area;
    *area_data++ = section.length;
  }
  // One column per outline point: inner x, inner y, outer x, outer y. The width is always
  // outline_capacity.
  mxArray* outline = mxCreateDoubleMatrix(4, outline_capacity, mxREAL);
  double* outline_data = mxGetPr(outline);
  for (int k = 0; k < outline_capacity; ++k) {
    *outline_data++ = result.inner_outline[k].x;
    *outline_data++ = result.inner_outline[k].y;
    *outline_data++ = result.outer_outline[k].x;
    *outline_data++ = result.outer_outline[k].y;
  }
  mxArray* lips = mxCreateDoubleMatrix(1, 2, mxREAL);
  mxGetPr(lips)[0] = result.lip_half_width;
  mxGetPr(lips)[1] = result.lip_half_height;

  plhs[0] = area;
  plhs[1] = column_of(result.levels);
  plhs[2] = column_of(result.formant_freqs);
  plhs[3] = column_of(result.bandwidths);
  plhs[4] = column_of(result.amplitudes);
  plhs[5] = outline;
  plhs[6] = lips;
}

// Runs the call; returns the error message to end it with, or an empty string.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const std::vector<tractus::ArgumentShape> shapes = tractus::mex::shapes_of(nrhs, prhs);
  const tractus::CallCheck check = tractus::analysis::check_arguments(nlhs, nrhs, shapes);
  if (!check.passed) {
    if (!check.usage.empty()) mexPrintf("%s", check.usage.c_str());
    return check.error;
  }

  tractus::analysis::AnalysisInput input;
  input.tractcfg = elements_of<4>(prhs[0]);
  input.phycons = elements_of<5>(prhs[1]);
  input.p3cfg = elements_of<8>(prhs[2]);

  // The trace is printed in one piece, also when the call is refused.
  tractus::mex::GatheredConsoleSink console;
  tractus::mex::ProcessOutputSink process_output(console);
  AnalysisResult result;
  try {
    result = process_analysis().analyse(input, console, process_output);
  } catch (...) {
    console.flush();
    throw;
  }
  console.flush();
  create_outputs(result, plhs);
  return {};
}

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); });
}
