// Macros calling automation objects, and every recorded statement form.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/oleaut/dispatch.h"
#include "tests/basic/harness.h"

namespace {

using basic_test::RunMacro;
using platform::DispatchCall;
using platform::DispatchError;
using platform::DispatchMember;
using platform::MemberKind;

// Binary mode keeps the carriage returns of the macro text as they are in the file. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Cuts the library's file path at its last slash, as the engine is given a folder. A path without
// a slash comes back whole, because substr then takes npos as its length.
std::string TypeLibFolder() {
  std::string f = VENNORA_TYPELIB_FILE;
  return f.substr(0, f.find_last_of('/'));
}

// Answers every name; a get returns the object itself (so any chain works),
// except names ending in "Type", which give 9. Every call is logged.
class AnyObject final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Counts down but never deletes: the test keeps the object on its stack and reads the count
  // after the engine has let go.
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    for (UINT k = 0; k < count; ++k) {
      const std::string n = platform::BstrToUtf8(names[k]);
      auto it = ids_.find(n);
      // A new name takes the next number from 1 up, in the order names are first asked for, and
      // keeps it for the life of the object. No name gets 0, which is DISPID_VALUE, so a call on
      // the default member is logged as "?".
      if (it == ids_.end()) it = ids_.emplace(n, static_cast<DISPID>(ids_.size() + 1)).first;
      ids[k] = it->second;
    }
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*, UINT*) override {
    std::string name = "?";
    // The map is keyed by name, so finding the name of an id means walking through it.
    for (auto& [n, i] : ids_) {
      if (i == id) name = n;
    }
    std::string line = name + ((flags & DISPATCH_PROPERTYPUT) ? "=" : "") + "(";
    // Automation passes arguments last first, so counting down restores the order of the macro
    // text. The value of a property put sits in slot 0 and is logged last: Cell(0, 0) = 0.25
    // becomes "Cell=(0,0,0.25)".
    for (UINT k = p->cArgs; k-- > 0;) {
      VARIANT text;
      VariantInit(&text);
      if (p->rgvarg[k].vt == VT_DISPATCH) line += "<obj>";
      else if ((p->rgvarg[k].vt & VT_ARRAY) != 0) line += "<array>";
      else if (SUCCEEDED(VariantChangeType(&text, &p->rgvarg[k], 0, VT_BSTR))) line += platform::BstrToUtf8(text.bstrVal);
      VariantClear(&text);
      // k has already been counted down here, so 0 means the last argument, which takes no comma.
      if (k) line += ",";
    }
    log.push_back(line + ")");
    // The result pointer is null when the caller wants no value, and a put returns none.
    if (result != nullptr && (flags & DISPATCH_PROPERTYPUT) == 0) {
      // The length test asks for more than four characters, so a member called just "Type" still
      // returns the object.
      if (name.size() > 4 && name.substr(name.size() - 4) == "Type") {
        *result = platform::MakeLong(9);
      } else {
        *result = platform::MakeDispatch(this);
      }
    }
    return S_OK;
  }
  std::vector<std::string> log;
  // Starts at 1 for the test's own reference. Finding 1 again at the end shows that every
  // reference taken during the run was given back.
  ULONG refs = 1;

 private:
  std::map<std::string, DISPID> ids_;
};

TEST(BasicObjects, EveryRecordedFormParsesAndRuns) {
  AnyObject app;
  basic::BasicEngine engine;
  engine.SetTypeLibraryFolder(TypeLibFolder());
  engine.RegisterObject("", &app);
  engine.PutText(0, ReadFile(std::string(VENNORA_SOURCE_DIR) + "/tests/basic/data/recorded_forms.bas"));
  ASSERT_TRUE(engine.Check()) << engine.LastError().Message();
  // RunMacro returns what the macro printed followed by any error message, so an empty string
  // means that the whole recording ran without an error.
  EXPECT_EQ(RunMacro(engine.GetText(0), &engine), "");
  // A few calls as the objects saw them.
  const auto& log = app.log;
  // Compares whole log lines, so the name, the put sign, the argument order and the number format
  // must all match.
  auto has = [&](const std::string& s) { return std::find(log.begin(), log.end(), s) != log.end(); };
  EXPECT_TRUE(has("Cell=(0,0,0.25)"));
  EXPECT_TRUE(has("Notebooks(My \"Book\".KNB)"));
  EXPECT_TRUE(has("Add(9)"));                           // CT_TRANSFORM from the type library
  EXPECT_TRUE(has("SetCurrentObjectAttribute(265,17)"));  // FlagOn(&H10)
  EXPECT_TRUE(has("InsertCells(0,0,2,3,4)"));
  EXPECT_TRUE(has("Variable=(x,col(1))"));
  EXPECT_TRUE(has("SelectionExtent=(<array>)"));
  // The engine has to drop its reference before the count is compared.
  engine.UnregisterObject("");
  EXPECT_EQ(app.refs, 1u);
}

// A small object model: a collection with a default member and an
// enumerator, parameterised properties, optional, named and by-reference
// arguments and described failures.
class Items final : public platform::DispatchObject {
 public:
  // Each row holds a name, a dispatch id, a kind, the parameter names, how many of them are
  // required, and the handler. Item has id 0, DISPID_VALUE, which is why Items(2) works without
  // naming it.
  Items() {
    Members({
        {"Item", 0, MemberKind::ReadOnly, {"index"}, 1,
         [this](DispatchCall& c, VARIANT* r) {
           const LONG i = c.Long(0);
           // Indexes run from 1 to the number of names. Items(7) ends here, and the macro sees
           // 0xFFFF as error 65535 with this text.
           if (i < 1 || i > static_cast<LONG>(names.size())) throw DispatchError{DISP_E_EXCEPTION, 0xFFFF, "No such item.", 0};
           *r = platform::MakeText(names[i - 1]);
         }},
        {"Count", 1, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) { *r = platform::MakeLong(static_cast<LONG>(names.size())); }},
        {"_NewEnum", DISPID_NEWENUM, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           std::vector<VARIANT> v;
           for (auto& n : names) v.push_back(platform::MakeText(n));
           IEnumVARIANT* e = nullptr;
           platform::CreateVariantEnumerator(v, &e);
           // The local variants own their strings and are released here, once the enumerator has
           // been made from them.
           for (auto& x : v) VariantClear(&x);
           r->vt = VT_UNKNOWN;
           // The reference from the creation passes to the caller with the result, so there is no
           // Release here.
           r->punkVal = e;
         }},
    });
  }
  std::vector<std::string> names{"alpha", "beta", "gamma"};
};

// A collection as the program's object model has them: Item under a
// dispatch id of its own, no member for DISPID_VALUE.
class Books final : public platform::DispatchObject {
 public:
  // Item has id 5 and nothing has id 0. Books("x") therefore has to be answered through the name
  // Item, while b(1) = 3 fails with 438.
  Books() {
    Members({
        {"Count", 2, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { *r = platform::MakeLong(2); }},
        {"Item", 5, MemberKind::Method, {"Index"}, 1,
         [](DispatchCall& c, VARIANT* r) { *r = platform::MakeText("book " + c.Text(0)); }},
    });
  }
};

// A collection whose members are objects: For Each gives each one.
class Shelf final : public platform::DispatchObject {
 public:
  // The handler keeps its own copy of the list but takes no reference on the members, so they must
  // outlive the shelf. App holds both for its whole life.
  explicit Shelf(std::vector<IDispatch*> members) {
    Members({
        {"_NewEnum", DISPID_NEWENUM, MemberKind::ReadOnly, {}, 0,
         [members](DispatchCall&, VARIANT* r) {
           std::vector<VARIANT> v;
           for (IDispatch* m : members) v.push_back(platform::MakeDispatch(m));
           IEnumVARIANT* e = nullptr;
           platform::CreateVariantEnumerator(v, &e);
           for (auto& x : v) VariantClear(&x);
           r->vt = VT_UNKNOWN;
           r->punkVal = e;
         }},
    });
  }
};

class App final : public platform::DispatchObject {
 public:
  // The handlers capture this and read items and books only when called, so these may be set after
  // the table is built.
  App() {
    Members({
        {"Shelf", 9, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           // Items comes before Books, so a loop over the shelf that prints each Count gives 3 and
           // then 2.
           auto* shelf = new Shelf({items, books});
           *r = platform::MakeDispatch(shelf);
           // Gives up the creator's reference; the result variant keeps the shelf alive from here
           // on.
           shelf->Release();
         }},
        {"Items", 1, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { *r = platform::MakeDispatch(items); }},
        {"Books", 8, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { *r = platform::MakeDispatch(books); }},
        {"StatusBar", 2, MemberKind::Property, {}, 0,
         [this](DispatchCall& c, VARIANT* r) {
           // A value is present on a put and null on a get. StatusBar has no parameters, so
           // argument 0 is missing and Text falls back to its second argument, the value being
           // put.
           if (c.value != nullptr) status = c.Text(0, platform::BstrToUtf8(c.value->bstrVal));
           else *r = platform::MakeText(status);
         }},
        {"Cell", 3, MemberKind::Property, {"col", "row"}, 2,
         [this](DispatchCall& c, VARIANT* r) {
           // The key is column, then row, whatever order the macro names them in: Cell(row:=3,
           // col:=1) is stored under (1, 3). Reading a cell never set gives 0, since the map
           // creates it.
           const auto key = std::make_pair(c.Long(0), c.Long(1));
           if (c.value != nullptr) {
             VARIANT d;
             VariantInit(&d);
             // The macro may put any numeric type or a numeric text; the cells hold doubles.
             VariantChangeType(&d, c.value, 0, VT_R8);
             cells[key] = d.dblVal;
           } else {
             *r = platform::MakeDouble(cells[key]);
           }
         }},
        {"Describe", 4, MemberKind::Method, {"name", "count", "suffix"}, 1,
         [](DispatchCall& c, VARIANT* r) {
           *r = platform::MakeText(c.Text(0) + ":" + std::to_string(c.Long(1, 1)) + c.Text(2, "."));
         }},
        {"Increment", 5, MemberKind::Method, {"value"}, 1,
         [](DispatchCall& c, VARIANT*) {
           // Ref gives the caller's own variable, so the new value lands in the macro: n goes in
           // as 41 and prints as 42.
           VARIANT* target = c.Ref(0);
           VARIANT one = platform::MakeLong(c.Long(0) + 1);
           VariantCopy(target, &one);
         }},
        {"Self", 7, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { *r = platform::MakeDispatch(this); }},
        {"Title", DISPID_VALUE, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { *r = platform::MakeText("app"); }},
        {"Fail", 6, MemberKind::Method, {}, 0,
         [](DispatchCall&, VARIANT*) { throw DispatchError{DISP_E_EXCEPTION, 0xFFFF, "This item has been deleted.", 0}; }},
    });
    items = new Items;
    books = new Books;
  }
  // Gives back the references held since the constructor. An object still held elsewhere lives on.
  ~App() override {
    items->Release();
    books->Release();
  }
  Items* items;
  Books* books;
  std::string status;
  std::map<std::pair<LONG, LONG>, double> cells;
};

TEST(BasicObjects, CallsThroughDispatch) {
  App* app = new App;
  basic::BasicEngine engine;
  engine.RegisterObject("", app);
  EXPECT_EQ(RunMacro("Sub Main()\n"
                     "  StatusBar = \"busy\"\n"
                     "  Debug.Print StatusBar; Items.Count; Items(2); Items.Item(3)\n"
                     "  Dim s, x\n"
                     "  For Each x In Items: s = s & x & \";\": Next\n"
                     "  Debug.Print s\n"
                     "  Cell(1, 2) = 2.5\n"
                     "  Cell(row:=3, col:=1) = Cell(1, 2) * 2\n"
                     "  Debug.Print Cell(1, 3)\n"
                     "  Debug.Print Describe(\"a\"); Describe(\"b\", 3); Describe(\"c\", suffix:=\"!\")\n"
                     "  Dim n\n  n = 41\n  Increment n\n  Debug.Print n\n"
                     "  With Items\n    Debug.Print .Count + 1\n  End With\n"
                     "  On Error Resume Next\n  Fail\n  Debug.Print Err.Number; Err.Description\n"
                     "  On Error GoTo 0\n  Debug.Print Items(7)\n"
                     "End Sub\n",
                     &engine),
            "busy 3 betagamma\nalpha;beta;gamma;\n 5 \na:1.b:3.c:1!\n 42 \n 4 \n 65535 This item has been deleted.\n"
            "error 65535: No such item. (line 22)");
  // Shows that the assignment reached the object's property and did not just create a macro
  // variable of that name.
  EXPECT_EQ(app->status, "busy");
  // An object in an expression stands for its default value.
  EXPECT_EQ(RunMacro("Sub Main()\n  Debug.Print \"[\" & Self & \"]\"; Self = \"app\"; Len(Self)\n"
                     "  Debug.Print Items + 1\nEnd Sub\n",
                     &engine),
            "[app]True 3 \nerror 438: Object doesn't support this property or method (line 3)");
  // A collection called with an index answers through its Item member, on
  // a variable and straight after the property that gives it; a value put
  // or a call without arguments still needs a default member.
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim b As Object\n  Set b = Books\n"
                     "  Debug.Print b(1); \"/\"; Books(\"x\"); \"/\"; b.Item(2)\n"
                     "  On Error Resume Next\n  b(1) = 3\n  Debug.Print Err.Number\nEnd Sub\n",
                     &engine),
            "book 1/book x/book 2\n 438 \n");
  // For Each puts each object of a collection or an array into an object
  // variable as Set would; a value that is no object is refused as by Set.
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim c As Object, s\n"
                     "  For Each c In Shelf\n    s = s & c.Count & \";\"\n  Next\n"
                     "  For Each c In Array(Books, Items): s = s & c.Count: Next\n"
                     "  Debug.Print s\nEnd Sub\n",
                     &engine),
            "3;2;23\n");
  // The items are strings, so the first one already fails on the For Each line.
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim c As Object\n  For Each c In Items\n  Next\nEnd Sub\n", &engine),
            "error 424: Object required (line 3)");
  // Unknown members and bad argument counts are the usual errors.
  EXPECT_EQ(RunMacro("Sub Main()\n  Items.Nonsense\nEnd Sub\n", &engine),
            "error 438: Object doesn't support this property or method (line 2)");
  // Describe requires one of its three arguments.
  EXPECT_EQ(RunMacro("Sub Main()\n  Debug.Print Describe()\nEnd Sub\n", &engine), "error 449: Argument not optional (line 2)");
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim o As Object\n  o.Count\nEnd Sub\n", &engine),
            "error 91: Object variable or With block variable not set (line 3)");
  engine.UnregisterObject("");
  // Gives back the reference from new, after the engine has let go of its own.
  app->Release();
}

TEST(BasicObjects, NewMacroPrologueUsesTheTypeLibraryConstants) {
  basic::BasicEngine engine;
  engine.SetTypeLibraryFolder(TypeLibFolder());
  const std::string text = ReadFile(std::string(VENNORA_SOURCE_DIR) + "/tests/basic/data/recorded_forms.bas");
  // Everything ahead of the Sub Main line, so that the test can add a body of its own.
  const std::string prologue = text.substr(0, text.find("Sub Main"));
  // &H10 is 16 and comes back as 17; 4 comes back as 6. Each result depends on constants that the
  // prologue takes from the type library.
  EXPECT_EQ(RunMacro(prologue + "Sub Main\r\n  Debug.Print FlagOn(&H10); FlagOff(4)\r\nEnd Sub", &engine), " 17  6 \n");
  // Without the library the constants are unknown names.
  basic::BasicEngine bare;
  bare.SetTypeLibraryFolder("/nonexistent");
  // Leaves out the first line of the prologue. The text is only checked, not run, and the first
  // constant it meets is reported.
  bare.PutText(0, prologue.substr(prologue.find('\n') + 1));
  EXPECT_FALSE(bare.Check());
  EXPECT_EQ(bare.LastError().text, "Variable not defined: FLAG_SET_BIT");
}

}  // namespace
