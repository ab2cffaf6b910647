// The report windows' texts from the program's string table
// (report.vrc, registered by RegisterReportResources).
#pragma once

#include <string>

#include "platform/afx/afxwin.h"
#include "platform/core/resources.h"

namespace report {

inline std::string LoadReportString(UINT id) {
  char text[512] = "";
  ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

}  // namespace report
