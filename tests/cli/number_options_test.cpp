// Number options take decimal numbers only, and whole-number ranges say so
// in words.
#include "number_options.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace tractus::cli {
namespace {

using ::testing::HasSubstr;

// Checks the spelling rule for numbers by itself and then as CLI11 applies it to options. The
// helper builds a small app with a list option and a counted option, parses a command line and
// returns the error text, so a test can look at the values and the message together.
TEST(IsDecimalNumber, TakesSignDigitsPointAndExponentOnly) {
  for (const char* text : {"0", "-1", "+2.5", ".5", "5.", "1e3", "-1.5E-07", "007"}) {
    EXPECT_TRUE(is_decimal_number(text)) << text;
  }
  // Several of these, such as 0x10, inf and -nan, are numbers to strtod, so a check built on
  // conversion alone would let them through. The others lack a digit or carry something extra.
  for (const char* text : {"", "-", ".", "e3", "1e", "1e+", "0x10", "0X1p3", "0b1", "0o17", "1_000",
                           "inf", "-nan", "1,5", " 1", "1 ", "1.2.3", "--1"}) {
    EXPECT_FALSE(is_decimal_number(text)) << text;
  }
}

// Parses `arguments` with a list option and a whole-number option; returns
// the error, empty when the parse went through.
std::string parse_error(std::vector<std::string> arguments, std::vector<double>& list, int& count) {
  CLI::App app;
  // The delimiter splits the word before the check runs, so the check sees one item at a time and
  // its message can quote just the bad one.
  app.add_option("--list", list)->delimiter(',')->check(decimal_number());
  app.add_option("--count", count)->check(whole_number_between(1, 1000, "the count"));
  // CLI11 skips the first word as the program's name. It must go in before the pointers are taken
  // below, because an insertion can move the strings they point to.
  arguments.insert(arguments.begin(), "app");
  std::vector<const char*> argv;
  for (const std::string& word : arguments) argv.push_back(word.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    return error.what();
  }
  return {};
}

TEST(NumberOptions, EveryItemIsCheckedAndRangesAreInWords) {
  std::vector<double> list;
  int count = 0;
  EXPECT_EQ(parse_error({"--list", "1,-2.5,3e2", "--count", "1000"}, list, count), "");
  EXPECT_EQ(list, (std::vector<double>{1, -2.5, 300}));
  EXPECT_EQ(count, 1000);
  EXPECT_THAT(parse_error({"--list", "1,0x10"}, list, count),
              HasSubstr("'0x10' is not a decimal number"));
  // 0 and 1001 lie just outside the range, while the last has twenty digits and fits no 64-bit
  // integer; all must give the same sentence and not a conversion error.
  for (const char* bad : {"0", "1001", "0x10", "2.5", "99999999999999999999"}) {
    EXPECT_THAT(parse_error({"--count", bad}, list, count),
                HasSubstr("the count must be a whole number from 1 to 1000"))
        << bad;
  }
}

}  // namespace
}  // namespace tractus::cli
