// The application icon as StatusNotifierItem pixmap data.
#pragma once

#include <cstdint>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace tickwell::shell {

struct IconPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb{};  // ARGB32, network byte order: A, R, G, B per pixel
};

IconPixmap to_argb_pixmap(GdkPixbuf* pixbuf);

}  // namespace tickwell::shell
