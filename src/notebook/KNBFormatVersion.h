// One row of the notebook format table: the version record of a format, the
// class id written into its files, its clipboard-format name and the string
// id of its type name.
#pragma once

#include <string>

#include "notebook/KNBVersionInfo.h"
#include "platform/core/windef.h"

struct KNBFormatVersion {
  KNBVersionInfo version;
  CLSID classId;
  const char* clipboardFormatName;
  UINT typeNameId;  // 0 for the current format: its type name comes from the document template
};
