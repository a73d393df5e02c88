// Host entry of speech from a phoneme string or English text:
//   [SIG, SCORE, SEGMENTS] = tractus_say(PHONEMES, NAME, VALUE, ...)
//   [SIG, SCORE, SEGMENTS] = tractus_say(NAME, VALUE, ...)
// with the options of `tractus say` by name: phonemes, text, speaker,
// voice, f0, tempo, rate, sections, vowel_ms, transition_ms, raw. Converts
// the arguments, lets the core's speech session speak them and returns the
// signal, the score in the form of a score file and the segments. The
// session is the process's one: each speaker's data, vowel shapes and nasal
// tract, the dictionary, the rules and the prosody are read once.
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "host_bridge.hpp"
#include "score_struct.hpp"
#include "tractus/score_file.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/speech_labels.hpp"
#include "tractus/speech_session.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/text.hpp"

namespace {

namespace utterance = tractus::utterance;
using tractus::mex::BadArgument;

// The speech of the process: the data of the current folder, then of the
// one beside the MEX file. The only mutable static of the adapter.
utterance::SpeechSession& process_session() {
  static utterance::SpeechSession session(tractus::mex::data_folders());
  return session;
}

constexpr const char* options_list =
    "phonemes, text, speaker, voice, f0, tempo, rate, sections, vowel_ms, transition_ms, raw";
constexpr const char* usage =
    "usage: [SIG, SCORE, SEGMENTS] = tractus_say(PHONEMES, NAME, VALUE, ...) or "
    "tractus_say('text', TEXT, NAME, VALUE, ...) with the names phonemes, text, speaker, voice, "
    "f0, tempo, rate, sections, vowel_ms, transition_ms, raw";

using tractus::mex::is_real_scalar;
using tractus::mex::is_text;
using tractus::mex::lower_case;
using tractus::mex::text_of;

[[noreturn]] void bad_value(const std::string& name, const char* expected) {
  throw BadArgument("the value of '" + name + "' must be " + expected);
}

double number_of(const std::string& name, const mxArray* value) {
  if (!is_real_scalar(value)) bad_value(name, "a number");
  return mxGetScalar(value);
}

// An N x 2 matrix of [ms Hz] rows as breakpoints, or the breakpoint text.
std::vector<utterance::F0Breakpoint> f0_of(const mxArray* value) {
  if (is_text(value)) return utterance::read_f0_contour(text_of(value, "the value of 'f0'"));
  if (!(mxIsDouble(value) && !mxIsComplex(value) && mxGetNumberOfDimensions(value) == 2 &&
        mxGetN(value) == 2 && mxGetM(value) >= 1)) {
    bad_value("f0", "'MS:HZ,...' text or an N x 2 matrix of [ms Hz] rows");
  }
  const std::size_t rows = mxGetM(value);
  const double* data = mxGetPr(value);
  std::vector<utterance::F0Breakpoint> contour;
  for (std::size_t i = 0; i < rows; ++i) contour.push_back({data[i], data[rows + i]});
  return contour;
}

bool names_option(const mxArray* value) {
  if (!is_text(value)) return false;
  const std::string name = lower_case(text_of(value, "an option name"));
  std::string_view list = options_list;
  while (!list.empty()) {
    const std::size_t comma = list.find(", ");
    if (list.substr(0, comma) == name) return true;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
  }
  return false;
}

// PHONEMES first, or none when the arguments pair up and the first names
// an option: tractus_say('text', 'Hello.').
utterance::SayRequest request_of(int nrhs, const mxArray* prhs[]) {
  utterance::SayRequest request;
  const int first_option = nrhs % 2 == 0 && names_option(prhs[0]) ? 0 : 1;
  if (first_option == 1) {
    if (!is_text(prhs[0])) throw BadArgument("PHONEMES must be a character vector of phonemes");
    request.phonemes = text_of(prhs[0], "PHONEMES");
  }
  bool phonemes_named = false;
  for (int i = first_option; i + 1 < nrhs; i += 2) {
    if (!is_text(prhs[i])) {
      throw BadArgument(std::string("option names must be text, one of ") + options_list);
    }
    const std::string name = lower_case(text_of(prhs[i], "an option name"));
    const mxArray* value = prhs[i + 1];
    if (name == "phonemes") {
      if (!is_text(value)) bad_value(name, "a character vector of phonemes");
      if (!request.phonemes.empty() || phonemes_named) {
        throw BadArgument("give the phonemes once: as PHONEMES or as 'phonemes'");
      }
      request.phonemes = text_of(value, "the value of 'phonemes'");
      phonemes_named = true;
    } else if (name == "text") {
      if (!is_text(value)) bad_value(name, "a character vector of English text (UTF-8)");
      request.text = text_of(value, "the value of 'text'");
    } else if (name == "speaker") {
      if (!is_text(value)) bad_value(name, "text, one of male, female, child");
      request.speaker = text_of(value, "the value of 'speaker'");
    } else if (name == "voice") {
      if (!is_text(value)) bad_value(name, "text, one of modal, breathy, pressed");
      request.voice = text_of(value, "the value of 'voice'");
    } else if (name == "f0") {
      request.f0 = f0_of(value);
    } else if (name == "tempo") {
      request.tempo = number_of(name, value);
    } else if (name == "rate") {
      request.rate_hz = number_of(name, value);
    } else if (name == "sections") {
      request.sections = number_of(name, value);
    } else if (name == "vowel_ms") {
      request.vowel_ms = number_of(name, value);
    } else if (name == "transition_ms") {
      request.transition_ms = number_of(name, value);
    } else if (name == "raw") {
      if (!((mxIsLogical(value) || mxIsDouble(value)) && mxGetNumberOfElements(value) == 1 &&
            (mxGetScalar(value) == 0 || mxGetScalar(value) == 1))) {
        throw BadArgument(std::string(utterance::raw_refusal));
      }
      request.raw = mxGetScalar(value) != 0;
    } else {
      throw BadArgument("unknown option '" + text_of(prhs[i], "an option name") +
                        "'; options: " + options_list);
    }
  }
  return request;
}

// The segments as a 1 x N struct array: phone, start_ms, end_ms,
// release_ms (NaN where there is none), word ('' for a pause) and
// word_number (from 1; 0 for a pause).
mxArray* segments_struct(const utterance::SpeechLabels& labels) {
  const char* fields[] = {"phone", "start_ms", "end_ms", "release_ms", "word", "word_number"};
  mxArray* segments = mxCreateStructMatrix(1, static_cast<mwSize>(labels.segments.size()),
                                           std::size(fields), fields);
  for (std::size_t i = 0; i < labels.segments.size(); ++i) {
    const utterance::SpeechSegment& segment = labels.segments[i];
    const auto index = static_cast<mwIndex>(i);
    mxSetField(segments, index, "phone", mxCreateString(segment.phone.c_str()));
    mxSetField(segments, index, "start_ms", mxCreateDoubleScalar(segment.start_ms));
    mxSetField(segments, index, "end_ms", mxCreateDoubleScalar(segment.end_ms));
    mxSetField(segments, index, "release_ms",
               mxCreateDoubleScalar(segment.release_ms.value_or(mxGetNaN())));
    const std::string word =
        segment.word_number > 0 ? labels.words[segment.word_number - 1] : std::string();
    mxSetField(segments, index, "word", mxCreateString(word.c_str()));
    mxSetField(segments, index, "word_number",
               mxCreateDoubleScalar(static_cast<double>(segment.word_number)));
  }
  return segments;
}

std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1 || nlhs > 3) return usage;
  if (nrhs % 2 == 0 && !names_option(prhs[0])) return usage;
  const utterance::SayRequest request = request_of(nrhs, prhs);
  tractus::mex::ProcessOutputSink process_output;
  tractus::NullSink trace;
  utterance::Speech speech;
  try {
    speech = process_session().say(
        request, trace, process_output,
        [](const tractus::synthesis::SynthesisProgress&) { tractus::mex::stop_if_interrupted(); });
  } catch (const utterance::TextError& refused) {
    // tractus:text:unknown_character and so on: the problem, by the name
    // every front end gives it; the message says where.
    throw tractus::mex::IdentifiedError(
        "tractus:text:" + std::string(utterance::text_problem_name(refused.problem())),
        refused.what());
  } catch (const tractus::analysis::AnalysisError& refused) {
    throw tractus::mex::IdentifiedError("tractus:analysisFailed", refused.explanation());
  } catch (const utterance::ScoreRefused& refused) {
    throw tractus::mex::IdentifiedError("tractus:synthesisFailed", refused.what());
  } catch (const tractus::synthesis::SynthesisError& unstable) {
    throw tractus::mex::IdentifiedError("tractus:synthesisFailed", unstable.what());
  }
  speech.score.description =
      "tractus_say " + (request.text ? "--text " + *request.text : request.phonemes);
  plhs[0] = tractus::mex::signal_column(speech.signal);
  if (nlhs >= 2) plhs[1] = tractus::mex::score_struct(speech.score);
  if (nlhs == 3) plhs[2] = segments_struct(speech.labels);
  return {};
}

constexpr tractus::mex::ErrorIdentifiers identifiers{"tractus:sayFailed"};

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); }, &identifiers);
}
