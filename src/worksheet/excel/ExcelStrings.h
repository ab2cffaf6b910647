// The texts of the Excel workbook item by string id.
#pragma once

#include "platform/core/windef.h"

constexpr UINT IDS_EXCEL_GRAPH_PAGE = 113;
constexpr UINT IDS_EXCEL_SUPPRESS_KEY = 127;
constexpr UINT IDS_EXCEL_FIRST_SHEET = 185;
constexpr UINT IDS_EXCEL_EXPORT = 195;
constexpr UINT IDS_EXCEL_RETRIEVING = 207;
constexpr UINT IDS_EXCEL_ACTIVATING = 208;
constexpr UINT IDS_EXCEL_COPYING_TO = 209;
constexpr UINT IDS_EXCEL_COPYING_FROM = 211;
constexpr UINT IDS_EXCEL_FORMAT_KEY = 215;
constexpr UINT IDS_EXCEL_SECTION = 413;
constexpr UINT IDS_EXCEL_CREATE_FAILED = 460;
constexpr UINT IDS_EXCEL_COLUMN = 461;
constexpr UINT IDS_EXCEL_NO_CLASS = 462;
constexpr UINT IDS_EXCEL_OTHER_CLASS = 549;
constexpr UINT IDS_EXCEL_FIRST_SHEET_ONLY = 550;
constexpr UINT IDS_EXCEL_NEEDS_EXCEL8 = 625;
constexpr UINT IDS_EXCEL_PAGE_SETUP = 626;  // the in-place menu's "Page Setup"
constexpr UINT IDS_EXCEL_WARNING_TEXT = 2189;

// The text of a string id; "" for an id that has none.
const char* ExcelString(UINT id);
