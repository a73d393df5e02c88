// The tool as a function: parses the command line, runs the command and
// returns the exit status.
#pragma once

#include <ostream>

namespace tractus::cli {

/// Runs `tractus` with its arguments; output to `out`, errors, warnings and
/// the progress bar to `err` (the bar only when `err_is_terminal`).
int run_tractus(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                bool err_is_terminal);

}  // namespace tractus::cli
