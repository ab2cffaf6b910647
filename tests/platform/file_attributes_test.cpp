#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/winbase.h"

namespace fs = std::filesystem;

namespace {

// A file no one may write reads as read-only, whoever asks (the superuser
// too, whom the system lets write it all the same); a writable one does not.
TEST(FileAttributes, ReadOnlyFollowsThePermissionBits) {
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  const fs::path dir = fs::path(tmp ? tmp : "/tmp/vennora-test") / "file_attributes";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "data.knb").string();
  std::ofstream(file) << "x";
  struct Case {
    mode_t mode;
    bool readOnly;
  } cases[] = {{0644, false}, {0600, false}, {0444, true}, {0400, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    const DWORD a = GetFileAttributesA(file.c_str());
    EXPECT_EQ((a & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly) << std::oct << c.mode;
    EXPECT_EQ(a == FILE_ATTRIBUTE_NORMAL, !c.readOnly) << std::oct << c.mode;
  }
  EXPECT_EQ(GetFileAttributesA(dir.string().c_str()), FILE_ATTRIBUTE_DIRECTORY);
  fs::remove_all(dir);
}

}  // namespace
