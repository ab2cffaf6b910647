// Reads the input as a page's contents; a page that loads must save and
// load again to the same dump. The input is also loaded over a page that
// holds objects, whose memory a load makes its objects in: a refused input
// leaves that page as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engines/page/page.h"

namespace {
// A page with a graph, kept from input to input, and its stream.
struct HeldPage {
  HeldPage() {
    page = PageCreatePage();
    PageSetPageAttribute(page, 277, (1 << 16) | 1);
    PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH);
    PageSaveToBytes(page, &bytes, 0);
    dump = PageDumpText(page);
  }
  PAGEHANDLE page;
  std::string bytes, dump;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PAGEHANDLE page = PageCreatePage();
  if (!page) return 0;
  if (PageLoadFromBytes(page, data, size) == PAGE_OK) {
    std::string dump = PageDumpText(page);
    std::string bytes;
    PAGEHANDLE again = PageCreatePage();
    // In the places layout, and in the current one.
    if (PageSaveToBytes(page, &bytes, 0x90000) != PAGE_OK) std::abort();
    if (PageLoadFromBytes(again, bytes.data(), bytes.size()) != PAGE_OK) std::abort();
    if (PageDumpText(again) != dump) std::abort();
    if (PageSaveToBytes(page, &bytes, 0) != PAGE_OK) std::abort();
    if (PageLoadFromBytes(again, bytes.data(), bytes.size()) != PAGE_OK) std::abort();
    if (PageDumpText(again) != dump) std::abort();
    // Loaded again over what it holds.
    if (PageLoadFromBytes(again, data, size) != PAGE_OK || PageDumpText(again) != dump) std::abort();
    PageDestroyPage(again);
  }
  PageDestroyPage(page);
  // Destroyed at exit, before the engine's own statics (made before it):
  // objects live in mapped memory the leak check does not look through, so
  // a page left alive would show what its objects own as leaked.
  static HeldPage* held = [] {
    auto* h = new HeldPage;
    std::atexit([] {
      PageDestroyPage(held->page);
      delete held;
    });
    return h;
  }();
  if (PageLoadFromBytes(held->page, data, size) != PAGE_OK) {
    if (PageDumpText(held->page) != held->dump) std::abort();
  } else if (PageLoadFromBytes(held->page, held->bytes.data(), held->bytes.size()) != PAGE_OK ||
             PageDumpText(held->page) != held->dump) {
    std::abort();
  }
  return 0;
}
