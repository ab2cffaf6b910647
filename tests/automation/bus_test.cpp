// The automation objects on a private session bus (ctest runs this under
// dbus-run-session with VENNORA_BUS_TEST set; otherwise it is skipped): the
// Python example writes a column into the active notebook and saves it, and
// python3-olefile sees the saved item; calls with bad arguments and unknown
// members fail as D-Bus errors and change nothing.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "automation/AutomationBus.h"
#include "automation_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program while the bus is served; its exit code, or -1.
int RunServing(const std::vector<std::string>& argv, std::string* output) {
  std::string outFile = std::string(getenv("VENNORA_TEST_TMP") ? getenv("VENNORA_TEST_TMP") : "/tmp") + "/bus_out.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  for (int waited = 0; waited < 3000; ++waited) {
    pollfd p{AutomationBusFd(), POLLIN, 0};
    poll(&p, 1, 10);
    AutomationBusProcess();
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (output) {
        std::ifstream in(outFile);
        output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Python lines that reach the active notebook's first worksheet and its
// data table.
const std::string kActiveTable =
    "book = obj(app.ActiveDocument())\n"
    "items = obj(book.NotebookItems())\n"
    "sheet = obj(items.Item(2))\n"
    "table = obj(sheet.DataTable())\n";

class AutomationBus : public Automation {
 protected:
  void SetUp() override {
    if (!getenv("VENNORA_BUS_TEST")) GTEST_SKIP() << "run under dbus-run-session by ctest";
    if (std::system("/usr/bin/python3 -c 'import dbus, olefile' 2>/dev/null") != 0) GTEST_SKIP() << "python3-dbus missing";
    Automation::SetUp();
    std::string reason;
    ASSERT_TRUE(AutomationBusStart(&reason)) << reason;
  }
  void TearDown() override {
    if (!getenv("VENNORA_BUS_TEST") || IsSkipped()) return;
    AutomationBusStop();
    Automation::TearDown();
  }

  // A new notebook with a worksheet, made the active one.
  KNotebookDoc* ActiveNotebook(KDWDocItem** item = nullptr) {
    KNotebookDoc* doc = NewNotebook(item);
    app_->SetActiveDocument(doc);
    return doc;
  }

  // A python3 snippet with dbus imported and `call(path, member, *args)`.
  int Python(const std::string& code, std::string* output = nullptr) {
    std::string script =
        "import dbus, sys\n"
        "bus = dbus.SessionBus()\n"
        "def obj(path):\n"
        "    return dbus.Interface(bus.get_object('org.vennora.Vennora', path), 'org.vennora.Vennora.Object')\n"
        "app = obj('/org/vennora/Vennora/Application')\n" +
        code;
    return RunServing({"/usr/bin/python3", "-c", script}, output);
  }
};

TEST_F(AutomationBus, ThePythonExampleWritesAColumnAndSaves) {
  KNotebookDoc* doc = ActiveNotebook();
  const std::string folder = std::string(getenv("VENNORA_TEST_TMP") ? getenv("VENNORA_TEST_TMP") : "/tmp");
  const std::string saved = folder + "/from_python.KNB";
  fs::remove(saved);
  std::string output;
  ASSERT_EQ(RunServing({"/usr/bin/python3", VENNORA_EXAMPLES "/dbus/fill_column.py", saved}, &output), 0) << output;

  // The worksheet the client made, read back by dispatch id.
  Var items = Items(doc);
  Var sheet = Get(items.Disp(), 5, {T("From Python")});
  ASSERT_NE(sheet.Disp(), nullptr);
  Var table = Get(sheet.Disp(), 1001);
  Var data = Get(table.Disp(), 501, {L(0), L(0), L(0), L(9)});
  for (LONG row = 0; row < 10; ++row) {
    Var cell;
    VariantChangeType(&cell, &At(data, 0, row), 0, VT_R8);
    EXPECT_EQ(cell.dblVal, row * 0.5);
  }
  EXPECT_EQ(Get(table.Disp(), 506, {L(0)}).Text(), "halves");

  // The saved notebook holds the item's storage.
  ASSERT_TRUE(fs::exists(saved));
  // The saved notebook names the item in its directory and holds a
  // sub-storage for each of its two worksheets.
  const std::string check =
      "/usr/bin/python3 -c \"import olefile, sys; f = olefile.OleFileIO(sys.argv[1]); "
      "found = b'From Python' in f.openstream('KNBDirectory').read(); "
      "items = [e for e in f.listdir() if e[-1] == 'KNBContents']; "
      "sys.exit(0 if found and len(items) == 2 else 1)\" '" +
      saved + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

// A client's call comes on the bus's timer tick, which starts no idle pass;
// a message that does start one follows the call, so the command states,
// the temporary objects and the memory of what the call closed are seen to
// at once. Looking at the bus with no call posts nothing.
TEST_F(AutomationBus, ACallIsFollowedByAMessageThatStartsTheIdlePass) {
  ActiveNotebook();
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_NULL, WM_NULL, PM_REMOVE)) {
  }
  AutomationBusProcess();
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_NULL, WM_NULL, PM_REMOVE));
  ASSERT_EQ(Python("app.Name()\n"), 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_NULL, WM_NULL, PM_REMOVE));
  EXPECT_TRUE(app_->IsIdleMessage(&m));
}

TEST_F(AutomationBus, BadCallsAreDBusErrorsAndWriteNothing) {
  KDWDocItem* item = nullptr;
  ActiveNotebook(&item);
  std::string output;
  // Each line prints the D-Bus error's name and text, or "ok".
  const std::string script =
      kActiveTable +
      "def attempt(f):\n"
      "    try:\n"
      "        f()\n"
      "        print('ok')\n"
      "    except dbus.DBusException as e:\n"
      "        print(e.get_dbus_name(), '|', e.get_dbus_message())\n"
      "attempt(lambda: app.NoSuchMember())\n"
      "attempt(lambda: items.Item(1.5))\n"
      "attempt(lambda: table.PutData({'a': 1}, 0, 0))\n"
      "attempt(lambda: table.PutData([[1, 2], [3]], 0, 0))\n"
      "attempt(lambda: table.PutData([[[1]]], 0, 0))\n"
      "attempt(lambda: obj('/org/vennora/Vennora/object/999').Name())\n"
      "attempt(lambda: sheet.SetName())\n"
      "attempt(lambda: obj(items.Item(0)).Release())\n"
      "attempt(lambda: app.Name(1))\n"
      "attempt(lambda: table.PutData())\n"
      "attempt(lambda: table.GetData('a', 0, 0, 0))\n"
      "attempt(lambda: table.GetData(dbus.Int64(1 << 40), 0, 0, 0))\n"
      "print(app.Name(), len(obj(app.Notebooks())._NewEnum()))\n";
  ASSERT_EQ(Python(script, &output), 0) << output;
  EXPECT_EQ(output,
            "org.freedesktop.DBus.Error.UnknownMethod | No member NoSuchMember\n"
            "org.vennora.Vennora.Error | Only VT_EMPTY, VT_BSTR, VT_I2 and VT_I4 variants allowed\n"
            "org.freedesktop.DBus.Error.InvalidArgs | Dictionaries are not automation values\n"
            "org.freedesktop.DBus.Error.InvalidArgs | The rows of a two-dimensional array differ in length\n"
            "org.freedesktop.DBus.Error.InvalidArgs | Arrays nest at most two deep\n"
            "org.freedesktop.DBus.Error.UnknownObject | No object at /org/vennora/Vennora/object/999\n"
            "org.freedesktop.DBus.Error.InvalidArgs | SetName needs the value to set\n"
            "ok\n"
            "org.freedesktop.DBus.Error.InvalidArgs | Name: too many arguments (0x8002000E)\n"
            "org.freedesktop.DBus.Error.InvalidArgs | PutData: an argument it needs is missing (0x8002000F)\n"
            "org.freedesktop.DBus.Error.InvalidArgs | GetData: an argument is of a type it does not take (0x80020005)\n"
            "org.vennora.Vennora.Error | GetData: a value is out of range (0x8002000A)\n"
            "Vennora 1\n");
  KDataTable* table = dynamic_cast<KDWItemView*>(item->GetView())->GetDataTable();
  EXPECT_EQ(table->GetColumnLength(0), 0);
}

// An answer longer than one D-Bus array may be (64 MiB: here 4.2 million
// cells of 16 bytes each) is refused as an error; sent, it made the bus drop
// the program, which no client could reach again.
TEST_F(AutomationBus, AnAnswerTooLongForTheBusIsAnError) {
  ActiveNotebook();
  std::string output;
  const std::string script =
      kActiveTable +
      "try:\n"
      "    table.GetData(0, 0, 0, 4200000 - 1)\n"
      "except dbus.DBusException as e:\n"
      "    print(e.get_dbus_name(), '|', e.get_dbus_message())\n"
      "print(len(table.GetData(0, 0, 0, 9)[0]), app.Name())\n";
  ASSERT_EQ(Python(script, &output), 0) << output;
  EXPECT_EQ(output,
            "org.vennora.Vennora.Error | The answer is longer than a D-Bus message may be; ask for fewer cells at a "
            "time\n"
            "10 Vennora\n");
}

// Named arguments in a closing dictionary; Invoke gives back what a member
// wrote into its arguments; the objects a client got go when it leaves.
TEST_F(AutomationBus, NamedAndWrittenArgumentsAndClientsLeaving) {
  KDWDocItem* item = nullptr;
  ActiveNotebook(&item);
  std::string output;
  const std::string script =
      kActiveTable +
      "table.PutData([[1.5, 2.5, 3.5]], 0, 0)\n"
      "print([float(x) for x in table.GetData(0, 1, {'Right': 0, 'bottom': 2})[0]])\n"
      "print([float(x) for x in table.GetData({'Top': 0, 'Left': 0, 'Right': 0, 'Bottom': 0})[0]])\n"
      "result, after = table.Invoke('GetMaxUsedSize', [0, 0], {})\n"
      "print(int(after[0]), int(after[1]))\n"
      "try:\n"
      "    table.GetData(0, 0, {'Depth': 1})\n"
      "except dbus.DBusException as e:\n"
      "    print(e.get_dbus_name(), '|', e.get_dbus_message())\n";
  ASSERT_EQ(Python(script, &output), 0) << output;
  EXPECT_EQ(output,
            "[2.5, 3.5]\n"
            "[1.5]\n"
            "1 3\n"
            "org.freedesktop.DBus.Error.InvalidArgs | GetData has no argument named Depth\n");
  // The client has left: once the bus says so, nothing is held for it.
  for (int i = 0; i < 300 && AutomationBusHeldObjects() > 0; ++i) {
    pollfd p{AutomationBusFd(), POLLIN, 0};
    poll(&p, 1, 10);
    AutomationBusProcess();
  }
  EXPECT_EQ(AutomationBusHeldObjects(), 0u);
}

}  // namespace
