// The objects' member tables against the type library rqv32.tlb: every
// member of every object is in the library's dispatch interface of that
// object with its id, kind and argument names, and the interface has no
// member the object lacks. A mismatch prints the interface as the library's
// source (tools/typelib/rqv32.types) should have it.
#include <map>
#include <sstream>

#include "automation_fixture.h"
#include "automation/AutoFit.h"
#include "automation/AutoGraph.h"
#include "automation/AutoPlotEquation.h"
#include "equations/KFitDocItem.h"
#include "macro/KMacroDocItem.h"
#include "notebook/KItem.h"
#include "platform/oleaut/typelib.h"
#include "report/KReportClientItem.h"

namespace {

// One entry stands for a whole member: a property that can be read and written has two function
// descriptions in the library, and both are folded into the same LibMember.
struct LibMember {
  std::string name;
  MEMBERID memid = 0;
  // A method gives 1, a readable property 2, and a property with get and put 2 | 4 = 6.
  unsigned kinds = 0;  // INVOKEKIND bits
  VARTYPE type = VT_EMPTY;
  std::vector<std::string> params;  // of the get or the method
  std::vector<VARTYPE> paramTypes;
  // Optional parameters come last, so params.size() - optional is the number of required ones.
  SHORT optional = 0;
};

// The members of a dispatch interface, by lower-case name; empty when the
// library has no interface of that name.
std::map<std::string, LibMember> InterfaceMembers(ITypeLib* lib, const std::string& name) {
  std::map<std::string, LibMember> out;
  // FindName takes a writable buffer, so the name needs a local copy that is not const.
  std::u16string wide = platform::Utf8ToUtf16(name);
  ITypeInfo* info = nullptr;
  MEMBERID memid = 0;
  // Goes in as the most matches wanted and comes back as the number found.
  USHORT found = 1;
  if (FAILED(lib->FindName(wide.data(), 0, &info, &memid, &found)) || found == 0) return out;
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  // FindName also matches names of members; MEMBERID_NIL says that the type itself bears the name.
  // If it does not, or the type is no dispatch interface, the loop is skipped and the map stays
  // empty.
  const bool dispatch = attr->typekind == TKIND_DISPATCH && memid == MEMBERID_NIL;
  // Copied out because attr may not be read after ReleaseTypeAttr.
  const WORD count = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  for (WORD i = 0; dispatch && i < count; ++i) {
    FUNCDESC* f = nullptr;
    info->GetFuncDesc(i, &f);
    // Slot 0 receives the member's name and the slots after it the parameters' names, hence
    // names[k + 1] below.
    BSTR names[32] = {};
    UINT got = 0;
    info->GetNames(f->memid, names, 32, &got);
    std::string fname = platform::BstrToUtf8(names[0]);
    std::string lower = fname;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The get and the put of a property have the same name, so the second one met finds the entry
    // of the first and adds its kind bit.
    LibMember& m = out[lower];
    m.name = fname;
    m.memid = f->memid;
    m.kinds |= f->invkind;
    // A put has the assigned value as an extra parameter and returns nothing. Skipping it keeps
    // the type and parameters those of the get, whichever of the two comes first.
    if (f->invkind != INVOKE_PROPERTYPUT) {
      m.type = f->elemdescFunc.tdesc.vt;
      m.optional = f->cParamsOpt;
      m.params.clear();
      m.paramTypes.clear();
      for (SHORT k = 0; k < f->cParams; ++k) {
        m.params.push_back(platform::BstrToUtf8(names[k + 1]));
        m.paramTypes.push_back(f->lprgelemdescParam[k].tdesc.vt);
      }
    }
    // GetNames hands its strings over to the caller, so the ones it filled in are freed here,
    // after their text was copied.
    for (UINT k = 0; k < got; ++k) SysFreeString(names[k]);
    info->ReleaseFuncDesc(f);
  }
  info->Release();
  return out;
}

const char* TypeWord(VARTYPE vt) {
  // The by-reference flag is dropped for the lookup; SourceLines shows it as a "*" after the word.
  switch (vt & ~VT_BYREF) {
    case VT_BSTR: return "BSTR";
    case VT_I4: return "long";
    case VT_I2: return "short";
    case VT_BOOL: return "BOOL";
    case VT_R8: return "double";
    case VT_DISPATCH: return "IDispatch";
    case VT_EMPTY: return "void";
    default: return "VARIANT";
  }
}

// The source lines for an object's table, with the library's types where it
// has the member.
std::string SourceLines(const std::vector<platform::DispatchMember>& table,
                        const std::map<std::string, LibMember>& known) {
  std::ostringstream out;
  for (const platform::DispatchMember& m : table) {
    std::string lower = m.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto it = known.find(lower);
    // Null marks a member the library lacks; its types are then all printed as VARIANT, to be
    // narrowed by hand.
    const LibMember* lm = it == known.end() ? nullptr : &it->second;
    const char* kind = m.kind == platform::MemberKind::Method     ? "method"
                       : m.kind == platform::MemberKind::Property ? "property"
                                                                  : "get";
    out << "  " << kind << " " << m.name << " " << m.id << " " << (lm ? TypeWord(lm->type) : "VARIANT");
    for (size_t k = 0; k < m.argNames.size(); ++k) {
      VARTYPE vt = VT_VARIANT;
      if (lm && k < lm->paramTypes.size()) vt = lm->paramTypes[k];
      std::string p = m.argNames[k] + ":" + TypeWord(vt) + ((vt & VT_BYREF) ? "*" : "");
      // Arguments from index m.required on are optional and go in brackets: with required = 1 and
      // untyped a and b, the line ends in "a:VARIANT [b:VARIANT]".
      out << " " << (k < m.required ? p : "[" + p + "]");
    }
    out << "\n";
  }
  return out.str();
}

// Checks both directions: each table entry is looked up in the library, then the counts are
// compared. A failed ASSERT leaves only this function, so the caller still goes on to its next
// object.
void ExpectMatches(ITypeLib* lib, IDispatch* object, const std::string& interfaceName) {
  ASSERT_NE(object, nullptr) << interfaceName;
  // The member table belongs to the C++ class and is not reachable through IDispatch, so the
  // object must derive from DispatchObject.
  auto* impl = dynamic_cast<platform::DispatchObject*>(object);
  ASSERT_NE(impl, nullptr) << interfaceName;
  const auto& table = impl->MemberTable();
  std::map<std::string, LibMember> members = InterfaceMembers(lib, interfaceName);
  // Built before the checks on the library, so that even an interface missing altogether prints
  // its full source.
  const std::string hint = "dispinterface " + interfaceName + " should list:\n" + SourceLines(table, members);
  ASSERT_FALSE(members.empty()) << hint;
  size_t matched = 0;
  for (const platform::DispatchMember& m : table) {
    std::string lower = m.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto it = members.find(lower);
    ASSERT_NE(it, members.end()) << interfaceName << "." << m.name << "\n" << hint;
    const LibMember& lm = it->second;
    ++matched;
    // The lookup ignored case; this holds the library to the exact spelling.
    EXPECT_EQ(lm.name, m.name) << interfaceName << "\n" << hint;
    EXPECT_EQ(lm.memid, m.id) << interfaceName << "." << m.name << "\n" << hint;
    const unsigned kinds = m.kind == platform::MemberKind::Method     ? INVOKE_FUNC
                           : m.kind == platform::MemberKind::Property ? INVOKE_PROPERTYGET | INVOKE_PROPERTYPUT
                                                                      : INVOKE_PROPERTYGET;
    EXPECT_EQ(lm.kinds, kinds) << interfaceName << "." << m.name << "\n" << hint;
    EXPECT_EQ(lm.params, m.argNames) << interfaceName << "." << m.name << "\n" << hint;
    // With three parameters of which one is optional, the object must require 3 - 1 = 2.
    EXPECT_EQ(lm.params.size() - static_cast<size_t>(lm.optional), m.required)
        << interfaceName << "." << m.name << "\n" << hint;
  }
  // If the table has five members, all found, and the interface six, 5 != 6 tells of the extra
  // one.
  EXPECT_EQ(matched, members.size()) << interfaceName << " has members its object lacks\n" << hint;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class AutomationTypeLib : public Automation {};

TEST_F(AutomationTypeLib, EveryObjectMatchesItsDispatchInterface) {
  RegisterReportItems();
  RegisterMacroItems();
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLib(platform::Utf8ToUtf16(VENNORA_TYPELIB_FILE).c_str(), &lib), S_OK);

  KNotebookDoc* doc = NewNotebook();
  Var notebooks = Notebooks();
  IDispatch* notebook = GetNotebookDispatch(doc);
  Var items = Items(doc);
  // Fetches an item through the collection by its entry's name, so the object checked is the one a
  // script would get.
  auto item = [&](KNBDirectoryEntry* entry) {
    EXPECT_NE(entry, nullptr);
    return entry ? Get(items.Disp(), 5, {T(entry->m_strName)}) : Var();
  };
  Var section = item(doc->m_directory[1].get());
  Var sheet = item(doc->m_directory[2].get());
  Var report = item(doc->CreateItemEntry(NBE_REPORT, nullptr));
  Var macro = item(doc->CreateItemEntry(NBE_MACRO, nullptr));
  Var transform = Get(items.Disp(), 6, {L(NBE_TRANSFORM)});
  // Each object is reached from the one before: the worksheet gives the table, the table its
  // ranges, and the ranges the single range.
  Var table = Get(sheet.Disp(), 1001);
  Var ranges = Get(table.Disp(), 3);
  Var range = Get(ranges.Disp(), 6, {T("r"), L(0), L(0), L(1), L(1)});

  const std::pair<IDispatch*, const char*> objects[] = {
      {application_, "Application"},   {notebooks.Disp(), "Notebooks"},
      {notebook, "Notebook"},          {items.Disp(), "NotebookItems"},
      {section.Disp(), "NotebookItem"}, {sheet.Disp(), "NativeWorksheetItem"},
      {report.Disp(), "ReportItem"},   {macro.Disp(), "MacroItem"},
      {transform.Disp(), "TransformItem"}, {table.Disp(), "DataTable"},
      {ranges.Disp(), "NamedDataRanges"}, {range.Disp(), "NamedDataRange"},
  };
  for (const auto& [object, name] : objects) ExpectMatches(lib, object, name);
  // This pointer is held raw and not in a Var, so its reference is dropped by hand.
  notebook->Release();

  // The coclass made by the program's class name offers the Application.
  std::u16string coclass = u"VennoraApplication";
  ITypeInfo* info = nullptr;
  MEMBERID memid = 0;
  USHORT found = 1;
  ASSERT_EQ(lib->FindName(coclass.data(), 0, &info, &memid, &found), S_OK);
  ASSERT_EQ(found, 1);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_EQ(attr->guid.Data1, 0x6E73CA04u);
  info->ReleaseTypeAttr(attr);
  // Index 0 is the first interface the coclass lists. The handle has meaning only to the type info
  // that gave it, so that same info resolves it.
  HREFTYPE ref = 0;
  ITypeInfo* application = nullptr;
  ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
  ASSERT_EQ(info->GetRefTypeInfo(ref, &application), S_OK);
  BSTR appName = nullptr;
  application->GetDocumentation(MEMBERID_NIL, &appName, nullptr, nullptr, nullptr);
  EXPECT_EQ(platform::BstrToUtf8(appName), "Application");
  SysFreeString(appName);
  application->Release();
  info->Release();
  lib->Release();
  // The factories are registered on the class and not on a document, so they would outlast this
  // test if not set back to null.
  KNotebookDoc::RegisterItemFactory(NBE_REPORT, nullptr);
  KNotebookDoc::RegisterItemFactory(NBE_OLD_REPORT, nullptr);
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// The graph page item, its collections and an object of every page-object
// class; the regression equation item and its results.
TEST_F(AutomationTypeLib, GraphAndFitObjectsMatchTheirDispatchInterfaces) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLib(platform::Utf8ToUtf16(VENNORA_TYPELIB_FILE).c_str(), &lib), S_OK);
  {
    // The nested blocks fix the order of teardown: the Vars go first, then the document is closed,
    // then the templates end, and the library is released last.
    ItemTemplates pages(true, false);
    KNotebookDoc* doc = NewNotebook();
    {
      Var items = Items(doc);
      Var item = Get(items.Disp(), 6, {L(NBE_GRAPH_PAGE)});
      Var graphPages = Get(item.Disp(), 2001);
      ExpectMatches(lib, item.Disp(), "GraphItem");
      ExpectMatches(lib, graphPages.Disp(), "GraphObjects");
      const PAGEHANDLE page = PageCreatePage();
      // Null is enough for the other arguments because ExpectMatches reads just the member table.
      // The loop below releases each object before the page is destroyed.
      const std::pair<IDispatch*, const char*> objects[] = {
          {new KAutoPage(page, nullptr, nullptr), "GraphPage"},
          {new KAutoGraph(page, nullptr, nullptr), "Graph"},
          {new KAutoPlot(page, nullptr, nullptr), "GraphPlot"},
          {new KAutoAxis(page, nullptr, nullptr), "GraphAxis"},
          {new KAutoText(page, nullptr, nullptr), "GraphText"},
          {new KAutoLine(page, nullptr, nullptr), "GraphLine"},
          {new KAutoSymbol(page, nullptr, nullptr), "GraphSymbol"},
          {new KAutoSolid(page, nullptr, nullptr), "GraphSolid"},
          {new KAutoTuple(page, nullptr, nullptr), "GraphTuple"},
          {new KAutoFunction(page, nullptr, nullptr), "GraphFunction"},
          {new KAutoGroup(page, nullptr, nullptr), "GraphGroup"},
      };
      for (const auto& [object, name] : objects) {
        ExpectMatches(lib, object, name);
        object->Release();
      }
      PageDestroyPage(page);

      RegisterEquationItems();
      KFitDocItem* equation = nullptr;
      ASSERT_TRUE(CreateFitItem(doc, "Line", nullptr, TRUE, &equation));
      equation->Close(FALSE);
      Var fit = Get(items.Disp(), 5, {T("Line")});
      ExpectMatches(lib, fit.Disp(), "FitItem");
      // Built directly on the fit item, with no fit run first, since only its table is compared.
      auto* results = new KAutoFitResults(dynamic_cast<KAutoFitItem*>(fit.Disp()));
      ExpectMatches(lib, results, "FitResults");
      results->Release();

      // The loop does not stop at a match, so the last worksheet in the document supplies the view
      // for both objects below.
      KDWItemView* sheet = nullptr;
      for (KItem* i : doc->GetItems())
        if (auto* w = dynamic_cast<KDWDocItem*>(i)) sheet = dynamic_cast<KDWItemView*>(w->GetView());
      IDispatch* wizard = NewAutoGraphWizard(sheet);
      ExpectMatches(lib, wizard, "GraphWizard");
      wizard->Release();
      IDispatch* plotEquation = NewAutoPlotEquation(sheet);
      ExpectMatches(lib, plotEquation, "PlotEquation");
      plotEquation->Release();
    }
    CloseDoc(doc);
    KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
  }
  lib->Release();
}

}  // namespace
