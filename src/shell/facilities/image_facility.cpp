/*
 * Makes images out of encoded bytes, files or raw RGBA pixels, keeps them in the app's resource
 * table and answers their pixels and size by number. Byte arguments pass through bytes_arg, which
 * caps the input, and then decode_image; paths go to load_image. Both decoders refuse an oversized
 * header before the full decode and finish in from_pixbuf, which packs the rows tightly. image_arg
 * offers the same choice of number or bytes to other facilities. Failures travel back as text in
 * base::Result.
 */
#include "shell/facilities/image_facility.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/facilities/facility_window.h"
#include "shell/facilities/gerror_text.h"

namespace shell::facilities {

namespace {

constexpr std::size_t kDecodeChunk = 4096;

// Zero and negative sizes count as too large, so one test covers both ends. The product is taken
// in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass. 8192 by 8192 is just allowed,
// 8193 by 8192 is not.
bool too_large(int width, int height) {
  return width <= 0 || height <= 0 || static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels;
}

std::shared_ptr<Image> from_pixbuf(GdkPixbuf* pixbuf) {
  // Makes a new four-channel pixbuf whatever the source had; FALSE means no colour is turned
  // transparent. The new one is released below, while the caller keeps its own reference to the
  // source.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  const int width = gdk_pixbuf_get_width(rgba);
  const int height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  std::string out;
  out.reserve(static_cast<std::size_t>(width) * height * 4);
  // Rows are copied one at a time because the stride may include padding, which Image does not
  // hold.
  for (int y = 0; y < height; ++y) out.append(reinterpret_cast<const char*>(pixels + static_cast<std::size_t>(y) * stride), static_cast<std::size_t>(width) * 4);
  g_object_unref(rgba);
  return std::make_shared<Image>(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(out));
}

base::Result<std::string, std::string> bytes_arg(const Json& value) {
  // A long byte list arrives as its bytes (base/json/command_body.h).
  if (value.is_binary()) {
    if (value.get_binary().size() > kMaxEncodedImageBytes) return base::Err(std::string("the image is larger than the limit"));
    return std::string(value.get_binary().begin(), value.get_binary().end());
  }
  if (!value.is_array()) return base::Err(std::string("expected bytes"));
  // Checked before the reserve, so an oversized list costs no second buffer.
  if (value.size() > kMaxEncodedImageBytes) return base::Err(std::string("the image is larger than the limit"));
  std::string out;
  out.reserve(value.size());
  for (const auto& b : value) {
    // Negative and fractional numbers fail the first test, 256 and up the second; one bad element
    // refuses the whole list.
    if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return base::Err(std::string("expected bytes"));
    out.push_back(static_cast<char>(b.get<std::uint64_t>()));
  }
  return out;
}

FacilityResult add(FacilityCall& call, base::Result<std::shared_ptr<Image>, std::string> image) {
  if (!image.ok()) return base::Err(image.error());
  return Json(resources(call.app).add(*image));
}

}  // namespace

base::Result<std::shared_ptr<Image>, std::string> decode_image(std::string_view bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // Written by the signal handler through a pointer to this local, so each return below drops the
  // loader first.
  bool refused = false;
  // The header gives the size before any pixels are decoded.
  g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer flag) {
                     if (!too_large(w, h)) return;
                     *static_cast<bool*>(flag) = true;
                     gdk_pixbuf_loader_set_size(l, 0, 0);  // stops before the pixels are allocated
                   }),
                   &refused);
  GError* error = nullptr;
  bool ok = true;
  // Feeding in pieces lets the loop stop at the next chunk once the header is refused. 10000 bytes
  // go in as 4096, 4096 and 1808; empty input skips the loop and is left to the close below.
  for (std::size_t at = 0; ok && !refused && at < bytes.size(); at += kDecodeChunk) {
    std::size_t n = std::min(kDecodeChunk, bytes.size() - at);
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), n, &error);
  }
  if (!ok || refused) {
    // A loader must be closed before its last reference goes, even after a failed write. The first
    // error is the one kept, so none is asked for here.
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    // Tested before the error, because the 0 by 0 size can make the loader report a failure of its
    // own that would hide the real reason.
    if (refused) {
      if (error) g_error_free(error);
      return base::Err(std::string("the image is larger than the limit"));
    }
    return base::Err("the image could not be decoded: " + take_gerror_text(error, "unknown format"));
  }
  // The loader holds the first kilobytes back to tell the format: small images are
  // decoded (and their size reported) only here.
  if (!gdk_pixbuf_loader_close(loader, &error) || refused) {
    g_object_unref(loader);
    if (refused) {
      if (error) g_error_free(error);
      return base::Err(std::string("the image is larger than the limit"));
    }
    return base::Err("the image could not be decoded: " + take_gerror_text(error, "unknown format"));
  }
  // The pixbuf belongs to the loader: it is not unreferenced here, and from_pixbuf must copy it
  // before the loader goes.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  if (!pixbuf) {
    g_object_unref(loader);
    return base::Err(std::string("the image could not be decoded"));
  }
  auto image = from_pixbuf(pixbuf);
  g_object_unref(loader);
  return image;
}

base::Result<std::shared_ptr<Image>, std::string> load_image(const std::string& path) {
  int width = 0, height = 0;
  if (!gdk_pixbuf_get_file_info(path.c_str(), &width, &height)) {
    return base::Err("the file is not an image gdk-pixbuf knows: " + path);
  }
  if (too_large(width, height)) return base::Err(std::string("the image is larger than the limit"));
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (!pixbuf) return base::Err("the image could not be read: " + take_gerror_text(error, path.c_str()));
  auto image = from_pixbuf(pixbuf);
  // Unlike the loader's pixbuf, this one came with a reference of our own.
  g_object_unref(pixbuf);
  return image;
}

base::Result<std::shared_ptr<Image>, std::string> image_arg(FacilityCall& call, std::string_view key) {
  auto it = call.args.find(key);
  if (it == call.args.end()) return base::Err("invalid args `" + std::string(key) + "`: expected an image");
  // A number yields the Image already in the table, shared and not copied. Bytes give a new Image
  // that has no number.
  if (it->is_number_unsigned()) {
    auto image = resources(call.app).get<Image>(static_cast<framework::ResourceId>(it->get<std::uint64_t>()));
    if (!image) return base::Err(std::string("image not found"));
    return image;
  }
  auto bytes = bytes_arg(*it);
  if (!bytes.ok()) return base::Err("invalid args `" + std::string(key) + "`: " + bytes.error());
  return decode_image(*bytes);
}

void register_image_facility(framework::FacilityRouter& router) {
  router.add_sync("plugin:image|from_bytes", [](FacilityCall& call) -> FacilityResult {
    if (const auto* raw = std::get_if<framework::Bytes>(&call.message.body)) {
      // A raw body does not pass through bytes_arg, so the cap is applied here.
      if (raw->size() > kMaxEncodedImageBytes) return base::Err(std::string("the image is larger than the limit"));
      return add(call, decode_image(std::string_view(reinterpret_cast<const char*>(raw->data()), raw->size())));
    }
    auto it = call.args.find("bytes");
    if (it == call.args.end()) return base::Err(std::string("invalid args `bytes`: expected bytes"));
    auto bytes = bytes_arg(*it);
    if (!bytes.ok()) return base::Err("invalid args `bytes`: " + bytes.error());
    return add(call, decode_image(*bytes));
  });
  router.add_sync("plugin:image|from_path", [](FacilityCall& call) -> FacilityResult {
    auto path = framework::string_arg(call.args, "path");
    if (!path.ok()) return base::Err(path.error());
    return add(call, load_image(*path));
  });
  router.add_sync("plugin:image|new", [](FacilityCall& call) -> FacilityResult {
    auto width = framework::number_arg(call.args, "width");
    auto height = framework::number_arg(call.args, "height");
    if (!width.ok()) return base::Err(width.error());
    if (!height.ok()) return base::Err(height.error());
    // The range tests come first so that the casts to int fit; the floor tests refuse 2.5. 10000
    // by 10000 passes both but is 100 million pixels, over the 67,108,864 that too_large allows.
    if (*width < 1 || *height < 1 || *width > 1e6 || *height > 1e6 || *width != std::floor(*width) ||
        *height != std::floor(*height) || too_large(static_cast<int>(*width), static_cast<int>(*height))) {
      return base::Err(std::string("invalid args `width`/`height`: not an image size within the limit"));
    }
    auto it = call.args.find("rgba");
    if (it == call.args.end()) return base::Err(std::string("invalid args `rgba`: expected bytes"));
    // The cap on encoded bytes holds for these raw pixels too: 4096 by 4096 needs exactly 64 MiB
    // and fits, anything larger is refused here.
    auto rgba = bytes_arg(*it);
    if (!rgba.ok()) return base::Err("invalid args `rgba`: " + rgba.error());
    const auto w = static_cast<std::uint32_t>(*width), h = static_cast<std::uint32_t>(*height);
    // Keeps the size rule stated at Image::rgba: 2 by 3 needs 24 bytes.
    if (rgba->size() != static_cast<std::size_t>(w) * h * 4) {
      return base::Err(std::string("invalid args `rgba`: expected width * height * 4 bytes"));
    }
    return Json(resources(call.app).add(std::make_shared<Image>(w, h, std::move(*rgba))));
  });
  // Uses add rather than add_sync so that the pixels leave through the resolver as raw bytes, not
  // as a JSON list. Each path consumes the resolver once.
  router.add("plugin:image|rgba", [](FacilityCall& call, framework::InvokeResolver resolver) {
    auto rid = rid_arg(call.args);
    if (!rid.ok()) return std::move(resolver).reject_text(rid.error());
    auto image = resources(call.app).get<Image>(*rid);
    if (!image) return std::move(resolver).reject_text("image not found");
    std::move(resolver).resolve(framework::InvokeResponseBody{framework::Bytes(image->rgba.begin(), image->rgba.end())});
  });
  router.add_sync("plugin:image|size", [](FacilityCall& call) -> FacilityResult {
    auto rid = rid_arg(call.args);
    if (!rid.ok()) return base::Err(rid.error());
    auto image = resources(call.app).get<Image>(*rid);
    if (!image) return base::Err(std::string("image not found"));
    return Json{{"width", image->width}, {"height", image->height}};
  });
}

}  // namespace shell::facilities
