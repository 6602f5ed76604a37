// What the page may ask of the shell, and which addresses may leave the program.
#include <gtest/gtest.h>

#include "lib/permissions.hpp"

namespace tickwell {
namespace {

// Checks the two gates on what the page can reach: the service operations it may call, and the
// addresses it may pass to the opener or to a new window. A call name goes through
// split_service_call first, and is_permitted then judges the service and operation that come out,
// so a malformed name can split and still be denied. The address checks take the raw text
// directly.
TEST(ServiceCalls, SplitAtTheFirstColon) {
  const auto call = split_service_call("app:version");
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->service, "app");
  EXPECT_EQ(call->operation, "version");
  EXPECT_FALSE(split_service_call("load_data").has_value());
  const auto odd = split_service_call("a:b:c");
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->operation, "b:c");
}

TEST(PagePermissions, ListedOperationsOnlyDenyByDefault) {
  struct Case {
    const char* name;
    bool permitted;
  };
  // Allowing one operation doesn't open its whole service: update-site:fetch-version passes while
  // update-site:fetch does not, so a match on a shared prefix would be wrong.
  const Case cases[] = {
      {"app:version", true},
      {"event:listen", true},
      {"event:unlisten", true},
      {"dialog:open", true},
      {"opener:open-url", true},
      {"process:restart", true},
      {"updater:download-and-install", true},
      {"updater:check", true},
      {"process:exit", true},
      {"update-site:address", true},
      {"update-site:fetch-version", true},
      {"update-site:fetch", false},
      {"support:address", true},
      {"support:send", false},
      {"updater:uninstall", false},
      {"window:internal-toggle-maximize", true},
      {"window:is-visible", true},
      // Window changes other than the maximise toggle.
      {"window:hide", false},
      {"window:set-position", false},
      {"window:close", false},
      // Services the page may not call at all.
      {"global-shortcut:register", false},
      {"window-state:save-window-state", false},
      {"shell:execute", false},
      // Malformed names.
      {"app:", false},
      {":version", false},
      {"App:version", false},
      {"app:Version", false},
      {"app:version:extra", false},
  };
  for (const auto& c : cases) {
    const auto call = split_service_call(c.name);
    // Every row holds a colon, so even "app:" and ":version" split, and refusing them is left to
    // is_permitted. Stopping here on an empty result keeps the dereference below valid.
    ASSERT_TRUE(call.has_value()) << c.name;
    EXPECT_EQ(is_permitted(*call), c.permitted) << c.name;
  }
}

TEST(OpenerScope, WebMailAndPhoneAddressesOnly) {
  struct Case {
    const char* address;
    bool opener;
    bool new_window;
  };
  // The flags are the opener first, then the new window. The tel: row is where they differ: a
  // phone address may go to the opener but is no target for a new window.
  const Case cases[] = {
      {"https://tickwell.invalid/download", true, true},
      {"http://example.org/", true, true},
      {"mailto:help@tickwell.invalid?subject=Hi", true, true},
      {"tel:+441234567", true, false},
      {"javascript:alert(1)", false, false},
      {"file:///etc/passwd", false, false},
      {"data:text/html,<p>hi</p>", false, false},
      {"tickwell://localhost/index.html", false, false},
      {"ftp://example.org/", false, false},
      // The patterns are matched exactly as written.
      {"HTTP://example.org/", false, false},
      {"Mailto:someone@example.org", false, false},
      {" https://example.org/", false, false},
      {"example.org", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opener_address_allowed(c.address), c.opener) << c.address;
    EXPECT_EQ(new_window_target_allowed(c.address), c.new_window) << c.address;
  }
}

}  // namespace
}  // namespace tickwell
