// The fixture of the automation tests: a notebook application with the
// worksheet and statistics templates, the Application object, and helpers
// that call members by dispatch id.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "application/KNotebookApp.h"
#include "automation/Automation.h"
#include "engines/grid/grid.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "foundation/KWorksheetDataTable.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxwin.h"
#include "report/KReportClientItem.h"
#include "report/KReportClientItemView.h"
#include "worksheet/KColStatView.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDWItemView.h"

namespace {

constexpr const char* kDeleted = "This item has been deleted, the document closed, or is no longer valid.";

// A VARIANT that clears itself.
struct Var : VARIANT {
  Var() : VARIANT{} {}
  // Takes the VARIANT's contents over bit by bit, without a new reference or string copy, so the
  // source must not be cleared afterwards.
  explicit Var(const VARIANT& v) : VARIANT(v) {}
  Var(const Var&) = delete;
  // The source is left VT_EMPTY so that its destructor clears nothing; otherwise the same object
  // or string would be released twice.
  Var(Var&& other) noexcept : VARIANT(other) { other.vt = VT_EMPTY; }
  ~Var() { VariantClear(this); }
  // The pointer is borrowed: it is good only while this Var lives, and a caller that keeps it
  // longer must AddRef it.
  IDispatch* Disp() const { return vt == VT_DISPATCH ? pdispVal : nullptr; }
  std::string Text() const { return vt == VT_BSTR ? platform::BstrToUtf8(bstrVal) : std::string("<not text>"); }
};

inline VARIANT L(LONG v) { return platform::MakeLong(v); }
inline VARIANT D(double v) { return platform::MakeDouble(v); }
inline VARIANT T(const std::string& v) { return platform::MakeText(v); }
inline VARIANT E() { return VARIANT{}; }

// The outcome of one call.
struct Outcome {
  HRESULT hr = S_OK;
  std::string text;
  WORD code = 0;
};

// Calls a member with arguments in declaration order (they are cleared).
Outcome Call(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result,
             const VARIANT* putValue = nullptr) {
  // IDispatch takes arguments last first. These are shallow copies, so each value is still cleared
  // just once, through args.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID named = DISPID_PROPERTYPUT;
  // The value of a property put is a named argument and must come before the positional ones:
  // putting 5 with arguments {4, 0} passes {5, 0, 4}, with three arguments of which one is named.
  if (putValue) reversed.insert(reversed.begin(), *putValue);
  DISPPARAMS params{reversed.data(), putValue ? &named : nullptr, static_cast<UINT>(reversed.size()),
                    putValue ? 1u : 0u};
  EXCEPINFO ex{};
  UINT argErr = 0;
  Outcome out;
  out.hr = object->Invoke(id, IID_NULL, 0, flags, &params, result, &ex, &argErr);
  if (ex.bstrDescription) out.text = platform::BstrToUtf8(ex.bstrDescription);
  out.code = ex.wCode;
  // Frees the strings in ex, so the description and code are copied out before this.
  ClearExcepInfo(&ex);
  // Clearing a VT_BYREF argument leaves the variable it points to alone, so sizes and ranges
  // returned by reference survive. The put value is not cleared here; that is left to the caller.
  for (VARIANT& v : args) VariantClear(&v);
  return out;
}

// Asks for a property or a method at once, so one helper serves both kinds of member. A failed
// call is recorded as a test failure, yet the test goes on with whatever result holds.
inline Var Get(IDispatch* object, DISPID id, std::vector<VARIANT> args = {}) {
  Var r;
  Outcome o = Call(object, id, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(args), &r);
  EXPECT_EQ(o.hr, S_OK) << "dispid " << id << ": " << o.text;
  // Empties r as its contents are handed over, so that only the returned Var clears them.
  return Var(std::exchange(static_cast<VARIANT&>(r), VARIANT{}));
}

// Takes ownership of value and clears it after the call; the arguments are cleared by Call.
inline void Put(IDispatch* object, DISPID id, VARIANT value, std::vector<VARIANT> args = {}) {
  Var r;
  Outcome o = Call(object, id, DISPATCH_PROPERTYPUT, std::move(args), &r, &value);
  VariantClear(&value);
  EXPECT_EQ(o.hr, S_OK) << "dispid " << id << ": " << o.text;
}

// The text must match exactly. The code is 0xFFFF unless the caller expects another, as the named
// range tests do with 4 and 10.
inline void ExpectFailure(IDispatch* object, DISPID id, std::vector<VARIANT> args, const std::string& text, WORD code = 0xFFFF) {
  Var r;
  Outcome o = Call(object, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), &r);
  EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << "dispid " << id;
  EXPECT_EQ(o.text, text) << "dispid " << id;
  EXPECT_EQ(o.code, code) << "dispid " << id;
}

// A two-dimensional array of VARIANTs with the bounds given.
inline VARIANT Array2(LONG lower0, ULONG n0, LONG lower1, ULONG n1, const std::vector<VARIANT>& values) {
  SAFEARRAYBOUND b[2] = {{n0, lower0}, {n1, lower1}};
  SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, b);
  auto* e = static_cast<VARIANT*>(a->pvData);
  // Values lie with the first index running fastest: for bounds 1 To 2 and 1 To 3, values[1] is
  // element (2, 1) and values[2] is (1, 2). There must be no more values than elements, and the
  // array now owns them.
  for (size_t i = 0; i < values.size(); ++i) e[i] = values[i];
  VARIANT v{};
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = a;
  return v;
}

inline VARIANT Array1(const std::vector<VARIANT>& values, LONG lower = 0) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, lower, static_cast<ULONG>(values.size()));
  auto* e = static_cast<VARIANT*>(a->pvData);
  for (size_t i = 0; i < values.size(); ++i) e[i] = values[i];
  VARIANT v{};
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = a;
  return v;
}

// Element (c, r) of a two-dimensional result array.
inline const VARIANT& At(const VARIANT& array, LONG c, LONG r) {
  // These are array indexes, not cell positions: in a block read from column -1, row -1, the cell
  // at 0, 0 is At(block, 1, 1). The reference returned points into the array and ends with it.
  LONG idx[2] = {c, r};
  void* p = nullptr;
  SafeArrayPtrOfIndex(array.parray, idx, &p);
  return *static_cast<const VARIANT*>(p);
}

// The automation tests' scratch folder, created.
inline std::filesystem::path ScratchDir() {
  const char* d = std::getenv("VENNORA_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(d ? d : "/tmp") / "automation_export";
  std::filesystem::create_directories(dir);
  return dir;
}

// A file name in the scratch folder, with no file of that name left there.
inline std::string Scratch(const std::string& name) {
  const std::filesystem::path path = ScratchDir() / name;
  // A file that does not exist is no error here.
  std::filesystem::remove(path);
  return path.string();
}

inline std::string FileText(const std::string& path) {
  // Binary mode keeps the bytes as written; a file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Graph page and report items, each with a view template, while it lives.
// Close the notebooks holding such items first.
class ItemTemplates {
 public:
  // Pages open in the base page view unless a view class is given (the
  // program's own, which records what is done on the page).
  ItemTemplates(bool pages, bool reports, CRuntimeClass* pageView = nullptr) {
    if (pages) {
      RegisterGraphPageItems();
      pages_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd),
                                     pageView ? pageView : RUNTIME_CLASS(KPageClientItemView));
      KPageClientItem::SetDocTemplate(pages_);
    }
    if (reports) {
      RegisterReportItems();
      reports_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(KRQVReportClientItemView));
      KReportClientItem::SetDocTemplate(reports_);
    }
  }
  ItemTemplates(const ItemTemplates&) = delete;
  ItemTemplates& operator=(const ItemTemplates&) = delete;
  ~ItemTemplates() {
    // A null template means that kind was never set up, so its registration is left alone. The
    // class's pointer and the factory are cleared before the template is deleted, so neither can
    // lead to a dead template.
    if (pages_) {
      KPageClientItem::SetDocTemplate(nullptr);
      KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
      delete pages_;
    }
    if (reports_) {
      KReportClientItem::SetDocTemplate(nullptr);
      KNotebookDoc::RegisterItemFactory(NBE_REPORT, nullptr);
      KNotebookDoc::RegisterItemFactory(NBE_OLD_REPORT, nullptr);
      delete reports_;
    }
  }

 private:
  CMultiDocTemplate* pages_ = nullptr;
  CMultiDocTemplate* reports_ = nullptr;
};

// A derived fixture runs this SetUp before its own and this TearDown after its own, because its
// notebooks need the application and templates made here.
class Automation : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxWinInit();
    GridStart(nullptr);
    app_ = new KNotebookApp("Vennora");
    notebooks_ = new CMultiDocTemplate(0, nullptr, nullptr, nullptr);
    // From here on the application owns this template. The worksheet and statistics templates are
    // never added to it, so TearDown deletes those two itself.
    app_->AddDocTemplate(notebooks_);
    worksheets_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(KDWItemView));
    stats_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(KRQVColStatView));
    KDWDocItem::SetWorksheetTemplate(worksheets_);
    KColStatView::SetDocTemplate(stats_);
    KDWDocItem::Register();
    application_ = GetApplicationDispatch(true);
  }
  void TearDown() override {
    // OpenDocs returns a copy of the list, so closing documents does not upset the loop. Documents
    // still open here must have m_bAutoDelete off, since CloseDoc deletes them too.
    for (CDocument* doc : OpenDocs()) CloseDoc(doc);
    AutomationShutdown();
    application_->Release();
    // Asked without creating one, this must give null: no Application object may outlive the test.
    EXPECT_EQ(GetApplicationDispatch(false), nullptr);
    KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, nullptr);
    KDWDocItem::SetWorksheetTemplate(nullptr);
    KColStatView::SetDocTemplate(nullptr);
    delete worksheets_;
    delete stats_;
    delete app_;  // and the notebook template
  }

  // Closed as the user interface closes it, then gone.
  static void CloseDoc(CDocument* doc) {
    doc->OnCloseDocument();
    delete doc;
  }

  std::vector<CDocument*> OpenDocs() {
    std::vector<CDocument*> out;
    for (POSITION p = notebooks_->GetFirstDocPosition(); p;) out.push_back(notebooks_->GetNextDoc(p));
    return out;
  }

  // A new notebook holding a worksheet; its item object is the result.
  KNotebookDoc* NewNotebook(KDWDocItem** worksheet = nullptr) {
    auto* doc = new KNotebookDoc();
    // Stops OnCloseDocument from deleting the document, which leaves the delete to CloseDoc.
    doc->m_bAutoDelete = FALSE;
    notebooks_->AddDocument(doc);
    EXPECT_TRUE(doc->OnNewDocument());
    KItem* item = nullptr;
    EXPECT_TRUE(doc->CreateItem(NBE_WORKSHEET, nullptr, TRUE, &item, TRUE));
    if (worksheet) *worksheet = dynamic_cast<KDWDocItem*>(item);
    return doc;
  }

  Var Notebooks() { return Get(application_, 5); }
  Var Items(KNotebookDoc* doc) {
    IDispatch* nb = GetNotebookDispatch(doc);
    Var items = Get(nb, 17);
    // GetNotebookDispatch hands out a reference that the caller must release.
    nb->Release();
    return items;
  }
  // The DataTable object of the notebook's first worksheet.
  Var Table(KNotebookDoc* doc) {
    Var items = Items(doc);
    // Entry 0 of the directory is the notebook itself, entry 1 its section and entry 2 the
    // worksheet made by NewNotebook. The type check catches a change in that order.
    Var sheet = Get(items.Disp(), 5, {T(doc->m_directory[2]->m_strName)});
    EXPECT_EQ(Get(sheet.Disp(), 16).iVal, NBE_WORKSHEET);
    return Get(sheet.Disp(), 1001);
  }

  KNotebookApp* app_ = nullptr;
  CMultiDocTemplate* notebooks_ = nullptr;
  CMultiDocTemplate* worksheets_ = nullptr;
  CMultiDocTemplate* stats_ = nullptr;
  IDispatch* application_ = nullptr;
};

}  // namespace
