/*
 * Applies registry scripts to an in-memory registry and reads the keys back. A test writes its
 * script with Script(), passes the path to ApplyRegistryFile with a null-ended argument list and
 * an operation, then checks the outcome through Value() and Exists(). File calls return 1 for
 * success and 0 for a refusal or mismatch, while ApplyRegistryLine returns 0 for success. Keys
 * last from call to call, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/RegistryScript.h"

namespace fs = std::filesystem;

namespace {

class RegistryScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("VENNORA_TEST_TMP");
    dir_ = fs::path(tmp ? tmp : "/tmp/vennora-test") / "regscript";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    platform::SetRegistryFile("");  // in memory
  }
  void TearDown() override { platform::SetRegistryFile(""); }
  std::string Script(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    // Binary mode keeps each CR LF as written. The stream is a temporary, so the file is flushed
    // and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Value(HKEY root, const char* key) {
    char buf[256];
    LONG size = sizeof buf;
    if (RegQueryValueA(root, key, buf, &size) != ERROR_SUCCESS) return "<none>";
    return buf;
  }
  static bool Exists(HKEY root, const char* key) {
    HKEY k;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
  fs::path dir_;
};

// With /opt/vennora/vennora as args[0], the command becomes /opt/vennora/vennora /open "%1": %0 is
// replaced, and %%1 leaves a literal %1. Leading blanks and the comment line are accepted.
const char kAbc[] =
    "HKEY_CLASSES_ROOT\\.abc = Abc.File\r\n"
    "  HKEY_CLASSES_ROOT\\Abc.File\\shell\\open\\command = %0 /open \"%%1\"\r\n"
    "; a comment line\r\n";

TEST_F(RegistryScriptTest, SetCompareAndDelete) {
  std::string path = Script("abc.KEY", kAbc);
  const char* args[] = {"/opt/vennora/vennora", nullptr};
  ASSERT_EQ(ApplyRegistryFile(path.c_str(), args, kRegSet, nullptr), 1);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".abc"), "Abc.File");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "Abc.File\\shell\\open\\command"), "/opt/vennora/vennora /open \"%1\"");
  EXPECT_EQ(ApplyRegistryFile(path.c_str(), args, kRegCompare, nullptr), 1);
  SetRegistryDefaultValue(HKEY_CLASSES_ROOT, ".abc", "ABC.FILE");
  EXPECT_EQ(ApplyRegistryFile(path.c_str(), args, kRegCompare, nullptr), 1) << "compared without regard to case";
  SetRegistryDefaultValue(HKEY_CLASSES_ROOT, ".abc", "Other.File");
  EXPECT_EQ(ApplyRegistryFile(path.c_str(), args, kRegCompare, nullptr), 0);

  // Parents listed first: children go in the first pass, parents later.
  std::string tree = Script("tree.KEY",
                            "HKEY_CLASSES_ROOT\\Abc.File\r\nHKEY_CLASSES_ROOT\\Abc.File\\shell\r\n"
                            "HKEY_CLASSES_ROOT\\Abc.File\\shell\\open\r\n"
                            "HKEY_CLASSES_ROOT\\Abc.File\\shell\\open\\command\r\n");
  // Read top down, the first three keys still have a subkey when reached, so a single pass in file
  // order could not remove the chain.
  EXPECT_EQ(ApplyRegistryFile(tree.c_str(), args, kRegDelete, nullptr), 1);
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "Abc.File"));
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, ".abc"));
}

TEST_F(RegistryScriptTest, BackUpAndRestore) {
  SetRegistryDefaultValue(HKEY_CLASSES_ROOT, ".abc", "Someone.Else");
  std::string path = Script("abc.KEY", kAbc);
  const char* args[] = {"/opt/v", nullptr};
  const char* backup = "Vennora.Backup";
  ASSERT_EQ(ApplyRegistryFile(path.c_str(), args, kRegBackUp, backup), 1);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "Vennora.Backup\\.abc"), "Someone.Else");
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "Vennora.Backup\\Abc.File")) << "nothing there to back up";
  ASSERT_EQ(ApplyRegistryFile(path.c_str(), args, kRegSet, nullptr), 1);

  // A second backup leaves the first alone.
  SetRegistryDefaultValue(HKEY_CLASSES_ROOT, "Vennora.Backup\\.abc", "Someone.Else");
  // By now .abc holds Abc.File from the set step. A backup that overwrote would put that in place
  // of Someone.Else, and restoring could no longer bring back the first owner.
  EXPECT_EQ(ApplyRegistryFile(path.c_str(), args, kRegBackUp, backup), 1);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "Vennora.Backup\\.abc"), "Someone.Else");

  ASSERT_EQ(ApplyRegistryFile(path.c_str(), args, kRegRestore, backup), 1);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".abc"), "Someone.Else");
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, backup));
  EXPECT_EQ(ApplyRegistryFile(path.c_str(), args, kRegRestore, backup), 0) << "no backup to restore";
  EXPECT_EQ(ApplyRegistryFile(path.c_str(), args, kRegBackUp, nullptr), 0) << "backing up needs a backup key";
}

TEST_F(RegistryScriptTest, RefusedFiles) {
  const char* args[] = {"/opt/vennora/vennora", nullptr};
  // The second line of the last row is 505 characters as written and 523 once %0 becomes the 20
  // characters of args[0], so the length has to be checked after substitution too. A root name in
  // lower case is not recognised, which leaves that script with nothing to do and a result of 1.
  struct {
    std::string text;
    int result;
  } cases[] = {
      {"HKEY_CLASSES_ROOT\\.abc = Abc.File", 0},                                  // no CR LF at all
      {"", 0},                                                                    // empty
      {"; nothing\r\nhkey_classes_root\\x = y\r\n", 1},                           // no root: nothing to do
      {"HKEY_CLASSES_ROOT\\.a = 1\r\nHKEY_LOCAL_MACHINE\\Software\\A = 2\r\n", 0},  // mixed roots
      {"HKEY_CLASSES_ROOT\\.a = " + std::string(600, 'x') + "\r\n", 0},  // too long
      // A later line that does not fit, as written or once its argument is in:
      // refused before the first line is applied.
      {"HKEY_CLASSES_ROOT\\.a = 1\r\nHKEY_CLASSES_ROOT\\.b = " + std::string(600, 'x') + "\r\n", 0},
      {"HKEY_CLASSES_ROOT\\.a = 1\r\nHKEY_CLASSES_ROOT\\.b = %0" + std::string(480, 'x') + "\r\n", 0},
  };
  int i = 0;
  for (auto& c : cases) {
    std::string path = Script("bad" + std::to_string(i++) + ".KEY", c.text);
    EXPECT_EQ(ApplyRegistryFile(path.c_str(), args, kRegSet, nullptr), c.result) << c.text;
  }
  // Several rows set .a in their first line, ahead of the line that causes the refusal, so a
  // partly applied script would show up here.
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, ".a")) << "a refused script changes nothing";
  EXPECT_EQ(ApplyRegistryFile((dir_ / "missing.KEY").c_str(), args, kRegSet, nullptr), 0);
}

TEST_F(RegistryScriptTest, LinesAndArguments) {
  EXPECT_EQ(ApplyRegistryLine(HKEY_LOCAL_MACHINE, nullptr, "HKEY_LOCAL_MACHINE\\Software\\Abc", kRegSet), 0);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Abc"));
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Abc"), "") << "created without a value";
  EXPECT_EQ(ApplyRegistryLine(HKEY_LOCAL_MACHINE, nullptr, "HKEY_LOCAL_MACHINE\\Software\\Abc", 9), 1);
  EXPECT_EQ(DeleteRegistryKeyIfEmpty(HKEY_LOCAL_MACHINE, "Software"), kRegLineHasSubkeys);
  EXPECT_EQ(DeleteRegistryKeyIfEmpty(HKEY_LOCAL_MACHINE, "Software\\Nope"), kRegLineNotFound);

  const char* args[] = {"A", "B", nullptr};
  // With A and B as arguments, %0 and %1 are replaced, %2 lies past the end and gives nothing, %%
  // gives %, %x loses its percent sign, and the closing % is dropped.
  char line[64] = "%0-%1-%2-%%-%x-100%";
  ASSERT_EQ(SubstituteArguments(line, sizeof line, args), 1);
  EXPECT_STREQ(line, "A-B--%-x-100");
  char small[8] = "%0%0%0";
  // Three times abc is nine characters and cannot fit in eight bytes, so the call returns 0 and
  // leaves the text unchanged.
  const char* longArg[] = {"abc", nullptr};
  EXPECT_EQ(SubstituteArguments(small, sizeof small, longArg), 0);
  EXPECT_STREQ(small, "%0%0%0");

  const char* rest = nullptr;
  // Leading blanks are skipped, rest points past the backslash, and the name is matched with
  // regard to case.
  EXPECT_EQ(ParseRootKeyName("  HKEY_USERS\\x", &rest), HKEY_USERS);
  EXPECT_STREQ(rest, "x");
  EXPECT_EQ(ParseRootKeyName("hkey_users\\x", &rest), nullptr);
}

}  // namespace
