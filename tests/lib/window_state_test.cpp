// The window-state file: reading rules, its written form, and where a window
// opens given what was saved and the monitors of this run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/window_state.hpp"

namespace tickwell {
namespace {

// The six numbers all differ, so a value read into the wrong member, such as prev_x into x, makes
// the comparison fail.
constexpr const char* kMainEntry =
    R"({"main":{"width":1000,"height":700,"x":50,"y":60,"prev_x":40,"prev_y":30,)"
    R"("maximized":false,"visible":false,"decorated":true,"fullscreen":false}})";

TEST(WindowStateFile, ReadsEveryFieldOfAnEntry) {
  const auto states = parse_window_states(kMainEntry);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states.at("main"), (WindowState{.width = 1000, .height = 700, .x = 50, .y = 60, .prev_x = 40,
                                            .prev_y = 30, .maximized = false, .visible = false, .decorated = true,
                                            .fullscreen = false}));
}

TEST(WindowStateFile, WritesWhatItReads) {
  // The negative x matters: a monitor left of the primary one has negative coordinates, so the
  // sign must survive writing and reading.
  WindowStates states{{"main", WindowState{.width = 900, .height = 650, .x = -20, .y = 5, .prev_x = 1, .prev_y = 2,
                                           .maximized = true, .visible = true, .decorated = false,
                                           .fullscreen = false}}};
  const std::string text = window_states_to_text(states);
  EXPECT_EQ(parse_window_states(text), states);
  // The round trip alone would also pass if writer and reader agreed on a different key. This pins
  // the spelling in the file and the space after the colon.
  EXPECT_NE(text.find("\"prev_x\": 1"), std::string::npos) << text;
}

TEST(WindowStateFile, MalformedTextGivesNoEntries) {
  // Besides broken JSON there are well-formed values that are not an object, a complete object
  // followed by more text, and bytes that are not UTF-8. None may throw or yield a partial result,
  // so the caller can treat an unusable file like an absent one.
  for (const char* text : {"", "garbage", "{", "[]", "null", "42", "\"main\"", "{\"main\": 1} trailing",
                           "\xff\xfe{}"}) {
    EXPECT_TRUE(parse_window_states(text).empty()) << text;
  }
}

TEST(WindowStateFile, AnEntryWithAMissingOrWrongFieldIsLeftOutAlone) {
  const std::string good = R"("main":{"width":1000,"height":700,"x":50,"y":60,"prev_x":40,"prev_y":30,)"
                           R"("maximized":false,"visible":true,"decorated":true,"fullscreen":false})";
  // In turn: text for a number, a missing flag, a width beyond the range of a 32-bit int, a
  // fractional width together with a number for a flag, and an array in place of the entry.
  for (const char* bad : {R"("other":{"width":"wide","height":700,"x":0,"y":0,"prev_x":0,"prev_y":0,)"
                          R"("maximized":false,"visible":true,"decorated":true,"fullscreen":false})",
                          R"("other":{"width":800,"height":700,"x":0,"y":0,"prev_x":0,"prev_y":0,)"
                          R"("maximized":false,"visible":true,"decorated":true})",
                          R"("other":{"width":1e12,"height":700,"x":0,"y":0,"prev_x":0,"prev_y":0,)"
                          R"("maximized":false,"visible":true,"decorated":true,"fullscreen":false})",
                          R"("other":{"width":800.5,"height":700,"x":0,"y":0,"prev_x":0,"prev_y":0,)"
                          R"("maximized":0,"visible":true,"decorated":true,"fullscreen":false})",
                          R"("other":[])"}) {
    // Both entries go into one object that is valid JSON as a whole, so what is refused is the
    // single entry and not the text. One damaged window must not cost the others their saved
    // place.
    const auto states = parse_window_states("{" + good + "," + bad + "}");
    EXPECT_EQ(states.size(), 1u) << bad;
    EXPECT_TRUE(states.contains("main")) << bad;
  }
}

TEST(WindowStateFile, LivesInTheUsersConfigFolderForTheIdentifier) {
  // An absolute first argument is taken as the config folder. A relative or null one is passed
  // over for .config under the second argument, and with both null there is no path at all, which
  // the caller has to handle.
  EXPECT_EQ(window_state_path("/x/conf", "/home/u"), "/x/conf/com.brindleway.tickwell/.window-state.json");
  EXPECT_EQ(window_state_path("relative", "/home/u"), "/home/u/.config/com.brindleway.tickwell/.window-state.json");
  EXPECT_EQ(window_state_path(nullptr, "/home/u"), "/home/u/.config/com.brindleway.tickwell/.window-state.json");
  EXPECT_FALSE(window_state_path(nullptr, nullptr).has_value());
}

// One row of the table below. An expected placement without a position means that the window is to
// be centred.
struct PlacementCase {
  const char* what;
  std::optional<WindowState> saved;
  WindowPlacement expected;
};

TEST(RestorePlacement, FollowsTheSavedStateWithinTheMonitorsAndTheMinimum) {
  const std::vector<ScreenRect> monitors{{.x = 0, .y = 0, .width = 1280, .height = 800},
                                         {.x = 1280, .y = 0, .width = 1024, .height = 768}};
  // Lies wholly on the first monitor: 100 + 1000 = 1100 of 1280 across and 50 + 700 = 750 of 800
  // down. A case therefore differs from a plain restore just by what it changes.
  const WindowState base{.width = 1000, .height = 700, .x = 100, .y = 50, .prev_x = 100, .prev_y = 50};
  // Changes a copy, so no case sees the changes of another.
  auto with = [&](auto change) {
    WindowState s = base;
    change(s);
    return s;
  };
  // A saved position is kept when enough of the window shows, not just when all of it does. At x =
  // 1500 the window ends at 2500, past the second monitor's edge at 2304, and stays there. At x =
  // -990 it ends at 10, which leaves 10 px to grab, and it is centred instead. The size survives
  // centring. A maximised window takes prev_x and prev_y, because its x and y describe the
  // maximised frame and would be the wrong place to return to.
  const PlacementCase cases[] = {
      {"first start: the configured size, centred", std::nullopt, {.width = 1200, .height = 780}},
      {"saved size and position", base, {.width = 1000, .height = 700, .position = ScreenRect{.x = 100, .y = 50}}},
      {"on the second monitor",
       with([](WindowState& s) { s.x = 1500; }),
       {.width = 1000, .height = 700, .position = ScreenRect{.x = 1500, .y = 50}}},
      {"too small: raised to the minimum",
       with([](WindowState& s) { s.width = 200, s.height = 100; }),
       {.width = 860, .height = 620, .position = ScreenRect{.x = 100, .y = 50}}},
      {"off every monitor: centred", with([](WindowState& s) { s.x = 5000, s.y = 4000; }), {.width = 1000, .height = 700}},
      {"only a sliver on screen: centred", with([](WindowState& s) { s.x = -990; }), {.width = 1000, .height = 700}},
      {"above the screen: centred", with([](WindowState& s) { s.y = -2000; }), {.width = 1000, .height = 700}},
      {"maximised: back where it stood before",
       with([](WindowState& s) { s.maximized = true, s.x = 0, s.y = 0, s.prev_x = 300, s.prev_y = 20; }),
       {.width = 1000, .height = 700, .position = ScreenRect{.x = 300, .y = 20}, .maximized = true}},
      {"undecorated and full screen kept",
       with([](WindowState& s) { s.decorated = false, s.fullscreen = true; }),
       {.width = 1000, .height = 700, .position = ScreenRect{.x = 100, .y = 50}, .fullscreen = true,
        .decorated = false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(restore_placement(c.saved, config::kMainWindow, monitors), c.expected) << c.what;
  }
  // Without monitors the saved position can't be checked against anything, so it is dropped while
  // the saved size stays.
  EXPECT_EQ(restore_placement(base, config::kMainWindow, {}), (WindowPlacement{.width = 1000, .height = 700}))
      << "no monitors known: centred";
}

}  // namespace
}  // namespace tickwell

namespace tickwell {
namespace {

// One row of the table below: a placement as it was restored, and the same after fitting.
struct FitCase {
  const char* what;
  WindowPlacement placement;
  WindowPlacement expected;
};

TEST(FitToWorkArea, KeepsTheWindowInsideTheWorkAreaOfItsMonitor) {
  // A small primary screen (a panel takes its top 30 px) and a large second one to its right.
  const std::vector<ScreenRect> areas{{.x = 0, .y = 30, .width = 900, .height = 670},
                                      {.x = 900, .y = 0, .width = 1920, .height = 1080}};
  // Sets the corner alone. Width and height of the position keep their defaults, since the
  // window's size is held by the placement itself.
  const auto at = [](int x, int y) { return std::optional<ScreenRect>(ScreenRect{.x = x, .y = y}); };
  // The size is cut first and the corner then moved to suit it. A window 800 wide at x = 400 would
  // end at 1200 on a screen of 900, so x becomes 900 - 800 = 100. One of 1000 by 700 is cut to 900
  // by 670, which fills the area and leaves (0, 30) as its sole corner. A placement without a
  // position is measured here against the first area and stays without one. The second area starts
  // at x = 900, so a corner at x = 1000 is held to its 1920 by 1080.
  const FitCase cases[] = {
      {"first start, larger than the screen: cut to its work area, still centred",
       {.width = 1200, .height = 780},
       {.width = 900, .height = 670}},
      {"already fits: unchanged", {.width = 860, .height = 620}, {.width = 860, .height = 620}},
      {"restored too large and overhanging: cut and pulled back in",
       {.width = 1000, .height = 700, .position = at(100, 50)},
       {.width = 900, .height = 670, .position = at(0, 30)}},
      {"restored overhanging the right edge: moved left",
       {.width = 800, .height = 600, .position = at(400, 40)},
       {.width = 800, .height = 600, .position = at(100, 40)}},
      {"under the panel: moved down", {.width = 800, .height = 600, .position = at(10, 0)},
       {.width = 800, .height = 600, .position = at(10, 30)}},
      {"on the second monitor: measured against that one",
       {.width = 1200, .height = 780, .position = at(1000, 100)},
       {.width = 1200, .height = 780, .position = at(1000, 100)}},
      {"too tall for the second monitor: cut to it",
       {.width = 1200, .height = 2000, .position = at(1000, 100)},
       {.width = 1200, .height = 1080, .position = at(1000, 0)}},
      {"maximised and full-screen flags are kept",
       {.width = 1200, .height = 780, .position = at(5, 40), .maximized = true, .fullscreen = true, .decorated = false},
       {.width = 900, .height = 670, .position = at(0, 30), .maximized = true, .fullscreen = true, .decorated = false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_to_work_area(c.placement, areas), c.expected) << c.what;
  }
  const WindowPlacement big{.width = 1200, .height = 780};
  EXPECT_EQ(fit_to_work_area(big, {}), big) << "no monitors known: unchanged";
  // Cutting to this area would shrink the window to 0 by 0, so an area without extent counts as
  // unknown.
  const std::vector<ScreenRect> empty_area{{.x = 0, .y = 0, .width = 0, .height = 0}};
  EXPECT_EQ(fit_to_work_area(big, empty_area), big) << "a monitor without an area: unchanged";
}

}  // namespace
}  // namespace tickwell
