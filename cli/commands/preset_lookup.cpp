// The presets of the data folders for analyse and say, with the library's
// errors turned into the tool's exit statuses.
#include "command_error.hpp"
#include "commands.hpp"

namespace tractus::cli {

utterance::PresetTable load_presets(const CommandContext& context) {
  try {
    return utterance::PresetTable::load(context.data_folders);
  } catch (const utterance::PresetsFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  }
}

utterance::Preset find_preset(const utterance::PresetTable& presets, std::string_view name) {
  try {
    return presets.find(name);
  } catch (const utterance::UnknownPreset& error) {
    throw CommandError(ExitCode::bad_option, error.what());
  }
}

}  // namespace tractus::cli
