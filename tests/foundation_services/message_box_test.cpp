/*
 * Drives ShowMessageBox, with its prompt level, string modules and help topic, and the box a
 * KError raises, through a scripted UI driver that records boxes and beeps. The fixture builds two
 * string modules and makes one the default; a test then calls the foundation functions and reads
 * the driver's records. Prompt level, modules and help topic persist between calls, so a change
 * has to be put back by the test or by TearDown.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/FoundationStrings.h"
#include "foundation/KError.h"
#include "foundation/MessageBox.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = platform::CreateResourceModule("/opt/prog/Tool");
    platform::AddStrings(module_, {{100, "Delete %s?"}, {101, "Vennora"}});
    other_ = platform::CreateResourceModule("/opt/prog/Other");
    platform::AddStrings(other_, {{100, "Other module"}});
    previousLevel_ = SetPromptLevel(0);
    SetDefaultResources(module_);
  }
  // Both settings that may hold a module handle are cleared before the modules are destroyed, so
  // neither is left naming a dead handle for the next test.
  void TearDown() override {
    SetPromptLevel(previousLevel_);
    SetDefaultResources(nullptr);
    SetMessageBoxResources(nullptr);
    platform::DestroyResourceModule(module_);
    platform::DestroyResourceModule(other_);
  }
  static LPCSTR Id(UINT id) { return MAKEINTRESOURCEA(id); }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  HINSTANCE module_ = nullptr, other_ = nullptr;
  UINT previousLevel_ = 0;
};

TEST_F(MessageBoxTest, PromptLevels) {
  // Suppression starts strictly above the limit in the level word: kPromptNo100 shows the box at
  // level 100 and answers IDNO unseen at 101. kPromptAlways shows it even at 255, and a suppressed
  // box returns the answer its level word carries.
  struct {
    UINT promptLevel, levelWord;
    bool shown;
    int answer;
  } cases[] = {
      {101, kPromptNo100, false, IDNO},  {100, kPromptNo100, true, IDOK},   {200, kPromptYes100, false, IDYES},
      {200, kPromptAlways, true, IDOK},  {200, kPromptYes200, true, IDOK}, {100, kPromptOk64, false, IDOK},
      {255, kPromptAlways, true, IDOK},  {101, kPromptOk100, false, IDOK},
  };
  for (auto& c : cases) {
    ui_.Clear();
    SetPromptLevel(c.promptLevel);
    int answer = ShowMessageBox(nullptr, Id(101), c.levelWord, MB_OK | MB_ICONQUESTION, kHelpTopicKeep, "x");
    EXPECT_EQ(answer, c.answer) << c.promptLevel << " " << c.levelWord;
    EXPECT_EQ(ui_.boxes().size(), c.shown ? 1u : 0u) << c.promptLevel << " " << c.levelWord;
    EXPECT_EQ(ui_.beeps().size(), c.shown ? 1u : 0u) << "a suppressed box makes no sound";
  }
}

TEST_F(MessageBoxTest, StringIdsFormatsAndCaptions) {
  ui_.Answer(IDYES);
  EXPECT_EQ(ShowMessageBox(nullptr, Id(101), kPromptAlways, MB_YESNO, kHelpTopicKeep, Id(100), "Graph 1"), IDYES);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Delete Graph 1?");
  EXPECT_EQ(ui_.boxes()[0].caption, "Vennora");
  EXPECT_TRUE(ui_.beeps().empty()) << "no icon, no sound";

  ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK, kHelpTopicKeep, "%d%%", 50);
  EXPECT_EQ(ui_.boxes()[1].caption, platform::kDefaultMessageBoxCaption);
  EXPECT_EQ(ui_.boxes()[1].text, "50%");

  char expected[64];
  // The missing-string text contains the module handle, which can differ between runs, so the
  // expected text is built here; id 999 prints as 0x3e7.
  wsprintfA(expected, "<<No Resource 0x%x,0x%x>>", static_cast<unsigned>(reinterpret_cast<uintptr_t>(module_)), 999);
  ShowMessageBox(nullptr, "Caption", kPromptAlways, MB_OK, kHelpTopicKeep, Id(999));
  EXPECT_EQ(ui_.boxes()[2].text, expected);

  SetDefaultResources(nullptr);
  ShowMessageBox(nullptr, Id(0), kPromptAlways, MB_OK, kHelpTopicKeep, Id(0x2a));
  EXPECT_EQ(ui_.boxes()[3].text, "<<No Resource 0x0,0x2a>>");
  EXPECT_EQ(ui_.boxes()[3].caption, platform::kDefaultMessageBoxCaption) << "caption id 0 is no string id";
}

TEST_F(MessageBoxTest, OneShotModuleServesOneBoxEvenWhenSuppressed) {
  SetPromptLevel(200);
  SetMessageBoxResources(other_);
  EXPECT_EQ(ShowMessageBox(nullptr, nullptr, kPromptOk100, MB_OK, kHelpTopicKeep, Id(100), "a"), IDOK);
  SetMessageBoxResources(other_);
  ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK, kHelpTopicKeep, Id(100), "b");
  // No module is set just before this call, so "c" takes string 100 from module_. "a" was
  // suppressed, which leaves "b" and "c" as the two recorded boxes.
  ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK, kHelpTopicKeep, Id(100), "c");
  ASSERT_EQ(ui_.boxes().size(), 2u);
  EXPECT_EQ(ui_.boxes()[0].text, "Other module");
  EXPECT_EQ(ui_.boxes()[1].text, "Delete c?") << "back to the default module";
}

TEST_F(MessageBoxTest, HelpTopicWhileTheBoxIsUp) {
  SetHelpTopic(500);
  LONG seen = 0;
  // The callback runs while the box is up, so seen catches the temporary topic 60103; the check
  // after the call finds 500 restored.
  ui_.Answer([&](const platform::MessageBoxRecord&) {
    seen = GetHelpTopic();
    return IDOK;
  });
  ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK, 60103, "help");
  EXPECT_EQ(seen, 60103);
  EXPECT_EQ(GetHelpTopic(), 500);
  ui_.Answer([&](const platform::MessageBoxRecord&) {
    seen = GetHelpTopic();
    return IDOK;
  });
  ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK, kHelpTopicKeep, "keep");
  EXPECT_EQ(seen, 500);
  EXPECT_EQ(GetHelpTopic(), 500);
  EXPECT_EQ(SetHelpTopic(kHelpTopicKeep), 500);
  EXPECT_EQ(SetHelpTopic(0), 500);
}

TEST_F(MessageBoxTest, PromptLevelSetter) {
  SetPromptLevel(100);
  // The setter returns the previous level. 456 is 0x1C8, whose low byte 0xC8 is 200, and the UINT
  // form of -1 leaves that 200 in place.
  EXPECT_EQ(SetPromptLevel(456), 100u);
  EXPECT_EQ(SetPromptLevel(static_cast<UINT>(-1)), 200u) << "456 stores its low byte";
  EXPECT_EQ(SetPromptLevel(0xFFFF), 200u) << "all ones changes nothing";
}

TEST_F(MessageBoxTest, KErrorShowsAtOnceWhateverThePromptLevel) {
  HINSTANCE strings = platform::CreateResourceModule("/opt/prog/Tool");
  RegisterFoundationStrings(strings);
  SetErrorResources(strings);
  SetPromptLevel(255);
  KError error(kErrorMemory, __FILE__, __LINE__);
  EXPECT_EQ(error.code(), kErrorMemory);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text,
            "A memory-related error has occurred.  Close one or more applications and try again.");
  EXPECT_EQ(ui_.boxes()[0].style, MB_ICONWARNING | MB_OK);
  EXPECT_EQ(ui_.boxes()[0].caption, GetErrorCaption());
  // The error module is local to this test and TearDown does not clear it, so it is unset here
  // before its handle is destroyed.
  SetErrorResources(nullptr);
  platform::DestroyResourceModule(strings);
}

}  // namespace
