// How a command fails: a message for stderr and the exit status that tells
// scripts what went wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace tractus::cli {

/// Exit statuses of the tool, one per kind of failure.
enum class ExitCode : int {
  success = 0,
  internal_failure = 1,  ///< something the tool did not foresee
  bad_option = 2,        ///< an option or argument the tool cannot use
  bad_file = 3,          ///< an input file that cannot be read or parsed
  refused = 4,           ///< the analysis, synthesis or fit refused its input
  write_failed = 5,      ///< an output file could not be written
};

/// A failure of a command, with its exit status.
class CommandError : public std::runtime_error {
 public:
  CommandError(ExitCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  [[nodiscard]] ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

/// A file whose contents do not have the expected form; the message names
/// the place in the file.
class FileFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tractus::cli
