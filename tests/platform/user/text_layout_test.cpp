// Texts in character cells: one cell for each character, however many bytes it takes.
#include "platform/user/internal/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextLayoutTest, LinesAndTabStopsCountCharactersNotBytes) {
  EXPECT_EQ(win::user::WrapText("Über café déjà vu", 10), (std::vector<std::string>{"Über café", "déjà vu"}));
  EXPECT_EQ(win::user::WrapText("ÄÄÄÄÄÄÄ", 3), (std::vector<std::string>{"ÄÄÄ", "ÄÄÄ", "Ä"}));
  EXPECT_EQ(win::user::WrapText("caf\xE9 ok", 7), (std::vector<std::string>{"caf\xE9 ok"}));
  EXPECT_EQ(win::user::ExpandTabs("né\t1", 4), "né  1");
  EXPECT_EQ(win::user::ExpandTabs("✓\t–", 2), "✓ –");
}

}  // namespace
