// What the two graph finishes put on a page, pinned: every style and data
// format of the catalogue built by the Graph Wizard's finish, and every
// style the Regression Wizard's finish builds, each into a page of its own
// whose attribute dump must keep its digest in the finish's list
// (finish_dumps/wizard.txt, finish_dumps/fit.txt).
//
// A change that is meant to alter what a finish builds brings new lists:
// run the tests with VENNORA_FINISH_DUMPS=<folder>, which writes there each
// page's dump (<case>.txt) and the lists, to compare and copy over.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "engines/catalog/catalog.h"
#include "tests/graphwizard/builder_fixture.h"
#include "worksheet/KRWzdFitGraphFinish.h"

namespace {

using namespace graphwizard_test;

// The dump without the plots' selected tuple: attribute 843 keeps an index
// that the dump prints as a handle, which names whichever object has that
// number, so it depends on the pages made before.
std::string Dump(PAGEHANDLE page) {
  std::istringstream in(PageDumpText(page));
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  843 ", 0) != 0) out += line + "\n";
  return out;
}

uint64_t Digest(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

class FinishDumpTest : public BuilderTest {
 protected:
  // Columns 0 to 7 of six rows, all of one sign; for a mesh, columns 0 and
  // 1 are the x and y of a grid of three by two; `missing` leaves out the
  // value of column 2 in row 3.
  void Fill(double sign, bool mesh = false, bool missing = false) {
    for (LONG c = 0; c < 8; ++c) {
      std::vector<double> values;
      for (int r = 0; r < 6; ++r) values.push_back(sign * (1 + r + 0.5 * c + (r % 2) * 0.25 * c));
      if (mesh && c == 0) values = {1, 2, 3, 1, 2, 3};
      if (mesh && c == 1) values = {1, 1, 1, 2, 2, 2};
      if (missing && c == 2) values[3] = MissingValue();
      Put(c, values);
    }
  }

  // Builds into a page of its own, inserts a new graph and keeps the page's
  // dump under `name`. `first` builds on the page beforehand and names the
  // graph the case then builds into.
  template <typename Build>
  void Keep(const std::string& name, Build build, const std::function<PAGEHANDLE(KGraphPage&)>& first = nullptr) {
    const PAGEHANDLE handle = PageCreatePage();
    ASSERT_NE(handle, 0u);
    KGraphPage page;
    page.FromHandle(handle);
    const PAGEHANDLE target = first ? first(page) : 0;
    std::unique_ptr<KGraphGraph> graph(build(page, target));
    Insert(page, graph);
    dumps_[name] = Dump(handle);
    graph.reset();
    PageDestroyPage(handle);
  }
  static void Insert(KGraphPage& page, std::unique_ptr<KGraphGraph>& graph) {
    if (!graph || !graph->IsValid()) return;
    const bool inPage = PageGetObjectAttribute(graph->GetHandle(), 41, 0) == static_cast<PAGEVALUE>(page.GetPageHandle());
    if (inPage || page.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())) == PAGE_OK)
      graph->SetOwnsHandle(FALSE);
  }

  KGraphGraph* BuildWizardGraph(KGraphPage& page, PAGEHANDLE target, LONG style, LONG format, LONG picks) {
    KRWzdGraphFinish finish(&source_, FALSE);
    finish.SetGraphType(CatalogTypeIsOwnStyle(style) ? style : CatalogGetTypeParent(style));
    finish.SetGraphStyle(style);
    finish.SetDataFormat(format);
    finish.SetTargetGraph(target);
    std::vector<LONG> columns;
    for (LONG c = 0; c < picks; ++c) columns.push_back(c);
    Pick(finish, 0, columns);
    finish.SelectPlot(0);
    return finish.BuildGraph(page);
  }

  KGraphGraph* BuildFitGraph(KGraphPage& page, PAGEHANDLE target, LONG style, LONG format, LONG symbolCalc) {
    KRWzdFitGraphFinish finish(table_);
    finish.SetPlotColumns({0, 1, 2, 3, 4, 5}, {}, {});
    finish.SetDataFormat(format);
    finish.SetGraphStyle(style);
    finish.SetCalculations(symbolCalc, 0, 0);
    finish.SetTargetGraph(target);
    return finish.BuildGraph(page);
  }

  // Compares the dumps with the list `listName`, and writes them out.
  void Check(const std::string& listName) {
    std::ostringstream list;
    for (const auto& [name, dump] : dumps_) {
      char line[32];
      std::snprintf(line, sizeof line, " %016" PRIx64 "\n", Digest(dump));
      list << name << line;
    }
    if (const char* out = std::getenv("VENNORA_FINISH_DUMPS")) {
      for (const auto& [name, dump] : dumps_) std::ofstream(std::string(out) + "/" + name + ".txt") << dump;
      std::ofstream(std::string(out) + "/" + listName + ".txt") << list.str();
    }
    std::ifstream in(std::string(VENNORA_SOURCE_DIR) + "/tests/graphwizard/finish_dumps/" + listName + ".txt");
    std::map<std::string, std::string> kept;
    for (std::string name, digest; in >> name >> digest;) kept[name] = digest;
    std::istringstream now(list.str());
    size_t compared = 0;
    for (std::string name, digest; now >> name >> digest; ++compared) EXPECT_EQ(kept[name], digest) << name;
    EXPECT_EQ(kept.size(), compared) << "cases in the list";
  }

  std::map<std::string, std::string> dumps_;
};

TEST_F(FinishDumpTest, GraphWizardFinishKeepsWhatItBuilds) {
  for (int i = 0; i < CatalogGetStyleRowCount(); ++i) {
    LONG row[5] = {};
    if (!CatalogGetStyleRow(i, row) || row[0] == 2000) continue;
    const LONG style = row[0], format = row[1];
    const LONG fewest = std::max<LONG>(1, CatalogGetFormatMinColumns(format));
    const std::string name = "wizard_" + std::to_string(style) + "_" + std::to_string(format);
    // One curve, as many as six columns make, one of negative values, and
    // one plot added to a graph of the style.
    const bool mesh = format == 7 || format == 27;
    Fill(1, mesh);
    Keep(name + "_one", [&](KGraphPage& page, PAGEHANDLE t) { return BuildWizardGraph(page, t, style, format, fewest); });
    Keep(name + "_six", [&](KGraphPage& page, PAGEHANDLE t) { return BuildWizardGraph(page, t, style, format, 6); });
    Keep(
        name + "_add", [&](KGraphPage& page, PAGEHANDLE t) { return BuildWizardGraph(page, t, style, format, fewest); },
        [&](KGraphPage& page) {
          std::unique_ptr<KGraphGraph> graph(BuildWizardGraph(page, 0, style, format, fewest));
          Insert(page, graph);
          return graph && graph->IsValid() ? graph->GetHandle() : PAGEHANDLE{0};
        });
    Fill(-1, mesh);
    Keep(name + "_negative",
         [&](KGraphPage& page, PAGEHANDLE t) { return BuildWizardGraph(page, t, style, format, fewest); });
    Fill(1, mesh, true);
    Keep(name + "_missing",
         [&](KGraphPage& page, PAGEHANDLE t) { return BuildWizardGraph(page, t, style, format, fewest); });
  }
  Check("wizard");
}

TEST_F(FinishDumpTest, RegressionWizardFinishKeepsWhatItBuilds) {
  struct Case {
    LONG style, format, symbolCalc;
  };
  const Case cases[] = {{1, 3, 1},   {1, 14, 1},   {2, 3, 1},   {201, 3, 1},  {202, 3, 1},  {5, 5, 0},
                        {5, 5, 3},   {5, 1, 10},   {5, 56, 1},  {5, 58, 7},   {6, 5, 0},    {6, 64, 3},
                        {15, 5, 11}, {1000, 27, 1}, {1000, 28, 1}, {1000, 26, 1}, {1001, 27, 1}};
  for (const Case& c : cases) {
    const std::string name = "fit_" + std::to_string(c.style) + "_" + std::to_string(c.format) + "_" +
                             std::to_string(c.symbolCalc);
    auto build = [&](KGraphPage& page, PAGEHANDLE t) { return BuildFitGraph(page, t, c.style, c.format, c.symbolCalc); };
    Fill(1, false, true);
    Keep(name + "_missing", build);
    Fill(1);
    Keep(name, build);
    // The curve's plot added to a graph of the fitted data.
    Keep(name + "_add", build, [&](KGraphPage& page) {
      std::unique_ptr<KGraphGraph> graph(BuildFitGraph(page, 0, c.style, c.format, c.symbolCalc));
      Insert(page, graph);
      return graph && graph->IsValid() ? graph->GetHandle() : PAGEHANDLE{0};
    });
  }
  Check("fit");
}

}  // namespace
