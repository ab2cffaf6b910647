// Files of the rich-text tests: the kept data and the scratch folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace richtext {

inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string DataPath(const std::string& name) {
  return std::string(VENNORA_SOURCE_DIR) + "/tests/richtext/data/" + name;
}

// A file in the test's scratch folder (made when missing).
inline std::string ScratchPath(const std::string& name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string d = dir ? dir : "/tmp";
  std::filesystem::create_directories(d);
  return d + "/" + name;
}

}  // namespace richtext
