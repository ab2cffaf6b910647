// layoutgen: writes the graph arrangement notebook from its text source
// (layouts.txt): one graph page per "layout" line, with a graph over each
// rectangle of the "graph" lines under it, in the order of the source.
//
//   layoutgen <layouts.txt> <Layout.KNT>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engines/page/page.h"
#include "graph/KPageClientItem.h"
#include "notebook/KNotebookDoc.h"

namespace {

struct Layout {
  std::string name;
  std::vector<RECT> graphs;
};

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The layouts of the source; false with a message on the first bad line.
bool ReadLayouts(std::istream& in, const char* file, std::vector<Layout>& layouts) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("layout ", 0) == 0) {
      std::string name = Trim(line.substr(7));
      for (const Layout& l : layouts) {
        if (l.name == name) {
          std::fprintf(stderr, "%s:%d: the layout %s is named twice\n", file, number, name.c_str());
          return false;
        }
      }
      layouts.push_back({name, {}});
      continue;
    }
    RECT r{};
    std::istringstream fields(line);
    std::string word, rest;
    if (fields >> word && word == "graph" && !layouts.empty() && fields >> r.left >> r.top >> r.right >> r.bottom &&
        !(fields >> rest) && r.left < r.right && r.bottom < r.top) {
      layouts.back().graphs.push_back(r);
      continue;
    }
    std::fprintf(stderr, "%s:%d: expected \"layout <name>\" or \"graph <left> <top> <right> <bottom>\"\n", file,
                 number);
    return false;
  }
  for (const Layout& l : layouts) {
    if (l.graphs.empty()) {
      std::fprintf(stderr, "%s: the layout %s has no graph\n", file, l.name.c_str());
      return false;
    }
  }
  return !layouts.empty();
}

// A graph on the page over the rectangle.
bool AddGraph(PAGEHANDLE page, const RECT& r) {
  int before = 0;
  while (PageGetPageAttribute(page, 283, before)) ++before;
  PageSetPageAttribute(page, 277, (1 << 16) | 1);  // a graph with one plot
  auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 283, before));
  if (!graph) return false;
  PageSetObjectAttribute(graph, 11, reinterpret_cast<PAGEVALUE>(&r));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: layoutgen <layouts text> <notebook>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "layoutgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<Layout> layouts;
  if (!ReadLayouts(in, argv[1], layouts)) return 1;
  RegisterGraphPageItems();
  int rc = 0;
  {
    KNotebookDoc doc;
    doc.m_bAutoDelete = FALSE;
    if (!doc.OnNewDocument()) return 1;
    for (const Layout& l : layouts) {
      KItem* item = nullptr;
      auto* page = doc.CreateItem(NBE_GRAPH_PAGE, l.name.c_str(), TRUE, &item, FALSE)
                       ? dynamic_cast<KPageClientItem*>(item)
                       : nullptr;
      bool ok = page != nullptr;
      for (const RECT& r : l.graphs) ok = ok && AddGraph(page->GetPage(), r);
      if (!ok) {
        std::fprintf(stderr, "layoutgen: cannot add the layout %s\n", l.name.c_str());
        rc = 1;
        break;
      }
      item->SetModified(TRUE);
      item->Close(TRUE);  // written into its storage; the entry is closed
    }
    std::remove(argv[2]);
    if (rc == 0 && !doc.SaveAs(argv[2])) {
      std::fprintf(stderr, "layoutgen: cannot write %s\n", argv[2]);
      rc = 1;
    }
    doc.OnCloseDocument();
  }
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
  return rc;
}
