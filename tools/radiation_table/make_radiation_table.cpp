// make_radiation_table: writes the radiation impedance table of the analysis
// (data/specdata/rad_imp.dat) from the rigid-piston formulas.
#include <cstdio>
#include <string_view>

#include "radiation_impedance.hpp"

namespace {

// Turns one output path into a written table: the arguments are checked, write_radiation_table
// computes, encodes and stores the data, and the outcome becomes the exit status.
constexpr std::string_view usage_text =
    "Usage: make_radiation_table OUTPUT\n"
    "Writes the normalised radiation impedance of a rigid circular piston in an\n"
    "infinite baffle, R = 1 - J1(2ka)/ka and X = H1(2ka)/ka, at ka = 0.01, 0.02,\n"
    "..., 5.00 (500 points) to OUTPUT: float32 step, int32 count, the resistances,\n"
    "then the reactances, little-endian (8 + 8 * count bytes).\n"
    "The project's copy is data/specdata/rad_imp.dat.\n";

}  // namespace

int main(int argc, char** argv) {
  // Must precede the path handling, because a lone help flag also gives argc == 2 and would become
  // the output file name.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    // fputs needs a terminating null; data() has one here because the view spans a whole string
    // literal.
    std::fputs(usage_text.data(), stdout);
    return 0;
  }
  if (argc != 2) {
    std::fputs(usage_text.data(), stderr);
    return 2;
  }
  // The file is truncated on opening, so a failure while writing can leave it incomplete, with any
  // earlier table gone.
  if (!tractus::radiation_table::write_radiation_table(argv[1])) {
    std::fprintf(stderr, "make_radiation_table: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
