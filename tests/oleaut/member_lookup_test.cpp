// Calls by dispatch id on a DispatchObject: the member each id finds
// (direct, searched, negative, declared twice, far down a long table) and
// what a plain property read leaves in the caller's result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/oleaut/dispatch.h"

namespace {

using platform::DispatchCall;
using platform::DispatchError;
using platform::DispatchMember;
using platform::MemberKind;

// Each member answers its own position in the table; member 1 fails.
class Table final : public platform::DispatchObject {
 public:
  explicit Table(const std::vector<DISPID>& ids) {
    std::vector<DispatchMember> members;
    for (size_t i = 0; i < ids.size(); ++i) {
      members.push_back({"M" + std::to_string(i), ids[i], MemberKind::ReadOnly, {}, 0,
                         [i](DispatchCall&, VARIANT* r) {
                           if (i == 1) throw DispatchError{DISP_E_EXCEPTION, 7, "Member one fails.", 0};
                           *r = platform::MakeLong(static_cast<LONG>(i));
                         }});
    }
    Members(std::move(members));
  }
};

HRESULT Read(IDispatch* object, DISPID id, VARIANT* result, EXCEPINFO* excep = nullptr) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result, excep, nullptr);
}

TEST(MemberLookup, EachIdFindsTheFirstMemberDeclaredWithIt) {
  // 300 members: positions past 255 are found by search only.
  std::vector<DISPID> ids = {5, 9, 31, 32, 1001, DISPID_NEWENUM, 5, 0};
  for (DISPID id = 2000; ids.size() < 300; ++id) ids.push_back(id);
  ids.push_back(3);  // position 300, an id below 32
  auto* table = new Table(ids);
  struct Case {
    DISPID id;
    HRESULT hr;
    LONG position;
  };
  const Case cases[] = {
      {5, S_OK, 0},          {31, S_OK, 2},        {32, S_OK, 3},   {1001, S_OK, 4}, {DISPID_NEWENUM, S_OK, 5},
      {0, S_OK, 7},          {2291, S_OK, 299},    {3, S_OK, 300},  {4, DISP_E_MEMBERNOTFOUND, -1},
      {-1, DISP_E_MEMBERNOTFOUND, -1},             {33, DISP_E_MEMBERNOTFOUND, -1},
  };
  for (const Case& c : cases) {
    VARIANT r{};
    EXPECT_EQ(Read(table, c.id, &r), c.hr) << c.id;
    if (c.hr == S_OK) {
      EXPECT_EQ(r.vt, VT_I4) << c.id;
      EXPECT_EQ(r.lVal, c.position) << c.id;
    }
    VariantClear(&r);
  }
  table->Release();
}

TEST(MemberLookup, APropertyReadFillsOrReplacesTheResultOnlyOnSuccess) {
  auto* table = new Table({1, 2});
  // An empty result is filled; a full one is replaced (its text freed).
  VARIANT r{};
  ASSERT_EQ(Read(table, 1, &r), S_OK);
  EXPECT_EQ(r.lVal, 0);
  r = platform::MakeText("old");
  ASSERT_EQ(Read(table, 1, &r), S_OK);
  EXPECT_EQ(r.vt, VT_I4);
  // A failure leaves an empty result empty and a full one as it was.
  EXCEPINFO ex{};
  VARIANT empty{};
  EXPECT_EQ(Read(table, 2, &empty, &ex), DISP_E_EXCEPTION);
  EXPECT_EQ(empty.vt, VT_EMPTY);
  EXPECT_EQ(platform::BstrToUtf8(ex.bstrDescription), "Member one fails.");
  EXPECT_EQ(ex.wCode, 7);
  ClearExcepInfo(&ex);
  VARIANT full = platform::MakeText("kept");
  EXPECT_EQ(Read(table, 2, &full), DISP_E_EXCEPTION);
  EXPECT_EQ(platform::BstrToUtf8(full.bstrVal), "kept");
  VariantClear(&full);
  // Without a result, or as a put, nothing is written.
  EXPECT_EQ(Read(table, 1, nullptr), S_OK);
  VARIANT value = platform::MakeLong(3);
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put{&value, &named, 1, 1};
  EXPECT_EQ(table->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, &r, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(r.lVal, 0);
  table->Release();
}

}  // namespace
