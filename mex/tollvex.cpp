// Host entry of the vocal-tract synthesis:
//   SIG = tollvex(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx)
// Checks and converts the arguments, runs the synthesis, creates the signal.
#include <string>
#include <vector>

#include "host_bridge.hpp"
#include "tractus/synthesis.hpp"

namespace {

// The one synthesiser of the process: its noise generators, random sequence
// and noise offset carry over from call to call while the host keeps this
// file loaded; `clear tollvex` starts afresh.
tractus::synthesis::Synthesiser& process_synthesiser() {
  static tractus::synthesis::Synthesiser instance;
  return instance;
}

// Runs the call; returns the error message to end it with, or an empty string.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const std::vector<tractus::ArgumentShape> shapes = tractus::mex::shapes_of(nrhs, prhs);
  const tractus::CallCheck check = tractus::synthesis::check_arguments(nlhs, nrhs, shapes);
  if (!check.passed) {
    if (!check.usage.empty()) mexPrintf("%s", check.usage.c_str());
    return check.error;
  }

  const tractus::synthesis::SynthesisInput input = tractus::mex::synthesis_input(prhs);
  const tractus::CallCheck values = tractus::synthesis::check_input(input);
  if (!values.passed) return values.error;

  // Ctrl-C ends the call within a report interval; the synthesiser keeps
  // its lasting state as it was before the call.
  const std::vector<float> signal = process_synthesiser().synthesise(
      input,
      [](const tractus::synthesis::SynthesisProgress&) { tractus::mex::stop_if_interrupted(); });
  plhs[0] = tractus::mex::signal_column(signal);
  return {};
}

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); });
}
