// Typing into the macro editor: a character and a Backspace on one line of
// a macro of 60 lines in a window 40 lines high, each drawn before the next
// key as typing draws it. Measured as it is (the lines a key changed are
// drawn again) and with the whole text drawn again after each key, as the
// editor did before, for the ratio.
#include <benchmark/benchmark.h>

#include <string>

#include "macro/KBasicIdeCtl.h"
#include "platform/controls/controls.h"
#include "platform/core/wingdi.h"

namespace {

struct Editor {
  Editor() {
    platform::RegisterControlClasses();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MacroEditBenchHost";
    RegisterClassA(&wc);
    host = CreateWindowExA(0, "MacroEditBenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 700, 700, nullptr, nullptr,
                           nullptr, nullptr);
    edit = CreateWindowExA(0, "Edit", "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                               ES_AUTOHSCROLL | ES_WANTRETURN,
                           0, 0, 700, 700, host, nullptr, nullptr, nullptr);
    ctl.Attach(edit);
    std::string text = "Sub Main\r\n";
    for (int i = 0; i < 58; ++i)
      text += "  Dim n" + std::to_string(i) + " As Long: n" + std::to_string(i) + " = Len(\"abc\") ' line " +
              std::to_string(i) + "\r\n";
    text += "End Sub\r\n";
    ctl.PutText(text);
    const LRESULT line = SendMessageA(edit, EM_LINEINDEX, 20, 0);
    SendMessageA(edit, EM_SETSEL, line + 8, line + 8);
    UpdateWindow(edit);
  }
  ~Editor() {
    ctl.Attach(nullptr);
    DestroyWindow(host);
  }
  void Key(WPARAM c, bool whole) {
    SendMessageA(edit, WM_CHAR, c, 0);
    if (whole) {
      InvalidateRect(edit, nullptr, FALSE);
      UpdateWindow(edit);
    }
  }
  HWND host = nullptr, edit = nullptr;
  KBasicIdeCtl ctl;
};

void TypeKeys(benchmark::State& state) {
  Editor e;
  const bool whole = state.range(0) != 0;
  for (auto _ : state) {
    e.Key('x', whole);
    e.Key(VK_BACK, whole);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.SetLabel(whole ? "then the whole text drawn again" : "changed lines drawn");
}

BENCHMARK(TypeKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
