// The page's origin, the files served under it and how they are typed.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "lib/page_origin.hpp"

namespace tickwell {
namespace {

// Checks which addresses count as the page's own, which ones a frame may load, which file in the
// page folder an address maps to, and which MIME type a file name gets. is_app_uri and
// navigation_allowed answer yes or no, while page_file_for_uri returns a relative path or nothing.
// The tests are independent, and a failing row prints its address or file name.
TEST(PageOrigin, OnlyTheExactOrigin) {
  EXPECT_TRUE(is_app_uri("tickwell://localhost/index.html"));
  EXPECT_TRUE(is_app_uri("tickwell://localhost/index.html?view=board"));
  EXPECT_TRUE(is_app_uri("tickwell://localhost/"));
  // The slash after the host has to be there. A plain prefix test without it would also accept
  // localhost.evil, a port, or localhost@evil, where the real host is evil.
  for (const char* uri : {"tickwell://localhost", "tickwell://localhost.evil/index.html",
                          "tickwell://localhost:8080/index.html", "tickwell://localhost@evil/",
                          "tickwell://other/index.html", "https://localhost/index.html", "about:blank", ""}) {
    EXPECT_FALSE(is_app_uri(uri)) << uri;
  }
}

TEST(PageOrigin, FramesMayShowOnlyThePageOrEmptyDocuments) {
  EXPECT_TRUE(navigation_allowed("tickwell://localhost/index.html?view=list"));
  EXPECT_TRUE(navigation_allowed("about:blank"));
  EXPECT_TRUE(navigation_allowed("about:srcdoc"));
  for (const char* uri : {"https://example.org/", "http://localhost/", "file:///etc/passwd",
                          "data:text/html,hi", "javascript:alert(1)", "blob:https://example.org/x"}) {
    EXPECT_FALSE(navigation_allowed(uri)) << uri;
  }
}

TEST(PageFiles, AddressesMapInsideThePageFolder) {
  struct Case {
    const char* uri;
    std::optional<std::string> file;
  };
  // An empty optional means no file. Query and fragment are cut off before mapping, so
  // /?theme=dark leaves an empty path and gives index.html. Escapes are decoded, so %2e%2e has to
  // be refused just like a plain "..", and a broken escape such as %4 or %zz refuses the whole
  // address.
  const Case cases[] = {
      {"tickwell://localhost/", "index.html"},
      {"tickwell://localhost/index.html", "index.html"},
      {"tickwell://localhost/index.html?view=board#top", "index.html"},
      {"tickwell://localhost/assets/index-Ab12.js", "assets/index-Ab12.js"},
      {"tickwell://localhost/assets/my%20font.woff2", "assets/my font.woff2"},
      {"tickwell://localhost/?theme=dark", "index.html"},
      // Anything that could leave the folder or be read differently below.
      {"tickwell://localhost/../secret", std::nullopt},
      {"tickwell://localhost/assets/../../secret", std::nullopt},
      {"tickwell://localhost/%2e%2e/secret", std::nullopt},
      {"tickwell://localhost/assets/%2E%2E/x", std::nullopt},
      {"tickwell://localhost/./index.html", std::nullopt},
      {"tickwell://localhost//index.html", std::nullopt},
      {"tickwell://localhost/assets/", std::nullopt},
      {"tickwell://localhost/a%5cb", std::nullopt},
      {"tickwell://localhost/a%00b", std::nullopt},
      {"tickwell://localhost/bad%zz", std::nullopt},
      {"tickwell://localhost/bad%4", std::nullopt},
      {"tickwell://elsewhere/index.html", std::nullopt},
      {"https://localhost/index.html", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_file_for_uri(c.uri), c.file) << c.uri;
  }
}

TEST(PageFiles, MimeTypesByExtension) {
  struct Case {
    const char* file;
    const char* type;
  };
  // The extension is compared without regard to case, so icon.PNG is image/png. The last two rows
  // have no known extension, one because its only dot sits in the folder name, and get the
  // fallback type.
  const Case cases[] = {
      {"index.html", "text/html"},
      {"assets/index-Ab12.js", "text/javascript"},
      {"assets/index-Ab12.css", "text/css"},
      {"assets/logo.svg", "image/svg+xml"},
      {"assets/icon.PNG", "image/png"},
      {"data/seed.json", "application/json"},
      {"assets/inter.woff2", "font/woff2"},
      {"favicon.ico", "image/x-icon"},
      {"assets.v2/LICENSE", "application/octet-stream"},
      {"archive.tar.unknown", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mime_type_for(c.file), c.type) << c.file;
  }
}

}  // namespace
}  // namespace tickwell
