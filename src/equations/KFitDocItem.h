// The equation item: a regression equation kept in a notebook as an entry of
// type 6 ("curve fit"). It holds the equation's whole sectioned text, which
// the curve-fit engine reads, and up to four pictures the Regression Wizard
// shows (place 0 the equation, places 1 to 3 the variable diagrams). It has
// no window; the notebook creates, loads, saves and closes it through the
// item interface. Equation libraries are notebooks of such items.
//
// The stream "KNBContents" of the item's sub-storage holds the text as an
// archived string, then, while the item has pictures, each picture from
// place 0 up to the first empty place as a 32-bit length and that many bytes
// of run-length coded picture data.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "notebook/KItem.h"

class CDIB;
class CFile;
class KFitDocItem;

// Told about equation items going away while a column wizard holds one.
class KFitItemWatcher {
 public:
  virtual ~KFitItemWatcher() = default;
  // The item is about to close (its text may still be stored into it).
  virtual void OnItemDeleted(KFitDocItem* item) {}
  // The item object is being destroyed.
  virtual void OnItemDestroyed(KFitDocItem* item) {}
};
// The one watcher (the open column wizard), or null.
extern KFitItemWatcher* g_pFitItemWatcher;

class KFitDocItem : public KPlainDocItem {
 public:
  static constexpr int kPicturePlaces = 4;
  static constexpr const char* kContentsStreamName = "KNBContents";

  explicit KFitDocItem(KNotebookDoc* document);
  ~KFitDocItem() override;

  // --- The item interface ---------------------------------------------------
  void BringToTop() override {}
  void MakeCurrent() override {}
  void RefreshCaptionMark(KNBDirectoryEntry*) override {}
  // Tells the watcher, saves when asked and modified, marks the entry
  // closed and deletes the item; 6.
  int Close(BOOL save) override;
  void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override;
  KNBVersionInfo* GetSaveVersion(KNBVersionInfo* out) override;
  BOOL IsModified() override { return m_bModified; }
  // The version check, then the contents; FALSE (after a message) when the
  // contents stream is missing or damaged.
  BOOL LoadFromStorage() override;
  // An equation closed before it was ever written holds no equation to fit:
  // refused with the message for an empty equation.
  BOOL LoadNeverWritten() override;
  CDocTemplate* GetDocTemplate() override { return nullptr; }
  int TakeNameNumber() override;
  int GetNameNumber() override;
  // A given name unchanged; else "Equation" and the first number from 1 up
  // whose name is not in use (the counter moves on when it is reached).
  void MakeDefaultName(const char* given, std::string& out) override;
  void SetModified(BOOL modified) override { m_bModified = modified; }

  // --- Storage ---------------------------------------------------------------
  // Names the item (the given name or its default name) and creates its
  // sub-storage under the default name followed by "KNB", with a type-6
  // entry in `section` (null: the document's choice, see CreateFitItem), or
  // opens the existing sub-storage of the named item. Null on failure (a
  // failed create says so and makes no entry).
  IStorage* CreateItemStorage(const char* name, BOOL create, class KNBDirectoryEntry* section = nullptr);
  // The archive form (archive, or the CreatingBitmapLibrary setting), else
  // the whole file as the text (the item then counts as modified). Throws
  // the archive's exception when the text itself cannot be read.
  void ReadContents(CFile* file, BOOL archive);
  // Opens the stream and reads it in archive form; throws CFileException
  // when it is missing.
  void LoadContents(IStorage* storage, const char* streamName);
  // Writes the contents stream and commits the storage only if current;
  // throws on failure.
  void WriteContents(IStorage* storage, const char* streamName);
  // Version, summary and contents into the current sub-storage (reuse) or a
  // new one of `root`; a failure is shown (string 380) and the item stays
  // modified.
  void SaveItem(IStorage* root, BOOL reuse);

  // --- Contents ----------------------------------------------------------------
  const std::string& GetText() const { return m_strText; }
  void SetText(const std::string& text) { m_strText = text; }
  BOOL HasPictures() const { return m_bHasPictures; }
  // The picture bytes of a place, or null.
  const std::vector<BYTE>* GetPictureBytes(int place) const;
  // Sets a place (empty bytes clear it); the item then has pictures.
  void SetPictureBytes(int place, std::vector<BYTE> bytes);
  // The picture of a place as a bitmap; FALSE when there is none or it is
  // not a bitmap.
  BOOL GetPicture(int place, CDIB& dib) const;
  // The equation's picture (place 0) drawn `scale` times larger for a
  // display of that many pixels a unit, when it is the one this program
  // draws for the equation (the standard library's); FALSE otherwise.
  BOOL GetSharpPicture(int scale, CDIB& dib) const;

  BOOL m_bHasPictures = FALSE;
  std::array<std::unique_ptr<std::vector<BYTE>>, kPicturePlaces> m_pictures;
  int m_nPicturePlaces = kPicturePlaces;
  BOOL m_bModified = FALSE;
  std::string m_strText;

 private:
  KNBDirectoryEntry* ChooseSection(KNBDirectoryEntry* section);
};

// Copies a version record; a source whose minor2 is above 9 becomes 9.9.9.9.
void ClampVersionInfo(KNBVersionInfo& destination, const KNBVersionInfo& source);

// A new equation item of the document (create) or the item of an existing
// entry (open). A new one goes into the named section (made when missing; a
// name that is not a section's is refused with string 381), else in the
// standard library into "User-Defined", else into the current entry's
// section, the last section or a new one (string 382 when none can be had).
// The item's sub-storage, or null; *item gets the item (null on failure).
IStorage* CreateFitItem(KNotebookDoc* document, const char* name, const char* sectionName, BOOL create,
                        KFitDocItem** item);

// Imports a file as a new equation item (its bytes become the text, or its
// archive form is read while CreatingBitmapLibrary is set); the item is
// saved and closed. FALSE when the file cannot be opened or read.
BOOL ImportEquationFile(KNotebookDoc* document, const char* path);

// The equation item of a notebook entry: the open one, or the entry's item
// opened and loaded (without handing it to the wizard, as opening an entry
// from the notebook does). Null when the name is no equation's or the item
// does not load or was never written (it is closed again).
KFitDocItem* OpenFitItem(KNotebookDoc* document, const std::string& name);

// Lets notebooks make equation items for entries of type 6 and set the
// text of the equation items they import.
void RegisterEquationItems();

// Whether the notebook's (or the path's) file name and extension are those
// of the standard library (Application/EquationLibraryTemplateFile,
// "STANDARD.KFL" when unset), without regard to case.
bool IsEquationLibraryPath(const std::string& path);
bool IsEquationLibrary(const KNotebookDoc* document);
// The standard library's path: the setting as it is when it names a folder;
// else the user's copy beside the settings file, made on first use from the
// file beside the program (that file itself when no copy can be made).
std::string StandardLibraryPath();
