// tlbgen SOURCE OUTPUT: writes the type library described by SOURCE.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/oleaut/typelib_format.h"
#include "tools/tlbgen/source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tlbgen SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tlbgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  platform::typelib::Library library;
  std::string error;
  if (!tlbgen::ParseSource(text.str(), library, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string bytes = platform::typelib::Write(library);
  // Write beside the target and rename, so that a failed run never leaves a
  // half-written library behind.
  const std::string temp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "tlbgen: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, argv[2], ec);
  if (ec) {
    std::fprintf(stderr, "tlbgen: cannot write %s: %s\n", argv[2], ec.message().c_str());
    std::filesystem::remove(temp, ec);
    return 1;
  }
  return 0;
}
