// The strtod form of read_decimal, which the browser build's C++ library
// uses, reads what std::from_chars reads: the same value, bit for bit, the
// same end and the same error, for floats and doubles. The snprintf form of
// write_decimal writes what std::to_chars writes, or a text that reads back
// the same.
#include "decimal_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tractus {
namespace {

template <class Number>
void expect_as_from_chars(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  Number expected{-7};
  Number read{-7};
  const auto wanted = std::from_chars(first, last, expected);
  const auto got = read_decimal_through_strtod(first, last, read);
  EXPECT_EQ(got.ec, wanted.ec) << '"' << text << '"';
  EXPECT_EQ(got.ptr - first, wanted.ptr - first) << '"' << text << '"';
  using Bits = std::conditional_t<sizeof(Number) == 4, std::uint32_t, std::uint64_t>;
  if (wanted.ec == std::errc{}) {
    EXPECT_EQ(std::bit_cast<Bits>(read), std::bit_cast<Bits>(expected)) << '"' << text << '"';
  } else {
    EXPECT_EQ(read, Number{-7}) << '"' << text << "\": a refused number leaves the value";
  }
}

TEST(DecimalTextTest, StrtodFormReadsAsFromChars) {
  const char* const texts[] = {// Numbers of the data files, and their neighbours in rounding.
                               "0", "-0", "1", "17.5", "0.00114", "35000", "1.5e+05", "3.0e-1",
                               "-2.62", ".5", "5.", "0.1", "0.30000000000000004", "3.4028235e38",
                               "1.17549435e-38", "123456789012345678901234",
                               "2.7182818284590452353602874713527",
                               // Where a number ends: text after it, an exponent without digits, a
                               // hexadecimal prefix that from_chars does not take.
                               "1.25 2.5", "7,5", "1e", "1e+", "2E3x", "0x10", "-0x1p3", "12abc",
                               // Named values.
                               "inf", "-inf", "infinity", "INF", "nan", "-nan", "NaN",
                               // Refused: nothing numeric, a sign alone, a leading '+' or space.
                               "", "-", ".", "e5", "+1", " 1", "x", "--1",
                               // Beyond the range of a float, or of both types.
                               "1e39", "-1e39", "1e309", "1e-400"};
  for (const char* text : texts) {
    expect_as_from_chars<float>(text);
    expect_as_from_chars<double>(text);
  }
}

TEST(DecimalTextTest, SnprintfFormWritesTheShortestTextThatReadsBack) {
  for (const double value : {0.0, -0.0, 1.0, 17.5, 0.00114, 0.1, 0.30000000000000004, 1e-300,
                             5e-324, 1.7976931348623157e308, 123456789.0, 2.0 / 3.0, -1e21}) {
    const std::string written = write_decimal_through_snprintf(value);
    std::array<char, 32> shortest{};
    const auto end = std::to_chars(shortest.data(), shortest.data() + shortest.size(), value).ptr;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(written.c_str(), nullptr)),
              std::bit_cast<std::uint64_t>(value))
        << written;
    // As short as the shortest form, which may spell its exponent otherwise.
    EXPECT_LE(written.find_first_of("eE") == std::string::npos ? written.size()
                                                               : written.find_first_of("eE"),
              static_cast<std::size_t>(end - shortest.data()))
        << written;
  }
}

TEST(DecimalTextTest, SignificantDigitsWriteAsPercentG) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  for (const Case& c :
       {Case{0.05, 6, "0.05"}, Case{60.0, 6, "60"}, Case{-12.5, 6, "-12.5"},
        Case{1234567.0, 6, "1.23457e+06"}, Case{2.0 / 3.0, 6, "0.666667"}, Case{1.23456, 3, "1.23"},
        Case{0.000123456, 3, "0.000123"}, Case{98765.0, 3, "9.88e+04"}}) {
    EXPECT_EQ(write_significant_digits(c.value, c.digits), c.text) << c.value;
  }
  EXPECT_EQ(write_significant_digits(2.0 / 3.0), "0.666667");
}

}  // namespace
}  // namespace tractus
