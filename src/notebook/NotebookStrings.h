// The string-table texts of the notebook subsystem.
#pragma once

#include <string>

#include "platform/core/windef.h"

enum NotebookStringId : UINT {
  IDS_INI_APPLICATION = 413,  // "Application"
  IDS_INI_AUTHOR = 414,       // "Author"
  IDS_KIND_REPORT = 437,
  IDS_KIND_UNKNOWN = 438,
  IDS_KIND_EQUATION = 485,
  IDS_KIND_MACRO = 641,
  IDS_KIND_NOTEBOOK = 10015,
  IDS_KIND_SECTION = 10016,
  IDS_KIND_WORKSHEET = 10030,
  IDS_KIND_GRAPH_PAGE = 10031,
  IDS_TYPE_NOTEBOOK_3 = 117,
  IDS_TYPE_NOTEBOOK_4 = 116,
  IDS_TYPE_NOTEBOOK_5 = 35083,
  IDS_TYPE_NOTEBOOK_6 = 35124,
  IDS_TYPE_NOTEBOOK_7 = 35129,
  IDS_WRONG_PASSWORD = 10,
  IDS_NO_ITEM_SUBSTORAGE = 112,
  IDS_OPEN_FILE_OPERATION = 125,
  IDS_NO_NOTEBOOK_INSERT = 126,
  IDS_NEWER_NOTEBOOK = 453,
  IDS_NEWER_ITEM = 492,
  IDS_ITEM_VERSION_UNREADABLE = 493,
  IDS_INVALID_TEMPLATE = 628,
};

// Adds the notebook subsystem's strings to a module's string table.
void RegisterNotebookStrings(HINSTANCE module);

// The text of a notebook string from the program's module; the built-in text
// when the module does not have it.
std::string NotebookString(UINT id);
