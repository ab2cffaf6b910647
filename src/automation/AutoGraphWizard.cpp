// The GraphWizard object: the Graph Wizard sheet run modally over a
// worksheet, with column titles of the macro's choosing, to learn which
// columns the user picked. It builds no graph.
#include <algorithm>
#include <memory>
#include <new>

#include "automation/AutoGraph.h"
#include "engines/graphwzd/GraphWzdWizard.h"
#include "engines/graphwzd/graphwzd.h"
#include "notebook/KNotebookHost.h"
#include "platform/afx/afxwin.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "wizards/builder/KRWkwDataSource.h"
#include "wizards/builder/KRWzdColPickFin.h"
#include "wizards/graphwizard/RQWzdGraphFinish.h"
#include "worksheet/KDataView.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

// The picks of a finished run: the lowest and highest column picked.
struct PickRange {
  bool finished = false;
  LONG lower = -1, upper = -1;
};

// The sheet's finish object: it keeps the picks and builds nothing.
class PickRecordingFinish : public KRWzdColPickFin {
 public:
  PickRecordingFinish(WzdBaseDataSource* source, PickRange* range) : KRWzdColPickFin(source), m_pRange(range) {}
  BOOL Finish() override {
    const int plots = GetPlotCount();
    LONG lower = 32000, upper = -1;
    bool any = false;
    for (int p = 0; p < plots; ++p) {
      SelectPlot(p);
      DWORD smallest = 0xFFFFFFFF, largest = 0;
      const int columns = GetColumnCount();
      for (int k = 0; k < columns; ++k) {
        LONG code = 0, first = 0, last = 0;
        if (!GetColumn(k, &code, &first, &last)) continue;
        smallest = std::min(smallest, static_cast<DWORD>(code));
        largest = std::max(largest, static_cast<DWORD>(code));
        any = true;
      }
      if (columns <= 0) continue;
      lower = std::min(lower, static_cast<LONG>(smallest));
      LONG top = static_cast<LONG>(largest);
      // Replicate row means take the column after the last one picked.
      if (m_pSheet && WzdGetSymbolCalc(m_pSheet) == 2) ++top;
      upper = std::max(upper, top);
    }
    m_pRange->finished = true;
    m_pRange->lower = any ? lower : -1;
    m_pRange->upper = any ? upper : -1;
    return TRUE;
  }

 private:
  PickRange* m_pRange;
};

class KAutoGraphWizard : public automation::Object {
 public:
  explicit KAutoGraphWizard(KDataView* view) : m_pView(view), m_hView(view ? view->GetSafeHwnd() : nullptr) {
    Members({
        {"UpperPickIndex", 1, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetLong(r, m_nUpper); }},
        {"LowerPickIndex", 2, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetLong(r, m_nLower); }},
        {"SetTitles", 3, MemberKind::Method, {"Titles"}, 0,
         [this](DispatchCall& c, VARIANT* r) { SetBool(r, SetTitles(c)); }},
        {"LaunchWizard", 4, MemberKind::Method, {}, 0, [this](DispatchCall&, VARIANT* r) { SetBool(r, Launch()); }},
        {"GetPickRange", 5, MemberKind::Method, {"Lower", "Upper"}, 2,
         [this](DispatchCall& c, VARIANT* r) {
           const bool ok = m_pTitles && !m_pTitles->empty() && m_nLower >= 0 && m_nLower <= m_nUpper;
           if (ok) {
             Store(c.args[0], m_nLower);
             Store(c.args[1], m_nUpper);
           }
           SetBool(r, ok);
         }},
    });
  }

 private:
  ~KAutoGraphWizard() override = default;

  // A long into the caller's variable behind a by-reference argument.
  static void Store(VARIANT* arg, LONG value) {
    if (!arg) return;
    if (arg->vt == (VT_BYREF | VT_I4) && arg->byref) {
      *static_cast<LONG*>(arg->byref) = value;
    } else if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal) {
      VariantClear(arg->pvarVal);
      *arg->pvarVal = platform::MakeLong(value);
    }
  }

  bool SetTitles(const DispatchCall& c) {
    if (!m_pTitles)
      m_pTitles = std::make_unique<std::vector<std::string>>();
    else
      m_pTitles->clear();
    VARIANT titles = CopyArgument(c.args.size() ? c.args[0] : nullptr, "Error indirecting variant");
    struct Clear {
      VARIANT* v;
      ~Clear() { VariantClear(v); }
    } clear{&titles};
    if (titles.vt != (VT_ARRAY | VT_VARIANT) || !titles.parray)
      Raise("Type Mismatch in Parameter. Pass an array of double variants");
    if (SafeArrayGetDim(titles.parray) > 1) Raise("Type Mismatch in Parameter. Pass a one array");
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(titles.parray, 1, &lo);
    SafeArrayGetUBound(titles.parray, 1, &hi);
    for (LONG k = lo; k <= hi; ++k) {
      void* p = nullptr;
      if (FAILED(SafeArrayPtrOfIndex(titles.parray, &k, &p))) continue;
      const auto* v = static_cast<const VARIANT*>(p);
      if (v->vt == VT_BSTR) m_pTitles->push_back(BstrToUtf8(v->bstrVal));
    }
    return !m_pTitles->empty();
  }

  bool Launch() {
    if (!IsNoWizardOpen()) Raise("Another wizard is currently operating");
    KDataView* view = View();
    if (!view) Raise("No Vennora worksheet is available");
    auto* source = new (std::nothrow) KRWkwDataSource(view, view->GetDataTable(), view->GetGridWindow());
    if (!source) return false;
    source->SetTitleList(m_pTitles.get());
    PickRange range;
    auto* finish = new (std::nothrow) PickRecordingFinish(source, &range);
    if (!finish) {
      delete source;
      return false;
    }
    finish->m_bOwnsDataSource = 1;
    WzdLaunchBlock block = MakeGraphWizardLaunchBlock(finish, view);
    block.reserved[0] = 1;
    void* memory = ::operator new(WzdSheetObjectSize(), std::nothrow);
    if (!memory) {
      delete finish;
      return false;
    }
    WzdBaseWizardSheet* sheet = WzdCreateGraphWizard(memory, &block, 2000, 0);
    if (!sheet) {
      ::operator delete(memory);
      delete finish;
      return false;
    }
    HWND window = sheet->GetSafeHwnd();
    if (!window) {
      delete sheet;  // with it the finish object and the data source
      return false;
    }
    // The one Graph Wizard slot is this sheet's while it runs; the sheet
    // goes (with its finish object) when it closes.
    gGraphWizardSheet = sheet;
    sheet->m_ppOpenSheet = &gGraphWizardSheet;
    sheet->m_bClearsOpenSheet = 1;
    sheet->m_bPageSetReady = 1;
    RunModally(window);
    m_nUpper = -1;
    m_nLower = -1;
    if (!range.finished) return false;
    m_nLower = range.lower;
    m_nUpper = range.upper;
    return true;
  }

  // The sheet's own message loop: its owner is disabled until it closes.
  static void RunModally(HWND window) {
    HWND owner = ::GetParent(window);
    const bool disable = owner && ::IsWindowEnabled(owner);
    if (disable) ::EnableWindow(owner, FALSE);
    MSG msg;
    while (::IsWindow(window)) {
      if (!::GetMessageA(&msg, nullptr, 0, 0)) {
        // A quit the program asked for reaches the loops outside this one;
        // without a display it only means nothing is left to do.
        if (platform::g_displayHooks) ::PostQuitMessage(static_cast<int>(msg.wParam));
        if (::IsWindow(window)) ::DestroyWindow(window);
        break;
      }
      if (AfxTakeThreadMessage(&msg) || ::IsDialogMessageA(window, &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    if (disable) ::EnableWindow(owner, TRUE);
  }

  // The worksheet view while its window lives; null once it closed.
  KDataView* View() const {
    if (!m_pView || !m_hView || !::IsWindow(m_hView)) return nullptr;
    return CWnd::FromHandlePermanent(m_hView) == m_pView ? m_pView : nullptr;
  }

  std::unique_ptr<std::vector<std::string>> m_pTitles;
  KDataView* m_pView;  // not owned: checked through its window
  HWND m_hView;
  LONG m_nLower = -1;
  LONG m_nUpper = -1;
};

}  // namespace

IDispatch* NewAutoGraphWizard(KDataView* view) { return new KAutoGraphWizard(view); }
