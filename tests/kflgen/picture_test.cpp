// The pictures the standard equation library is built with.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engines/curvefit/equation_library.h"
#include "engines/eval/evalf.h"
#include "foundation/CDIB.h"
#include "platform/core/winbase.h"
#include "platform/storage/afxfile.h"
#include "equations/EquationPicture.h"

namespace {

// Checks how equation text turns into marked-up formulas and into bitmaps. The markup and
// function-line tests are plain string comparisons, while the drawing tests share a fixture that
// starts the evaluator before them and parses the library text from the source tree. A drawn
// picture comes back as BMP bytes, may be copied out for review, and is then loaded through CDIB
// or compared with a kept file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// With KFLGEN_PICTURE_OUT naming a folder, the pictures drawn go there to
// be looked at (and, once reviewed, kept under data/).
void WriteForReview(const std::string& name, const std::vector<unsigned char>& bytes) {
  if (const char* out = std::getenv("KFLGEN_PICTURE_OUT"))
    std::ofstream(std::string(out) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PictureTest : public ::testing::Test {
 protected:
  // The evaluator starts once for the suite, not per test, and the release below is its
  // counterpart with the same module handle.
  static void SetUpTestSuite() { ASSERT_TRUE(EvalInitialize(GetModuleHandleA(nullptr))); }
  static void TearDownTestSuite() { EvalRelease(GetModuleHandleA(nullptr)); }
  static std::vector<vennora::curvefit::LibraryEquation> Standard() {
    return vennora::curvefit::ParseEquationLibrary(
        ReadFile(std::string(VENNORA_SOURCE_DIR) + "/engines/curvefit/standard_library.txt"));
  }
};

TEST(FormulaMarkup, TypesetsTheTransformLanguage) {
  const struct {
    const char* formula;
    const char* markup;
  } cases[] = {
      {"f = y0 + a*x", "<i>f</i> = <i>y</i><sub>0</sub> + <i>a</i>\u00B7<i>x</i>"},
      {"f = a*x^b/(c^b + x^b)",
       "<i>f</i> = <i>a</i>\u00B7<i>x</i><sup><i>b</i></sup>/(<i>c</i><sup><i>b</i></sup> + "
       "<i>x</i><sup><i>b</i></sup>)"},
      {"abs(x/x0)^b", "|<i>x</i>/<i>x</i><sub>0</sub>|<sup><i>b</i></sup>"},
      {"exp(-0.5*((x-x0)/b)^2)",
       "exp(\u22120.5\u00B7((<i>x</i>\u2212<i>x</i><sub>0</sub>)/<i>b</i>)<sup>2</sup>)"},
      {"sin(2*pi*x)", "sin(2\u00B7\u03C0\u00B7<i>x</i>)"},
      {"x^(n+1)*2", "<i>x</i><sup><i>n</i>+1</sup>\u00B72"},
      {"a<b & c", "<i>a</i>&lt;<i>b</i> &amp; <i>c</i>"},
      {"x^", "<i>x</i>^"},
  };
  // Brackets go when the superscript itself shows the grouping: x^(n+1)*2 raises n+1 without them,
  // but the divisor in the second case keeps its own. A caret with nothing after it stays as
  // typed.
  for (const auto& c : cases) EXPECT_EQ(equationpicture::FormulaMarkup(c.formula), c.markup) << c.formula;
}

TEST(FunctionLine, IsTheLineTheFitLineNames) {
  // The fit line names g, so the pi line before it is passed over; the result carries no line
  // ending.
  EXPECT_EQ(equationpicture::FunctionLine("[Equation]\r\npi = 3.14\r\ng = sin(pi*x)\r\nfit g to y\r\n[Constraints]\r\n"),
            "g = sin(pi*x)");
  EXPECT_EQ(equationpicture::FunctionLine("[Equation]\r\nf = x\r\n"), "");
  EXPECT_EQ(equationpicture::FunctionLine("[Variables]\r\nf = x\r\nfit f to y\r\n"), "");
}

TEST_F(PictureTest, EveryStandardEquationHasAPictureThePreviewDraws) {
  const auto equations = Standard();
  // An empty library would let the loop below pass without drawing anything.
  ASSERT_FALSE(equations.empty());
  for (const auto& e : equations) {
    std::string error;
    const std::vector<unsigned char> bytes = equationpicture::DrawEquationPicture(e.name, e.text, &error);
    ASSERT_FALSE(bytes.empty()) << e.name << ": " << error;
    WriteForReview(e.name + ".bmp", bytes);
    // Read as the equation item reads it; drawn only with a colour table.
    const std::string path = ::testing::TempDir() + "/kflgen_picture.bmp";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before CFile opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CFile file(path.c_str(), CFile::modeRead);
    CDIB dib;
    ASSERT_TRUE(dib.Read(&file)) << e.name << ": " << CDIB::ReadError();
    EXPECT_EQ(dib.GetColorEntries(), 256) << e.name;
    EXPECT_EQ(dib.GetInfo()->bmiHeader.biWidth, equationpicture::kPictureWidth);
    EXPECT_EQ(dib.GetInfo()->bmiHeader.biHeight, equationpicture::kPictureHeight);
  }
}

TEST_F(PictureTest, AnEquationWithoutSketchValuesOrFormulaHasNoPicture) {
  std::string error;
  // The formula is complete here, so the unknown name is what leaves the picture empty; the Linear
  // case below turns it round with a formula that breaks off after the asterisk.
  EXPECT_TRUE(equationpicture::DrawEquationPicture("No Such Equation", "[Equation]\r\nf = x\r\nfit f to y\r\n", &error).empty());
  EXPECT_NE(error.find("No Such Equation"), std::string::npos);
  error.clear();
  EXPECT_TRUE(equationpicture::DrawEquationPicture("Linear", "[Equation]\r\nf = y0 + a*\r\nfit f to y\r\n", &error).empty());
  EXPECT_NE(error.find("does not evaluate"), std::string::npos) << error;
}

TEST_F(PictureTest, GaussianPeakIsDrawnAsReviewed) {
  for (const auto& e : Standard()) {
    if (e.name != "Gaussian, 3 Parameter" && e.name != "Gaussian") continue;
    std::string error;
    const std::vector<unsigned char> bytes = equationpicture::DrawEquationPicture(e.name, e.text, &error);
    const std::string file = e.name == "Gaussian" ? "gaussian_surface.bmp" : "gaussian_peak.bmp";
    const std::string kept = ReadFile(std::string(VENNORA_SOURCE_DIR) + "/tests/kflgen/data/" + file);
    // Written before the comparison, so a mismatch still leaves the new drawing at hand under the
    // file name it has in data/.
    WriteForReview(file, bytes);
    // Compared as a bool, because EXPECT_EQ would print the raw bytes of both bitmaps on a
    // failure.
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == kept) << file;
  }
}

}  // namespace
