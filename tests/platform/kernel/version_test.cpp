// The Windows version that the platform reports, and the setting that changes it.
#include "platform/kernel/version.h"

#include <gtest/gtest.h>

#include "tests/platform/kernel/host_state.h"
#include "tests/support/scratch.h"

namespace {

// Each row pairs a value of VARKSTONE_WINVER with the version word and the readability expected
// from it. The parameterised test puts the setting in place through its ScopedEnvironment, then
// asks GetVersion and VersionSettingReadable about it. A separate test changes the variable
// between two calls in one process, so a version remembered from the first call would fail it.
struct VersionCase {
  const char* setting;  // null: not set
  win::DWORD version;
  bool readable = false;  // a program starts with it; only an unset or empty one otherwise
};
// gtest prints a failing parameter through this overload; the null check is needed because
// streaming a null char pointer is undefined.
inline void PrintTo(const VersionCase& c, std::ostream* os) { *os << (c.setting ? c.setting : "(unset)"); }

class VersionTest : public ::testing::TestWithParam<VersionCase> {
 protected:
  ScopedEnvironment environment;
};

TEST_P(VersionTest, ReportsMajorInLowByte) {
  if (GetParam().setting == nullptr) {
    environment.Unset("VARKSTONE_WINVER");
  } else {
    environment.Set("VARKSTONE_WINVER", GetParam().setting);
  }
  EXPECT_EQ(win::GetVersion(), GetParam().version);
  // Unset and empty rows leave readable false yet expect true; null is tested first, so it is not
  // dereferenced.
  const bool empty = GetParam().setting == nullptr || *GetParam().setting == '\0';
  EXPECT_EQ(win::VersionSettingReadable(), GetParam().readable || empty);
}

// The minor version sits in the second byte: 0x5F is 95. A lone minor digit counts tenths, so
// "3.1" gives 0x0A, as "3.10" does.
constexpr win::DWORD kDefault = 0x5F03;  // 3.95

INSTANTIATE_TEST_SUITE_P(
    Settings, VersionTest,
    ::testing::Values(VersionCase{nullptr, kDefault}, VersionCase{"3.95", 0x5F03, true},
                      VersionCase{"3.10", 0x0A03, true}, VersionCase{"3.1", 0x0A03, true},
                      VersionCase{"3.11", 0x0B03, true}, VersionCase{"4.0", 0x0004, true},
                      VersionCase{"4", 0x0004, true}, VersionCase{"10.25", 0x190A, true},
                      // malformed: the default
                      VersionCase{"", kDefault}, VersionCase{"abc", kDefault},
                      VersionCase{"3.", kDefault}, VersionCase{".5", kDefault},
                      VersionCase{"3.100", kDefault}, VersionCase{"3.9x", kDefault},
                      VersionCase{" 3.10", kDefault}, VersionCase{"-3.1", kDefault},
                      VersionCase{"0.5", kDefault}, VersionCase{"256.0", kDefault},
                      VersionCase{"3,10", kDefault}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
      // gtest needs unique names; the index keeps them so even if two settings give the same text.
      return std::to_string(info.index) + "_" + CaseName(info.param.setting ? info.param.setting : "unset");
    });

TEST(VersionSettingTest, IsReadAtEveryCall) {
  ScopedEnvironment environment;
  environment.Set("VARKSTONE_WINVER", "3.10");
  EXPECT_EQ(win::GetVersion() & 0xFFFF, 0x0A03u);
  environment.Unset("VARKSTONE_WINVER");
  EXPECT_EQ(win::GetVersion() & 0xFFFF, 0x5F03u);
}

}  // namespace
