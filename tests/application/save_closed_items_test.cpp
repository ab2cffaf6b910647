// Items a save opens to write them (an older-format copy, or a notebook of an
// older format saved under a new name) are written as an open item is: the
// copy holds the same bytes whether the items were open or closed, no
// failure is told, and nothing stays open after the save.
#include <gtest/gtest.h>

#include <map>

#include "app_fixture.h"
#include "equations/KFitDocItem.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "macro/KMacroDocItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/storage/objidl.h"
#include "report/KReportClientItem.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDWItemView.h"

namespace {

// Every stream below the item sub-storages of a notebook file, by path.
using Streams = std::map<std::string, std::string>;

void ReadTree(IStorage* storage, const std::string& prefix, Streams& out) {
  IEnumSTATSTG* elements = nullptr;
  if (FAILED(storage->EnumElements(0, nullptr, 0, &elements))) return;
  STATSTG st;
  ULONG got = 0;
  while (elements->Next(1, &st, &got) == S_OK && got == 1) {
    const std::u16string wide = st.pwcsName;
    const std::string name = prefix + vennora::storage::Narrow(st.pwcsName);
    CoTaskMemFree(st.pwcsName);
    if (st.type == STGTY_STORAGE) {
      IStorage* sub = nullptr;
      if (SUCCEEDED(storage->OpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub))) {
        ReadTree(sub, name + "/", out);
        sub->Release();
      }
    } else if (!prefix.empty()) {
      IStream* stream = nullptr;
      std::string bytes;
      if (SUCCEEDED(storage->OpenStream(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
        char buffer[4096];
        ULONG n = 0;
        while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &n)) && n) bytes.append(buffer, n);
        stream->Release();
      }
      out[name] = bytes;
    }
  }
  elements->Release();
}

Streams ItemStreams(const std::string& path) {
  Streams out;
  IStorage* root = nullptr;
  const std::u16string wide = vennora::storage::Widen(path);
  EXPECT_EQ(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root), S_OK) << path;
  if (!root) return out;
  ReadTree(root, "", out);
  root->Release();
  return out;
}

class SaveClosedItems : public AppFixture {
 protected:
  // A notebook holding a worksheet with data, a graph page, a report, a
  // macro and an equation, saved as `path`.
  KNotebookDoc* MakeNotebook(const std::string& path) {
    KNotebookDoc* doc = app_->m_pActiveNotebook;
    if (!doc) return nullptr;
    auto* sheet = dynamic_cast<KDWDocItem*>(doc->GetCurrentWorksheetItem());
    auto* view = sheet ? dynamic_cast<KDWItemView*>(sheet->GetView()) : nullptr;
    if (!view || !view->GetDataTable()) return nullptr;
    for (LONG r = 0; r < 5; ++r) {
      KCellValue x, y;
      x.SetNumber(r + 1);
      y.SetNumber((r + 1) * 2.5);
      view->GetDataTable()->PutCells(r, 0, &x, 1);
      view->GetDataTable()->PutCells(r, 1, &y, 1);
    }
    if (!doc->NewGraphPage()) return nullptr;
    KItem* item = nullptr;
    if (!doc->CreateItem(NBE_REPORT, nullptr, TRUE, &item, TRUE)) return nullptr;
    dynamic_cast<KReportClientItem*>(item)->SetContents("{\\rtf1\\ansi Kept words\\par}");
    item->SetModified(TRUE);
    if (!doc->CreateItem(NBE_MACRO, "Kept", TRUE, &item, FALSE)) return nullptr;
    dynamic_cast<KMacroDocItem*>(item)->SetText("Sub Main\r\nEnd Sub\r\n");
    item->SetModified(TRUE);
    KFitDocItem* fit = nullptr;
    if (!CreateFitItem(doc, "Line", nullptr, TRUE, &fit)) return nullptr;
    fit->SetText("[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Parameters]\r\na = 1\r\n[Equation]\r\nf = a*x\r\nfit f to y\r\n");
    fit->SetModified(TRUE);
    if (!doc->DoSave(path.c_str())) return nullptr;
    return doc;
  }
  static void CloseItems(KNotebookDoc* doc) {
    // A worksheet takes its pages along.
    while (!doc->GetItems().empty()) doc->GetItems().front()->Close(FALSE);
  }
  static void OpenItems(KNotebookDoc* doc) {
    for (const auto& e : doc->m_directory)
      if (e->IsItem() && e->m_nType != NBE_CURVE_FIT) doc->OpenEntryItem(e.get());
  }
};

// The item streams of two copies hold the same. The page engine writes
// each object's handle of the moment (a page is compared by size), a
// worksheet the title its grid had, and a summary the time of its change.
void ExpectSameStreams(const Streams& a, const Streams& b) {
  EXPECT_GE(a.size(), 15u);
  auto untitled = [](const std::string& worksheet) {
    if (worksheet.size() < 24) return worksheet;
    const uint32_t length = static_cast<uint8_t>(worksheet[20]) | static_cast<uint8_t>(worksheet[21]) << 8;
    return worksheet.substr(0, 20) + worksheet.substr(std::min<size_t>(worksheet.size(), 24 + length));
  };
  for (const auto& [name, bytes] : a) {
    auto it = b.find(name);
    if (it == b.end()) {
      ADD_FAILURE() << name << " missing";
    } else if (name.find("Summary") != std::string::npos) {
      continue;
    } else if (name.rfind("Graph Page", 0) == 0 && name.find("Contents") != std::string::npos) {
      EXPECT_EQ(it->second.size(), bytes.size()) << name;
    } else if (name.rfind("Data", 0) == 0 && name.find("Contents") != std::string::npos) {
      EXPECT_TRUE(untitled(it->second) == untitled(bytes)) << name << " differs";
    } else {
      EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
  }
}

TEST_F(SaveClosedItems, ClosedItemsAreWrittenAsOpenOnes) {
  ASSERT_TRUE(Start());
  const std::string saved = dir_ + "/saved.KNB";
  KNotebookDoc* made = MakeNotebook(saved);
  ASSERT_NE(made, nullptr);
  app_->CloseNotebook(made);
  auto* doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(saved.c_str()));
  ASSERT_NE(doc, nullptr);
  const size_t boxes = ui_.boxes().size();
  auto noBoxes = [&] {
    for (size_t i = boxes; i < ui_.boxes().size(); ++i) ADD_FAILURE() << ui_.boxes()[i].text;
  };
  // An older-format copy, with the items open and closed.
  const std::string open = dir_ + "/open.KNB", closed = dir_ + "/closed.KNB";
  OpenItems(doc);
  ASSERT_TRUE(doc->SaveCopyInFormat(open.c_str(), "Vennora 7.0 Notebook"));
  CloseItems(doc);
  EXPECT_TRUE(doc->SaveCopyInFormat(closed.c_str(), "Vennora 7.0 Notebook"));
  noBoxes();
  EXPECT_TRUE(doc->GetItems().empty()) << "an item opened for the copy stays open";
  ExpectSameStreams(ItemStreams(open), ItemStreams(closed));
  app_->CloseNotebook(doc);

  // The older-format notebook saved under a new name with its items changed
  // but closed.
  doc = dynamic_cast<KNotebookDoc*>(app_->OpenDocumentFile(closed.c_str()));
  ASSERT_NE(doc, nullptr);
  CloseItems(doc);
  for (const auto& e : doc->m_directory)
    if (e->IsItem()) doc->SetEntryModified(e.get(), TRUE);
  const std::string renamed = dir_ + "/renamed.KNB";
  EXPECT_TRUE(doc->DoSave(renamed.c_str()));
  noBoxes();
  EXPECT_TRUE(doc->GetItems().empty()) << "an item opened for the save stays open";
  ExpectSameStreams(ItemStreams(closed), ItemStreams(renamed));
  // Every item of the new file opens.
  OpenItems(doc);
  noBoxes();
  EXPECT_EQ(doc->GetItems().size(), 4u);
}

}  // namespace
