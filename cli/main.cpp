// The tractus command-line tool.
#include <unistd.h>

#include <iostream>

#include "app.hpp"

int main(int argc, char** argv) {
  return tractus::cli::run_tractus(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
