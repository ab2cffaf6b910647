// The UI driver and the calls that go to it.
#include "platform/core/uidriver.h"

#include <cstdio>

namespace platform {
namespace {

StderrUiDriver g_stderrDriver;
UiDriver* g_driver = &g_stderrDriver;

std::map<std::string, HANDLE>* g_snapshot = nullptr;

BOOL CollectProperty(HWND, LPCSTR name, HANDLE data) {
  (*g_snapshot)[name] = data;
  return TRUE;
}

const char* ButtonName(int answer) {
  switch (answer) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "Abort";
    case IDRETRY:
      return "Retry";
    case IDIGNORE:
      return "Ignore";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    default:
      return "?";
  }
}

}  // namespace

int DefaultMessageBoxAnswer(UINT style) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},      {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
  };
  UINT type = style & MB_TYPEMASK;
  if (type > 5) type = 0;
  UINT which = (style & MB_DEFMASK) >> 8;
  if (which > 2) which = 0;
  return kButtons[type][which];
}

int StderrUiDriver::ShowMessageBox(const MessageBoxRecord& box) {
  int answer = DefaultMessageBoxAnswer(box.style);
  std::fprintf(stderr, "[%s] %s (%s)\n", box.caption.c_str(), box.text.c_str(), ButtonName(answer));
  return answer;
}

ScriptedUiDriver& ScriptedUiDriver::Answer(int button) {
  script_.push_back([button](const MessageBoxRecord&) { return button; });
  return *this;
}

ScriptedUiDriver& ScriptedUiDriver::Answer(Responder responder) {
  script_.push_back(std::move(responder));
  return *this;
}

int ScriptedUiDriver::ShowMessageBox(const MessageBoxRecord& box) {
  MessageBoxRecord rec = box;
  if (script_.empty()) {
    rec.answer = DefaultMessageBoxAnswer(box.style);
  } else {
    Responder next = std::move(script_.front());
    script_.pop_front();
    rec.answer = next(rec);
  }
  boxes_.push_back(rec);
  return rec.answer;
}

UiDriver& CurrentUiDriver() { return *g_driver; }

UiDriver* SetUiDriver(UiDriver* driver) {
  UiDriver* old = g_driver;
  g_driver = driver ? driver : &g_stderrDriver;
  return old;
}

}  // namespace platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  platform::MessageBoxRecord box;
  box.owner = owner;
  box.text = text ? text : "";
  box.caption = caption ? caption : platform::kDefaultMessageBoxCaption;
  box.style = style;
  platform::g_snapshot = &box.desktopProperties;
  EnumPropsA(GetDesktopWindow(), platform::CollectProperty);
  platform::g_snapshot = nullptr;
  return platform::CurrentUiDriver().ShowMessageBox(box);
}

BOOL MessageBeep(UINT type) {
  platform::CurrentUiDriver().Beep(type);
  return TRUE;
}
