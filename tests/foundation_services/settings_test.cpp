/*
 * Checks where the INI file lives and how it is read and written. The path comes from a directory
 * in the registry, or else from the configuration directory in the environment, joined with the
 * module's name and .INI; SetIniFilePath can then replace it. Reads, writes and key enumeration
 * use that stored path, and the class library's profile calls are shown to reach the same file.
 * Environment, registry, module name and path belong to the process, so the fixture sets them
 * before a test and resets them afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Settings.h"
#include "platform/core/afxprofile.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/winreg.h"

namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("VENNORA_TEST_TMP");
    root_ = fs::path(tmp ? tmp : "/tmp/vennora-test") / "settings";
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Only named here, not created: some tests depend on the first write making this directory.
    config_ = root_ / "config";
    setenv("VENNORA_CONFIG_DIR", config_.c_str(), 1);
    platform::SetRegistryFile((root_ / "registry.txt").c_str());
    // The real module name is saved before Tool replaces it, the name that the expected Tool.INI
    // is built from; TearDown puts it back.
    char exe[512];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    exe_ = exe;
    platform::SetModuleFileName(GetModuleHandleA(nullptr), "/opt/prog/Tool");
    // Comes last, so that the next path lookup starts from the values set above.
    ResetIniFilePathForTesting();
  }
  void TearDown() override {
    platform::SetModuleFileName(GetModuleHandleA(nullptr), exe_.c_str());
    platform::SetRegistryFile("");
    ResetIniFilePathForTesting();
    unsetenv("VENNORA_CONFIG_DIR");
  }
  void SetLocalIni(const std::string& dir) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLocalIniKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating zero, as a REG_SZ value should.
    RegSetValueExA(k, kLocalIniValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                   static_cast<DWORD>(dir.size() + 1));
    RegCloseKey(k);
  }
  std::string Path() {
    char buf[600];
    GetIniFilePath(buf, sizeof buf);
    return buf;
  }
  fs::path root_, config_;
  std::string exe_;
};

TEST_F(SettingsTest, Location) {
  struct {
    const char* localIni;  // null: no value
    std::string want;
  } cases[] = {
      {nullptr, config_.string() + "/Tool.INI"},
      {"/data", "/data/Tool.INI"},
      {"/data/", "/data/Tool.INI"},
      {"C:\\Data\\", "C:\\Data\\Tool.INI"},
      {"", config_.string() + "/Tool.INI"},  // empty names no directory: not the root
  };
  // Nothing removes the registry value between rows, so the row without one has to come first.
  // Each SetIniFilePath(nullptr) works the path out again.
  for (auto& c : cases) {
    if (c.localIni) SetLocalIni(c.localIni);
    EXPECT_EQ(SetIniFilePath(nullptr), 1);
    EXPECT_EQ(Path(), c.want) << (c.localIni ? c.localIni : "(none)");
  }
  // Directory, separator and file name must fit in 259 characters.
  std::string dir = "/" + std::string(250, 'd');  // 251 + 1 + 8 = 260: too long
  SetLocalIni(dir);
  SetIniFilePath(nullptr);
  EXPECT_EQ(Path(), config_.string() + "/Tool.INI");
  // One character fewer makes 250 + 1 + 8 = 259, which just fits, so the registry directory is
  // used again.
  dir.pop_back();
  SetLocalIni(dir);
  SetIniFilePath(nullptr);
  EXPECT_EQ(Path(), dir + "/Tool.INI");
}

TEST_F(SettingsTest, SetPath) {
  EXPECT_EQ(SetIniFilePath("/e/Other.INI"), 1);
  EXPECT_EQ(Path(), config_.string() + "/Tool.INI") << "the first call always applies the default";
  EXPECT_EQ(SetIniFilePath("/e/Other.INI"), 1);
  EXPECT_EQ(Path(), "/e/Other.INI");
  EXPECT_EQ(SetIniFilePath(std::string(516, 'x').c_str()), 0);
  EXPECT_EQ(Path(), "/e/Other.INI");
  EXPECT_EQ(SetIniFilePath(("/" + std::string(514, 'x')).c_str()), 1) << "515 characters fit";
  char small[5];
  // Five bytes hold four characters and the terminator; the result counts the four.
  EXPECT_EQ(GetIniFilePath(small, sizeof small), 4);
  EXPECT_EQ(GetIniFilePath(nullptr, 10), 0);
}

TEST_F(SettingsTest, AConfigurationPathTooLongIsNeverCut) {
  // A configuration directory of 510 characters: "<dir>/Tool.INI" does not
  // fit in 515, and cut it would name the unrelated file "<dir>/Tool".
  std::string dir = root_.string();
  while (dir.size() < 510) dir += "/" + std::string(std::min<size_t>(200, 510 - dir.size() - 1), 'c');
  // Adding the nine characters of /Tool.INI would make 519. A cut at 515 would end exactly after
  // /Tool, the file made below. The directory grows in parts of at most 200 characters because
  // file systems limit the length of a single name.
  ASSERT_EQ(dir.size(), 510u);
  fs::create_directories(dir);
  { std::ofstream(dir + "/Tool") << "unrelated\n"; }
  setenv("VENNORA_CONFIG_DIR", dir.c_str(), 1);
  ResetIniFilePathForTesting();
  EXPECT_EQ(SetIniFilePath(nullptr), 1);
  EXPECT_EQ(Path(), "");
  // With the path empty, writes fail and reads fall back to the caller's default, so the
  // neighbouring file stays as it was.
  EXPECT_EQ(WriteIniString("Probe", "Written", "x"), 0);
  EXPECT_EQ(WriteIniInt("Probe", "Number", 5, 1), 0);
  EXPECT_EQ(GetIniInt("Probe", "Number", 17), 17);
  char text[16] = "?";
  EXPECT_EQ(GetIniString("Probe", "Written", "dflt", text, sizeof text), 4);
  EXPECT_STREQ(text, "dflt");
  EXPECT_EQ(GetIniString("Probe", nullptr, nullptr, text, sizeof text), 0);
  EXPECT_EQ(text[0], 0);
  std::ifstream in(dir + "/Tool");
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "unrelated\n");
  // A path that fits can still be set, and is used.
  const std::string shorter = (root_ / "short.INI").string();
  EXPECT_EQ(SetIniFilePath(shorter.c_str()), 1);
  EXPECT_EQ(Path(), shorter);
  EXPECT_NE(WriteIniString("Probe", "Written", "x"), 0);
  EXPECT_TRUE(fs::exists(shorter));
}

TEST_F(SettingsTest, ReadWriteAndDefaults) {
  char buf[64];
  EXPECT_EQ(GetIniString("Application", "Absent", nullptr, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetIniInt("Application", "PromptLevel", 100), 100);
  ASSERT_NE(WriteIniInt("Application", "Signed", -5, 1), 0) << "the configuration directory is made";
  // The last argument chooses the sign: with 0, -5 is written as 2^32 - 5 = 4294967291.
  ASSERT_NE(WriteIniInt("Application", "Unsigned", -5, 0), 0);
  GetIniString("application", "signed", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "-5");
  GetIniString("Application", "Unsigned", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "4294967291");
  EXPECT_EQ(GetIniInt("Application", "Signed", 0), -5);
  // A null value deletes the key, so the next read gives the default 3.
  ASSERT_NE(WriteIniString("Application", "Signed", nullptr), 0);
  EXPECT_EQ(GetIniInt("Application", "Signed", 3), 3);
  EXPECT_TRUE(fs::exists(config_ / "Tool.INI"));
}

TEST_F(SettingsTest, TheClassLibraryProfileReachesTheSameFile) {
  char path[600];
  GetIniFilePath(path, sizeof path);
  AfxSetProfileName(path);
  ASSERT_NE(WriteIniString("Settings", "Colour", "blue"), 0);
  EXPECT_EQ(AfxGetProfileString("settings", "colour"), "blue");
  ASSERT_TRUE(AfxWriteProfileInt("Settings", "Size", -3));
  EXPECT_EQ(GetIniInt("Settings", "Size", 0), -3);
  AfxSetProfileName(nullptr);
}

TEST_F(SettingsTest, TheClassLibraryProfileMakesTheConfigurationDirectory) {
  // Drops any profile name set earlier, so the class library has to arrive at the path by itself.
  AfxSetProfileName(nullptr);
  ASSERT_FALSE(fs::exists(config_));
  EXPECT_TRUE(AfxWriteProfileInt("Settings", "Size", 4)) << "a first start writes its settings";
  EXPECT_EQ(GetIniInt("Settings", "Size", 0), 4);
  AfxSetProfileName(nullptr);
}

TEST_F(SettingsTest, UnwritableFileFallsBack) {
  SetIniFilePath(nullptr);
  // The call before this one used up the first call, which takes the default whatever it is given.
  // No directory can be made under /proc, so the write fails.
  SetIniFilePath("/proc/vennora-no-such-dir/Tool.INI");
  EXPECT_EQ(WriteIniString("A", "k", "v"), 0);
  EXPECT_EQ(GetIniInt("A", "k", 9), 9);
}

// Receives the vector through user. The non-zero 7 at the second key stops the enumeration and
// becomes its result, so Third is not visited.
int Collect(const char* key, LPARAM user) {
  auto* keys = reinterpret_cast<std::vector<std::string>*>(user);
  keys->push_back(key);
  return keys->size() == 2 ? 7 : 0;
}

TEST_F(SettingsTest, EnumSectionKeys) {
  std::vector<std::string> keys;
  EXPECT_EQ(EnumIniSectionKeys("Files", Collect, reinterpret_cast<LPARAM>(&keys)), 0);
  EXPECT_TRUE(keys.empty());
  WriteIniString("Files", "First", "1");
  WriteIniString("Files", "Second", "2");
  WriteIniString("Files", "Third", "3");
  EXPECT_EQ(EnumIniSectionKeys("files", Collect, reinterpret_cast<LPARAM>(&keys)), 7);
  EXPECT_EQ(keys, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(SettingsTest, KeyNamesCutToTheBuffer) {
  ASSERT_NE(WriteIniString("S", "ab", "1"), 0);
  ASSERT_NE(WriteIniString("S", "cd", "2"), 0);
  // The first name fills the buffer up to its last byte; the second has no room.
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // The two letters, their terminator and the one closing the list use all four bytes; the
  // returned 2 counts neither terminator.
  EXPECT_EQ(GetIniString("S", nullptr, nullptr, buf, 4), 2);
  EXPECT_EQ(std::string(buf, 4), std::string("ab\0\0", 4));
  EXPECT_EQ(buf[4], 'x') << "nothing past the buffer";
}

int CollectAll(const char* key, LPARAM user) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(key);
  return 0;
}

TEST_F(SettingsTest, EnumSectionKeysVisitsEveryKeyWhole) {
  // More names than a first reading's 2,048 characters hold.
  std::vector<std::string> written;
  // Each name has 22 characters and a terminator, so 150 of them take 3,450 characters, well over
  // the 2,048.
  for (int i = 0; i < 150; ++i) {
    written.push_back("ImportFilterModule" + std::to_string(1000 + i));
    ASSERT_NE(WriteIniString("Import Filters", written.back().c_str(), "x"), 0);
  }
  std::vector<std::string> keys;
  EXPECT_EQ(EnumIniSectionKeys("Import Filters", CollectAll, reinterpret_cast<LPARAM>(&keys)), 0);
  EXPECT_EQ(keys, written) << "no key is left out and none is given by a cut name";
}

TEST_F(SettingsTest, WrittenFileReadsTheSameInConfigparser) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  // Values contain %, ;, # and $, which have to come back unchanged. Empty is written after other
  // sections exist and must still join [Application], as the expected text shows.
  struct {
    const char *section, *key, *value;
  } writes[] = {
      {"Application", "PromptLevel", "200"},
      {"Application", "Title", "Vennora 7.1 (c) 100%"},
      {"Recent File List", "File1", "/home/u/data/a b.KNB"},
      {"AutoSavedFiles", "File1", "/tmp/$RQVASF_x.KNB"},
      {"Application", "Empty", ""},
      {"Other", "semi;colon", "a;b # c"},
  };
  std::string expected;
  for (auto& w : writes) ASSERT_NE(WriteIniString(w.section, w.key, w.value), 0);
  // configparser lists by section, in file order.
  expected =
      "[Application] PromptLevel=200\n[Application] Title=Vennora 7.1 (c) 100%\n[Application] Empty=\n"
      "[Recent File List] File1=/home/u/data/a b.KNB\n[AutoSavedFiles] File1=/tmp/$RQVASF_x.KNB\n"
      "[Other] semi;colon=a;b # c\n";
  std::string out = (root_ / "configparser.txt").string();
  // The INI and output names are in single quotes so that the shell takes a temporary path with
  // spaces as one word.
  std::string cmd = "/usr/bin/python3 " + std::string(VENNORA_SOURCE_DIR) +
                    "/tests/foundation_services/data/read_ini.py '" + (config_ / "Tool.INI").string() + "' > '" +
                    out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), expected);
}

}  // namespace
