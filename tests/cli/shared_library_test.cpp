// A library opened on first use: found, its functions called; missing, the
// reason told and no function handed out.
#include "shared_library.hpp"

#include <gtest/gtest.h>

namespace tractus::cli {
namespace {

TEST(SharedLibrary, GivesTheFunctionsOfALibraryItFinds) {
  SharedLibrary library("libm.so.6");
  ASSERT_TRUE(library.opened()) << library.problem();
  auto* square_root = library.function<double(double)>("sqrt");
  ASSERT_NE(square_root, nullptr);
  EXPECT_EQ(square_root(2.25), 1.5);
  EXPECT_EQ(library.function<double(double)>("no_such_function_in_libm"), nullptr);
  EXPECT_FALSE(library.problem().empty());
}

TEST(SharedLibrary, SaysWhyItFoundNoLibrary) {
  SharedLibrary library("libtractus-no-such-library.so.0");
  EXPECT_FALSE(library.opened());
  EXPECT_NE(library.problem().find("libtractus-no-such-library.so.0"), std::string::npos);
  EXPECT_EQ(library.function<void()>("anything"), nullptr);
}

}  // namespace
}  // namespace tractus::cli
