// KError: an internal failure reported to the user the moment it is
// constructed (string 10000 + code, in a warning box owned by the window
// with the focus, captioned with the application's title). No prompt level
// applies. The caller then returns its own failure.
#pragma once

#include "platform/core/windef.h"

// Codes the program constructs.
constexpr int32_t kErrorInternal = 1;
constexpr int32_t kErrorLoadModule = 4;
constexpr int32_t kErrorMemory = 11;
constexpr UINT kErrorStringBase = 10000;

class KError {
 public:
  // The source file and line are accepted for the callers' convenience and
  // neither kept nor shown.
  KError(int32_t code, const char* sourceFile = nullptr, int line = 0);
  int32_t code() const { return m_code; }

 private:
  int32_t m_code;
};

// The application's title used as the caption of KError boxes ("Vennora"
// until the application sets it) and the module holding the error strings
// (the program's own module when null).
void SetErrorCaption(const char* title);
const char* GetErrorCaption();
void SetErrorResources(HINSTANCE module);
