// Compares a window's picture with a kept reference PNG (VENNORA_UPDATE_PICTURES
// set: the picture becomes the reference). A hundredth of the pixels may
// differ: text can shift a little between font builds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/gdi.h"

namespace grid_test {

inline std::string TmpPath(const std::string& name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string folder = dir ? dir : "/tmp";
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

// `reference` is relative to the source tree, e.g. "tests/grid/pictures/x.png".
inline void CheckPicture(HWND hwnd, const std::string& reference) {
  const std::string name = std::filesystem::path(reference).filename().string();
  const std::string shot = TmpPath(name);
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(hwnd, shot, &error)) << error;
  const std::string kept = std::string(VENNORA_SOURCE_DIR) + "/" + reference;
  if (std::getenv("VENNORA_UPDATE_PICTURES")) {
    std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
    std::filesystem::copy_file(shot, kept, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  // Without a reference nothing is compared (the count would read as 0).
  ASSERT_TRUE(std::filesystem::exists(kept)) << kept;
  const std::string diff = TmpPath(name + ".txt");
  std::system(("compare -metric AE -fuzz 10% '" + shot + "' '" + kept + "' null: 2> '" + diff + "'").c_str());
  std::ifstream in(diff);
  long differing = -1;
  in >> differing;
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_GE(differing, 0) << "cannot compare " << shot << " with " << kept;
  EXPECT_LE(differing, (r.right - r.left) * (r.bottom - r.top) / 100) << shot << " differs from " << kept;
}

}  // namespace grid_test
