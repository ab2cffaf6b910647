// Documents, views and document templates.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/afx/afxdlgs.h"
#include "platform/afx/afxwin.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/storage/afxfile.h"

// Ties documents, the views that show them and the templates that make both into one life cycle. A
// template's OpenDocumentFile makes a document, then a frame with its view, fills the document
// from a file or as new, and then starts the frame's first update. AddView and RemoveView keep the
// links between document and view in step, and a document with m_bAutoDelete set closes and
// deletes itself when its last view goes. That flag is therefore off while frames are made or torn
// down. Views delete themselves once their window is gone, so both kinds of object belong on the
// heap.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocItem, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CFormView, CScrollView)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

namespace {

CString FileTitle(LPCSTR path) {
  CString p(path ? path : "");
  // The later of the two separators counts. With neither, both searches give -1 and Mid(0) returns
  // the whole text.
  int slash = std::max(p.ReverseFind('/'), p.ReverseFind('\\'));
  return p.Mid(slash + 1);
}

// The path as a full one: a relative path counts from the current folder,
// "." parts and doubled slashes go. A ".." goes with the part before it only
// when that part is a folder itself: after a link the system goes up from the
// link's target, so "link/.." stays as written, as does a part not there.
std::string FullPath(LPCSTR path) {
  std::string given = path ? path : "";
  if (given.empty()) return given;
  std::error_code error;
  // When the current folder cannot be found, the path goes back as it was given.
  const std::string full = std::filesystem::absolute(given, error).string();
  if (error) return given;
  std::string out;
  std::vector<size_t> starts;  // where each part of out begins (its slash)
  for (size_t at = 0; at <= full.size();) {
    size_t end = full.find('/', at);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      struct stat st{};
      if (starts.empty()) continue;  // above the root is the root
      // A ".." that was kept cannot be taken away by the next one: with out at "/a/link/.." the
      // last start is 7, the text from there is "/..", and the new ".." is added after it. lstat
      // looks at the link itself, so a link does not count as a folder here.
      const bool lastIsUp = out.compare(starts.back(), std::string::npos, "/..") == 0;
      if (!lastIsUp && lstat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // Cutting at the part's own slash removes both: for "/a/b/../c", out goes from "/a/b" back
        // to "/a" and then becomes "/a/c".
        out.resize(starts.back());
        starts.pop_back();
        continue;
      }
    }
    starts.push_back(out.size());
    out += "/" + part;
  }
  // The root already ends in a slash, so the slash kept from the given path is added only to
  // longer results.
  if (out.empty()) out = "/";
  else if (full.back() == '/') out += '/';
  return out;
}

}  // namespace

// CDocument.

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, &CDocument::OnFileClose)
ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::~CDocument() {
  // Views still attached lose their document.
  for (POSITION p = m_viewList.GetHeadPosition(); p;) static_cast<CView*>(m_viewList.GetNext(p))->m_pDocument = nullptr;
  // Takes the document off its template's list, so that the template does not later walk to a
  // deleted object.
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR title) {
  m_strTitle = title;
  for (POSITION p = GetFirstViewPosition(); p;)
    if (CFrameWnd* f = GetNextView(p)->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
}

// Stores the full path and shows only its last part as the title. An empty path clears both and
// stays out of the recent files.
void CDocument::SetPathName(LPCSTR path, BOOL addToMRU) {
  m_strPathName = FullPath(path).c_str();
  SetTitle(FileTitle(m_strPathName));
  if (addToMRU && !m_strPathName.IsEmpty())
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* view) {
  m_viewList.AddTail(view);
  view->m_pDocument = this;
  OnChangedViewList();
}

// With m_bAutoDelete set, removing the last view deletes this document inside OnChangedViewList.
// Nothing may touch the document after that call, here or in the caller.
void CDocument::RemoveView(CView* view) {
  if (POSITION p = m_viewList.Find(view)) m_viewList.RemoveAt(p);
  view->m_pDocument = nullptr;
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  // The return matters: OnCloseDocument may have deleted this object, so the view list can no
  // longer be read.
  if (m_viewList.IsEmpty() && m_bAutoDelete) {
    OnCloseDocument();
    return;
  }
  for (POSITION p = GetFirstViewPosition(); p;)
    if (CFrameWnd* f = GetNextView(p)->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
}

// The sender is skipped because it made the change and already shows it; a null sender updates all
// the views.
void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  for (POSITION p = GetFirstViewPosition(); p;)
    if (CView* v = GetNextView(p); v != sender) v->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  // Without a path, the next save asks for a name. The title is left to the template, which sets
  // it before this call.
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::ReportSaveLoadException(LPCSTR path, const CException* e, BOOL saving, UINT) {
  // A user exception ends what the user cancelled or was already told of.
  if (dynamic_cast<const CUserException*>(e)) return;
  std::string reason;
  if (!e || !e->GetErrorMessage(reason)) reason = saving ? "The file could not be saved." : "The file could not be opened.";
  CString text;
  text.Format("%s\n%s", path ? path : "", reason.c_str());
  AfxMessageBox(text, MB_ICONEXCLAMATION);
}

// The file is opened before the old contents go, so a path that cannot be opened leaves the
// document as it was. A failure during loading comes after that point and leaves it empty.
BOOL CDocument::OnOpenDocument(LPCSTR path) {
  CFile file;
  CFileException fe;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &fe)) {
    ReportSaveLoadException(path, &fe, FALSE, 0);
    return FALSE;
  }
  DeleteContents();
  SetModifiedFlag(TRUE);  // dirty while loading
  try {
    // The archive lives inside the try block, so an exception destroys it before the handler deals
    // with the file. bNoFlushOnDelete keeps that destructor from flushing; the explicit Close does
    // so on the normal path, where an error can still be caught.
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    ar.Close();
  } catch (const CException& e) {
    file.Abort();
    DeleteContents();
    ReportSaveLoadException(path, &e, FALSE, 0);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR path) {
  CFile file;
  CFileException fe;
  if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe)) {
    ReportSaveLoadException(path, &fe, TRUE, 0);
    return FALSE;
  }
  try {
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    ar.Close();
    // Closed inside the try block so that an error on closing also counts as a failed save. The
    // modified flag is cleared only after this has succeeded.
    file.Close();
  } catch (const CException& e) {
    file.Abort();
    ReportSaveLoadException(path, &e, TRUE, 0);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Closes without asking about changes, so callers run SaveModified first. With m_bAutoDelete set
// the document is gone on return.
void CDocument::OnCloseDocument() {
  BOOL autoDelete = m_bAutoDelete;
  // Each view that goes calls RemoveView, and the last one would start this method again and
  // delete the document in the middle of the loop.
  m_bAutoDelete = FALSE;  // not while the frames go
  while (!m_viewList.IsEmpty()) {
    CView* view = static_cast<CView*>(m_viewList.GetHead());
    CFrameWnd* frame = view->GetParentFrame();
    if (frame) {
      PreCloseFrame(frame);
      // Destroying the frame takes its view windows along; each view then deletes itself and
      // leaves the list through its destructor. The view pointer may be dead after this, so below
      // it is only compared, not followed.
      frame->DestroyWindow();
    } else {
      RemoveView(view);
    }
    if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view) RemoveView(view);  // a view without a window
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  // The last step, since no member may be used afterwards. The destructor then finds an empty view
  // list and only has to leave the template.
  if (m_bAutoDelete) delete this;
}

// Only the last frame on a document puts the question: with two frames open the first closes at
// once, and the second goes through SaveModified.
BOOL CDocument::CanCloseFrame(CFrameWnd* frame) {
  // Another frame still shows the document: no question.
  for (POSITION p = GetFirstViewPosition(); p;)
    if (CFrameWnd* f = GetNextView(p)->GetParentFrame(); f && f != frame) return TRUE;
  return SaveModified();
}

// TRUE means the caller may go on and drop the document. Yes gives the result of the save, so
// cancelling the file dialog or a failed write also stops the close; No goes on with the changes
// unsaved.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString name = m_strPathName.IsEmpty() ? m_strTitle : FileTitle(m_strPathName);
  if (name.IsEmpty()) name = "Untitled";
  CString prompt;
  prompt.Format("Save changes to %s?", name.GetString());
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL, 0)) {
    case IDCANCEL:
      return FALSE;
    case IDYES:
      return DoFileSave();
    default:
      return TRUE;
  }
}

// A null or empty path asks the user for a name, starting from the present path or, for a document
// not yet saved, its title. With replace FALSE the file is written but the document keeps its own
// path and title.
BOOL CDocument::DoSave(LPCSTR path, BOOL replace) {
  CString newName = path ? path : "";
  if (newName.IsEmpty()) {
    newName = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    CWinApp* app = AfxGetApp();
    if (!app || !app->DoPromptFileName(newName, 0, 0x0002 /* OFN_OVERWRITEPROMPT */, FALSE, m_pDocTemplate))
      return FALSE;
  }
  // A failed save takes no file away: what is under the name stays as it is.
  if (!OnSaveDocument(newName)) return FALSE;
  if (replace) SetPathName(newName);
  return TRUE;
}

BOOL CDocument::DoFileSave() {
  // 0xFFFFFFFF is the answer for a file that is not there. It has the read-only bit set too, so it
  // must be ruled out before the bit is tested. A file that has vanished is then written again
  // under its old path, while a read-only one leads to the file dialog.
  DWORD attributes = m_strPathName.IsEmpty() ? 0xFFFFFFFF : GetFileAttributesA(m_strPathName);
  if (attributes != 0xFFFFFFFF && (attributes & 0x1 /* read-only */)) return DoSave(nullptr);
  return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString());
}

void CDocument::OnFileClose() {
  if (!SaveModified()) return;
  OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(nullptr); }

CDocItem::~CDocItem() = default;

// Views.

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView() {
  // This is where the document learns that a view has gone, and where the last view can bring the
  // document's own deletion with it.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   void* context) {
  // A view's border is drawn as its client edge.
  DWORD exStyle = (style & WS_BORDER) ? WS_EX_CLIENTEDGE : 0;
  // For a child window the menu argument carries the control id. The rectangle becomes a position
  // and a size: left 10 and right 110 give a width of 100.
  return CreateEx(exStyle, className, windowName, (style & ~WS_BORDER) | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), context);
}

int CView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  // The context is the pointer handed to Create. Joining the document here means the view is on
  // its list before the first update is sent.
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  // The frame must let go of the view now, since the object is deleted soon after its window. No
  // other view is made active in its place.
  if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

// Runs after the last window message. The view owns itself, so it must come from new and must not
// be deleted by its creator as well.
void CView::PostNcDestroy() { delete this; }

void CView::OnPaint() {
  CPaintDC dc(this);
  if (!dc.m_hDC) return;
  // Comes before OnDraw so that a derived view can set the mapping mode and scrolled origin for
  // the drawing.
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

void CView::OnActivateView(BOOL activate, CView* activated, CView*) {
  if (activate && activated == this) ::SetFocus(m_hWnd);
}

// The view and its message map have the first chance at a command. What it leaves goes to the
// document, which is how the File Save and Close commands reach CDocument's handlers.
BOOL CView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  if (CWnd::OnCmdMsg(id, code, extra, info)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, info);
}

namespace {
// FALSE leaves each message to the dialog's default handling; the form's own handlers come in once
// the window is subclassed.
INT_PTR FormProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}  // namespace

// The class and window names are ignored, as the dialog template decides them. The window is made
// first and attached to this object afterwards, so the work CView::OnCreate does for other views
// has to be done here.
BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id, void* context) {
  // The form's controls come from its dialog resource, made as a child.
  AfxWinInit();
  HWND h = CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName, parent ? parent->m_hWnd : nullptr, FormProc, 0);
  if (!h) return FALSE;
  ::SetWindowLongA(h, GWL_STYLE, static_cast<LONG>((::GetWindowLongA(h, GWL_STYLE) & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD | (style & WS_VISIBLE)));
  RECT form{};
  ::GetClientRect(h, &form);
  // Taken before the window is moved into rect, so this is the size of the template's form and not
  // of the space it gets. OnInitialUpdate uses it as the scroll size.
  m_sizeForm = CSize(form.right, form.bottom);
  ::SetParent(h, parent ? parent->m_hWnd : nullptr);
  ::SetWindowLongPtrA(h, GWLP_ID, static_cast<LONG_PTR>(id));
  ::MoveWindow(h, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
  SubclassWindow(h);
  auto* ctx = static_cast<CCreateContext*>(context);
  // WM_CREATE was already over when the window was subclassed, so CView::OnCreate has not added
  // this view to the document.
  if (ctx && ctx->m_pCurrentDoc) ctx->m_pCurrentDoc->AddView(this);
  if (style & WS_VISIBLE) ::ShowWindow(h, SW_SHOW);
  return TRUE;
}

BOOL CFormView::PreTranslateMessage(MSG* msg) {
  // Only keyboard messages for the form or a control inside it get the dialog treatment; the rest
  // take the usual path.
  if (msg->message < WM_KEYDOWN || msg->message > WM_SYSCHAR || !m_hWnd ||
      (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)))
    return CScrollView::PreTranslateMessage(msg);
  // The dialog keys would take every key, the frames' accelerators among
  // them, so the frames come first.
  for (CFrameWnd* frame = GetParentFrame(); frame; frame = frame->GetParentFrame())
    if (frame->PreTranslateMessage(msg)) return TRUE;
  return ::IsDialogMessageA(m_hWnd, msg);
}

void CFormView::OnInitialUpdate() {
  // Copies the members into the controls, so the document must have been filled by now.
  UpdateData(FALSE);
  // The form scrolls when its window is smaller than the form.
  SetScrollSizes(MM_TEXT, m_sizeForm);
  CScrollView::OnInitialUpdate();
}

// Templates.

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {}

void CDocTemplate::LoadTemplate() {
  if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
}

// The resource string is a list of parts split by newlines. For "Main\nDoc\nDoc File" and index 1,
// the first newline at 4 moves start to 5, the next is at 8, and Mid(5, 3) gives "Doc". A part
// that is missing or empty gives FALSE.
BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const {
  CString all = m_strDocStrings;
  if (all.IsEmpty()) all.LoadString(m_nIDResource);
  int start = 0;
  for (int i = 0; i < index; ++i) {
    int nl = all.Find('\n', start);
    if (nl < 0) {
      out.Empty();
      return FALSE;
    }
    start = nl + 1;
  }
  int end = all.Find('\n', start);
  out = all.Mid(start, end < 0 ? all.GetLength() - start : end - start);
  return !out.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* doc) { doc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* doc) { doc->m_pDocTemplate = nullptr; }

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* obj = m_pDocClass->CreateObject();
  // The class comes from the caller's run-time information, so the kind is checked before the
  // cast. An object of another kind is deleted and null returned.
  auto* doc = obj && obj->IsKindOf(RUNTIME_CLASS(CDocument)) ? static_cast<CDocument*>(obj) : nullptr;
  if (!doc) {
    delete obj;
    return nullptr;
  }
  AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other) {
  // Carries the document and view class through LoadFrame, so that the view made inside the frame
  // can join the document.
  CCreateContext context;
  context.m_pCurrentFrame = other;
  context.m_pCurrentDoc = doc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!m_pFrameClass) return nullptr;
  CObject* obj = m_pFrameClass->CreateObject();
  auto* frame = obj && obj->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(obj) : nullptr;
  if (!frame) {
    delete obj;
    return nullptr;
  }
  // LoadFrame deletes the object itself when the window cannot be made.
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
  frame->InitialUpdateFrame(doc, makeVisible);
}

// Stops at the first refusal; documents asked before that one may already have been saved.
BOOL CDocTemplate::SaveAllModified() {
  for (POSITION p = GetFirstDocPosition(); p;)
    if (!GetNextDoc(p)->SaveModified()) return FALSE;
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  // Closing one document may close others with it (a view going takes a
  // window with it that held another document): each next one is taken
  // from the list as it stands. One that stays open is not asked again.
  std::vector<CDocument*> asked;
  for (;;) {
    CDocument* next = nullptr;
    for (POSITION p = GetFirstDocPosition(); p && !next;) {
      CDocument* doc = GetNextDoc(p);
      // The noted pointers are compared by address only, since the documents behind them may be
      // deleted.
      if (std::find(asked.begin(), asked.end(), doc) == asked.end()) next = doc;
    }
    if (!next) break;
    asked.push_back(next);
    // No question about changes is put here; SaveAllModified has to come first if the user is to
    // be asked.
    next->OnCloseDocument();
  }
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR path, CDocument*& match) {
  match = nullptr;
  for (POSITION p = GetFirstDocPosition(); p;) {
    CDocument* doc = GetNextDoc(p);
    // The stored path is the full one made by SetPathName, so a relative path does not find its
    // open document here.
    if (_stricmp(doc->GetPathName(), path) == 0) {
      match = doc;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
    CString p(path);
    // For ".txt" and "notes.TXT" the last four characters match, as case is ignored. The length
    // test keeps out paths shorter than the ending.
    if (p.GetLength() >= ext.GetLength() && p.Right(ext.GetLength()).CompareNoCase(ext) == 0) return yesAttemptNative;
  }
  return yesAttemptForeign;
}

void CDocTemplate::OnIdle() {
  for (POSITION p = GetFirstDocPosition(); p;) GetNextDoc(p)->OnIdle();
}

CMultiDocTemplate::CMultiDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                     CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass) {
  // In a constructor this call reaches the class's own LoadTemplate, which adds the menu and
  // accelerators to the strings.
  LoadTemplate();
}

CMultiDocTemplate::~CMultiDocTemplate() {
  if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
  if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
  // Documents can outlive the template. Clearing their link keeps their destructors from calling
  // RemoveDocument on it.
  for (POSITION p = m_docList.GetHeadPosition(); p;) static_cast<CDocument*>(m_docList.GetNext(p))->m_pDocTemplate = nullptr;
}

void CMultiDocTemplate::LoadTemplate() {
  CDocTemplate::LoadTemplate();
  if (!m_hMenuShared) m_hMenuShared = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDResource));
  if (!m_hAccelTable) m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDResource));
}

void CMultiDocTemplate::AddDocument(CDocument* doc) {
  CDocTemplate::AddDocument(doc);
  m_docList.AddTail(doc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc) {
  CDocTemplate::RemoveDocument(doc);
  if (POSITION p = m_docList.Find(doc)) m_docList.RemoveAt(p);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc) {
  CString name;
  if (!GetDocString(name, docName) || name.IsEmpty()) name = "Untitled";
  CString title;
  // The count goes up before use, so a count of 2 and the name "Doc" give "Doc3". Closing a
  // document does not give its number back.
  title.Format("%s%u", name.GetString(), ++m_nUntitledCount);
  doc->SetTitle(title);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible) {
  CDocument* doc = CreateNewDocument();
  if (!doc) {
    AfxMessageBox("Failed to create empty document.");
    return nullptr;
  }
  BOOL autoDelete = doc->m_bAutoDelete;
  // If making the frame fails, a view that had already joined would delete the document on its way
  // out. With the flag off the document survives, and the delete below is the only one.
  doc->m_bAutoDelete = FALSE;  // not while the frame is made
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = autoDelete;
  if (!frame) {
    AfxMessageBox("Failed to create empty document.");
    delete doc;
    return nullptr;
  }
  if (!path) {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      // Destroying the frame removes its view, and the flag is back by now, so an auto-deleting
      // document goes with it. A delete here would be a second one.
      frame->DestroyWindow();
      return nullptr;
    }
  } else {
    CWaitCursor wait;
    if (!doc->OnOpenDocument(path)) {
      frame->DestroyWindow();
      return nullptr;
    }
    // Set only after a successful load, so a file that failed to open does not enter the recent
    // list.
    doc->SetPathName(path);
  }
  InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                       CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass) {
  LoadTemplate();
}

CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) m_pOnlyDoc->m_pDocTemplate = nullptr;
}

void CSingleDocTemplate::AddDocument(CDocument* doc) {
  CDocTemplate::AddDocument(doc);
  m_pOnlyDoc = doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
  CDocTemplate::RemoveDocument(doc);
  if (m_pOnlyDoc == doc) m_pOnlyDoc = nullptr;
}

// There is no real list, so a marker stands for the one document. GetNextDoc hands it out once and
// sets the position to null, which ends the caller's loop after one round.
POSITION CSingleDocTemplate::GetFirstDocPosition() const { return m_pOnlyDoc ? BEFORE_START_POSITION : nullptr; }

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& pos) const {
  CDocument* d = pos == BEFORE_START_POSITION ? m_pOnlyDoc : nullptr;
  pos = nullptr;
  return d;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* doc) {
  CString name;
  if (!GetDocString(name, docName) || name.IsEmpty()) name = "Untitled";
  doc->SetTitle(name);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible) {
  CDocument* doc = m_pOnlyDoc;
  bool created = false;
  if (doc) {
    // The open document is about to be refilled in place, so its changes are settled first; a
    // refusal leaves it as it is.
    if (!doc->SaveModified()) return nullptr;
  } else {
    doc = CreateNewDocument();
    if (!doc) return nullptr;
    created = true;
  }
  CFrameWnd* frame = nullptr;
  if (created) {
    BOOL autoDelete = doc->m_bAutoDelete;
    // As in the multiple-document template, a failed frame must not delete the document before the
    // code below does.
    doc->m_bAutoDelete = FALSE;
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
      delete doc;
      return nullptr;
    }
  }
  if (!path) {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) return nullptr;
  } else {
    if (!doc->OnOpenDocument(path)) return nullptr;
    doc->SetPathName(path);
  }
  // A reused document still has its frame, and frame is null then, so its views get no second
  // initial update from here.
  if (frame) InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}
