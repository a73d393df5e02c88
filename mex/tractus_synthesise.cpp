// Host entry of the synthesis of a score:
//   [SIGNAL, RATE] = tractus_synthesise(SCORE)
//   [SIGNAL, RATE] = tractus_synthesise(SCORE, 'rate', R, 'speaker', S)
// SCORE is a struct with the fields of a score file, or the name of one.
// The core's score reader reads it, as `tractus synth` reads a file, and
// the process's speech session synthesises it with the nasal tract it
// keeps, on a fresh synthesiser every call.
#include <string>

#include "host_bridge.hpp"
#include "score_struct.hpp"
#include "tractus/score_file.hpp"
#include "tractus/speech.hpp"
#include "tractus/speech_session.hpp"
#include "tractus/synthesis.hpp"

namespace {

namespace utterance = tractus::utterance;
using tractus::mex::BadArgument;

// The scores' nasal tract is that of the data of the current folder, else
// of the one beside the MEX file; read once. The only mutable static of the
// adapter.
utterance::SpeechSession& process_session() {
  static utterance::SpeechSession session(tractus::mex::data_folders());
  return session;
}

constexpr const char* usage =
    "usage: [SIGNAL, RATE] = tractus_synthesise(SCORE, NAME, VALUE, ...) with the names rate, "
    "speaker";

using tractus::mex::is_real_scalar;
using tractus::mex::is_text;
using tractus::mex::lower_case;
using tractus::mex::text_of;

// A score file is read under the file policy of scores, as every front end
// reads one.
utterance::Score score_of(const mxArray* value) {
  if (is_text(value)) {
    const std::string text =
        tractus::mex::text_file_of(value, tractus::files::FileKind::score, "the score file name");
    return utterance::read_score(text, text_of(value, "the score file name"));
  }
  if (!(mxIsStruct(value) && mxGetNumberOfElements(value) == 1)) {
    throw BadArgument(
        "the score must be one struct with the fields of a score file, or the name "
        "of a score file (.json)");
  }
  return utterance::read_score(tractus::mex::score_text(value));
}

std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1 || nrhs % 2 == 0 || nlhs > 2) return usage;
  double rate = tractus::synthesis::output_rate_hz;
  std::string speaker(utterance::speaker_names[0]);
  for (int i = 1; i + 1 < nrhs; i += 2) {
    const std::string name =
        is_text(prhs[i]) ? lower_case(text_of(prhs[i], "an option name")) : std::string();
    const mxArray* value = prhs[i + 1];
    if (name == "rate") {
      if (!is_real_scalar(value)) {
        throw BadArgument("the value of 'rate' must be a number");
      }
      rate = mxGetScalar(value);
      if (const auto problem = utterance::rate_problem(rate)) throw BadArgument(*problem);
    } else if (name == "speaker") {
      if (!is_text(value)) {
        throw BadArgument("the value of 'speaker' must be text, one of male, female, child");
      }
      speaker = text_of(value, "the value of 'speaker'");
    } else {
      throw BadArgument("the options are 'rate' and 'speaker'; " + std::string(usage));
    }
  }
  std::vector<float> signal;
  try {
    const utterance::Score score = score_of(prhs[0]);
    utterance::check_voiced(score);
    signal = process_session().synthesise(
        score, static_cast<int>(rate), speaker,
        [](const tractus::synthesis::SynthesisProgress&) { tractus::mex::stop_if_interrupted(); });
  } catch (const utterance::ScoreFormatError& malformed) {
    throw BadArgument(malformed.what());
  } catch (const tractus::files::FileError& unreadable) {
    throw BadArgument(unreadable.what());
  } catch (const utterance::ScoreRefused& refused) {
    throw tractus::mex::IdentifiedError("tractus:synthesisFailed", refused.what());
  } catch (const tractus::synthesis::SynthesisError& unstable) {
    throw tractus::mex::IdentifiedError("tractus:synthesisFailed", unstable.what());
  }
  plhs[0] = tractus::mex::signal_column(signal);
  if (nlhs == 2) plhs[1] = mxCreateDoubleScalar(rate);
  return {};
}

constexpr tractus::mex::ErrorIdentifiers identifiers{"tractus:synthesisFailed"};

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); }, &identifiers);
}
