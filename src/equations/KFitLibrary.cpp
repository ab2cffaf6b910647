/*
 * Presents a notebook as a library of equations. Open checks the file step by step and hands back
 * an object that owns the loaded notebook. The lists then walk the notebook's directory, where a
 * section entry comes before the curve-fit entries it groups, and a lookup checks an entry's type
 * and section before its item is opened. The document pointer and the ownership flag are the
 * shared state: without a document the lists are empty, and the flag decides whether the
 * destructor closes and deletes the notebook.
 */
#include "equations/KFitLibrary.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "equations/KFitDocItem.h"
#include "foundation/MessageBox.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/winbase.h"

namespace {

constexpr const char* kLibraryMissing =
    "%s Function Library was not found. \nIn the next step you may need to Browse for the library (or select a new "
    "notebook file as a library).";
constexpr const char* kLibraryAttributes =
    "The equation library file \n    %s \ncannot be used because of the file's permissions attributes (such as Read "
    "Only restrictions)";
constexpr const char* kNotEquationFile = "%s could not be opened successfully as an equation file ";
constexpr const char* kUnreadable = "Unable to read Equation Library \n  %s";

// The format must hold exactly one %s, which receives the path, as the four messages above do.
void Show(UINT icon, const char* format, const std::string& path) {
  ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK | icon, kHelpTopicKeep, format, path.c_str());
}

}  // namespace

// Case does not matter, and only the text after the last point counts: fits.old.kfl is accepted,
// fits.kfl.bak is not.
bool IsEquationLibraryExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = path.substr(dot + 1);
  return strcasecmp(ext.c_str(), "KFL") == 0 || strcasecmp(ext.c_str(), "KNB") == 0 ||
         strcasecmp(ext.c_str(), "FIT") == 0;
}

KNotebookEquationLibrary::KNotebookEquationLibrary(KNotebookDoc* document, bool owns)
    : m_pDocument(document), m_bOwns(owns) {}

KNotebookEquationLibrary::~KNotebookEquationLibrary() {
  if (!m_bOwns || !m_pDocument) return;
  if (m_pDocument->HasFile() && !m_pDocument->IsSaveAsRequired() && m_pDocument->IsModified())
    m_pDocument->OnFileSave();
  // Automatic deletion must be off before the close: OnCloseDocument would otherwise delete the
  // document itself, and the delete below would free it a second time.
  m_pDocument->m_bAutoDelete = FALSE;
  m_pDocument->OnCloseDocument();
  delete m_pDocument;
}

std::unique_ptr<KNotebookEquationLibrary> KNotebookEquationLibrary::Open(const std::string& given) {
  const std::string path = given.empty() ? StandardLibraryPath() : given;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    Show(MB_ICONEXCLAMATION, kLibraryMissing, path);
    return nullptr;
  }
  // A library is written back when it closes: one that may not be written,
  // by its permissions (read-only also to the superuser), is not taken.
  if (!S_ISREG(st.st_mode) || access(path.c_str(), R_OK) != 0 || platform::IsReadOnlyFile(path.c_str(), st)) {
    Show(MB_ICONEXCLAMATION, kLibraryAttributes, path);
    return nullptr;
  }
  if (!IsEquationLibraryExtension(path)) {
    Show(MB_ICONINFORMATION, kNotEquationFile, path);
    return nullptr;
  }
  auto* doc = new KNotebookDoc;
  doc->m_bAutoDelete = FALSE;
  doc->m_bHidden = TRUE;
  // A failed load is closed and deleted by hand, which relies on m_bAutoDelete having been cleared
  // above.
  if (!doc->OnOpenDocument(path.c_str())) {
    doc->OnCloseDocument();
    delete doc;
    Show(MB_ICONEXCLAMATION, kUnreadable, path);
    return nullptr;
  }
  // FALSE keeps the library's path out of the recent files list.
  doc->SetPathName(path.c_str(), FALSE);
  // Loading does not count as a change, so the destructor saves only if something is modified
  // later.
  doc->SetModifiedFlag(FALSE);
  return std::make_unique<KNotebookEquationLibrary>(doc, true);
}

std::string KNotebookEquationLibrary::GetPath() const {
  return m_pDocument ? std::string(m_pDocument->GetPathName().GetString()) : std::string();
}

bool KNotebookEquationLibrary::IsStandard() const { return IsEquationLibrary(m_pDocument); }

std::vector<std::string> KNotebookEquationLibrary::GetCategories() const {
  std::vector<std::string> out;
  if (!m_pDocument) return out;
  const KNBDirectoryEntry* last = nullptr;
  for (const auto& e : m_pDocument->m_directory) {
    if (e->m_nType != NBE_CURVE_FIT || !e->m_pParent || !e->m_pParent->IsSection()) continue;
    // The parent is compared by address with that of the previous curve-fit entry, so a run of
    // equations in one section adds its name once: A with two equations and then B with one gives
    // A, B.
    if (e->m_pParent != last) out.push_back(e->m_pParent->m_strName);
    last = e->m_pParent;
  }
  return out;
}

std::vector<std::string> KNotebookEquationLibrary::GetEquations(const std::string& category) const {
  std::vector<std::string> out;
  if (!m_pDocument) return out;
  bool inside = false;
  for (const auto& e : m_pDocument->m_directory) {
    if (e->IsSection()) {
      // Membership goes by position here, not by parent: the next section entry of whatever name
      // ends the list.
      if (inside) break;
      inside = e->m_strName == category;
    } else if (inside && e->m_nType == NBE_CURVE_FIT) {
      out.push_back(e->m_strName);
    }
  }
  return out;
}

KFitDocItem* KNotebookEquationLibrary::FindEquationItem(const std::string& name, const std::string& section) {
  KNBDirectoryEntry* entry = m_pDocument ? m_pDocument->FindEntry(name) : nullptr;
  if (!entry || entry->m_nType != NBE_CURVE_FIT) return nullptr;
  // An empty section name skips this test, so the equation is accepted wherever it is filed.
  if (!section.empty() && (!entry->m_pParent || !entry->m_pParent->IsSection() || entry->m_pParent->m_strName != section))
    return nullptr;
  return OpenFitItem(m_pDocument, name);
}

bool KNotebookEquationLibrary::GetEquationText(const std::string& category, const std::string& name,
                                               std::string* text) const {
  // The lookup is not const because it hands out an item that can be changed; here the item is
  // only read, and *text stays untouched when nothing is found.
  auto* self = const_cast<KNotebookEquationLibrary*>(this);
  KFitDocItem* item = self->FindEquationItem(name, category);
  if (!item) return false;
  *text = item->GetText();
  return true;
}

KFitDocItem* KNotebookEquationLibrary::CreateEquationItem(const std::string& name) {
  KFitDocItem* item = nullptr;
  // An empty name is passed as null. The result stays null unless the call fills in an item.
  CreateFitItem(m_pDocument, name.empty() ? nullptr : name.c_str(), nullptr, TRUE, &item);
  return item;
}

bool KNotebookEquationLibrary::Save() { return m_pDocument && m_pDocument->OnFileSave(); }

bool KNotebookEquationLibrary::SaveAs(const std::string& path) {
  if (!m_pDocument || !m_pDocument->SaveAs(path.c_str())) return false;
  // The path changes only after a successful save, so GetPath keeps naming the former file when
  // the save fails.
  m_pDocument->SetPathName(path.c_str(), FALSE);
  return true;
}
