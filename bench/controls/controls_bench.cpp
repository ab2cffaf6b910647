// A list box and a tree view holding many items: inserting them, and
// painting one screenful with 100 or 100,000 items (painting should cost what
// is visible, not what is held).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/controls/commctrl.h"
#include "platform/controls/controls.h"
#include "platform/core/wingdi.h"

namespace {

HWND Host() {
  static HWND host = [] {
    platform::RegisterControlClasses();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ControlsBenchHost";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "ControlsBenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 600, nullptr, nullptr,
                           nullptr, nullptr);
  }();
  return host;
}

HWND MakeList(int items) {
  HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 300, 500, Host(), nullptr,
                              nullptr, nullptr);
  for (int i = 0; i < items; ++i)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("Item " + std::to_string(i)).c_str()));
  return list;
}

// A tree of sections of 100 items each, every section expanded.
HWND MakeTree(int items) {
  HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0, 300,
                              500, Host(), nullptr, nullptr, nullptr);
  TVINSERTSTRUCTA in{};
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT;
  HTREEITEM section = nullptr;
  for (int i = 0; i < items; ++i) {
    std::string text = "Item " + std::to_string(i);
    in.item.pszText = text.data();
    if (i % 100 == 0) {
      in.hParent = TVI_ROOT;
      section = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
      continue;
    }
    in.hParent = section;
    SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in));
  }
  for (auto h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); h;
       h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h))))
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(h));
  return tree;
}

void PaintScreenful(benchmark::State& state, HWND control) {
  UpdateWindow(control);
  for (auto _ : state) {
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
  }
  DestroyWindow(control);
}

void BM_ListBoxInsert(benchmark::State& state) {
  for (auto _ : state) {
    HWND list = MakeList(static_cast<int>(state.range(0)));
    state.PauseTiming();
    DestroyWindow(list);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListBoxPaint(benchmark::State& state) {
  HWND list = MakeList(static_cast<int>(state.range(0)));
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(state.range(0) / 2), 0);  // a screenful from the middle
  SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(state.range(0) / 2), 0);
  PaintScreenful(state, list);
}

void BM_TreeInsert(benchmark::State& state) {
  for (auto _ : state) {
    HWND tree = MakeTree(static_cast<int>(state.range(0)));
    state.PauseTiming();
    DestroyWindow(tree);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreePaint(benchmark::State& state) {
  HWND tree = MakeTree(static_cast<int>(state.range(0)));
  // A screenful from the middle: the caret item scrolled into view.
  HTREEITEM h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (int k = 0; k < state.range(0) / 200 && h; ++k)
    h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)));
  SendMessageA(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(h));
  PaintScreenful(state, tree);
}

BENCHMARK(BM_ListBoxInsert)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListBoxPaint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeInsert)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreePaint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
