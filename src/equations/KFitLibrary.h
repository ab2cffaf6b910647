// Equation libraries kept in notebooks: the curve-fit entries of a notebook
// are its equations, grouped by the sections that hold them (the wizard's
// categories). The standard library is the notebook STANDARD.KFL (or the
// file Application/EquationLibraryTemplateFile names).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "equations/KFitGuru.h"

class KFitDocItem;
class KNotebookDoc;

class KNotebookEquationLibrary : public KFitEquationLibrary {
 public:
  // Works on the notebook; with owns the library closes and deletes it (a
  // modified notebook that has a file is saved first).
  KNotebookEquationLibrary(KNotebookDoc* document, bool owns);
  ~KNotebookEquationLibrary() override;

  // Opens a notebook file hidden as a library: the file must exist and be a
  // writable plain file (messages 122 and 378), have the extension KFL, KNB
  // or FIT (35074) and open as a notebook (377). An empty path is the
  // standard library. Null after the message.
  static std::unique_ptr<KNotebookEquationLibrary> Open(const std::string& path);

  std::string GetPath() const override;
  // Names of the sections that directly hold curve-fit entries, in
  // directory order.
  std::vector<std::string> GetCategories() const override;
  // The curve-fit entries after the category's section entry, up to the
  // next section.
  std::vector<std::string> GetEquations(const std::string& category) const override;
  bool GetEquationText(const std::string& category, const std::string& name, std::string* text) const override;
  KFitDocItem* FindEquationItem(const std::string& name, const std::string& section) override;
  KFitDocItem* CreateEquationItem(const std::string& name) override;
  KNotebookDoc* GetDocument() const override { return m_pDocument; }
  bool IsStandard() const override;
  bool Save() override;
  bool SaveAs(const std::string& path) override;
  // The notebook is closed by someone else: the library no longer owns it.
  void Disown() { m_bOwns = false; }
  // The notebook is gone: the library holds none from now on.
  void Forget() {
    m_pDocument = nullptr;
    m_bOwns = false;
  }
  bool OwnsDocument() const { return m_bOwns; }

 private:
  KNotebookDoc* m_pDocument;
  bool m_bOwns;
};

// Whether a path's extension (after the last point) is KFL, KNB or FIT.
bool IsEquationLibraryExtension(const std::string& path);
