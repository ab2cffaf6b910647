// The Smoothers automation object over a worksheet: its checks in order,
// a run into the first empty columns, and what reaches the driver.
#include "automation/AutoSmoother.h"
#include <algorithm>
#include <map>

#include "platform/oleaut/oleauto.h"
#include "tests/smooth/smooth_fixture.h"

namespace {

// Drives the Smoothers automation object through IDispatch::Invoke, by member number, as a script
// host would. SetUp fills three worksheet columns and creates the object over the view; a test
// then picks columns through 502 and 503, sets properties and calls Run, member 501. Failures come
// back as the exception's text and success as an empty string, so checks are plain string
// comparisons. The last tests compare the object's member table with the type library and run the
// object after its worksheet has closed.
class SmoothersTest : public smooth_test::SmoothTest {
 protected:
  void SetUp() override {
    SmoothTest::SetUp();
    PutNumbers(0, {0, 1, 2, 3, 4});
    PutNumbers(1, {1, 3, 5, 7, 9});
    PutNumbers(2, {2, 2, 3, 3, 4});
    object_ = NewAutoSmoothers(view_);
  }
  // The reference from SetUp is given up while the base fixture still stands.
  void TearDown() override {
    if (object_) object_->Release();
    SmoothTest::TearDown();
  }
  // Invokes a member; the failure's text, or "" on success.
  std::string Invoke(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    // IDispatch expects the last argument first. Reversing here lets callers write them in reading
    // order: {1, 2, 0} is passed as 0, 2, 1.
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{};
    params.rgvarg = args.data();
    params.cArgs = static_cast<UINT>(args.size());
    DISPID put = DISPID_PROPERTYPUT;
    if (flags == DISPATCH_PROPERTYPUT) {
      // A property put must pass its value as the argument named DISPID_PROPERTYPUT. params keeps
      // a pointer to put, so put has to live until Invoke returns.
      params.rgdispidNamedArgs = &put;
      params.cNamedArgs = 1;
    }
    EXCEPINFO info{};
    VARIANT ignored{};
    const HRESULT hr = object_->Invoke(id, IID_NULL, 0, flags, &params, result ? result : &ignored, &info, nullptr);
    // Frees a result nobody asked for; a result the caller passed in stays the caller's to clear.
    VariantClear(&ignored);
    if (hr == DISP_E_EXCEPTION) {
      std::string text = platform::BstrToUtf8(info.bstrDescription);
      // The strings in EXCEPINFO belong to the caller, so they are freed here, once the
      // description has been copied.
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrSource);
      return text;
    }
    // A failure without an exception text gives "failed", so it cannot pass for success.
    return SUCCEEDED(hr) ? "" : "failed";
  }
  static VARIANT L(LONG v) {
    VARIANT x{};
    x.vt = VT_I4;
    x.lVal = v;
    return x;
  }
  static VARIANT D(double v) {
    VARIANT x{};
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
  }
  std::string Put(DISPID id, VARIANT v) { return Invoke(id, DISPATCH_PROPERTYPUT, {v}); }
  std::string Run() { return Invoke(501, DISPATCH_METHOD, {}); }
  void Curve() {
    // Column numbers start at 1 here, unlike in PutNumbers, and 0 stands for no column: the curve
    // uses x from column 0 and y from column 1, with no z.
    ASSERT_EQ(Invoke(502, DISPATCH_METHOD, {L(1), L(2), L(0)}), "");
    ASSERT_EQ(Invoke(503, DISPATCH_METHOD, {L(-1), L(-1), L(0), L(0), L(-1)}), "");
  }
  IDispatch* object_ = nullptr;
};

TEST_F(SmoothersTest, FreshObjectHasNoSourceColumns) {
  EXPECT_EQ(Run(), "Invalid column selection for source data.");
  VARIANT type{};
  ASSERT_EQ(Invoke(11, DISPATCH_PROPERTYGET, {}, &type), "");
  EXPECT_EQ(type.vt, VT_I2);
  // The property reads back as a 16-bit integer although the tests set it with 32-bit ones, so
  // both the type and the value are checked.
  EXPECT_EQ(type.iVal, 2);
}

TEST_F(SmoothersTest, RunsIntoTheFirstEmptyColumnsOverTheDataRange) {
  Curve();
  // Four intervals over the x range 0 to 4 give five points, one apart, which is the grid expected
  // in column 3, the first empty one.
  ASSERT_EQ(Put(13, L(4)), "");
  VARIANT ok{};
  ASSERT_EQ(Invoke(501, DISPATCH_METHOD, {}, &ok), "");
  EXPECT_EQ(ok.vt, VT_BOOL);
  EXPECT_EQ(ok.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Numbers(3), (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Title(3), "XSmooth");
  EXPECT_EQ(Title(4), "YSmooth");
  EXPECT_EQ(table_->GetColumnLength(4), 5);
}

TEST_F(SmoothersTest, ChecksComeInOrderWithTheirTexts) {
  Curve();
  struct Case {
    DISPID id;
    VARIANT value;
    const char* message;
  } cases[] = {
      {10, L(0), "The degree must be a positive integer."},
      {12, D(1.01), "The proportion must be a number between 0 and 1, inclusive."},
      {11, L(6), "The method is not supported for this data."},
      {11, L(8), "The method is not supported for this data."},
      {21, L(3), "The bandwidth type is not supported."},
      {15, L(1), "The Add To Graph option does not apply."},
  };
  // Makes both grid values 5, which Run refuses. They go back to 0 before the loop, or this
  // message would come up instead of those in the table.
  ASSERT_EQ(Put(18, D(5)), "");
  ASSERT_EQ(Put(17, D(5)), "");
  EXPECT_EQ(Run(), "The grid settings are invalid");
  ASSERT_EQ(Put(17, D(0)), "");
  ASSERT_EQ(Put(18, D(0)), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    VARIANT saved{};
    // Each setting is saved and put back, so a single value is wrong at a time and the message
    // must come from it.
    ASSERT_EQ(Invoke(c.id, DISPATCH_PROPERTYGET, {}, &saved), "");
    ASSERT_EQ(Put(c.id, c.value), "");
    EXPECT_EQ(Run(), c.message);
    ASSERT_EQ(Put(c.id, saved), "");
  }
  // The upper limit itself is accepted, where 1.01 was refused above. This also shows that the
  // loop left the object able to run.
  ASSERT_EQ(Put(12, D(1.0)), "");
  EXPECT_EQ(Run(), "");
}

TEST_F(SmoothersTest, InverseDistanceSmoothsSurfacesAndOutlierRejectionReachesTheDriver) {
  ASSERT_EQ(Invoke(502, DISPATCH_METHOD, {L(1), L(2), L(3)}), "");
  ASSERT_EQ(Invoke(503, DISPATCH_METHOD, {L(0), L(-1), L(0), L(0), L(0)}), "");
  // Method 6 is refused for curve data in the checks above but works here, since 502 was given a z
  // column.
  ASSERT_EQ(Put(11, L(6)), "");
  ASSERT_EQ(Put(9, L(1)), "");
  recorder_.m_bRecording = 1;
  SetActiveRecorder(&recorder_);
  EXPECT_EQ(Run(), "");
  // Detaches the recorder before its text is read, so nothing later in the process records into
  // this fixture's member.
  SetActiveRecorder(nullptr);
  // Including the line end in the search pins the whole value: "= 1" cannot match a longer number
  // such as 10.
  EXPECT_NE(recorder_.m_strText.find("Smoother.OutlierRejection = 1\r\n"), std::string::npos);
  EXPECT_NE(recorder_.m_strText.find("Smoother.Type = 6\r\n"), std::string::npos);
  EXPECT_EQ(Title(3), "Residuals");
  EXPECT_EQ(Title(6), "ZSmooth");
}

}  // namespace

#include "platform/oleaut/typelib.h"

namespace {

// Every member of the object is in the library's Smoothers interface with
// its id, kind and argument names, and the interface has no other member.
TEST_F(SmoothersTest, MembersMatchTheTypeLibrary) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLib(platform::Utf8ToUtf16(VENNORA_TYPELIB_FILE).c_str(), &lib), S_OK);
  std::u16string name = u"Smoothers";
  ITypeInfo* info = nullptr;
  MEMBERID memid = 0;
  // Goes in as the number of matches wanted and comes back as the number found.
  USHORT found = 1;
  ASSERT_EQ(lib->FindName(name.data(), 0, &info, &memid, &found), S_OK);
  ASSERT_EQ(found, 1);
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  const WORD count = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  struct Entry {
    unsigned kinds = 0;
    std::vector<std::string> params;
  };
  std::map<MEMBERID, Entry> library;
  for (WORD i = 0; i < count; ++i) {
    FUNCDESC* f = nullptr;
    info->GetFuncDesc(i, &f);
    BSTR names[16] = {};
    UINT got = 0;
    info->GetNames(f->memid, names, 16, &got);
    Entry& e = library[f->memid];
    // A property's get and put are separate functions under one id, so their kinds are merged: 2 |
    // 4 = 6 for a property that can be read and written.
    e.kinds |= f->invkind;
    if (f->invkind != INVOKE_PROPERTYPUT) {
      e.params.clear();
      // names[0] is the member itself, so arguments start at 1. Names from a put are passed over,
      // so they cannot replace those of the get.
      for (UINT k = 1; k < got; ++k) e.params.push_back(platform::BstrToUtf8(names[k]));
    }
    for (UINT k = 0; k < got; ++k) SysFreeString(names[k]);
    info->ReleaseFuncDesc(f);
  }
  info->Release();
  lib->Release();
  const auto& members = static_cast<platform::DispatchObject*>(object_)->MemberTable();
  // Equal sizes, with each member then found by id, rule out an extra entry on the library's side
  // as long as the table's ids are distinct.
  EXPECT_EQ(members.size(), library.size());
  for (const auto& m : members) {
    SCOPED_TRACE(m.name);
    auto it = library.find(m.id);
    ASSERT_NE(it, library.end());
    const unsigned kinds = m.kind == platform::MemberKind::Method     ? INVOKE_FUNC
                           : m.kind == platform::MemberKind::Property ? INVOKE_PROPERTYGET | INVOKE_PROPERTYPUT
                                                                      : INVOKE_PROPERTYGET;
    EXPECT_EQ(it->second.kinds, kinds);
    EXPECT_EQ(it->second.params, m.argNames);
  }
}

}  // namespace

#include "notebook/KNBDirectoryEntry.h"

namespace {

// An object outlives its worksheet's window: Run then reports bad data.
TEST_F(SmoothersTest, RunAfterTheWorksheetClosedIsRefused) {
  // Columns are chosen before the worksheet closes, so the refusal cannot be the one about missing
  // source columns.
  Curve();
  KNBDirectoryEntry* entry = doc_->FindEntry(worksheet_->GetName());
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->CloseItem());
  // Both pointers belong to the closed worksheet, so the fixture forgets them; object_ remains and
  // is still released in TearDown.
  view_ = nullptr;
  table_ = nullptr;
  EXPECT_EQ(Run(), "Invalid worksheet data.");
}

}  // namespace
