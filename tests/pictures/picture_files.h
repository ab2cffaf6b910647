// Scratch files of the picture tests and the comparing of two pictures.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pictures_test {

inline std::string TmpPath(const std::string& name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string folder = dir ? dir : "/tmp";
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

// Pixels that differ by more than 10% between two PNG files (ImageMagick's
// compare); -1 when they cannot be compared.
inline long DifferentPixels(const std::string& a, const std::string& b) {
  const std::string out = TmpPath("compare.txt");
  const std::string cmd = "compare -metric AE -fuzz 10% '" + a + "' '" + b + "' null: 2> '" + out + "'";
  if (std::system(cmd.c_str()) == -1) return -1;
  std::ifstream in(out);
  long n = -1;
  return in >> n ? n : -1;
}

}  // namespace pictures_test
