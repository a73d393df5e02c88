/*
 * Answers the web API: request bodies come in as JSON, a score or WAV bytes, and go out as JSON or
 * WAV. The methods that take a body do their work inside answer(), which turns exceptions into
 * refusals with a fitting status, so the helpers simply throw. A typical request is parsed, its
 * speaker chosen, its keys and values checked, and only then handed to the speech session or an
 * analysis. The constructor settles which speakers are available, and the later requests rely on
 * that list.
 */
#include "web_api.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <sstream>
#include <stdexcept>

#include "analysis_report.hpp"
#include "api_request_checks.hpp"
#include "base64_text.hpp"
#include "command_error.hpp"
#include "commands.hpp"
#include "data_folders.hpp"
#include "json_text.hpp"
#include "messages.hpp"
#include "sound_file.hpp"
#include "tractus/copy.hpp"
#include "tractus/inversion.hpp"
#include "tractus/presets.hpp"
#include "tractus/score_file.hpp"
#include "tractus/speech.hpp"
#include "tractus/speech_labels.hpp"
#include "tractus/text.hpp"
#include "tractus/utterance.hpp"
#include "wav_bytes.hpp"
#include "wav_reading.hpp"

namespace tractus::cli {

namespace {

using Json = nlohmann::json;

// JSON is UTF-8; the charset named, no client guesses otherwise.
constexpr const char* json_type = "application/json; charset=utf-8";

// The commands' shared pieces want streams; the API keeps their text apart
// from the answer.
struct QuietContext {
  std::ostringstream out;
  std::ostringstream err;
  // Must stay declared after the two streams: members are built in the order of declaration, and
  // the context refers to these very streams, since a stream cannot be copied. It is therefore
  // usable only as long as this object lives.
  CommandContext context;

  QuietContext(const utterance::SpeakerModel& speaker,
               const std::vector<std::filesystem::path>& shared_folders)
      : context{out, err, false, speaker.data_folders, speaker, shared_folders} {}
};

// Called before synthesis, the costly step, so that an overlong request is refused early. A length
// equal to the limit passes.
void require_short_enough(double length_ms) {
  if (length_ms > longest_synthesis_ms) {
    std::array<char, 128> text{};
    // snprintf cuts the text to the array, however many digits the length has.
    std::snprintf(text.data(), text.size(), "the synthesis would last %.1f s; at most %.0f s",
                  length_ms / 1000.0, longest_synthesis_ms / 1000.0);
    throw BadRequest(text.data());
  }
}

// dump() without an error handler throws when a string is not UTF-8. Inside answer() that
// exception becomes a refusal.
ApiAnswer json_answer(const nlohmann::ordered_json& document) {
  return {200, json_type, document.dump()};
}

// A signal scaled for output in a 16-bit file; a raw one as float samples,
// which hold the pressure as it is.
ApiAnswer wav_answer(const std::vector<float>& signal, int rate_hz, bool raw = false) {
  return {200, "audio/wav",
          wav_bytes(signal, rate_hz, raw ? SampleFormat::float32 : SampleFormat::pcm16)};
}

// The signal of a score at 10 kHz, scaled for output.
ApiAnswer scaled_wav_answer(std::vector<float> signal) {
  // The signal was taken by value, so it is scaled in place here without touching the caller's;
  // the function's result is not needed.
  static_cast<void>(utterance::scale_to_output_peak(signal));
  return wav_answer(signal, synthesis::output_rate_hz);
}

// A refused text names the problem and where it lies, so that a page can
// mark the characters at fault.
ApiAnswer text_refusal(const utterance::TextError& error) {
  const utterance::TextSpan& where = error.where();
  // Offsets are given both in characters and in bytes because the two part after the first
  // character outside ASCII: "é" is one character but two bytes in UTF-8.
  const nlohmann::ordered_json body = {{"error", error.what()},
                                       {"problem", utterance::text_problem_name(error.problem())},
                                       {"where",
                                        {{"character_offset", where.character_offset},
                                         {"character_length", where.character_length},
                                         {"byte_offset", where.byte_offset},
                                         {"byte_length", where.byte_length}}}};
  // Bytes that are not UTF-8 are replaced instead of making dump() throw. This runs inside a catch
  // handler of answer(), and an exception thrown there would not be caught by the handlers beside
  // it.
  return {400, json_type, body.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

// 422 is for a request that is well formed but cannot be carried out, 400 for a wrong option or
// file. Any other code counts as the server's own failure.
int status_of(ExitCode code) {
  switch (code) {
    case ExitCode::refused:
      return 422;
    case ExitCode::bad_option:
    case ExitCode::bad_file:
      return 400;
    default:
      return 500;
  }
}

// Runs one request; whatever it throws becomes a refusal, so that no request
// can end the server.
template <class Work>
ApiAnswer answer(Work&& work) {
  // Handlers are tried from top to bottom, so a derived type must stand before its base.
  // std::exception comes last: placed earlier it would take std::bad_alloc, for one, and answer
  // 500 instead of 503.
  try {
    return work();
  } catch (const BadRequest& error) {
    return refusal(400, error.what());
  } catch (const utterance::TextError& error) {
    return text_refusal(error);
  } catch (const utterance::ScoreRefused& error) {
    return refusal(422, messages::synthesis_refused(error.what()));
  } catch (const synthesis::SynthesisError& error) {
    return refusal(422, messages::synthesis_refused(error.what()));
  } catch (const analysis::AnalysisError& error) {
    return refusal(422, messages::analysis_refused(error.explanation()));
  } catch (const std::invalid_argument& error) {  // the core's refusals of a value
    return refusal(400, error.what());
  } catch (const CommandError& error) {
    return refusal(status_of(error.code()), error.what());
  } catch (const FileFormatError& error) {
    return refusal(400, error.what());
  } catch (const Json::exception& error) {
    return refusal(400, error.what());
  } catch (const std::bad_alloc&) {
    return refusal(503, messages::out_of_memory);
  } catch (const std::exception& error) {
    return refusal(500, error.what());
  }
}

}  // namespace

// Used by the handlers of answer() and also directly, by methods that pick a status other than the
// one answer() would give.
ApiAnswer refusal(int status, std::string_view message) {
  // A message may quote what the client sent (a key, a path, a parser's
  // "last read"), which need not be UTF-8: such bytes become U+FFFD.
  return {status, json_type,
          Json{{"error", message}}.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

// The parameter has been moved from once shared_folders_ is built, so the copy folders and the
// session are made from the member. That requires shared_folders_ to be declared before both in
// the class.
WebApi::WebApi(std::vector<std::filesystem::path> data_folders,
               std::filesystem::path size_models_folder)
    : shared_folders_(std::move(data_folders)),
      copy_folders_(shared_folders_),
      session_(std::make_unique<utterance::SpeechSession>(shared_folders_)) {
  // Only copying recordings searches this extra folder; the session was built without it.
  if (!size_models_folder.empty()) copy_folders_.push_back(std::move(size_models_folder));
  for (const std::string_view name : utterance::speaker_names) {
    // Each speaker is tried once at start. Both calls are made only for what they throw, and a
    // speaker that fails either one is left out of available_.
    try {
      static_cast<void>(choose_speaker(std::string(name), shared_folders_));
      static_cast<void>(session_->presets(name));
    } catch (const CommandError&) {
      // Without the male there is nothing to serve; another speaker's
      // folder may be missing.
      if (name == utterance::speaker_names[0]) throw;
      continue;
    } catch (const utterance::PresetsFileError& error) {
      // A broken presets file of the first speaker stops the start, rethrown as the CommandError
      // that a missing folder also gives.
      if (name == utterance::speaker_names[0]) throw CommandError(ExitCode::bad_file, error.what());
      continue;
    }
    // Reached only when both calls succeeded, so the list keeps the order of speaker_names.
    available_.emplace_back(name);
  }
}

// Without a "speaker" key the first of speaker_names is used, the one the constructor insists on.
// A name that is returned is therefore always one of available_.
std::string WebApi::speaker_name(const Json& request) const {
  if (!request.contains("speaker")) return std::string(utterance::speaker_names[0]);
  std::string name = text_value(request["speaker"], "speaker", "'speaker' must be a name");
  if (std::find(available_.begin(), available_.end(), name) != available_.end()) return name;
  // An unknown name gets the tool's message, which lists the names.
  static_cast<void>(choose_speaker(name, shared_folders_));
  // Getting here means that the name is known but its speaker was left out at start, so the
  // message lists those that can be used.
  std::string available;
  for (const std::string& known : available_) available += (available.empty() ? "" : ", ") + known;
  throw BadRequest("speaker '" + name + "' is not installed here; available: " + available);
}

namespace {

analysis::AnalysisInput shape_input(const Json& request, const utterance::PresetTable& presets) {
  if (!request.is_object()) throw BadRequest("a shape must be one JSON object");
  allow_only(request, {"preset", "parameters", "nasal_area", "tractcfg", "phycons"});
  const AcousticOptions acoustics = acoustic_options(request);
  // Has eight places, while a request gives seven parameters; the eighth then keeps the 0 set
  // here. A preset replaces the whole array.
  std::array<double, 8> p3cfg{};
  const bool has_preset = request.contains("preset");
  const bool has_parameters = request.contains("parameters");
  // The two are equal when both keys are given and when neither is, so one test refuses both
  // cases.
  if (has_preset == has_parameters) {
    throw BadRequest("give either 'preset' or 'parameters' (7 numbers)");
  }
  if (has_preset) {
    p3cfg =
        find_preset(presets, text_value(request["preset"], "preset", "'preset' must be a name"));
  } else {
    const std::vector<double> parameters = finite_numbers(request["parameters"], "parameters", 7);
    std::copy(parameters.begin(), parameters.end(), p3cfg.begin());
  }
  return analysis_input(acoustics, p3cfg);
}

}  // namespace

ApiAnswer WebApi::analyse(std::string_view body) const {
  return answer([&] {
    Json request = request_object(body);
    const std::string name = speaker_name(request);
    // shape_input does not list "speaker" among the keys it allows, so the key is removed once it
    // has been read. This is why the request is not const here.
    request.erase("speaker");
    const analysis::AnalysisInput input = shape_input(request, session_->presets(name));
    // Declared before the context that is built on it, and so destroyed after it.
    const utterance::SpeakerModel model = session_->speaker(name);
    QuietContext quiet(model, shared_folders_);
    // Each call makes an Analysis of its own, so requests answered at the same time on different
    // workers do not share one.
    analysis::Analysis analysis(model.data_folders);
    const analysis::AnalysisResult result = run_analysis(analysis, input, false, quiet.context);
    return json_answer(analysis_json(input, result));
  });
}

namespace {

// Whether a request speaks phonemes or text, rather than shapes.
bool speaks(const Json& request) {
  // The mere presence of a key decides, whatever its type: {"text": 5} takes the speech path and
  // is refused there with a message about 'text', not one about missing shapes.
  return request.contains("phonemes") || request.contains("text");
}

// The say options of a request under their names, as `tractus say` takes
// them; their values are the speech session's to refuse.
utterance::SayRequest say_request(const Json& request, const std::string& speaker) {
  // "labels" is allowed here but not read: say() reads it through wants_labels, and score()
  // refuses it with a message of its own.
  allow_only(request, {"phonemes", "text", "speaker", "voice", "f0", "tempo", "rate", "sections",
                       "vowel_ms", "transition_ms", "raw", "labels"});
  // Every option whose key is absent keeps the default of SayRequest, so nothing is filled in
  // here. Both phonemes and text are passed on if both are given.
  utterance::SayRequest say;
  if (request.contains("phonemes")) {
    say.phonemes =
        text_value(request["phonemes"], "phonemes", "'phonemes' must be a phoneme string");
    // The length is counted in bytes, not in phonemes or characters.
    if (say.phonemes.size() > most_text_bytes) {
      throw BadRequest("at most " + std::to_string(most_text_bytes) + " bytes of phonemes");
    }
  }
  if (request.contains("text")) {
    // The text reader refuses a NUL as a control character, with its place.
    if (!request["text"].is_string()) throw BadRequest("'text' must be English text, a string");
    say.text = request["text"].get<std::string>();
  }
  say.speaker = speaker;
  if (request.contains("voice")) {
    say.voice = text_value(request["voice"], "voice", "'voice' must be a name");
  }
  if (request.contains("f0")) {
    // The breakpoints as every front end takes them: the text
    // "0:120,400:140", read by the core's reader, or [ms, Hz] pairs.
    const std::string expected =
        "'f0' must be breakpoints as text (\"0:120,400:140\") or a list of [ms, Hz] pairs";
    const Json& f0 = request["f0"];
    if (f0.is_string()) {
      say.f0 = utterance::read_f0_contour(text_value(f0, "f0", expected));
    } else {
      if (!f0.is_array()) throw BadRequest(expected);
      for (const Json& breakpoint : f0) {
        // Tested here so that an element that is no list, as in [0, 120], gets the message that
        // shows the accepted forms.
        if (!breakpoint.is_array()) throw BadRequest(expected);
        const std::vector<double> pair = finite_numbers(breakpoint, "f0 breakpoint", 2);
        // The order is time, then frequency: [400, 140] means the same as "400:140" in the text
        // form.
        say.f0.push_back({pair[0], pair[1]});
      }
    }
  }
  if (request.contains("tempo")) say.tempo = finite_number(request["tempo"], "tempo");
  if (request.contains("rate")) say.rate_hz = finite_number(request["rate"], "rate");
  if (request.contains("sections")) say.sections = finite_number(request["sections"], "sections");
  if (request.contains("vowel_ms")) say.vowel_ms = finite_number(request["vowel_ms"], "vowel_ms");
  if (request.contains("transition_ms")) {
    say.transition_ms = finite_number(request["transition_ms"], "transition_ms");
  }
  if (request.contains("raw")) {
    const Json& raw = request["raw"];
    // Besides true and false, the numbers 0 and 1 are taken. JSON numbers compare by value, so 1.0
    // counts as 1, while 2 and the string "1" are refused.
    const bool number_switch = raw.is_number() && (raw == 0 || raw == 1);
    if (!raw.is_boolean() && !number_switch) throw BadRequest(std::string(utterance::raw_refusal));
    say.raw = raw.is_boolean() ? raw.get<bool>() : raw == 1;
  }
  return say;
}

// Whether the answer of a say request is to carry the labels: "labels": true.
bool wants_labels(const Json& request) {
  // Absent means false. Unlike "raw", this key takes no 0 or 1.
  if (!request.contains("labels")) return false;
  if (!request["labels"].is_boolean()) throw BadRequest("'labels' must be true or false");
  return request["labels"].get<bool>();
}

// The segments of the labels, each with its word, as the other front ends
// give them.
nlohmann::ordered_json segments_json(const utterance::SpeechLabels& labels) {
  // Started as an array because a default JSON value is null: with no segments the answer must
  // hold [] and not null.
  nlohmann::ordered_json segments = nlohmann::ordered_json::array();
  for (const utterance::SpeechSegment& segment : labels.segments) {
    // Word numbers count from 1, and 0 marks a segment that belongs to no word: number 3 reads
    // words[2], and number 0 gives an empty word. A segment without a release gets null, so that
    // each entry has the same keys.
    segments.push_back(
        {{"phone", segment.phone},
         {"start_ms", segment.start_ms},
         {"end_ms", segment.end_ms},
         {"release_ms", segment.release_ms ? nlohmann::ordered_json(*segment.release_ms)
                                           : nlohmann::ordered_json(nullptr)},
         {"word", segment.word_number > 0 ? labels.words[segment.word_number - 1] : ""},
         {"word_number", segment.word_number}});
  }
  return segments;
}

// A list of shapes, spoken by the speaker of the context with the presets
// given and voiced as the speaker holds a vowel.
Score shapes_score(const Json& request, const utterance::PresetTable& presets,
                   const utterance::HeldVoice& voice, CommandContext& context) {
  // The keys of a shapes request. The voice is not among them: areas and pitch come from the held
  // voice, and a request sets only the durations and the number of sections.
  allow_only(request, {"shapes", "vowel_ms", "transition_ms", "sections", "speaker"});
  if (!request.contains("shapes") || !request["shapes"].is_array() || request["shapes"].empty()) {
    throw BadRequest("'shapes' must be a list of one or more shapes");
  }
  utterance::UtteranceSettings settings;
  settings.slow_area_cm2 = voice.slow_area_cm2;
  settings.pulse_area_cm2 = voice.pulse_area_cm2;
  settings.f0_start_hz = voice.f0_start_hz;
  settings.f0_end_hz = voice.f0_end_hz;
  if (request.contains("vowel_ms"))
    settings.vowel_ms = finite_number(request["vowel_ms"], "vowel_ms");
  if (request.contains("transition_ms")) {
    settings.transition_ms = finite_number(request["transition_ms"], "transition_ms");
  }
  if (request.contains("sections")) {
    const double sections = finite_number(request["sections"], "sections");
    // Checked while still a double, because converting a double that does not fit an int is
    // undefined.
    if (const auto problem = utterance::sections_problem(sections)) throw BadRequest(*problem);
    settings.sections = static_cast<int>(sections);
  }
  const Json& shapes = request["shapes"];
  // Each shape costs one analysis, so their number is bounded apart from the length of the sound:
  // very short vowels would otherwise let many shapes through.
  if (shapes.size() > most_shapes) {
    throw BadRequest("at most " + std::to_string(most_shapes) + " shapes in one request");
  }
  // Refused before any work is done.
  require_short_enough(static_cast<double>(shapes.size()) * settings.vowel_ms);

  // All shapes are read before the first is analysed, so a mistake in the last one is refused
  // before any analysis has run.
  std::vector<analysis::AnalysisInput> inputs;
  inputs.reserve(shapes.size());
  for (const Json& shape : shapes) inputs.push_back(shape_input(shape, presets));
  // One Analysis serves all shapes of the request, in order.
  analysis::Analysis analysis(context.data_folders);
  std::vector<utterance::VowelShape> vowels;
  vowels.reserve(inputs.size());
  for (const auto& input : inputs) {
    vowels.push_back(run_analysis(analysis, input, false, context).area_function);
  }
  Score score;
  try {
    // Takes the area functions in the order of the request, which is the order in which the shapes
    // are spoken.
    score = utterance::build_utterance_score(vowels, settings);
  } catch (const std::invalid_argument& error) {
    throw BadRequest(error.what());
  }
  score.description = "tractus serve";
  return score;
}

}  // namespace

// Speaks either phonemes or text, or a list of shapes. Both ways build a score, check its length
// and synthesise it; only the first offers raw output, a choice of rate and labels.
ApiAnswer WebApi::say(std::string_view body) const {
  return answer([&] {
    const Json request = request_object(body);
    const std::string name = speaker_name(request);
    if (speaks(request)) {
      const utterance::SayRequest say = say_request(request, name);
      // Read before the score is built, so that a wrong value is refused before the work.
      const bool labels = wants_labels(request);
      NullSink trace;
      NullSink process_output;
      const utterance::LabelledScore labelled =
          session_->labelled_score(say, trace, process_output);
      // The length follows from the finished score, not from the request alone, so this is the
      // earliest point at which it can be checked, still ahead of the synthesis.
      require_short_enough(utterance::score_length_ms(labelled.score));
      std::vector<float> signal =
          session_->synthesise(labelled.score, static_cast<int>(say.rate_hz), say.speaker);
      // Raw output skips the scaling and keeps the pressure values; wav_answer then writes them as
      // float samples instead of 16-bit ones.
      if (!say.raw) static_cast<void>(utterance::scale_to_output_peak(signal));
      ApiAnswer wav = wav_answer(signal, static_cast<int>(say.rate_hz), say.raw);
      if (!labels) return wav;
      // JSON cannot carry bytes, so the WAV goes in as base64, four characters for every three
      // bytes. The rate is cut to a whole number just as for the synthesis and the WAV, so the
      // three agree.
      return json_answer({{"rate", static_cast<int>(say.rate_hz)},
                          {"phonemes", labelled.phonemes},
                          {"segments", segments_json(labelled.labels)},
                          {"end_ms", labelled.labels.end_ms},
                          {"wav", base64_text(wav.body)}});
    }
    // shapes_score does not allow this key either; testing it first gives a message that says
    // where it belongs.
    if (request.contains("labels")) throw BadRequest("'labels' goes with 'phonemes' or 'text'");
    const utterance::SpeakerModel model = session_->speaker(name);
    QuietContext quiet(model, shared_folders_);
    const Score score =
        shapes_score(request, session_->presets(name), session_->held_voice(name), quiet.context);
    // shapes_score only multiplied the number of shapes by the vowel length, 10 shapes of 300 ms
    // making 3000 ms. This checks the length of the score as built.
    require_short_enough(utterance::score_length_ms(score));
    return scaled_wav_answer(session_->synthesise(score, synthesis::output_rate_hz, name));
  });
}

// Builds the score in the same two ways as say() but gives it back as JSON text instead of
// synthesising it.
ApiAnswer WebApi::score(std::string_view body) const {
  return answer([&] {
    const Json request = request_object(body);
    const std::string name = speaker_name(request);
    Score score;
    if (speaks(request)) {
      NullSink trace;
      NullSink process_output;
      const utterance::SayRequest say = say_request(request, name);
      // say_request lets this key pass because say() uses it; a score has no place for labels, so
      // it is refused here.
      if (request.contains("labels")) throw BadRequest("'labels' goes with /api/say");
      score = session_->score(say, trace, process_output);
      // The description records what was spoken, the text if there is one and the phonemes
      // otherwise: "tractus serve --text hello".
      score.description = "tractus serve " + (say.text ? "--text " + *say.text : say.phonemes);
    } else {
      const utterance::SpeakerModel model = session_->speaker(name);
      QuietContext quiet(model, shared_folders_);
      score =
          shapes_score(request, session_->presets(name), session_->held_voice(name), quiet.context);
    }
    return ApiAnswer{200, json_type, utterance::write_score(score)};
  });
}

// The body is itself a score, not an object of options, so it cannot name a speaker or a rate: the
// first speaker and the standard output rate are used.
ApiAnswer WebApi::synth(std::string_view body) const {
  return answer([&] {
    Score score;
    try {
      // A score that cannot be read is the client's mistake, so its error becomes a 400 that
      // carries the reader's own explanation.
      score = utterance::read_score(body);
    } catch (const utterance::ScoreFormatError& error) {
      throw BadRequest(error.what());
    }
    // The client wrote this score, so nothing has bounded its length before this check.
    require_short_enough(utterance::score_length_ms(score));
    return scaled_wav_answer(
        session_->synthesise(score, synthesis::output_rate_hz, utterance::speaker_names[0]));
  });
}

ApiAnswer WebApi::fit(std::string_view body) const {
  return answer([&] {
    const Json request = request_object(body);
    allow_only(request, {"formants", "starts", "nasal_area", "tractcfg", "phycons", "speaker"});
    const utterance::SpeakerModel model = session_->speaker(speaker_name(request));
    if (!request.contains("formants")) throw BadRequest("'formants' (F1, F2, F3 in Hz) is missing");
    const std::vector<double> formants = finite_numbers(request["formants"], "formants", 3);
    FitOptions options;
    options.acoustics = acoustic_options(request);
    if (request.contains("starts")) {
      // Bounded above because the client chooses how many starts the fit makes. Without the key
      // the default of FitOptions stands.
      options.starts = whole_number(request["starts"], "starts", 1, most_web_fit_starts);
    }
    const QuietContext quiet(model, shared_folders_);
    const inversion::FitSettings settings = fit_settings(options, quiet.context);
    // These handlers come before those of answer(), which would make std::invalid_argument a 400.
    // From the fit it means that the formants were refused, hence 422. fit_settings is called
    // outside the block, so a bad setting still gives 400.
    try {
      return json_answer(
          fit_json(inversion::fit_formants(model.data_folders,
                                           {formants[0], formants[1], formants[2]}, settings),
                   settings.speaker_size));
    } catch (const std::invalid_argument& refused) {
      return refusal(422, messages::fit_refused(refused.what()));
    } catch (const analysis::AnalysisError& refused) {
      return refusal(422, messages::analysis_refused(refused.what()));
    }
  });
}

namespace {

// The frame table under the names of `tractus copy --tracks`, a list per
// column; a value a frame lacks (NaN) is null.
nlohmann::ordered_json frames_json(const copy::CopyResult& copy) {
  nlohmann::ordered_json frames;
  for (const copy::FrameColumn& column : copy::frame_columns(copy)) {
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const double value : column.values) {
      // JSON has no way to write NaN or infinity, so both become null and the column keeps one
      // entry per frame.
      values.push_back(std::isfinite(value) ? nlohmann::ordered_json(value) : nullptr);
    }
    frames[column.name] = std::move(values);
    // ordered_json keeps the order in which keys are added, so adding the labels here puts them
    // right after the times. They are text, which the numeric columns cannot hold.
    if (column.name == "time_s") {
      nlohmann::ordered_json labels = nlohmann::ordered_json::array();
      for (const copy::CopyFrame& frame : copy.frames) {
        labels.push_back(recording::label_name(frame.label));
      }
      frames["label"] = std::move(labels);
    }
  }
  return frames;
}

// The copy settings a request names; one thread, as the server answers
// requests on workers of its own.
copy::CopySettings copy_settings_of(const Json& request) {
  // "wav_base64" is allowed because copy() passes on its whole request; copy() itself reads it.
  allow_only(request, {"wav_base64", "speaker", "sections"});
  copy::CopySettings settings;
  settings.threads = 1;
  if (request.contains("speaker")) {
    const std::string expected = "'speaker' must be one of auto, male, female, child";
    if (!request["speaker"].is_string()) throw BadRequest(expected);
    // speaker_name is not used here: "auto" is a choice for the copy, not the name of an installed
    // speaker. An unknown word gives no choice and is refused with the list.
    const auto choice = copy::speaker_choice(request["speaker"].get<std::string>());
    if (!choice) throw BadRequest(expected);
    settings.speaker = *choice;
  }
  if (request.contains("sections")) {
    settings.sections = whole_number(request["sections"], "sections", 1, synthesis::max_sections);
  }
  return settings;
}

}  // namespace

ApiAnswer WebApi::copy(std::string_view body) const {
  return answer([&] {
    const Json request = request_object(body);
    // Called only for its refusals, so that a wrong option is reported before a long recording is
    // decoded. copy_recording reads the same settings again to use them.
    static_cast<void>(copy_settings_of(request));
    if (!request.contains("wav_base64") || !request["wav_base64"].is_string()) {
      throw BadRequest("'wav_base64' (the bytes of a WAV file in base64) is missing");
    }
    std::string wav;
    // The decoder returns a description of the fault, or nothing when it has filled `wav`.
    if (const auto fault = decode_base64(request["wav_base64"].get<std::string>(), wav)) {
      throw BadRequest("'wav_base64': " + *fault);
    }
    return copy_recording(wav, request);
  });
}

// Takes the WAV bytes as they are, with the options in a JSON object beside them; from there on
// the work is the same as in copy().
ApiAnswer WebApi::copy_wav(std::string_view wav, std::string_view options) const {
  return answer([&] { return copy_recording(wav, request_object(options)); });
}

// The shared part of copy() and copy_wav(), both of which call it inside answer(), so it may
// throw. The cheap checks come first: options, file format, whether the recording can be used, and
// its length; then the copy and its synthesis.
ApiAnswer WebApi::copy_recording(std::string_view wav, const Json& request) const {
  const copy::CopySettings settings = copy_settings_of(request);
  Recording recording;
  try {
    // Caught here rather than in answer() so that the message can say that the fault lies in the
    // recording.
    recording = decode_wav(wav);
  } catch (const FileFormatError& error) {
    throw BadRequest(std::string("the recording is ") + error.what());
  }
  // Divided as doubles to keep fractions of a second: 66150 samples at 44100 Hz last 1.5 s.
  const double duration_s =
      static_cast<double>(recording.samples.size()) / static_cast<double>(recording.rate_hz);
  // An empty reason means that the recording can be used. This test comes before the one for
  // length, so its 422 wins when both would refuse.
  if (const std::string reason =
          recording::recording_refusal(recording.samples.size(), recording.rate_hz);
      !reason.empty()) {
    return refusal(422, messages::copy_refused(reason));
  }
  if (duration_s > longest_copy_s) {
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(), "the recording lasts %.1f s; at most %.0f s here",
                  duration_s, longest_copy_s);
    throw BadRequest(text.data());
  }
  // The variable shares its name with a namespace and with a member function. Before "::" only
  // namespaces and types are looked up, so copy::copy_recording still means the function in the
  // namespace.
  copy::CopyResult copy;
  try {
    // Searches copy_folders_, which unlike the session's folders may include the size models. Both
    // kinds of error below mean that the recording could not be copied, so they give 422.
    copy = copy::copy_recording(recording.samples, recording.rate_hz, copy_folders_, settings);
  } catch (const recording::RecordingError& refused) {
    return refusal(422, messages::copy_refused(refused.what()));
  } catch (const copy::CopyError& refused) {
    return refusal(422, messages::copy_refused(refused.what()));
  }
  copy.score.description = "tractus serve copy";
  const int rate_hz = copy::copy_rate_hz(recording.rate_hz);
  // Uses the speaker named in the result, because the request may have left the choice open with
  // "auto".
  std::vector<float> signal = session_->synthesise(copy.score, rate_hz, copy.speaker);
  static_cast<void>(utterance::scale_to_output_peak(signal));
  nlohmann::ordered_json answer;
  answer["speaker"] = copy.speaker;
  answer["size"] = copy.size;
  answer["model_size"] = copy.model_size;
  answer["duration_s"] = copy.duration_s;
  answer["rate_hz"] = rate_hz;
  answer["warnings"] = copy.warnings;
  answer["wav_base64"] = base64_text(wav_bytes(signal, rate_hz, SampleFormat::pcm16));
  // write_score gives text; parsing it again places the score in the answer as an object instead
  // of one long quoted string, with its keys in the order written.
  answer["score"] = nlohmann::ordered_json::parse(utterance::write_score(copy.score));
  answer["frames"] = frames_json(copy);
  return json_answer(answer);
}

// Analyses every preset of the speaker on each call to give its formants, so the cost grows with
// the number of presets. One Analysis is used for them all.
ApiAnswer WebApi::presets(std::string_view body) const {
  return answer([&] {
    const Json request = request_object(body);
    allow_only(request, {"speaker"});
    const std::string speaker = speaker_name(request);
    const utterance::SpeakerModel model = session_->speaker(speaker);
    const utterance::PresetTable presets = session_->presets(speaker);
    QuietContext quiet(model, shared_folders_);
    analysis::Analysis analysis(model.data_folders);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // File order rather than sorted, so a page can show the presets as their file lists them.
    for (const std::string& name : presets.names_in_file_order()) {
      const utterance::Preset p3cfg = find_preset(presets, name);
      // Default acoustic options, so the formants listed are those of the preset alone, without
      // any nasal area or other setting a request could add.
      const analysis::AnalysisResult result =
          run_analysis(analysis, analysis_input(AcousticOptions{}, p3cfg), false, quiet.context);
      nlohmann::ordered_json formants = nlohmann::ordered_json::array();
      for (const float frequency : result.formant_freqs)
        formants.push_back(static_cast<double>(frequency));
      list.push_back({{"name", name}, {"p3cfg", p3cfg}, {"formants_hz", formants}});
    }
    return json_answer(list);
  });
}

// Goes through available_ only, so a speaker left out at start is not offered, and each name
// listed is one that speaker_name accepts.
ApiAnswer WebApi::speakers() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const std::string& name : available_) {
    const utterance::SpeakerModel model = session_->speaker(name);
    list.push_back(
        {{"name", name},
         {"size", model.size},
         {"voice",
          {{"f0_start_hz", model.voice.f0_start_hz}, {"f0_end_hz", model.voice.f0_end_hz}}}});
  }
  return json_answer(list);
}

}  // namespace tractus::cli
