// The accelerator text form: modifiers, letter case, key names, and what is refused.
#include <string>

#include <gtest/gtest.h>

#include "lib/accelerator.hpp"

namespace tickwell {
namespace {

// A row holds a text, the modifier bits it must parse to, and the expected key name, which often
// differs from the typed spelling. The loop compares bits and key separately, so a failure shows
// which half is off.
struct Accepted {
  const char* text;
  std::uint8_t modifiers;
  const char* key;
};

TEST(ParseAccelerator, AcceptsModifierTokensKeyNamesAndAnyCase) {
  // Letters come back in lower case and function keys in upper: "Ctrl+f12" gives kModControl with
  // "F12". Some keys change name, as Enter to "Return" and PageUp to "Prior". A bare key has
  // modifiers 0, and "Ctrl+Ctrl+K" sets one bit twice, which leaves kModControl.
  const Accepted cases[] = {
      {"CommandOrControl+Shift+K", kModControl | kModShift, "k"},
      {"commandorcontrol+shift+k", kModControl | kModShift, "k"},
      {"  CmdOrCtrl + Alt +  z ", kModControl | kModAlt, "z"},
      {"CommandOrCtrl+A", kModControl, "a"},
      {"CmdOrControl+B", kModControl, "b"},
      {"Ctrl+C", kModControl, "c"},
      {"Control+D", kModControl, "d"},
      {"Option+E", kModAlt, "e"},
      {"Super+F", kModSuper, "f"},
      {"Cmd+G", kModSuper, "g"},
      {"Command+H", kModSuper, "h"},
      {"CommandOrControl+Alt+Shift+0", kModControl | kModAlt | kModShift, "0"},
      {"Shift+9", kModShift, "9"},
      {"Alt+F1", kModAlt, "F1"},
      {"Ctrl+f12", kModControl, "F12"},
      {"Ctrl+F24", kModControl, "F24"},
      {"Ctrl+Space", kModControl, "space"},
      {"Ctrl+UP", kModControl, "Up"},
      {"Ctrl+down", kModControl, "Down"},
      {"Ctrl+Left", kModControl, "Left"},
      {"Ctrl+Right", kModControl, "Right"},
      {"Ctrl+Enter", kModControl, "Return"},
      {"Ctrl+Tab", kModControl, "Tab"},
      {"Ctrl+Escape", kModControl, "Escape"},
      {"Ctrl+PageUp", kModControl, "Prior"},
      {"Ctrl+Plus", kModControl, "plus"},
      {"Ctrl+-", kModControl, "minus"},
      {"Ctrl+Num5", kModControl, "KP_5"},
      {"MediaPlayPause", 0, "XF86AudioPlay"},
      {"F5", 0, "F5"},
      {"Ctrl+Ctrl+K", kModControl, "k"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_accelerator(c.text);
    // Reading the value of a result that holds an error is undefined, so the test must stop here
    // before the two reads below.
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->key, c.key) << c.text;
  }
}

TEST(ParseAccelerator, RefusesTextsWithoutExactlyOneKnownKeyLast) {
  // A plus sign only separates tokens: "Ctrl++" is refused, while "Ctrl+Plus" parses. Function
  // keys run from F1 to F24 without a leading zero, and "K+Ctrl" fails because the key must come
  // last.
  for (const char* text : {"", "   ", "Ctrl+Shift", "Ctrl+", "+K", "Ctrl++", "Ctrl+K+L", "K+Ctrl", "Ctrl+Shift+KK",
                           "Ctrl+F0", "Ctrl+F25", "Ctrl+F01", "Hyper+K", "Ctrl+Shift+Ä", "Ctrl K", "Ctrl+Num10"}) {
    EXPECT_FALSE(parse_accelerator(text).has_value()) << '"' << text << '"';
  }
}

TEST(ParseAccelerator, TheErrorNamesTheUnknownToken) {
  const auto parsed = parse_accelerator("Ctrl+Hyper+K");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_NE(parsed.error().find("\"Hyper\""), std::string::npos) << parsed.error();
}

// The portal's form always lists modifiers in its own order, whatever the text's order.
TEST(PortalTrigger, ModifiersInTheFixedOrderThenTheKeysym) {
  // "Shift+Alt+Ctrl+F13" must come out as "CTRL+ALT+SHIFT+F13", and Super is written LOGO. The key
  // keeps the name the parser gave it, so Space ends as "space".
  const struct {
    const char* accelerator;
    const char* trigger;
  } cases[] = {
      {"CommandOrControl+Shift+K", "CTRL+SHIFT+k"},
      {"Shift+Alt+Ctrl+F13", "CTRL+ALT+SHIFT+F13"},
      {"Super+Space", "LOGO+space"},
      {"Alt+Up", "ALT+Up"},
      {"F24", "F24"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_accelerator(c.accelerator);
    ASSERT_TRUE(parsed.has_value()) << c.accelerator;
    EXPECT_EQ(portal_trigger(*parsed), c.trigger) << c.accelerator;
  }
}

}  // namespace
}  // namespace tickwell
