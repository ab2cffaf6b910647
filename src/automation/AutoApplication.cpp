// The Application object and the Notebooks collection.
#include <algorithm>
#include <cctype>
#include <ctime>

#include "application/AppPaths.h"
#include "application/HelpRouting.h"
#include "application/KNotebookApp.h"
#include "application/KRQVNotebookApp.h"
#include "automation/AutoObjects.h"
#include "foundation/DateSerial.h"
#include "foundation/MessageBox.h"
#include "foundation/NumberFormat.h"
#include "foundation/Settings.h"
#include "mainframe/KMainFrame.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxwin.h"
#include "platform/core/locale.h"
#include "platform/core/winbase.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

// The one Application object while it lives. This pointer holds no reference of its own; the
// destructor clears it, so a later request makes a new object.
KAutoApplication* g_instance = nullptr;

constexpr const char* kIndexTypeText = "Only VT_EMPTY, VT_BSTR, VT_I2 and VT_I4 variants allowed";

// Compares byte by byte. The casts keep bytes above 127 from reaching tolower as negative values,
// for which it is not defined.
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

// The Notebooks collection keeps no list of its own: each member asks OpenNotebooks() again, so it
// follows notebooks opened and closed meanwhile. Its only state is the For Each walk, position_
// and walked_, which belongs to the collection and not to a single enumerator.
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
        {"Close", 7, MemberKind::Method, {"Save"}, 0, [](DispatchCall& c, VARIANT*) { CloseAll(c.Bool(0)); }},
        {"Item", 8, MemberKind::Method, {"Index"}, 1, [this](DispatchCall& c, VARIANT* r) { Item(c.args[0], r); }},
        {"_NewEnum", DISPID_NEWENUM, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           // A new enumeration starts the walk over; serial numbers left from an earlier one would
           // make WalkAt pass over those notebooks.
           position_ = 0;
           walked_.clear();
           r->vt = VT_UNKNOWN;
           r->punkVal = NewIndexEnumerator(
               this, &position_,
               [this](LONG i, VARIANT* out) {
                 KNotebookDoc* doc = WalkAt(i);
                 IDispatch* d = doc ? GetNotebookDispatch(doc) : nullptr;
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
  // Serves both Open and Add; Add passes no file, which asks for a new notebook. Only the value 1
  // for visible, also the default, leaves the notebook shown. The settings changed on the
  // application for the call are put back before the result is set, and a failed open gives
  // Nothing.
  static void Open(const std::string& file, const std::string& type, LONG visible, VARIANT* result) {
    KNotebookApp* app = GetNotebookApp();
    if (!app) return;
    // The type reaches the open through this member, not as an argument, so it must be set before
    // the open and cleared after it, or a later open would find it.
    app->m_strOpenFileType = type;
    // Saved because opening may change it: a notebook opened by a script must not alter whether
    // the user is in control, which Quit depends on.
    BOOL userControl = app->IsUserControl();
    int addToRecent = app->m_bAddToRecentFiles;
    // A notebook opened hidden stays out of the recent files list.
    if (visible != 1) app->m_bAddToRecentFiles = 0;
    KNotebookDoc* doc = nullptr;
    if (file.empty()) {
      doc = app->NewNotebook();
    } else if (!app_paths::IsPlainFile(file)) {
      // The open finds no file to read and would give Nothing without a word.
      KNotebookApp::ShowFileNotFound(file.c_str());
    } else {
      // The cast gives null when the open fails or yields a document that is not a notebook; the
      // result is then Nothing.
      doc = dynamic_cast<KNotebookDoc*>(app->OpenDocumentFile(file.c_str()));
    }
    // A new notebook is changed before it is hidden: hiding closes an
    // unchanged untitled notebook, and this one is the caller's.
    if (doc && file.empty()) doc->SetModifiedFlag(TRUE);
    if (doc && visible != 1) {
      doc->ShowNotebookWindow(FALSE);
      doc->m_bHidden = TRUE;
    }
    app->SetUserControl(userControl);
    app->m_bAddToRecentFiles = addToRecent;
    app->m_strOpenFileType.clear();
    SetNotebook(result, doc, true);
  }

  // Closes the open notebooks one after the other, passing over any whose macro is running. With
  // save, a notebook whose SaveModified returns false ends the whole run: it and those after it
  // stay open, while those before it are already closed.
  static void CloseAll(bool save) {
    for (KNotebookDoc* doc : OpenNotebooks()) {
      if (!IsOpenNotebook(doc)) continue;  // closed by an earlier step
      if (doc->IsMacroRunning()) continue;
      RaiseIfCloseRefused(doc);
      // As Close All: the macro library is not asked about here.
      KNotebookApp* app = GetNotebookApp();
      const bool macroLibrary = app && app->IsMacroLibrary(doc);
      if (save && !macroLibrary && !doc->SaveModified()) return;
      // True only with save, for a notebook that has a path and no changes left. One that is still
      // modified after SaveModified, or that never had a file, gives false.
      BOOL keep = save && !doc->GetPathName().IsEmpty() && !doc->IsModified();
      CloseNotebookDiscarding(doc, keep);
    }
  }

  // Finds a notebook by number or by name. Numbers count from 0, so with three notebooks open 0 to
  // 2 are valid; a number out of range or an unknown name gives Nothing, not an error. An empty
  // index is dealt with by ItemIndexIsEmpty, which gets the result to fill.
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
          // A saved notebook answers to its full path, an untitled one to its title. The title of
          // a saved notebook does not find it.
          std::string key = doc->GetPathName().IsEmpty() ? std::string(doc->GetTitle()) : std::string(doc->GetPathName());
          if (SameTextNoCase(key, name)) {
            found = doc;
            break;
          }
        }
        break;
      }
      default:
        // Cleared before the error is raised, so that the index is released on this way out too.
        VariantClear(&index);
        Raise(kIndexTypeText);
    }
    VariantClear(&index);
    SetNotebook(result, found, true);
  }

  // The notebook at a position of the walk. The walk keeps the notebooks it
  // went over, so one closed on the way (as a For Each that closes each
  // notebook does) does not make it pass over the next: it goes on with the
  // first open notebook it has not given yet. It knows them by serial
  // number, as a notebook made on the way may take a closed one's address.
  KNotebookDoc* WalkAt(LONG i) {
    // With A, B and C open, position 0 gives A. If A is then closed, position 1 gives B, the first
    // one not in walked_, where plain indexing of the remaining two would give C.
    if (i < 0) return nullptr;
    // Going back to an earlier position forgets the notebooks given from there on, so that they
    // can be given again. It also leaves at most i entries, so the loop below runs at least once
    // and doc is set when it ends.
    if (walked_.size() > static_cast<size_t>(i)) walked_.resize(static_cast<size_t>(i));
    std::vector<KNotebookDoc*> docs = OpenNotebooks();
    KNotebookDoc* doc = nullptr;
    while (walked_.size() <= static_cast<size_t>(i)) {
      auto next = std::find_if(docs.begin(), docs.end(), [this](KNotebookDoc* open) {
        return std::find(walked_.begin(), walked_.end(), open->GetSerialNumber()) == walked_.end();
      });
      // Each open notebook has been given: the walk ends, even when i is below the number given by
      // Count.
      if (next == docs.end()) return nullptr;
      doc = *next;
      walked_.push_back(doc->GetSerialNumber());
    }
    return doc;
  }

  // The enumerator works on this through the address it gets in _NewEnum, so it must live as long
  // as the collection.
  LONG position_ = 0;
  std::vector<unsigned long long> walked_;  // serial numbers of the notebooks given
};

// Today's date or the time now in the picture given (the locale's default
// when empty), at most 255 characters.
std::string NowText(bool date, const std::string& picture) {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  double day = 0, fraction = 0;
  // tm_mon counts months from 0 and tm_year counts years from 1900, hence the corrections. The
  // time is the fraction of the day: 18:00 is 0.75.
  DateToSerial(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, &day);
  TimeToSerial(static_cast<WORD>(local.tm_hour), static_cast<WORD>(local.tm_min), static_cast<WORD>(local.tm_sec), 0,
               &fraction);
  // Without a picture, the user's locale's own short date or time format.
  std::string format = picture;
  if (format.empty()) {
    char buffer[80] = {};
    // The result counts the closing zero, so 1 means an empty format and 0 a failure; both fall
    // back to the built-in picture.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, date ? LOCALE_SSHORTDATE : LOCALE_STIMEFORMAT, buffer, sizeof buffer) > 1)
      format = buffer;
    else
      format = date ? GetDefaultDatePicture() : GetDefaultTimePicture();
  }
  const char* text = date ? FormatDate(day + fraction, format.c_str()) : FormatTime(day + fraction, format.c_str());
  std::string out = text ? text : "";
  if (out.size() > 255) out.resize(255);
  return out;
}

// The first character of a locale separator as a text.
std::string Separator(char (*reader)(char*, int)) {
  // The character comes from the reader's result, not from the buffer; a zero result gives an
  // empty text.
  char buffer[8] = {};
  char c = reader(buffer, sizeof buffer);
  return c ? std::string(1, c) : std::string();
}

std::string ModulePath() {
  char path[261] = {};
  // The size passed leaves the last byte of the zeroed buffer untouched, so a path that is cut
  // still ends in a zero byte.
  GetModuleFileNameA(nullptr, path, sizeof path - 1);
  return path;
}

}  // namespace

// With create the caller owns a reference: one added to the existing object, or the one a new
// object starts with. Without create the pointer is only lent and may be null, so it must not be
// released.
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

// Counts itself as an automation client of the application, which the destructor takes back. The
// handlers below capture this and run later, so each checks m_pApp or the main window when it is
// called.
KAutoApplication::KAutoApplication() : m_pApp(GetNotebookApp()) {
  if (m_pApp) ++m_pApp->m_nAutomationClients;
  // Builds the handlers of Left, Top, Width and Height, which differ only in the edge.
  auto geometry = [this](FrameEdge edge) {
    return [this, edge](DispatchCall& c, VARIANT* r) { FrameGeometry(MainWindow(), edge, true, c, r); };
  };
  // The number after each name is its dispatch id. Clients may keep ids instead of names, so an id
  // must stay with its member; the order of the entries is free.
  Members({
      {"ActiveDocument", 1, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetNotebook(r, m_pApp ? m_pApp->GetActiveDocument() : nullptr, true); }},
      {"Template", 2, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetNotebook(r, m_pApp ? m_pApp->m_pPageTemplateDoc : nullptr, true); }},
      {"Application", 3, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         // The result owns a reference that the caller releases, so one is added first; without it
         // the caller's release would end this object too early.
         AddRef();
         SetDispatch(r, this);
       }},
      {"DefaultPath", 4, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         if (!m_pApp) return;
         // Handlers of kind Property serve both directions: c.value is set when the property is
         // assigned and null when it is read.
         if (c.value) {
           std::string path = ValueText(c);
           if (m_pApp->SetWorkingDirectory(path.c_str()) != 0)
             Raise("Unable to set the default path: the folder does not exist or cannot be used.");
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
         // The cut drops the separator as well: "/opt/app/prog" gives "/opt/app". A path without
         // any separator gives an empty text.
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
         bool value = ValueBool(c);
         if (!main) {
           m_bInteractive = FALSE;
           return;
         }
         // Remembered so that the destructor can enable the window again if a script leaves it
         // disabled.
         m_bInteractive = value;
         main->EnableWindow(m_bInteractive);
       }},
      {"Visible", 10, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         CWnd* main = MainWindow();
         if (!c.value) {
           SetBool(r, main && main->IsWindowVisible());
           return;
         }
         bool value = ValueBool(c);
         if (m_pApp) m_pApp->ShowMainWindow(value);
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
         bool value = ValueBool(c);
         if (m_pApp) m_pApp->m_bSuspendIdle = value;
       }},
      {"StatusBar", 11, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         // Null without a main window or when it is of another class: reading then gives an empty
         // text and assigning does nothing.
         auto* frame = dynamic_cast<KMainFrame*>(MainWindow());
         if (!c.value) {
           CString text;
           if (frame) frame->GetStatusText(text);
           return SetText(r, std::string(text));
         }
         std::string text = ValueText(c);
         if (frame) frame->SetStatusMessage(text.c_str());
       }},
      {"DecimalSymbol", 17, MemberKind::ReadOnly, {}, 0,
       [](DispatchCall&, VARIANT* r) { SetText(r, Separator(GetDecimalSeparator)); }},
      {"ListSeparator", 18, MemberKind::ReadOnly, {}, 0,
       [](DispatchCall&, VARIANT* r) { SetText(r, Separator(GetListSeparator)); }},
      {"NovicePrompt", 20, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         // Level 100 is the novice level and also the default, so a missing key reads as True; any
         // other level reads as False.
         if (!c.value) return SetBool(r, m_pApp && GetIniInt("Application", "PromptLevel", 100) == 100);
         int level = ValueBool(c) ? 100 : 200;
         if (!m_pApp) return;
         // Stored for later runs; the call after it makes the level hold in the running program.
         WriteIniInt("Application", "PromptLevel", level, 1);
         SetPromptLevel(static_cast<UINT>(level));
       }},
      {"WindowState", 22, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         CWnd* main = MainWindow();
         if (!c.value) {
           if (!m_pApp) return SetShort(r, 0);
           // 1 is normal, 2 minimized, 3 maximized. Without a main window the state reads as 1,
           // without an application as 0.
           SHORT state = 1;
           if (main && main->IsIconic()) state = 2;
           if (main && main->IsZoomed()) state = 3;
           return SetShort(r, state);
         }
         LONG state = ValueLong(c);
         // Indexed by the state; entry 0 is only a filler, as states outside 1 to 3 are ignored.
         static constexpr int kShow[4] = {0, SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
         if (main && state >= 1 && state <= 3) main->ShowWindow(kShow[state]);
       }},
      {"Help", 500, MemberKind::Method, {"HelpFile", "HelpContextID", "HelpString"}, 0,
       [this](DispatchCall& c, VARIANT*) {
         std::string file = c.Text(0);
         LONG context = c.Long(1);
         std::string keyword = c.Text(2);
         // A context number other than 0 wins over a keyword; with neither, the help index is
         // opened.
         UINT command = HELP_INDEX;
         ULONG_PTR data = 0;
         if (context != 0) {
           command = HELP_CONTEXT;
           data = static_cast<ULONG_PTR>(context);
         } else if (!keyword.empty()) {
           command = HELP_KEY;
           // The data is a bare pointer into keyword, which lives until this handler returns.
           data = reinterpret_cast<ULONG_PTR>(keyword.c_str());
         }
         // A named file goes through RouteHelp and a failure is raised as an error. Without one
         // the application's own help is used; note that WinHelp takes the data before the
         // command.
         if (!file.empty()) {
           CWnd* main = MainWindow();
           if (!RouteHelp(main ? main->GetSafeHwnd() : nullptr, file.c_str(), command, data))
             Raise("Error executing help command.");
           return;
         }
         if (m_pApp) m_pApp->WinHelp(data, command);
       }},
      {"Quit", 501, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT*) {
         // A script cannot end a program that the user has taken over: Quit then does nothing and
         // raises no error.
         if (!m_pApp || m_pApp->IsUserControl()) return;
         m_pApp->ShowMainWindow(FALSE);
         for (KNotebookDoc* doc : OpenNotebooks()) {
           // Closing one notebook may have closed others of this list, so each is checked before
           // its pointer is used.
           if (!IsOpenNotebook(doc)) continue;
           // Must come before the close, after which doc may no longer be used.
           AutomationDocumentGone(doc);
           doc->CloseDiscardingChanges(FALSE);
         }
         // Asked for again after the notebooks are closed. With no window left to destroy, the
         // quit message ends the message loop instead.
         if (CWnd* main = MainWindow())
           main->DestroyWindow();
         else
           PostQuitMessage(0);
       }},
      {"AddOnLocation", 502, MemberKind::Method, {"Name", "Version"}, 0,
       [](DispatchCall& c, VARIANT* r) {
         std::string name = c.Text(0), version = c.Text(1);
         KRQVNotebookApp* app = GetRQVApp();
         SetText(r, app ? app->GetAddOnDirectory(name.c_str(), version.c_str()) : std::string());
       }},
      {"CurrentDateString", 503, MemberKind::ReadOnly, {"Format"}, 0,
       [](DispatchCall& c, VARIANT* r) { SetText(r, NowText(true, c.Text(0))); }},
      {"CurrentTimeString", 504, MemberKind::ReadOnly, {"Format"}, 0,
       [](DispatchCall& c, VARIANT* r) { SetText(r, NowText(false, c.Text(0))); }},
  });
}

// Runs when the last reference goes. The window is looked up through m_pApp, so the steps here
// rely on MainWindow giving null once that application is no longer the current one.
KAutoApplication::~KAutoApplication() {
  if (!m_bInteractive)
    if (CWnd* main = MainWindow()) main->EnableWindow(TRUE);
  // Gives up only the reference kept here; a script that still holds the collection keeps it
  // alive.
  if (m_pNotebooks) m_pNotebooks->Release();
  // The comparison comes before the count is touched, because m_pApp may point to an application
  // that is gone.
  if (m_pApp && m_pApp == GetNotebookApp() && m_pApp->m_nAutomationClients > 0) --m_pApp->m_nAutomationClients;
  if (g_instance == this) g_instance = nullptr;
}

// Null unless the application seen at construction is still the current one, so a stale m_pApp is
// compared but not followed. Callers must expect null.
CWnd* KAutoApplication::MainWindow() const {
  if (!m_pApp || m_pApp != GetNotebookApp()) return nullptr;
  return m_pApp->m_pMainWnd;
}

IDispatch* KAutoApplication::NotebooksRef() {
  // Made at the first request and then kept, so each request gives the same collection. The first
  // reference belongs to this object; the one added below belongs to the caller.
  if (!m_pNotebooks) m_pNotebooks = new KAutoNotebooks();
  m_pNotebooks->AddRef();
  return m_pNotebooks;
}
