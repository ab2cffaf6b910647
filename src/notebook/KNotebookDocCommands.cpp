// The notebook document's entries of new items, its New commands, its View
// and document commands, the item windows as a whole and the close checks.
#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "notebook/KItem.h"
#include "notebook/KItemView.h"
#include "notebook/KNBBrowserLink.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"
#include "notebook/ScopedValue.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"

namespace {

// Page message: the page is (wParam 1) or is not (0) the current page.
constexpr UINT kPageMarkCurrent = 5418;
// The Graph Wizard command, as a page's view takes it.
constexpr UINT kGraphWizardCommand = 35015;

// Stands in whenever no other host is set, so g_host is never null and callers use
// GetNotebookHost() without a test.
KNotebookHost g_defaultHost;
KNotebookHost* g_host = &g_defaultHost;

// A function-local static is built at the first call, so the test can be installed during another
// file's static initialisation. Until SetMacroRunningTest fills it the function is empty, and
// IsRunningMacro then reports that nothing runs.
std::function<BOOL(KItem*)>& MacroRunningTest() {
  static std::function<BOOL(KItem*)> test;
  return test;
}

// Runs `work` with the recorder held, then records
// ActiveDocument.NotebookItems.Add(constant) when it succeeded.
template <typename Fn>
auto RecordedAdd(const char* constant, Fn&& work) {
  CRecorder* recorder = GetActiveRecorder();
  // Read before the pause is set, so the pause made here cannot influence the answer.
  const bool recording = recorder && recorder->IsRecordingActive();
  BYTE paused = recorder ? recorder->m_bPaused : 0;
  if (recorder) recorder->m_bPaused = 1;
  auto result = work();
  // `work` may show dialogs and run for a long time, so the recorder is touched again only if it
  // is still the active one. The saved pause value is put back instead of 0: a recorder that was
  // already held by a caller stays held.
  if (recorder && GetActiveRecorder() == recorder) {
    recorder->m_bPaused = paused;
    // `result` is tested for truth, which serves both the commands returning BOOL and NewGraphPage
    // returning a pointer. A cancelled or failed command leaves no line in the macro.
    if (recording && result) recorder->RecordMethod(kwActiveNotebookItems, kwAdd, constant, false);
  }
  return result;
}

}  // namespace

std::string KNotebookHost::GetAppName() {
  LPCSTR name = AfxGetAppName();
  return name && *name ? name : "Vennora";
}

KNotebookHost* GetNotebookHost() { return g_host; }
// Null brings the default host back. Only the pointer is kept, so a host must outlive its use here
// or be replaced first.
void SetNotebookHost(KNotebookHost* host) { g_host = host ? host : &g_defaultHost; }

KNotebookDoc::DataImportFilter& KNotebookDoc::BuiltInDataFilter() {
  static DataImportFilter filter;
  return filter;
}

// One setter shared by all documents, handed out by reference so that it can be assigned from
// outside. It starts empty, which is why NewEquation tests it before the call.
std::function<void(KItem*, const std::string&)>& KNotebookDoc::EquationTextSetter() {
  static std::function<void(KItem*, const std::string&)> setter;
  return setter;
}

void KNotebookDoc::SetMacroRunningTest(std::function<BOOL(KItem*)> test) { MacroRunningTest() = std::move(test); }

// Null both when there is no browser view and when the view is of another class, so callers test
// the result in either case.
KNBBrowserLink* KNotebookDoc::GetBrowser() const { return dynamic_cast<KNBBrowserLink*>(m_pBrowserView); }

// ---------------------------------------------------------------------------
// Entry flags and the title

void KNotebookDoc::SetEntryModified(KNBDirectoryEntry* entry, BOOL modified, BOOL updateBrowser) {
  if (!entry) return;
  if (modified) {
    // The flag changes before the browser and the item caption are refreshed: both are handed the
    // entry and must find its new state.
    entry->m_wFlags |= NBF_MODIFIED;
  } else {
    entry->m_wFlags &= static_cast<WORD>(~NBF_MODIFIED);
  }
  if (updateBrowser)
    if (KNBBrowserLink* browser = GetBrowser()) browser->UpdateEntryText(entry);
  // In an equation library the entry's flag and browser text are all that changes; neither the
  // item's caption nor the notebook's title gets a mark.
  if (m_bEquationLibrary) return;
  if (KItem* item = entry->IsItem() ? FindItem(entry->m_strName) : nullptr) item->RefreshCaptionMark(entry);
  // Works in one direction: clearing one entry leaves the document modified, since other entries
  // may still hold changes.
  if (modified) MarkTitleModified();
}

void KNotebookDoc::MarkTitleModified() {
  // Only the first change gets past this test. A document without a view is left alone too, and
  // its modified flag is not set here.
  if (m_bModified || !GetFirstViewPosition()) return;
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
    CString title;
    main->GetWindowText(title);
    // The main window may show the mark already (its title follows the
    // document's changed items too): one mark, never two.
    const std::string text = title.GetString();
    // The mark follows the notebook's name: a title of the program's name
    // alone (while no item window is active, as under a dialog) gets none;
    // the frame puts it after the name when it shows the name again.
    auto* frame = dynamic_cast<CFrameWnd*>(main);
    // With a frame title of "Vennora", a window text of exactly "Vennora" stays as it is, while
    // "Vennora - Trial" becomes "Vennora - Trial*" and is not marked a second time. A main window
    // that is not a CFrameWnd has no such title to compare with and counts as named.
    const bool named = !frame || text != frame->GetTitle().GetString();
    if (named && (text.empty() || text.back() != '*')) main->SetWindowText((text + "*").c_str());
  }
  SetModifiedFlag(TRUE);
}

// ---------------------------------------------------------------------------
// Item windows as a whole

BOOL KNotebookDoc::HasVisibleView() const {
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    // GetNextView also moves `pos` on, to null after the last view, which ends the loop.
    CView* view = GetNextView(pos);
    if (view && view->GetSafeHwnd() && view->IsWindowVisible()) return TRUE;
  }
  return FALSE;
}

BOOL KNotebookDoc::HideItems(BOOL) {
  CloseItems(FALSE, FALSE, FALSE);
  // The document itself is closed only when nothing would be lost or is still in use: no file
  // behind it, no pending save under a new name, no changes, and no automation client holding it.
  // OnCloseDocument can delete the document, so no member may be touched after this line.
  if (!m_bHasFile && !m_bSaveAsRequired && !IsModified() && !m_bDispatchHandedOut) OnCloseDocument();
  return TRUE;
}

void KNotebookDoc::ShowNotebookWindow(BOOL show) {
  CFrameWnd* frame = m_pBrowserView && m_pBrowserView->GetSafeHwnd() ? m_pBrowserView->GetParentFrame() : nullptr;
  if (show) {
    if (frame) frame->ShowWindow(SW_SHOW);
    ShowItemWindows();
    return;
  }
  // Hiding may close the document (HideItems): the frame is hidden first.
  if (frame) frame->ShowWindow(SW_HIDE);
  // HideItems may have deleted this document by the time it returns, so it has to stay the last
  // step.
  HideItems(FALSE);
}

void KNotebookDoc::OnShowDocument(BOOL makeBackup) {
  ShowItemWindows();
  // With a save under a new name pending, no backup is made and no saved window layout is
  // restored; the current page is just raised.
  if (!m_bSaveAsRequired) {
    if (makeBackup) CreateBackupStorage();
    if (KNBBrowserLink* browser = GetBrowser()) {
      CWinApp* app = AfxGetApp();
      const BOOL retain = app && app->GetProfileInt("Application", "RetainNotebookAppearance", 1) != 0;
      // The open entries are collected before any is reopened, because reopening or clearing
      // changes the very state that IsOpen reports.
      std::vector<KNBDirectoryEntry*> open;
      for (const auto& e : m_directory)
        if (e->IsOpen()) open.push_back(e.get());
      // An item that cannot be read is told once: a page of its section
      // reopened after it does not try it again.
      std::vector<KNBDirectoryEntry*> failed;
      // Lends the address of the local list to the document for the length of the loop.
      // ScopedValue puts the former pointer back on leaving the block, so the member does not keep
      // pointing at a list that is gone.
      ScopedValue<std::vector<KNBDirectoryEntry*>*> failures(m_pRestoreFailures, &failed);
      for (KNBDirectoryEntry* e : open) {
        if (retain && e->IsNotFitOrMacro()) {
          browser->ReopenEntry(e);
        } else {
          // An entry that is not reopened must lose its open mark, or the directory would go on
          // listing it as open without a window.
          SetEntryOpen(e, FALSE);
        }
      }
      // A window minimised when the notebook was saved comes back minimised,
      // once every item is open (a page opens its worksheet and raises it).
      for (KNBDirectoryEntry* e : open)
        if (KItem* item = (e->m_wFlags & NBF_MINIMIZED) ? FindItem(e->m_strName) : nullptr)
          item->ShowFrame(SW_SHOWMINNOACTIVE);
    }
  } else if (m_pCurrentPageItem) {
    m_pCurrentPageItem->BringToTop();
  }
}

// Pages that have no window are passed over. SendMessage returns after the page has handled the
// message, so all windows agree when this method ends.
void KNotebookDoc::MarkAllPages(BOOL current) {
  for (KItem* item : GetItems()) {
    KNBDirectoryEntry* entry = FindEntry(item->GetName());
    if (!entry || entry->m_nType != NBE_GRAPH_PAGE) continue;
    if (CWnd* window = item->GetViewWindow(); window && window->GetSafeHwnd())
      window->SendMessage(kPageMarkCurrent, current ? 1 : 0);
  }
}

// Sets the mark on one page and does not take it from the others; MarkAllPages(FALSE) does that.
void KNotebookDoc::MarkCurrentPage() {
  if (!m_pCurrentPageItem) return;
  if (CWnd* window = m_pCurrentPageItem->GetViewWindow(); window && window->GetSafeHwnd())
    window->SendMessage(kPageMarkCurrent, 1);
}

CView* KNotebookDoc::GetCurrentWorksheetView() const {
  KItem* item = GetCurrentWorksheetItem();
  return item ? item->GetView() : nullptr;
}

// The request goes to the first taker: an open picker refuses it, an open column wizard receives
// the item directly, then comes the current page's window or, with no current page, the worksheet
// view. If none can take it, the host runs the fit engine. A current page without a window leads
// straight to the host, not to the worksheet.
BOOL KNotebookDoc::OpenFitWizard(KItem* fitItem) {
  if (gModelessPicker) return FALSE;
  if (gColumnWizard) {
    gColumnWizard->OnItemOpened(NBE_CURVE_FIT, fitItem);
    return TRUE;
  }
  // The pointer travels inside a posted message, which is handled after this method has returned.
  // The item must still exist at that moment.
  const LPARAM item = reinterpret_cast<LPARAM>(fitItem);
  if (m_pCurrentPageItem) {
    if (CWnd* window = m_pCurrentPageItem->GetViewWindow(); window && window->GetSafeHwnd()) {
      window->PostMessage(WM_KR_PAGE_START_REGRESSION, 0, item);
      return TRUE;
    }
  } else if (CView* view = GetCurrentWorksheetView(); view && view->GetSafeHwnd()) {
    view->PostMessage(WM_KR_START_REGRESSION, 0, item);
    return TRUE;
  }
  return GetNotebookHost()->RunCurveFitEngine(fitItem);
}

// ---------------------------------------------------------------------------
// Where new entries go

KNBDirectoryEntry* KNotebookDoc::GetCurrentSection() {
  // When there is a browser its selection decides, even if nothing is selected; m_pCurrentEntry
  // counts only without a browser.
  KNBBrowserLink* browser = GetBrowser();
  KNBDirectoryEntry* reference = browser ? browser->GetSelectedEntry() : m_pCurrentEntry;
  if (reference && reference->IsSection()) return reference;
  if (reference && reference->IsItem() && reference->m_pParent && reference->m_pParent->IsSection())
    return reference->m_pParent;
  // Not a pure query: when neither the reference nor its parent is a section, the call adds a new
  // one to the notebook. Call it only when an entry is really about to be placed.
  return NewSection(nullptr);
}

KNBDirectoryEntry* KNotebookDoc::GetCurrentSectionWorksheet() {
  // An entry at level 1 or less skips the section search. The current worksheet item is the
  // fallback, and it may lie in another section.
  if (m_pCurrentEntry && m_pCurrentEntry->m_nLevel > 1) {
    if (KNBDirectoryEntry* worksheet = FindInSection(m_pCurrentEntry, NBE_ANY_WORKSHEET)) return worksheet;
  }
  KItem* item = GetCurrentWorksheetItem();
  return item ? FindEntry(item->GetName()) : nullptr;
}

int KNotebookDoc::CountSectionChildren(int type, KNBDirectoryEntry* section, BOOL openOnly) const {
  if (!section) return 0;
  int count = 0;
  for (KNBDirectoryEntry* e = section->GetNextDescendant(nullptr); e; e = section->GetNextDescendant(e)) {
    // The walk visits descendants at every depth, so the level test picks the direct children: for
    // a section at level 1 an entry at level 2 counts and one at level 3 does not.
    if (e->m_nLevel != section->m_nLevel + 1 || e->m_nType != type) continue;
    // Here an item counts as open when FindItem knows it by name, whatever the entry's own open
    // flag says.
    if (openOnly && !FindItem(e->m_strName)) continue;
    ++count;
  }
  return count;
}

namespace {

KNBDirectoryEntry* InsertNew(KNotebookDoc* doc, int type, const std::string& name, const std::string& storageName,
                             KNBDirectoryEntry* section) {
  KNBDirectoryEntry* entry = doc->NewEntry(type, name, doc, section);
  // Set before the insertion, so the entry is complete when it joins the directory.
  entry->m_strStorageName = storageName;
  entry->InsertIntoDirectory(FALSE);
  return entry;
}

}  // namespace

KNBDirectoryEntry* KNotebookDoc::NewReportEntry(const std::string& name, const std::string& storageName) {
  return InsertNew(this, NBE_REPORT, name, storageName, GetCurrentSection());
}

KNBDirectoryEntry* KNotebookDoc::NewMacroEntry(const std::string& name, const std::string& storageName) {
  return InsertNew(this, NBE_MACRO, name, storageName, GetCurrentSection());
}

KNBDirectoryEntry* KNotebookDoc::NewPageEntry(const std::string& name, const std::string& storageName) {
  // A page belongs beside its data, so the worksheet's section comes first. Asking
  // GetCurrentSection first could create a section that is then not used.
  KNBDirectoryEntry* worksheet = GetCurrentSectionWorksheet();
  KNBDirectoryEntry* section = worksheet && worksheet->m_pParent && worksheet->m_pParent->IsSection()
                                   ? worksheet->m_pParent
                                   : GetCurrentSection();
  return InsertNew(this, NBE_GRAPH_PAGE, name, storageName, section);
}

KNBDirectoryEntry* KNotebookDoc::NewFitEntry(const std::string& name, const std::string& storageName) {
  // m_pNewFitSection is a one-time hint left by NewEquation. It is copied and cleared before the
  // insertion, so a later fit entry does not land in the same section by accident.
  KNBDirectoryEntry* section = m_pNewFitSection ? m_pNewFitSection : GetCurrentSection();
  m_pNewFitSection = nullptr;
  return InsertNew(this, NBE_CURVE_FIT, name, storageName, section);
}

namespace {

// Keeps to one worksheet per section: a section that already holds one is left alone and the new
// worksheet gets a section of its own.
KNBDirectoryEntry* NewWorksheetKindEntry(KNotebookDoc* doc, int type, const std::string& name,
                                         const std::string& storageName) {
  KNBDirectoryEntry* section;
  if (doc->GetCurrentSectionWorksheet()) {
    section = doc->NewSection(nullptr);
  } else {
    section = doc->GetCurrentSection();
    // The test above starts from m_pCurrentEntry, while GetCurrentSection follows the browser's
    // selection. The two can name different sections, so the section really chosen is checked once
    // more.
    if (doc->FindInSection(section, NBE_ANY_WORKSHEET)) section = doc->NewSection(nullptr);
  }
  const int openPages = doc->CountSectionChildren(NBE_GRAPH_PAGE, section, TRUE);
  // An Excel worksheet brings the notice from one open page on; the other kind from two, or from
  // one when m_bAttachPages is set. A section just made has no pages, so the notice stays away.
  const bool tell = type == NBE_EXCEL_WORKSHEET ? openPages > 0 : (openPages > 1 || (openPages == 1 && doc->m_bAttachPages));
  if (tell) AfxMessageBox(NotebookString(IDS_OPEN_PAGES_NOT_ATTACHED).c_str(), MB_OK | MB_ICONINFORMATION);
  return InsertNew(doc, type, name, storageName, section);
}

}  // namespace

KNBDirectoryEntry* KNotebookDoc::NewWorksheetEntry(const std::string& name, const std::string& storageName) {
  return NewWorksheetKindEntry(this, NBE_WORKSHEET, name, storageName);
}

KNBDirectoryEntry* KNotebookDoc::NewExcelEntry(const std::string& name, const std::string& storageName) {
  return NewWorksheetKindEntry(this, NBE_EXCEL_WORKSHEET, name, storageName);
}

// An equation library uses its fixed section and ignores `sectionName`; elsewhere the given name
// is used, and without one the current section. A missing section is created. Each null return
// comes after a message to the user.
KNBDirectoryEntry* KNotebookDoc::ChooseFitSection(const char* sectionName) {
  std::string name;
  if (IsEquationLibrary()) {
    name = NotebookString(IDS_USER_DEFINED_SECTION);
  } else if (sectionName) {
    name = sectionName;
  }
  KNBDirectoryEntry* section = nullptr;
  if (!name.empty()) {
    section = FindEntry(name);
    // FindEntry searches by name alone, so the name may belong to an item. That entry cannot hold
    // the equation, and a second entry of the same name is not made.
    if (section && !section->IsSection()) {
      AfxMessageBox(NotebookString(IDS_SECTION_NAME_CONFLICT).c_str(), MB_OK | MB_ICONEXCLAMATION);
      return nullptr;
    }
    if (!section) section = NewSection(name.c_str());
  } else {
    section = GetCurrentSection();
  }
  if (!section) AfxMessageBox(NotebookString(IDS_NO_EQUATION_SECTION).c_str(), MB_OK | MB_ICONSTOP);
  return section;
}

KNBDirectoryEntry* KNotebookDoc::CreateItemEntry(int type, const char* name) {
  // Accepts types 1 to 10 except the notebook itself and transforms. A section has no item behind
  // it and takes the separate path below.
  if (type < 1 || type > 10 || type == NBE_NOTEBOOK || type == NBE_TRANSFORM) return nullptr;
  if (type == NBE_SECTION) return NewSection(name);
  KItem* item = nullptr;
  if (!CreateItem(type, name, TRUE, &item, TRUE) || !item) return nullptr;
  // The entry is looked up by the item's own name, since `name` may be null and the final name is
  // then chosen during creation.
  return FindEntry(item->GetName());
}

// ---------------------------------------------------------------------------
// The New commands

namespace {

// Asks 10049 when a worksheet would take over the pages of its section;
// FALSE when the user cancels.
BOOL ConfirmWorksheetForPages(KNotebookDoc* doc) {
  KNBDirectoryEntry* current = doc->GetCurrentEntry();
  KNBDirectoryEntry* section = current ? doc->FindInSection(current, NBE_SECTION) : nullptr;
  // No question is needed when the section already has a worksheet: the new one then goes into
  // another section and takes over no pages.
  if (!section || doc->FindSectionChild(section, NBE_ANY_WORKSHEET)) return TRUE;
  // Closed pages count as well, unlike in the notice given when the entry is made. One page with
  // m_bAttachPages off passes silently; two pages always lead to the question.
  const int pages = doc->CountSectionChildren(NBE_GRAPH_PAGE, section, FALSE);
  if (pages > 1 || (pages == 1 && doc->m_bAttachPages))
    return AfxMessageBox(NotebookString(IDS_PAGES_JOIN_WORKSHEET).c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL;
  return TRUE;
}

BOOL CreateShown(KNotebookDoc* doc, int type, const char* name) {
  doc->SetModifiedFlag(TRUE);
  KItem* item = nullptr;
  return doc->CreateItem(type, name, TRUE, &item, TRUE);
}

}  // namespace

BOOL KNotebookDoc::NewWorksheet() {
  // The question is asked inside the recorded work, so Cancel gives FALSE and no Add line is
  // written.
  return RecordedAdd("CT_WORKSHEET", [&] { return ConfirmWorksheetForPages(this) && CreateShown(this, NBE_WORKSHEET, nullptr); });
}

BOOL KNotebookDoc::NewExcelWorksheet() {
  // Checked ahead of RecordedAdd, so without Excel neither the recorder nor the document is
  // touched.
  if (!GetNotebookHost()->IsExcelAvailable()) return FALSE;
  return RecordedAdd("CT_EXCELWORKSHEET",
                     [&] { return ConfirmWorksheetForPages(this) && CreateShown(this, NBE_EXCEL_WORKSHEET, nullptr); });
}

BOOL KNotebookDoc::NewReport() {
  return RecordedAdd("CT_REPORT", [&] { return CreateShown(this, NBE_REPORT, nullptr); });
}

BOOL KNotebookDoc::NewMacro(const char* name) {
  return RecordedAdd("CT_MACRO", [&] { return CreateShown(this, NBE_MACRO, name); });
}

KItem* KNotebookDoc::NewGraphPage(const char* templateName, KNotebookDoc* templateDoc) {
  KItem* page = RecordedAdd("CT_GRAPHICPAGE", [&]() -> KItem* {
    KNBBrowserLink* browser = GetBrowser();
    // When no worksheet is current but the browser's selection leads to one, that worksheet is
    // made current first. NewPageEntry then finds it and files the page in its section.
    if (!GetCurrentSectionWorksheet() && browser)
      if (KNBDirectoryEntry* selected = browser->GetSelectedEntry())
        if (KNBDirectoryEntry* worksheet = FindSectionChild(selected, NBE_ANY_WORKSHEET)) {
          browser->SelectEntry(worksheet);
          SetCurrentEntry(worksheet);
        }
    KItem* made = nullptr;
    if (!CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &made, TRUE) || !made) return nullptr;
    KNotebookDoc* source = templateDoc ? templateDoc : GetNotebookHost()->GetPageTemplateDoc();
    std::string chosen = templateName ? templateName : NotebookString(IDS_NORMAL_TEMPLATE);
    // A template asked for by name is tried in any case, so that its absence makes the command
    // fail. The default one is applied only if the template document has it; otherwise the page
    // stays as created.
    if (templateName || (source && source->FindEntry(chosen))) {
      if (!GetNotebookHost()->ApplyPageTemplate(made, chosen, source)) {
        // The name is copied before Close, since the item may be gone afterwards while its entry
        // still has to be found and removed.
        std::string name = made->GetName();
        made->Close(FALSE);
        if (KNBDirectoryEntry* entry = FindEntry(name)) RemoveEntry(entry, TRUE);
        return nullptr;
      }
    }
    made->SetModified(TRUE);
    return made;
  });
  // Recorded after RecordedAdd has lifted its pause, so this line follows the Add line in the
  // macro and acts on the page that line creates.
  if (page && templateName)
    if (CRecorder* recorder = GetActiveRecorder(); recorder && recorder->IsRecordingActive())
      recorder->RecordMethod(kwActivePageItem, kwApplyPageTemplate, templateName, true);
  return page;
}

BOOL KNotebookDoc::NewEquation() {
  return RecordedAdd("CT_FIT", [&] {
    // Declared outside the loop, so after a refused attempt the dialog gets back the name and text
    // entered before.
    std::string name, text;
    while (GetNotebookHost()->EditNewEquation(this, name, text)) {
      if (text.empty()) {
        AfxMessageBox(NotebookString(IDS_EMPTY_EQUATION).c_str(), MB_OK | MB_ICONEXCLAMATION);
        continue;
      }
      KNBDirectoryEntry* section = ChooseFitSection(nullptr);
      KItem* item = nullptr;
      if (section) {
        // Carries the chosen section to NewFitEntry, which is reached through CreateItem and takes
        // no section argument. It is cleared again below in case creation fails before NewFitEntry
        // has used it.
        m_pNewFitSection = section;
        CreateItem(NBE_CURVE_FIT, name.empty() ? nullptr : name.c_str(), TRUE, &item, TRUE);
        m_pNewFitSection = nullptr;
      }
      if (!item) {
        AfxMessageBox(NotebookString(IDS_STORAGE_CREATE_ERROR).c_str(), MB_OK | MB_ICONSTOP);
        continue;
      }
      // The text has to be in the item and the item marked as changed before it is closed; closing
      // first would leave nothing to store the text in.
      if (EquationTextSetter()) EquationTextSetter()(item, text);
      item->SetModified(TRUE);
      item->Close(TRUE);
      return TRUE;
    }
    // Reached when the user leaves the dialog without accepting. FALSE also keeps the Add line out
    // of the macro.
    return FALSE;
  });
}

BOOL KNotebookDoc::CreateDefaultContent() {
  KNotebookHost* host = GetNotebookHost();
  CWinApp* app = AfxGetApp();
  // Excel is used only if the setting asks for it, the host has it and the host does not prefer
  // native worksheets; one refusal gives an ordinary worksheet.
  const BOOL excel = app && app->GetProfileInt("Application", "UseExcelWorksheet", 0) != 0 &&
                     host->IsExcelAvailable() && !host->PreferNativeWorksheets();
  KItem* item = nullptr;
  BOOL made = CreateItem(excel ? NBE_EXCEL_WORKSHEET : NBE_WORKSHEET, nullptr, TRUE, &item, TRUE);
  if (KNBBrowserLink* browser = GetBrowser()) browser->RebuildTree();
  // Creating the worksheet counts as a change. The flag is cleared last so that a new notebook
  // starts unmodified and closes without a question about saving.
  SetModifiedFlag(FALSE);
  return made;
}

void KNotebookDoc::OnNewPage() {
  KItem* page = NewGraphPage();
  // The wizard needs data to plot, so without a worksheet the page is left empty and no question
  // is asked.
  if (!page || !GetCurrentWorksheetItem()) return;
  if (ShowMessageBox(nullptr, MAKEINTRESOURCEA(IDS_GRAPH_PAGE_CAPTION), kPromptNo100, MB_YESNO | MB_ICONQUESTION,
                     kHelpTopicKeep, "%s", NotebookString(IDS_CREATE_GRAPH_QUESTION).c_str()) != IDYES)
    return;
  // The page's view starts the Graph Wizard on the worksheet the page came from.
  if (CView* view = page->GetView(); view && view->GetSafeHwnd())
    view->PostMessage(WM_COMMAND, MAKEWPARAM(kGraphWizardCommand, 0), 0);
}

// ---------------------------------------------------------------------------
// View commands

void KNotebookDoc::OnViewData() {
  CRecorder* recorder = GetActiveRecorder();
  const bool recording = recorder && recorder->IsRecordingActive();
  // A worksheet has precedence. Without one the current page stands in, and the dialog decides how
  // it gets its data: choice 1 puts a copy of the page into a new section, another choice keeps
  // the page where it is.
  if (KItem* worksheet = GetCurrentWorksheetItem()) {
    if (recording) recorder->RecordMember(kwActiveDataItem, kwOpen);
    worksheet->BringToTop();
    return;
  }
  if (!m_pCurrentPageItem) return;
  if (recording) recorder->RecordMember(kwActivePageItem, kwOpen);
  int choice = 0;
  if (RunViewPageDataDialog(choice)) CreateWorksheetForPage(m_pCurrentPageItem, choice == 1);
}

void KNotebookDoc::OnViewPage() {
  if (!m_pCurrentPageItem) return;
  if (CRecorder* recorder = GetActiveRecorder(); recorder && recorder->IsRecordingActive())
    recorder->RecordMember(kwActivePageItem, kwOpen);
  m_pCurrentPageItem->BringToTop();
}

void KNotebookDoc::OnViewColumnStatistics() {
  // The worksheet view shows its statistics sheet on this command.
  if (CView* view = m_pCurrentWorksheetItem ? m_pCurrentWorksheetItem->GetView() : nullptr; view && view->GetSafeHwnd())
    view->SendMessage(WM_COMMAND, 32789);
}

void KNotebookDoc::OnViewRowStatistics() {
  AfxMessageBox("KNotebookDoc::OnViewRowStatistics()\nThis feature is not ready.", MB_OK);
}

void KNotebookDoc::OnUpdateViewData(CCmdUI* ui) {
  if (KItem* worksheet = GetCurrentWorksheetItem()) {
    ui->SetText((worksheet->GetName() + "\tF4").c_str());
    ui->Enable(TRUE);
  } else if (m_pCurrentPageItem && m_pBrowserView) {
    // This form needs the browser because CreateWorksheetForPage gives up without one. The part
    // after the tab is the shortcut column of the menu.
    ui->SetText((NotebookString(IDS_VIEW_DATA_FOR) + m_pCurrentPageItem->GetName() + "...\tF4").c_str());
    ui->Enable(TRUE);
  } else {
    ui->SetText(NotebookString(IDS_VIEW_DATA).c_str());
    ui->Enable(FALSE);
  }
  // The first test matters when nothing is current: two null pointers are equal and would
  // otherwise check the command.
  ui->SetCheck(m_pCurrentItem && m_pCurrentItem == GetCurrentWorksheetItem() ? 1 : 0);
}

void KNotebookDoc::OnUpdateViewPage(CCmdUI* ui) {
  if (m_pCurrentPageItem) {
    ui->SetText((m_pCurrentPageItem->GetName() + "\tF7").c_str());
    ui->Enable(TRUE);
  } else {
    ui->SetText(NotebookString(IDS_VIEW_PAGE).c_str());
    ui->Enable(FALSE);
  }
  ui->SetCheck(m_pCurrentItem && m_pCurrentItem == m_pCurrentPageItem ? 1 : 0);
}

void KNotebookDoc::OnUpdateViewColumnStatistics(CCmdUI* ui) {
  if (m_pCurrentWorksheetItem) {
    ui->SetText((NotebookString(IDS_VIEW_STATISTICS_OF) + m_pCurrentWorksheetItem->GetName() + " \tF6").c_str());
    ui->Enable(TRUE);
  } else {
    ui->SetText(NotebookString(IDS_VIEW_STATISTICS).c_str());
    ui->Enable(FALSE);
  }
  ui->SetCheck(0);
}

void KNotebookDoc::OnUpdateSummaryInfo(CCmdUI* ui) { ui->Enable(m_pBrowserView != nullptr); }

void KNotebookDoc::OnFileImport() {
  if (m_pCurrentItem) m_pCurrentItem->OnImport();
}

KNBDirectoryEntry* KNotebookDoc::CreateWorksheetForPage(KItem* page, BOOL newSection) {
  KNBBrowserLink* browser = GetBrowser();
  if (!page || !browser) return nullptr;
  KItem* worksheet = nullptr;
  KItem* excel = nullptr;
  page->GetDataItem(worksheet, excel);
  // A page that already has data of either kind is refused, so its existing link is not replaced.
  if (worksheet || excel) return nullptr;
  if (newSection) {
    // The browser pastes a copy of the page into a new section; the copy's
    // page is the one that gets the worksheet.
    KNBDirectoryEntry* entry = FindEntry(page->GetName());
    KNBDirectoryEntry* pasted = entry ? browser->PasteEntry(entry, NewSection(nullptr)) : nullptr;
    KItem* reopened = nullptr;
    if (!pasted || !OpenEntry(pasted, &reopened, TRUE) || !reopened) return nullptr;
    // The original page is closed once its copy is open, and from here on `page` means the copy.
    // It is made current so that the new worksheet goes to the copy's section.
    page->Close(TRUE);
    page = reopened;
    SetCurrentItem(page, TRUE);
  }
  BOOL made;
  {
    // Attaching is switched off while the worksheet is made, because the page is attached
    // explicitly below. It also spares a needless question: with one page in the section
    // ConfirmWorksheetForPages stays silent, while with two it still asks.
    ScopedValue<BOOL> attach(m_bAttachPages, FALSE);
    made = NewWorksheet();
  }
  KItem* current = GetCurrentWorksheetItem();
  if (!made || !current) return nullptr;
  current->AttachPage(page);
  // The page's window names its data too, for instance "Page 1 - Data 1". A page without a window
  // simply has no caption to change.
  if (CWnd* window = page->GetViewWindow())
    if (CFrameWnd* frame = window->GetSafeHwnd() ? window->GetParentFrame() : nullptr)
      frame->SetWindowText((page->GetName() + " - " + current->GetName()).c_str());
  return FindEntry(current->GetName());
}

// ---------------------------------------------------------------------------
// Checks and small operations

BOOL KNotebookDoc::IsMacroRunning() {
  for (const auto& e : m_directory)
    if (IsRunningMacro(e.get())) return TRUE;
  return FALSE;
}

BOOL KNotebookDoc::IsRunningMacro(KNBDirectoryEntry* entry) {
  // With no test installed, or for an entry that is not a macro, the answer is no. A macro whose
  // item is not open cannot be running either.
  if (!MacroRunningTest() || entry->m_nType != NBE_MACRO) return FALSE;
  KItem* item = FindItem(entry->m_strName);
  return item && MacroRunningTest()(item);
}

BOOL KNotebookDoc::IsPrinting() {
  for (KItem* item : GetItems())
    if (item->IsBusyPrinting()) return TRUE;
  return FALSE;
}

UINT KNotebookDoc::GetItemBusyMessage() {
  // The first item with a nonzero message ID decides; 0 means that no item is busy. CloseNotebook
  // shows the ID as it comes.
  for (KItem* item : GetItems())
    if (UINT id = item->GetBusyMessage()) return id;
  return 0;
}

std::string KNotebookDoc::GetPathOrTitle() const {
  // The same choice that the auto-save code makes for its settings key.
  return m_strPathName.IsEmpty() ? m_strTitle.GetString() : m_strPathName.GetString();
}

BOOL IsEquationLibraryPath(const char* path) {
  if (!path) return FALSE;
  // Read from the settings once and kept for the life of the process, so a later change of the
  // setting has no effect until the next start.
  static std::string name, extension;
  if (name.empty()) {
    name = "STANDARD";
    extension = ".KFL";
    if (CWinApp* app = AfxGetApp()) {
      std::string file = app->GetProfileString("Application", "EquationLibraryTemplateFile", "STANDARD.KFL").GetString();
      if (size_t slash = file.find_last_of("/\\"); slash != std::string::npos) file.erase(0, slash + 1);
      size_t dot = file.rfind('.');
      // Without a dot, `dot` is npos and substr takes the whole name. A setting of "lib/MyEq.KFL"
      // gives "MyEq" and ".KFL".
      name = file.substr(0, dot);
      extension = dot == std::string::npos ? "" : file.substr(dot);
    }
  }
  std::string file = path;
  if (size_t slash = file.find_last_of("/\\"); slash != std::string::npos) file.erase(0, slash + 1);
  // Folder and letter case do not count: with the default setting, "/data/standard.kfl" is the
  // equation library as well.
  return strcasecmp(file.c_str(), (name + extension).c_str()) == 0;
}

BOOL KNotebookDoc::IsEquationLibrary() const { return IsEquationLibraryPath(m_strPathName.GetString()); }

const COLORREF* KNotebookDoc::GetColorPalette(int& count) {
  // The length 90 appears again in the allocation, the copy loop and the count returned; all four
  // have to change together.
  static const BYTE kColors[90][3] = {
      {255, 255, 255}, {0, 0, 0}, {224, 224, 224}, {192, 192, 192}, {172, 172, 172}, {160, 160, 160},
      {128, 128, 128}, {96, 96, 96}, {64, 64, 64}, {32, 32, 32}, {255, 224, 224}, {255, 192, 192},
      {255, 128, 128}, {255, 64, 64}, {255, 0, 0}, {192, 0, 0}, {128, 0, 0}, {96, 0, 0},
      {255, 240, 224}, {255, 224, 192}, {255, 160, 128}, {255, 128, 64}, {255, 128, 0}, {192, 96, 0},
      {128, 64, 0}, {96, 32, 0}, {255, 255, 224}, {255, 255, 196}, {255, 255, 152}, {255, 255, 128},
      {255, 255, 0}, {192, 192, 0}, {128, 128, 0}, {96, 96, 0}, {224, 255, 224}, {196, 255, 196},
      {152, 255, 152}, {128, 255, 128}, {0, 255, 0}, {0, 192, 0}, {0, 128, 0}, {0, 96, 0},
      {224, 255, 240}, {192, 255, 224}, {128, 255, 208}, {64, 255, 192}, {0, 255, 192}, {0, 192, 144},
      {0, 128, 96}, {0, 64, 48}, {240, 255, 255}, {192, 255, 255}, {128, 255, 255}, {64, 255, 255},
      {0, 255, 255}, {0, 192, 192}, {0, 128, 128}, {0, 96, 96}, {224, 240, 255}, {192, 224, 255},
      {128, 160, 255}, {64, 128, 255}, {0, 128, 255}, {0, 96, 192}, {0, 80, 160}, {0, 64, 128},
      {240, 240, 255}, {192, 192, 255}, {128, 128, 255}, {64, 64, 255}, {0, 0, 255}, {0, 0, 192},
      {0, 0, 128}, {0, 0, 96}, {240, 224, 255}, {224, 192, 255}, {192, 128, 255}, {144, 64, 255},
      {128, 0, 255}, {96, 0, 192}, {64, 0, 128}, {48, 0, 96}, {255, 224, 255}, {255, 192, 255},
      {255, 128, 255}, {255, 64, 255}, {255, 0, 255}, {192, 0, 192}, {128, 0, 128}, {96, 0, 96}};
  // Converted at the first call and then kept. The document owns the array, so the pointer
  // returned is valid only as long as the document lives.
  if (!m_pColorPalette) {
    m_pColorPalette = std::make_unique<COLORREF[]>(90);
    for (int i = 0; i < 90; ++i) m_pColorPalette[i] = RGB(kColors[i][0], kColors[i][1], kColors[i][2]);
  }
  count = 90;
  return m_pColorPalette.get();
}

// ---------------------------------------------------------------------------
// Closing

BOOL KNotebookDoc::SaveModified() {
  // Taken before the base class runs, because a successful save clears the flag.
  const BOOL modified = IsModified();
  // Without a path the save has no old file to write over and needs a new name; "Trial.KNB" is
  // reduced to "Trial" as the title.
  if (m_bSaveAsRequired) {
    std::string title = m_strTitle.GetString();
    if (size_t dot = title.find('.'); dot != std::string::npos) title.erase(dot);
    m_strTitle = title.c_str();
    m_strPathName.Empty();
  }
  if (!COleServerDoc::SaveModified()) return FALSE;
  if (CRecorder* recorder = GetActiveRecorder(); recorder && recorder->IsRecordingActive())
    recorder->RecordMethod(kwActiveDocument, kwClose, modified && !IsModified() ? "True" : "False", false);
  return TRUE;
}

BOOL KNotebookDoc::CloseNotebook() {
  // These three checks come before anything is closed or announced, so a refusal leaves the
  // notebook just as it was.
  if (IsMacroRunning()) {
    AfxMessageBox("Please stop the running macro before closing its notebook.", MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  if (IsPrinting()) {
    AfxMessageBox(NotebookString(IDS_PRINTING_BUSY).c_str(), MB_OK);
    return FALSE;
  }
  if (UINT busy = GetItemBusyMessage()) {
    AfxMessageBox(busy, MB_OK);
    return FALSE;
  }
  // Both tools may still refer to this notebook's items, so they are told before the first item
  // closes.
  if (gColumnWizard) gColumnWizard->OnNotebookClosing(this);
  if (gModelessPicker) gModelessPicker->OnNotebookClosing(this);
  KNotebookHost* host = GetNotebookHost();
  // Such a notebook stays loaded and is merely put out of sight: no question about saving, no
  // OnCloseDocument. Once m_bHidden is set, a further call takes the full way below and really
  // closes it.
  if (host->IsHiddenOnClose(this) && !m_bHidden && m_pBrowserView) {
    CloseItems(FALSE, TRUE, TRUE);
    if (CFrameWnd* frame = m_pBrowserView->GetSafeHwnd() ? m_pBrowserView->GetParentFrame() : nullptr) {
      // Showing the frame in its normal state first undoes a minimised or maximised one, so it is
      // that state which gets hidden.
      frame->ShowWindow(SW_SHOWNORMAL);
      frame->ShowWindow(SW_HIDE);
    }
    m_bHidden = TRUE;
    host->OnDocumentClosed(this);
    return TRUE;
  }
  host->OnDocumentClosed(this);
  if (!SaveModified()) return FALSE;
  // The document may be deleted by this call, so only the return follows it.
  OnCloseDocument();
  return TRUE;
}

void KNotebookDoc::CloseDiscardingChanges(BOOL keep) {
  // For an untitled notebook being discarded, m_bSaveAsRequired serves for a moment as a guard:
  // HideItems closes an unmodified document without a file unless this flag is set. That keeps the
  // object alive for the lines after ShowNotebookWindow.
  const BOOL marked = !keep && m_strPathName.IsEmpty();
  if (marked) m_bSaveAsRequired = TRUE;
  ShowNotebookWindow(FALSE);
  if (marked) m_bSaveAsRequired = FALSE;
  if (IsModified()) {
    SetModifiedFlag(FALSE);
    // The items carry flags of their own, so they are cleared along with the document's; otherwise
    // an item would still report changes that the notebook has dropped.
    for (KItem* item : GetItems())
      if (item->IsModified()) item->SetModified(FALSE);
  }
}
