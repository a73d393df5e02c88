// Host entry of the copy of a recording:
//   [SIG, RATE, SCORE, FRAMES, INFO] = tractus_copy(X, FS, NAME, VALUE, ...)
// with the options of `tractus copy` by name: speaker, sections, and the
// threads of the size fit. Converts the arguments, lets the core copy the
// recording and the process's speech session speak the copy, and returns
// the sound, its rate, the score in the form of a score file, the frame
// table and what was found.
#include <algorithm>
#include <string>
#include <vector>

#include "host_bridge.hpp"
#include "score_struct.hpp"
#include "tractus/copy.hpp"
#include "tractus/speech_session.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/thread_pool.hpp"

namespace {

namespace copy = tractus::copy;
namespace utterance = tractus::utterance;
using tractus::mex::BadArgument;
using tractus::mex::data_folders;
using tractus::mex::is_real_scalar;
using tractus::mex::is_text;
using tractus::mex::lower_case;
using tractus::mex::text_of;

// The data of the current folder, then of the one beside the MEX file
// (with the models of every size): the copy's and the speech's. The
// session keeps each speaker's data between calls; the only mutable static
// of the adapter.
utterance::SpeechSession& process_session() {
  static utterance::SpeechSession session(data_folders());
  return session;
}

constexpr const char* usage =
    "usage: [SIG, RATE, SCORE, FRAMES, INFO] = tractus_copy(X, FS, NAME, VALUE, ...) with the "
    "names speaker, sections, threads";

// A whole number from `lowest` to `highest`.
int whole_number_of(const std::string& name, const mxArray* value, int lowest, int highest) {
  const double number = is_real_scalar(value) ? mxGetScalar(value) : -1.0;
  if (!(number >= lowest && number <= highest && number == static_cast<int>(number))) {
    throw BadArgument("the value of '" + name + "' must be a whole number from " +
                      std::to_string(lowest) + " to " + std::to_string(highest));
  }
  return static_cast<int>(number);
}

// The samples of a real vector of doubles or singles, as the core takes
// them (single precision: the precision of a recording).
std::vector<float> samples_of(const mxArray* value) {
  const bool real = (mxIsDouble(value) || mxIsSingle(value)) && !mxIsComplex(value) &&
                    !mxIsSparse(value) && mxGetNumberOfDimensions(value) == 2;
  if (!real || (mxGetM(value) != 1 && mxGetN(value) != 1) || mxGetNumberOfElements(value) == 0) {
    throw BadArgument(
        "X must be a real vector of samples (mono, full scale +-1); average the channels of a "
        "recording first, e.g. mean(x, 2)");
  }
  const std::size_t count = mxGetNumberOfElements(value);
  std::vector<float> samples(count);
  if (mxIsDouble(value)) {
    const double* data = mxGetPr(value);
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(data[i]);
  } else {
    const auto* data = static_cast<const float*>(mxGetData(value));
    std::copy(data, data + count, samples.begin());
  }
  return samples;
}

copy::CopySettings settings_of(int nrhs, const mxArray* prhs[]) {
  copy::CopySettings settings;
  for (int i = 2; i + 1 < nrhs; i += 2) {
    if (!is_text(prhs[i])) {
      throw BadArgument("option names must be text, one of speaker, sections, threads");
    }
    const std::string name = lower_case(text_of(prhs[i], "an option name"));
    const mxArray* value = prhs[i + 1];
    if (name == "speaker") {
      const auto choice =
          is_text(value)
              ? copy::speaker_choice(lower_case(text_of(value, "the value of 'speaker'")))
              : std::nullopt;
      if (!choice) {
        throw BadArgument("the value of 'speaker' must be text, one of auto, male, female, child");
      }
      settings.speaker = *choice;
    } else if (name == "sections") {
      settings.sections = whole_number_of(name, value, 1, tractus::synthesis::max_sections);
    } else if (name == "threads") {
      settings.threads = static_cast<std::size_t>(
          whole_number_of(name, value, 0, static_cast<int>(tractus::max_thread_count)));
    } else {
      throw BadArgument("unknown option '" + text_of(prhs[i], "an option name") +
                        "'; options: speaker, sections, threads");
    }
  }
  return settings;
}

mxArray* column_of(const std::vector<double>& values) {
  mxArray* column = mxCreateDoubleMatrix(static_cast<mwSize>(values.size()), 1, mxREAL);
  std::copy(values.begin(), values.end(), mxGetPr(column));
  return column;
}

mxArray* text_cells(const std::vector<std::string>& texts) {
  mxArray* cells = mxCreateCellMatrix(static_cast<mwSize>(texts.size()), 1);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    mxSetCell(cells, static_cast<mwIndex>(i), mxCreateString(texts[i].c_str()));
  }
  return cells;
}

// The frame table of `tractus copy --tracks`: a column per field, and the
// labels as a cell column of text.
mxArray* frames_struct(const copy::CopyResult& result) {
  const std::vector<copy::FrameColumn> columns = copy::frame_columns(result);
  std::vector<std::string> names;
  names.reserve(columns.size() + 1);
  for (const copy::FrameColumn& column : columns) {
    names.push_back(column.name);
    if (column.name == "time_s") names.emplace_back("label");
  }
  std::vector<const char*> fields;
  fields.reserve(names.size());
  for (const std::string& name : names) fields.push_back(name.c_str());
  mxArray* frames = mxCreateStructMatrix(1, 1, static_cast<int>(fields.size()), fields.data());
  for (const copy::FrameColumn& column : columns) {
    mxSetField(frames, 0, column.name.c_str(), column_of(column.values));
  }
  std::vector<std::string> labels;
  for (const copy::CopyFrame& frame : result.frames) {
    labels.emplace_back(tractus::recording::label_name(frame.label));
  }
  mxSetField(frames, 0, "label", text_cells(labels));
  return frames;
}

mxArray* info_struct(const copy::CopyResult& result) {
  const char* fields[] = {"speaker", "size", "model_size", "duration", "warnings"};
  mxArray* info = mxCreateStructMatrix(1, 1, 5, fields);
  mxSetField(info, 0, "speaker", mxCreateString(result.speaker.c_str()));
  mxSetField(info, 0, "size", mxCreateDoubleScalar(result.size));
  mxSetField(info, 0, "model_size", mxCreateDoubleScalar(result.model_size));
  mxSetField(info, 0, "duration", mxCreateDoubleScalar(result.duration_s));
  mxSetField(info, 0, "warnings", text_cells(result.warnings));
  return info;
}

std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 2 || nrhs % 2 == 1 || nlhs > 5) return usage;
  const std::vector<float> samples = samples_of(prhs[0]);
  if (!is_real_scalar(prhs[1]) || mxGetScalar(prhs[1]) != static_cast<int>(mxGetScalar(prhs[1]))) {
    throw BadArgument("FS must be the rate of the samples, a whole number of Hz");
  }
  const int rate_hz = static_cast<int>(mxGetScalar(prhs[1]));
  const copy::CopySettings settings = settings_of(nrhs, prhs);
  const auto stop_if_asked = [](const auto&) { tractus::mex::stop_if_interrupted(); };
  copy::CopyResult result;
  std::vector<float> signal;
  const int copy_rate = copy::copy_rate_hz(rate_hz);
  try {
    result = copy::copy_recording(samples, rate_hz, data_folders(), settings, stop_if_asked);
    signal = process_session().synthesise(result.score, copy_rate, result.speaker, stop_if_asked);
  } catch (const tractus::recording::RecordingError& refused) {
    throw tractus::mex::IdentifiedError("tractus:copyRefused", refused.what());
  } catch (const copy::CopyError& refused) {
    throw tractus::mex::IdentifiedError("tractus:copyRefused", refused.what());
  } catch (const tractus::analysis::AnalysisError& refused) {
    throw tractus::mex::IdentifiedError("tractus:analysisFailed", refused.explanation());
  } catch (const tractus::synthesis::SynthesisError& unstable) {
    throw tractus::mex::IdentifiedError("tractus:synthesisFailed", unstable.what());
  }
  result.score.description = "tractus_copy";
  static_cast<void>(utterance::scale_to_output_peak(signal));
  for (const std::string& warning : result.warnings) {
    mexWarnMsgIdAndTxt("tractus:copyWarning", "%s", warning.c_str());
  }
  plhs[0] = tractus::mex::signal_column(signal);
  if (nlhs >= 2) plhs[1] = mxCreateDoubleScalar(copy_rate);
  if (nlhs >= 3) plhs[2] = tractus::mex::score_struct(result.score);
  if (nlhs >= 4) plhs[3] = frames_struct(result);
  if (nlhs >= 5) plhs[4] = info_struct(result);
  return {};
}

constexpr tractus::mex::ErrorIdentifiers identifiers{"tractus:copyFailed"};

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); }, &identifiers);
}
