// Reads the input as a page's contents; a page that loads must save and
// load again to the same dump.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engines/page/page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PAGEHANDLE page = PageCreatePage();
  if (!page) return 0;
  if (PageLoadFromBytes(page, data, size) == PAGE_OK) {
    std::string dump = PageDumpText(page);
    std::string bytes;
    if (PageSaveToBytes(page, &bytes, 0) != PAGE_OK) std::abort();
    PAGEHANDLE again = PageCreatePage();
    if (PageLoadFromBytes(again, bytes.data(), bytes.size()) != PAGE_OK) std::abort();
    if (PageDumpText(again) != dump) std::abort();
    PageDestroyPage(again);
  }
  PageDestroyPage(page);
  return 0;
}
