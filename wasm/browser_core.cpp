// The core in the browser: the analysis of the page and the speakers' data
// it needs, bound to JavaScript with embind. The data folder is built into
// the module (see wasm/CMakeLists.txt), so the module fetches nothing once
// instantiated and runs where there is no fetch at all (an AudioWorklet).
//
// From JavaScript (tractus_core.js is an ES module):
//   const module = await createTractusCore();
//   const core = new module.BrowserCore();
//   JSON.parse(core.speakers());        // as GET /api/speakers
//   JSON.parse(core.presets('child'));  // as GET /api/presets?speaker=child
//   const refusal = core.analyse('child', [1, 1, 0, 0], [7 parameters, nasal area]);
//   if (!refusal) core.result();        // typed views of the outputs
// The views of result() look into the module's memory: they hold until the
// next call, and the caller copies what it keeps.
#include "browser_core.hpp"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/input_policy.hpp"
#include "tractus/presets.hpp"
#include "tractus/score.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"

namespace tractus::browser {

namespace {

using emscripten::val;

// Where the module's file system holds the data folder: the male speaker's
// data/ with the other speakers under data/speakers/, as in the source tree.
const std::filesystem::path data_root = "/tractus";

// The analysis with the usual physical constants; the page sets the
// switches and the shape.
constexpr std::array<double, 5> page_phycons = analysis::default_phycons;

// The names of the presets in the order of their file, for the menu (the
// table itself answers by name).
std::vector<std::string> names_in_file_order(const std::vector<std::filesystem::path>& folders) {
  std::vector<std::string> names;
  const auto path = utterance::find_data_file(folders, utterance::presets_file);
  if (!path) return names;
  std::ifstream file(*path);
  std::ostringstream text;
  text << file.rdbuf();
  const auto document = nlohmann::ordered_json::parse(text.str());
  for (const auto& item : document.items()) names.push_back(item.key());
  return names;
}

}  // namespace

std::optional<std::string> read_numbers(const val& list, std::string_view name,
                                        std::span<double> values) {
  if (!list.isArray()) return std::string(name) + " must be a list of numbers";
  const auto count = list["length"].as<std::size_t>();
  if (auto problem = analysis::count_problem(name, count, values.size())) return problem;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const val element = list[k];
    if (!element.isNumber()) return std::string(name) + " must be a list of numbers";
    values[k] = element.as<double>();
  }
  return std::nullopt;
}

BrowserCore::BrowserCore() {
  for (const std::string_view name : utterance::speaker_names) {
    try {
      load_speaker(std::string(name));
    } catch (const std::exception& error) {
      messages_ += std::string(name) + ": " + error.what() + "\n";
    }
  }
}

std::string BrowserCore::speakers() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const std::string_view name : utterance::speaker_names) {
    const auto found = speakers_.find(name);
    if (found == speakers_.end()) continue;
    const utterance::SpeakerModel& model = found->second->model;
    list.push_back(
        {{"name", name},
         {"size", model.size},
         {"voice",
          {{"f0_start_hz", model.voice.f0_start_hz}, {"f0_end_hz", model.voice.f0_end_hz}}},
         {"voices", found->second->phonemes.voice_names()}});
  }
  return list.dump();
}

std::string BrowserCore::presets(const std::string& name) {
  SpeakerCore* speaker = find(name);
  if (speaker == nullptr) return nlohmann::json{{"error", unknown(name)}}.dump();
  try {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    analysis::AnalysisInput input{analysis::default_tractcfg, page_phycons, {}};
    analysis::AnalysisResult result;
    for (const std::string& preset : speaker->preset_names) {
      input.p3cfg = speaker->presets.find(preset);
      speaker->evaluator.evaluate(input, result);
      nlohmann::ordered_json formants = nlohmann::ordered_json::array();
      for (const float frequency : result.formant_freqs) {
        formants.push_back(static_cast<double>(frequency));
      }
      list.push_back({{"name", preset}, {"p3cfg", input.p3cfg}, {"formants_hz", formants}});
    }
    return list.dump();
  } catch (const std::exception& error) {
    return nlohmann::json{{"error", error.what()}}.dump();
  }
}

std::string BrowserCore::analyse(const std::string& name, const val& tractcfg, const val& p3cfg) {
  analysed_ = false;
  SpeakerCore* speaker = find(name);
  if (speaker == nullptr) return unknown(name);
  analysis::AnalysisInput input{{}, page_phycons, {}};
  for (const auto& problem : {read_numbers(tractcfg, "tractcfg", input.tractcfg),
                              read_numbers(p3cfg, "p3cfg", input.p3cfg)}) {
    if (problem) return *problem;
  }
  for (const auto& problem : {analysis::switches_problem("tractcfg", input.tractcfg),
                              analysis::parameters_problem("p3cfg", input.p3cfg)}) {
    if (problem) return *problem;
  }
  try {
    speaker->evaluator.evaluate(input, result_);
  } catch (const analysis::AnalysisError& refusal) {
    return refusal.explanation();
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& error) {
    return error.what();
  }
  lips_ = {result_.lip_half_width, result_.lip_half_height};
  analysed_ = true;
  return "";
}

val BrowserCore::result() const {
  if (!analysed_) return val::null();
  const auto floats = [](const auto& values) {
    return val(emscripten::typed_memory_view(values.size(), values.data()));
  };
  const auto pairs = [](const auto* first, std::size_t count) {
    return val(emscripten::typed_memory_view(2 * count, reinterpret_cast<const float*>(first)));
  };
  const auto points = static_cast<std::size_t>(
      std::clamp(result_.outline_point_count, 0, analysis::outline_capacity));
  val views = val::object();
  views.set("area_function", pairs(result_.area_function.data(), result_.area_function.size()));
  views.set("transfer_frequencies", floats(result_.scan_freqs));
  views.set("transfer_levels", floats(result_.levels));
  views.set("formants", floats(result_.formant_freqs));
  views.set("bandwidths", floats(result_.bandwidths));
  views.set("amplitudes", floats(result_.amplitudes));
  views.set("inner_outline", pairs(result_.inner_outline.data(), points));
  views.set("outer_outline", pairs(result_.outer_outline.data(), points));
  views.set("lips", floats(lips_));
  views.set("phycons", floats(page_phycons));
  return views;
}

const SpeakerCore* BrowserCore::speaker(const std::string& name) const {
  const auto found = speakers_.find(name);
  return found == speakers_.end() ? nullptr : found->second.get();
}

void BrowserCore::load_speaker(const std::string& name) {
  MessageLinesSink readers;
  utterance::SpeakerModel model = utterance::find_speaker(name, {data_root});
  analysis::AnalysisData data(model.data_folders, analysis::default_tractcfg, readers);
  auto speaker = std::make_unique<SpeakerCore>(std::move(model), std::move(data));
  speaker->presets = utterance::PresetTable::load(speaker->model.data_folders);
  speaker->preset_names = names_in_file_order(speaker->model.data_folders);
  // The phoneme table is shared: the speaker's folders first, then the
  // data folder.
  std::vector<std::filesystem::path> speech_folders = speaker->model.data_folders;
  speech_folders.push_back(data_root);
  speaker->phonemes = utterance::PhonemeTable::load(speech_folders);
  speaker->nasal_tract = utterance::load_nasal_tract(speaker->model.data_folders);
  messages_ += readers.text();
  speakers_.emplace(name, std::move(speaker));
}

SpeakerCore* BrowserCore::find(const std::string& name) {
  const auto found = speakers_.find(name);
  return found == speakers_.end() ? nullptr : found->second.get();
}

std::string BrowserCore::unknown(const std::string& name) const {
  std::string available;
  for (const auto& [known, speaker] : speakers_) {
    available += (available.empty() ? "" : ", ") + known;
  }
  return "speaker '" + name + "' is not in the module; available: " + available;
}

}  // namespace tractus::browser

EMSCRIPTEN_BINDINGS(tractus_browser_core) {
  emscripten::class_<tractus::browser::BrowserCore>("BrowserCore")
      .constructor<>()
      .function("messages", &tractus::browser::BrowserCore::messages)
      .function("speakers", &tractus::browser::BrowserCore::speakers)
      .function("presets", &tractus::browser::BrowserCore::presets)
      .function("analyse", &tractus::browser::BrowserCore::analyse)
      .function("result", &tractus::browser::BrowserCore::result);
}
