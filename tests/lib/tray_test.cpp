// What the tray's menu items and clicks do.
#include <gtest/gtest.h>

#include "lib/tray.hpp"

namespace tickwell {
namespace {

TEST(TrayActions, MenuItemsByTheirIds) {
  EXPECT_EQ(tray_menu_action("open"), TrayAction::show_main);
  EXPECT_EQ(tray_menu_action("quit"), TrayAction::quit);
  // Ids are matched whole and by exact case: a capital letter, a trailing space or an empty id
  // gives no action. Streaming the id tells which one failed.
  for (const char* other : {"", "Open", "QUIT", "close", "open "}) {
    EXPECT_EQ(tray_menu_action(other), TrayAction::nothing) << other;
  }
}

TEST(TrayActions, OnlyTheLeftButtonReleasedShowsTheWindow) {
  struct Case {
    TrayClick click;
    TrayAction expected;
  };
  // Acting on the release alone makes one full click, a press and then a release, show the window
  // once instead of twice.
  const Case cases[] = {
      {{TrayButton::left, TrayButtonState::up}, TrayAction::show_main},
      {{TrayButton::left, TrayButtonState::down}, TrayAction::nothing},
      {{TrayButton::right, TrayButtonState::up}, TrayAction::nothing},
      {{TrayButton::right, TrayButtonState::down}, TrayAction::nothing},
      {{TrayButton::middle, TrayButtonState::up}, TrayAction::nothing},
  };
  for (const auto& c : cases) EXPECT_EQ(tray_click_action(c.click), c.expected);
}

}  // namespace
}  // namespace tickwell
