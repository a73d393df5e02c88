// A shared library opened when a command first needs it, so that the tool
// starts without the libraries only some commands use.
#pragma once

#include <string>

namespace tractus::cli {

class SharedLibrary {
 public:
  /// Opens the library of that file name (its soname); `opened()` says
  /// whether it was found, `problem()` why not.
  explicit SharedLibrary(const char* file_name);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  [[nodiscard]] bool opened() const { return handle_ != nullptr; }
  [[nodiscard]] const std::string& problem() const { return problem_; }

  /// The function of that name as a pointer of type Function, or nullptr
  /// (and the reason in `problem()`).
  template <class Function>
  [[nodiscard]] Function* function(const char* name) {
    // NOLINTNEXTLINE(*-reinterpret-cast): a symbol's address is its function
    return reinterpret_cast<Function*>(symbol(name));
  }

 private:
  void* symbol(const char* name);

  void* handle_ = nullptr;
  std::string problem_;
};

}  // namespace tractus::cli
