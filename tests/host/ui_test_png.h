// Reading back the PNG pictures the host writes.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/host/win32.h"

namespace testpng {

// Pixels lie row by row from the top without padding, three bytes each in the order red, green,
// blue.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  COLORREF At(int x, int y) const {
    // In a picture 7 wide, pixel (6, 4) starts at byte (4 * 7 + 6) * 3 = 102. The coordinates must
    // lie inside the picture, as they are not checked here.
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
};

inline bool ReadPng(const std::string& path, Image* image) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point with a non-zero result, so a failure in
  // the calls below releases the reader and the file here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // Other formats are refused because the buffer size and At() both count on three bytes a pixel.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  image->width = static_cast<int>(png_get_image_width(png, info));
  image->height = static_cast<int>(png_get_image_height(png, info));
  image->rgb.resize(static_cast<size_t>(image->width) * image->height * 3);
  for (int y = 0; y < image->height; ++y)
    png_read_row(png, &image->rgb[static_cast<size_t>(y) * image->width * 3], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

}  // namespace testpng
