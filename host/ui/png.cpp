// Pictures written as PNG files: 8-bit RGB, encoded with libpng in memory
// and written atomically (a temp file beside the target, then a rename).
// Shared by both window layers: the headless one's bitmaps and the
// pictures drawn on Windows.
#include <png.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/win/gdi.h"

namespace tsyhost::gdi {

namespace {

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void FlushNothing(png_structp) {}

// The PNG file in memory (a picture of a control is small). libpng reports
// errors by longjmp; nothing set after setjmp is read after it.
bool EncodePng(const Bitmap& bitmap, std::string* bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(bitmap.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, bytes, AppendPngBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width), static_cast<png_uint_32>(bitmap.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const COLORREF c = bitmap.At(x, y);
      row[static_cast<size_t>(x) * 3] = GetRValue(c);
      row[static_cast<size_t>(x) * 3 + 1] = GetGValue(c);
      row[static_cast<size_t>(x) * 3 + 2] = GetBValue(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const Bitmap& bitmap, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "cannot write '" + path + "': " + why;
    return false;
  };
  if (bitmap.width <= 0 || bitmap.height <= 0) return fail("the image is empty");
  std::string bytes;
  if (!EncodePng(bitmap, &bytes)) return fail("the image cannot be encoded");
  AtomicWrite file;
  std::string why;
  if (!file.Begin(path, &why) || !file.Write(bytes.data(), bytes.size(), &why) || !file.Commit(&why)) return fail(why);
  return true;
}

}  // namespace tsyhost::gdi
