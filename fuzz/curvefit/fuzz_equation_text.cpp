// Feeds arbitrary bytes to the equation-text reader: the whole text, each
// section's getters and setters, the parse and the names it yields. Data are
// a small fixed table; fits are cut to a few iterations so that each input
// stays fast.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/curvefit/curvefit.h"

namespace {

class Columns : public vennora::curvefit::CfColumnSource {
 public:
  int ColumnCount() const override { return 2; }
  bool GetColumn(int n, std::vector<double>& out) const override {
    if (n < 1 || n > 2) return false;
    out = n == 1 ? std::vector<double>{0, 1, 2, 3} : std::vector<double>{1, 2.5, 2, 4};
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vennora::curvefit;
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  CfEngine* e = nullptr;
  if (CfCreateEngine(&e, nullptr, 1) != 0) return 0;
  Columns cols;
  CfSetColumnSource(e, &cols);
  CfSetText(e, text.c_str());
  std::string out;
  CfGetText(e, out, 1);
  CfGetVariables(e, out, 0);
  CfGetEquation(e, out, 1);
  CfSetConstraints(e, text.c_str());
  CfSetOptions(e, text.c_str());
  CfSetText(e, text.c_str());
  if (CfParse(e) == 0) {
    char buf[64];
    for (int i = 0; i < CfGetParameterCount(e); ++i) CfGetParameterName(e, i, buf, sizeof buf);
    for (int i = 0; i < CfGetConstraintCount(e); ++i) CfGetConstraintText(e, i, buf, sizeof buf);
    CfGetDimension(e);
    // Evaluate only: the Variables and initial values run, no iterations.
    CfSetIterations(e, "0");
    CfFitContext* c = nullptr;
    CfOpenFitContext(e, &c);
    if (text.find("data(") == std::string::npos && text.find("for ") == std::string::npos) {
      CfFit(e, c, 0);
      // A check, then an evaluation of the checked model without a context.
      if (CfCheck(e) == 0) CfFit(e, nullptr, 0);
      // A short real fit, then more iterations in the same context.
      CfSetIterations(e, "10");
      CfFit(e, c, 0xE0000000u);
      CfFit(e, c, 0xE0000000u);
      for (int i = 0; i < CfGetParameterCount(e); ++i) CfGetParameterValue(e, i);
      CfGetCovariance(e, 0, 0);
      CfGetDerivative(e, 0, 0);
    }
    CfCloseFitContext(e, &c);
  }
  char report[512];
  CfGetReportText(e, report, sizeof report);
  CfGetErrorText(e);
  CfDestroyEngine(e, 0);
  return 0;
}
