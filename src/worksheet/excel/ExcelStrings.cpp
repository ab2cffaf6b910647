/*
 * Maps the Excel item's string ids to texts with one switch. Besides messages and captions, the
 * table holds names the code looks things up by, such as profile keys and a sheet name, so not
 * every entry may be reworded freely.
 */
#include "worksheet/excel/ExcelStrings.h"

const char* ExcelString(UINT id) {
  switch (id) {
    case IDS_EXCEL_GRAPH_PAGE: return "Graph Page";
    // A profile key, not a shown text. Like "ExcelFormat" and the section "Application", it names
    // a stored setting, and changing it would lose what users have saved.
    case IDS_EXCEL_SUPPRESS_KEY: return "SuppressExcel8Warning";
    // KExcelClientItem::AttachWorksheet looks for a sheet of this name before falling back to the
    // first one.
    case IDS_EXCEL_FIRST_SHEET: return "Sheet1";
    case IDS_EXCEL_EXPORT: return "&Export";
    case IDS_EXCEL_RETRIEVING: return "Retrieving Excel data ";
    case IDS_EXCEL_ACTIVATING: return "Activating Excel  ";
    case IDS_EXCEL_COPYING_TO: return "Copying data to Excel  ";
    case IDS_EXCEL_COPYING_FROM: return "Copying data from Excel";
    case IDS_EXCEL_FORMAT_KEY: return "ExcelFormat";
    case IDS_EXCEL_SECTION: return "Application";
    case IDS_EXCEL_CREATE_FAILED: return "Failed to create Excel window. Make sure Microsoft Excel is properly installed.";
    case IDS_EXCEL_COLUMN: return "Column";
    case IDS_EXCEL_NO_CLASS:
      return "Error obtaining Excel V.5 ClassID. Make sure Microsoft Excel is properly installed.";
    case IDS_EXCEL_OTHER_CLASS:
      // The %s is filled by CString::Format with exactly one string; a reworded text has to keep
      // it.
      return "The file you've asked to open has been matched with another application in the Registry (%s).  We "
             "cannot open this file. If you first open this file in Excel and save it as an XLS file, you will then "
             "be able to open it here.";
    case IDS_EXCEL_FIRST_SHEET_ONLY: return "Only data from the first worksheet can be used for graphs.";
    case IDS_EXCEL_NEEDS_EXCEL8:
      return "The Excel worksheet, '%s', was created with Excel '97 or 2000 and cannot be opened unless you have "
             "Excel '97 or 2000 installed.";
    case IDS_EXCEL_PAGE_SETUP: return "Page Setup";
    case IDS_EXCEL_WARNING_TEXT:
      return "The Excel worksheet, '%s', contains both Excel '97 and Excel '95 spreadsheet information.  If you make "
             "changes with Excel '95 and save this file, Excel '97-specific features will be lost.";
    default: return "";
  }
}
