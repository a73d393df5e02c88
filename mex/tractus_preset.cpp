// Host entry of the named articulatory settings:
//   NAMES = tractus_preset()        the preset names, a cell row
//   P3CFG = tractus_preset(NAME)    the 1x8 p3cfg vector of Zandrel
//   ... (..., 'speaker', SPEAKER)   the same for one of the speakers
// The presets are read by the core's preset reader at every call, from the
// current folder first and then from beside this MEX file, as Zandrel finds
// its data (a speaker's from its folder data/speakers/<name> found there);
// a name matches exactly or else ignoring letter case.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host_bridge.hpp"
#include "tractus/presets.hpp"
#include "tractus/speakers.hpp"

namespace {

namespace utterance = tractus::utterance;

constexpr const char* usage =
    "usage: NAMES = tractus_preset() or P3CFG = tractus_preset(NAME), either followed by "
    "'speaker', SPEAKER";

// The current folder by its full path, so that a message names the file
// wherever the session has moved to since. The male's presets are those of
// the folders themselves; another speaker's those of its own folder.
utterance::PresetTable load_presets(const std::optional<std::string>& speaker) {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) current.clear();
  const std::vector<std::filesystem::path> folders{current, tractus::mex::mex_file_folder()};
  if (!speaker) return utterance::PresetTable::load(folders);
  try {
    return utterance::PresetTable::load(utterance::find_speaker(*speaker, folders).data_folders);
  } catch (const utterance::UnknownSpeaker& unknown) {
    throw tractus::mex::BadArgument(unknown.what());
  }
}

mxArray* names_row(const std::vector<std::string>& names) {
  mxArray* row = mxCreateCellMatrix(1, static_cast<mwSize>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    mxSetCell(row, static_cast<mwIndex>(i), mxCreateString(names[i].c_str()));
  }
  return row;
}

mxArray* preset_row(const utterance::Preset& preset) {
  mxArray* row = mxCreateDoubleMatrix(1, static_cast<mwSize>(preset.size()), mxREAL);
  std::copy(preset.begin(), preset.end(), mxGetPr(row));
  return row;
}

// The name as text, or nothing when the input is not a row of characters;
// `what` names it in the refusal of a NUL.
bool read_name(const mxArray* input, std::string& name, std::string_view what) {
  if (!tractus::mex::is_text(input)) return false;
  name = tractus::mex::text_of(input, what);
  return true;
}

// The option name matches ignoring letter case, as the friendly functions'.
bool is_speaker_option(const mxArray* input) {
  std::string option;
  if (!read_name(input, option, "the option name")) return false;
  constexpr std::string_view speaker_option = "speaker";
  return std::equal(
      option.begin(), option.end(), speaker_option.begin(), speaker_option.end(),
      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Runs the call; returns the error message to end it with (the host puts
// the function's name before it), or an empty string.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs > 3 || nlhs > 1) return usage;
  // An even count lists the names; an odd one names a preset first.
  const bool wants_names = nrhs % 2 == 0;
  std::string name;
  if (!wants_names && !read_name(prhs[0], name, "the preset name")) {
    return "the preset name must be text (a character row such as 'AA')";
  }
  std::optional<std::string> speaker;
  if (nrhs >= 2) {
    const mxArray* const* option = prhs + (wants_names ? 0 : 1);
    if (!is_speaker_option(option[0])) {
      throw tractus::mex::BadArgument("the only option is 'speaker'; " + std::string(usage));
    }
    if (!read_name(option[1], speaker.emplace(), "the speaker")) {
      throw tractus::mex::BadArgument("the speaker must be text, a name such as 'female'");
    }
  }
  // The reader's errors (a malformed or missing file, an unknown name) end
  // the call with their message, through the catch-all.
  const utterance::PresetTable presets = load_presets(speaker);
  plhs[0] = wants_names ? names_row(presets.names()) : preset_row(presets.find(name));
  return {};
}

constexpr tractus::mex::ErrorIdentifiers identifiers{"tractus:presetFailed"};

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); }, &identifiers);
}
