#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/core/winbase.h"
#include "platform/core/winreg.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("VENNORA_TEST_TMP");
    dir_ = fs::path(tmp ? tmp : "/tmp/vennora-test") / "profile";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = (dir_ / "test.ini").string();
  }
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::string Get(const char* section, const char* key, const char* def = "?") {
    char buf[256];
    GetPrivateProfileStringA(section, key, def, buf, sizeof buf, file_.c_str());
    return buf;
  }
  fs::path dir_;
  std::string file_;
};

TEST_F(ProfileTest, ReadsWithoutRegardToCase) {
  Write("; comment\r\n[Application]\r\nPromptLevel = 200\r\nName=Vennora 7\r\n\r\n[Other]\r\nx=1\r\n");
  EXPECT_EQ(Get("application", "PROMPTLEVEL"), "200");
  EXPECT_EQ(Get("APPLICATION", "name"), "Vennora 7");
  EXPECT_EQ(Get("Application", "absent"), "?");
  EXPECT_EQ(Get("Nowhere", "x"), "?");
  EXPECT_EQ(GetPrivateProfileIntA("Application", "PromptLevel", 5, file_.c_str()), 200u);
  EXPECT_EQ(GetPrivateProfileIntA("Application", "Name", 5, file_.c_str()), 0u) << "present but not a number";
  EXPECT_EQ(GetPrivateProfileIntA("Application", "absent", 5, file_.c_str()), 5u);
  char list[64];
  DWORD n = GetPrivateProfileStringA("Application", nullptr, nullptr, list, sizeof list, file_.c_str());
  EXPECT_EQ(std::string(list, n), std::string("PromptLevel\0Name\0", 17));
  EXPECT_EQ(list[n], 0);
  n = GetPrivateProfileSectionNamesA(list, sizeof list, file_.c_str());
  EXPECT_EQ(std::string(list, n), std::string("Application\0Other\0", 18));
}

TEST_F(ProfileTest, RewriteKeepsCommentsOrderAndLinesWithoutEquals) {
  const std::string original =
      "; top comment\r\n[A]\r\nkey1=one\r\njust some text\r\n; inner\r\nkey2=two\r\n\r\n[B]\r\nz=9\r\n";
  Write(original);
  ASSERT_TRUE(WritePrivateProfileStringA("a", "KEY2", "changed", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("A", "key3", "three", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("C", "new", "x", file_.c_str()));
  EXPECT_EQ(ReadFile(file_),
            "; top comment\r\n[A]\r\nkey1=one\r\njust some text\r\n; inner\r\nkey2=changed\r\nkey3=three\r\n\r\n"
            "[B]\r\nz=9\r\n[C]\r\nnew=x\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "key1", nullptr, file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(ReadFile(file_),
            "; top comment\r\n[A]\r\njust some text\r\n; inner\r\nkey2=changed\r\nkey3=three\r\n\r\n[C]\r\nnew=x\r\n");
}

TEST_F(ProfileTest, RefusesWhatWouldBreakTheFile) {
  Write("[A]\nk=v\n");
  EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v\n[Evil]\nx=1", file_.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("A", "a=b", "v", file_.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("A]x", "k", "v", file_.c_str()));
  // Blanks around a name are trimmed on reading: each write would add it again.
  EXPECT_FALSE(WritePrivateProfileStringA("A", "k ", "v", file_.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA(" A", "k", "v", file_.c_str()));
  EXPECT_EQ(ReadFile(file_), "[A]\nk=v\n") << "nothing written, LF line ends kept";
  EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", (dir_ / "missing" / "x.ini").string().c_str()));
}

TEST_F(ProfileTest, CutsListsAndValuesToTheBuffer) {
  Write("[A]\nalpha=0123456789\nbeta=1\n");
  char buf[8];
  EXPECT_EQ(GetPrivateProfileStringA("A", "alpha", "", buf, sizeof buf, file_.c_str()), 7u);
  EXPECT_STREQ(buf, "0123456");
  char list[9];
  EXPECT_EQ(GetPrivateProfileStringA("A", nullptr, "", list, sizeof list, file_.c_str()), 7u);
  EXPECT_EQ(std::string(list, 9), std::string("alpha\0b\0\0", 9)) << "cut inside a name, still closed";
}

// A rewrite keeps the file's mode, leaves a read-only file alone and writes
// through a symbolic link into its target.
TEST_F(ProfileTest, RewritesKeepTheModeAndWriteThroughLinks) {
  Write("[A]\nk=v\n");
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "private", file_.c_str()));
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Get("A", "k"), "private");

  // A file no one may write (the superuser included) is not rewritten.
  fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
  EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "changed", file_.c_str()));
  EXPECT_EQ(ReadFile(file_), "[A]\nk=private\n");
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

  // A link (relative, into another folder) stays a link; its target changes.
  fs::create_directories(dir_ / "real");
  const fs::path target = dir_ / "real" / "settings.ini";
  std::ofstream(target, std::ios::binary) << "[A]\nk=v\n";
  const fs::path link = dir_ / "linked.ini";
  fs::create_symlink(fs::path("real") / "settings.ini", link);
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "through", link.string().c_str()));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "[A]\nk=through\n");
  // A link to a file not made yet makes the file, not a plain file in its place.
  const fs::path dangling = dir_ / "dangling.ini";
  fs::create_symlink(dir_ / "real" / "later.ini", dangling);
  ASSERT_TRUE(WritePrivateProfileStringA("B", "x", "1", dangling.string().c_str()));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadFile(dir_ / "real" / "later.ini"), "[B]\r\nx=1\r\n");
  // No temporary file is left in either folder.
  for (const fs::path& folder : {dir_, dir_ / "real"})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// What was read is used again while the file stays as it was; a file that
// has been still for a while and then changes (in place with the same size,
// replaced by another file of the same size, removed, or changed as soon as
// it was written) is read anew at the next call.
TEST_F(ProfileTest, SeesChangesMadeOutsideTheProgram) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    const char* after;
  };
  const Case cases[] = {
      {"in-place.ini", [](const std::string& f) { std::ofstream(f, std::ios::binary) << "[A]\nk=2\n"; }, "2"},
      {"replaced.ini",
       [](const std::string& f) {
         std::ofstream(f + ".new", std::ios::binary) << "[A]\nk=3\n";
         fs::rename(f + ".new", f);
       },
       "3"},
      {"removed.ini", [](const std::string& f) { fs::remove(f); }, "?"},
  };
  auto get = [](const std::string& f) {
    char buf[16];
    GetPrivateProfileStringA("A", "k", "?", buf, sizeof buf, f.c_str());
    return std::string(buf);
  };
  // Each file's modification time is an hour back, so a change shows in its
  // times however coarse the file system's clock is.
  for (const Case& c : cases) {
    std::ofstream(dir_ / c.name, std::ios::binary) << "[A]\nk=1\n";
    fs::last_write_time(dir_ / c.name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // The cache's clock runs past the few seconds in which a file's times may
  // not yet tell a change.
  platform::SetProfileClock([] { return std::time(nullptr) + 10; });
  for (const Case& c : cases) {
    const std::string f = (dir_ / c.name).string();
    EXPECT_EQ(get(f), "1") << c.name;
    EXPECT_EQ(get(f), "1") << c.name;
    c.change(f);
    EXPECT_EQ(get(f), c.after) << c.name;
  }
  platform::SetProfileClock(nullptr);
  // Changed again at once, by this program and then by hand.
  const std::string f = (dir_ / "in-place.ini").string();
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "4", f.c_str()));
  EXPECT_EQ(get(f), "4");
  std::ofstream(f, std::ios::binary) << "[A]\nk=5\n";
  EXPECT_EQ(get(f), "5");
  std::ofstream(f, std::ios::binary) << "[A]\nk=6\n";
  EXPECT_EQ(get(f), "6");
}

class RegistryTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    store_ = (dir_ / "registry.txt").string();
    platform::SetRegistryFile(store_.c_str());
  }
  void TearDown() override { platform::SetRegistryFile(""); }
  std::string store_;
};

TEST_F(RegistryTest, KeysAndValuesPersist) {
  HKEY k;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Halvex\\Vennora\\7.1", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  const char dir[] = "/data/\"quoted\"\\dir";
  ASSERT_EQ(RegSetValueExA(k, "LOCALINI", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir), sizeof dir), ERROR_SUCCESS);
  DWORD v = 42;
  ASSERT_EQ(RegSetValueExA(k, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  RegCloseKey(k);

  platform::SetRegistryFile(store_.c_str());  // read everything back from the file
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\HALVEX\\vennora\\7.1", 0, KEY_READ, &k), ERROR_SUCCESS);
  char buf[64];
  DWORD cb = sizeof buf, type = 0;
  ASSERT_EQ(RegQueryValueExA(k, "localini", nullptr, &type, reinterpret_cast<BYTE*>(buf), &cb), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_STREQ(buf, dir);
  cb = 2;
  EXPECT_EQ(RegQueryValueExA(k, "LOCALINI", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb), ERROR_MORE_DATA);
  DWORD got = 0;
  cb = 4;
  ASSERT_EQ(RegQueryValueExA(k, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&got), &cb), ERROR_SUCCESS);
  EXPECT_EQ(got, 42u);
  EXPECT_EQ(RegSetValueExA(k, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED)
      << "opened for reading";
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvex", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

// The store is rewritten keeping its permissions (a private store stays
// private); one no one may write is left as it is and the change refused.
TEST_F(RegistryTest, RewritesKeepTheStoresPermissions) {
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Kept", REG_SZ, "1", 0), ERROR_SUCCESS);
  fs::permissions(store_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Kept", REG_SZ, "2", 0), ERROR_SUCCESS);
  EXPECT_EQ(fs::status(store_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(store_, fs::perms::owner_read, fs::perm_options::replace);
  const std::string before = ReadFile(store_);
  EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Kept", REG_SZ, "3", 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadFile(store_), before);
  fs::permissions(store_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

TEST_F(RegistryTest, DeleteOnlyKeysWithoutSubkeys) {
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Abc.File\\shell\\open", REG_SZ, "Open", 0), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Abc.File"), ERROR_ACCESS_DENIED);
  char buf[16];
  LONG cb = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Abc.File\\shell\\open", buf, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "Open");
  cb = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Abc.File", buf, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "") << "a key without a default value reads as the empty text";
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Abc.File\\shell\\open"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Abc.File\\shell"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Abc.File"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Abc.File"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
