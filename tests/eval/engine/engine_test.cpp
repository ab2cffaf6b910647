// The evaluator's call interface: contexts, variables and definitions, the
// error report, transform files, and runs on grid worksheets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>

#include "engines/eval/evalf.h"
#include "engines/eval/griddata.h"
#include "engines/grid/grid.h"
#include "platform/core/locale.h"
#include "platform/core/uidriver.h"
#include "platform/core/winuser.h"

namespace {

// Casts a fixed number to a non-null handle, which this file passes on but does not dereference.
// EvalInitialize and EvalRelease must get the same value to pair up.
HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(0x400000); }

// VENNORA_TEST_TMP overrides the default folder. Creating a folder that already exists is no
// error, so repeated calls are fine, but files from an earlier run may still be there.
std::string TempDir() {
  const char* env = std::getenv("VENNORA_TEST_TMP");
  std::string dir = env ? env : "/tmp/vennora_eval_test";
  std::filesystem::create_directories(dir);
  return dir;
}

// Gives a test a started engine and one live context that is not yet current. Tests that compile
// or assign variables must call EvalSetCurrentContext first. Message boxes go to the scripted
// driver, where boxes() lists them.
class EngineTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(EvalInitialize(Instance()));
    ASSERT_EQ(EvalCreateContext(&ctx, Instance(), nullptr, 1), EVAL_OK);
    ASSERT_NE(ctx, 0u);
  }
  // Works backwards from SetUp: let go of the current context, destroy it, drop any leftover
  // error, then release the engine. The final count catches a test that created a second context
  // and did not destroy it.
  void TearDown() override {
    EvalReleaseCurrentContext();
    EvalDestroyContext(ctx, 0);
    EvalClearError();
    EvalRelease(Instance());
    EXPECT_EQ(EvalContextCount(), 0u);
  }
  // Reads through the current context if there is one. A failed read records a test failure and
  // returns 0, so the test goes on.
  double Read(const char* name) {
    double v = 0;
    EXPECT_EQ(EvalGetVariable(name, &v), EVAL_OK) << name;
    return v;
  }
  // The first call, with no buffer, asks for the size including the ending zero; the second fills
  // the string, and the resize drops that zero. It needs a live context: for an unknown one the
  // size is 0 and size - 1 would be negative.
  std::string Text() {
    LONG size = EvalGetText(ctx, nullptr, 0);
    std::string s(static_cast<size_t>(size), '\0');
    EvalGetText(ctx, s.data(), size);
    s.resize(static_cast<size_t>(size - 1));
    return s;
  }

  EVALCTX ctx = 0;
  platform::ScriptedUiDriver ui;
  // Declared after ui, so it is built after the driver and destroyed before it. Swapping the two
  // members would leave it referring to a driver that does not exist.
  platform::ScopedUiDriver scoped{ui};
};

// A worksheet of the grid engine filled from columns of numbers.
GRIDDATA MakeSheet(const std::vector<std::vector<double>>& cols) {
  // The caller owns the handle and must pass it to GridReleaseData.
  GRIDDATA data = GridCreateData();
  for (size_t c = 0; c < cols.size(); ++c) {
    std::vector<GridCell> cells;
    for (double v : cols[c]) cells.push_back(vennora::eval::GridCellFromNumber(v));
    // Grid columns and rows count from 0 but transforms count from 1, so cols[0] becomes col(1).
    EXPECT_EQ(GridWriteCells(data, cells.data(), static_cast<LONG>(c), 0, static_cast<LONG>(cells.size()), GRID_WRITE_COPY),
              GRID_OK);
  }
  return data;
}

// Column c counts from 0. The vector takes the column's current length, so comparing it with an
// expected vector checks the number of rows as well as the values.
std::vector<double> ReadColumn(GRIDDATA data, LONG c) {
  vennora::eval::GridDataSource src(data);
  std::vector<double> v(static_cast<size_t>(src.ColumnLength(c)));
  src.ReadColumn(c, 0, static_cast<long>(v.size()), v.data());
  return v;
}

}  // namespace

// Uses no fixture, because the first check needs an engine that nobody has started.
TEST(EngineLifecycle, ContextsNeedAStartedEngine) {
  // Starts at a nonzero value so that the check below proves a failed create writes 0 into it.
  EVALCTX c = 99;
  EXPECT_EQ(EvalCreateContext(&c, Instance(), nullptr, 1), EVAL_E_NOTREADY);
  EXPECT_EQ(c, 0u);
  ASSERT_TRUE(EvalInitialize(Instance()));
  // Starts are counted: after two starts and one release the engine still serves contexts, and the
  // second release ends it.
  ASSERT_TRUE(EvalInitialize(Instance()));
  EvalRelease(Instance());
  ASSERT_EQ(EvalCreateContext(&c, Instance(), nullptr, 1), EVAL_OK) << "one user is left";
  EXPECT_EQ(EvalDestroyContext(c, 0), EVAL_OK);
  EXPECT_EQ(EvalDestroyContext(c, 0), EVAL_E_NOCONTEXT);
  EXPECT_EQ(EvalSetText(c, "x=1"), EVAL_E_NOCONTEXT);
  // An unknown context answers 0, while an empty text answers 1 for its ending zero.
  EXPECT_EQ(EvalGetText(c, nullptr, 0), 0);
  EvalRelease(Instance());
  EXPECT_EQ(EvalCreateContext(&c, Instance(), nullptr, 1), EVAL_E_NOTREADY);
}

TEST(EngineLifecycle, EveryOrdinalHasAName) {
  for (int ord : {3, 7, 9, 18, 19, 20, 32, 33, 42, 45, 47, 49, 51, 61, 62, 64, 65, 67, 68, 69, 70, 71, 72, 75})
    EXPECT_NE(EvalOrdinalName(ord), nullptr) << ord;
  EXPECT_EQ(EvalOrdinalName(1), nullptr);
}

TEST_F(EngineTest, DefinedVariablesReadAtTheValuesLastAssigned) {
  // The root finder's sequence: make current, clear, compile, assign, read.
  ASSERT_EQ(EvalSetCurrentContext(0, ctx), EVAL_OK);
  ASSERT_EQ(EvalClearCurrentContext(), EVAL_OK);
  // Compiles although x has no value yet: the name keeps its definition, which is worked out at
  // each read. With x = 3 it reads 3^2-1 = 8, with x = 2 it reads 2^2-1 = 3.
  ASSERT_EQ(EvalCompileAndRun("Var0=x^2-1"), EVAL_OK);
  ASSERT_EQ(EvalSetVariable("x", 3), EVAL_OK);
  EXPECT_EQ(Read("Var0"), 8);
  ASSERT_EQ(EvalSetVariable("x", 2), EVAL_OK);
  EXPECT_EQ(Read("Var0"), 3);
  // Parameters assigned after the compile take part as well.
  ASSERT_EQ(EvalCompileAndRun("f = a*x + g\ng = 10"), EVAL_OK);
  EvalSetVariable("a", 5);
  // x is still 2 from before, since a compile does not clear variables, so this is 5*2 + 10 = 20.
  // g may be defined on a line after the one that uses it.
  EXPECT_EQ(Read("f"), 20);
  // A name that builds on itself uses its previous definition.
  ASSERT_EQ(EvalCompileAndRun("k = 1\nk = k + 1"), EVAL_OK);
  EXPECT_EQ(Read("k"), 2);
  // Assigning a defined name replaces its definition.
  EvalSetVariable("Var0", 1);
  EvalSetVariable("x", 100);
  // Had the old definition survived, x = 100 would make this 9999.
  EXPECT_EQ(Read("Var0"), 1);
  double v = 0;
  EXPECT_EQ(EvalGetVariable("nothing", &v), EVAL_E_NOVARIABLE);
  ASSERT_EQ(EvalClearCurrentContext(), EVAL_OK);
  EXPECT_EQ(EvalGetVariable("f", &v), EVAL_E_NOVARIABLE) << "clearing forgets every variable";
}

TEST_F(EngineTest, SelfDefinitionIsAnErrorNotAHang) {
  EvalSetCurrentContext(0, ctx);
  // The compile accepts the circle; it shows up when a read follows p to q and back to p.
  ASSERT_EQ(EvalCompileAndRun("p = q + 1\nq = p * 2"), EVAL_OK);
  double v = 0;
  EXPECT_EQ(EvalGetVariable("p", &v), EVAL_E_RUN);
  EXPECT_NE(EvalGetLastError().find("defined in terms of itself"), std::string::npos);
}

TEST_F(EngineTest, SharedDefinitionsStayFast) {
  // Each name refers twice to the one before it: read naively this would take
  // 2^60 steps; x = x*x builds on itself the same way.
  EvalSetCurrentContext(0, ctx);
  std::string text = "d0 = t";
  // Builds d1 = d0 + d0 up to d60 = d59 + d59, so d60 is t doubled sixty times. With t = 1 that is
  // 2^60, a power of two that a double holds exactly, which allows an exact comparison.
  for (int i = 1; i <= 60; ++i) text += "\nd" + std::to_string(i) + " = d" + std::to_string(i - 1) + " + d" + std::to_string(i - 1);
  ASSERT_EQ(EvalCompileAndRun(text.c_str()), EVAL_OK);
  EvalSetVariable("t", 1);
  EXPECT_EQ(Read("d60"), std::ldexp(1.0, 60));
  std::string squares = "x = 2";
  for (int i = 0; i < 60; ++i) squares += "\nx = x*x";
  // Here the compile itself refuses, unlike the circular definition in the test above, which fails
  // at the read.
  EXPECT_EQ(EvalCompileAndRun(squares.c_str()), EVAL_E_RUN) << "refused, not hung";
  EXPECT_NE(EvalGetLastError().find("too long"), std::string::npos);
  // A chain deeper than the evaluator nests is an error, not a crash.
  std::string chain = "c0 = 1";
  for (int i = 1; i <= 1000; ++i) chain += "\nc" + std::to_string(i) + " = c" + std::to_string(i - 1) + " + 1";
  ASSERT_EQ(EvalCompileAndRun(chain.c_str()), EVAL_OK);
  double v = 0;
  EXPECT_EQ(EvalGetVariable("c1000", &v), EVAL_E_RUN);
  // The same chain still reads at a smaller depth, after the failed read: c150 is 1 plus 150
  // steps, 151.
  EXPECT_EQ(Read("c150"), 151);
}

TEST_F(EngineTest, FittedParametersReadByNameEverywhere) {
  ASSERT_EQ(EvalSetGlobalVariable("slope", 2.5), EVAL_OK);
  double v = 0;
  EXPECT_EQ(EvalGetVariable("slope", &v), EVAL_OK) << "no context is current";
  EXPECT_EQ(v, 2.5);
  EvalSetCurrentContext(0, ctx);
  ASSERT_EQ(EvalCompileAndRun("y = slope*4"), EVAL_OK);
  EXPECT_EQ(Read("y"), 10);
  EvalSetVariable("slope", 1);  // a context's own value hides the shared one
  // The definition now takes the context's own 1, giving 1*4 = 4, while the shared value checked
  // below stays 2.5.
  EXPECT_EQ(Read("y"), 4);
  EXPECT_EQ(EvalGetGlobalVariable("slope", &v), EVAL_OK);
  EXPECT_EQ(v, 2.5);
}

TEST_F(EngineTest, AFitPublishedAfterAContextsOwnValueWins) {
  // A context left current (as a root finder keeps its own) holds a = 5 and
  // b defined through 49; the fit then publishes a = 7 and b = 3.
  EvalSetCurrentContext(0, ctx);
  ASSERT_EQ(EvalSetVariable("a", 5), EVAL_OK);
  // At this point b would read 10 and c would read 6. Publishing b later has to beat a definition,
  // not just a plain value.
  ASSERT_EQ(EvalCompileAndRun("b = a*2\nc = a+1"), EVAL_OK);
  ASSERT_EQ(EvalSetGlobalVariable("a", 7), EVAL_OK);
  ASSERT_EQ(EvalSetGlobalVariable("b", 3), EVAL_OK);
  EXPECT_EQ(Read("a"), 7);
  EXPECT_EQ(Read("b"), 3);
  // 7 + 1: the definition of c stays in force, but the a inside it now comes from the later shared
  // value. Between a shared and an own value, the one assigned last wins.
  EXPECT_EQ(Read("c"), 8) << "the context's own definitions read the fitted value too";
  // Assigning the name again in the context makes it the context's own.
  ASSERT_EQ(EvalSetVariable("a", 6), EVAL_OK);
  EXPECT_EQ(Read("a"), 6);
  EvalReleaseCurrentContext();
  // The 6 belonged to the context alone, so without a current context the shared 7 shows again.
  EXPECT_EQ(Read("a"), 7) << "no context current";
}

TEST_F(EngineTest, OnlyRegularFilesOfBoundedSizeAreRead) {
  EvalSetText(ctx, "keep = 1");
  std::string dir = TempDir();
  std::string fifo = dir + "/pipe.xfm";
  // mkfifo fails if the name exists, as it would after a run that was cut short.
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string big = dir + "/big.xfm";
  {
    std::ofstream(big, std::ios::binary) << "Vennora Transform 1\r\n\r\n";
  }
  // One byte over 16 MiB. The file begins with a valid header, so its size is what gets it
  // refused.
  std::filesystem::resize_file(big, (16u << 20) + 1);
  struct Case {
    std::string path;
    LONG status;
    // Starts with the quote that closes the path, because the expected message is put together as
    // opening words, path, tail.
    const char* tail;
  } cases[] = {
      {fifo, EVAL_E_FILE, "\" cannot be read"},  // would block a plain open for ever
      {dir, EVAL_E_FILE, "\" cannot be read"},
      {"/dev/zero", EVAL_E_FILE, "\" cannot be read"},
      {big, EVAL_E_BADFILE, "\" is too large"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvalLoadFile(ctx, c.path.c_str()), c.status) << c.path;
    EXPECT_EQ(EvalGetLastError(), "The transform file \"" + c.path + c.tail);
    EXPECT_EQ(Text(), "keep = 1") << c.path;
  }
  std::filesystem::remove(fifo);
  std::filesystem::remove(big);
}

TEST_F(EngineTest, FailedCompileIsReportedInTheCallersOrder) {
  EvalSetCurrentContext(0, ctx);
  LONG status = EvalCompileAndRun("y = 1\nz = foo(y)");
  ASSERT_EQ(status, EVAL_E_COMPILE);
  EXPECT_TRUE(ui.boxes().empty()) << "49 leaves the report to its caller";
  ASSERT_TRUE(EvalShowErrorPlace(nullptr, 0, 0));
  ASSERT_EQ(ui.boxes().size(), 1u);
  // In "z = foo(y)" the f is the fifth character; lines and columns both count from 1.
  EXPECT_EQ(ui.boxes()[0].text, "Line 2, column 5: Unknown function 'foo'");
  EvalClearError();
  EvalEndErrorReport();
  EXPECT_FALSE(EvalShowErrorPlace(nullptr, 0, 0)) << "the error is reported once";
  // An error without a place: 9 answers 0 and 33 shows the status text.
  EvalReleaseCurrentContext();
  status = EvalCompileAndRun("x = 1");
  EXPECT_EQ(status, EVAL_E_NOCONTEXT);
  EXPECT_FALSE(EvalShowErrorPlace(nullptr, 0, 0));
  EvalShowStatus(status, nullptr, 0);
  // One box more than before: EvalShowErrorPlace showed nothing when it answered false, and the
  // new box comes from EvalShowStatus.
  ASSERT_EQ(ui.boxes().size(), 2u);
  EXPECT_EQ(ui.boxes()[1].text, "The transform has no context to run in");
}

TEST_F(EngineTest, TextFileNameAndSavedState) {
  EXPECT_TRUE(EvalIsSaved(ctx));
  EXPECT_EQ(EvalGetText(ctx, nullptr, 0), 1);
  ASSERT_EQ(EvalSetText(ctx, "col(2) = col(1)*2"), EVAL_OK);
  EXPECT_FALSE(EvalIsSaved(ctx));
  EXPECT_EQ(Text(), "col(2) = col(1)*2");
  char small[5];
  // Five bytes hold four characters and the ending zero. A copy answers the characters written
  // without the zero, whereas the size query counts it.
  EXPECT_EQ(EvalGetText(ctx, small, sizeof small), 4);
  EXPECT_STREQ(small, "col(");
  EXPECT_EQ(EvalSetText(ctx, nullptr), EVAL_E_BADARG);
  EXPECT_EQ(EvalSaveFile(ctx, 0, 0, 0), EVAL_E_NOFILENAME);
  EXPECT_EQ(EvalSetAngleUnits(ctx, 45), EVAL_E_BADARG);
}

TEST_F(EngineTest, TransformFilesRoundTrip) {
  std::string path = TempDir() + "/round.xfm";
  EvalSetText(ctx, "a = 1\r\ncol(2) = sin(col(1))\r\n");
  EvalSetAngleUnits(ctx, 90);
  EvalSetFileName(ctx, path.c_str());
  ASSERT_EQ(EvalSaveFile(ctx, 0, 0, 0), EVAL_OK);
  EXPECT_TRUE(EvalIsSaved(ctx));

  EVALCTX other = 0;
  ASSERT_EQ(EvalCreateContext(&other, Instance(), nullptr, 1), EVAL_OK);
  ASSERT_EQ(EvalLoadFile(other, path.c_str()), EVAL_OK);
  LONG size = EvalGetText(other, nullptr, 0);
  std::string text(static_cast<size_t>(size), '\0');
  EvalGetText(other, text.data(), size);
  // The string still ends in the copied zero, so it is compared as a C string; comparing with ==
  // would see one character too many.
  EXPECT_STREQ(text.c_str(), "a = 1\r\ncol(2) = sin(col(1))\r\n");
  char name[512];
  EvalGetFileName(other, name, sizeof name);
  EXPECT_EQ(path, name);
  EXPECT_TRUE(EvalIsSaved(other));
  // The units came back: setting them again changes nothing.
  EXPECT_EQ(EvalSetAngleUnits(other, 90), EVAL_OK);
  EXPECT_TRUE(EvalIsSaved(other));
  // A text or units changed and put back (as a run with added variable
  // lines does) leave nothing unsaved.
  EvalSetText(other, "v = 1\r\na = 1\r\ncol(2) = sin(col(1))\r\n");
  EvalSetAngleUnits(other, 314);
  EXPECT_FALSE(EvalIsSaved(other));
  EvalSetText(other, "a = 1\r\ncol(2) = sin(col(1))\r\n");
  // The text matches the file again but the units are still 314. The saved state depends on both,
  // so it returns only when the units are back at 90 too.
  EXPECT_FALSE(EvalIsSaved(other));
  EvalSetAngleUnits(other, 90);
  EXPECT_TRUE(EvalIsSaved(other));
  EvalDestroyContext(other, 0);
}

// A save keeps the file's permissions; a file no one may write (the
// superuser included) is not replaced and the text stays unsaved.
TEST_F(EngineTest, SavesKeepPermissionsAndLeaveAReadOnlyFile) {
  const std::string kept = TempDir() + "/kept.xfm", locked = TempDir() + "/locked.xfm";
  struct Case {
    std::string path;
    mode_t mode;
    LONG status;
  } cases[] = {{kept, 0640, EVAL_OK}, {locked, 0444, EVAL_E_FILE}};
  for (const Case& c : cases) {
    // A locked file left by an earlier run could not be opened for writing by an ordinary user, so
    // start from nothing.
    std::filesystem::remove(c.path);
    std::ofstream(c.path, std::ios::binary) << "old";
    // Sets the mode after creation, because the umask would otherwise take bits away from it.
    ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
    // The mode prints in decimal, so 0640 gives "x = 416" and 0444 gives "x = 292". Each case thus
    // has a text of its own that differs from "old".
    EvalSetText(ctx, ("x = " + std::to_string(c.mode)).c_str());
    EvalSetFileName(ctx, c.path.c_str());
    EXPECT_EQ(EvalSaveFile(ctx, 0, 0, 0), c.status) << c.path;
    EXPECT_EQ(EvalIsSaved(ctx), c.status == EVAL_OK) << c.path;
    struct stat st {};
    ASSERT_EQ(stat(c.path.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.path;
    std::ifstream in(c.path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The old bytes must survive exactly when the save fails.
    EXPECT_EQ(bytes == "old", c.status != EVAL_OK) << c.path;
    chmod(c.path.c_str(), 0644);
  }
}

TEST_F(EngineTest, BadTransformFilesAreRefusedAndChangeNothing) {
  EvalSetText(ctx, "keep = 1");
  std::string dir = TempDir();
  struct Case {
    const char* name;
    // A std::string, because the binary case holds a zero byte inside its 26 bytes and a plain C
    // string would end there. Two other cases begin like valid input, "Transform 12" and "Units:
    // 90x", and catch a reader that compares or parses just the beginning.
    std::string bytes;
    LONG status;
  } cases[] = {
      {"plain.txt", "col(1) = 2", EVAL_E_BADFILE},
      {"longer.xfm", "Vennora Transform 12\r\n\r\nx = 1", EVAL_E_BADFILE},
      {"binary.xfm", std::string("Vennora Transform 1\r\n\r\nx\0y", 26), EVAL_E_BADFILE},
      {"units.xfm", "Vennora Transform 1\r\nUnits: 7\r\n\r\nx = 1", EVAL_E_BADFILE},
      {"units90x.xfm", "Vennora Transform 1\r\nUnits: 90x\r\n\r\nx = 1", EVAL_E_BADFILE},
  };
  for (const Case& c : cases) {
    std::ofstream(dir + "/" + c.name, std::ios::binary) << c.bytes;
    EXPECT_EQ(EvalLoadFile(ctx, (dir + "/" + c.name).c_str()), c.status) << c.name;
    EXPECT_EQ(Text(), "keep = 1") << c.name;
  }
  EXPECT_EQ(EvalLoadFile(ctx, (dir + "/missing.xfm").c_str()), EVAL_E_FILE);
  EXPECT_EQ(EvalLoadFile(ctx, nullptr), EVAL_E_BADARG);
  // Saving into a folder that does not exist fails and reports it.
  EvalSetFileName(ctx, (dir + "/no/such/dir/t.xfm").c_str());
  EXPECT_EQ(EvalSaveFile(ctx, 0, 0, 0), EVAL_E_FILE);
  EXPECT_FALSE(EvalIsSaved(ctx));
}

TEST_F(EngineTest, RunsOnAGridWorksheetByDataHandle) {
  GRIDDATA data = MakeSheet({{1, 2, 3}, {0.5, 0.5, 0.5}});
  EvalSetText(ctx, "col(3) = col(1)*2 + col(2)");
  ASSERT_EQ(EvalRunOnWorksheet(ctx, data, nullptr), EVAL_OK);
  // Row by row: 1*2 + 0.5 = 2.5, then 4.5 and 6.5. The sheet had two columns, so the run also
  // fills one that was empty.
  EXPECT_EQ(ReadColumn(data, 2), (std::vector<double>{2.5, 4.5, 6.5}));
  // Infinity and missing values cross into the cells and back.
  EvalSetText(ctx, "col(4) = {1/0, -1/0, col(5,1,1)}");
  ASSERT_EQ(EvalRunOnWorksheet(ctx, data, nullptr), EVAL_OK);
  GridCell cells[3];
  // Reads the three raw cells of col(4), which is column 3 here, because the marks for infinity
  // have to be checked in the bytes. The third value came from the empty fifth column and must
  // arrive as missing.
  GridReadCells(data, cells, 3, 0, 3, 0);
  EXPECT_EQ(cells[0].bytes[GRIDCELL_OFS_MARK], GRIDMARK_PLUSINF);
  EXPECT_EQ(cells[1].bytes[GRIDCELL_OFS_MARK], GRIDMARK_MINUSINF);
  EXPECT_EQ(GridCellType(cells[2]), GRIDCELL_MISSING);
  EXPECT_TRUE(ui.boxes().empty());
  GridReleaseData(data, nullptr);
}

TEST_F(EngineTest, TheLastColumnAssignmentGoesStraightToTheGrid) {
  // Columns longer than the pieces the last statement is written in, a
  // target that reads itself and shrinks, a column written earlier in the
  // run, and failures of the last statement that must leave all alone.
  std::vector<double> a(5000), b(9000);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<double>(i);
  for (size_t i = 0; i < b.size(); ++i) b[i] = 1.0;
  GRIDDATA data = MakeSheet({a, b});
  EvalSetText(ctx, "col(1) = col(1) + 1\ncol(2) = col(1)*2 - 1");
  ASSERT_EQ(EvalRunOnWorksheet(ctx, data, nullptr), EVAL_OK);
  std::vector<double> c2 = ReadColumn(data, 1);
  ASSERT_EQ(c2.size(), 5000u) << "the rows below are cleared";
  EXPECT_EQ(c2[0], 1);
  // col(1) holds i + 1 after the first statement, so col(2) is 2(i + 1) - 1: 1 in the first row
  // and 2*5000 - 1 = 9999 in the last.
  EXPECT_EQ(c2[4999], 9999);
  EvalSetText(ctx, "col(1) = col(1)*col(1)");
  ASSERT_EQ(EvalRunOnWorksheet(ctx, data, nullptr), EVAL_OK);
  std::vector<double> c1 = ReadColumn(data, 0);
  ASSERT_EQ(c1.size(), 5000u);
  // The last row held 5000 after the first run. Rows written early must not disturb the rows still
  // to be read from the same column.
  EXPECT_EQ(c1[4999], 5000.0 * 5000.0);
  // Both texts first assign col(3) and then fail in the last statement, one on a row outside the
  // worksheet and one on an unknown name.
  for (const char* text : {"col(3) = 1\ncol(2) = col(1) + data(1, 40000000)", "col(3) = 1\ncol(2) = col(1)*q"}) {
    EvalSetText(ctx, text);
    EXPECT_EQ(EvalRunOnWorksheet(ctx, data, nullptr), EVAL_E_RUN) << text;
    EXPECT_EQ(ReadColumn(data, 1), c2) << text;
    // The earlier statement succeeded, yet its column stays empty: a failed run writes none of its
    // columns.
    EXPECT_EQ(GridGetColumnLength(data, 2), 0) << text;
  }
  EXPECT_EQ(ui.boxes().back().text, "Line 2, column 17: Unknown variable 'q'");
  GridReleaseData(data, nullptr);
}

TEST_F(EngineTest, TextsFollowTheLocaleSeparators) {
  struct Case {
    const char* decimal;
    const char* list;
    // When the locale gives the same sign for both separators, the list separator gives way: it
    // becomes a comma beside a decimal point and a semicolon beside a decimal comma.
    char wantList;
    const char* text;
  } cases[] = {
      {",", ";", ';', "a = 0,5\ncell(2;1) = round(cell(1;1)*a;1)"},
      {".", ";", ';', "a = 0.5\ncell(2;1) = round(cell(1;1)*a;1)"},
      {".", ".", ',', "a = 0.5\ncell(2,1) = round(cell(1,1)*a,1)"},
      {",", ",", ';', "a = 0,5\ncell(2;1) = round(cell(1;1)*a;1)"},
  };
  for (const Case& c : cases) {
    platform::LocaleInfo info;
    info.decimalSeparator = c.decimal;
    info.listSeparator = c.list;
    // Holds for this pass of the loop and must be in place before the text runs, since the
    // separators decide how it is read.
    platform::ScopedLocale locale(info);
    EXPECT_EQ(EvalCurrentSyntax().listSeparator, c.wantList) << c.decimal << c.list;
    GRIDDATA data = MakeSheet({{3}});
    EvalSetText(ctx, c.text);
    EXPECT_EQ(EvalRunOnWorksheet(ctx, data, nullptr), EVAL_OK) << c.text;
    // 3*0.5 = 1.5, which rounding to one decimal leaves alone. Splitting the numbers or arguments
    // at the wrong sign would not give this.
    EXPECT_EQ(ReadColumn(data, 1), (std::vector<double>{1.5})) << c.text;
    GridReleaseData(data, nullptr);
  }
}

TEST_F(EngineTest, AFailedRunShowsItsErrorAndLeavesTheGridAlone) {
  GRIDDATA data = MakeSheet({{1, 2, 3}});
  EvalSetText(ctx, "col(2) = col(1)\ncol(1) = 0\ncell(1,40000000) = 1");
  EXPECT_EQ(EvalRunOnWorksheet(ctx, data, nullptr), EVAL_E_RUN);
  EXPECT_EQ(ReadColumn(data, 0), (std::vector<double>{1, 2, 3}));
  // The first two statements were valid, but neither their new column nor their change to col(1)
  // reaches the grid once the third fails.
  EXPECT_EQ(GridGetColumnLength(data, 1), 0);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Line 3, column 8: The row 40000000 in 'cell' is outside the worksheet");
  EXPECT_EQ(EvalRunOnWorksheet(ctx, 0, nullptr), EVAL_E_NOWORKSHEET);
  GridReleaseData(data, nullptr);
}

namespace {
GRIDDATA g_gridData = 0;
std::vector<std::pair<WPARAM, LPARAM>> g_notes;
// 0 until a test registers the message. GridProc and StoppingProc check for 0 because message
// number 0 exists (WM_NULL) and would otherwise match.
UINT g_noteMessage = 0;
// Answers the engine's request for the grid's data handle, records notifications and then passes
// them on to the default handling. A window procedure gets no test object, so these values are
// globals.
LRESULT GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == EVAL_GRID_MESSAGE && wParam == EVAL_GRID_GETDATA) return g_gridData;
  if (msg == g_noteMessage && g_noteMessage) g_notes.emplace_back(wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
}  // namespace

namespace {
// A window of a class of the tests' own, registered at its first use.
HWND TestWindow(const char* className, WNDPROC proc) {
  static std::set<std::string> registered;
  // Registering a class name twice fails, so only the first call for a name registers it. A later
  // call with the same name and another procedure would still get the first procedure.
  if (registered.insert(className).second) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    EXPECT_NE(RegisterClassA(&wc), 0);
  }
  return CreateWindowExA(0, className, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}
}  // namespace

TEST(EngineWindows, GridWindowNotificationAndDialog) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  HWND grid = TestWindow("EvalTestGrid", GridProc);
  ASSERT_TRUE(IsWindow(grid));
  g_gridData = MakeSheet({{1, 2}});
  ASSERT_TRUE(EvalInitialize(Instance()));
  // The same text gives the same message number throughout the session, which is how this test and
  // the engine agree on it. It must be set before the run, or GridProc records nothing.
  g_noteMessage = RegisterWindowMessageA("EVALW_Notification");
  g_notes.clear();
  EVALCTX ctx = 0;
  ASSERT_EQ(EvalCreateContext(&ctx, Instance(), grid, 1), EVAL_OK);
  EvalSetText(ctx, "col(2) = col(1) + 1");
  // With data handle 0 the run asks the window for its data through GridProc.
  ASSERT_EQ(EvalRunOnWorksheet(ctx, 0, grid), EVAL_OK);
  EXPECT_EQ(ReadColumn(g_gridData, 1), (std::vector<double>{2, 3}));
  EXPECT_EQ(EvalTransformDialog(ctx, grid, grid, 22240, 0), IDOK);
  // The direct run sent the first note and the dialog the last; the middle one is counted but not
  // compared.
  ASSERT_EQ(g_notes.size(), 3u);
  EXPECT_EQ(g_notes[0], (std::pair<WPARAM, LPARAM>{EVALN_RUN, ctx}));
  EXPECT_EQ(g_notes[2], (std::pair<WPARAM, LPARAM>{EVALN_DIALOG_RUN, ctx}));
  DestroyWindow(grid);
  EXPECT_EQ(EvalRunOnWorksheet(ctx, 0, grid), EVAL_E_NOWORKSHEET) << "a grid that is gone";
  ASSERT_FALSE(ui.boxes().empty());
  EXPECT_EQ(ui.boxes().back().text, "There is no worksheet to run the transform on");
  EXPECT_EQ(EvalTransformDialog(ctx, nullptr, grid, 22240, 0), IDCANCEL);
  EvalDestroyContext(ctx, 0);
  EvalRelease(Instance());
  GridReleaseData(g_gridData, nullptr);
}

namespace {
int g_progressNotes = 0;
bool g_destroyOnProgress = false;
// -1 until the progress handler has run, so the checks after the run can tell that it did.
LONG g_rerun = -1, g_destroyed = -1;
GRIDDATA g_stopData = 0;
LRESULT StoppingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == g_noteMessage && g_noteMessage && wParam == EVALN_PROGRESS) {
    // The answer tells the run whether to stop: the first note counts to 1 and answers 0, the
    // second counts to 2 and answers 1.
    if (!g_destroyOnProgress) return ++g_progressNotes >= 2;
    // What a window may do to the context while its run lets messages through.
    EVALCTX ctx = static_cast<EVALCTX>(lParam);
    // Tries the second run before the destroy, while the handle is still valid. The results are
    // stored and checked once the outer run has returned.
    g_rerun = EvalRunOnWorksheet(ctx, g_stopData, nullptr);
    g_destroyed = EvalDestroyContext(ctx, 0);
    // Answers 0, so this handler does not itself ask for a stop; the run ends because its context
    // was destroyed.
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
}  // namespace

TEST(EngineWindows, ALongRunReportsProgressAndStopsWhenAsked) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  HWND owner = TestWindow("EvalTestStopper", StoppingProc);
  ASSERT_TRUE(EvalInitialize(Instance()));
  g_noteMessage = RegisterWindowMessageA("EVALW_Notification");
  g_progressNotes = 0;
  EVALCTX ctx = 0;
  // The owner window gets the progress notes, although the run below is given a data handle and no
  // window.
  ASSERT_EQ(EvalCreateContext(&ctx, Instance(), owner, 1), EVAL_OK);
  GRIDDATA data = MakeSheet({{1, 2, 3}});
  // Passes enough for well over 200 ms; the second progress answer stops it.
  EvalSetText(ctx, "col(1) = 0\nfor i = 1 to 30000000 do\nx = i\nend for");
  EXPECT_EQ(EvalRunOnWorksheet(ctx, data, nullptr), EVAL_E_STOPPED);
  EXPECT_EQ(g_progressNotes, 2);
  // col(1) = 0 ran before the loop, but a stopped run leaves the grid as it was.
  EXPECT_EQ(ReadColumn(data, 0), (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(ui.boxes().empty()) << "a stop asked for is not an error to show";
  EXPECT_EQ(EvalRequestStop(ctx), EVAL_OK);
  EvalSetText(ctx, "col(1) = 5");
  EXPECT_EQ(EvalRunOnWorksheet(ctx, data, nullptr), EVAL_OK) << "a stop asked before a run does not carry into it";
  EXPECT_EQ(ReadColumn(data, 0), (std::vector<double>{5}));
  // A context destroyed during its own run goes when the run has stopped.
  g_destroyOnProgress = true;
  g_stopData = data;
  EvalSetText(ctx, "col(1) = 0\nfor i = 1 to 30000000 do\nx = i\nend for");
  EXPECT_EQ(EvalRunOnWorksheet(ctx, data, nullptr), EVAL_E_STOPPED);
  // Reset at once, since the flag is global and would change how StoppingProc answers any later
  // run.
  g_destroyOnProgress = false;
  EXPECT_EQ(g_rerun, EVAL_E_RUN) << "a second run of a running context is refused";
  EXPECT_EQ(g_destroyed, EVAL_OK);
  // The destroy was accepted in the middle of the run, and by the time the run returns the context
  // is gone, so destroying it again below finds nothing.
  EXPECT_EQ(EvalContextCount(), 0u);
  EXPECT_EQ(ReadColumn(data, 0), (std::vector<double>{5}));
  EXPECT_EQ(EvalDestroyContext(ctx, 0), EVAL_E_NOCONTEXT);
  EvalRelease(Instance());
  GridReleaseData(data, nullptr);
  DestroyWindow(owner);
}
