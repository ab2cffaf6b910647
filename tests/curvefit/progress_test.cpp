// Long fits report their progress between iterations and stop when asked,
// leaving what the previous fit left.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <string>
#include <vector>

#include "engines/eval/expression.h"
#include "platform/core/winuser.h"
#include "tests/curvefit/test_support.h"

namespace vennora::curvefit {
namespace {

using testing::EngineFixture;

// y = 3 exp(-0.4 x), fitted from far enough away to take several iterations.
void Decay(EngineFixture& f, const char* start) {
  std::vector<double> x, y;
  for (int i = 0; i < 30; ++i) {
    x.push_back(i * 0.5);
    y.push_back(3 * std::exp(-0.4 * i * 0.5) + ((i % 2) ? 1e-3 : -1e-3));
  }
  f.cols.columns = {x, y};
  f.SetText(std::string("[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\n") + start +
            "[Equation]\nf = a*exp(-b*x)\nfit f to y\n");
}

TEST(CurveFitProgress, CallbackSeesEachIterationAndCanStop) {
  EngineFixture f;
  Decay(f, "a = 1\nb = 1\n");
  std::vector<int> seen;
  std::vector<double> sums;
  CfSetProgressCallback(f.e, [&](const CfFitProgress& p) {
    seen.push_back(p.iterations);
    sums.push_back(p.sumOfSquares);
    EXPECT_EQ(p.values->size(), 2u);
    return true;
  });
  ASSERT_EQ(f.Fit(), 0);
  EXPECT_EQ(f.Statuses()[0], kStatusConverged);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 1);
  for (size_t k = 1; k < seen.size(); ++k) EXPECT_GE(seen[k], seen[k - 1]);
  EXPECT_LT(sums.back(), sums.front());
  const double a = f.Param(0), b = f.Param(1), predicted = CfGetPredicted(f.e, 4);

  // A second fit from elsewhere, stopped after its second iteration: status
  // 5, an error, and every answer still that of the first fit.
  CfSetInitialParameters(f.e, "a = 10\r\nb = 3\r\n");
  int calls = 0;
  CfSetProgressCallback(f.e, [&](const CfFitProgress&) { return ++calls < 2; });
  ASSERT_EQ(f.Fit(), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(f.Statuses(), std::vector<int>{kStatusTerminated});
  EXPECT_NE(CfGetFitError(f.c), 0);
  EXPECT_EQ(f.Param(0), a);
  EXPECT_EQ(f.Param(1), b);
  EXPECT_EQ(CfGetPredicted(f.e, 4), predicted);
  EXPECT_TRUE(f.c->values.empty());

  // Without a callback the same fit runs to its end.
  CfSetProgressCallback(f.e, nullptr);
  ASSERT_EQ(f.Fit(), 0);
  EXPECT_EQ(f.Statuses()[0], kStatusConverged);
}

// Closing the running context or destroying the engine from a callback
// stops the fit; both take effect when it has ended.
TEST(CurveFitProgress, ClosingOrDestroyingDuringAFitWaitsForItsEnd) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "close");
    testing::MemoryColumns cols;
    for (int i = 0; i < 30; ++i) {
      cols.columns.resize(2);
      cols.columns[0].push_back(i * 0.5);
      cols.columns[1].push_back(3 * std::exp(-0.2 * i));
    }
    CfEngine* e = nullptr;
    ASSERT_EQ(CfCreateEngine(&e, nullptr, 1), 0);
    CfSetColumnSource(e, &cols);
    CfSetText(e, "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 10\nb = 3\n"
                 "[Equation]\nf = a*exp(-b*x)\nfit f to y\n");
    CfFitContext* c = nullptr;
    CfOpenFitContext(e, &c);
    CfFitContext* closed = c;
    int calls = 0;
    CfSetProgressCallback(e, [&](const CfFitProgress&) {
      ++calls;
      if (destroy) CfDestroyEngine(e, 0);
      else CfCloseFitContext(e, &closed);
      return true;
    });
    EXPECT_EQ(CfFit(e, c, 0xE0000000u), 0);
    EXPECT_EQ(calls, 1);
    if (!destroy) {
      EXPECT_EQ(closed, nullptr);
      CfDestroyEngine(e, 0);
    }
  }
}

// With a parent window the fit lets pending messages through; a handler may
// stop the fit, and may not start another one meanwhile.
struct StopProbe {
  CfEngine* engine = nullptr;
  int handled = 0;
  int nested = -1;
};
StopProbe* g_probe = nullptr;
constexpr UINT kStopMessage = WM_USER + 7;

LRESULT ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kStopMessage && g_probe) {
    ++g_probe->handled;
    g_probe->nested = CfFit(g_probe->engine, nullptr, 0);
    CfRequestStop(g_probe->engine);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(CurveFitProgress, MessagesHandledDuringAFitCanStopIt) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = "CurveFitProgressProbe";
  RegisterClassA(&wc);
  HWND parent = CreateWindowA("CurveFitProgressProbe", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  EngineFixture f;
  StopProbe probe;
  probe.engine = f.e;
  g_probe = &probe;
  Decay(f, "a = 10\nb = 3\n");
  CfSetParentWindow(f.e, parent);
  // The first yield comes 50 ms after the start: slow the iterations down.
  CfSetProgressCallback(f.e, [](const CfFitProgress&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return true;
  });
  PostMessageA(parent, kStopMessage, 0, 0);
  ASSERT_EQ(f.Fit(), 0);
  EXPECT_EQ(probe.handled, 1);
  EXPECT_EQ(probe.nested, kErrFitFailed);
  EXPECT_EQ(f.Statuses(), std::vector<int>{kStatusTerminated});
  EXPECT_TRUE(eval::IsMissing(f.Param(0)));
  g_probe = nullptr;
  DestroyWindow(parent);
}

}  // namespace
}  // namespace vennora::curvefit
