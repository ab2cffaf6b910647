// vennora: starts the platform, reads its settings and exits. The shell grows
// here as the application object is built.
#include <cstdio>
#include <cstring>

#include "foundation/DateSerial.h"
#include "foundation/FoundationStrings.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "platform/core/winbase.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: vennora\nStarts the program, reads its settings and exits.\n");
      return 0;
    }
    // A switch the program does not know is an error, not something to pass
    // over in silence.
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "vennora: unknown option '%s'\nusage: vennora [--help]\n", argv[i]);
      return 2;
    }
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterFoundationStrings(instance);
  SetDefaultResources(instance);
  SetIniFilePath(nullptr);
  SetPromptLevel(static_cast<UINT>(GetIniInt("Application", "PromptLevel", 100)));
  if (!LoadMonthAndDayNames(instance, kStrMonthNames, kStrDayNames)) {
    std::fprintf(stderr, "vennora: out of memory\n");
    return 1;
  }

  char iniPath[kMaxIniPath + 1];
  GetIniFilePath(iniPath, sizeof iniPath);
  UINT promptLevel = SetPromptLevel(static_cast<UINT>(-1));
  std::printf("Vennora for Linux\nsettings file: %s\nprompt level: %u\n", iniPath, promptLevel);

  FreeMonthAndDayNames();
  return 0;
}
