#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/winbase.h"

namespace fs = std::filesystem;

namespace {

// An empty folder of its own for a test, under the tests' scratch folder.
fs::path FreshFolder(const char* name) {
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  const fs::path dir = fs::path(tmp ? tmp : "/tmp/vennora-test") / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file no one may write reads as read-only, whoever asks (the superuser
// too, whom the system lets write it all the same); a writable one does not.
TEST(FileAttributes, ReadOnlyFollowsThePermissionBits) {
  const fs::path dir = FreshFolder("file_attributes");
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

// A whole file's new content replaces the old only once it is all written:
// a read-only file, a folder or a FIFO is left alone; a file keeps its
// permissions and a symbolic link stays, its target replaced (or made, when
// the link points at a file not there yet).
TEST(FileAttributes, ReplacedContentsKeepWhatCannotBeReplaced) {
  const fs::path dir = FreshFolder("replace_contents");
  const fs::path kept = dir / "kept.txt", readOnly = dir / "read-only.txt", fifo = dir / "fifo";
  std::ofstream(kept) << "old";
  std::ofstream(readOnly) << "old";
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink("kept.txt", dir / "link.txt");
  fs::create_symlink("made.txt", dir / "dangling.txt");
  struct Case {
    fs::path path;
    int error;
  } cases[] = {{readOnly, EACCES}, {dir, EISDIR}, {fifo, EACCES}, {dir / "missing" / "x.txt", ENOENT},
               {dir / "link.txt", 0}, {dir / "dangling.txt", 0}, {dir / "new.txt", 0}};
  for (const Case& c : cases) EXPECT_EQ(platform::ReplaceFileContents(c.path.c_str(), "new", 3), c.error) << c.path;
  EXPECT_EQ(ReadAll(readOnly), "old");
  EXPECT_EQ(ReadAll(kept), "new");
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
  EXPECT_EQ(ReadAll(dir / "made.txt"), "new");
  EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0640));
  EXPECT_EQ(ReadAll(dir / "new.txt"), "new");
  // Nothing else was left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 7);
  fs::remove_all(dir);
}

// A new file put in place of another has no name while it is written: a
// program killed part way leaves the old file and nothing beside it. One put
// in place replaces the old file whole.
TEST(FileAttributes, APendingFileLeavesNothingWhenTheProgramIsKilled) {
  const fs::path dir = FreshFolder("pending_file");
  const int probe = open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) GTEST_SKIP() << "the file system here has no files without a name";
  close(probe);
  const std::string target = (dir / "notebook.knb").string(), pattern = target + ".XXXXXX";
  std::ofstream(target) << "old";
  auto entries = [&] { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::PendingFile file(target, pattern);
    if (file.fd() < 0 || write(file.fd(), "half", 4) != 4) _exit(1);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(entries(), 1);
  {
    platform::PendingFile file(target, pattern);
    ASSERT_GE(file.fd(), 0);
    ASSERT_EQ(write(file.fd(), "new", 3), 3);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(file.PutInPlace(), 0);
  }
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(entries(), 1);
  fs::remove_all(dir);
}

}  // namespace
