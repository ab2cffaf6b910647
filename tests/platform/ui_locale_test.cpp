/*
 * Checks message boxes, locale settings and string resources with no user to answer. A scoped
 * object puts a scripted driver or a made-up locale in force until its block ends, and plain calls
 * such as MessageBoxA and GetProfileStringA then answer from it. Resource modules have no such
 * scope and are destroyed by hand.
 */
#include <gtest/gtest.h>

#include "platform/core/locale.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"

namespace {

TEST(UiDriver, ScriptedDriverRecordsAndAnswers) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  // Answers are used up in order: the first box gets IDNO, the second runs the function, which
  // finds the property and returns IDRETRY.
  ui.Answer(IDNO).Answer([](const platform::MessageBoxRecord& box) {
    return box.desktopProperties.count("shown") ? IDRETRY : IDABORT;
  });
  SetPropA(GetDesktopWindow(), "shown", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(MessageBoxA(nullptr, "Save?", "Vennora", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Again", nullptr, MB_ABORTRETRYIGNORE), IDRETRY);
  RemovePropA(GetDesktopWindow(), "shown");
  // Both answers are spent, so the style's default button decides: the third of Yes, No and
  // Cancel.
  EXPECT_EQ(MessageBoxA(nullptr, "Unscripted", "c", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  MessageBeep(MB_ICONWARNING);
  ASSERT_EQ(ui.boxes().size(), 3u);
  EXPECT_EQ(ui.boxes()[0].text, "Save?");
  EXPECT_EQ(ui.boxes()[0].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(ui.boxes()[1].caption, "Error") << "a null caption shows the default";
  EXPECT_EQ(ui.beeps(), std::vector<UINT>{MB_ICONWARNING});
}

TEST(UiDriver, DefaultAnswers) {
  struct {
    UINT style;
    int answer;
  } cases[] = {{MB_OK, IDOK},
               {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
               {MB_YESNO, IDYES},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_RETRYCANCEL, IDRETRY},
               {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE}};
  for (auto& c : cases) EXPECT_EQ(platform::DefaultMessageBoxAnswer(c.style), c.answer) << c.style;
}

TEST(Locale, CLocaleAndOverrides) {
  char buf[64];
  // The count takes in the closing null: 1 + 1.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, ".");
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buf, sizeof buf);
  EXPECT_STREQ(buf, "Monday");
  // A null buffer of size 0 asks for the room needed: December's 8 letters and the null make 9.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 11, nullptr, 0), 9);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 11, buf, 3), 0) << "buffer too small";

  platform::LocaleInfo de;
  de.decimalSeparator = ",";
  de.listSeparator = ";";
  de.dateOrder = 1;
  de.dateSeparator = ".";
  {
    platform::ScopedLocale scope(de);
    GetProfileStringA("intl", "sDecimal", ".", buf, sizeof buf);
    EXPECT_STREQ(buf, ",");
    GetProfileStringA("Intl", "SLIST", ".", buf, sizeof buf);
    EXPECT_STREQ(buf, ";");
    EXPECT_EQ(GetProfileIntA("Intl", "iDate", 0), 1u);
    // The fallback 5 differs from the expected 1, so the value must come from the locale.
    EXPECT_EQ(GetProfileIntA("Intl", "iLzero", 5), 1u);
    EXPECT_EQ(GetProfileIntA("Intl", "nothing", 5), 5u);
  }
  GetProfileStringA("intl", "sDecimal", "?", buf, sizeof buf);
  EXPECT_STREQ(buf, ".") << "the scope restores the locale";

  // Without the Intl section the caller's fallback comes back; with the locale unavailable
  // GetLocaleInfoA returns 0.
  de.hasIntlSection = false;
  de.available = false;
  platform::ScopedLocale scope(de);
  GetProfileStringA("intl", "sDecimal", "?", buf, sizeof buf);
  EXPECT_STREQ(buf, "?");
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, buf, sizeof buf), 0);
}

TEST(Resources, StringTables) {
  HINSTANCE mod = platform::CreateResourceModule("/opt/tool/tool");
  platform::AddStrings(mod, {{10001, "Internal error"}, {7, "seven"}});
  char buf[8];
  // Eight bytes hold 7 characters and the null, which is not counted.
  EXPECT_EQ(LoadStringA(mod, 10001, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "Interna") << "cut to the buffer";
  EXPECT_EQ(LoadStringA(mod, 99, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(LoadStringA(nullptr, 7, buf, sizeof buf), 0);
  char path[64];
  EXPECT_EQ(GetModuleFileNameA(mod, path, sizeof path), 14u);
  EXPECT_STREQ(path, "/opt/tool/tool");
  EXPECT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u) << "the program's own module";
  platform::DestroyResourceModule(mod);
  // The old handle now finds no strings, so the lookup returns 0.
  EXPECT_EQ(LoadStringA(mod, 7, buf, sizeof buf), 0);
}

}  // namespace
