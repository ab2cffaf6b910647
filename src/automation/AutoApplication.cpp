// The Application object and the Notebooks collection.
#include <cctype>
#include <ctime>

#include "application/KNotebookApp.h"
#include "automation/AutoObjects.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxwin.h"
#include "platform/core/winbase.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

KAutoApplication* g_instance = nullptr;

constexpr const char* kIndexTypeText = "Only VT_EMPTY, VT_BSTR, VT_I2 and VT_I4 variants allowed";

bool SameTextNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The notebook's IDispatch, marked as handed out, or Nothing.
void SetNotebook(VARIANT* result, KNotebookDoc* doc, bool markHandedOut) {
  IDispatch* d = doc ? GetNotebookDispatch(doc) : nullptr;
  if (d && markHandedOut) doc->m_bDispatchHandedOut = TRUE;
  SetDispatch(result, d);
}

class KAutoNotebooks : public Object {
 public:
  KAutoNotebooks() {
    Members({
        {"Count", 2, MemberKind::ReadOnly, {}, 0,
         [](DispatchCall&, VARIANT* r) { SetLong(r, static_cast<LONG>(OpenNotebooks().size())); }},
        {"Application", 3, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
        {"Parent", 4, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
        {"Open", 5, MemberKind::Method, {"File", "Type", "Visible"}, 0,
         [](DispatchCall& c, VARIANT* r) { Open(c.Text(0), c.Text(1), c.Long(2, 1), r); }},
        {"Add", 6, MemberKind::Method, {}, 0, [](DispatchCall&, VARIANT* r) { Open({}, {}, 1, r); }},
        {"Close", 7, MemberKind::Method, {"Save"}, 0, [](DispatchCall& c, VARIANT*) { CloseAll(c.Long(0) != 0); }},
        {"Item", 8, MemberKind::Method, {"Index"}, 1, [this](DispatchCall& c, VARIANT* r) { Item(c.args[0], r); }},
        {"_NewEnum", DISPID_NEWENUM, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           position_ = 0;
           r->vt = VT_UNKNOWN;
           r->punkVal = NewIndexEnumerator(
               this, &position_,
               [](LONG i, VARIANT* out) {
                 std::vector<KNotebookDoc*> docs = OpenNotebooks();
                 if (i < 0 || i >= static_cast<LONG>(docs.size())) return false;
                 IDispatch* d = GetNotebookDispatch(docs[static_cast<size_t>(i)]);
                 if (!d) return false;
                 out->vt = VT_DISPATCH;
                 out->pdispVal = d;
                 return true;
               },
               [] { return static_cast<LONG>(OpenNotebooks().size()); }, true);
         }},
    });
  }

 private:
  static void Open(const std::string& file, const std::string& type, LONG visible, VARIANT* result) {
    KNotebookApp* app = GetNotebookApp();
    if (!app) return;
    app->m_strOpenFileType = type;
    BOOL userControl = app->IsUserControl();
    int addToRecent = app->m_bAddToRecentFiles;
    if (visible != 1) app->m_bAddToRecentFiles = 0;
    KNotebookDoc* doc = nullptr;
    if (!file.empty())
      doc = dynamic_cast<KNotebookDoc*>(app->OpenDocumentFile(file.c_str()));
    else
      doc = app->NewNotebook();
    if (doc && visible != 1) {
      doc->ShowNotebookWindow(FALSE);
      doc->m_bHidden = TRUE;
    }
    app->SetUserControl(userControl);
    app->m_bAddToRecentFiles = addToRecent;
    if (doc && file.empty()) doc->SetModifiedFlag(TRUE);
    app->m_strOpenFileType.clear();
    SetNotebook(result, doc, true);
  }

  static void CloseAll(bool save) {
    for (KNotebookDoc* doc : OpenNotebooks()) {
      if (!IsOpenNotebook(doc)) continue;  // closed by an earlier step
      if (doc->IsMacroRunning()) continue;
      if (save && !doc->SaveModified()) return;
      BOOL keep = save && !doc->GetPathName().IsEmpty() && !doc->IsModified();
      AutomationDocumentGone(doc);
      doc->CloseDiscardingChanges(keep);
    }
  }

  void Item(const VARIANT* arg, VARIANT* result) {
    VARIANT index{};
    if (ItemIndexIsEmpty(this, arg, index, result)) return;
    std::vector<KNotebookDoc*> docs = OpenNotebooks();
    KNotebookDoc* found = nullptr;
    switch (index.vt) {
      case VT_I2:
      case VT_I4: {
        LONG i = index.vt == VT_I2 ? index.iVal : index.lVal;
        if (i >= 0 && i < static_cast<LONG>(docs.size())) found = docs[static_cast<size_t>(i)];
        break;
      }
      case VT_BSTR: {
        std::string name = BstrToUtf8(index.bstrVal);
        for (KNotebookDoc* doc : docs) {
          std::string key = doc->GetPathName().IsEmpty() ? std::string(doc->GetTitle()) : std::string(doc->GetPathName());
          if (SameTextNoCase(key, name)) {
            found = doc;
            break;
          }
        }
        break;
      }
      default:
        VariantClear(&index);
        Raise(kIndexTypeText);
    }
    VariantClear(&index);
    SetNotebook(result, found, true);
  }

  LONG position_ = 0;
};

std::string ModulePath() {
  char path[261] = {};
  GetModuleFileNameA(nullptr, path, sizeof path - 1);
  return path;
}

}  // namespace

KAutoApplication* KAutoApplication::GetInstance(bool create) {
  if (g_instance) {
    if (create) g_instance->AddRef();
    return g_instance;
  }
  if (!create) return nullptr;
  g_instance = new KAutoApplication();
  return g_instance;
}

IDispatch* GetApplicationDispatch(bool create) { return KAutoApplication::GetInstance(create); }

KAutoApplication::KAutoApplication() : m_pApp(GetNotebookApp()) {
  if (m_pApp) ++m_pApp->m_nAutomationClients;
  auto geometry = [this](FrameEdge edge) {
    return [this, edge](DispatchCall& c, VARIANT* r) { FrameGeometry(MainWindow(), edge, true, c, r); };
  };
  Members({
      {"ActiveDocument", 1, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetNotebook(r, m_pApp ? m_pApp->GetActiveDocument() : nullptr, true); }},
      {"Template", 2, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetNotebook(r, m_pApp ? m_pApp->m_pPageTemplateDoc : nullptr, true); }},
      {"Application", 3, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         AddRef();
         SetDispatch(r, this);
       }},
      {"DefaultPath", 4, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         if (!m_pApp) return;
         if (c.value) {
           std::string path = ValueText(c);
           m_pApp->SetWorkingDirectory(path.c_str());
         } else {
           SetText(r, m_pApp->GetWorkingDirectory());
         }
       }},
      {"Notebooks", 5, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetDispatch(r, NotebooksRef()); }},
      {"FullName", 6, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetText(r, ModulePath()); }},
      {"Path", 7, MemberKind::ReadOnly, {}, 0,
       [](DispatchCall&, VARIANT* r) {
         // Paths here use the slash; the backslash of stored paths counts too.
         std::string full = ModulePath();
         size_t cut = full.find_last_of("/\\");
         SetText(r, cut == std::string::npos ? std::string() : full.substr(0, cut));
       }},
      {"Name", 8, MemberKind::ReadOnly, {}, 0,
       [](DispatchCall&, VARIANT* r) {
         const char* name = AfxGetAppName();
         SetText(r, name ? name : "");
       }},
      {"Interactive", 9, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         CWnd* main = MainWindow();
         if (!c.value) {
           SetBool(r, main && main->IsWindowEnabled());
           return;
         }
         LONG value = ValueLong(c);
         if (!main) {
           m_bInteractive = FALSE;
           return;
         }
         m_bInteractive = value != 0;
         main->EnableWindow(m_bInteractive);
       }},
      {"Visible", 10, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         CWnd* main = MainWindow();
         if (!c.value) {
           SetBool(r, main && main->IsWindowVisible());
           return;
         }
         LONG value = ValueLong(c);
         if (m_pApp) m_pApp->ShowMainWindow(value != 0);
       }},
      {"Left", 12, MemberKind::Property, {}, 0, geometry(kLeft)},
      {"Width", 13, MemberKind::Property, {}, 0, geometry(kWidth)},
      {"Top", 14, MemberKind::Property, {}, 0, geometry(kTop)},
      {"Height", 15, MemberKind::Property, {}, 0, geometry(kHeight)},
      {"Parent", 16, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         AddRef();
         SetDispatch(r, this);
       }},
      {"Gallery", 19, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetNotebook(r, m_pApp ? m_pApp->m_pGalleryDoc : nullptr, true); }},
      {"SuspendIdle", 21, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         if (!c.value) {
           SetBool(r, m_pApp && m_pApp->m_bSuspendIdle);
           return;
         }
         LONG value = ValueLong(c);
         if (m_pApp) m_pApp->m_bSuspendIdle = value != 0;
       }},
      {"Quit", 501, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT*) {
         if (!m_pApp || m_pApp->IsUserControl()) return;
         m_pApp->ShowMainWindow(FALSE);
         for (KNotebookDoc* doc : OpenNotebooks()) {
           if (!IsOpenNotebook(doc)) continue;
           AutomationDocumentGone(doc);
           doc->CloseDiscardingChanges(FALSE);
         }
         if (CWnd* main = MainWindow())
           main->DestroyWindow();
         else
           PostQuitMessage(0);
       }},
  });
}

KAutoApplication::~KAutoApplication() {
  if (!m_bInteractive)
    if (CWnd* main = MainWindow()) main->EnableWindow(TRUE);
  if (m_pNotebooks) m_pNotebooks->Release();
  if (m_pApp && m_pApp == GetNotebookApp() && m_pApp->m_nAutomationClients > 0) --m_pApp->m_nAutomationClients;
  if (g_instance == this) g_instance = nullptr;
}

CWnd* KAutoApplication::MainWindow() const {
  if (!m_pApp || m_pApp != GetNotebookApp()) return nullptr;
  return m_pApp->m_pMainWnd;
}

IDispatch* KAutoApplication::NotebooksRef() {
  if (!m_pNotebooks) m_pNotebooks = new KAutoNotebooks();
  m_pNotebooks->AddRef();
  return m_pNotebooks;
}
