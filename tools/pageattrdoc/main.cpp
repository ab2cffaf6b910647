// Writes the page engine's attribute reference (docs/page-attributes.md)
// from the table the engine is built with.
#include <cstdio>
#include <string>

#include "engines/page/page.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_attrdoc OUTPUT.md\n");
    return 2;
  }
  std::string text = PageAttributeTableMarkdown();
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 1;
}
