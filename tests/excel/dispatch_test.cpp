// The automation drivers: which member each call reaches, with which kind of
// invocation and which argument types, in each calling form.
#include <gtest/gtest.h>

#include "fake_dispatch.h"
#include "worksheet/excel/KExcelClientItem.h"
#include "worksheet/excel/KExcelDispatch.h"

namespace {

// The type of an argument handed over as a reference to a VARIANT; the value's own type is then
// seen only behind the reference.
constexpr VARTYPE kRef = VT_VARIANT | VT_BYREF;
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kMethod = DISPATCH_METHOD;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;

// One expected call. The types are those passed to the server, so a short behind a reference
// counts as kRef here while the recorded argument still shows VT_I2.
struct Step {
  DISPID id;
  WORD flags;
  std::vector<VARTYPE> passed;
};

// Every object answers with `child` for object members, 3.0 for counts and
// the like, and a text for names.
struct Server {
  // Both objects write to one log, so calls on the root and on what it returned stand in the order
  // they were made. It is declared first because the objects are built with its address.
  std::vector<RecordedCall> log;
  FakeDispatch child{&log};
  FakeDispatch root{&log};
  bool nullCollections = false;
  Server() {
    // The answer captures this server, so a Server must stay where it was built and not be copied.
    auto answer = [this](const RecordedCall& call, VARIANT* result) -> HRESULT {
      // A caller that wants no result passes none; there is then nothing to fill in and no
      // reference to hand out.
      if (!result) return S_OK;
      switch (call.id) {
        case 0x76:  // Count
        case 0xF0:  // Column
        case 0x101:  // Row
          *result = platform::MakeDouble(3.0);
          return S_OK;
        case 0x6E:
          *result = platform::MakeText("Sheet1");
          return S_OK;
        case 0x1EE:
        case 0xEE:
          // Only the property get finds no collection. A method call with the same id falls
          // through to the child, which lets the driver's second attempt succeed.
          if (nullCollections && (call.flags & kGet)) {
            // The call succeeds with a null object, so a driver has to look at the pointer and not
            // only at the status.
            result->vt = VT_DISPATCH;
            result->pdispVal = nullptr;
            return S_OK;
          }
          break;
        default: break;
      }
      *result = platform::MakeDispatch(&child);
      // The child handed out carries a reference that the receiver must release; the counts
      // checked after each case depend on it.
      return S_OK;
    };
    root.SetAnswer(answer);
    child.SetAnswer(answer);
  }
};

void ExpectSteps(const std::vector<RecordedCall>& log, const std::vector<Step>& steps, const char* what) {
  // Stops before the loop when the lengths differ, since the loop indexes the log by the number of
  // expected steps.
  ASSERT_EQ(log.size(), steps.size()) << what;
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(log[i].id, steps[i].id) << what << " call " << i;
    EXPECT_EQ(log[i].flags, steps[i].flags) << what << " call " << i;
    EXPECT_EQ(log[i].passed, steps[i].passed) << what << " call " << i;
  }
}

template <class Driver>
void Attach(Driver& driver, Server& server) {
  // The driver releases its object when it is destroyed, so it is given a reference of its own.
  // Without this the count would fall below the one the server holds.
  server.root.AddRef();
  driver.AttachDispatch(&server.root);
}

// Each case makes its call on a driver of the given form and lists what the server must see. Form
// 2 uses property gets and goes through a collection's Item, form 0 calls members as methods, and
// form 1 lies between: Range is a method but EntireColumn a get.
TEST(ExcelDispatch, MembersByCallingForm) {
  struct Case {
    const char* what;
    int form;
    bool nullCollections;
    std::function<void(Server&, int)> call;
    std::vector<Step> steps;
  };
  // Releases a result the case does not look at. The VARIANT comes by value, but clearing the copy
  // gives back the one reference both stand for.
  auto clear = [](VARIANT v) { VariantClear(&v); };
  const std::vector<Case> cases = {
      {"Worksheets form 2: the collection, then Item", 2, false,
       [&](Server& s, int f) {
         KExcelApplication app(f);
         Attach(app, s);
         // A text VARIANT owns its string, so the case clears it after the call; the short used as
         // an index elsewhere owns nothing.
         VARIANT name = ExcelText("Sheet1");
         clear(app.Worksheets(&name));
         VariantClear(&name);
       },
       {{0x1EE, kGet, {}}, {0xAA, kGet, {kRef}}}},
      {"Worksheets form 2 without a collection: the method form", 2, true,
       [&](Server& s, int f) {
         KExcelApplication app(f);
         Attach(app, s);
         VARIANT index = ExcelShort(1);
         clear(app.Worksheets(&index));
       },
       {{0x1EE, kGet, {}}, {0x1EE, kMethod, {kRef}}}},
      {"Worksheets form 0: one method", 0, false,
       [&](Server& s, int f) {
         KExcelApplication app(f);
         Attach(app, s);
         VARIANT index = ExcelShort(1);
         clear(app.Worksheets(&index));
       },
       {{0x1EE, kMethod, {kRef}}}},
      {"Range by address form 2: one argument", 2, false,
       [&](Server& s, int f) {
         KExcelWorksheet sheet(f);
         Attach(sheet, s);
         clear(sheet.Range("A1:A100"));
       },
       {{0xC5, kGet, {kRef}}}},
      {"Range of two cells form 1: a method", 1, false,
       [&](Server& s, int f) {
         KExcelWorksheet sheet(f);
         Attach(sheet, s);
         VARIANT a = ExcelText("A1"), b = ExcelText("B2");
         clear(sheet.Range(&a, &b));
         VariantClear(&a);
         VariantClear(&b);
       },
       {{0xC5, kMethod, {kRef, kRef}}}},
      {"Cells form 2: all cells, then Item", 2, false,
       [&](Server& s, int f) {
         KExcelWorksheet sheet(f);
         Attach(sheet, s);
         // 65535 does not fit a signed 16-bit integer, so the row is a long while the column can
         // be a short. Both travel as references, so the steps show the same type.
         VARIANT r = platform::MakeLong(65535), c = ExcelShort(1);
         clear(sheet.Cells(&r, &c));
       },
       {{0xEE, kGet, {}}, {0xAA, kGet, {kRef, kRef}}}},
      {"EntireRow form 0 is a method", 0, false,
       [&](Server& s, int f) {
         KExcelRange range(f);
         Attach(range, s);
         clear(range.GetEntireRow());
       },
       {{0xF7, kMethod, {}}}},
      {"EntireRow form 1 is a get", 1, false,
       [&](Server& s, int f) {
         KExcelRange range(f);
         Attach(range, s);
         clear(range.GetEntireColumn());
       },
       {{0xF6, kGet, {}}}},
      {"End form 2 passes a 32-bit direction", 2, false,
       [&](Server& s, int f) {
         KExcelRange range(f);
         Attach(range, s);
         VARIANT up = platform::MakeLong(xlUp);
         clear(range.End(&up));
         // In this form the number itself is passed, so the steps list VT_I4; form 0 below passes
         // a reference to the caller's VARIANT.
         EXPECT_EQ(s.log.back().args[0].lVal, xlUp);
       },
       {{0x1F4, kGet, {VT_I4}}}},
      {"End form 0 is a method with a VARIANT", 0, false,
       [&](Server& s, int f) {
         KExcelRange range(f);
         Attach(range, s);
         VARIANT up = ExcelShort(xlUp);
         clear(range.End(&up));
       },
       {{0x1F4, kMethod, {kRef}}}},
      {"Structure protection form 2: Protect with three arguments", 2, false,
       [&](Server& s, int f) {
         KExcelWorkbook book(f);
         Attach(book, s);
         VARIANT on = ExcelShort(1);
         book.ProtectStructure(&on);
         const RecordedCall& call = s.log.back();
         // The caller's short 1 becomes the boolean second argument, between an empty text and a
         // false.
         EXPECT_EQ(call.Text(0), "");
         EXPECT_EQ(call.args[1].vt, VT_BOOL);
         EXPECT_EQ(call.args[1].boolVal, VARIANT_TRUE);
         EXPECT_EQ(call.args[2].boolVal, VARIANT_FALSE);
       },
       {{0x11A, kMethod, {kRef, kRef, kRef}}}},
      {"Structure protection form 0: ProtectStructure put", 0, false,
       [&](Server& s, int f) {
         KExcelWorkbook book(f);
         Attach(book, s);
         VARIANT on = ExcelShort(1);
         book.ProtectStructure(&on);
         // Automation expects the value of a property put as a named argument. The short also
         // arrives as it was given, not turned into a boolean as in form 2.
         EXPECT_TRUE(s.log.back().named);
         EXPECT_EQ(s.log.back().args[0].vt, VT_I2);
       },
       {{0x24C, kPut, {kRef}}}},
      {"Delete form 1 drops its answer", 1, false,
       [&](Server& s, int f) {
         KExcelRange range(f);
         Attach(range, s);
         VARIANT shift = platform::MakeLong(xlShiftUp);
         range.Delete(&shift);
       },
       {{0x75, kMethod, {kRef}}}},
      {"Default save format form 2 is a 32-bit put", 2, false,
       [&](Server& s, int f) {
         KExcelApplication app(f);
         Attach(app, s);
         app.SetDefaultSaveFormat(xlWorkbookNormal);
         EXPECT_EQ(s.log.back().args[0].lVal, xlWorkbookNormal);
       },
       {{0x4B9, kPut, {VT_I4}}}},
      {"Checksum functions are methods", 2, false,
       [&](Server& s, int f) {
         KExcelApplication app(f);
         Attach(app, s);
         // Holds its own reference on the child for both calls and gives it back at the end;
         // otherwise the child's count would stay at 2.
         VARIANT r = platform::MakeDispatch(&s.child), zero = ExcelShort(0);
         clear(app.Match(&r, &r, &zero));
         clear(app.SumProduct(&r, &r));
         VariantClear(&r);
       },
       {{0x4040, kMethod, {kRef, kRef, kRef}}, {0x40E4, kMethod, {kRef, kRef}}}},
  };
  for (const Case& c : cases) {
    // A new server for each case starts with an empty log and counts of one.
    Server server;
    server.nullCollections = c.nullCollections;
    c.call(server, c.form);
    ExpectSteps(server.log, c.steps, c.what);
    // By now the case's driver is destroyed, so a count above one means a result or an attached
    // object was not released.
    EXPECT_EQ(server.root.refs(), 1u) << c.what;
    EXPECT_EQ(server.child.refs(), 1u) << c.what;
  }
}

TEST(ExcelDispatch, IntegerAnswers) {
  Server server;
  // One server serves all three forms, as each range releases it at the end of its pass.
  for (int form : {0, 1, 2}) {
    KExcelRange range(form);
    Attach(range, server);
    // 3.0 from the server is 3 in every form.
    EXPECT_EQ(range.GetCount(), 3) << form;
    EXPECT_EQ(range.GetRow(), 3) << form;
  }
  KExcelWorksheet sheet(2);
  Attach(sheet, server);
  VARIANT name = sheet.GetName();
  EXPECT_EQ(name.vt, VT_BSTR);
  EXPECT_EQ(platform::BstrToUtf8(name.bstrVal), "Sheet1");
  // The name is a string owned by the caller, so it has to be cleared here.
  VariantClear(&name);
}

TEST(ExcelDispatch, FailuresAreThrown) {
  std::vector<RecordedCall> log;
  HRESULT status = DISP_E_EXCEPTION;
  // The status is captured by reference, so changing the variable later changes what the same
  // attached object answers.
  FakeDispatch object(&log, [&](const RecordedCall&, VARIANT*) { return status; });
  KExcelRange range(2);
  object.AddRef();
  range.AttachDispatch(&object);
  try {
    range.Select();
    FAIL() << "no exception";
  } catch (const KExcelDispatchException& e) {
    // DISP_E_EXCEPTION is the status with which an Automation server supplies a description, so
    // this failure is thrown with a text as well as a code.
    EXPECT_EQ(e.m_sc, DISP_E_EXCEPTION);
    EXPECT_EQ(e.m_strDescription, "refused");
  }
  status = DISP_E_MEMBERNOTFOUND;
  try {
    range.Select();
    FAIL() << "no exception";
  } catch (const KExcelDispatchException&) {
    // Caught ahead of COleException so that an exception of the described kind cannot pass for the
    // plain one.
    FAIL() << "not a described failure";
  } catch (const COleException& e) {
    EXPECT_EQ(e.m_sc, DISP_E_MEMBERNOTFOUND);
  }
  KExcelRange none(2);
  // A driver with nothing attached must throw instead of calling through a null pointer.
  EXPECT_THROW(none.Select(), COleException);
  // Released by hand because the range lives to the end of the test and would otherwise still hold
  // its reference at the check.
  range.ReleaseDispatch();
  EXPECT_EQ(object.refs(), 1u);
}

}  // namespace

namespace {

// A server of the older class that refuses object members called as
// methods: the item finds calling form 1 and asks again as a property.
TEST(ExcelDispatch, CallingFormOneIsFoundByTrying) {
  std::vector<RecordedCall> log;
  // Refuses 0xF7 only as a method and accepts the same member as a get, which is the difference
  // the detection has to find.
  FakeDispatch range(&log, [](const RecordedCall& call, VARIANT*) {
    return call.id == 0xF7 && call.flags == DISPATCH_METHOD ? DISP_E_EXCEPTION : S_OK;
  });
  // Gives a range for whatever it is asked. It is declared after range, which its answer captures,
  // and before worksheet, which releases it.
  FakeDispatch sheet(&log, [&](const RecordedCall&, VARIANT* result) {
    if (result) *result = platform::MakeDispatch(&range);
    return S_OK;
  });
  KExcelClientItem item(nullptr);
  KExcelWorksheet worksheet(0);
  sheet.AddRef();
  worksheet.AttachDispatch(&sheet);
  // The sheet returns a range for 0x19C, 0xF7 fails on it as a method, and the same member then
  // succeeds as a get, which settles on form 1.
  item.DetectCallingForm(worksheet);
  EXPECT_EQ(item.GetCallingForm(), 1);
  ExpectSteps(log, {{0x19C, kGet, {}}, {0xF7, kMethod, {}}, {0xF7, kGet, {}}}, "detection");
  // The detection fetched the range itself, so it must also have released it.
  EXPECT_EQ(range.refs(), 1u);
}

}  // namespace
