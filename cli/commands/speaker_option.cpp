// --speaker: which speaker's data folder, size and voice a command uses,
// with the library's errors turned into the tool's exit statuses.
#include <string>

#include "command_error.hpp"
#include "commands.hpp"

namespace tractus::cli {

CLI::Option* add_speaker_option(CLI::App& command, std::optional<std::string>& speaker_name) {
  std::string names;
  for (std::string_view name : utterance::speaker_names) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return command.add_option(
      "--speaker", speaker_name,
      "The speaker's model, presets and voice: " + names + " (default: male)");
}

utterance::SpeakerModel choose_speaker(const std::optional<std::string>& speaker_name,
                                       const std::vector<std::filesystem::path>& data_folders) {
  try {
    return speaker_name ? utterance::find_speaker(*speaker_name, data_folders)
                        : utterance::load_speaker(data_folders);
  } catch (const utterance::UnknownSpeaker& error) {
    throw CommandError(ExitCode::bad_option, error.what());
  } catch (const utterance::SpeakerFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  }
}

}  // namespace tractus::cli
