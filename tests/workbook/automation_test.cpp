// The workbook's automation objects called by dispatch id, in the forms the
// container uses: property gets of the newer object model and method calls
// of the older one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/workbook/Automation.h"

namespace workbook {
namespace {

struct Result {
  HRESULT hr;
  VARIANT v;
  std::string error;
};

Result Call(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args = {}) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS p{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr, static_cast<UINT>(reversed.size()),
               flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  Result r{};
  EXCEPINFO e{};
  r.hr = d->Invoke(id, IID_NULL, 0, flags, &p, &r.v, &e, nullptr);
  if (e.bstrDescription) r.error = platform::BstrToUtf8(e.bstrDescription);
  ClearExcepInfo(&e);
  for (VARIANT& a : args) VariantClear(&a);
  return r;
}

VARIANT Ref(VARIANT* v) {
  VARIANT r{};
  r.vt = VT_BYREF | VT_VARIANT;
  r.pvarVal = v;
  return r;
}

// An object result, held by the test.
struct Obj {
  IDispatch* d = nullptr;
  explicit Obj(Result r) {
    EXPECT_EQ(r.hr, S_OK) << r.error;
    EXPECT_EQ(r.v.vt, VT_DISPATCH);
    if (r.v.vt == VT_DISPATCH) d = r.v.pdispVal;
  }
  Obj(Obj&& o) noexcept : d(o.d) { o.d = nullptr; }
  ~Obj() {
    if (d) d->Release();
  }
  IDispatch* operator->() const { return d; }
  operator IDispatch*() const { return d; }
};

LONG LongOf(Result r) {
  EXPECT_EQ(r.hr, S_OK) << r.error;
  VARIANT n{};
  VariantChangeType(&n, &r.v, 0, VT_I4);
  VariantClear(&r.v);
  return n.lVal;
}

class Automation : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = std::make_shared<Book>();
    book_->MakeDefaultSheets();
    Sheet& s = *book_->GetSheet(0);
    for (LONG r = 0; r < 250; ++r) s.PutInput(r, 1, std::to_string(r + 1));  // B1:B250
    s.PutInput(0, 0, "name");
    book_->Changed(&s);
    app_ = NewApplication(book_);
  }
  void TearDown() override { app_->Release(); }
  Obj Sheet1() { return Obj(Call(app_, 0x1EE, DISPATCH_METHOD, {platform::MakeText("Sheet1")})); }
  Obj Range(IDispatch* sheet, const char* address) {
    return Obj(Call(sheet, 0xC5, DISPATCH_PROPERTYGET, {platform::MakeText(address)}));
  }

  std::shared_ptr<Book> book_;
  IDispatch* app_ = nullptr;
};

TEST_F(Automation, WorksheetsAnswersBothForms) {
  // Newer form: the collection, then its Item.
  Obj sheets(Call(app_, 0x1EE, DISPATCH_PROPERTYGET));
  EXPECT_EQ(LongOf(Call(sheets, 0x76, DISPATCH_PROPERTYGET)), 3);
  Obj byNumber(Call(sheets, 0xAA, DISPATCH_PROPERTYGET, {platform::MakeLong(2)}));
  Result name = Call(byNumber, 0x6E, DISPATCH_PROPERTYGET);
  EXPECT_EQ(platform::BstrToUtf8(name.v.bstrVal), "Sheet2");
  VariantClear(&name.v);
  // Older form: one method call with the index; an unknown name fails.
  Obj sheet = Sheet1();
  EXPECT_EQ(Call(app_, 0x1EE, DISPATCH_METHOD, {platform::MakeText("Nope")}).hr, DISP_E_EXCEPTION);
  // The sheet's parent is the workbook, whose parent is the Application.
  Obj wb(Call(sheet, 0x96, DISPATCH_PROPERTYGET));
  Obj app(Call(wb, 0x96, DISPATCH_PROPERTYGET));
  Obj again(Call(app, 0x134, DISPATCH_PROPERTYGET));
}

TEST_F(Automation, ValueReadsOneCellOrAnArrayInRowOrder) {
  Obj sheet = Sheet1();
  Result one = Call(Range(sheet, "B3"), 0x06, DISPATCH_PROPERTYGET);
  ASSERT_EQ(one.v.vt, VT_R8);
  EXPECT_DOUBLE_EQ(one.v.dblVal, 3);
  Result text = Call(Range(sheet, "A1"), 0x06, DISPATCH_PROPERTYGET);
  EXPECT_EQ(text.v.vt, VT_BSTR);
  VariantClear(&text.v);
  Result run = Call(Range(sheet, "B101:B200"), 0x06, DISPATCH_PROPERTYGET);
  ASSERT_EQ(run.v.vt, VT_ARRAY | VT_VARIANT);
  VARIANT* cells = nullptr;
  ASSERT_EQ(SafeArrayAccessData(run.v.parray, reinterpret_cast<void**>(&cells)), S_OK);
  EXPECT_DOUBLE_EQ(cells[0].dblVal, 101);
  EXPECT_DOUBLE_EQ(cells[99].dblVal, 200);
  SafeArrayUnaccessData(run.v.parray);
  VariantClear(&run.v);
  // The whole sheet at once is refused rather than read.
  Obj all(Call(sheet, 0xEE, DISPATCH_PROPERTYGET));
  EXPECT_EQ(Call(all, 0x06, DISPATCH_PROPERTYGET).hr, DISP_E_EXCEPTION);
  // A refused address is a dispatch exception.
  EXPECT_EQ(Call(sheet, 0xC5, DISPATCH_PROPERTYGET, {platform::MakeText("Error")}).hr, DISP_E_EXCEPTION);
}

TEST_F(Automation, FormulaPutsAColumnArrayAndTellsTheListeners) {
  int told = 0;
  book_->Listen([&](bool data) { told += data; });
  Obj sheet = Sheet1();
  SAFEARRAYBOUND b[2] = {{3, 0}, {1, 0}};
  SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, b);
  VARIANT values[3] = {platform::MakeDouble(1.5), platform::MakeText("=C1*2"), {}};
  values[2].vt = VT_DATE;
  values[2].date = 0;
  for (LONG i = 0; i < 3; ++i) {
    LONG idx[2] = {i, 0};
    SafeArrayPutElement(sa, idx, &values[i]);
    VariantClear(&values[i]);
  }
  VARIANT arr{};
  arr.vt = VT_ARRAY | VT_VARIANT;
  arr.parray = sa;
  Result put = Call(Range(sheet, "C1:C3"), 0x105, DISPATCH_PROPERTYPUT, {arr});
  ASSERT_EQ(put.hr, S_OK) << put.error;
  const Sheet& s = *book_->GetSheet(0);
  EXPECT_DOUBLE_EQ(s.At(0, 2).number, 1.5);
  EXPECT_DOUBLE_EQ(s.At(1, 2).number, 3);
  EXPECT_EQ(s.At(1, 2).formula, "=C1*2");
  // A date comes back as a date.
  Result date = Call(Range(sheet, "C3"), 0x06, DISPATCH_PROPERTYGET);
  EXPECT_EQ(date.v.vt, VT_DATE);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(book_->IsDirty());
}

TEST_F(Automation, MeasuresRangesAsTheSelectionCodeDoes) {
  Obj sheet = Sheet1();
  Obj range = Range(sheet, "B2:D5");
  EXPECT_EQ(LongOf(Call(range, 0xF0, DISPATCH_PROPERTYGET)), 2);  // Column
  EXPECT_EQ(LongOf(Call(range, 0x101, DISPATCH_PROPERTYGET)), 2);  // Row
  EXPECT_EQ(LongOf(Call(range, 0x76, DISPATCH_PROPERTYGET)), 12);
  // Older form: EntireColumn and EntireRow called as methods.
  Obj columns(Call(range, 0xF6, DISPATCH_METHOD));
  Obj rows(Call(range, 0xF7, DISPATCH_METHOD));
  EXPECT_EQ(LongOf(Call(columns, 0x76, DISPATCH_METHOD)), 3);
  EXPECT_EQ(LongOf(Call(rows, 0x76, DISPATCH_PROPERTYGET)), 4);
  // The last value of column B from the sheet's last row up.
  Obj bottom(Call(sheet, 0xEE, DISPATCH_METHOD, {platform::MakeLong(65535), platform::MakeLong(2)}));
  Obj end(Call(bottom, 0x1F4, DISPATCH_PROPERTYGET, {platform::MakeLong(-4162)}));
  EXPECT_EQ(LongOf(Call(end, 0x101, DISPATCH_PROPERTYGET)), 250);
  Obj emptyBottom(Call(sheet, 0xEE, DISPATCH_METHOD, {platform::MakeLong(65536), platform::MakeLong(7)}));
  Obj top(Call(emptyBottom, 0x1F4, DISPATCH_METHOD, {platform::MakeLong(-4162)}));
  EXPECT_EQ(LongOf(Call(top, 0x101, DISPATCH_PROPERTYGET)), 1);  // an empty column: row 1
  // One index counts the sheet's cells across the rows.
  Obj counted(Call(sheet, 0xEE, DISPATCH_METHOD, {platform::MakeLong(258)}));
  EXPECT_EQ(LongOf(Call(counted, 0x101, DISPATCH_PROPERTYGET)), 2);
  EXPECT_EQ(LongOf(Call(counted, 0xF0, DISPATCH_PROPERTYGET)), 2);
  // Newer form of Cells: all cells, then Item (row, column).
  Obj all(Call(sheet, 0xEE, DISPATCH_PROPERTYGET));
  Obj cell(Call(all, 0xAA, DISPATCH_PROPERTYGET, {platform::MakeLong(4), platform::MakeLong(3)}));
  EXPECT_EQ(LongOf(Call(cell, 0xF0, DISPATCH_PROPERTYGET)), 3);
  // The used range counts from the first cell that holds something.
  Obj used(Call(sheet, 0x19C, DISPATCH_PROPERTYGET));
  EXPECT_EQ(LongOf(Call(used, 0x76, DISPATCH_PROPERTYGET)), 500);
}

TEST_F(Automation, SelectionGotoAndActiveCell) {
  Obj sheet = Sheet1();
  VARIANT ref = platform::MakeText("R5C3");
  Result go = Call(app_, 0x1DB, DISPATCH_METHOD, {Ref(&ref), platform::MakeLong(1)});
  VariantClear(&ref);
  ASSERT_EQ(go.hr, S_OK) << go.error;
  Obj active(Call(app_, 0x131, DISPATCH_PROPERTYGET));
  EXPECT_EQ(LongOf(Call(active, 0x101, DISPATCH_PROPERTYGET)), 5);
  EXPECT_EQ(book_->GetSheet(0)->topRow, 4);
  ASSERT_EQ(Call(Range(sheet, "AA2:AB3"), 0xEB, DISPATCH_METHOD).hr, S_OK);
  Obj sel(Call(app_, 0x93, DISPATCH_PROPERTYGET));
  EXPECT_EQ(LongOf(Call(sel, 0xF0, DISPATCH_PROPERTYGET)), 27);
  EXPECT_EQ(LongOf(Call(sel, 0x76, DISPATCH_PROPERTYGET)), 4);
}

TEST_F(Automation, NumberFormatsInsertAndDelete) {
  Obj sheet = Sheet1();
  ASSERT_EQ(Call(Range(sheet, "B1:B2"), 0xC1, DISPATCH_PROPERTYPUT, {platform::MakeText("0.00")}).hr, S_OK);
  Result same = Call(Range(sheet, "B1:B2"), 0xC1, DISPATCH_PROPERTYGET);
  EXPECT_EQ(platform::BstrToUtf8(same.v.bstrVal), "0.00");
  VariantClear(&same.v);
  EXPECT_EQ(Call(Range(sheet, "B2:B3"), 0xC1, DISPATCH_PROPERTYGET).v.vt, VT_NULL);  // mixed
  ASSERT_EQ(Call(Range(sheet, "B1:B2"), 0x75, DISPATCH_METHOD, {platform::MakeLong(-4162)}).hr, S_OK);
  EXPECT_DOUBLE_EQ(book_->GetSheet(0)->At(0, 1).number, 3);
  ASSERT_EQ(Call(Range(sheet, "B1"), 0xFC, DISPATCH_METHOD, {platform::MakeLong(-4121)}).hr, S_OK);
  EXPECT_TRUE(book_->GetSheet(0)->At(0, 1).IsEmpty());
  EXPECT_EQ(Call(Range(sheet, "B1"), 0xFC, DISPATCH_METHOD, {platform::MakeLong(7)}).hr, DISP_E_EXCEPTION);
  // A whole column's format is the column's: the used range stays, cells
  // typed into the column later take it, and it moves with the column.
  Obj columnC(Call(Range(sheet, "C1"), 0xF6, DISPATCH_PROPERTYGET));
  ASSERT_EQ(Call(columnC, 0xC1, DISPATCH_PROPERTYPUT, {platform::MakeText("0.0")}).hr, S_OK);
  Result columnFormat = Call(columnC, 0xC1, DISPATCH_PROPERTYGET);
  EXPECT_EQ(platform::BstrToUtf8(columnFormat.v.bstrVal), "0.0");
  VariantClear(&columnFormat.v);
  Area used;
  ASSERT_TRUE(book_->GetSheet(0)->UsedArea(&used));
  EXPECT_LT(used.bottom, 300);
  book_->GetSheet(0)->PutInput(1000, 2, "4");
  EXPECT_EQ(book_->GetSheet(0)->At(1000, 2).format, "0.0");
  Obj columnA(Call(Range(sheet, "A1"), 0xF6, DISPATCH_PROPERTYGET));
  ASSERT_EQ(Call(columnA, 0xFC, DISPATCH_METHOD, {platform::MakeLong(-4161)}).hr, S_OK);
  EXPECT_EQ(book_->GetSheet(0)->FormatAt(5, 3), "0.0");  // now column D
  EXPECT_EQ(book_->GetSheet(0)->FormatAt(5, 2), "");
  // An insert that would push a value off the sheet is refused.
  book_->GetSheet(0)->PutInput(book_->MaxRows() - 1, 1, "last");
  Obj row(Call(Range(sheet, "B1"), 0xF7, DISPATCH_PROPERTYGET));
  Result refused = Call(row, 0xFC, DISPATCH_METHOD, {platform::MakeLong(-4121)});
  EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(book_->GetSheet(0)->At(book_->MaxRows() - 1, 1).text, "last");
}

// The column checksum: SumProduct (R, Match (R, R, 0)).
TEST_F(Automation, MatchAndSumProductMakeAChecksumThatTextsSpoil) {
  Obj sheet = Sheet1();
  auto checksum = [&](const char* address) {
    Obj r = Range(sheet, address);
    VARIANT a = platform::MakeDispatch(r), b = platform::MakeDispatch(r);
    Result m = Call(app_, 0x4040, DISPATCH_METHOD, {a, b, platform::MakeLong(0)});
    EXPECT_EQ(m.hr, S_OK) << m.error;
    Result s = Call(app_, 0x40E4, DISPATCH_METHOD, {platform::MakeDispatch(r), m.v});
    VARIANT out = s.v;
    return out;
  };
  VARIANT sum = checksum("B1:B3");  // 1*1 + 2*2 + 3*3
  ASSERT_EQ(sum.vt, VT_R8);
  EXPECT_DOUBLE_EQ(sum.dblVal, 14);
  book_->GetSheet(0)->PutInput(2, 1, "2");  // a repeated value counts at its first place
  EXPECT_DOUBLE_EQ(checksum("B1:B3").dblVal, 1 + 2 * 2 + 2 * 2);
  EXPECT_EQ(checksum("A1:A2").vt, VT_ERROR);  // a text and an empty cell
  // One value looked up gives its place or #N/A.
  Result one = Call(app_, 0x4040, DISPATCH_METHOD,
                    {platform::MakeDouble(4), platform::MakeDispatch(Range(sheet, "B1:B10")), platform::MakeLong(0)});
  EXPECT_DOUBLE_EQ(one.v.dblVal, 4);
  Result none = Call(app_, 0x4040, DISPATCH_METHOD,
                     {platform::MakeDouble(-1), platform::MakeDispatch(Range(sheet, "B1:B10")), platform::MakeLong(0)});
  EXPECT_EQ(none.v.vt, VT_ERROR);
}

TEST_F(Automation, WorkbookProtectionAndDateSystem) {
  Obj wb(Call(app_, 0x134, DISPATCH_PROPERTYGET));
  ASSERT_EQ(Call(wb, 0x11A, DISPATCH_METHOD, {platform::MakeText(""), platform::MakeBool(true),
                                              platform::MakeBool(false)})
                .hr,
            S_OK);
  EXPECT_TRUE(book_->protectStructure);
  Obj sheet = Sheet1();
  EXPECT_EQ(Call(sheet, 0x6E, DISPATCH_PROPERTYPUT, {platform::MakeText("Other")}).hr, DISP_E_EXCEPTION);
  ASSERT_EQ(Call(wb, 0x24C, DISPATCH_PROPERTYPUT, {platform::MakeLong(0)}).hr, S_OK);
  EXPECT_FALSE(book_->protectStructure);
  Result d = Call(wb, 0x193, DISPATCH_PROPERTYGET);
  EXPECT_EQ(d.v.vt, VT_BOOL);
  EXPECT_EQ(d.v.boolVal, VARIANT_FALSE);
}

}  // namespace
}  // namespace workbook
