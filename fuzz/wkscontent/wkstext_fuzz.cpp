// Reads the input as a delimited text file into a worksheet at a cell taken
// from its first byte, and writes back whatever was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engines/grid/grid.h"
#include "engines/wkscontent/wkstext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = GridStart(nullptr);
  (void)started;
  if (size == 0) return 0;
  GRIDDATA sheet = GridCreateData();
  if (!sheet) return 0;
  const LONG at = data[0] & 0x0F;
  const char separator = (data[0] & 0x10) ? '\t' : (data[0] & 0x20) ? 0 : ',';
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string message;
  if (WksImportTextBytes(sheet, at, at * 3, text, separator, &message, nullptr) == WKSTEXT_OK) {
    std::string out;
    WksExportTextBytes(sheet, nullptr, separator ? separator : ',', &out);
  }
  GridReleaseData(sheet, nullptr);
  return 0;
}
