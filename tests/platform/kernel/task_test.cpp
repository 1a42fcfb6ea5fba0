// The task start-up stand-ins, and the script that makes them fail for tests.
#include "platform/kernel/task.h"

#include <gtest/gtest.h>

#include "platform/kernel/module.h"

namespace {

// Runs the start-up calls in the program's order, InitTask, WaitEvent, then InitApp, and scripts
// their failures. The script outlives a test, so the teardown puts an empty one back.
class TaskTest : public ::testing::Test {
 protected:
  void TearDown() override { win::SetTaskStartScript({}); }
};

TEST_F(TaskTest, StartUpGivesInstanceStackLimitAndAStartEvent) {
  win::TaskStart start;
  ASSERT_NE(win::InitTask(start), 0);
  EXPECT_EQ(start.instance, win::ProgramInstance());
  EXPECT_EQ(start.stackLimit, win::kTaskStackLimit);
  EXPECT_LE(start.stackLimit + 256, 0xFFFF) << "the program's stack check passes";

  EXPECT_NE(win::WaitEvent(0), 0);
  // The first wait used up the start event.
  EXPECT_EQ(win::WaitEvent(0), 0) << "cleared, and no wait for another";
  EXPECT_NE(win::InitApp(start.instance), 0);
  EXPECT_EQ(win::InitApp(nullptr), 0);
}

TEST_F(TaskTest, ScriptedFailuresAndStackLimit) {
  win::SetTaskStartScript({.initTaskFails = true});
  win::TaskStart start;
  EXPECT_EQ(win::InitTask(start), 0);
  EXPECT_EQ(start.instance, nullptr) << "left unchanged";

  // The new script replaces the old one whole, so InitTask succeeds again. With this limit the
  // stack check would fail: 0xFF80 + 256 is 0x10080, above 0xFFFF.
  win::SetTaskStartScript({.initAppFails = true, .stackLimit = 0xFF80});
  ASSERT_NE(win::InitTask(start), 0);
  EXPECT_EQ(start.stackLimit, 0xFF80);
  EXPECT_EQ(win::InitApp(start.instance), 0);
}

}  // namespace
