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

}  // namespace tractus::mex
