// kflgen: writes the standard equation library notebook from its text
// source (engines/curvefit/standard_library.txt): one section per category,
// one equation item per equation, in the order of the source, each with its
// picture (the formula above a sketch of the curve) in the first place.
//
//   kflgen <standard_library.txt> <STANDARD.KFL>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engines/curvefit/equation_library.h"
#include "engines/eval/evalf.h"
#include "equations/KFitDocItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/winbase.h"
#include "equations/EquationPicture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kflgen <library text> <notebook>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kflgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const auto equations = vennora::curvefit::ParseEquationLibrary(text.str());
  if (equations.empty()) {
    std::fprintf(stderr, "kflgen: %s holds no equation\n", argv[1]);
    return 1;
  }
  RegisterEquationItems();
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!EvalInitialize(instance)) {
    std::fprintf(stderr, "kflgen: the evaluator does not start\n");
    return 1;
  }
  int rc = 0;
  {
    KNotebookDoc doc;
    doc.m_bAutoDelete = FALSE;
    if (!doc.OnNewDocument()) return 1;
    for (const auto& e : equations) {
      // Items are found by name: every equation needs its own.
      if (doc.IsNameInUse(e.name)) {
        std::fprintf(stderr, "kflgen: the name %s is used twice\n", e.name.c_str());
        rc = 1;
        break;
      }
      KFitDocItem* item = nullptr;
      if (!CreateFitItem(&doc, e.name.c_str(), e.category.c_str(), TRUE, &item)) {
        std::fprintf(stderr, "kflgen: cannot add %s / %s\n", e.category.c_str(), e.name.c_str());
        rc = 1;
        break;
      }
      item->SetText(e.text);
      std::string error;
      std::vector<unsigned char> picture = equationpicture::DrawEquationPicture(e.name, e.text, &error);
      if (picture.empty()) {
        std::fprintf(stderr, "kflgen: %s: %s\n", e.name.c_str(), error.c_str());
        rc = 1;
        break;
      }
      item->SetPictureBytes(0, std::vector<BYTE>(picture.begin(), picture.end()));
      item->SetModified(TRUE);
      item->Close(TRUE);  // written into its storage; the entry is closed
    }
    std::remove(argv[2]);
    if (rc == 0 && !doc.SaveAs(argv[2])) {
      std::fprintf(stderr, "kflgen: cannot write %s\n", argv[2]);
      rc = 1;
    }
    doc.OnCloseDocument();
  }
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
  EvalRelease(instance);
  return rc;
}
