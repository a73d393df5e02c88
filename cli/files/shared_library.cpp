/*
 * Opens a library in the constructor, looks names up in it and closes it in the destructor, so
 * pointers obtained from it must not outlive the object.
 */
#include "shared_library.hpp"

#include <dlfcn.h>

namespace tractus::cli {

SharedLibrary::SharedLibrary(const char* file_name)
    : handle_(dlopen(file_name, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    problem_ = reason != nullptr ? reason : file_name;
  }
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  // Clears any earlier error, so that the reason read below belongs to this lookup.
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    const char* reason = dlerror();
    problem_ = reason != nullptr ? reason : name;
  }
  return address;
}

}  // namespace tractus::cli
