// The printers the print dialog offers: the destinations of the CUPS print
// system, the default first. Without any, the list holds the default printer
// alone (kDefaultPrinterName), whose pages are PDF handed to lp.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "platform/core/windef.h"

namespace platform {

std::vector<std::string> PrinterNames();

// The cairo context a printer's device context draws the open page with, in
// printer dots from the top-left corner of the printable area (the context's
// own units), for drawing code of its own (text laid out with Pango). Null
// for any other context and outside StartDocA..EndDoc. Owned by the context.
cairo_t* PrinterCairo(HDC dc);

}  // namespace platform
