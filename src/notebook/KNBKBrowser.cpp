/*
 * Shows a notebook's directory as a tree in a form view, with buttons and a summary pane beside
 * it, and turns clicks, keys and menu commands into calls on the notebook document. Entry and tree
 * item point at each other: the item's data holds the entry, and the entry's m_hTreeItem holds the
 * item. FillTree builds both links while m_bFilling keeps the notification handlers quiet. After
 * that a selection change runs through OnSelChanged, which refreshes the pane, the buttons and the
 * document's current entry. Expanded, open and modified states live in the entry's flags, from
 * which a rebuilt tree takes its look.
 */
#include "notebook/KNBKBrowser.h"

#include <algorithm>
#include <cstring>

#include "foundation/MessageBox.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNBUndoInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"
#include "platform/core/afxexcept.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"
#include "recorder/RecorderKeywords.h"

namespace {

// Width of the strip right of the tree. Layout centres the buttons in it; the group box starts 134
// from the right edge and is 132 wide, which leaves 2 pixels free on either side.
constexpr int kButtonColumn = 136;
constexpr UINT kHelpTopicBrowser = 2;
constexpr UINT kHelpTopicDelete = 31;

// Runs the registration on the first call only. The flag is set before the call, so a nested call
// returns at once instead of registering again.
void EnsureBrowserResources() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterBrowserResources(GetModuleHandleA(nullptr));
}

// Sets a recorder's paused flag for a scope and puts back the value it found.
class RecorderPause {
 public:
  // A null recorder is accepted and makes the whole object do nothing, so callers can pass the
  // result of ActiveRecording() untested.
  explicit RecorderPause(CRecorder* recorder) : m_recorder(recorder) {
    if (m_recorder) {
      m_paused = m_recorder->m_bPaused;
      m_recorder->m_bPaused = 1;
    }
  }
  // The flag is put back only while the same recorder is still the active one. The work done in
  // the scope may have ended or replaced it, and the stored pointer must not be followed then.
  ~RecorderPause() {
    if (m_recorder && GetActiveRecorder() == m_recorder) m_recorder->m_bPaused = m_paused;
  }
  // Not copyable, since each copy would write the saved flag back at the end of its own life.
  RecorderPause(const RecorderPause&) = delete;
  RecorderPause& operator=(const RecorderPause&) = delete;

 private:
  CRecorder* m_recorder;
  decltype(CRecorder::m_bPaused) m_paused{};
};

// The height of a group box's caption line in its own font, 0 without the
// box.
int CaptionHeight(HWND group) {
  if (!group) return 0;
  HDC dc = ::GetDC(group);
  if (!dc) return 0;
  HGDIOBJ old = nullptr;
  // WM_GETFONT answers null for a control that uses the system font; the text is then measured
  // with the font the device context already has.
  if (auto font = reinterpret_cast<HGDIOBJ>(::SendMessageA(group, WM_GETFONT, 0, 0))) old = ::SelectObject(dc, font);
  SIZE line{};
  ::GetTextExtentPoint32A(dc, "Xg", 2, &line);
  // The old font goes back before the context is released, because the group box's own font must
  // not stay selected in it.
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(group, dc);
  return line.cy;
}

}  // namespace

// Looks among the module's registered strings first and falls back to the notebook's general
// strings, so an id found in both gives the first one's text.
std::string KNBKBrowser::BrowserString(UINT id) {
  EnsureBrowserResources();
  if (const char* text = platform::FindString(GetModuleHandleA(nullptr), id)) return text;
  return NotebookString(id);
}

bool KNBKBrowser::IsWorksheetType(int type) { return type == NBE_WORKSHEET || type == NBE_EXCEL_WORKSHEET; }

// Gives null both when there is no recorder and when it is not recording, so callers need to test
// one pointer only before they write a command.
CRecorder* KNBKBrowser::ActiveRecording() {
  CRecorder* recorder = GetActiveRecorder();
  return recorder && recorder->IsRecordingActive() ? recorder : nullptr;
}

// ---------------------------------------------------------------------------
// The tree's selection of several items

LRESULT KNBBrowserTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only clicks with Ctrl or Shift are taken over. A plain click goes to the control, whose
  // selection change makes OnSelChanging drop the selected states of the other items.
  if (message == WM_LBUTTONDOWN && (wParam & (MK_CONTROL | MK_SHIFT))) {
    // The halves are read as signed numbers, since client coordinates can be negative.
    POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    // The click never reaches the control's own handler, so the focus it would have taken has to
    // be set here.
    if (GetFocus() != this) SetFocus();
    MultiSelectClick(pt, static_cast<UINT>(wParam));
    return 0;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}

// Reads the item's own selected state, which several items can carry at once. GetSelectedItem, in
// contrast, names the tree's single caret item.
BOOL KNBBrowserTree::IsSelected(HTREEITEM item) const {
  return item && (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) != 0;
}

// Walks the whole tree without recursion: each handle on the stack starts a chain of siblings, and
// the first child of every item visited is pushed as a new chain. An empty tree pushes null, which
// ends the inner loop at once. Collapsed branches are covered too.
void KNBBrowserTree::ClearSelectedStates() {
  std::vector<HTREEITEM> pending{GetRootItem()};
  while (!pending.empty()) {
    HTREEITEM item = pending.back();
    pending.pop_back();
    for (; item; item = GetNextSiblingItem(item)) {
      if (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) SetSelected(item, FALSE);
      if (HTREEITEM child = GetChildItem(item)) pending.push_back(child);
    }
  }
}

// Same walk as ClearSelectedStates, started at the first child, so the item itself keeps its
// state.
void KNBBrowserTree::UnselectDescendants(HTREEITEM item) {
  std::vector<HTREEITEM> pending{GetChildItem(item)};
  while (!pending.empty()) {
    HTREEITEM at = pending.back();
    pending.pop_back();
    for (; at; at = GetNextSiblingItem(at)) {
      SetSelected(at, FALSE);
      if (HTREEITEM child = GetChildItem(at)) pending.push_back(child);
    }
  }
}

std::vector<HTREEITEM> KNBBrowserTree::SelectedItems() const {
  std::vector<HTREEITEM> out;
  for (HTREEITEM item = GetFirstVisibleItem(); item; item = GetNextVisibleItem(item))
    if (IsSelected(item)) out.push_back(item);
  return out;
}

// Ctrl toggles one item, Shift selects a range. Ctrl is tested first, so with both keys down the
// click acts as a Ctrl click. Returns FALSE, with nothing changed, when the point is not on an
// item.
BOOL KNBBrowserTree::MultiSelectClick(POINT pt, UINT keys) {
  UINT flags = 0;
  HTREEITEM clicked = HitTest(CPoint(pt.x, pt.y), &flags);
  if (!clicked || !(flags & TVHT_ONITEM)) return FALSE;
  // The caret item is the fixed end of a Shift range, the clicked item the other end.
  HTREEITEM caret = GetSelectedItem();
  if (keys & MK_CONTROL) {
    const BOOL select = !IsSelected(clicked);
    SetSelected(clicked, select);
    if (select) {
      // A newly selected item unselects every ancestor, and the next line everything below it.
      // PrintSelection handles each selected entry by itself and a section as a whole, so a branch
      // selected together with one of its own items would cover that item twice.
      for (HTREEITEM up = GetParentItem(clicked); up; up = GetParentItem(up)) SetSelected(up, FALSE);
      UnselectDescendants(clicked);
    }
  } else {
    ClearSelectedStates();
    // Without a caret item the range shrinks to the clicked item alone.
    if (!caret) caret = clicked;
    // From the lower of the two up to the upper, through the visible items;
    // everything else (hidden children among it) stays unselected.
    int caretRow = 0, clickedRow = 0, row = 0;
    // Handles say nothing about position, so both ends are given row numbers by counting the
    // displayed items from the root. With the caret on row 2 and a click on row 5, lower is the
    // clicked item and upper the caret, and the loop below selects rows 5, 4, 3 and 2.
    for (HTREEITEM item = GetRootItem(); item; item = GetNextVisibleItem(item), ++row) {
      if (item == caret) caretRow = row;
      if (item == clicked) clickedRow = row;
    }
    HTREEITEM lower = caretRow > clickedRow ? caret : clicked;
    HTREEITEM upper = caretRow > clickedRow ? clicked : caret;
    for (HTREEITEM item = lower; item; item = GetPrevVisibleItem(item)) {
      SetSelected(item, TRUE);
      // Tested after the item is selected, so the upper end belongs to the range, and a click on
      // the caret itself selects just that item.
      if (item == upper) break;
    }
  }
  Invalidate();
  return TRUE;
}

IMPLEMENT_DYNCREATE(KNBKBrowser, CFormView)

BEGIN_MESSAGE_MAP(KNBKBrowser, CFormView)
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
ON_COMMAND(ID_EDIT_COPY, &KNBKBrowser::OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &KNBKBrowser::OnUpdateEditCopy)
ON_COMMAND(ID_EDIT_PASTE, &KNBKBrowser::OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &KNBKBrowser::OnUpdateEditPaste)
ON_COMMAND(ID_EDIT_CLEAR, &KNBKBrowser::OnEditClear)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &KNBKBrowser::OnUpdateEditClear)
ON_COMMAND(ID_EDIT_UNDO, &KNBKBrowser::OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &KNBKBrowser::OnUpdateEditUndo)
ON_COMMAND(ID_BROWSER_OPEN, &KNBKBrowser::OnContextOpen)
ON_UPDATE_COMMAND_UI(ID_BROWSER_OPEN, &KNBKBrowser::OnUpdateOpen)
ON_COMMAND(ID_BROWSER_EDIT_INFO, &KNBKBrowser::OnEditInfo)
ON_UPDATE_COMMAND_UI(ID_BROWSER_EDIT_INFO, &KNBKBrowser::OnUpdateEditInfo)
ON_COMMAND(ID_BROWSER_NEW_WORKSHEET, &KNBKBrowser::OnNewWorksheet)
ON_COMMAND(ID_BROWSER_NEW_EXCEL, &KNBKBrowser::OnNewExcelWorksheet)
ON_UPDATE_COMMAND_UI(ID_BROWSER_NEW_EXCEL, &KNBKBrowser::OnUpdateNewExcelWorksheet)
ON_COMMAND(ID_BROWSER_NEW_PAGE, &KNBKBrowser::OnNewGraphPage)
ON_COMMAND(ID_BROWSER_NEW_SECTION, &KNBKBrowser::OnNewSection)
ON_COMMAND(ID_BROWSER_NEW_REPORT, &KNBKBrowser::OnNewReport)
ON_COMMAND(ID_BROWSER_NEW_EQUATION, &KNBKBrowser::OnNewEquation)
ON_COMMAND(ID_BROWSER_NEW_MACRO, &KNBKBrowser::OnNewMacro)
ON_BN_CLICKED(IDC_BROWSER_OPEN, &KNBKBrowser::OnOpen)
ON_BN_CLICKED(IDC_BROWSER_SUMMARY, &KNBKBrowser::OnSummary)
ON_BN_CLICKED(IDC_BROWSER_DELETE, &KNBKBrowser::OnDelete)
ON_BN_CLICKED(IDC_BROWSER_HELP, &KNBKBrowser::OnHelpButton)
ON_COMMAND(ID_FILE_CLOSE, &KNBKBrowser::OnFileClose)
ON_COMMAND(ID_HELP, &KNBKBrowser::OnHelp)
ON_NOTIFY(TVN_BEGINLABELEDITA, IDC_BROWSER_TREE, &KNBKBrowser::OnBeginLabelEdit)
ON_NOTIFY(TVN_ENDLABELEDITA, IDC_BROWSER_TREE, &KNBKBrowser::OnEndLabelEdit)
ON_NOTIFY(TVN_SELCHANGEDA, IDC_BROWSER_TREE, &KNBKBrowser::OnSelChanged)
ON_NOTIFY(TVN_SELCHANGINGA, IDC_BROWSER_TREE, &KNBKBrowser::OnSelChanging)
ON_NOTIFY(NM_CLICK, IDC_BROWSER_TREE, &KNBKBrowser::OnClick)
ON_NOTIFY(NM_DBLCLK, IDC_BROWSER_TREE, &KNBKBrowser::OnDoubleClick)
ON_NOTIFY(NM_RETURN, IDC_BROWSER_TREE, &KNBKBrowser::OnReturn)
END_MESSAGE_MAP()

KNBKBrowser::KNBKBrowser() : CFormView(IDD_NOTEBOOK_BROWSER) { std::fill(std::begin(m_images), std::end(m_images), -1); }

KNBKBrowser::~KNBKBrowser() = default;

// Null when the view has no document or one of another class; the methods here test the result
// before they use it.
KNotebookDoc* KNBKBrowser::GetNotebook() const { return dynamic_cast<KNotebookDoc*>(m_pDocument); }

// ---------------------------------------------------------------------------
// Creation, layout and destruction

BOOL KNBKBrowser::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                         void* context) {
  // Has to come before the base class call, which builds the form from its dialog template.
  EnsureBrowserResources();
  if (!CFormView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
  // The document learns of its view only once the window exists, so a failed creation leaves no
  // pointer to this view behind.
  if (KNotebookDoc* doc = GetNotebook()) {
    doc->SetBrowserView(this);
    GetNotebookHost()->SetActiveDocument(doc);
  }
  return TRUE;
}

void KNBKBrowser::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  // The controls follow the window's size: the form never scrolls.
  SetScrollSizes(MM_TEXT, CSize(1, 1));
  if (HWND edit = ::GetDlgItem(m_hWnd, IDC_BROWSER_SUMMARY_TEXT)) {
    LOGFONTA font{};
    if (HFONT current = reinterpret_cast<HFONT>(::SendMessageA(edit, WM_GETFONT, 0, 0)))
      ::GetObjectA(current, sizeof font, &font);
    // Without a font to copy from, the height is still 0; a negative height asks for a character
    // height of 11 units rather than a cell height.
    if (font.lfHeight == 0) font.lfHeight = -11;
    std::strncpy(font.lfFaceName, "Tahoma", sizeof font.lfFaceName - 1);
    font.lfWeight = 200;
    // The font object must be empty before a new font is created in it, which matters if the view
    // is initialised a second time. The two tests further down keep the tree from being
    // subclassed, and the image list from being made, twice.
    if (m_summaryFont.GetSafeHandle()) m_summaryFont.DeleteObject();
    if (m_summaryFont.CreateFontIndirect(&font))
      ::SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_summaryFont.GetSafeHandle()), TRUE);
  }
  if (!m_tree.GetSafeHwnd()) m_tree.SubclassDlgItem(IDC_BROWSER_TREE, this);
  if (!m_imageList.GetSafeHandle() && CreateImageList()) m_tree.SetImageList(&m_imageList, TVSIL_NORMAL);
  std::vector<KNBDirectoryEntry*> entries = DirectoryList();
  FillTree(entries);
  // By now FillTree has cleared m_bFilling, so this selection runs the normal handlers, which fill
  // the summary pane and set the buttons.
  if (HTREEITEM root = m_tree.GetRootItem()) m_tree.SelectItem(root);
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
}

// Fills m_images in two banks of 11: the open picture of a type is at its own number, the closed
// one 11 places further. Types missing from the table keep the -1 set by the constructor.
// Worksheet and Excel worksheet name the same bitmaps, yet each gets its own entries in the list.
BOOL KNBKBrowser::CreateImageList() {
  static const struct {
    int type;
    UINT open, closed;
  } kBitmaps[] = {{NBE_WORKSHEET, 151, 152},  {NBE_GRAPH_PAGE, 155, 156},     {NBE_SECTION, 157, 158},
                  {NBE_OLD_REPORT, 159, 160}, {NBE_REPORT, 159, 160},         {NBE_CURVE_FIT, 161, 162},
                  {NBE_NOTEBOOK, 153, 154},   {NBE_EXCEL_WORKSHEET, 151, 152}, {NBE_MACRO, 163, 164}};
  if (!m_imageList.Create(15, 16, ILC_COLOR24 | ILC_MASK, 22, 0)) return FALSE;
  auto add = [&](UINT id) {
    CBitmap bitmap;
    // A bitmap that fails to load gives -1 as its index and does not stop the others. The list
    // copies the picture, so the local bitmap may be destroyed on return.
    if (!bitmap.LoadBitmap(id)) return -1;
    // What the pictures leave unpainted (see res/browser.icons).
    return m_imageList.Add(&bitmap, RGB(192, 192, 192));
  };
  for (const auto& b : kBitmaps) {
    m_images[b.type] = add(b.open);
    m_images[11 + b.type] = add(b.closed);
  }
  return TRUE;
}

void KNBKBrowser::OnSize(UINT type, int cx, int cy) {
  CFormView::OnSize(type, cx, cy);
  Layout(cx, cy);
}

// Places everything from the client size: the tree takes what the button column leaves, the
// buttons are stacked from the top, and the summary group fills the space below them. Button sizes
// are read from the controls and kept; just their positions change.
void KNBKBrowser::Layout(int cx, int cy) {
  if (!m_hWnd) return;
  // Widths and heights are held at 0 or more, because a window narrower than the button column or
  // shorter than the buttons would otherwise yield negative sizes.
  auto place = [&](UINT id, int x, int y, int w, int h) {
    if (HWND child = ::GetDlgItem(m_hWnd, static_cast<int>(id)))
      ::SetWindowPos(child, nullptr, x, y, std::max(w, 0), std::max(h, 0), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(IDC_BROWSER_TREE, 0, 0, cx - kButtonColumn, cy);
  static const UINT kButtons[] = {IDC_BROWSER_OPEN, IDC_BROWSER_SUMMARY, IDC_BROWSER_DELETE, IDC_BROWSER_HELP};
  int bottom = 0;
  for (int k = 0; k < 4; ++k) {
    HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(kButtons[k]));
    // A missing button leaves a gap, as each position follows from k and not from the button
    // before it; bottom keeps the edge of the last one found.
    if (!button) continue;
    RECT r;
    ::GetWindowRect(button, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = cx - kButtonColumn + (kButtonColumn - w) / 2;
    // Starts half a button down and steps by 1.2 button heights in whole numbers. For a height of
    // 24 the step is 293 * k / 10, so the tops are 12, 41, 70 and 99, and the last button ends at
    // 123.
    const int y = h / 2 + ((12 * h + 5) * k) / 10;
    place(kButtons[k], x, y, w, h);
    bottom = y + h;
  }
  // With cy 400 and the buttons ending at 123, rest is 277, d is 28 and d2 is 7. The group then
  // runs from 130 to 393. With a 13 pixel caption the text starts at 151, the larger of 151 and
  // 143, and ends at 372.
  const int rest = cy - bottom;
  const int d = (rest + 5) / 10;
  const int d2 = (d + 2) / 4;
  // The text starts a tenth of the room below the buttons, but never under
  // the group's caption: a short window keeps its bottom margin and gives
  // the text less height.
  const int top = std::max(bottom + d, bottom + d2 + CaptionHeight(::GetDlgItem(m_hWnd, IDC_BROWSER_SUMMARY_GROUP)));
  place(IDC_BROWSER_SUMMARY_TEXT, cx - 127, top, 118, cy - d - top);
  place(IDC_BROWSER_SUMMARY_GROUP, cx - 134, bottom + d2, 132, rest - 2 * d2);
}

void KNBKBrowser::OnDestroy() {
  // The tree lets go of the image list before the list is deleted, since the control keeps using
  // the handle it was given.
  if (m_imageList.GetSafeHandle()) {
    if (m_tree.GetSafeHwnd()) m_tree.SetImageList(nullptr, TVSIL_NORMAL);
    m_imageList.DeleteImageList();
  }
  if (KNotebookDoc* doc = GetNotebook()) {
    // The undo information is cleared while the document is still reachable from the view, ahead
    // of the base class call.
    doc->GetUndoInfo()->Clear();
    // The document may already point at another browser view; that pointer must not be wiped by
    // this one closing.
    if (doc->GetBrowserView() == this) doc->SetBrowserView(nullptr);
  }
  CFormView::OnDestroy();
}

void KNBKBrowser::DoDataExchange(CDataExchange* dx) {
  CFormView::DoDataExchange(dx);
  DDX_Text(dx, IDC_BROWSER_SUMMARY_TEXT, m_strSummary);
}

void KNBKBrowser::OnSetFocus(HWND old) {
  CFormView::OnSetFocus(old);
  // The form hands the focus on to the tree, so the keys work there as soon as the view is
  // entered.
  if (m_tree.GetSafeHwnd()) m_tree.SetFocus();
  UpdateSummaryText();
}

void KNBKBrowser::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  CFormView::OnActivateView(activate, activated, deactivated);
  if (activate && activated == this)
    if (CRecorder* recorder = ActiveRecording()) recorder->RecordMember(kwActiveDocument, kwActivate);
}

void KNBKBrowser::OnUpdate(CView*, LPARAM, CObject*) {
  // The tree follows the directory through the document's link; nothing is
  // drawn by the view itself.
}

void KNBKBrowser::OnFileClose() {
  // The notebook window is the notebook: closing it closes the notebook.
  if (KNotebookDoc* doc = GetNotebook()) doc->CloseNotebook();
}

// ---------------------------------------------------------------------------
// The tree

std::vector<KNBDirectoryEntry*> KNBKBrowser::DirectoryList() const {
  // The list holds plain pointers in directory order. The entries remain the document's, so a list
  // is good only as long as the directory is unchanged, and a fresh one is taken for every
  // rebuild.
  std::vector<KNBDirectoryEntry*> list;
  if (KNotebookDoc* doc = GetNotebook()) {
    list.reserve(doc->m_directory.size());
    for (const auto& e : doc->m_directory) list.push_back(e.get());
  }
  return list;
}

// Null for no item, for a tree without a window, and for a root inserted when the directory has no
// notebook entry.
KNBDirectoryEntry* KNBKBrowser::EntryOf(HTREEITEM item) const {
  return item && m_tree.GetSafeHwnd() ? reinterpret_cast<KNBDirectoryEntry*>(m_tree.GetItemData(item)) : nullptr;
}

// The star is added to the displayed text only and never to m_strName: a modified "Data 1" shows
// as "Data 1*".
std::string KNBKBrowser::ItemText(KNBDirectoryEntry* entry, BOOL modified) const {
  return modified ? entry->m_strName + "*" : entry->m_strName;
}

// Types 0 to 10 are the 11 places of one bank in m_images. Other types and a null entry give -1,
// which keeps the index inside the array.
int KNBKBrowser::GetOpenImage(KNBDirectoryEntry* entry) const {
  return entry && entry->m_nType >= 0 && entry->m_nType <= 10 ? m_images[entry->m_nType] : -1;
}

int KNBKBrowser::GetClosedImage(KNBDirectoryEntry* entry) const {
  return entry && entry->m_nType >= 0 && entry->m_nType <= 10 ? m_images[11 + entry->m_nType] : -1;
}

// Throws the tree away and builds it again from the list. Deleting and expanding items can send
// notifications; with m_bFilling set they change neither the document's current entry nor the
// entries' flags.
void KNBKBrowser::FillTree(const std::vector<KNBDirectoryEntry*>& entries) {
  if (!m_tree.GetSafeHwnd()) return;
  m_bFilling = TRUE;
  m_tree.DeleteAllItems();
  // The old handles died with the items. Clearing them first also lets the loop below see that a
  // parent has not been inserted yet.
  for (KNBDirectoryEntry* e : entries) e->m_hTreeItem = 0;
  KNBDirectoryEntry* root = nullptr;
  for (KNBDirectoryEntry* e : entries)
    if (e->IsNotebook()) {
      root = e;
      break;
    }
  HTREEITEM rootItem = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                         root ? root->m_strName.c_str() : "Dummy", GetClosedImage(root),
                                         GetClosedImage(root), 0, 0, reinterpret_cast<LPARAM>(root), TVI_ROOT,
                                         TVI_LAST);
  if (root) root->m_hTreeItem = reinterpret_cast<UINT_PTR>(rootItem);
  for (KNBDirectoryEntry* e : entries) {
    if (e->IsNotebook()) continue;
    // A parent's handle is 0 until its own turn comes, so parents must precede their children in
    // the list. An entry whose parent comes later, or that has none, is placed directly under the
    // root.
    HTREEITEM parent = e->m_pParent ? reinterpret_cast<HTREEITEM>(e->m_pParent->m_hTreeItem) : nullptr;
    if (!parent) parent = rootItem;
    // Items show whether they are open, sections whether they are expanded; the two are kept in
    // different places.
    const bool open = e->IsItem() ? e->IsOpen() : (e->m_wFlags & NBF_EXPANDED) != 0;
    const int image = open ? GetOpenImage(e) : GetClosedImage(e);
    HTREEITEM item = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                       ItemText(e, (e->m_wFlags & NBF_MODIFIED) != 0).c_str(), image, image, 0, 0,
                                       reinterpret_cast<LPARAM>(e), parent, TVI_LAST);
    e->m_hTreeItem = reinterpret_cast<UINT_PTR>(item);
  }
  // Has to wait until all items are in, because a branch without children cannot be expanded.
  ExpandSections(entries, FALSE);
  m_bFilling = FALSE;
}

// Expands the sections and the notebook whose flag says so, or every one of them when all is set.
// The flags themselves are not changed here.
void KNBKBrowser::ExpandSections(const std::vector<KNBDirectoryEntry*>& entries, BOOL all) {
  if (!m_tree.GetSafeHwnd()) return;
  for (KNBDirectoryEntry* e : entries) {
    if (!e->IsSection() && !e->IsNotebook()) continue;
    if (!all && !(e->m_wFlags & NBF_EXPANDED)) continue;
    if (HTREEITEM item = FindTreeItem(e)) m_tree.Expand(item, TVE_EXPAND);
  }
}

void KNBKBrowser::RebuildTree() {
  if (!m_tree.GetSafeHwnd()) return;
  // The pointer must be read before the refill, which deletes the items holding it. It is then
  // only compared with the new list, so an entry that has left the directory is not touched.
  KNBDirectoryEntry* selected = GetSelectedEntry();
  std::vector<KNBDirectoryEntry*> entries = DirectoryList();
  FillTree(entries);
  // The selection stays where it was when its entry is still listed.
  HTREEITEM item = selected && std::find(entries.begin(), entries.end(), selected) != entries.end()
                       ? FindTreeItem(selected)
                       : nullptr;
  if (!item) item = m_tree.GetRootItem();
  if (item) m_tree.SelectItem(item);
  UpdateSummaryText();
  UpdateButtons();
}

// Adds one entry without rebuilding the tree. Returns FALSE if the entry already has an item, has
// no parent, or its parent is not in the tree.
BOOL KNBKBrowser::InsertEntryItem(KNBDirectoryEntry* entry) {
  if (!entry || !m_tree.GetSafeHwnd() || FindTreeItem(entry) || !entry->m_pParent) return FALSE;
  HTREEITEM parent = FindTreeItem(entry->m_pParent);
  if (!parent) return FALSE;
  // The new item gets the closed picture, so the open flag is dropped to agree with it.
  entry->m_wFlags &= static_cast<WORD>(~NBF_OPEN);
  const int image = GetClosedImage(entry);
  HTREEITEM item = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                     entry->m_strName.c_str(), image, image, 0, 0, reinterpret_cast<LPARAM>(entry),
                                     parent, TVI_LAST);
  entry->m_hTreeItem = reinterpret_cast<UINT_PTR>(item);
  return item != nullptr;
}

HTREEITEM KNBKBrowser::FindTreeItem(KNBDirectoryEntry* entry) const {
  // The entry keeps its item's handle; handles are never reused, and the item
  // must still carry the entry (an entry of another notebook has none here).
  if (!entry || !m_tree.GetSafeHwnd() || entry->m_pDocument != GetNotebook()) return nullptr;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(entry->m_hTreeItem);
  return item && EntryOf(item) == entry ? item : nullptr;
}

// Shows or hides the star as told and leaves the entry's modified flag alone; the overload below
// takes the state from that flag.
void KNBKBrowser::UpdateEntryText(KNBDirectoryEntry* entry, BOOL modified) {
  if (HTREEITEM item = FindTreeItem(entry)) m_tree.SetItemText(item, ItemText(entry, modified).c_str());
}

void KNBKBrowser::UpdateEntryText(KNBDirectoryEntry* entry) {
  if (entry) UpdateEntryText(entry, (entry->m_wFlags & NBF_MODIFIED) != 0);
}

void KNBKBrowser::SelectEntry(KNBDirectoryEntry* entry) {
  HTREEITEM item = FindTreeItem(entry);
  // Selecting the current item again is skipped, so nothing is refreshed or recorded without a
  // change.
  if (item && item != m_tree.GetSelectedItem()) m_tree.SelectItem(item);
}

KNBDirectoryEntry* KNBKBrowser::GetSelectedEntry() {
  return m_tree.GetSafeHwnd() ? EntryOf(m_tree.GetSelectedItem()) : nullptr;
}

// Brings flags, branch and picture into line. The flags are set even when the entry has no item,
// so a later FillTree can pick up the expanded state.
void KNBKBrowser::SetEntryOpen(KNBDirectoryEntry* entry, BOOL open) {
  if (!entry) return;
  HTREEITEM item = FindTreeItem(entry);
  if (entry->IsNotebook() || entry->IsSection()) {
    const bool expanded = (entry->m_wFlags & NBF_EXPANDED) != 0;
    if (open && !expanded) {
      // The flag changes before the branch does. A notification raised by Expand then finds the
      // state already right, and this block is not entered a second time.
      entry->m_wFlags |= NBF_EXPANDED;
      if (item) m_tree.Expand(item, TVE_EXPAND);
    } else if (!open && expanded) {
      entry->m_wFlags &= static_cast<WORD>(~NBF_EXPANDED);
      if (item) m_tree.Expand(item, TVE_COLLAPSE);
    }
  }
  if (open) {
    entry->m_wFlags |= NBF_OPEN;
  } else {
    entry->m_wFlags &= static_cast<WORD>(~NBF_OPEN);
  }
  if (item) {
    const int image = open ? GetOpenImage(entry) : GetClosedImage(entry);
    // The normal and the selected picture are set alike, so selecting an item does not change its
    // look.
    m_tree.SetItemImage(item, image, image);
  }
}

void KNBKBrowser::ReopenEntry(KNBDirectoryEntry* entry) {
  if (!entry || !entry->IsItem()) return;
  KNotebookDoc* doc = GetNotebook();
  KItem* item = nullptr;
  // The entry is marked open only if the document reports 1 and also hands back an item; otherwise
  // flags and picture stay as they were.
  if (doc && doc->OpenEntry(entry, &item, TRUE) == 1 && item) SetEntryOpen(entry, TRUE);
}

// ---------------------------------------------------------------------------
// Selection and the summary pane

void KNBKBrowser::OnSelChanging(NMHDR*, LRESULT* result) {
  // A new selection starts from nothing.
  if (!m_bFilling) m_tree.ClearSelectedStates();
  *result = 0;
}

void KNBKBrowser::OnSelChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  // Selections made by a refill are not the user's and must neither reach the document nor be
  // recorded.
  if (m_bFilling) return;
  UpdateSummaryText();
  UpdateButtons();
  KNBDirectoryEntry* entry = GetSelectedEntry();
  if (KNotebookDoc* doc = GetNotebook()) doc->SetCurrentEntry(entry);
  if (CRecorder* recorder = ActiveRecording(); recorder && entry)
    recorder->RecordIndexedSetBool(kwActiveNotebookItems, kwIsCurrentBrowserEntry, entry->m_strName, true);
}

// With nothing selected the old text stays. Sections, entries without valid storage and entries
// without summary information show a single blank.
void KNBKBrowser::UpdateSummaryText() {
  KNBDirectoryEntry* entry = GetSelectedEntry();
  if (!entry) return;
  KNBSummaryInfo* summary = nullptr;
  if (entry->m_bStorageValid && !entry->IsSection()) summary = entry->GetSummaryInfo();
  if (!summary) {
    m_strSummary = " ";
  } else {
    const std::string br = BrowserString(IDS_LINE_BREAK), br2 = BrowserString(IDS_TWO_LINE_BREAKS);
    std::string text = BrowserString(IDS_AUTHOR) + br + summary->m_strAuthor + br2 + BrowserString(IDS_CREATED) + br +
                       summary->m_strCreated + br2 + BrowserString(IDS_MODIFIED) + br + summary->m_strModified + br2 +
                       BrowserString(IDS_DESCRIPTION) + br + summary->m_strDescription;
    m_strSummary = text.c_str();
  }
  if (m_hWnd) SetDlgItemText(IDC_BROWSER_SUMMARY_TEXT, m_strSummary);
}

void KNBKBrowser::UpdateButtons() {
  if (!m_hWnd) return;
  KNBDirectoryEntry* entry = GetSelectedEntry();
  if (HWND open = ::GetDlgItem(m_hWnd, IDC_BROWSER_OPEN)) ::EnableWindow(open, entry != nullptr);
  // The notebook's own entry cannot be deleted from here, so the button is off for it as well as
  // for no selection.
  if (HWND del = ::GetDlgItem(m_hWnd, IDC_BROWSER_DELETE)) ::EnableWindow(del, entry && !entry->IsNotebook());
}

void KNBKBrowser::OnClick(NMHDR*, LRESULT* result) {
  // A click in the tree ends the label editing state; if it stayed set, OnOpen would swallow the
  // next Open command.
  m_bEditingLabel = FALSE;
  *result = 0;
}

void KNBKBrowser::OnDoubleClick(NMHDR*, LRESULT* result) {
  // A double click opens an item; on a section or the notebook it is left to
  // the tree, which opens or closes the branch.
  KNBDirectoryEntry* entry = GetSelectedEntry();
  if (entry && entry->IsItem()) {
    // The result of 1 set after this tells the tree to skip its own handling of the double click.
    OnOpen();
    *result = 1;
    return;
  }
  *result = 0;
}

void KNBKBrowser::OnReturn(NMHDR*, LRESULT* result) {
  if (KNBDirectoryEntry* entry = GetSelectedEntry(); entry && entry->IsItem()) OnOpen();
  *result = 1;
}

BOOL KNBKBrowser::PreTranslateMessage(MSG* msg) {
  const bool enter = (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
                     (msg->wParam == VK_RETURN || msg->wParam == '\r');
  // Enter in the tree must bypass the form's dialog handling, which would turn it into a press of
  // the default button. It reaches the tree instead, which answers with NM_RETURN and so calls
  // OnReturn. During a label edit the message belongs to the edit control and does take the dialog
  // route.
  if (enter && m_tree.GetSafeHwnd() && msg->hwnd == m_tree.GetSafeHwnd()) return FALSE;
  return CFormView::PreTranslateMessage(msg);
}

LRESULT KNBKBrowser::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (nm->idFrom == IDC_BROWSER_TREE) {
      // After the delete the notification still goes on to the base class, like the other tree
      // notifications.
      if (nm->code == TVN_KEYDOWN && reinterpret_cast<NMTVKEYDOWN*>(lParam)->wVKey == VK_DELETE) {
        OnDelete();
      } else if (nm->code == TVN_ITEMEXPANDEDA && !m_bFilling) {
        auto* tv = reinterpret_cast<NMTREEVIEWA*>(lParam);
        if (KNBDirectoryEntry* entry = EntryOf(tv->itemNew.hItem)) {
          // Expanding and collapsing arrive under one code; the action field tells them apart.
          const BOOL expanded = (tv->action & TVE_EXPAND) != 0;
          if (expanded) {
            entry->m_wFlags |= NBF_EXPANDED;
          } else {
            entry->m_wFlags &= static_cast<WORD>(~NBF_EXPANDED);
          }
          // The expanded flag was set just above, so SetEntryOpen skips its own Expand call, which
          // would repeat what the tree has just done, and goes on to the open flag and the
          // picture.
          SetEntryOpen(entry, expanded);
        }
      }
    }
  } else if (message == WM_CONTEXTMENU && m_tree.GetSafeHwnd() && reinterpret_cast<HWND>(wParam) == m_tree.m_hWnd) {
    // A right click in the tree selects the item under it and shows the menu there.
    POINT screen{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    // Two copies of the point are needed: the hit test wants client coordinates, the menu screen
    // coordinates.
    POINT pt = screen;
    ::ScreenToClient(m_tree.m_hWnd, &pt);
    UINT flags = 0;
    HTREEITEM item = m_tree.HitTest(CPoint(pt.x, pt.y), &flags);
    // A right click on empty space or beside a label keeps the present selection, and the menu
    // then applies to that.
    if (item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) m_tree.SelectItem(item);
    ShowContextMenu(screen);
    return 0;
  }
  return CFormView::WindowProc(message, wParam, lParam);
}

// Builds the menu afresh on each call, because the report, equation and macro commands appear only
// if the host offers them. The Excel command is always listed and is greyed by its update handler
// when Excel is not available.
void KNBKBrowser::ShowContextMenu(POINT screen) {
  CMenu menu, newMenu;
  if (!menu.CreatePopupMenu() || !newMenu.CreatePopupMenu()) return;
  static const UINT kTop[][2] = {{IDS_MENU_OPEN, ID_BROWSER_OPEN},
                                 {IDS_MENU_COPY, ID_EDIT_COPY},
                                 {IDS_MENU_PASTE, ID_EDIT_PASTE},
                                 {IDS_MENU_EDIT_INFO, ID_BROWSER_EDIT_INFO},
                                 {IDS_MENU_CLEAR, ID_EDIT_CLEAR}};
  for (const auto& t : kTop) menu.AppendMenu(MF_STRING, t[1], BrowserString(t[0]).c_str());
  newMenu.AppendMenu(MF_STRING, ID_BROWSER_NEW_WORKSHEET, BrowserString(IDS_MENU_NEW_WORKSHEET).c_str());
  newMenu.AppendMenu(MF_STRING, ID_BROWSER_NEW_EXCEL, BrowserString(IDS_MENU_NEW_EXCEL).c_str());
  newMenu.AppendMenu(MF_STRING, ID_BROWSER_NEW_PAGE, BrowserString(IDS_MENU_NEW_PAGE).c_str());
  if (OffersReports()) newMenu.AppendMenu(MF_STRING, ID_BROWSER_NEW_REPORT, BrowserString(IDS_MENU_NEW_REPORT).c_str());
  if (OffersEquations())
    newMenu.AppendMenu(MF_STRING, ID_BROWSER_NEW_EQUATION, BrowserString(IDS_MENU_NEW_EQUATION).c_str());
  newMenu.AppendMenu(MF_STRING, ID_BROWSER_NEW_SECTION, BrowserString(IDS_MENU_NEW_SECTION).c_str());
  if (OffersMacros()) newMenu.AppendMenu(MF_STRING, ID_BROWSER_NEW_MACRO, BrowserString(IDS_MENU_NEW_MACRO).c_str());
  // Detach gives the submenu to the main menu, which destroys it along with itself. Without it the
  // newMenu object would destroy the same handle again.
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(newMenu.Detach()), BrowserString(IDS_MENU_NEW).c_str());
  // The frame receives the commands, so they take the usual command route and the update handlers
  // can enable or grey the entries before the menu shows.
  CWnd* target = GetParentFrame();
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, target ? target : this);
  menu.DestroyMenu();
}

// ---------------------------------------------------------------------------
// Opening, summaries, help and new items

BOOL KNBKBrowser::ActivateNotebook() {
  // Makes this view's notebook the host's active document. The commands for new items call it
  // first, so the host already points at the right notebook when the item is created.
  GetNotebookHost()->SetActiveDocument(GetNotebook());
  return TRUE;
}

BOOL KNBKBrowser::IsExcelAvailable() { return GetNotebookHost()->IsExcelAvailable(); }
BOOL KNBKBrowser::OffersReports() const { return GetNotebookHost()->OffersReports(); }
BOOL KNBKBrowser::OffersEquations() const { return GetNotebookHost()->OffersEquations(); }
BOOL KNBKBrowser::OffersMacros() const { return GetNotebookHost()->OffersMacros(); }

void KNBKBrowser::OnOpen() {
  // The flag is used up here: the first such command only moves the focus to the button, and the
  // next one opens the entry.
  if (m_bEditingLabel) {
    // The Enter that ended a label edit arrives as the default button's command.
    if (HWND button = ::GetDlgItem(m_hWnd, IDC_BROWSER_OPEN)) ::SetFocus(button);
    m_bEditingLabel = FALSE;
    return;
  }
  KNBDirectoryEntry* entry = GetSelectedEntry();
  CRecorder* recorder = ActiveRecording();
  if (recorder && entry) {
    KNotebookDoc* doc = entry->m_pDocument;
    std::string path = doc ? doc->GetPathName().GetString() : "";
    // A notebook with a path is recorded by that path, so the command names its notebook; one
    // without a path can only be recorded as the active notebook.
    if (!path.empty()) {
      recorder->RecordNestedIndexedMember(kwNotebooks, kwNotebookItems, kwOpen, path, entry->m_strName);
    } else {
      recorder->RecordIndexedMember(kwActiveNotebookItems, kwOpen, entry->m_strName);
    }
  }
  // Starts after the command has been written and lasts until OpenEntry returns, so the steps
  // taken while opening are not recorded on top of it.
  RecorderPause pause(recorder);
  OpenEntry(nullptr);
}

// Opens the given entry, or the selected one for null. A section or the notebook opens the items
// below it instead of itself.
void KNBKBrowser::OpenEntry(KNBDirectoryEntry* entry) {
  if (entry) {
    if (HTREEITEM item = FindTreeItem(entry)) m_tree.SelectItem(item);
  } else {
    entry = GetSelectedEntry();
  }
  // Also turns away an entry of another notebook, for which FindTreeItem finds nothing here.
  if (!entry || !FindTreeItem(entry)) return;
  if (!entry->m_bStorageValid) {
    AfxMessageBox("Unable to open invalid entry.", MB_OK);
    return;
  }
  // Curve fits are opened without making this notebook the active document.
  if (entry->m_nType != NBE_CURVE_FIT && !ActivateNotebook()) return;
  const WPARAM focus = reinterpret_cast<WPARAM>(m_hWnd);
  if (entry->IsSection() || entry->IsNotebook()) {
    // The items are gathered before the first is opened, so the walk through the directory does
    // not depend on what opening does to it. Fits and macros are left out, and so are nested
    // sections, whose own items the walk is there to supply.
    std::vector<KNBDirectoryEntry*> items;
    for (KNBDirectoryEntry* e = entry->GetNextDescendant(nullptr); e; e = entry->GetNextDescendant(e))
      if (e->IsItem() && e->IsNotFitOrMacro()) items.push_back(e);
    for (KNBDirectoryEntry* e : items) e->OpenAndFocusItem(focus);
    return;
  }
  // For a macro the dialog comes first; if it returns false, the entry is not opened.
  if (entry->m_nType == NBE_MACRO && !RunMacrosDialog(entry)) return;
  entry->OpenAndFocusItem(focus);
}

void KNBKBrowser::OnUpdateOpen(CCmdUI* ui) { ui->Enable(GetSelectedEntry() != nullptr); }

void KNBKBrowser::OnUpdateNewExcelWorksheet(CCmdUI* ui) { ui->Enable(IsExcelAvailable()); }

void KNBKBrowser::OnEditInfo() {
  KNBDirectoryEntry* entry = GetSelectedEntry();
  KNotebookDoc* doc = GetNotebook();
  if (!entry || !doc) return;
  doc->OnSummaryInfo();
  if (!entry->IsSection() && FindTreeItem(entry)) {
    LRESULT result = 0;
    // The selection has not moved, so the handler is called by hand to show the edited summary. It
    // also sets the document's current entry again and, while recording, writes the selection once
    // more.
    OnSelChanged(nullptr, &result);
  }
}

void KNBKBrowser::OnHelpButton() {
  // The button acts only for a notebook that is shown, whereas the help command below has no such
  // condition.
  if (KNotebookDoc* doc = GetNotebook(); doc && doc->IsShown()) ShowHelpTopic(kHelpTopicBrowser);
}

void KNBKBrowser::OnHelp() { ShowHelpTopic(kHelpTopicBrowser); }

void KNBKBrowser::OnNewWorksheet() {
  ActivateNotebook();
  if (KNotebookDoc* doc = GetNotebook()) doc->NewWorksheet();
}

void KNBKBrowser::OnNewExcelWorksheet() {
  ActivateNotebook();
  if (KNotebookDoc* doc = GetNotebook()) doc->NewExcelWorksheet();
}

void KNBKBrowser::OnNewReport() {
  ActivateNotebook();
  if (KNotebookDoc* doc = GetNotebook()) doc->NewReport();
}

void KNBKBrowser::OnNewEquation() {
  ActivateNotebook();
  if (KNotebookDoc* doc = GetNotebook()) doc->NewEquation();
}

void KNBKBrowser::OnNewSection() {
  ActivateNotebook();
  if (KNotebookDoc* doc = GetNotebook()) doc->NewSection(nullptr);
}

void KNBKBrowser::OnNewGraphPage() {
  ActivateNotebook();
  if (KNotebookDoc* doc = GetNotebook()) doc->OnNewPage();
}

void KNBKBrowser::OnNewMacro() {
  ActivateNotebook();
  if (KNotebookDoc* doc = GetNotebook()) doc->NewMacro(nullptr);
}

// ---------------------------------------------------------------------------
// Printing

void KNBKBrowser::OnFilePrint() { PrintSelection(FALSE, TRUE); }

void KNBKBrowser::OnFilePrintWithDialog() { PrintSelection(TRUE, TRUE); }

// Prints each selected entry in turn. The dialog setting applies to single items only; sections
// and the notebook are printed without it. If ask is FALSE, the question is skipped and they are
// printed as if answered with yes.
void KNBKBrowser::PrintSelection(BOOL withDialog, BOOL ask) {
  KNotebookDoc* doc = GetNotebook();
  if (!doc || !m_tree.GetSafeHwnd()) return;
  if (CRecorder* recorder = ActiveRecording()) recorder->RecordMember(kwActiveCurrentItem, kwPrint);
  // The choice is fixed before anything prints, so later changes to the tree's selection do not
  // alter it.
  std::vector<KNBDirectoryEntry*> chosen;
  for (HTREEITEM item : m_tree.SelectedItems())
    if (KNBDirectoryEntry* e = EntryOf(item)) chosen.push_back(e);
  if (chosen.empty()) return;
  // Printing opens items; their flags are put back afterwards.
  std::vector<std::pair<KNBDirectoryEntry*, WORD>> flags;
  // Taken for the whole directory and not just the chosen entries, since a section's printing
  // reaches items that were never selected.
  for (const auto& e : doc->m_directory) flags.emplace_back(e.get(), e->m_wFlags);
  auto restore = [&] {
    // Closing comes first, so the modified bit written next is the one that lasts. Only this bit
    // returns to its saved value and the others stay as they are now: an entry unmodified before
    // printing ends unmodified even if opening it set the bit.
    doc->CloseItemsOpenedForSave();
    for (const auto& [e, f] : flags)
      if (doc->FindEntry(e->m_strName) == e)
        e->m_wFlags = static_cast<WORD>((e->m_wFlags & ~NBF_MODIFIED) | (f & NBF_MODIFIED));
  };
  for (KNBDirectoryEntry* e : chosen) {
    if (e->IsSection() || e->IsNotebook()) {
      const UINT question = e->IsNotebook() ? IDS_PRINT_NOTEBOOK_QUESTION : IDS_PRINT_SECTION_QUESTION;
      if (!ask || AfxMessageBox(BrowserString(question).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
        e->PrintDescendants(FALSE);
    } else if (e->m_nType != NBE_CURVE_FIT) {
      e->PrintItem(withDialog);
    }
    // Runs after every chosen entry, also after a question answered with no, so items opened for
    // one are closed before the next begins.
    restore();
  }
}

std::vector<KItem*> KNBKBrowser::OpenPagesOf(KNBDirectoryEntry* entry) const {
  // A page itself; for a section, or a worksheet of either kind, the pages
  // of the section.
  std::vector<KItem*> pages;
  KNotebookDoc* doc = GetNotebook();
  if (!doc || !entry) return pages;
  auto add = [&](KNBDirectoryEntry* e) {
    // FindItem is asked for graph pages only, and a page for which it gives null is left out, so
    // the list holds no null pointers.
    if (KItem* item = e->m_nType == NBE_GRAPH_PAGE ? doc->FindItem(e->m_strName) : nullptr) pages.push_back(item);
  };
  if (entry->m_nType == NBE_GRAPH_PAGE) {
    add(entry);
    return pages;
  }
  // A worksheet stands for the section it lies in, as the pages there are the ones its callers ask
  // about. Any other type gives no section and so an empty list.
  KNBDirectoryEntry* section = entry->IsSection() ? entry : IsWorksheetType(entry->m_nType) ? entry->m_pParent : nullptr;
  if (section)
    for (KNBDirectoryEntry* e = section->GetNextDescendant(nullptr); e; e = section->GetNextDescendant(e)) add(e);
  return pages;
}

// True as soon as one page is printing; an entry without open pages counts as not printing.
BOOL KNBKBrowser::IsEntryPrinting(KNBDirectoryEntry* entry) {
  for (KItem* page : OpenPagesOf(entry))
    if (page->IsBusyPrinting()) return TRUE;
  return FALSE;
}

// Returns the first nonzero message id in directory order, so with several busy pages only one
// message is reported. 0 means that no page has anything to report.
UINT KNBKBrowser::GetEntryBusyMessage(KNBDirectoryEntry* entry) {
  for (KItem* page : OpenPagesOf(entry))
    if (UINT id = page->GetBusyMessage()) return id;
  return 0;
}
