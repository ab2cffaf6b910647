// Printing to PDF.
#include "platform/gdi/gdi_internal.h"

namespace gdi {
int PrinterCaps(const Dc&, int) { return 0; }
}  // namespace gdi
