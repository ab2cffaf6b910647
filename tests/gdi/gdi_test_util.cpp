/*
 * Gives the drawing tests a white scratch canvas, files under one scratch directory, PNG pixels
 * and a way to run outside programs. DifferentPixels has Run start ImageMagick's compare; the
 * output lands in a scratch file, which ReadFile loads back for parsing. That capture file has one
 * fixed name, so each Run overwrites the output of the one before.
 */
#include "tests/gdi/gdi_test_util.h"

#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace gdi_test {

Canvas::Canvas(int width, int height) {
  HDC screen = GetDC(nullptr);
  dc = CreateCompatibleDC(screen);
  bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  old = SelectObject(dc, bitmap);
  RECT r{0, 0, width, height};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

Canvas::~Canvas() {
  // The bitmap has to leave the context first, because GDI does not delete an object that is still
  // selected.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string base = dir ? dir : "/tmp/gdi_tests";
  std::filesystem::create_directories(base);
  return base + "/" + name;
}

std::string SourcePath(const std::string& relative) { return std::string(VENNORA_SOURCE_DIR) + "/" + relative; }

COLORREF Png::At(int x, int y) const {
  // Rows lie one after another: in a picture 40 wide, (5, 2) is element 85. The coordinates are
  // not checked, and the alpha byte is dropped.
  uint32_t v = pixels[static_cast<size_t>(y) * width + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

Png ReadPng(const std::string& path) {
  Png png;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    png.width = cairo_image_surface_get_width(s);
    png.height = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    // Rows are found by the stride, which may include padding, and stored without it so that At
    // can index by width. A file that does not load leaves a 0 x 0 picture.
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x)
        png.pixels.push_back(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride)[x]);
  }
  cairo_surface_destroy(s);
  return png;
}

int Run(const std::vector<std::string>& argv, std::string* out) {
  // posix_spawn: a sanitised test process is slow to fork.
  std::string capture = TempPath("run-output.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard error joins the capture because compare prints its metric there. This must follow the
  // open, as it copies descriptor 1 as it then stands.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 127;
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) {
    std::vector<BYTE> b = ReadFile(capture);
    out->assign(b.begin(), b.end());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<BYTE>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

}  // namespace gdi_test

namespace gdi_test {

long DifferentPixels(const std::string& a, const std::string& b, int fuzzPercent) {
  std::string out;
  int rc = Run({"compare", "-metric", "AE", "-fuzz", std::to_string(fuzzPercent) + "%", a, b, "null:"}, &out);
  // compare exits with 0 for alike and 1 for different pictures; other results, such as Run's 127
  // for a program that did not start, become -1.
  if (rc != 0 && rc != 1) return -1;
  return std::strtol(out.c_str(), nullptr, 10);
}

}  // namespace gdi_test
