/*
 * Finds a speaker's data and reads its JSON description into a SpeakerModel. find_speaker checks
 * the name and chooses the data folders, load_speaker looks for the speaker file in them, and
 * parse_speaker checks and converts its text. A malformed file is reported as SpeakerFileError, a
 * name outside speaker_names as UnknownSpeaker. use_speaker_voice comes last and hands the
 * speaker's size, fold length and F0 to the speech settings.
 */
#include "tractus/speakers.hpp"

#include <cmath>
#include <optional>
#include <system_error>

#include "data_text.hpp"
#include "json_document.hpp"
#include "messages.hpp"
#include "tractus/input_file.hpp"
#include "tractus/presets.hpp"
#include "tractus/speech.hpp"

namespace tractus::utterance {

namespace fs = std::filesystem;

namespace {

// The number of `key` in `object` when it lies within least..most.
double number_within(const nlohmann::json& object, const char* key, double least, double most) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) {
    throw SpeakerFileError(std::string(messages::speaker_malformed));
  }
  const double value = found->get<double>();
  // Both bounds belong to the range: for 0.5..1.5, a value of 0.5 passes and 0.49 is refused.
  if (!std::isfinite(value) || value < least || value > most) {
    throw SpeakerFileError(std::string(messages::speaker_malformed));
  }
  return value;
}

}  // namespace

// The name, the size and all five voice numbers are required. A description may be absent but must
// be a string when given, and other keys are ignored.
SpeakerModel parse_speaker(std::string_view json_text) {
  nlohmann::json document;
  try {
    document = json::parse_document(json_text);
  } catch (const json::DocumentError& error) {
    throw SpeakerFileError(error.what());
  }
  if (!document.is_object() || !document.contains("name") || !document["name"].is_string() ||
      !document.contains("voice") || !document["voice"].is_object()) {
    throw SpeakerFileError(std::string(messages::speaker_malformed));
  }
  SpeakerModel speaker;
  speaker.name = document["name"].get<std::string>();
  if (const auto description = document.find("description"); description != document.end()) {
    if (!description->is_string()) {
      throw SpeakerFileError(std::string(messages::speaker_malformed));
    }
    speaker.description = description->get<std::string>();
  }
  speaker.size = number_within(document, "size", 0.5, 1.5);
  const nlohmann::json& voice = document["voice"];
  speaker.voice.f0_start_hz = number_within(voice, "f0_start_hz", 20, 1000);
  speaker.voice.f0_end_hz = number_within(voice, "f0_end_hz", 20, 1000);
  speaker.voice.vocal_fold_length = number_within(voice, "vocal_fold_length", 0.2, 1.5);
  speaker.voice.slow_area_cm2 = number_within(voice, "slow_area_cm2", 0, 1);
  speaker.voice.pulse_area_cm2 = number_within(voice, "pulse_area_cm2", 0, 1);
  return speaker;
}

// Without a speaker file in the folders the result is a default SpeakerModel, not an error.
SpeakerModel load_speaker(const std::vector<fs::path>& data_folders) {
  SpeakerModel speaker;
  if (const auto path = find_data_file(data_folders, speaker_file)) {
    std::string text;
    try {
      text = read_data_text(*path);
    } catch (const files::FileError& error) {
      throw SpeakerFileError(error.what());
    }
    try {
      speaker = parse_speaker(text);
    } catch (const SpeakerFileError& error) {
      // parse_speaker sees only text, so the path is added to its message here.
      throw SpeakerFileError(messages::in_file(path->string(), error.what()));
    }
  }
  // Set after parsing, because the parsed speaker replaces the whole object.
  speaker.data_folders = data_folders;
  return speaker;
}

SpeakerModel find_speaker(std::string_view name, const std::vector<fs::path>& data_folders) {
  bool known = false;
  std::string known_names;
  // The loop runs on after a match, since the message for an unknown name lists them all.
  for (std::string_view speaker_name : speaker_names) {
    known = known || speaker_name == name;
    if (!known_names.empty()) known_names += ", ";
    known_names += speaker_name;
  }
  if (!known) throw UnknownSpeaker(messages::unknown_speaker(name, known_names));
  // The first name stands for the data folders themselves; other names have a root of their own
  // inside one of them, and the first folder that holds it wins.
  if (name == speaker_names[0]) return load_speaker(data_folders);
  for (const fs::path& folder : data_folders) {
    const fs::path root = fs::path(folder) / "data" / "speakers" / name;
    // With an error code, a folder that cannot be examined counts as absent and the search goes on
    // instead of throwing.
    std::error_code error;
    if (fs::is_directory(root / "data", error)) return load_speaker({root});
  }
  throw SpeakerFileError(messages::speaker_not_found(name, folder_list(data_folders)));
}

void use_speaker_voice(const SpeakerModel& speaker, SpeechSettings& settings) {
  settings.speaker_size = speaker.size;
  settings.vocal_fold_length = speaker.voice.vocal_fold_length;
  settings.f0_start_hz = speaker.voice.f0_start_hz;
  settings.f0_end_hz = speaker.voice.f0_end_hz;
}

}  // namespace tractus::utterance
