// Texts that update handlers give menu items.
#include <gtest/gtest.h>

#include <string>

#include "platform/afx/afxwin.h"

namespace {

std::string ItemText(HMENU menu, UINT index) {
  char buffer[256] = {};
  GetMenuStringA(menu, index, buffer, sizeof buffer, MF_BYPOSITION);
  return buffer;
}

}  // namespace

// The item keeps its mnemonic, or gets one no other item of its popup has.
TEST(CmdUISetText, MenuItemKeepsAMnemonicOfItsOwn) {
  struct Case {
    const char* before;
    const char* set;
    const char* after;
  };
  const Case cases[] = {
      {"&Data\tF4", "Data 1\tF4", "&Data 1\tF4"},                    // the letter where the new label has it
      {"&Undo\tCtrl+Z", "Cannot Undo", "Cannot &Undo"},             // later in the label
      {"&Undo\tCtrl+Z", "Redo Typing\tCtrl+Z", "Re&do Typing\tCtrl+Z"},  // r and e are the other items'
      {"Marker", "Plot 1", "&Plot 1"},                               // an item that had none gets one
      {"&Data", "Undo &Paste", "Undo &Paste"},                       // a label with its own "&" stays
      {"&Data", "Black && White", "&Black && White"},                // "&&" is a plain ampersand
      {"&Data", "", ""},
      {"&Data", "Ore", "Ore"},                                       // no free letter: no mnemonic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 100, "&Redo\tCtrl+Y");
    AppendMenuA(popup, MF_STRING, 101, c.before);
    AppendMenuA(popup, MF_STRING, 102, "&Edit");
    AppendMenuA(popup, MF_STRING, 103, "Sh&ow");
    CCmdUI ui;
    ui.m_pMenu = CMenu::FromHandle(popup);
    ui.m_nIndex = 1;
    ui.m_nIndexMax = 4;
    ui.m_nID = 101;
    ui.SetText(c.set);
    EXPECT_EQ(ItemText(popup, 1), c.after);
    EXPECT_EQ(GetMenuItemID(popup, 1), 101u);
    DestroyMenu(popup);
  }
}
