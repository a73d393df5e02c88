// The tractus command-line tool.
#include <unistd.h>

#include <iostream>

#include "app.hpp"
#include "output_file.hpp"

int main(int argc, char** argv) {
  // A Ctrl-C leaves no temporary file behind.
  tractus::cli::install_signal_cleanup();
  return tractus::cli::run_tractus(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
