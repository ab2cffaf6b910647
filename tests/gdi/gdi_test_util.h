// Helpers of the drawing tests: scratch files and PNG pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wingdi.h"

namespace gdi_test {

std::string TempPath(const std::string& name);
std::string SourcePath(const std::string& relative);

struct Png {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB
  COLORREF At(int x, int y) const;
};
Png ReadPng(const std::string& path);

// A memory context on a white colour bitmap of the given size.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
};

// Runs a program with arguments (no shell); returns its exit status and
// standard output.
int Run(const std::vector<std::string>& argv, std::string* out);
// Pixels that differ by more than the fuzz between two pictures (ImageMagick
// compare -metric AE); -1 when they cannot be compared.
long DifferentPixels(const std::string& a, const std::string& b, int fuzzPercent);
std::vector<BYTE> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<BYTE>& data);

}  // namespace gdi_test
