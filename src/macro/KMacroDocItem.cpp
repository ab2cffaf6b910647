/*
 * Keeps one macro of a notebook as text, and creates, loads, saves and closes it in a storage of
 * its own inside the notebook. Creation and opening both go through InitNewMacro, which names the
 * item and gives it a storage; opening then needs LoadFromStorage to bring in the text. While a
 * view is attached, the text lives both in m_strText and in the view's control, so SyncFromView
 * must run before the text is saved. Saving writes version, summary and text streams, and the
 * modified flag tells Close whether that worked. RegisterMacroItems hooks all this into the
 * notebook document.
 */
#include "macro/KMacroDocItem.h"

#include "macro/KMacroDocItemView.h"

#include <cstring>

#include "foundation/Settings.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/afxexcept.h"
#include "platform/core/winbase.h"
#include "platform/storage/afxfile.h"
#include "recorder/CRecorder.h"

namespace {

constexpr const char* kDefaultBase = "Macro";
constexpr size_t kMaxGivenName = 20;
constexpr size_t kMaxStorageName = 20;
constexpr const char* kStorageFailed = "No Macro storage created!";
constexpr const char* kSaveFailed = "Unable to save macro item";
constexpr const char* kStopFirst = "Please stop the running macro before closing its notebook.";

// Lowest byte first: 300 in two bytes gives 2C 01.
void PutLE(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads up to four bytes and checks no bounds, so the caller must first make sure that at + bytes
// lies inside the string.
uint32_t GetLE(const std::string& in, size_t at, int bytes) {
  uint32_t value = 0;
  // Without the cast to unsigned char, a byte such as 0xFF could be sign-extended and fill the
  // higher bits of the result.
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

}  // namespace

// A missing setting counts as on. It is read at each call, so a change applies to the next new
// macro.
BOOL MacroRequireDefinitions() { return GetIniInt("Macro Preferences", "RequireDefinitions", 1) != 0; }

// ---------------------------------------------------------------------------
// Life

KMacroDocItem::KMacroDocItem(KNotebookDoc* document) : KPlainDocItem(document, 10, 10) {}

KMacroDocItem::~KMacroDocItem() = default;

// Returns 2 with nothing changed while the macro runs, and 6 once the item has been closed and
// deleted; the caller must not use the item after a 6.
int KMacroDocItem::Close(BOOL save) {
  if (m_bRunning) {
    AfxMessageBox(kStopFirst, MB_OK | MB_ICONSTOP);
    return 2;
  }
  KNotebookDoc* doc = GetDocument();
  SyncFromView();
  if (save && m_bModified) {
    SaveToStorage(nullptr, TRUE, TRUE);
    // SaveToStorage reports most failures itself and returns nothing. WriteContents clears the
    // flag as its last step, so a cleared flag is the sign that the text was written.
    if (!m_bModified) {
      SaveCompleted(TRUE);
      m_bStorageCreated = FALSE;
      if (doc) doc->SetModifiedFlag(TRUE);
    }
  }
  if (doc) doc->SetEntryOpen(doc->FindEntry(m_strName), FALSE);
  // The view must let go of the item before the item is deleted below, or it would keep a dangling
  // pointer.
  if (auto* view = dynamic_cast<KMacroDocItemView*>(m_pView)) {
    view->Control().OnItemClosing();
    view->SetMacroItem(nullptr);
  }
  CloseView();
  DeleteItem();
  return 6;
}

namespace {
CDocTemplate* s_pMacroTemplate = nullptr;
}

void KMacroDocItem::SetDocTemplate(CDocTemplate* t) { s_pMacroTemplate = t; }

// A template set through SetDocTemplate wins; otherwise the application's templates are searched
// for the first whose view class is, or derives from, KMacroDocItemView. The found one is not
// remembered, and null means macros have no window to open in.
CDocTemplate* KMacroDocItem::GetDocTemplate() {
  if (s_pMacroTemplate) return s_pMacroTemplate;
  CWinApp* app = AfxGetApp();
  for (POSITION p = app ? app->GetFirstDocTemplatePosition() : nullptr; p;) {
    CDocTemplate* t = app->GetNextDocTemplate(p);
    if (t && t->m_pViewClass && t->m_pViewClass->IsDerivedFrom(RUNTIME_CLASS(KMacroDocItemView))) return t;
  }
  return nullptr;
}

// Pushes the item's text and name into the view's control; from then on the user's edits are in
// the control until SyncFromView fetches them.
CView* KMacroDocItem::AttachView(CView* view) {
  KItem::AttachView(view);
  if (auto* macroView = dynamic_cast<KMacroDocItemView*>(view)) {
    macroView->SetMacroItem(this);
    macroView->m_pItemLink = this;
    macroView->Control().PutText(m_strText);
    macroView->Control().PutMacroName(m_strName);
    if (CFrameWnd* frame = view->GetParentFrame()) frame->OnUpdateFrameTitle(TRUE);
  }
  return view;
}

// With no view, or once the control's window is gone, m_strText stays as it was, so calling this
// is harmless at any time.
void KMacroDocItem::SyncFromView() {
  if (auto* view = dynamic_cast<KMacroDocItemView*>(m_pView); view && view->Control().GetSafeHwnd())
    m_strText = view->Control().GetText();
}

// Hands out the current number and moves the notebook's counter on, so two calls give different
// numbers. GetNameNumber only looks.
int KMacroDocItem::TakeNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[NBE_MACRO]++ : 1;
}

int KMacroDocItem::GetNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[NBE_MACRO] : 1;
}

// A given name of up to 20 bytes is used as it is, even an empty one; a longer one or null gets a
// numbered name based on "Macro".
void KMacroDocItem::MakeDefaultName(const char* given, std::string& out) {
  if (given && std::strlen(given) <= kMaxGivenName) {
    out = given;
    return;
  }
  MakeNumberedName(kDefaultBase, out);
}

// ---------------------------------------------------------------------------
// Text

void KMacroDocItem::AddReferenceLine(std::string& text) {
  char program[4096] = {};
  const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  AddReferenceLine(text, std::string(program, n));
}

// For C:\Ven\ven.exe the stem is "ven", "ven.exe" is found at 7 and the folder is C:\Ven\. For
// /opt/ven/ven the name equals its stem, so the folder is /opt/ven/.
void KMacroDocItem::AddReferenceLine(std::string& text, const std::string& programFile) {
  // The folder is the program file's path up to its own name followed by
  // ".exe"; a program file without an extension (as programs are here) ends
  // in its bare name. Anything else gives no folder.
  const size_t slash = programFile.find_last_of("/\\");
  std::string fileName = slash == std::string::npos ? programFile : programFile.substr(slash + 1);
  std::string stem = fileName.substr(0, fileName.find('.'));
  std::string folder;
  const size_t exe = stem.empty() ? std::string::npos : programFile.find(stem + ".exe");
  if (exe != std::string::npos)
    folder = programFile.substr(0, exe);
  else if (!stem.empty() && fileName == stem && slash != std::string::npos)
    folder = programFile.substr(0, slash + 1);
  std::string doubled;
  for (char c : folder) {
    doubled += c;
    if (c == '\\') doubled += '\\';
  }
  text += "'#Reference {6E73CA05-CE63-11CF-B59C-0000929132CE}#1.0#0#";
  text += doubled;
  text += "RQV32.tlb#Vennora 5.0 Type Library\r\n";
}

void KMacroDocItem::AddOptionExplicit(std::string& text) {
  if (MacroRequireDefinitions()) text += "Option Explicit\r\n";
}

void KMacroDocItem::AddFlagFunctions(std::string& text) {
  text += "Function FlagOn(flag As Long)\r\n";
  text += "  FlagOn = flag Or FLAG_SET_BIT ' Use to set option flag bits on, leaving others unchanged\r\nEnd Function\r\n";
  text += "Function FlagOff(flag As Long)\r\n";
  text +=
      "  FlagOff = flag Or FLAG_CLEAR_BIT ' Use to set option flag bits off, leaving others unchanged\r\nEnd "
      "Function\r\n";
}

std::string KMacroDocItem::NewMacroPrologue() {
  std::string text;
  AddReferenceLine(text);
  AddOptionExplicit(text);
  AddFlagFunctions(text);
  return text;
}

// The statements must end with a line break of their own, since "End Sub" is appended directly
// behind them.
std::string KMacroDocItem::RecordedMacroText(const std::string& statements) {
  std::string text = NewMacroPrologue();
  text += "Sub Main\r\n";
  text += statements;
  text += "End Sub";
  return text;
}

// Drops the listed punctuation and cuts to 20 bytes. The result can be empty when the name held
// nothing else, which the caller must check.
void KMacroDocItem::MakeStorageName(std::string& name) {
  static constexpr const char* kDropped = "#',./<>?;:{}[]|\"\\";
  std::string kept;
  for (char c : name)
    if (!std::strchr(kDropped, c) && c != '\0') kept += c;
  // With 19 plain letters and a two-byte character the size is 21; byte 20 is a continuation byte,
  // so the cut moves back to 19 and drops the whole character.
  if (kept.size() > kMaxStorageName) {
    // Cut at a character's first byte, so a name in any script stays whole
    // characters.
    size_t end = kMaxStorageName;
    while (end > 0 && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80) --end;
    kept.resize(end);
  }
  name = std::move(kept);
}

// The length prefix takes 1, 3 or 7 bytes: 254 is the single byte FE, 300 is FF 2C 01, and from
// 0xFFFE upwards it is FF FF FF followed by four length bytes. DecodeCountedString must follow any
// change here.
std::string KMacroDocItem::EncodeCountedString(const std::string& text) {
  std::string out;
  const uint64_t n = text.size();
  if (n < 255) {
    PutLE(out, n, 1);
  } else if (n < 0xFFFE) {
    out.push_back('\xFF');
    PutLE(out, n, 2);
  } else {
    out.push_back('\xFF');
    PutLE(out, 0xFFFF, 2);
    PutLE(out, n, 4);
  }
  out += text;
  return out;
}

// Returns false and leaves text untouched when the prefix or the text is cut short. Bytes after
// the counted text are ignored.
bool KMacroDocItem::DecodeCountedString(const std::string& bytes, std::string& text) {
  size_t at = 0;
  if (bytes.empty()) return false;
  uint64_t n = GetLE(bytes, 0, 1);
  at = 1;
  if (n == 0xFF) {
    if (bytes.size() < 3) return false;
    n = GetLE(bytes, 1, 2);
    at = 3;
    if (n == 0xFFFF) {
      if (bytes.size() < 7) return false;
      n = GetLE(bytes, 3, 4);
      at = 7;
    }
  }
  // The size checks above guarantee that at is no greater than the size, so this subtraction
  // cannot wrap round.
  if (bytes.size() - at < n) return false;
  text.assign(bytes, at, static_cast<size_t>(n));
  return true;
}

// ---------------------------------------------------------------------------
// Storage

IStorage* KMacroDocItem::InitNewMacro(const char* name, BOOL isNew) {
  KNotebookDoc* doc = GetDocument();
  if (!doc) return nullptr;
  std::string itemName;
  MakeDefaultName(name, itemName);
  // The macro keeps the full name it was given, while the storage name comes from itemName. A
  // 25-letter name therefore shows in full, but its storage is named after the numbered default.
  const std::string caption = name ? std::string(name) : itemName;
  SetName(isNew ? caption : std::string(name ? name : ""));
  if (isNew) {
    CRecorder* recorder = GetActiveRecorder();
    // RecordedMacroText already puts the prologue at the top, so a macro being stored by the
    // recorder must not get a second one.
    if (!recorder || !recorder->m_bStoringMacro) m_strText = NewMacroPrologue() + m_strText;
    // Checked before the storage is created, so a refused name leaves no empty storage in the
    // notebook.
    if (doc->IsNameInUse(m_strName)) {
      AfxMessageBox(kStorageFailed, MB_OK | MB_ICONSTOP);
      return nullptr;
    }
    // The suffix goes on before the cut to 20 bytes: "Macro1" gives "Macro1KNB", while a name of
    // 18 letters keeps only the "KN".
    std::string storageName = itemName + "KNB";
    MakeStorageName(storageName);
    IStorage* created = storageName.empty() ? nullptr : doc->CreateItemStorage(storageName);
    if (!created) {
      AfxMessageBox(kStorageFailed, MB_OK | MB_ICONSTOP);
      return nullptr;
    }
    ReleaseStorage();
    m_lpStorage = created;
    doc->NewMacroEntry(m_strName, storageName);
    doc->SetModifiedFlag(TRUE);
    m_bStorageCreated = TRUE;
    m_bNeverSaved = TRUE;
    m_bModified = TRUE;
  } else {
    if (FAILED(OpenStorage())) return nullptr;
    m_bStorageCreated = FALSE;
    m_bModified = FALSE;
  }
  // The entry of a new macro exists only since NewMacroEntry above, so this lookup has to come
  // after it.
  if (KNBDirectoryEntry* entry = doc->FindEntry(m_strName)) {
    doc->SetEntryOpen(entry, TRUE);
    if (isNew) entry->m_strMacroMenuText = entry->m_strName + kBindingOff + kDefaultMenu;
  }
  return m_lpStorage;
}

KNBVersionInfo* KMacroDocItem::GetSaveVersion(KNBVersionInfo* out) {
  if (!out) return nullptr;
  *out = KNBVersionInfo(9, 9, 10, 10);
  return out;
}

// A notebook whose minor2 is 9 or less takes the macro only if its entry has no menu text.
// InitNewMacro gives new macros such a text, so they do not fit there while they keep it.
BOOL KMacroDocItem::FitsNotebookFormat() {
  KNotebookDoc* doc = GetDocument();
  if (!doc || doc->m_version.minor2 > 9) return TRUE;
  KNBDirectoryEntry* entry = doc->FindEntry(m_strName);
  return !entry || entry->m_strMacroMenuText.empty();
}

void KMacroDocItem::ReadContents(IStorage* storage, const char* streamName) {
  COleStreamFile file;
  CFileException error;
  if (!file.OpenStream(storage, streamName, CFile::modeReadWrite | CFile::shareExclusive, &error)) throw error;
  const ULONGLONG length = file.GetLength();
  std::string bytes;
  constexpr size_t kStep = 64 * 1024;
  // Grow with the data that is there, so a damaged length costs nothing.
  while (bytes.size() < length) {
    const size_t at = bytes.size();
    // A stream of 100,000 bytes is read as 65,536 and then 34,464. After each read the buffer
    // shrinks to what really arrived, and a read of nothing ends the loop.
    bytes.resize(at + std::min<size_t>(kStep, static_cast<size_t>(length) - at));
    const UINT got = file.Read(bytes.data() + at, static_cast<UINT>(bytes.size() - at));
    bytes.resize(at + got);
    if (!got) break;
  }
  file.Close();
  std::string text;
  // A short or damaged stream throws here, before m_strText is replaced, so the old text survives
  // a failed read.
  if (!DecodeCountedString(bytes, text)) AfxThrowArchiveException(CArchiveException::endOfFile);
  m_strText = std::move(text);
}

void KMacroDocItem::WriteContents(IStorage* storage, const char* streamName) {
  COleStreamFile file;
  CFileException error;
  if (!file.CreateStream(storage, streamName, CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate,
                         &error))
    throw error;
  const std::string bytes = EncodeCountedString(m_strText);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Close();
  // With this flag the commit fails if someone else has committed changes to the storage since it
  // was opened, instead of overwriting them.
  const HRESULT hr = storage->Commit(STGC_ONLYIFCURRENT);
  if (FAILED(hr)) AfxThrowOleException(hr);
  // Must stay last: any failure above throws past it and leaves the macro marked as modified.
  m_bModified = FALSE;
}

void KMacroDocItem::SaveToStorage(IStorage* target, BOOL, BOOL sameStorage) {
  SyncFromView();
  try {
    KNotebookDoc* doc = GetDocument();
    if (!doc) AfxThrowFileException(CFileException::genericException);
    KNBDirectoryEntry* entry = doc->FindEntry(m_strName);
    // The question may abandon the whole save (CUserException, passed on).
    if (m_bSavingWithVersion && !FitsNotebookFormat()) doc->QuerySaveFormat(this);
    IStorage* storage = BeginSave(target, sameStorage);
    const KNBVersionInfo version(9, 9, 10, 10);
    doc->WriteStream(storage, KNotebookDoc::kVersionStream, nullptr, &version);
    KNBSummaryInfo* summary = entry ? entry->GetSummaryInfo() : nullptr;
    if (summary) doc->WriteStream(storage, KNotebookDoc::kSummaryStream, nullptr, summary);
    WriteContents(storage, kContentsStreamName);
    m_bStorageCreated = FALSE;
    m_bSaved = TRUE;
    m_bNeverSaved = FALSE;
  } catch (const CUserException&) {
    throw;
  } catch (const CException&) {
    AfxMessageBox(kSaveFailed, MB_OK | MB_ICONSTOP);
  }
}

// The base class goes first, and the text is then read from the item's storage. A read failure is
// reported through the directory entry, if there is one, and gives FALSE.
BOOL KMacroDocItem::LoadFromStorage() {
  if (!KItem::LoadFromStorage()) return FALSE;
  try {
    ReadContents(GetStorage(), kContentsStreamName);
  } catch (const CException&) {
    KNotebookDoc* doc = GetDocument();
    if (KNBDirectoryEntry* entry = doc ? doc->FindEntry(m_strName) : nullptr) entry->ReportOpenError();
    return FALSE;
  }
  m_bTextNewer = TRUE;
  m_bModified = FALSE;
  return TRUE;
}

// ---------------------------------------------------------------------------
// The document's side

KMacroDocItem* CreateMacroItem(KNotebookDoc* document, const char* name) {
  if (!document) return nullptr;
  auto* item = new KMacroDocItem(document);
  if (!item->InitNewMacro(name, TRUE)) {
    delete item;
    return nullptr;
  }
  return item;
}

KMacroDocItem* OpenMacroItem(KNotebookDoc* document, const std::string& name) {
  KNBDirectoryEntry* entry = document ? document->FindEntry(name) : nullptr;
  if (!entry || entry->m_nType != NBE_MACRO) return nullptr;
  // An item that is already open is handed back as it is, so one macro never gets two items with
  // differing texts.
  if (KItem* open = document->FindItem(name)) return dynamic_cast<KMacroDocItem*>(open);
  KItem* item = nullptr;
  if (!document->CreateItem(NBE_MACRO, name.c_str(), FALSE, &item, FALSE) || !item || !item->LoadFromStorage()) {
    // Closing without saving also marks the entry as not open again, which InitNewMacro had set; a
    // plain delete would skip that.
    if (item) item->Close(FALSE);
    return nullptr;
  }
  return dynamic_cast<KMacroDocItem*>(item);
}

void RegisterMacroItems() {
  // For an existing macro this only opens the storage; the text arrives when the caller runs
  // LoadFromStorage, as OpenMacroItem does.
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, [](KNotebookDoc* doc, const char* name, BOOL createNew, BOOL show) -> KItem* {
    auto* item = new KMacroDocItem(doc);
    if (!item->InitNewMacro(name, createNew)) {
      delete item;
      return nullptr;
    }
    // A new macro asked for on screen (File/New, the browser) opens in its
    // window with its opening text, ready to be typed into.
    if (createNew && show && item->GetDocTemplate()) EditMacroEntry(doc, item->m_strName);
    return item;
  });
  // A notebook holding the running macro is not closed under it.
  KNotebookDoc::SetMacroRunningTest([](KItem* item) -> BOOL {
    // The cast gives null for items of other kinds, so they never count as running.
    auto* macro = dynamic_cast<KMacroDocItem*>(item);
    return macro && macro->m_bRunning;
  });
}
