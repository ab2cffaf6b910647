/*
 * Builds each box from two file-level settings, the caption and the resource module, so both must
 * be set before the first error that should use them.
 */
#include "foundation/KError.h"

#include <string>

#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {
std::string g_caption = "Vennora";
HINSTANCE g_resources = nullptr;
}  // namespace

void SetErrorCaption(const char* title) { g_caption = title ? title : ""; }
const char* GetErrorCaption() { return g_caption.c_str(); }
void SetErrorResources(HINSTANCE module) { g_resources = module; }

KError::KError(int32_t code, const char*, int) : m_code(code) {
  char text[1024];
  HINSTANCE module = g_resources ? g_resources : GetModuleHandleA(nullptr);
  // LoadStringA returns 0 for a missing string; the box then shows the module and the string id in
  // hex, 0x2714 for code 4.
  if (!LoadStringA(module, kErrorStringBase + static_cast<UINT>(code), text, sizeof text))
    wsprintfA(text, "<<No Resource 0x%x,0x%x>>", static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)),
              kErrorStringBase + static_cast<UINT>(code));
  MessageBoxA(GetFocus(), text, g_caption.c_str(), MB_ICONWARNING | MB_OK);
}
