// Host entry of speech from a phoneme string:
//   [SIG, SCORE] = tractus_say(TEXT, 'voice', V, 'f0', F0, 'tempo', T, 'sections', N,
//                              'speaker', S)
// Converts the arguments, lets the utterance library build the score and
// the synthesis voice it, and returns the signal and the score's matrices.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host_bridge.hpp"
#include "tractus/score.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/synthesis.hpp"

namespace {

namespace utterance = tractus::utterance;

// The folders of the data: the current one, then the one beside the MEX file.
std::vector<std::filesystem::path> base_folders() { return {{}, tractus::mex::mex_file_folder()}; }

// The speaker's folders, then the base folders for the files every speaker
// shares (the phoneme table).
std::vector<std::filesystem::path> speech_folders(const utterance::SpeakerModel& model) {
  std::vector<std::filesystem::path> folders = model.data_folders;
  const std::vector<std::filesystem::path> shared = base_folders();
  folders.insert(folders.end(), shared.begin(), shared.end());
  return folders;
}

// A speaker's model and its speech: the data files read once, each vowel
// target analysed once, the nasal tract read at the first score that opens
// the port.
struct SpeakerSpeech {
  utterance::SpeakerModel model;
  utterance::Speaker speech;
  std::optional<std::vector<tractus::TubeSection>> nose;
  explicit SpeakerSpeech(utterance::SpeakerModel found)
      : model(std::move(found)), speech(speech_folders(model)) {}

  // The nasal tract that a synthesis of `score` needs: none while the port
  // stays closed.
  std::vector<tractus::TubeSection> nasal_tract_for(const utterance::Score& score) {
    if (!utterance::opens_port(score)) return {};
    if (!nose) nose = utterance::load_nasal_tract(model.data_folders);
    return *nose;
  }
};

// The speakers of the process, each made at its first call; one whose data
// files are missing is tried again on the next call. An unknown name is a
// bad argument.
SpeakerSpeech& process_speaker(const std::string& name) {
  static std::map<std::string, std::unique_ptr<SpeakerSpeech>> speakers;
  if (const auto found = speakers.find(name); found != speakers.end()) return *found->second;
  utterance::SpeakerModel model;
  try {
    model = utterance::find_speaker(name, base_folders());
  } catch (const utterance::UnknownSpeaker& unknown) {
    throw tractus::mex::BadArgument(unknown.what());
  }
  auto made = std::make_unique<SpeakerSpeech>(std::move(model));
  return *speakers.emplace(name, std::move(made)).first->second;
}

using tractus::mex::is_text;
using tractus::mex::text_of;

bool is_real_scalar(const mxArray* value) {
  return mxIsDouble(value) && !mxIsComplex(value) && mxGetNumberOfElements(value) == 1;
}

// An N x 2 matrix of [ms Hz] rows as the breakpoint text the library reads.
std::string contour_text(const mxArray* value) {
  const std::size_t rows = mxGetM(value);
  const double* data = mxGetPr(value);
  std::string text;
  for (std::size_t i = 0; i < rows; ++i) {
    char breakpoint[64];
    std::snprintf(breakpoint, sizeof breakpoint, "%.17g:%.17g", data[i], data[rows + i]);
    if (!text.empty()) text += ',';
    text += breakpoint;
  }
  return text;
}

mxArray* track_matrix(const std::vector<utterance::Breakpoint>& track) {
  mxArray* matrix = mxCreateDoubleMatrix(3, static_cast<mwSize>(track.size()), mxREAL);
  double* data = mxGetPr(matrix);
  for (const utterance::Breakpoint& b : track) {
    *data++ = b.time_ms;
    *data++ = b.value;
    *data++ = b.kind;
  }
  return matrix;
}

mxArray* score_struct(const utterance::Score& score) {
  const char* fields[] = {"nss", "TAg0", "TAgP", "TF0", "TAF1", "TAF2", "dx", "velum"};
  mxArray* result = mxCreateStructMatrix(1, 1, 8, fields);
  // 3 x 0 when the port stays closed.
  mxSetField(result, 0, "velum", track_matrix(score.velum));
  mxSetField(result, 0, "nss", mxCreateDoubleScalar(score.nss));
  mxSetField(result, 0, "TAg0", track_matrix(score.TAg0));
  mxSetField(result, 0, "TAgP", track_matrix(score.TAgP));
  mxSetField(result, 0, "TF0", track_matrix(score.TF0));
  const std::size_t columns = score.area_functions.size();
  const std::size_t rows = columns == 0 ? 0 : score.area_functions.front().areas.size();
  mxArray* timing = mxCreateDoubleMatrix(3, static_cast<mwSize>(columns), mxREAL);
  mxArray* areas =
      mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns), mxREAL);
  double* t = mxGetPr(timing);
  double* a = mxGetPr(areas);
  for (const utterance::AreaBreakpoint& column : score.area_functions) {
    *t++ = column.time_ms;
    *t++ = column.kind;
    *t++ = column.noise_offset;
    for (const double area : column.areas) *a++ = area;
  }
  mxSetField(result, 0, "TAF1", timing);
  mxSetField(result, 0, "TAF2", areas);
  mxSetField(result, 0, "dx", mxCreateDoubleScalar(score.dx));
  return result;
}

// What an option takes, or nullptr for a name that is no option.
const char* expected_value(const std::string& name) {
  if (name == "voice") return "text";
  if (name == "f0") return "'MS:HZ,...' text or an N x 2 matrix of [ms Hz]";
  if (name == "tempo") return "a number";
  if (name == "sections") return "a whole number";
  if (name == "speaker") return "text, one of male, female, child";
  return nullptr;
}

constexpr const char* usage =
    "usage: [SIG, SCORE] = tractus_say(TEXT, 'voice', V, 'f0', F0, 'tempo', T, 'sections', N, "
    "'speaker', S)";

std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1 || nrhs % 2 == 0 || nlhs > 2) return usage;
  if (!is_text(prhs[0])) return "TEXT must be a character vector of phonemes";
  utterance::SpeechSettings settings;
  std::string speaker_name(utterance::speaker_names[0]);
  for (int i = 1; i + 1 < nrhs; i += 2) {
    if (!is_text(prhs[i])) return "option names must be text";
    const std::string name = text_of(prhs[i], "an option name");
    const mxArray* value = prhs[i + 1];
    if (name == "voice" && is_text(value)) {
      settings.voice = text_of(value, "the value of 'voice'");
    } else if (name == "f0" && is_text(value)) {
      settings.f0 = utterance::read_f0_contour(text_of(value, "the value of 'f0'"));
    } else if (name == "f0" && mxIsDouble(value) && !mxIsComplex(value) && mxGetN(value) == 2) {
      settings.f0 = utterance::read_f0_contour(contour_text(value));
    } else if (name == "tempo" && is_real_scalar(value)) {
      settings.tempo = mxGetScalar(value);
    } else if (name == "sections" && is_real_scalar(value) &&
               std::trunc(mxGetScalar(value)) == mxGetScalar(value) &&
               std::abs(mxGetScalar(value)) <= 1000) {
      settings.sections = static_cast<int>(mxGetScalar(value));
    } else if (name == "speaker" && is_text(value)) {
      speaker_name = text_of(value, "the value of 'speaker'");
    } else if (const char* expected = expected_value(name)) {
      std::string message = "the value of '";
      message += name;
      message += "' must be ";
      message += expected;
      if (name == "speaker") throw tractus::mex::BadArgument(message);
      return message;
    } else {
      std::string message = "unknown option '";
      message += name;
      return message + "'; options: voice, f0, tempo, sections, speaker";
    }
  }
  SpeakerSpeech& speaker = process_speaker(speaker_name);
  utterance::use_speaker_voice(speaker.model, settings);
  tractus::mex::ProcessOutputSink process_output;
  tractus::NullSink trace;
  const utterance::Score score =
      speaker.speech.score(text_of(prhs[0], "TEXT"), settings, trace, process_output);
  const utterance::ScoreMatrices matrices(score, speaker.nasal_tract_for(score));
  const std::vector<float> signal = tractus::synthesis::Synthesiser().synthesise(matrices.input());
  plhs[0] = tractus::mex::signal_column(signal);
  if (nlhs == 2) plhs[1] = score_struct(score);
  return {};
}

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); });
}
