// The binary workbook streams: "Workbook" (the newer format, texts in a
// shared string table) and "Book" (the older format, texts in each cell's
// record). docs/workbook-format.md lists the records written and read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engines/workbook/Book.h"

namespace workbook {

enum class BiffVersion { Biff5, Biff8 };

std::vector<uint8_t> WriteBiff(const Book& book, BiffVersion version);
// Fills an empty book with the stream's sheets and cells. False with the
// reason for a stream that is not a workbook or is damaged; the book may
// then hold part of it (callers read into a new book and keep it only on
// success).
bool ReadBiff(const std::vector<uint8_t>& data, Book* book, std::string* error);

}  // namespace workbook
