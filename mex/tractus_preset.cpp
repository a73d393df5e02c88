// Host entry of the named articulatory settings:
//   NAMES = tractus_preset()        the preset names, a cell row
//   P3CFG = tractus_preset(NAME)    the 1x8 p3cfg vector of Zandrel
// The presets are read by the core's preset reader at every call, from the
// current folder first and then from beside this MEX file, as Zandrel finds
// its data; a name matches exactly or else ignoring letter case.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host_bridge.hpp"
#include "tractus/presets.hpp"

namespace {

namespace utterance = tractus::utterance;

// The current folder by its full path, so that a message names the file
// wherever the session has moved to since.
utterance::PresetTable load_presets() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) current.clear();
  return utterance::PresetTable::load({current, tractus::mex::mex_file_folder()});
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

// The name as text, or nothing when the input is not a row of characters.
bool read_name(const mxArray* input, std::string& name) {
  if (!mxIsChar(input) || mxGetNumberOfDimensions(input) != 2 || mxGetM(input) > 1) return false;
  char* text = mxArrayToString(input);
  if (text == nullptr) return false;
  name = text;
  mxFree(text);
  return true;
}

// Runs the call; returns the error message to end it with (the host puts
// the function's name before it), or an empty string.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs > 1 || nlhs > 1) {
    return "usage: NAMES = tractus_preset() or P3CFG = tractus_preset(NAME)";
  }
  std::string name;
  if (nrhs == 1 && !read_name(prhs[0], name)) {
    return "the preset name must be text (a character row such as 'AA')";
  }
  // The reader's errors (a malformed or missing file, an unknown name) end
  // the call with their message, through the catch-all.
  const utterance::PresetTable presets = load_presets();
  plhs[0] = nrhs == 0 ? names_row(presets.names()) : preset_row(presets.find(name));
  return {};
}

}  // namespace

TRACTUS_MEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  tractus::mex::run_host_call([&] { return run(nlhs, plhs, nrhs, prhs); });
}
