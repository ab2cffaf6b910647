// A notebook holding one worksheet with its view, for the worksheet item's
// tests; graph pages can be made in it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "foundation/FoundationStrings.h"
#include "foundation/Settings.h"
#include "graph/KPageClientItem.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDWItemView.h"

namespace worksheet_test {

// A date typed in the worksheet (a DateTime cell), at midnight.
inline KCellValue TypedDate(WORD year, WORD month, WORD day) {
  KCellValue cell;
  // The five words fill bytes 0 to 9, the last two being hour and minute. Bytes 10 to 14 stay zero
  // and byte 15 holds the type tag, so the tag is written after the clearing.
  const WORD words[5] = {year, month, day, 0, 0};
  BYTE* bytes = const_cast<BYTE*>(cell.GetBytes());
  std::memset(bytes, 0, 16);
  std::memcpy(bytes, words, sizeof words);
  bytes[15] = KCellValue::DateTime;
  return cell;
}

class WorksheetItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char settings[1024] = {};
    GetIniFilePath(settings, sizeof settings);
    // The buffer starts zeroed, so an empty path skips the removal; otherwise the test begins
    // without a settings file.
    if (*settings) std::filesystem::remove(settings);
    AfxWinInit();
    RegisterFoundationStrings(GetModuleHandleA(nullptr));
    GridStart(nullptr);
    // viewClass_ is read here, so a derived fixture has to set it before this SetUp runs.
    worksheets_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), viewClass_);
    KDWDocItem::SetWorksheetTemplate(worksheets_);
    KDWDocItem::Register();
    RegisterGraphPageItems();
    doc_ = std::make_unique<KNotebookDoc>();
    // OnCloseDocument would otherwise delete the document that doc_ owns.
    doc_->m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_->OnNewDocument());
    KItem* item = nullptr;
    ASSERT_TRUE(doc_->CreateItem(NBE_WORKSHEET, nullptr, TRUE, &item, TRUE));
    worksheet_ = dynamic_cast<KDWDocItem*>(item);
    ASSERT_NE(worksheet_, nullptr);
  }
  void TearDown() override {
    // A failed assertion in SetUp still leads here, so doc_ may be null. The document closes
    // before its template is deleted.
    if (doc_) doc_->OnCloseDocument();
    doc_.reset();
    KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, nullptr);
    KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
    KDWDocItem::SetWorksheetTemplate(nullptr);
    delete worksheets_;
  }

  KPageClientItem* NewPage() {
    KItem* item = nullptr;
    EXPECT_TRUE(doc_->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &item, FALSE));
    return dynamic_cast<KPageClientItem*>(item);
  }
  // Takes two steps: the page gives the handle of its data object, and the attribute is read from
  // that.
  static LONG DataAttribute(KPageClientItem* page, LONG id) {
    auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 313, 0));
    return static_cast<LONG>(PageGetDataAttribute(data, id, 0));
  }
  // Null when the page plots no worksheet; the second result is dropped.
  static KItem* WorksheetOf(KItem* page) {
    KItem* worksheet = nullptr;
    KItem* excel = nullptr;
    page->GetDataItem(worksheet, excel);
    return worksheet;
  }

  // The worksheet windows' view; a derived fixture may name another.
  CRuntimeClass* viewClass_ = RUNTIME_CLASS(KDWItemView);
  // Declared before scoped_ and doc_, so it is destroyed after both.
  platform::ScriptedUiDriver driver_;
  platform::ScopedUiDriver scoped_{driver_};
  std::unique_ptr<KNotebookDoc> doc_;
  CMultiDocTemplate* worksheets_ = nullptr;
  // Not owned: it dangles once the worksheet or its document is closed.
  KDWDocItem* worksheet_ = nullptr;
};

}  // namespace worksheet_test
