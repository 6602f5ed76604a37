/*
 * Repacks a pixbuf's RGB or RGBA rows into the tightly packed A, R, G, B bytes that the tray item
 * sends over the bus.
 */
#include "tray_icon_pixels.hpp"

namespace tickwell::shell {

IconPixmap to_argb_pixmap(GdkPixbuf* pixbuf) {
  IconPixmap pixmap{.width = gdk_pixbuf_get_width(pixbuf), .height = gdk_pixbuf_get_height(pixbuf)};
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  pixmap.argb.reserve(static_cast<std::size_t>(pixmap.width) * pixmap.height * 4);
  for (int y = 0; y < pixmap.height; ++y) {
    // Rows may end in padding, so the step is the rowstride, not width times channels.
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < pixmap.width; ++x) {
      const guint8* p = row + static_cast<std::ptrdiff_t>(x) * channels;
      pixmap.argb.insert(pixmap.argb.end(), {alpha ? p[3] : guint8{255}, p[0], p[1], p[2]});
    }
  }
  return pixmap;
}

}  // namespace tickwell::shell
