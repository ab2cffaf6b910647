// The macro dialogs driven as a user would through the UI driver: the Macros
// dialog's results (run, edit, create, record), its list of two notebooks'
// macros, delete, rename through Options, the name length limit; Macro
// Options' binding; Add Procedure's refusals and the text it makes.
#include <gtest/gtest.h>

#include <filesystem>

#include "forwarding_storage.h"
#include "foundation/Settings.h"
#include "macro/KMacroDialogs.h"
#include "macro/KMacroDocItem.h"
#include "macro/MacroCommands.h"
#include "macro/MacroRun.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KRQVNotebookDoc.h"
#include "platform/core/uidriver.h"

namespace {

std::vector<std::string> ComboItems(HWND dialog, int id) {
  std::vector<std::string> out;
  const LRESULT n = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[256] = {};
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

std::string Text(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

class MacroDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMacroItems();
    WriteIniInt("Macro Preferences", "RequireDefinitions", 1, 1);
    WriteIniString("Macro Preferences", "MacroDefaultNotebook", "");
    for (KNotebookDoc* d : {&first_, &second_}) {
      d->m_bAutoDelete = FALSE;
      ASSERT_TRUE(d->OnNewDocument());
    }
    first_.SetTitle("First");
    second_.SetTitle("Second");
    MacroUiHooks() = MacroUi{};
    MacroUiHooks().notebooks = [this] { return std::vector<KNotebookDoc*>{&first_, &second_}; };
  }
  void TearDown() override {
    MacroUiHooks() = MacroUi{};
    KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
  }
  KNBDirectoryEntry* AddMacro(KNotebookDoc& doc, const char* name, const char* description = "") {
    KMacroDocItem* item = CreateMacroItem(&doc, name);
    EXPECT_TRUE(item);
    if (!item) return nullptr;
    EXPECT_EQ(item->Close(TRUE), 6);
    KNBDirectoryEntry* entry = doc.FindEntry(name);
    if (entry && *description) entry->GetSummaryInfo()->m_strDescription = description;
    return entry;
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  KRQVNotebookDoc first_, second_;
};

TEST_F(MacroDialogsTest, RunEditAndRecordEndWithTheirResults) {
  KNBDirectoryEntry* fill = AddMacro(first_, "Fill", "Fills the sheet");
  AddMacro(second_, "Other");
  struct Case {
    const char* action;
    int button;
    int result;
  } cases[] = {{"run", 1313, KMacrosDlg::kRun}, {"edit", 1314, KMacrosDlg::kEdit}, {"record", IDOK, KMacrosDlg::kRecordOver}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    ui_.Clear();
    std::string description;
    ui_.Dialog().Set(1316, "Fill").Call([&](HWND d) { description = Text(d, 1323); }).Press(c.button);
    KMacrosDlg dlg(nullptr);
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(description, "Fills the sheet");
    EXPECT_EQ(dlg.m_pSelectedEntry, fill);
    EXPECT_EQ(dlg.m_pNotebook, &first_);
    EXPECT_EQ(MacroUiHooks().lastUsedMacro, fill);
    if (c.button == IDOK) {
      // Recording over a macro asks first.
      ASSERT_EQ(ui_.boxes().size(), 1u);
      EXPECT_EQ(ui_.boxes()[0].text,
                "This action will overwrite the content of the 'Fill' macro.  Are you certain you want to overwrite "
                "this macro?");
    }
  }
  // The last used macro is where the dialog starts; a new name records a new macro.
  ui_.Clear();
  std::string started;
  ui_.Dialog().Call([&](HWND d) { started = Text(d, 1316); }).Set(1316, "Brand new").Press(IDOK);
  KMacrosDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), KMacrosDlg::kRecordNew);
  EXPECT_EQ(started, "Fill");
  EXPECT_EQ(dlg.m_strName, "Brand new");
  EXPECT_FALSE(dlg.m_pSelectedEntry);
}

TEST_F(MacroDialogsTest, ListsBothNotebooksAndToldApartByNotebook) {
  AddMacro(first_, "Test");
  AddMacro(second_, "Test");
  AddMacro(second_, "Solo");
  // A name in other scripts has a storage name that is not ASCII.
  KNBDirectoryEntry* foreign = AddMacro(second_, "Größe 日本 😀");
  std::vector<std::string> names, sources;
  ui_.Dialog().Call([&](HWND d) {
    names = ComboItems(d, 1316);
    sources = ComboItems(d, 1324);
  });
  KMacrosDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Größe 日本 😀", "Solo", "Test  (" + first_.GetNotebookName() + ")",
                                             "Test  (Second)"}));
  ASSERT_TRUE(foreign);
  EXPECT_TRUE(foreign->m_bStorageValid);
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources.back(), " All Active Notebooks");

  // Choosing one notebook lists only its macros.
  ui_.Dialog().Set(1324, "First").Call([&](HWND d) { names = ComboItems(d, 1316); });
  KMacrosDlg one(nullptr);
  one.DoModal();
  EXPECT_EQ(names, (std::vector<std::string>{"Test"}));
}

TEST_F(MacroDialogsTest, ANewNameTurnsEditIntoCreate) {
  AddMacro(first_, "Fill");
  WriteIniString("Macro Preferences", "MacroDefaultNotebook", "First");
  std::string edit;
  bool run = true, options = true, del = true;
  LRESULT def = 0;
  ui_.Dialog()
      .Set(1316, "Fresh")
      .Call([&](HWND d) {
        edit = Text(d, 1314);
        run = Enabled(d, 1313);
        options = Enabled(d, 1315);
        del = Enabled(d, 1321);
        def = LOWORD(SendMessageA(d, DM_GETDEFID, 0, 0));
      })
      .Press(1314);
  std::string caption, savedIn;
  ui_.Dialog("Create Macro").Call([&](HWND d) {
    char text[64] = {};
    GetWindowTextA(d, text, sizeof text);
    caption = text;
    savedIn = Text(d, 1332);
  }).Set(1341, "&Tools").Press(IDOK);
  KMacrosDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), KMacrosDlg::kCreate);
  EXPECT_EQ(edit, "&Create");
  EXPECT_FALSE(run || options || del);
  EXPECT_EQ(def, IDOK);
  EXPECT_EQ(caption, "Create Macro");
  EXPECT_EQ(savedIn, "First");
  EXPECT_EQ(dlg.m_strName, "Fresh");
  EXPECT_EQ(dlg.m_strSource, "First");
  EXPECT_EQ(dlg.m_strDescription, "Vennora macro script");
  EXPECT_EQ(dlg.m_strBinding, "Fresh{{{off}}}&Tools");
}

TEST_F(MacroDialogsTest, DeleteRemovesTheMacroAndPreselectedCannotBeDeleted) {
  KNBDirectoryEntry* gone = AddMacro(first_, "Gone");
  gone->m_strMacroMenuText = "Gone{{{on}}}&Special";
  KNBDirectoryEntry* kept = AddMacro(first_, "Kept");
  std::vector<KNBDirectoryEntry*> removed;
  MacroUiHooks().removeFromMenus = [&](KNBDirectoryEntry* e) { removed.push_back(e); };
  std::vector<std::string> after;
  std::string cancel;
  ui_.Answer(IDOK);
  ui_.Dialog().Set(1316, "Gone").Press(1321).Call([&](HWND d) {
    after = ComboItems(d, 1316);
    cancel = Text(d, 2);
  });
  KMacrosDlg dlg(nullptr);
  dlg.DoModal();
  EXPECT_EQ(after, (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(cancel, "&Close");
  EXPECT_FALSE(first_.FindEntry("Gone"));
  EXPECT_EQ(removed, (std::vector<KNBDirectoryEntry*>{gone}));
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Are you certain you want to delete this entry?");

  // Opened from the browser on a macro: that macro is chosen and Delete is off.
  bool deletable = true;
  std::string chosen;
  ui_.Dialog().Call([&](HWND d) {
    deletable = Enabled(d, 1321);
    chosen = Text(d, 1316);
  });
  KMacrosDlg pre(kept);
  pre.DoModal();
  EXPECT_FALSE(deletable);
  EXPECT_EQ(chosen, "Kept");
}

// A macro that is running (paused in its window) refuses to close: Delete
// then keeps it, its item and its storage, its place on the menus and as
// the last used macro.
TEST_F(MacroDialogsTest, DeleteKeepsARunningMacro) {
  KNBDirectoryEntry* entry = AddMacro(first_, "Busy");
  ASSERT_TRUE(entry);
  entry->m_strMacroMenuText = "Busy{{{on}}}&Special";
  MacroUiHooks().lastUsedMacro = entry;
  std::vector<KNBDirectoryEntry*> removed;
  MacroUiHooks().removeFromMenus = [&](KNBDirectoryEntry* e) { removed.push_back(e); };
  KMacroDocItem* item = OpenMacroItem(&first_, "Busy");
  ASSERT_TRUE(item);
  item->m_bRunning = TRUE;
  std::vector<std::string> after;
  ui_.Answer(IDOK);
  ui_.Answer(IDOK);
  ui_.Dialog().Set(1316, "Busy").Press(1321).Call([&](HWND d) { after = ComboItems(d, 1316); });
  KMacrosDlg dlg(nullptr);
  dlg.DoModal();
  EXPECT_EQ(after, (std::vector<std::string>{"Busy"}));
  EXPECT_TRUE(first_.FindEntry("Busy"));
  EXPECT_EQ(first_.FindItem("Busy"), item);
  ASSERT_EQ(ui_.boxes().size(), 2u);
  EXPECT_EQ(ui_.boxes()[1].text, "Please stop the running macro before closing its notebook.");
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(MacroUiHooks().lastUsedMacro, entry);
  item->m_bRunning = FALSE;
  EXPECT_EQ(item->Close(FALSE), 6);
}

TEST_F(MacroDialogsTest, OptionsRenameDescribeAndBind) {
  KNBDirectoryEntry* entry = AddMacro(first_, "Old", "before");
  entry->m_strMacroMenuText = "Old{{{off}}}M&acros";
  int rebuilt = 0;
  MacroUiHooks().updateDynamicMenus = [&] { ++rebuilt; };
  std::string savedIn;
  bool savedInEnabled = true;
  ui_.Dialog().Set(1316, "Old").Press(1315).Press(IDCANCEL);
  ui_.Dialog("Macro Options")
      .Call([&](HWND d) {
        savedIn = Text(d, 1332);
        savedInEnabled = Enabled(d, 1332);
      })
      .Set(1328, "New")
      .Set(1323, "after")
      .Check(1330, true)
      .Press(IDOK);
  KMacrosDlg dlg(nullptr);
  dlg.DoModal();
  EXPECT_EQ(savedIn, "First");
  EXPECT_FALSE(savedInEnabled);
  EXPECT_EQ(entry->m_strName, "New");
  EXPECT_EQ(entry->GetSummaryInfo()->m_strDescription, "after");
  EXPECT_EQ(entry->m_strMacroMenuText, "Old{{{on}}}M&acros");
  EXPECT_EQ(rebuilt, 1);
}

// A description the macro's storage cannot take (the disk is full) is told,
// from Options as from a new macro; the macro keeps it, and the program goes
// on.
TEST_F(MacroDialogsTest, ADescriptionThatCannotBeWrittenIsTold) {
  KNBDirectoryEntry* entry = AddMacro(first_, "Old", "before");
  for (const char* way : {"Options", "new macro"}) {
    SCOPED_TRACE(way);
    storage_test::ScopedRootStorage full(first_, new storage_test::FullDiskRoot(first_.GetRootStorage()));
    ui_.Clear();
    if (std::string(way) == "Options") {
      ui_.Dialog().Set(1316, "Old").Press(1315).Press(IDCANCEL);
      ui_.Dialog("Macro Options").Set(1323, "after").Press(IDOK);
      KMacrosDlg dlg(nullptr);
      EXPECT_NO_THROW(dlg.DoModal());
      EXPECT_EQ(entry->GetSummaryInfo()->m_strDescription, "after");
    } else {
      bool created = false;
      EXPECT_NO_THROW(created = CreateMacroInNotebook("Fresh", "First", "", "new"));
      EXPECT_TRUE(created);
      KNBDirectoryEntry* made = first_.FindEntry("Fresh");
      ASSERT_TRUE(made && made->GetSummaryInfo());
      EXPECT_EQ(made->GetSummaryInfo()->m_strDescription, "new");
    }
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_NE(ui_.boxes()[0].text.find("The disk is full."), std::string::npos) << ui_.boxes()[0].text;
  }
}

// Typing into the name box as a user does: with nothing chosen the default
// description shows; an existing macro's name shows its description, a
// further letter (a new name) takes it away again.
TEST_F(MacroDialogsTest, TypingAMacroNameShowsItsDescription) {
  AddMacro(first_, "Fill", "Fills the sheet");
  std::vector<std::string> seen;
  ui_.Dialog()
      .Call([&](HWND d) {
        seen.push_back(Text(d, 1316) + ":" + Text(d, 1323));
        HWND field = GetDlgItem(GetDlgItem(d, 1316), 1001);
        for (char c : std::string("Fillx")) {
          SendMessageA(field, WM_CHAR, static_cast<WPARAM>(c), 0);
          if (c == 'l' || c == 'x') seen.push_back(Text(d, 1316) + ":" + Text(d, 1323) + ":" + Text(d, 1314));
        }
      })
      .Press(IDCANCEL);
  KMacrosDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(seen, (std::vector<std::string>{":Vennora macro script", "Fil::&Create", "Fill:Fills the sheet:&Edit",
                                            "Fillx::&Create"}));
}

TEST_F(MacroDialogsTest, NameTooLongAndNothingToRun) {
  AddMacro(first_, "Fill");
  ui_.Dialog()
      .Set(1316, std::string(101, 'x'))
      .Call([](HWND d) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(1316, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, 1316))); })
      .Press(IDCANCEL);
  KMacrosDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "The name you entered is too long. The maximum length is 100.");
  // No macros at all: "<none>" and every action but Record is off.
  KNotebookDoc* none[] = {&second_};
  MacroUiHooks().notebooks = [&] { return std::vector<KNotebookDoc*>(std::begin(none), std::end(none)); };
  std::vector<std::string> names;
  bool any = true;
  ui_.Dialog().Call([&](HWND d) {
    names = ComboItems(d, 1316);
    any = Enabled(d, 1313) || Enabled(d, 1314) || Enabled(d, 1315) || Enabled(d, 1321);
  });
  KMacrosDlg empty(nullptr);
  empty.DoModal();
  EXPECT_EQ(names, (std::vector<std::string>{"<none>"}));
  EXPECT_FALSE(any);
}

TEST_F(MacroDialogsTest, MacroOptionsBuildsTheBinding) {
  struct Case {
    int mode;
    const char* binding;
    const char* command;  // typed over the parsed one (null: keep)
    const char* menu;     // typed (null: keep)
    bool checked;         // the check box as the dialog opened
    const char* result;
  } cases[] = {
      {KMacroOptions::kExisting, "Plain", nullptr, nullptr, true, "Plain{{{on}}}"},
      {KMacroOptions::kNewName, "Plain", nullptr, "M&acros", false, "Plain{{{off}}}M&acros"},
      {KMacroOptions::kExisting, "Cmd{{{on}}}&Tools", "", nullptr, true, "{{{off}}}&Tools"},
      {KMacroOptions::kExisting, "Cmd{{{on}}}", "", "", true, ""},
      {KMacroOptions::kExisting, "Cmd{{{off}}}&Tools", nullptr, nullptr, false, "Cmd{{{off}}}&Tools"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binding);
    bool checked = !c.checked;
    auto& script = ui_.Dialog().Call([&](HWND d) { checked = IsDlgButtonChecked(d, 1330) == BST_CHECKED; });
    if (c.command) script.Set(1214, c.command);
    if (c.menu) script.Set(1341, c.menu);
    script.Press(IDOK);
    KMacroOptions dlg(c.mode);
    dlg.m_strName = "Name";
    dlg.m_strSavedIn = "First";
    dlg.m_strBinding = c.binding;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(dlg.m_strCommand, c.result);
  }
}

// A recording stored without a notebook named goes to one the user keeps,
// not to the program's hidden graph gallery, page templates or equation library.
TEST_F(MacroDialogsTest, SavedInListsNoSpecialNotebooks) {
  KRQVNotebookDoc gallery, templates, library;
  const char* paths[] = {"/tmp/GALLERY.KGG", "/tmp/Templates.knt", "/tmp/Equations.KFL"};
  KRQVNotebookDoc* specials[] = {&gallery, &templates, &library};
  for (int i = 0; i < 3; ++i) {
    specials[i]->m_bAutoDelete = FALSE;
    ASSERT_TRUE(specials[i]->OnNewDocument());
    specials[i]->SetPathName(paths[i], FALSE);
  }
  MacroUiHooks().notebooks = [&] { return std::vector<KNotebookDoc*>{&gallery, &templates, &library, &first_}; };
  std::vector<std::string> listed;
  ui_.Dialog("Macro Options").Call([&](HWND d) { listed = ComboItems(d, 1332); }).Press(IDOK);
  KMacroOptions dlg(KMacroOptions::kRecordNew);
  dlg.m_strName = "Recorded";
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(listed, std::vector<std::string>{"First"});
  EXPECT_EQ(dlg.m_strSavedIn, "First");
}

// The add-on module's notebook is known by its file also when its setting
// names it through a link: its macros are not listed, and browsing to it is
// refused.
TEST_F(MacroDialogsTest, TheAddOnNotebookIsHiddenWhateverItsSettingSpells) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "macro_dialogs_addon";
  fs::remove_all(folder);
  fs::create_directories(folder / "real");
  fs::create_directory_symlink(folder / "real", folder / "link");
  const std::string file = (folder / "real" / "ADDON.KNB").string();
  second_.SetPathName(file.c_str(), FALSE);
  AddMacro(first_, "Mine");
  AddMacro(second_, "Hidden");
  const std::string setting = (folder / "link" / "ADDON.KNB").string();
  MacroUiHooks().addOnNotebookPath = [&] { return setting; };
  std::vector<std::string> names;
  ui_.Dialog().Call([&](HWND d) { names = ComboItems(d, 1316); }).Press(2204);
  ui_.CommonDialog("open", {{"file", file}});
  KMacrosDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(names, std::vector<std::string>{"Mine"});
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, setting + " is inaccessible.");
  fs::remove_all(folder);
}

TEST_F(MacroDialogsTest, MacroOptionsRefusals) {
  AddMacro(first_, "Taken");
  struct Case {
    int mode;
    const char* name;
    const char* menu;
    int answer;  // for a question
    const char* box;
    bool ended;
  } cases[] = {
      {KMacroOptions::kExisting, "Fill", "&Window", 0, "This menu is a system menu.  Please select another menu for your macro.", false},
      {KMacroOptions::kExisting, "Fill", "PlotHelp", 0, "This menu name is used internally.  Please select another menu for your macro.", false},
      {KMacroOptions::kExisting, "Fill", "&window", 0, nullptr, true},
      {KMacroOptions::kExisting, "Bad!", "", 0, "Macro name cannot contain an exclamation mark (!).", false},
      {KMacroOptions::kRecordNew, "taken", "", IDNO,
       "A macro with this name already exists in this notebook.  If you wish to replace the existing macro with the "
       "one you just recorded press Yes.  Press No to change the name and create a new macro.",
       false},
      {KMacroOptions::kRecordNew, "taken", "", IDYES, "A macro with this name", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.menu);
    ui_.Clear();
    if (c.answer) ui_.Answer(c.answer);
    ui_.Dialog()
        .Set(1328, c.name)
        .Set(1341, c.menu)
        .Call([](HWND d) {
          SetFocus(GetDlgItem(d, 1341));
          SetFocus(GetDlgItem(d, 1328));
        })
        .Press(IDOK);
    KMacroOptions dlg(c.mode);
    dlg.m_strSavedIn = "First";
    dlg.m_strBinding = "Cmd{{{on}}}";
    EXPECT_EQ(dlg.DoModal(), c.ended ? IDOK : IDCANCEL);
    if (!c.box) {
      EXPECT_TRUE(ui_.boxes().empty());
      continue;
    }
    ASSERT_FALSE(ui_.boxes().empty());
    EXPECT_EQ(ui_.boxes()[0].text.rfind(c.box, 0), 0u) << ui_.boxes()[0].text;
    if (c.answer == IDYES) { EXPECT_EQ(dlg.m_pExistingEntry, first_.FindEntry("Taken")); }
  }
}

// A refused menu name is told once each time the user leaves the field: the
// box taking the focus, and giving it back to the field, asks nothing more;
// neither does Cancel nor a window outside the dialog. Enter (OK without
// leaving the field) refuses too.
TEST_F(MacroDialogsTest, AMenuNameIsRefusedOnceEachTimeTheFieldIsLeft) {
  // As a box on the screen: it takes the focus while it is up.
  HWND focusAfterBox = nullptr;
  auto box = [&](const platform::MessageBoxRecord&) {
    HWND shown = CreateWindowExA(0, "STATIC", "box", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetFocus(shown);
    DestroyWindow(shown);
    return IDOK;
  };
  struct Case {
    const char* menu;
    int leaveTo;  // the control the focus goes to
    size_t boxes;
  } cases[] = {
      {"&Window", 1328, 1}, {"PlotStatHelp", 1214, 1}, {"&Window", IDCANCEL, 0}, {"&Window", 0, 0}, {"&Tools", 1328, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + std::to_string(c.leaveTo));
    ui_.Clear();
    for (int i = 0; i < 3; ++i) ui_.Answer(box);
    HWND focus = nullptr;
    ui_.Dialog()
        .Set(1341, c.menu)
        .Call([&](HWND d) {
          SetFocus(GetDlgItem(d, 1341));
          SetFocus(c.leaveTo ? GetDlgItem(d, c.leaveTo) : nullptr);
          focus = GetFocus();
          focusAfterBox = GetDlgItem(d, 1341);
        })
        .Press(IDCANCEL);
    KMacroOptions dlg(KMacroOptions::kExisting);
    dlg.m_strName = "Fill";
    dlg.m_strSavedIn = "First";
    dlg.DoModal();
    EXPECT_EQ(ui_.boxes().size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(focus, focusAfterBox);
    }
  }
  // Enter in the field: OK refuses the name and the dialog stays.
  ui_.Clear();
  for (int i = 0; i < 3; ++i) ui_.Answer(box);
  HWND focus = nullptr, field = nullptr;
  ui_.Dialog()
      .Set(1341, "&Window")
      .Call([](HWND d) { SetFocus(GetDlgItem(d, 1341)); })
      .Press(IDOK)
      .Call([&](HWND d) {
        focus = GetFocus();
        field = GetDlgItem(d, 1341);
      })
      .Set(1341, "&Tools")
      .Press(IDOK);
  KMacroOptions dlg(KMacroOptions::kExisting);
  dlg.m_strName = "Fill";
  dlg.m_strSavedIn = "First";
  dlg.m_strBinding = "Fill{{{on}}}";
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "This menu is a system menu.  Please select another menu for your macro.");
  EXPECT_EQ(focus, field);
  EXPECT_EQ(dlg.m_strCommand, "Fill{{{on}}}&Tools");
}

TEST_F(MacroDialogsTest, AddProcedureChecksTheNameAndMakesTheText) {
  const struct {
    const char* name;
    const char* box;
  } refused[] = {{"", "You must enter a procedure name."},
                 {"two words", "Invalid procedure name."},
                 {"f(x)", "Invalid procedure name."},
                 {"9lives", "Procedure names must begin with a letter."}};
  for (const auto& c : refused) {
    ui_.Clear();
    ui_.Dialog().Set(2208, c.name).Press(IDOK).Press(IDCANCEL);
    KMacroNewProc dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.name;
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].text, c.box);
  }
  ui_.Dialog().Set(2208, "Area").Set(2209, "Property").Set(2210, "Private").Press(IDOK);
  KMacroNewProc dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(NewProcedureText(dlg.m_strType, dlg.m_strScope, dlg.m_strName),
            "Private Property Get Area() As Variant\r\n\r\nEnd Property\r\n"
            "Private Property Let Area(ByVal vNewValue As Variant)\r\n\r\nEnd Property");
  EXPECT_EQ(NewProcedureText("Function", "Public", "F"), "Public Function F()\r\n\r\nEnd Function");
}

}  // namespace

namespace {

TEST_F(MacroDialogsTest, ARecordingIsStoredAsChosenInMacroOptions) {
  // A new macro: name, description and binding from the dialog.
  ui_.Dialog("Macro Options")
      .Set(1328, "Recorded")
      .Set(1323, "Made by hand")
      .Set(1214, "Do it")
      .Check(1330, true)
      .Set(1341, "&Tools")
      .Press(IDOK);
  ASSERT_TRUE(SaveRecordingAsMacro("Answer = 1\r\n", false, &first_, ""));
  KNBDirectoryEntry* entry = first_.FindEntry("Recorded");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->m_strMacroMenuText, "Do it{{{on}}}&Tools");
  EXPECT_EQ(entry->GetSummaryInfo()->m_strDescription, "Made by hand");
  EXPECT_FALSE(first_.FindItem("Recorded"));
  KMacroDocItem* item = OpenMacroItem(&first_, "Recorded");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetText(), KMacroDocItem::RecordedMacroText("Answer = 1\r\n"));
  item->Close(FALSE);

  // Over an existing macro of the typed name, after Yes: the same entry,
  // renamed as typed.
  ui_.Answer(IDYES);
  ui_.Dialog("Macro Options").Set(1328, "recorded").Press(IDOK);
  ASSERT_TRUE(SaveRecordingAsMacro("Answer = 2\r\n", false, &first_, "ignored"));
  EXPECT_EQ(first_.FindEntry("recorded"), entry);
  item = OpenMacroItem(&first_, "recorded");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetText(), KMacroDocItem::RecordedMacroText("Answer = 2\r\n"));
  item->Close(FALSE);

  // Cancel stores nothing.
  ui_.Dialog("Macro Options").Set(1328, "Never").Press(IDCANCEL);
  EXPECT_FALSE(SaveRecordingAsMacro("Answer = 3\r\n", false, &first_, ""));
  EXPECT_FALSE(first_.FindEntry("Never"));
}

// Recording over a macro that was deleted while the recording ran (the
// Macros dialog's Delete stays open to the user): the recording is stored as
// a new macro of that name; a macro made meanwhile keeps its own text. The
// recording starts with the chosen macro's own name, also when the list
// tells two apart by their notebooks.
TEST_F(MacroDialogsTest, ARecordingOverAMacroDeletedMeanwhileIsStoredAsNew) {
  AddMacro(first_, "Fill");
  AddMacro(second_, "Fill");
  std::string started;
  bool over = false;
  KNotebookDoc* notebook = nullptr;
  MacroCommandsHooks().startRecording = [&](const std::string& name, bool overMacro, KNotebookDoc* doc) {
    started = name;
    over = overMacro;
    notebook = doc;
  };
  ui_.Dialog().Set(1316, "Fill  (" + first_.GetNotebookName() + ")").Press(IDOK);
  ui_.Answer(IDOK);
  EXPECT_TRUE(DoMacrosDialog(nullptr));
  MacroCommandsHooks() = MacroCommandHooks{};
  EXPECT_EQ(started, "Fill");
  EXPECT_TRUE(over);
  ASSERT_EQ(notebook, &first_);

  first_.RemoveEntry(first_.FindEntry("Fill"), TRUE);  // gone for good
  KNBDirectoryEntry* other = AddMacro(first_, "Other");
  ASSERT_TRUE(other);
  KMacroDocItem* item = OpenMacroItem(&first_, "Other");
  ASSERT_TRUE(item);
  const std::string otherText = item->GetText();
  item->Close(FALSE);
  std::string name;
  ui_.Dialog("Macro Options").Call([&](HWND d) { name = Text(d, 1328); }).Press(IDOK);
  ASSERT_TRUE(SaveRecordingAsMacro("Answer = 5\r\n", over, notebook, started));
  EXPECT_EQ(name, "Fill");
  item = OpenMacroItem(&first_, "Other");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetText(), otherText);
  item->Close(FALSE);
  item = OpenMacroItem(&first_, "Fill");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetText(), KMacroDocItem::RecordedMacroText("Answer = 5\r\n"));
  item->Close(FALSE);
}

// Recording over a macro bound to a menu command shows the binding's menu in
// Macro Options, and OK keeps the command in that menu.
TEST_F(MacroDialogsTest, ARecordingOverAMacroKeepsItsMenuCommand) {
  KNBDirectoryEntry* fill = AddMacro(first_, "Fill");
  ASSERT_TRUE(fill);
  fill->m_strMacroMenuText = "Fill It{{{on}}}&Tools";
  std::string command, menu;
  ui_.Dialog("Macro Options")
      .Call([&](HWND d) {
        command = Text(d, 1214);
        menu = Text(d, 1341);
      })
      .Press(IDOK);
  ASSERT_TRUE(SaveRecordingAsMacro("Answer = 6\r\n", true, &first_, "Fill"));
  EXPECT_EQ(command, "Fill It");
  EXPECT_EQ(menu, "&Tools");
  EXPECT_EQ(first_.FindEntry("Fill")->m_strMacroMenuText, "Fill It{{{on}}}&Tools");
}

// A recording made with the Record command starts in the default macro
// library; when that notebook is not open, OK is refused (the recording
// would go nowhere) and the user chooses an open notebook instead.
TEST_F(MacroDialogsTest, ARecordingIsNeverStoredIntoANotebookThatIsNotOpen) {
  WriteIniString("Macro Preferences", "MacroDefaultNotebook", "/nowhere/Library.KNB");
  std::string savedIn;
  ui_.Dialog("Macro Options")
      .Call([&](HWND d) { savedIn = Text(d, 1332); })
      .Set(1328, "Kept")
      .Press(IDOK)
      .Set(1332, "Second")
      .Press(IDOK);
  ASSERT_TRUE(SaveRecordingAsMacro("Answer = 4\r\n", false, nullptr, ""));
  EXPECT_EQ(savedIn, "/nowhere/Library.KNB");
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text,
            "The 'Saved In' notebook is invalid.  Please select another notebook or visit Tools/Options/Macros to "
            "select a default macro library.");
  EXPECT_TRUE(second_.FindEntry("Kept"));
}

}  // namespace

namespace {

// Macro Options' check box shows its whole label beside its box, inside the
// Assign To group.
TEST_F(MacroDialogsTest, CommandNameLabelFitsItsCheckBox) {
  int room = 0, needed = 0;
  RECT check{}, group{};
  ui_.Dialog().Call([&](HWND d) {
    HWND box = GetDlgItem(d, 1330);
    RECT client{};
    GetClientRect(box, &client);
    room = client.right - client.left;
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, "Command name", 12, &size);
    needed = size.cx + 18;  // the box and the gap after it
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    GetWindowRect(box, &check);
    for (HWND w = GetWindow(d, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      char text[32] = "";
      GetWindowTextA(w, text, sizeof text);
      if (std::string(text) == "&Assign to") GetWindowRect(w, &group);
    }
  }).Press(IDCANCEL);
  KMacroOptions dlg(KMacroOptions::kCreate);
  dlg.m_strName = "Name";
  dlg.m_strSavedIn = "First";
  dlg.DoModal();
  EXPECT_GE(room, needed);
  EXPECT_LE(check.right, group.right);
}

}  // namespace
