// The printers the print dialog offers: the destinations of the CUPS print
// system, the default first. Without any, the list holds the default printer
// alone (kDefaultPrinterName), whose pages are PDF handed to lp.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> PrinterNames();

}  // namespace platform
