// The piston radiation impedance, its special functions and the table file:
// values against independent series, the physical limits, the byte layout,
// and the committed data/specdata/rad_imp.dat against a fresh run of the tool.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "radiation_impedance.hpp"

namespace tractus::radiation_table {
namespace {

constexpr double pi = 3.14159265358979323846;

// H1(x) = sum_k (-1)^k (x/2)^(2k+2) / (Gamma(k+3/2) Gamma(k+5/2)), accurate in
// double precision for the moderate x used here.
double struve_h1_series(double x) {
  double sum = 0.0;
  for (int k = 0; k < 80; ++k) {
    sum += ((k % 2 == 0) ? 1.0 : -1.0) * std::pow(x / 2.0, 2 * k + 2) /
           (std::tgamma(k + 1.5) * std::tgamma(k + 2.5));
  }
  return sum;
}

// Large-x form H1(x) = Y1(x) + (2/pi) (1 + 1/x^2 - 3/x^4 + 45/x^6 - ...).
double struve_h1_asymptotic(double x) {
  const double x2 = x * x;
  return std::cyl_neumann(1.0, x) +
         2.0 / pi * (1.0 + 1.0 / x2 - 3.0 / (x2 * x2) + 45.0 / (x2 * x2 * x2));
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t word_at(const std::string& bytes, std::size_t offset) {
  std::uint32_t word = 0;
  for (int i = 3; i >= 0; --i) {
    word = (word << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return word;
}

float float_at(const std::string& bytes, std::size_t offset) {
  return std::bit_cast<float>(word_at(bytes, offset));
}

TEST(StruveH1, MatchesPublishedValuesAndThePowerSeries) {
  EXPECT_NEAR(struve_h1(1.0), 0.198457336201944, 1e-12);
  EXPECT_NEAR(struve_h1(2.0), 0.646763728283562, 1e-12);
  for (double x : {0.001, 0.1, 0.5, 1.0, 2.0, 3.7, 5.0, 7.5, 10.0}) {
    EXPECT_NEAR(struve_h1(x), struve_h1_series(x), 1e-10) << "x = " << x;
  }
}

TEST(StruveH1, MatchesTheAsymptoticFormForLargeArguments) {
  for (double x : {40.0, 55.5, 80.0}) {
    EXPECT_NEAR(struve_h1(x), struve_h1_asymptotic(x), 1e-9) << "x = " << x;
  }
}

TEST(PistonImpedance, FollowsTheLowFrequencyLimits) {
  EXPECT_EQ(piston_resistance(0.0), 0.0);
  EXPECT_EQ(piston_reactance(0.0), 0.0);
  // Next terms: R = (ka)^2/2 (1 - (ka)^2/6), X = 8ka/(3 pi) (1 - 4(ka)^2/15).
  for (double ka : {0.001, 0.01, 0.05}) {
    const double tolerance = ka * ka / 3.0;
    EXPECT_NEAR(piston_resistance(ka) / (ka * ka / 2.0), 1.0, tolerance) << "ka = " << ka;
    EXPECT_NEAR(piston_reactance(ka) / (8.0 * ka / (3.0 * pi)), 1.0, tolerance) << "ka = " << ka;
  }
}

TEST(PistonImpedance, TendsToAPlaneWaveLoadAtHighFrequencies) {
  for (double ka : {20.0, 50.0, 200.0}) {
    // J1(2ka) and H1(2ka) - 2/pi both fall off like 1/sqrt(pi ka).
    const double envelope = 1.0 / std::sqrt(pi * ka);
    EXPECT_NEAR(piston_resistance(ka), 1.0, envelope / ka) << "ka = " << ka;
    EXPECT_NEAR(piston_reactance(ka) * ka, 2.0 / pi, envelope) << "ka = " << ka;
  }
  // The resistance overshoots 1 where J1(2ka) is at its first minimum.
  EXPECT_GT(piston_resistance(2.66), 1.12);
}

TEST(RadiationTableFile, HasTheLittleEndianLayout) {
  const RadiationTable table = make_radiation_table(0.5, 3);
  const std::string bytes = encode_radiation_table(table);
  ASSERT_EQ(bytes.size(), 8u + 8u * 3u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x00\x00\x00\x3f\x03\x00\x00\x00", 8));
  for (std::size_t k = 0; k < 3; ++k) {
    const double ka = 0.5 * static_cast<double>(k + 1);
    EXPECT_EQ(float_at(bytes, 8 + 4 * k), static_cast<float>(piston_resistance(ka))) << k;
    EXPECT_EQ(float_at(bytes, 20 + 4 * k), static_cast<float>(piston_reactance(ka))) << k;
  }
}

TEST(RadiationTableFile, EntriesSitAtMultiplesOfTheStoredStep) {
  // 0.01 is not a float32; entry k belongs to (k+1) times the float32 step.
  const RadiationTable table = make_radiation_table(0.01, 300);
  const double stored_step = static_cast<double>(0.01f);
  EXPECT_EQ(table.step, 0.01f);
  EXPECT_EQ(table.resistance[299], static_cast<float>(piston_resistance(300 * stored_step)));
  EXPECT_EQ(table.reactance[299], static_cast<float>(piston_reactance(300 * stored_step)));
}

TEST(RadiationTableFile, CommittedTableIsWhatTheToolWritesNow) {
  const std::filesystem::path committed =
      std::filesystem::path(TRACTUS_SOURCE_DIR) / "data" / "specdata" / "rad_imp.dat";
  // Written into the test's working directory (the build folder).
  const std::filesystem::path fresh = "rad_imp_regenerated.dat";
  const std::string command =
      std::string("\"") + MAKE_RADIATION_TABLE + "\" \"" + fresh.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string written = read_bytes(fresh);
  std::filesystem::remove(fresh);

  const std::string bytes = read_bytes(committed);
  ASSERT_EQ(bytes.size(), 8u + 8u * static_cast<std::size_t>(table_count));
  EXPECT_EQ(float_at(bytes, 0), static_cast<float>(table_step));
  EXPECT_EQ(static_cast<std::int32_t>(word_at(bytes, 4)), table_count);
  EXPECT_TRUE(bytes == written) << "data/specdata/rad_imp.dat is stale: regenerate it";

  // The table reaches past the largest ka of the analysis: a 20 cm^2
  // opening at 5000 Hz with c = 35000 cm/s.
  const double largest_ka = 2.0 * std::sqrt(20.0 * pi) * 5000.0 / 35000.0;
  EXPECT_GT(table_count * table_step, 2.0 * largest_ka);
}

TEST(MakeRadiationTableTool, AnswersHelpAndRefusesAMissingPath) {
  const std::string tool = std::string("\"") + MAKE_RADIATION_TABLE + "\"";
  EXPECT_EQ(std::system((tool + " --help > /dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + " 2> /dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + " /nonexistent-folder/rad_imp.dat 2> /dev/null").c_str()), 0);
}

}  // namespace
}  // namespace tractus::radiation_table
