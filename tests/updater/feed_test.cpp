// The feed document, the version order and the rule that picks an update.
#include <gtest/gtest.h>

#include "updater/feed.hpp"
#include "updater/network_rules.hpp"

namespace tickwell::updater {
namespace {

// Shared by the parsing and the selection tests. The running versions in OffersOnlyANewerVersion
// are chosen around 1.2.0, and linux-riscv64 is left out on purpose, so a change here affects
// both.
constexpr std::string_view kFeed = R"({
  "version": "1.2.0",
  "notes": "Faster saves",
  "pub_date": "2026-12-01T09:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://downloads.example/tickwell-1.2.0-x86_64", "signature": "sig-x86"},
    "linux-aarch64": {"url": "https://downloads.example/tickwell-1.2.0-aarch64", "signature": "sig-arm"}
  }
})";

TEST(Versions, CompareNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Parts are compared as numbers, and a missing part counts as 0. For "1.10" against "1.9" the
  // first parts tie and 10 > 9 gives 1, where comparing text would give the opposite. "1.2" equals
  // "1.2.0", a part without digits counts as 0, and the "-beta" after a number is ignored. The
  // result must be exactly -1, 0 or 1, since the check below tests equality and not the sign.
  const Case cases[] = {
      {"1.10", "1.9", 1},     {"1.9", "1.10", -1},  {"1.2", "1.2.0", 0},   {"1.2.3-beta", "1.2.3", 0},
      {"1.a", "1.0", 0},      {"0.9.1", "0.9.0", 1}, {"2", "1.99.99", 1},   {"", "0", 0},
      {"1.0.0.1", "1", 1},    {"0.9.0", "0.10.0", -1},
      {"99999999999999999999999", "1", 1},  // saturates rather than wrapping round
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(Feed, ReadsEveryField) {
  const auto feed = parse_feed(kFeed);
  ASSERT_TRUE(feed.has_value()) << feed.error();
  EXPECT_EQ(feed->version, "1.2.0");
  EXPECT_EQ(feed->notes, "Faster saves");
  EXPECT_EQ(feed->pub_date, "2026-12-01T09:00:00Z");
  ASSERT_EQ(feed->platforms.size(), 2u);
  EXPECT_EQ(feed->platforms.at("linux-aarch64").signature, "sig-arm");

  // Notes and the date may be absent, and missing notes read as empty text. The platforms object
  // must be present but may be empty.
  const auto minimal = parse_feed(R"({"version": "1.0", "platforms": {}})");
  ASSERT_TRUE(minimal.has_value()) << minimal.error();
  EXPECT_EQ(minimal->notes, "");
}

TEST(Feed, RefusesMalformedDocuments) {
  // Parsing is stricter than comparing: compare_versions accepts "1.2.0-beta" and "", but a feed
  // carrying either is refused. Optional notes must still be text when given, and one malformed
  // platform entry rejects the whole document.
  const char* cases[] = {
      "",
      "[]",
      "{not json",
      R"({"platforms": {}})",                                      // no version
      R"({"version": 2, "platforms": {}})",                        // not text
      R"({"version": "1.2.0-beta", "platforms": {}})",             // not dotted numbers
      R"({"version": "", "platforms": {}})",
      R"({"version": "1.0"})",                                     // no platforms
      R"({"version": "1.0", "platforms": []})",
      R"({"version": "1.0", "platforms": {"linux-x86_64": "x"}})",
      R"({"version": "1.0", "platforms": {"linux-x86_64": {"url": "https://a"}}})",  // no signature
      R"({"version": "1.0", "notes": 5, "platforms": {}})",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_feed(text).has_value()) << text;
}

TEST(Feed, OffersOnlyANewerVersion) {
  const auto feed = parse_feed(kFeed);
  ASSERT_TRUE(feed.has_value());
  // The result has two layers: the outer one holds an error or an answer, and the inner one holds
  // an update or nothing. Being up to date is therefore a success with an empty inner value.
  const auto newer = select_update(*feed, "1.1.9", "linux-x86_64");
  ASSERT_TRUE(newer.has_value()) << newer.error();
  ASSERT_TRUE(newer->has_value());
  EXPECT_EQ((*newer)->version, "1.2.0");
  EXPECT_EQ((*newer)->notes, "Faster saves");
  EXPECT_EQ((*newer)->artifact.url, "https://downloads.example/tickwell-1.2.0-x86_64");

  // "1.2" compares equal to 1.2.0, and the last two are ahead of the feed, so neither a reinstall
  // nor a downgrade is offered.
  for (const char* running : {"1.2.0", "1.2", "1.2.1", "2.0.0"}) {
    const auto none = select_update(*feed, running, "linux-x86_64");
    ASSERT_TRUE(none.has_value()) << running;
    EXPECT_FALSE(none->has_value()) << running;
  }
  // Here 1.2.0 is newer than 1.0.0, so a build is needed, and its absence becomes an error instead
  // of "no update".
  const auto missing = select_update(*feed, "1.0.0", "linux-riscv64");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "the update feed has no build for linux-riscv64");
  // No build for this platform doesn't matter when nothing is newer.
  EXPECT_TRUE(select_update(*feed, "1.2.0", "linux-riscv64").has_value());
}

TEST(Feed, TheSignedVersionComesFromTheTrustedComment) {
  // The version is a field of its own, parted from the others by a space or a tab, at any
  // position. "myversion:1.0" doesn't match because the name must start the field, and "version:
  // 1.0" gives nothing because the space ends the field before any value.
  EXPECT_EQ(signed_version("version:1.2.0 file:tickwell"), "1.2.0");
  EXPECT_EQ(signed_version("timestamp:1700000000\tfile:tickwell\tversion:0.9.1"), "0.9.1");
  EXPECT_EQ(signed_version("timestamp:1700000000\tfile:tickwell"), std::nullopt);
  EXPECT_EQ(signed_version("version: 1.0"), std::nullopt);
  EXPECT_EQ(signed_version("myversion:1.0"), std::nullopt);
  EXPECT_EQ(signed_version(""), std::nullopt);
}

TEST(NetworkRules, HttpsAnywherePlainHttpOnlyOnThisMachine) {
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"https://downloads.example/downloads/latest.json", true},
      {"HTTPS://downloads.example/", true},
      {"http://127.0.0.1:47291/downloads/latest.json", true},
      {"http://127.8.9.10/x", true},
      {"http://localhost:8080/version.json", true},
      {"http://[::1]:8080/version.json", true},
      {"http://downloads.example/latest.json", false},
      {"http://127.0.0.1.example.org/", false},
      {"http://localhost.example.org/", false},
      {"http://user@evil.example/", false},
      {"http://127.0.0.1@evil.example/", false},
      {"http://1270.0.0.1/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///usr/bin/tickwell", false},
      {"https://", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fetch_address_allowed(c.address), c.allowed) << c.address;
  // An empty base stays empty and doesn't become a bare path. The table above shows that
  // fetch_address_allowed refuses an empty address.
  EXPECT_EQ(address_on("", "/version.json"), "");
  EXPECT_EQ(address_on("https://tickwell.example", "/version.json"), "https://tickwell.example/version.json");
}

}  // namespace
}  // namespace tickwell::updater
