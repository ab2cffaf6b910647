// The workbook's automation objects, with the dispatch ids of the older and
// newer workbook object models:
//
//   Application: Cursor 0x489, ActiveCell 0x131, DefaultSaveFormat 0x4B9,
//     ActiveSheet 0x133, ActiveWorkbook 0x134, Selection 0x93, Match 0x4040,
//     SumProduct 0x40E4, Worksheets 0x1EE, Goto 0x1DB, Parent 0x96.
//   Workbook: Date1904 0x193, Parent 0x96, Protect 0x11A,
//     ProtectStructure 0x24C, Activate 0x130, Worksheets 0x1EE, Name 0x6E.
//   Worksheets: Item 0xAA, Count 0x76.
//   Worksheet: Name 0x6E, Parent 0x96, UsedRange 0x19C, Activate 0x130,
//     Select 0xEB, Cells 0xEE, Range 0xC5.
//   Range: Value 0x06, Formula 0x105, NumberFormat 0xC1, Column 0xF0,
//     Row 0x101, Count 0x76, EntireColumn 0xF6, EntireRow 0xF7, End 0x1F4,
//     Item 0xAA, Insert 0xFC, Delete 0x75, Activate 0x130, Select 0xEB,
//     Parent 0x96.
//
// Every member answers a property get and a method call alike. Members that
// take an index without one (Worksheets, Cells) give the collection. Object
// results are VT_DISPATCH. Failures are DISP_E_EXCEPTION with the code
// 0x800A03EC in the EXCEPINFO's scode.
//
// Worksheet functions: Match (lookup, array, 0) finds exact matches (texts
// without regard to case) and gives the one-based place, or #N/A; a range or
// array as the lookup gives an array of places of the same shape.
// SumProduct (a, b) multiplies element by element and adds; arrays of
// another size, an error value or a text in either give #VALUE!, so a
// checksum built from the two over a text column is an error.
#pragma once

#include <memory>

#include "engines/workbook/Book.h"
#include "platform/oleaut/dispatch.h"

namespace workbook {

// New objects, each with one reference for the caller.
IDispatch* NewApplication(std::shared_ptr<Book> book);
IDispatch* NewWorkbook(std::shared_ptr<Book> book);
IDispatch* NewWorksheet(std::shared_ptr<Book> book, Sheet* sheet);
IDispatch* NewRange(std::shared_ptr<Book> book, Sheet* sheet, const Area& area);

// The error values as automation passes them (VT_ERROR with 0x800A07D0 +
// the code, as CVErr(2000 + code)).
SCODE ErrorScode(uint8_t code);

}  // namespace workbook
