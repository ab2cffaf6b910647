// The worksheet windows' texts by string id.
#pragma once

#include "platform/core/windef.h"

// Each id is a case label in WorksheetString, so two equal values here would not compile there. A
// new id also needs a case in that switch, or its text comes back empty.
constexpr UINT IDS_WKS_PASTING = 400;
constexpr UINT IDS_WKS_TRANSPOSE_PASTING = 401;
constexpr UINT IDS_WKS_DELETING_CELLS = 402;
constexpr UINT IDS_WKS_SORTING = 403;
constexpr UINT IDS_WKS_CUTTING = 404;
constexpr UINT IDS_WKS_INSERTING_CELLS = 405;
constexpr UINT IDS_WKS_COPYING = 406;
constexpr UINT IDS_WKS_INSERTING_VALUES = 407;
constexpr UINT IDS_WKS_DELETING_COLUMNS = 408;
constexpr UINT IDS_WKS_DELETING_ROWS = 409;
constexpr UINT IDS_WKS_INSERTING_COLUMNS = 410;
constexpr UINT IDS_WKS_INSERTING_ROWS = 411;
constexpr UINT IDS_WKS_CLEARING = 412;
// Values are unique only within this table: 413 is also IDS_EXCEL_SECTION in the Excel strings, so
// an id has to go to its own lookup function.
constexpr UINT IDS_WKS_IMPORTING = 413;
constexpr UINT IDS_WKS_ERROR = 420;
constexpr UINT IDS_WKS_STATS_OPEN = 421;
constexpr UINT IDS_WKS_CANNOT_CREATE = 422;
constexpr UINT IDS_WKS_STATS_CAPTION = 423;
constexpr UINT IDS_WKS_PRINT_FAILED = 424;
constexpr UINT IDS_WKS_EXPORT_BUTTON = 439;
constexpr UINT IDS_WKS_IMPORT_BUTTON = 440;
constexpr UINT IDS_WKS_IMPORT_FILE = 441;
constexpr UINT IDS_WKS_EXPORT_FILE = 442;
constexpr UINT IDS_WKS_TITLES = 496;
constexpr UINT IDS_WKS_GENERAL = 497;
constexpr UINT IDS_WKS_FORMATTING = 498;
constexpr UINT IDS_WKS_IMPORT_CAPTION = 2128;
constexpr UINT IDS_WKS_IMPORT_OVERWRITE = 2130;
constexpr UINT IDS_WKS_STATISTICS_TITLE = 10034;
constexpr UINT IDS_WKS_FORMAT_CELLS = 35028;

// The text of a string id; "" for an id that has none.
const char* WorksheetString(UINT id);
