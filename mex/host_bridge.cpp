#include "host_bridge.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tractus::mex {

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
