// A list box and a tree view holding many items: inserting them, and
// painting one screenful with 100 or 100,000 items (painting should cost what
// is visible, not what is held). A dialog of 200 controls: Tab once round
// them all, and arrows through a group of radio buttons.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/controls/commctrl.h"
#include "platform/controls/controls.h"
#include "platform/core/wingdi.h"

namespace {

// Measures list boxes, trees and dialog navigation by sending window messages and calling the
// dialog functions directly, with no message loop. Host registers the window classes and creates
// one popup on its first call, and every list and tree is made as its child, so it must run before
// any control is created. The insert benchmarks build and destroy a control on each pass, while
// the paint benchmarks build one, scroll it and hand it to PaintScreenful, which destroys it. The
// dialog is built once and shared by both navigation benchmarks.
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
  // The temporary string lives until SendMessageA returns, which is long enough for the list box
  // to take its text.
  for (int i = 0; i < items; ++i)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("Item " + std::to_string(i)).c_str()));
  return list;
}

// A tree of sections of 100 items each, every section expanded.
HWND MakeTree(int items) {
  HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0, 300,
                              500, Host(), nullptr, nullptr, nullptr);
  TVINSERTSTRUCTA in{};
  // Appends each item after its siblings, so the tree keeps the order of the numbers.
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT;
  HTREEITEM section = nullptr;
  for (int i = 0; i < items; ++i) {
    std::string text = "Item " + std::to_string(i);
    in.item.pszText = text.data();
    // Items 0, 100, 200 and so on become roots, and the 99 after each become its children: item
    // 250 goes under item 200. 100,000 items make 1,000 sections.
    if (i % 100 == 0) {
      in.hParent = TVI_ROOT;
      section = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
      continue;
    }
    in.hParent = section;
    SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in));
  }
  // Expanding waits until the children are in, since an item without children has nothing to
  // expand. TVGN_NEXT steps through siblings only, so this visits just the sections.
  for (auto h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); h;
       h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h))))
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(h));
  return tree;
}

void PaintScreenful(benchmark::State& state, HWND control) {
  // Paints what building and scrolling left pending, so that the first timed pass does the same
  // work as the others. In the loop, UpdateWindow paints at once instead of waiting for a message
  // loop. The control is destroyed at the end, so callers must not use it afterwards.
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
    // Only the destruction is left out of the timing; creating the window and formatting the item
    // texts are counted.
    state.PauseTiming();
    DestroyWindow(list);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListBoxPaint(benchmark::State& state) {
  HWND list = MakeList(static_cast<int>(state.range(0)));
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(state.range(0) / 2), 0);  // a screenful from the middle
  // Sent after the selection, which may itself scroll the list, so that this message decides the
  // final position. With 100,000 items, item 50,000 is both selected and asked for as the top
  // line.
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
  // A section is 100 items, so dividing by 200 gives half the number of sections: 500 of 1,000 for
  // 100,000 items. For 100 items it gives 0 and the walk stays on the only section.
  for (int k = 0; k < state.range(0) / 200 && h; ++k)
    h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)));
  // TVGN_FIRSTVISIBLE scrolls the item towards the top of the window without selecting it.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(h));
  PaintScreenful(state, tree);
}

// A dialog of 200 controls: 20 groups of an edit and nine radio buttons.
HWND MakeDialog() {
  static HWND dialog = [] {
    Host();  // the classes
    HWND d = CreateWindowExA(WS_EX_CONTROLPARENT, "ControlsBenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 800,
                             nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 200; ++i) {
      const bool edit = i % 10 == 0;
      // WS_GROUP on the edit and on the first radio button splits each row into two groups, the
      // nine buttons forming the second. Only these two controls are tab stops. Control 37, for
      // example, is a radio button at x 490, y 90 with id 137.
      CreateWindowExA(0, edit ? "Edit" : "Button", "x",
                      WS_CHILD | WS_VISIBLE | (edit ? WS_TABSTOP | WS_GROUP : BS_AUTORADIOBUTTON | (i % 10 == 1 ? WS_TABSTOP | WS_GROUP : 0)),
                      (i % 10) * 70, (i / 10) * 30, 60, 24, d, reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + i)),
                      nullptr, nullptr);
    }
    return d;
  }();
  return dialog;
}

void BM_DialogTabRound(benchmark::State& state) {
  HWND dialog = MakeDialog();
  HWND first = GetDlgItem(dialog, 100);
  for (auto _ : state) {
    HWND c = first;
    int steps = 0;
    // The test comes after the step because c starts equal to first. Two tab stops in each of 20
    // rows make a round of 40 steps; a null result also ends it.
    do c = GetNextDlgTabItem(dialog, c, FALSE), ++steps;
    while (c && c != first);
    benchmark::DoNotOptimize(steps);
  }
}

void BM_DialogGroupRound(benchmark::State& state) {
  HWND dialog = MakeDialog();
  // Id 101 is the first radio button of the top row. Its group runs to 109, since the edit with id
  // 110 starts a new one, so a round takes nine steps.
  HWND first = GetDlgItem(dialog, 101);
  for (auto _ : state) {
    HWND c = first;
    do c = GetNextDlgGroupItem(dialog, c, FALSE);
    while (c && c != first);
  }
}

BENCHMARK(BM_ListBoxInsert)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListBoxPaint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeInsert)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreePaint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogTabRound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogGroupRound)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
