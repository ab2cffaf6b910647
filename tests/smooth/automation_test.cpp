// The Smoothers automation object over a worksheet: its checks in order,
// a run into the first empty columns, and what reaches the driver.
#include "automation/AutoSmoother.h"
#include <algorithm>

#include "platform/oleaut/oleauto.h"
#include "tests/smooth/smooth_fixture.h"

namespace {

class SmoothersTest : public smooth_test::SmoothTest {
 protected:
  void SetUp() override {
    SmoothTest::SetUp();
    PutNumbers(0, {0, 1, 2, 3, 4});
    PutNumbers(1, {1, 3, 5, 7, 9});
    PutNumbers(2, {2, 2, 3, 3, 4});
    object_ = NewAutoSmoothers(view_);
  }
  void TearDown() override {
    if (object_) object_->Release();
    SmoothTest::TearDown();
  }
  // Invokes a member; the failure's text, or "" on success.
  std::string Invoke(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{};
    params.rgvarg = args.data();
    params.cArgs = static_cast<UINT>(args.size());
    DISPID put = DISPID_PROPERTYPUT;
    if (flags == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &put;
      params.cNamedArgs = 1;
    }
    EXCEPINFO info{};
    VARIANT ignored{};
    const HRESULT hr = object_->Invoke(id, IID_NULL, 0, flags, &params, result ? result : &ignored, &info, nullptr);
    VariantClear(&ignored);
    if (hr == DISP_E_EXCEPTION) {
      std::string text = platform::BstrToUtf8(info.bstrDescription);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrSource);
      return text;
    }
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
  EXPECT_EQ(type.iVal, 2);
}

TEST_F(SmoothersTest, RunsIntoTheFirstEmptyColumnsOverTheDataRange) {
  Curve();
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
  ASSERT_EQ(Put(18, D(5)), "");
  ASSERT_EQ(Put(17, D(5)), "");
  EXPECT_EQ(Run(), "The grid settings are invalid");
  ASSERT_EQ(Put(17, D(0)), "");
  ASSERT_EQ(Put(18, D(0)), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    VARIANT saved{};
    ASSERT_EQ(Invoke(c.id, DISPATCH_PROPERTYGET, {}, &saved), "");
    ASSERT_EQ(Put(c.id, c.value), "");
    EXPECT_EQ(Run(), c.message);
    ASSERT_EQ(Put(c.id, saved), "");
  }
  ASSERT_EQ(Put(12, D(1.0)), "");
  EXPECT_EQ(Run(), "");
}

TEST_F(SmoothersTest, InverseDistanceSmoothsSurfacesAndOutlierRejectionReachesTheDriver) {
  ASSERT_EQ(Invoke(502, DISPATCH_METHOD, {L(1), L(2), L(3)}), "");
  ASSERT_EQ(Invoke(503, DISPATCH_METHOD, {L(0), L(-1), L(0), L(0), L(0)}), "");
  ASSERT_EQ(Put(11, L(6)), "");
  ASSERT_EQ(Put(9, L(1)), "");
  recorder_.m_bRecording = 1;
  SetActiveRecorder(&recorder_);
  EXPECT_EQ(Run(), "");
  SetActiveRecorder(nullptr);
  EXPECT_NE(recorder_.m_strText.find("Smoother.OutlierRejection = 1\r\n"), std::string::npos);
  EXPECT_NE(recorder_.m_strText.find("Smoother.Type = 6\r\n"), std::string::npos);
  EXPECT_EQ(Title(3), "Residuals");
  EXPECT_EQ(Title(6), "ZSmooth");
}

}  // namespace
