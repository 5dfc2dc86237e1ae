/*
 * Sets the default icon for the program's windows, by theme name and then from the packed logo;
 * when the logo can't be found, unpacked or decoded, the name alone stays set.
 */
#include "shell/window_icon.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "core/app/app_config.h"
#include "core/protocol/asset_table.h"
#include "core/protocol/page_protocol.h"
#include "shell/gobject_ptr.h"

namespace scrivlet::shell {

void set_default_window_icon() {
  // The installed icon theme's name first, for desktops that look icons up by name.
  gtk_window_set_default_icon_name(std::string(app_config::kAppIdentifier).c_str());
  const PackedAsset* logo = find_asset("/assets/logo.png");
  if (logo == nullptr) return;
  auto bytes = brotli_decompress(logo->data, logo->packed_size, logo->size);
  if (!bytes) return;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  GError* raw = nullptr;
  // Closing the loader completes the image, so it must come before the pixbuf is fetched. A failed
  // write closes the loader by itself.
  const bool read =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes->data()),
                              bytes->size(), &raw) &&
      gdk_pixbuf_loader_close(loader.get(), &raw);
  GErrorPtr error(raw);
  // The pixbuf belongs to the loader and is only borrowed here; GTK takes its own reference when
  // the icon is set.
  GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (pixbuf == nullptr) {
    std::fprintf(stderr, "the window icon could not be read: %s\n",
                 error ? error->message : "no image");
    return;
  }
  gtk_window_set_default_icon(pixbuf);
}

}  // namespace scrivlet::shell
