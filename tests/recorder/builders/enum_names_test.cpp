/*
 * These tests check how CRecorder turns an enumeration name and a value into the constant's name
 * read from a type library file. Each test sets m_strTypeLibPath on a fresh recorder, or leaves it
 * alone, so no loaded names carry over from another test. GetEnumConstantName reports success and
 * fills a string, while EnumConstantOrNumber gives the decimal number when there is no name. The
 * fixture supplies a scratch folder for library files that are deleted, damaged or built by hand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/oleaut/typelib_format.h"
#include "recorder/CRecorder.h"

namespace fs = std::filesystem;

namespace {

class EnumNames : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("VENNORA_TEST_TMP");
    dir_ = fs::path(tmp != nullptr ? tmp : fs::temp_directory_path().string()) / "enum_names";
    // Wiped before each test as well as after, since a file left by an interrupted run would spoil
    // tests that start with no library at their path.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A copy of the program's library that a test may delete or damage.
  std::string CopyOfLibrary(const std::string& name) {
    const fs::path to = dir_ / name;
    // Overwriting is needed by AFailedLoadIsTriedAgain, which puts a good library over the damaged
    // file of the same name.
    fs::copy_file(VENNORA_TYPELIB_FILE, to, fs::copy_options::overwrite_existing);
    return to.string();
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path to = dir_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the path is returned. Binary mode keeps them unchanged.
    std::ofstream(to, std::ios::binary) << bytes;
    return to.string();
  }

  fs::path dir_;
};

TEST_F(EnumNames, NamesComeFromTheProgramsLibrary) {
  CRecorder r;
  r.m_strTypeLibPath = VENNORA_TYPELIB_FILE;
  // Starting from a non-empty string shows that a lookup replaces the old text; the failing
  // lookups below must leave it empty.
  std::string name = "stale";
  EXPECT_TRUE(r.GetEnumConstantName("CurveFitDatasetTypes", 2, name));
  EXPECT_EQ(name, "CF_FROMCODE");
  EXPECT_TRUE(r.GetEnumConstantName("CellShiftModes", 3, name));
  EXPECT_EQ(name, "InsertRight");
  EXPECT_TRUE(r.GetEnumConstantName("NotebookItemTypes", 10, name));
  EXPECT_EQ(name, "CT_MACRO");

  // A value, an enumeration or a type name the library does not have.
  EXPECT_FALSE(r.GetEnumConstantName("CurveFitDatasetTypes", 12, name));
  EXPECT_EQ(name, "");
  EXPECT_FALSE(r.GetEnumConstantName("NoSuchEnumeration", 0, name));
  EXPECT_FALSE(r.GetEnumConstantName("CF_XYPAIR", 0, name));  // a constant, not an enumeration
  EXPECT_EQ(name, "");
}

TEST_F(EnumNames, AValueWithoutANameIsRecordedAsItsNumber) {
  CRecorder r;
  r.m_strTypeLibPath = VENNORA_TYPELIB_FILE;
  EXPECT_EQ(r.EnumConstantOrNumber("CurveFitDatasetTypes", 11), "CF_XYZREPLICATES");
  EXPECT_EQ(r.EnumConstantOrNumber("CurveFitDatasetTypes", 12), "12");
  EXPECT_EQ(r.EnumConstantOrNumber("CurveFitDatasetTypes", -1), "-1");
  // With no path, even 2, which the library names CF_FROMCODE, comes out as its number.
  r.m_strTypeLibPath.clear();
  EXPECT_EQ(r.EnumConstantOrNumber("CurveFitDatasetTypes", 2), "2");

  r.m_strTypeLibPath = VENNORA_TYPELIB_FILE;
  r.m_bRecording = 1;
  r.RecordSet("FitObject", kwDatasetType, r.EnumConstantOrNumber("CurveFitDatasetTypes", 40), false);
  EXPECT_EQ(r.m_strText, "FitObject.DatasetType = 40\r\n");
}

TEST_F(EnumNames, TheFirstLookupLoadsOnce) {
  CRecorder r;
  r.m_strTypeLibPath = CopyOfLibrary("once.tlb");
  std::string name;
  ASSERT_TRUE(r.GetEnumConstantName("CurveFitDatasetTypes", 0, name));
  EXPECT_EQ(name, "CF_XYPAIR");
  // With the file gone, a correct answer for another value can only come from what the first
  // lookup kept. Loading is per enumeration, so one not asked for before still fails.
  fs::remove(r.m_strTypeLibPath);
  // Loaded: any value of that enumeration is answered without the file.
  EXPECT_TRUE(r.GetEnumConstantName("CurveFitDatasetTypes", 7, name));
  EXPECT_EQ(name, "CF_MANYZ");
  // Another enumeration needs the file, which is gone.
  EXPECT_FALSE(r.GetEnumConstantName("NotebookItemTypes", 1, name));
}

TEST_F(EnumNames, AFailedLoadIsTriedAgain) {
  CRecorder r;
  r.m_strTypeLibPath = (dir_ / "later.tlb").string();
  std::string name;
  // One recorder meets the same path as a missing, a damaged and then a whole file. A failure must
  // not be remembered, or the last lookup would fail too.
  EXPECT_FALSE(r.GetEnumConstantName("CurveFitDatasetTypes", 1, name));
  Write("later.tlb", "damaged");
  EXPECT_FALSE(r.GetEnumConstantName("CurveFitDatasetTypes", 1, name));
  CopyOfLibrary("later.tlb");
  EXPECT_TRUE(r.GetEnumConstantName("CurveFitDatasetTypes", 1, name));
  EXPECT_EQ(name, "CF_XYZ");
}

TEST_F(EnumNames, TheLaterOfTwoEqualValuesWins) {
  platform::typelib::Library lib;
  lib.name = "Test";
  platform::typelib::Type t;
  t.name = "Twins";
  // First and Second share the value 1, so looking up 1 must give Second; Other, with 2, shows
  // that its neighbours are unaffected.
  t.constants = {{"First", 1, 0x40000000, ""}, {"Second", 1, 0x40000001, ""}, {"Other", 2, 0x40000002, ""}};
  lib.types = {t};
  CRecorder r;
  r.m_strTypeLibPath = Write("twins.tlb", platform::typelib::Write(lib));
  std::string name;
  ASSERT_TRUE(r.GetEnumConstantName("Twins", 1, name));
  EXPECT_EQ(name, "Second");
  ASSERT_TRUE(r.GetEnumConstantName("Twins", 2, name));
  EXPECT_EQ(name, "Other");
}

TEST_F(EnumNames, NoLibraryPathGivesFalse) {
  CRecorder r;
  std::string name = "stale";
  EXPECT_FALSE(r.GetEnumConstantName("CurveFitDatasetTypes", 0, name));
  EXPECT_EQ(name, "");
}

TEST_F(EnumNames, ADamagedLibraryGivesFalse) {
  std::string bytes;
  {
    std::ifstream in(VENNORA_TYPELIB_FILE, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Guards the cuts and the index below: a very short file would make the 10-byte piece no real
  // truncation.
  ASSERT_GT(bytes.size(), 100u);
  for (const std::string& bad : {bytes.substr(0, bytes.size() / 2), bytes.substr(0, 10), std::string()}) {
    CRecorder r;
    r.m_strTypeLibPath = Write("bad.tlb", bad);
    std::string name;
    EXPECT_FALSE(r.GetEnumConstantName("CurveFitDatasetTypes", 0, name)) << bad.size();
  }
  std::string flipped = bytes;
  // One bit changes near the end while the length stays the same, so a length check alone would
  // not refuse this file.
  flipped[bytes.size() - 3] ^= 0x01;
  CRecorder r;
  r.m_strTypeLibPath = Write("flipped.tlb", flipped);
  std::string name;
  EXPECT_FALSE(r.GetEnumConstantName("CurveFitDatasetTypes", 0, name));
}

}  // namespace
