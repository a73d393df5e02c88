#include "host_bridge.hpp"

#include "tractus/argument_text.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tractus::mex {

std::string text_of(const mxArray* value, std::string_view name) {
  // The characters are checked as the host holds them, one element each,
  // before the conversion, whose C string ends at the first NUL.
  const mxChar* characters = mxGetChars(value);
  const std::size_t count = mxGetNumberOfElements(value);
  for (std::size_t i = 0; i < count && characters != nullptr; ++i) {
    if (characters[i] == 0) {
      throw BadArgument(files::nul_character_refusal(name, i + 1));
    }
  }
  char* converted = mxArrayToString(value);
  if (converted == nullptr) throw BadArgument(std::string(name) + " must be text");
  std::string text(converted);
  mxFree(converted);
  return text;
}

std::string text_file_of(const mxArray* path, files::FileKind kind, std::string_view name) {
  if (!is_text(path)) throw BadArgument(std::string(name) + " must be a file name (text)");
  return files::read_text_file(text_of(path, name), kind);
}

std::filesystem::path mex_file_folder() {
  // Any function of this shared object identifies the file it was loaded from.
  const void* address = reinterpret_cast<const void*>(&mex_file_folder);
#if defined(_WIN32)
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    return {};
  }
  wchar_t file_name[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, file_name, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return {};
  return std::filesystem::path(file_name).parent_path();
#else
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code error;
  const auto file = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::filesystem::path(info.dli_fname).parent_path() : file.parent_path();
#endif
}

#if defined(octave_mex_h)
void stop_if_interrupted() {
  if (octave_signal_caught == 0) return;
  try {
    // Octave answers its pending signals here: a termination signal saves
    // the workspace if so configured and throws its exit exception, an
    // interrupt throws its interrupt exception.
    octave_quit();
  } catch (const octave::interrupt_exception&) {
    // The call ends with an ordinary error, which try/catch can handle,
    // instead of Octave's interrupt. Octave must then no longer count an
    // interrupt in progress, or it could ignore the next Ctrl-C; its error
    // handling clears the count as well, but this does not rely on it.
    octave_interrupt_state = 0;
    throw Interrupted{};
  }
}
#else
void stop_if_interrupted() {}
#endif

}  // namespace tractus::mex
