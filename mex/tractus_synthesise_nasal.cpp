// Host entry of the synthesis with the nasal branch:
//   SIG = tractus_synthesise_nasal(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx,velum)
// The seven inputs of tollvex and a 3 x N velum track of port areas; the
// nasal tract is data/area/Nt.are of the current folder or the MEX file's.
// Checks and converts the arguments, runs the synthesis, creates the signal.
#include <span>
#include <string>
#include <vector>

#include "host_bridge.hpp"
#include "tractus/score.hpp"
#include "tractus/synthesis.hpp"

namespace {

constexpr const char* usage =
    "usage: SIG = tractus_synthesise_nasal(nss,TAg0,TAgP,TF0,TAF1,TAF2,dx,velum)";

std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 8 || nlhs > 1) return usage;
  const std::vector<tractus::ArgumentShape> shapes = tractus::mex::shapes_of(7, prhs);
  // The shapes of the first seven are tollvex's; the signal is the one
  // output, returned as `ans` when none is asked for.
  const tractus::CallCheck check = tractus::synthesis::check_arguments(1, 7, shapes);
  if (!check.passed) return check.reason.empty() ? check.error : check.reason;
  const mxArray* velum = prhs[7];
  if (!(mxIsDouble(velum) && !mxIsComplex(velum) && !mxIsSparse(velum) &&
        mxGetNumberOfDimensions(velum) == 2 && (mxGetM(velum) == 3 || mxIsEmpty(velum)))) {
    return "velum must be a real 3 x N matrix of breakpoints (time ms, port area cm^2, kind)";
  }

  tractus::synthesis::SynthesisInput input = tractus::mex::synthesis_input(prhs);
  input.velum =
      mxIsEmpty(velum) ? tractus::synthesis::MatrixView{} : tractus::mex::matrix_view(velum);
  // The nasal tract is read only when the port opens.
  const std::vector<tractus::TubeSection> nose =
      tractus::utterance::nasal_tract_for(input.velum, tractus::mex::data_folders());
  input.nasal_sections = nose;
  const tractus::CallCheck values = tractus::synthesis::check_input(input);
  if (!values.passed) return values.reason;

  // A fresh synthesiser, as tractus_say has: the same call gives the same
  // signal.
  const std::vector<float> signal = tractus::synthesis::Synthesiser().synthesise(
      input,
      [](const tractus::synthesis::SynthesisProgress&) { tractus::mex::stop_if_interrupted(); });
  plhs[0] = tractus::mex::signal_column(signal);
  return {};
}

constexpr tractus::mex::ErrorIdentifiers identifiers{"tractus:synthesisFailed"};

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); }, &identifiers);
}
