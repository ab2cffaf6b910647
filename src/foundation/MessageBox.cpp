// Message boxes with a prompt level, and the current help topic.
#include "foundation/MessageBox.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/core/winbase.h"

namespace {

// Process-wide state, UI thread only.
WORD g_promptLevel = 0;
HINSTANCE g_defaultResources = nullptr;
HINSTANCE g_oneShotResources = nullptr;

constexpr size_t kTextBuffer = 2048;
constexpr size_t kCaptionBuffer = 80;
const char kNoMemory[] = "<<No Memory>>";

// Process id 0x1a2c gives "00001a2c.t"; the id in the name keeps the topics of two processes apart
// on the shared desktop window.
std::string HelpPropertyName() {
  char name[32];
  wsprintfA(name, "%08x.%s", GetCurrentProcessId(), "t");
  return name;
}

// Loads a string id from the module, or the "no resource" text.
void LoadFormat(HINSTANCE module, UINT id, std::vector<char>& out, size_t limit) {
  // The limit counts the terminator. LoadStringA gives 0 for a missing id, and the text written
  // instead holds no "%", so it passes unchanged through the later wvsprintfA.
  if (!module || !LoadStringA(module, id, out.data(), static_cast<int>(limit))) {
    wsprintfA(out.data(), "<<No Resource 0x%x,0x%x>>", static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)), id);
  }
}

}  // namespace

UINT SetPromptLevel(UINT level) {
  UINT previous = g_promptLevel;
  // 0x6C8 would store 0xC8, that is 200. The stored level cannot exceed 255, so a box of level 255
  // is not silenced.
  if ((level & 0xFFFF) != 0xFFFF) g_promptLevel = static_cast<WORD>(level & 0xFF);
  return previous;
}

HINSTANCE SetDefaultResources(HINSTANCE module) {
  HINSTANCE previous = g_defaultResources;
  g_defaultResources = module;
  return previous;
}

HINSTANCE SetMessageBoxResources(HINSTANCE module) {
  HINSTANCE previous = g_oneShotResources;
  g_oneShotResources = module;
  return previous;
}

LONG SetHelpTopic(LONG topic) {
  LONG previous = GetHelpTopic();
  if (topic != kHelpTopicKeep)
    SetPropA(GetDesktopWindow(), HelpPropertyName().c_str(),
             reinterpret_cast<HANDLE>(static_cast<intptr_t>(topic)));
  return previous;
}

LONG GetHelpTopic() {
  // A property not yet set reads as 0. The trip through intptr_t keeps negative topics such as -1
  // intact.
  return static_cast<LONG>(reinterpret_cast<intptr_t>(GetPropA(GetDesktopWindow(), HelpPropertyName().c_str())));
}

int ShowMessageBox(HWND owner, LPCSTR caption, UINT levelWord, UINT style, LONG helpTopic, LPCSTR text, ...) {
  HINSTANCE module = g_oneShotResources;
  g_oneShotResources = nullptr;
  if (!module) module = g_defaultResources;
  if (!module && owner) module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE));

  // With prompt level 201 the word 0x6C8 (level 200) answers 6, which is IDYES; at prompt level
  // 200 the box still shows.
  if ((levelWord & 0xFF) < g_promptLevel) return static_cast<int>((levelWord >> 8) & 0xFF);
  // The icon bits of the style are also the sound codes MessageBeep takes.
  if (style & 0x70) MessageBeep(style & 0x70);

  try {
    std::vector<char> out(kTextBuffer, 0);
    std::vector<char> formatBuf;
    const char* format = text;
    if (IS_INTRESOURCE(text)) {
      try {
        formatBuf.assign(kTextBuffer + 1, 0);
        LoadFormat(module, static_cast<UINT>(reinterpret_cast<uintptr_t>(text)), formatBuf, kTextBuffer);
        format = formatBuf.data();
      } catch (const std::bad_alloc&) {
        format = kNoMemory;
      }
    }
    std::vector<char> captionBuf;
    const char* cap = caption;
    uintptr_t capId = reinterpret_cast<uintptr_t>(caption);
    if (capId >= 1 && capId <= 0xFFFF) {
      // 80 characters at most; the "no resource" text fits as well.
      captionBuf.assign(kCaptionBuffer + 1, 0);
      LoadFormat(module, static_cast<UINT>(capId), captionBuf, kCaptionBuffer);
      cap = captionBuf.data();
    }
    va_list args;
    va_start(args, text);
    // wvsprintfA writes at most 1,024 bytes, which the 2,048 of out can hold.
    wvsprintfA(out.data(), format, args);
    va_end(args);

    // The topic holds while the box is open. Restoring it also undoes a topic set meanwhile by a
    // message handler, since MessageBoxA runs its own message loop.
    LONG previous = SetHelpTopic(helpTopic);
    int result = MessageBoxA(owner, out.data(), cap, style);
    SetHelpTopic(previous);
    return result & 0xFFFF;
  } catch (const std::bad_alloc&) {
    MessageBoxA(owner, kNoMemory, kNoMemory, style);
    return 0;
  }
}
