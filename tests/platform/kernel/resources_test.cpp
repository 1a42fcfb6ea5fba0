// The configuration resource, RCDATA 50, found, loaded and locked.
#include "platform/kernel/resources.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/module.h"
#include "resources/config_slot.h"

namespace {

// Looks up the configuration resource by instance, number and type, then follows the handle to its
// size and bytes. The bytes come from the built-in slot unless an override is set, and an override
// of size 0 makes the resource absent. The override outlives a test, so the teardown clears it and
// the next test begins with the built-in bytes. The parameterized absent cases run on the same
// fixture.
class ResourcesTest : public ::testing::Test {
 protected:
  void TearDown() override { win::ClearConfigResourceOverride(); }
  const win::HINSTANCE instance = win::ProgramInstance();
};

TEST_F(ResourcesTest, ConfigurationReadsBackByteForByte) {
  const win::HRSRC found = win::FindResource(instance, 50, win::RT_RCDATA);
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const win::BYTE*>(win::LockResource(win::LoadResource(instance, found)));
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(win::SizeofResource(instance, found), resources::ConfigResourceSize());
  // Comparing zero bytes succeeds for any content, so the size has to be positive for the next
  // check to mean something.
  ASSERT_GT(resources::ConfigResourceSize(), 0u);
  EXPECT_EQ(std::memcmp(bytes, resources::ConfigResource(), resources::ConfigResourceSize()), 0);
}

struct AbsentCase {
  const char* description;
  bool ownInstance;
  win::UINT number;
  win::UINT type;
};
inline void PrintTo(const AbsentCase& c, std::ostream* os) { *os << c.description; }

// The parameter interface is added to the fixture on its own, since TestWithParam would bring in a
// second Test base class.
class AbsentResourceTest : public ResourcesTest, public ::testing::WithParamInterface<AbsentCase> {};

TEST_P(AbsentResourceTest, IsNotFound) {
  const AbsentCase& absent = GetParam();
  EXPECT_EQ(win::FindResource(absent.ownInstance ? instance : nullptr, absent.number, absent.type), nullptr);
}

// Each case departs in one respect from the request that succeeds, which is number 50, type 10
// (RT_RCDATA) and the program's own instance.
INSTANTIATE_TEST_SUITE_P(Requests, AbsentResourceTest,
                         ::testing::Values(AbsentCase{"another_number", true, 51, 10},
                                           AbsentCase{"number_0", true, 0, 10},
                                           AbsentCase{"string_type", true, 50, 6},
                                           AbsentCase{"dialog_type", true, 50, 5},
                                           AbsentCase{"no_instance", false, 50, 10}),
                         [](const auto& info) { return std::string(info.param.description); });

TEST_F(ResourcesTest, EmptySlotMeansNoConfiguration) {
  win::SetConfigResourceOverride(nullptr, 0);
  EXPECT_EQ(win::FindResource(instance, 50, win::RT_RCDATA), nullptr);
  const win::BYTE one = 7;
  // The pointer is valid here and only the size is 0, so the size alone is enough to make the
  // resource absent.
  win::SetConfigResourceOverride(&one, 0);
  EXPECT_EQ(win::FindResource(instance, 50, win::RT_RCDATA), nullptr);
}

TEST_F(ResourcesTest, OverrideIsFoundUntilCleared) {
  const win::BYTE config[] = {0x18, 0x00, 0x00, 0x00, 0x0A, 0x00};
  win::SetConfigResourceOverride(config, sizeof config);
  const win::HRSRC found = win::FindResource(instance, 50, win::RT_RCDATA);
  // The addresses are compared, not the contents: locking gives the override's own array, which
  // must therefore live as long as the override is in use.
  EXPECT_EQ(win::LockResource(win::LoadResource(instance, found)), config);
  EXPECT_EQ(win::SizeofResource(instance, found), sizeof config);

  win::ClearConfigResourceOverride();
  const win::HRSRC shipped = win::FindResource(instance, 50, win::RT_RCDATA);
  EXPECT_EQ(win::LockResource(win::LoadResource(instance, shipped)), resources::ConfigResource());
}

TEST_F(ResourcesTest, NullHandlesGiveNothing) {
  EXPECT_EQ(win::LoadResource(instance, nullptr), nullptr);
  EXPECT_EQ(win::LockResource(nullptr), nullptr);
  EXPECT_EQ(win::SizeofResource(instance, nullptr), 0u);
  // The inner lookup uses the proper instance, so the null result comes from the null instance
  // given to LoadResource.
  EXPECT_EQ(win::LoadResource(nullptr, win::FindResource(instance, 50, win::RT_RCDATA)), nullptr);
}

}  // namespace
