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
#include "command_error.hpp"
#include "commands.hpp"
#include "data_folders.hpp"
#include "json_text.hpp"
#include "messages.hpp"
#include "score_file.hpp"
#include "sound_file.hpp"
#include "tractus/inversion.hpp"
#include "tractus/presets.hpp"
#include "tractus/speech.hpp"
#include "tractus/utterance.hpp"
#include "wav_bytes.hpp"

namespace tractus::cli {

namespace {

using Json = nlohmann::json;

// JSON is UTF-8; the charset named, no client guesses otherwise.
constexpr const char* json_type = "application/json; charset=utf-8";

// The peak of an answered signal, as `tractus synth` scales it.
constexpr float scaled_peak = 0.9f;

// The commands' shared pieces want streams; the API keeps their text apart
// from the answer.
struct QuietContext {
  std::ostringstream out;
  std::ostringstream err;
  CommandContext context;

  QuietContext(const utterance::SpeakerModel& speaker,
               const std::vector<std::filesystem::path>& shared_folders)
      : context{out, err, false, speaker.data_folders, speaker, shared_folders} {}
};

// Where the score's last breakpoint lies, ms.
double score_length_ms(const Score& score) {
  double length = 0.0;
  for (const auto* track : {&score.TAg0, &score.TAgP, &score.TF0}) {
    for (const Breakpoint& point : *track) length = std::max(length, point.time_ms);
  }
  for (const AreaBreakpoint& point : score.area_functions) length = std::max(length, point.time_ms);
  return length;
}

void require_short_enough(double length_ms) {
  if (length_ms > longest_synthesis_ms) {
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(), "the synthesis would last %.1f s; at most %.0f s",
                  length_ms / 1000.0, longest_synthesis_ms / 1000.0);
    throw BadRequest(text.data());
  }
}

ApiAnswer json_answer(const nlohmann::ordered_json& document) {
  return {200, json_type, document.dump()};
}

// The signal is scaled in place, so it is taken by value.
// cppcheck-suppress passedByValue
ApiAnswer wav_answer(std::vector<float> signal) {
  if (peak_of(signal) > 0.0f) normalise(signal, scaled_peak);
  return {200, "audio/wav", wav_bytes(signal, synthesis::output_rate_hz, SampleFormat::pcm16)};
}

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
  try {
    return work();
  } catch (const BadRequest& error) {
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

ApiAnswer refusal(int status, std::string_view message) {
  // A message may quote what the client sent (a key, a path, a parser's
  // "last read"), which need not be UTF-8: such bytes become U+FFFD.
  return {status, json_type,
          Json{{"error", message}}.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

WebApi::WebApi(std::vector<std::filesystem::path> data_folders)
    : shared_folders_(std::move(data_folders)) {
  for (const std::string_view name : utterance::speaker_names) {
    SpeakerData data;
    try {
      data.model = choose_speaker(std::string(name), shared_folders_);
      const QuietContext quiet(data.model, shared_folders_);
      data.presets = load_presets(quiet.context);
    } catch (const CommandError&) {
      // Without the male there is nothing to serve; another speaker's
      // folder may be missing.
      if (name == utterance::speaker_names[0]) throw;
      continue;
    }
    // The table answers by name; the menu lists the names in file order.
    if (const auto path =
            utterance::find_data_file(data.model.data_folders, utterance::presets_file)) {
      const auto document =
          nlohmann::ordered_json::parse(read_text_file(path->string(), files::FileKind::data));
      for (const auto& item : document.items()) data.preset_names.push_back(item.key());
    }
    speakers_.emplace(std::string(name), std::move(data));
  }
}

const WebApi::SpeakerData& WebApi::speaker(const Json& request) const {
  if (!request.contains("speaker")) return speakers_.find(utterance::speaker_names[0])->second;
  if (!request["speaker"].is_string()) throw BadRequest("'speaker' must be a name");
  const std::string name = request["speaker"].get<std::string>();
  if (const auto found = speakers_.find(name); found != speakers_.end()) return found->second;
  // An unknown name gets the tool's message, which lists the names.
  static_cast<void>(choose_speaker(name, shared_folders_));
  std::string available;
  for (const auto& known : speakers_) available += (available.empty() ? "" : ", ") + known.first;
  throw BadRequest("speaker '" + name + "' is not installed here; available: " + available);
}

namespace {

analysis::AnalysisInput shape_input(const Json& request, const utterance::PresetTable& presets) {
  if (!request.is_object()) throw BadRequest("a shape must be one JSON object");
  allow_only(request, {"preset", "parameters", "nasal_area", "tractcfg", "phycons"});
  const AcousticOptions acoustics = acoustic_options(request);
  std::array<double, 8> p3cfg{};
  const bool has_preset = request.contains("preset");
  const bool has_parameters = request.contains("parameters");
  if (has_preset == has_parameters) {
    throw BadRequest("give either 'preset' or 'parameters' (7 numbers)");
  }
  if (has_preset) {
    if (!request["preset"].is_string()) throw BadRequest("'preset' must be a name");
    p3cfg = find_preset(presets, request["preset"].get<std::string>());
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
    const SpeakerData& chosen = speaker(request);
    request.erase("speaker");
    const analysis::AnalysisInput input = shape_input(request, chosen.presets);
    QuietContext quiet(chosen.model, shared_folders_);
    analysis::Analysis analysis(chosen.model.data_folders);
    const analysis::AnalysisResult result = run_analysis(analysis, input, false, quiet.context);
    return json_answer(analysis_json(input, result));
  });
}

namespace {

// A phoneme text, spoken as `tractus say` speaks it.
Score spoken_text(const Json& request, const CommandContext& context) {
  allow_only(request, {"text", "voice", "tempo", "sections", "speaker"});
  if (!request["text"].is_string()) throw BadRequest("'text' must be a phoneme string");
  SayOptions options;
  if (request.contains("voice")) {
    if (!request["voice"].is_string()) throw BadRequest("'voice' must be a name");
    options.voice = request["voice"].get<std::string>();
  }
  if (request.contains("tempo")) options.tempo = finite_number(request["tempo"], "tempo");
  if (request.contains("sections")) {
    options.sections = whole_number(request["sections"], "sections", 1, 40);
  }
  const utterance::SpeechSettings settings = speech_settings(options, context.speaker);
  const std::string text = request["text"].get<std::string>();
  if (text.size() > most_text_bytes) {
    throw BadRequest("at most " + std::to_string(most_text_bytes) + " bytes of text");
  }
  Score score;
  try {
    utterance::Speaker speaker(speech_data_folders(context));
    score = speaker.score(text, settings);
  } catch (const std::invalid_argument& error) {
    throw BadRequest(error.what());
  }
  score.description = "tractus serve " + text;
  return score;
}

// A phoneme text or a list of shapes, spoken by the speaker of the context
// with the presets given.
Score utterance(const Json& request, const utterance::PresetTable& presets,
                CommandContext& context) {
  if (request.contains("text")) return spoken_text(request, context);
  allow_only(request, {"shapes", "vowel_ms", "transition_ms", "sections", "speaker"});
  if (!request.contains("shapes") || !request["shapes"].is_array() || request["shapes"].empty()) {
    throw BadRequest("'shapes' must be a list of one or more shapes");
  }
  utterance::UtteranceSettings settings;
  if (request.contains("vowel_ms"))
    settings.vowel_ms = finite_number(request["vowel_ms"], "vowel_ms");
  if (request.contains("transition_ms")) {
    settings.transition_ms = finite_number(request["transition_ms"], "transition_ms");
  }
  if (request.contains("sections")) {
    settings.sections = whole_number(request["sections"], "sections", 1, 40);
  }
  const Json& shapes = request["shapes"];
  if (shapes.size() > most_shapes) {
    throw BadRequest("at most " + std::to_string(most_shapes) + " shapes in one request");
  }
  // Refused before any work is done.
  require_short_enough(static_cast<double>(shapes.size()) * settings.vowel_ms);

  std::vector<analysis::AnalysisInput> inputs;
  inputs.reserve(shapes.size());
  for (const Json& shape : shapes) inputs.push_back(shape_input(shape, presets));
  analysis::Analysis analysis(context.data_folders);
  std::vector<utterance::VowelShape> vowels;
  vowels.reserve(inputs.size());
  for (const auto& input : inputs) {
    vowels.push_back(run_analysis(analysis, input, false, context).area_function);
  }
  Score score;
  try {
    score = utterance::build_utterance_score(vowels, settings);
  } catch (const std::invalid_argument& error) {
    throw BadRequest(error.what());
  }
  score.description = "tractus serve";
  return score;
}

}  // namespace

ApiAnswer WebApi::say(std::string_view body) const {
  return answer([&] {
    const Json request = request_object(body);
    const SpeakerData& chosen = speaker(request);
    QuietContext quiet(chosen.model, shared_folders_);
    const Score score = utterance(request, chosen.presets, quiet.context);
    require_short_enough(score_length_ms(score));
    return wav_answer(synthesise_score(score, synthesis::output_rate_hz, quiet.context));
  });
}

ApiAnswer WebApi::score(std::string_view body) const {
  return answer([&] {
    const Json request = request_object(body);
    const SpeakerData& chosen = speaker(request);
    QuietContext quiet(chosen.model, shared_folders_);
    const Score score = utterance(request, chosen.presets, quiet.context);
    return ApiAnswer{200, json_type, score_to_json(score)};
  });
}

ApiAnswer WebApi::synth(std::string_view body) const {
  return answer([&] {
    const Score score = parse_score(body);
    require_short_enough(score_length_ms(score));
    QuietContext quiet(speaker(Json::object()).model, shared_folders_);
    return wav_answer(synthesise_score(score, synthesis::output_rate_hz, quiet.context));
  });
}

ApiAnswer WebApi::fit(std::string_view body) const {
  return answer([&] {
    const Json request = request_object(body);
    allow_only(request, {"formants", "starts", "nasal_area", "tractcfg", "phycons", "speaker"});
    const SpeakerData& chosen = speaker(request);
    if (!request.contains("formants")) throw BadRequest("'formants' (F1, F2, F3 in Hz) is missing");
    const std::vector<double> formants = finite_numbers(request["formants"], "formants", 3);
    FitOptions options;
    options.acoustics = acoustic_options(request);
    if (request.contains("starts")) {
      options.starts = whole_number(request["starts"], "starts", 1, most_fit_starts);
    }
    const QuietContext quiet(chosen.model, shared_folders_);
    const inversion::FitSettings settings = fit_settings(options, quiet.context);
    try {
      return json_answer(
          fit_json(inversion::fit_formants(chosen.model.data_folders,
                                           {formants[0], formants[1], formants[2]}, settings),
                   settings.speaker_size));
    } catch (const std::invalid_argument& refused) {
      return refusal(422, messages::fit_refused(refused.what()));
    } catch (const analysis::AnalysisError& refused) {
      return refusal(422, messages::analysis_refused(refused.what()));
    }
  });
}

ApiAnswer WebApi::presets(std::string_view body) const {
  return answer([&] {
    const Json request = request_object(body);
    allow_only(request, {"speaker"});
    const SpeakerData& chosen = speaker(request);
    QuietContext quiet(chosen.model, shared_folders_);
    analysis::Analysis analysis(chosen.model.data_folders);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const std::string& name : chosen.preset_names) {
      const utterance::Preset p3cfg = find_preset(chosen.presets, name);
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

ApiAnswer WebApi::speakers() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const std::string_view name : utterance::speaker_names) {
    const auto found = speakers_.find(name);
    if (found == speakers_.end()) continue;
    const utterance::SpeakerModel& model = found->second.model;
    list.push_back(
        {{"name", name},
         {"size", model.size},
         {"voice",
          {{"f0_start_hz", model.voice.f0_start_hz}, {"f0_end_hz", model.voice.f0_end_hz}}}});
  }
  return json_answer(list);
}

}  // namespace tractus::cli
