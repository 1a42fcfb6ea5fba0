// The stub's small sscanf: what curses asks of it read as the C library reads it, and
// whatever it does not know read no further.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

extern "C" int __isoc99_sscanf(const char* input, const char* format, ...);

namespace {

struct ScanCase {
  const char* what;
  const char* input;
  const char* format;
  int result;
  int first;
  int second;
};

class CursesScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(CursesScanTest, ReadsWhatItKnowsAndStopsAtTheRest) {
  const ScanCase& c = GetParam();
  int first = -100;
  int second = -100;
  EXPECT_EQ(__isoc99_sscanf(c.input, c.format, &first, &second), c.result) << c.what;
  EXPECT_EQ(first, c.first) << c.what;
  EXPECT_EQ(second, c.second) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CursesScanTest,
    ::testing::Values(ScanCase{"a pair", "12,34", "%d,%d", 2, 12, 34},
                      ScanCase{"signs and spaces", " -5 , +7", "%d , %d", 2, -5, 7},
                      ScanCase{"default colours", "-1,-1", "%d,%d", 2, -1, -1},
                      ScanCase{"the second missing", "12", "%d,%d", 1, 12, -100},
                      ScanCase{"the separator wrong", "12;34", "%d,%d", 1, 12, -100},
                      ScanCase{"no number", "x,3", "%d,%d", 0, -100, -100},
                      ScanCase{"nothing at all", "", "%d,%d", EOF, -100, -100},
                      ScanCase{"only spaces", "   ", "%d", EOF, -100, -100},
                      ScanCase{"too large", "99999999999,-99999999999", "%d,%d", 2, INT_MAX, INT_MIN},
                      ScanCase{"a percent sign", "50%,3", "%d%%,%d", 2, 50, 3},
                      ScanCase{"a directive it does not know", "7 word", "%d %s", 1, 7, -100}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
