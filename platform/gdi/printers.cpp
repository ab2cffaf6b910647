#include "platform/gdi/printers.h"

#include <cups/cups.h>

#include <algorithm>

#include "platform/core/commdlg.h"

namespace platform {

std::vector<std::string> PrinterNames() {
  std::vector<std::string> names;
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests(&dests);
  for (int i = 0; i < count; ++i) {
    // Instances ("name/instance") print to the same queue with other
    // options; the queue's own name is what lp -d takes.
    if (dests[i].instance) continue;
    std::string name = dests[i].name ? dests[i].name : "";
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (dests[i].is_default)
      names.insert(names.begin(), name);
    else
      names.push_back(name);
  }
  cupsFreeDests(count, dests);
  if (names.empty()) names.push_back(kDefaultPrinterName);
  return names;
}

}  // namespace platform
