// The macro item: a Basic macro kept in a notebook as an entry of type 10.
// It holds the macro's source text (ANSI, lines ended by CR LF), keeps it in
// the stream "KNBContents" of its own sub-storage as one counted string, and
// builds the opening text of a new macro and of a recorded one.
//
// Counted string, little-endian: a length below 255 as one byte; 255 to
// 65533 as 0xFF and a 16-bit length; 65534 or more as 0xFF, 0xFFFF and a
// 32-bit length; then the bytes, without a terminator.
#pragma once

#include <string>

#include "notebook/KItem.h"

class KMacroDocItem : public KPlainDocItem {
 public:
  static constexpr const char* kContentsStreamName = "KNBContents";
  static constexpr const char* kDefaultMenu = "M&acros";
  static constexpr const char* kBindingOn = "{{{on}}}";
  static constexpr const char* kBindingOff = "{{{off}}}";

  explicit KMacroDocItem(KNotebookDoc* document);
  ~KMacroDocItem() override;

  // --- The item interface ---------------------------------------------------
  void BringToTop() override {}
  void MakeCurrent() override {}
  // Refused (2, after a message) while the macro runs; otherwise saves when
  // asked and modified, marks the entry closed and deletes the item (6).
  int Close(BOOL save) override;
  void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override;
  // Always 9, 9, 10, 10, whatever the notebook's format.
  KNBVersionInfo* GetSaveVersion(KNBVersionInfo* out) override;
  BOOL IsModified() override { return m_bModified; }
  BOOL LoadFromStorage() override;
  // The macro template (set, else the application's template whose view is
  // the macro editor).
  CDocTemplate* GetDocTemplate() override;
  static void SetDocTemplate(CDocTemplate* t);
  // The editor window's view takes the item and shows its text.
  CView* AttachView(CView* view) override;
  // The text of the open editor window becomes the item's text.
  void SyncFromView();
  int TakeNameNumber() override;
  int GetNameNumber() override;
  // A given name of at most 20 characters unchanged; else "Macro" and the
  // first number from 1 up whose name is not in use.
  void MakeDefaultName(const char* given, std::string& out) override;
  void SetModified(BOOL modified) override { m_bModified = modified; }

  // --- Storage ---------------------------------------------------------------
  // A new macro (isNew): names it, gives it the new-macro prologue (unless a
  // recording is being stored), creates its sub-storage and its entry with
  // the binding "<name>{{{off}}}M&acros". An existing one: opens the named
  // entry's sub-storage. Null on failure (a failed create says "No Macro
  // storage created!" and makes no entry).
  IStorage* InitNewMacro(const char* name, BOOL isNew);
  // Throws CFileException when the stream is missing, CArchiveException when
  // it is cut short.
  void ReadContents(IStorage* storage, const char* streamName);
  void WriteContents(IStorage* storage, const char* streamName);
  // False when the notebook is format 9 or lower and the binding is not empty.
  BOOL FitsNotebookFormat();

  // --- Text --------------------------------------------------------------------
  const std::string& GetText() const { return m_strText; }
  void SetText(const std::string& text) { m_strText = text; }

  // The prologue's pieces, appended to `text`.
  static void AddReferenceLine(std::string& text);
  // The same with a given program file (the folder is the path up to the
  // program's name, see the .cpp).
  static void AddReferenceLine(std::string& text, const std::string& programFile);
  static void AddOptionExplicit(std::string& text);  // only while RequireDefinitions is on
  static void AddFlagFunctions(std::string& text);
  // Reference line, Option Explicit (when required) and the flag functions.
  static std::string NewMacroPrologue();
  // The prologue, "Sub Main", the recorded statements (each ending in CR LF)
  // and "End Sub" without a line end.
  static std::string RecordedMacroText(const std::string& statements);
  // Drops the 17 characters a storage name may not hold and keeps at most the
  // first 20 bytes that remain, ending on a whole UTF-8 character.
  static void MakeStorageName(std::string& name);

  // Counted strings (see above): the stored bytes, and a reader that takes
  // all three forms; false when the bytes are cut short.
  static std::string EncodeCountedString(const std::string& text);
  static bool DecodeCountedString(const std::string& bytes, std::string& text);

  BOOL m_bModified = FALSE;
  BOOL m_bStorageCreated = FALSE;
  BOOL m_bSaved = FALSE;
  BOOL m_bTextNewer = FALSE;
  BOOL m_bRunning = FALSE;
  std::string m_strText;
};

// Whether RequireDefinitions ("Macro Preferences") is on; 1 when unset.
BOOL MacroRequireDefinitions();

// The macro item of a notebook entry: the open one, or the entry's item
// opened and loaded. Null when the name is no macro's or it does not load.
KMacroDocItem* OpenMacroItem(KNotebookDoc* document, const std::string& name);

// A new macro item of the document (null on failure).
KMacroDocItem* CreateMacroItem(KNotebookDoc* document, const char* name);

// Lets notebooks make macro items for entries of type 10.
void RegisterMacroItems();
