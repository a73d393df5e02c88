// Nasal tract file, radiation table and its lookup.
#include "data_files.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace tractus::analysis {
namespace {

// The first token is a label and is skipped whatever characters it holds; then come the count, one
// length shared by all sections, and the areas. The reader returns a reason on failure, so an
// empty optional means success. The trailing 99 shows that tokens after the promised areas are
// ignored.
TEST(NasalTractFile, ReadsTokensAcrossAnyLineBreaks) {
  for (const char* text : {"Nose_tract 3 1.0 0.5 1.2 2.0\n", "label\n3\n\n1.0 0.5\n1.2\n 2.0 99",
                           "#$%&() 3 1.0 0.5 1.2 2.0"}) {
    std::vector<TubeSection> sections;
    ASSERT_FALSE(read_nasal_tract_file(text, sections).has_value()) << text;
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_FLOAT_EQ(sections[0].area, 0.5f);
    EXPECT_FLOAT_EQ(sections[1].area, 1.2f);
    EXPECT_FLOAT_EQ(sections[2].area, 2.0f);
    for (const auto& s : sections) EXPECT_FLOAT_EQ(s.length, 1.0f);
  }
}

TEST(NasalTractFile, MalformedFilesGiveAReasonAndNoSections) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The number in "area 2" counts from 1: in "1 two 3" the second area is the bad one. The row
  // with 11 promises more areas than the three it has.
  const Case cases[] = {
      {"", "empty"},
      {"label 0 1.0", "below 1"},
      {"label -3 1.0 1 2 3", "below 1"},
      {"label three 1.0", "not an integer"},
      {"label 3 long 1 2 3", "length is not a number"},
      {"label 11 1.0 1 2 3", "fewer than 11 areas"},
      {"label 3 1.0 1 two 3", "area 2 is not a number"},
  };
  for (const Case& c : cases) {
    // Starts with one section in place, so the final check proves that a failed read empties the
    // vector rather than leaving old data in it.
    std::vector<TubeSection> sections{{1.0f, 1.0f}};
    const auto reason = read_nasal_tract_file(c.text, sections);
    ASSERT_TRUE(reason.has_value()) << c.text;
    EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
    EXPECT_TRUE(sections.empty());
  }
}

// Builds a file image: step, count, then the values, as 4-byte words with the lowest byte first on
// any host, so a count of 2 becomes 02 00 00 00. The count is not derived from `values`, which
// lets a test promise more or fewer numbers than it writes.
std::string table_bytes(float step, std::int32_t count, const std::vector<float>& values) {
  std::string bytes;
  const auto put = [&bytes](std::uint32_t word) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((word >> (8 * b)) & 0xFF));
  };
  put(std::bit_cast<std::uint32_t>(step));
  put(static_cast<std::uint32_t>(count));
  for (float v : values) put(std::bit_cast<std::uint32_t>(v));
  return bytes;
}

TEST(RadiationTable, ReadsLittleEndianAndRefusesShortFiles) {
  RadiationTable table;
  // With a count of 2 the first two values are resistances and the next two reactances; the fifth,
  // 77, is surplus and ignored.
  ASSERT_FALSE(read_radiation_table(table_bytes(0.5f, 2, {1, 2, -3, -4, 77}), table));
  EXPECT_EQ(table.count, 2);
  EXPECT_FLOAT_EQ(table.step, 0.5f);
  EXPECT_FLOAT_EQ(table.resistance[1], 2.0f);
  EXPECT_FLOAT_EQ(table.reactance[0], -3.0f);
  // A count of 3 needs 8 + 2 * 3 * 4 = 32 bytes, but five values make only 28. The first row meets
  // the table filled above, so it shows that a refusal clears earlier contents.
  const struct {
    std::string bytes;
    const char* reason;
  } bad[] = {{"1234567", "8-byte head"},
             {table_bytes(0.5f, 0, {}), "below 1"},
             {table_bytes(0.5f, 3, {1, 2, 3, 4, 5}), "shorter than the 32 bytes"},
             {table_bytes(0.0f, 1, {1, 2}), "not a positive"}};
  for (const auto& c : bad) {
    const auto reason = read_radiation_table(c.bytes, table);
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
    EXPECT_EQ(table.count, 0);
    EXPECT_TRUE(table.resistance.empty());
  }
}

TEST(RadiationTable, LookupInterpolatesFromTheImplicitOrigin) {
  RadiationTable table;
  ASSERT_FALSE(read_radiation_table(table_bytes(0.25f, 4, {1, 2, 3, 4, -1, -2, -3, -4}), table));
  struct Case {
    float ka, r, x;
  };
  // Entry i belongs to ka = (i + 1) * step, and zero at ka = 0 is implied. So 0.125 is halfway
  // from the origin to the first entry, and 0.625 lies between 2 at 0.5 and 3 at 0.75, giving 2.5.
  // Beyond 1.0 the last entry holds, and a negative ka gives zero.
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f},  {0.125f, 0.5f, -0.5f}, {0.25f, 1.0f, -1.0f},
      {0.5f, 2.0f, -2.0f}, {0.75f, 3.0f, -3.0f},  {0.625f, 2.5f, -2.5f},
      {1.0f, 4.0f, -4.0f}, {7.0f, 4.0f, -4.0f},   {-1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const ComplexF value = radiation_table_lookup(table, c.ka);
    EXPECT_FLOAT_EQ(value.re, c.r) << c.ka;
    EXPECT_FLOAT_EQ(value.im, c.x) << c.ka;
  }
  const ComplexF empty = radiation_table_lookup(RadiationTable{}, 0.3f);
  EXPECT_EQ(empty.re, 0.0f);
  EXPECT_EQ(empty.im, 0.0f);
}

}  // namespace
}  // namespace tractus::analysis
