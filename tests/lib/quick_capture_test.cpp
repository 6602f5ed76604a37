// The quick-capture setting against a real database, with a global-shortcut
// service that keeps its grabs in memory and can have combinations held by
// "another program".
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/quick_capture.hpp"
#include "storage/metadata.hpp"
#include "storage/temp_dir.hpp"

namespace tickwell {
namespace {

struct Desktop {
  std::vector<KeyCombination> ours;
  std::vector<KeyCombination> held_elsewhere;
  // Refusals since the last unregister_all. The problem callback looks only here, so a combination
  // held elsewhere but not yet tried is not blamed.
  std::vector<KeyCombination> tried_and_refused;
  std::optional<std::string> trigger;  // what the desktop reports once bound
  bool configurable = false;
  int events = 0;
  int shown = 0;
};

struct QuickCaptureTest : ::testing::Test {
  test::TestContext fixture;
  // The callbacks hold copies of this pointer and no reference to the fixture. It has to be
  // declared before app, because members are initialised in order and make_app captures it.
  std::shared_ptr<Desktop> desktop = std::make_shared<Desktop>();
  App app = make_app();

  App make_app() {
    App made{.storage = fixture.context};
    made.shortcuts.register_combination = [d = desktop](const KeyCombination& c) -> std::expected<void, std::string> {
      if (std::ranges::find(d->held_elsewhere, c) != d->held_elsewhere.end()) {
        d->tried_and_refused.push_back(c);
        return std::unexpected("shortcut_in_use");
      }
      d->ours.push_back(c);
      return {};
    };
    // The refusals go too, so a reason from an earlier attempt can't show up after a new one
    // begins.
    made.shortcuts.unregister_all = [d = desktop] {
      d->ours.clear();
      d->tried_and_refused.clear();
    };
    // An empty string means no refusal is on record; the state then gives not_registered for a
    // combination that isn't held.
    made.shortcuts.problem = [d = desktop](const KeyCombination& c) {
      return std::ranges::find(d->tried_and_refused, c) != d->tried_and_refused.end() ? std::string("shortcut_in_use")
                                                                                      : std::string();
    };
    made.shortcuts.trigger = [d = desktop] { return d->trigger; };
    made.shortcuts.can_configure = [d = desktop] { return d->configurable; };
    made.shortcuts.is_registered = [d = desktop](const KeyCombination& c) {
      return std::ranges::find(d->ours, c) != d->ours.end();
    };
    made.show_main = [d = desktop] { ++d->shown; };
    // Only the right event name with a null payload counts, so a renamed event or an added payload
    // shows up as a wrong count.
    made.emit = [d = desktop](std::string_view event, const nlohmann::json& payload) {
      if (event == "quick-capture" && payload.is_null()) ++d->events;
    };
    return made;
  }

  std::string state() const { return to_json(get_quick_capture_state(app)).dump(); }
  // The state's JSON for an accelerator, with the desktop's part after it.
  static std::string expected(const std::string& accelerator_json, bool active, const std::string& reason_json,
                              const std::string& rest = R"("trigger":null,"canConfigure":false)") {
    // The arguments are pasted in as raw JSON, so a text value brings its own quotes and null is
    // passed bare. The result is compared as text, so the order of the keys matters as well as
    // their values.
    return R"({"accelerator":)" + accelerator_json + R"(,"active":)" + (active ? "true" : "false") +
           R"(,"reason":)" + reason_json + "," + rest + "}";
  }
  // An empty optional is a setting that was not written, which means the default; an empty string
  // is a shortcut turned off. The two must stay apart.
  std::optional<std::string> stored() const { return storage::read_meta(app.storage, kQuickCaptureSetting); }
};

// What the default text CommandOrControl+Shift+K parses to here: CommandOrControl becomes Control
// and the key is kept in lower case.
const KeyCombination kCtrlShiftK{.modifiers = kModControl | kModShift, .key = "k"};

TEST_F(QuickCaptureTest, AFreshStartRegistersTheDefault) {
  register_stored_shortcut(app);
  EXPECT_EQ(desktop->ours, std::vector{kCtrlShiftK});
  EXPECT_EQ(state(), expected(R"("CommandOrControl+Shift+K")", true, "null"));
  EXPECT_FALSE(stored().has_value()) << "start-up writes nothing";
}

TEST_F(QuickCaptureTest, AHeldCombinationAtStartLeavesItInactive) {
  desktop->held_elsewhere.push_back(kCtrlShiftK);
  register_stored_shortcut(app);
  EXPECT_TRUE(desktop->ours.empty());
  // Only a refused grab blames another program.
  EXPECT_EQ(state(), expected(R"("CommandOrControl+Shift+K")", false, R"("shortcut_in_use")"));
}

TEST_F(QuickCaptureTest, AStoredTextThatDoesNotParseIsReportedInactive) {
  // Written straight to the database, so the bad text reaches start-up without passing through the
  // setter.
  ASSERT_TRUE(storage::write_meta(app.storage, kQuickCaptureSetting, "Ctrl+Banana"));
  register_stored_shortcut(app);
  EXPECT_TRUE(desktop->ours.empty());
  // The stored text is shown back unchanged, and the default does not step in for it.
  EXPECT_EQ(state(), expected(R"("Ctrl+Banana")", false, R"("invalid_shortcut")"));
}

TEST_F(QuickCaptureTest, AnUnreadableDatabaseMeansTheDefault) {
  // With an error in place of the directory the setting can't be read. That counts as unset and
  // not as turned off.
  app.storage.data_dir = std::unexpected(std::string("Could not find the application data directory: none"));
  register_stored_shortcut(app);
  EXPECT_EQ(state(), expected(R"("CommandOrControl+Shift+K")", true, "null"));
}

TEST_F(QuickCaptureTest, SettingStoresTheTextAsGivenAndRegistersOnlyIt) {
  register_stored_shortcut(app);
  ASSERT_TRUE(set_quick_capture_accelerator(app, "ctrl+alt+space"));
  EXPECT_EQ(stored(), "ctrl+alt+space");
  // Comparing the whole list shows that the default registered at start was released; otherwise
  // two combinations would be held.
  EXPECT_EQ(desktop->ours, (std::vector{KeyCombination{.modifiers = kModControl | kModAlt, .key = "space"}}));
  EXPECT_EQ(state(), expected(R"("ctrl+alt+space")", true, "null"));
}

TEST_F(QuickCaptureTest, NoneAndEmptyTextTurnTheShortcutOff) {
  // Both ways of saying "off" end as a stored empty string. On the second pass the setting is
  // already off, so the first call in the loop registers nothing.
  for (const std::optional<std::string>& off : {std::optional<std::string>(), std::optional<std::string>("")}) {
    register_stored_shortcut(app);
    ASSERT_TRUE(set_quick_capture_accelerator(app, off));
    EXPECT_EQ(stored(), "");
    EXPECT_TRUE(desktop->ours.empty());
    EXPECT_EQ(state(), expected("null", false, "null"));
    // The next start registers nothing.
    register_stored_shortcut(app);
    EXPECT_TRUE(desktop->ours.empty());
  }
  // Setting the default back stores it: the setting doesn't return to "unset".
  ASSERT_TRUE(set_quick_capture_accelerator(app, "CommandOrControl+Shift+K"));
  EXPECT_EQ(stored(), "CommandOrControl+Shift+K");
}

TEST_F(QuickCaptureTest, FailedSetsKeepTheStoredValueButLeaveNothingActive) {
  ASSERT_TRUE(set_quick_capture_accelerator(app, "Alt+F2"));
  const KeyCombination held{.modifiers = kModControl, .key = "j"};
  desktop->held_elsewhere.push_back(held);

  // The old grab is released even though the new one is refused. The refusal is recorded for
  // Ctrl+J, but the state looks up the stored Alt+F2, finds no refusal for it and reports
  // not_registered.
  const auto in_use = set_quick_capture_accelerator(app, "Ctrl+J");
  ASSERT_FALSE(in_use.has_value());
  EXPECT_EQ(in_use.error(), "shortcut_in_use");
  EXPECT_EQ(stored(), "Alt+F2");
  EXPECT_TRUE(desktop->ours.empty());
  // The stored accelerator was let go, not refused: no one is blamed.
  EXPECT_EQ(state(), expected(R"("Alt+F2")", false, R"("not_registered")"));

  // Setting the same text again brings the grab back, so the invalid case below also starts from
  // an active shortcut.
  ASSERT_TRUE(set_quick_capture_accelerator(app, "Alt+F2"));
  const auto invalid = set_quick_capture_accelerator(app, "Ctrl+Shift");
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error(), "invalid_shortcut");
  EXPECT_EQ(stored(), "Alt+F2");
  EXPECT_TRUE(desktop->ours.empty());
}

TEST_F(QuickCaptureTest, AFailedWriteKeepsTheNewRegistrationForThisRun) {
  app.storage.data_dir = std::unexpected(std::string("Could not find the application data directory: none"));
  const auto written = set_quick_capture_accelerator(app, "Alt+Q");
  ASSERT_FALSE(written.has_value());
  // The error comes from the storage and not from the service: the registration had succeeded, and
  // the failed write doesn't undo it.
  EXPECT_NE(written.error(), "shortcut_in_use");
  EXPECT_EQ(desktop->ours, (std::vector{KeyCombination{.modifiers = kModAlt, .key = "q"}}));
}

TEST_F(QuickCaptureTest, TheServicesReasonCodePassesThroughAndNothingIsStored) {
  for (const std::string reason : {"key_not_on_keyboard", "no_global_shortcuts"}) {
    // With both callbacks replaced, the service refuses every combination for one reason. As
    // nothing gets stored, the state still describes the default and asks for the problem with
    // that combination.
    app.shortcuts.register_combination = [reason](const KeyCombination&) -> std::expected<void, std::string> {
      return std::unexpected(reason);
    };
    app.shortcuts.problem = [reason](const KeyCombination&) { return reason; };
    const auto refused = set_quick_capture_accelerator(app, "Ctrl+Shift+F13");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), reason);
    EXPECT_FALSE(stored().has_value());
    EXPECT_EQ(state(), expected(R"("CommandOrControl+Shift+K")", false, "\"" + reason + "\""));
  }
}

TEST_F(QuickCaptureTest, TheDesktopsTriggerAndSettingsShowWhenItReportsThem) {
  desktop->trigger = "Ctrl+Shift+K";
  desktop->configurable = true;
  register_stored_shortcut(app);
  EXPECT_EQ(state(), expected(R"("CommandOrControl+Shift+K")", true, "null",
                              R"("trigger":"Ctrl+Shift+K","canConfigure":true)"));
  // Not bound (yet): its settings may still help, its trigger is not shown.
  desktop->ours.clear();
  // The trigger callback still returns a text here, so the state itself has to leave it out while
  // the combination isn't registered.
  EXPECT_EQ(state(), expected(R"("CommandOrControl+Shift+K")", false, R"("not_registered")",
                              R"("trigger":null,"canConfigure":true)"));
}

TEST_F(QuickCaptureTest, OnlyAPressShowsTheWindowAndEmitsOneEvent) {
  handle_quick_capture(app, KeyState::pressed);
  handle_quick_capture(app, KeyState::released);
  // A count of 2 would mean the release was acted on as well as the press.
  EXPECT_EQ(desktop->shown, 1);
  EXPECT_EQ(desktop->events, 1);
}

}  // namespace
}  // namespace tickwell
