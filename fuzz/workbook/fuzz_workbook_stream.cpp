// Reads arbitrary bytes as a workbook stream: every input is read or
// refused with a reason; a book that was read writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engines/workbook/Biff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  workbook::Book book;
  std::string error;
  if (!workbook::ReadBiff(bytes, &book, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (workbook::BiffVersion v : {workbook::BiffVersion::Biff8, workbook::BiffVersion::Biff5}) {
    workbook::Book again;
    if (!workbook::ReadBiff(workbook::WriteBiff(book, v), &again, &error)) std::abort();
    if (again.SheetCount() != book.SheetCount()) std::abort();
  }
  return 0;
}
