// Report windows: a report opened in its frame through the report template,
// typed into through messages, formatted through the menu commands (which
// are recorded), saved in a notebook and reopened; the frame with its
// Formatting toolbar as a picture; the toolbar's size combo; the Find or
// Replace sheet's window; the Date and Time dialog and the Options sheet.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engines/richtext/editor.h"
#include "engines/richtext/rtf.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxwin.h"
#include "platform/controls/commctrl.h"
#include "platform/core/afxprofile.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/printers.h"
#include "recorder/CRecorder.h"
#include "report/KFindSheet.h"
#include "report/KReportClientItem.h"
#include "report/KReportClientItemView.h"
#include "report/KReportDialogs.h"
#include "report/KReportEditorWindow.h"
#include "report/KReportFrame.h"
#include "report/KReportOptions.h"
#include "storage_test_util.h"

namespace {

using namespace storage_test;
namespace fs = std::filesystem;

constexpr UINT kReportTemplate = 136;

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("Vennora") {}
};

void FixedClock(SYSTEMTIME* t) { *t = SYSTEMTIME{2026, 3, 0, 14, 9, 5, 7, 0}; }

class ReportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    app_ = std::make_unique<TestApp>();
    AfxWinInit();
    RegisterReportItems();
    ClearSettings();
    main_ = new CMDIFrameWnd;
    ASSERT_TRUE(main_->LoadFrame(128));
    app_->m_pMainWnd = main_;
    main_->MoveWindow(0, 0, 900, 700);
    main_->ShowWindow(SW_SHOWNORMAL);
    template_ = new CMultiDocTemplate(kReportTemplate, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(KReportFrame),
                                      RUNTIME_CLASS(KRQVReportClientItemView));
    KReportClientItem::SetDocTemplate(template_);
    doc_ = NewDocument();
    path_ = TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".KNB";
    fs::remove(path_);
    platform::SetLocalTimeSource(&FixedClock);
  }
  void TearDown() override {
    platform::SetLocalTimeSource(nullptr);
    SetActiveRecorder(nullptr);
    for (KNotebookDoc* doc : docs_) {
      doc->CloseItems(FALSE, TRUE, TRUE);
      delete doc;
    }
    KReportClientItem::SetDocTemplate(nullptr);
    KNotebookDoc::RegisterItemFactory(NBE_REPORT, nullptr);
    KNotebookDoc::RegisterItemFactory(NBE_OLD_REPORT, nullptr);
    if (app_->m_pMainWnd) app_->m_pMainWnd->DestroyWindow();
    delete template_;
    app_.reset();
    AfxDeleteTempMaps();
    ClearSettings();
  }
  static void ClearSettings() {
    for (const char* key : {"Units", "RulerBar", "ToolBar", "Maximized", "FrameRect", "PageMargin"})
      AfxWriteProfileString("Report Options", key, nullptr);
    AfxWriteProfileString("Report Layout-Summary", "Bars", nullptr);
    for (int n = 1; n <= 10; ++n) {
      AfxWriteProfileString("Report Find MRU", ("Find_" + std::to_string(n)).c_str(), nullptr);
      AfxWriteProfileString("Report Replace MRU", ("ReplaceWith_" + std::to_string(n)).c_str(), nullptr);
    }
  }

  KNotebookDoc* NewDocument() {
    auto* doc = new KNotebookDoc;
    doc->m_bAutoDelete = FALSE;
    EXPECT_TRUE(doc->OnNewDocument());
    docs_.push_back(doc);
    return doc;
  }
  KReportClientItem* NewReport(KNotebookDoc* doc) {
    KItem* item = nullptr;
    EXPECT_TRUE(doc->CreateItem(NBE_REPORT, nullptr, TRUE, &item, TRUE));
    return dynamic_cast<KReportClientItem*>(item);
  }
  // Keeps margins in the settings, as a report window that closed does.
  static void KeepMargins() {
    report::ReportOptions options;
    options.margins = report::Margins{1000, 1100, 1200, 1300};
    report::SaveReportOptions(options);
  }
  // Opens the notebook saved at path_ again and the report `name` in it,
  // in a window; null (with a failure) when any of it fails.
  struct Reopened {
    KNotebookDoc* doc = nullptr;
    KNBDirectoryEntry* entry = nullptr;
    KReportClientItem* item = nullptr;
  };
  Reopened ReopenReport(const std::string& name) {
    Reopened r;
    r.doc = NewDocument();
    if (!r.doc->OnOpenDocument(path_.c_str())) {
      ADD_FAILURE() << "the notebook did not open";
      return {};
    }
    r.entry = r.doc->FindEntry(name);
    if (r.entry) r.item = dynamic_cast<KReportClientItem*>(r.doc->OpenEntryItem(r.entry));
    if (r.item && !r.item->GetReportView()) r.item->OpenFrame(TRUE);
    if (!r.item || !r.item->GetReportView()) {
      ADD_FAILURE() << "the report " << name << " did not open";
      return {};
    }
    return r;
  }
  static std::string Text(KReportClientItemView* view) { return RtEditorOf(view->GetEditor())->doc.PlainText(); }
  static void Type(HWND window, const std::string& text) {
    for (char c : text) {
      SendMessageA(window, WM_CHAR, c == '\n' ? '\r' : static_cast<unsigned char>(c), 0);
    }
  }
  // A menu command as the frame receives it.
  static void Command(KReportClientItemView* view, UINT id) {
    view->GetParentFrame()->SendMessage(WM_COMMAND, id, 0);
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  std::unique_ptr<TestApp> app_;
  CMDIFrameWnd* main_ = nullptr;
  CMultiDocTemplate* template_ = nullptr;
  std::vector<KNotebookDoc*> docs_;
  KNotebookDoc* doc_ = nullptr;
  std::string path_;
};

// The dark pixels of a window's own surface, as the screen is given it.
int DarkPixels(HWND window) {
  cairo_surface_t* surface = platform::WindowSurface(window);
  if (!surface) return -1;
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int dark = 0;
  for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
      const unsigned char* p = data + y * stride + x * 4;
      if (p[0] < 80 && p[1] < 80 && p[2] < 80) ++dark;
    }
  return dark;
}

// Compares a window's picture with a kept reference (VENNORA_UPDATE_PICTURES
// writes it anew: look at it before keeping it).
void CheckPicture(HWND window, const std::string& reference) {
  const std::string name = fs::path(reference).filename().string();
  const std::string shot = TempDir() + "/" + name;
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(window, shot, &error)) << error;
  const std::string kept = std::string(VENNORA_SOURCE_DIR) + "/" + reference;
  if (std::getenv("VENNORA_UPDATE_PICTURES")) {
    fs::create_directories(fs::path(kept).parent_path());
    fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(fs::exists(kept)) << "no reference " << kept;
  const std::string diff = shot + ".txt";
  std::system(("compare -metric AE -fuzz 10% '" + shot + "' '" + kept + "' null: 2> '" + diff + "'").c_str());
  std::ifstream in(diff);
  long differing = -1;
  if (!(in >> differing)) differing = -1;
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_GE(differing, 0) << "cannot compare " << shot << " with " << kept;
  EXPECT_LE(differing, (r.right - r.left) * (r.bottom - r.top) / 100) << shot << " differs from " << kept;
}

TEST_F(ReportWindowTest, TypedFormattedRecordedSavedAndReopened) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  KReportClientItemView* view = item->GetReportView();
  ASSERT_TRUE(view);
  ASSERT_TRUE(dynamic_cast<KReportFrame*>(view->GetParentFrame()));
  HWND editor = view->GetEditor();
  ASSERT_TRUE(RtEditorOf(editor));
  doc_->SetModifiedFlag(FALSE);

  Type(editor, "Results of the fit\nR = 0.99");
  EXPECT_EQ(Text(view), "Results of the fit\nR = 0.99\n");
  EXPECT_TRUE(doc_->IsModified());  // the editor's change notification
  EXPECT_TRUE(item->IsModified());

  // Bold over the first line through the menu command, recorded first.
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  view->SetSelection(0, 7);
  Command(view, 35089);
  SetActiveRecorder(nullptr);
  EXPECT_EQ(recorder.m_strText,
            "Dim Selection()\r\n"
            "Redim Selection(1)\r\n"
            "Selection(0) = 0\r\n"
            "Selection(1) = 7\r\n"
            "ActiveDocument.CurrentItem.SelectionExtent = Selection\r\n"
            "ActiveDocument.CurrentItem.BoldFont(True)\r\n");
  EXPECT_TRUE(RtEditorOf(editor)->SelectionFormat().bold);
  long start = 0, end = 0;
  view->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 7);
  EXPECT_EQ(view->GetSelectedText(), "Results");

  const std::string name = item->GetName();
  ASSERT_TRUE(doc_->OnSaveDocument(path_.c_str()));
  EXPECT_FALSE(item->IsModified());

  KReportClientItem* again = ReopenReport(name).item;
  ASSERT_TRUE(again);
  KReportClientItemView* view2 = again->GetReportView();
  EXPECT_EQ(Text(view2), "Results of the fit\nR = 0.99\n");
  view2->SetSelection(1, 2);
  EXPECT_TRUE(RtEditorOf(view2->GetEditor())->SelectionFormat().bold);
  EXPECT_FALSE(again->IsModified());
}

// A saved report opened again is unchanged, whether or not margins were
// kept from an earlier report window: no "*" on its entry or window, and
// the notebook has nothing to save.
TEST_F(ReportWindowTest, AReopenedReportIsNotModified) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item && item->GetReportView());
  Type(item->GetReportView()->GetEditor(), "kept");
  const std::string name = item->GetName();
  ASSERT_TRUE(doc_->OnSaveDocument(path_.c_str()));
  for (bool keptMargins : {false, true}) {
    SCOPED_TRACE(keptMargins);
    if (keptMargins) KeepMargins();
    auto [reopened, entry, again] = ReopenReport(name);
    ASSERT_TRUE(again);
    EXPECT_FALSE(entry->m_wFlags & NBF_MODIFIED);
    CString title;
    again->GetReportView()->GetParentFrame()->GetWindowText(title);
    EXPECT_EQ(std::string(title.GetString()), name);
    EXPECT_FALSE(again->IsModified());
    EXPECT_FALSE(reopened->IsModified());
  }
}

TEST_F(ReportWindowTest, ClosingTheWindowKeepsTheTypedText) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item && item->GetReportView());
  Type(item->GetReportView()->GetEditor(), "kept");
  // The frame goes first (the user closed it); the item keeps its text.
  item->GetReportView()->GetParentFrame()->DestroyWindow();
  EXPECT_EQ(item->GetReportView(), nullptr);
  EXPECT_TRUE(item->IsModified());
  richtext::Editor editor;
  editor.Load(item->GetContents());
  EXPECT_EQ(editor.doc.PlainText(), "kept\n");
}

// An export writes a copy: the report is still to be saved afterwards, with
// its own name; the whole path is written; a failure is told or, quietly,
// only returned; only a written export of the current item is recorded.
TEST_F(ReportWindowTest, ExportWritesACopyAndLeavesTheReportToBeSaved) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item && item->GetReportView());
  KReportClientItemView* view = item->GetReportView();
  HWND editor = view->GetEditor();
  Type(editor, "typed");
  auto fileText = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string deep = TempDir() + "/" + std::string(150, 'd') + "/" + std::string(120, 'e');
  fs::create_directories(deep);
  const size_t boxes = ui_.boxes().size();
  for (const auto& [path, format, keep] : {std::tuple{TempDir() + "/copy.txt", "TEXT", FALSE},
                                            std::tuple{TempDir() + "/copy.rtf", "RTF", TRUE},
                                            std::tuple{deep + "/copy.txt", "TEXT", TRUE}}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(view->ExportReportAs(path.c_str(), format, keep, TRUE));
    EXPECT_NE(fileText(path).find("typed"), std::string::npos);
    EXPECT_TRUE(item->IsModified());
    char name[260] = "x";
    RtFileName(editor, 1, name);
    EXPECT_STREQ(name, "");
  }
  EXPECT_EQ(RtGetSaveFormat(editor), 1) << "kept from the last export";
  EXPECT_EQ(ui_.boxes().size(), boxes);

  const std::string missing = TempDir() + "/no-such-folder/copy.rtf";
  EXPECT_FALSE(view->ExportReportAs(missing.c_str(), "RTF", TRUE, TRUE));
  EXPECT_EQ(ui_.boxes().size(), boxes) << "quiet";
  EXPECT_FALSE(view->ExportReportAs(missing.c_str(), "RTF", FALSE));
  ASSERT_EQ(ui_.boxes().size(), boxes + 1);
  EXPECT_EQ(ui_.boxes().back().text, "Unable to write the file " + missing + ": " + std::strerror(ENOENT) + ".");
  EXPECT_TRUE(item->IsModified());

  // Recorded only when written and made on the current item.
  KReportClientItem* other = NewReport(doc_);
  ASSERT_TRUE(other);
  const std::string out = TempDir() + "/recorded.rtf";
  for (const auto& [current, path, recorded] :
       {std::tuple{other, out, false}, std::tuple{item, missing, false}, std::tuple{item, out, true}}) {
    doc_->SetCurrentItem(current, FALSE);
    CRecorder recorder;
    recorder.m_bRecording = 1;
    SetActiveRecorder(&recorder);
    view->ExportReportAs(path.c_str(), "RTF", TRUE, TRUE);
    SetActiveRecorder(nullptr);
    EXPECT_EQ(recorder.m_strText, recorded ? "ActiveDocument.CurrentItem.Export(\"" + out + "\", \"RTF\")\r\n" : "")
        << path;
  }
}

TEST_F(ReportWindowTest, FrameWithFormattingToolbarLooksAsKept) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  KReportClientItemView* view = item->GetReportView();
  ASSERT_TRUE(view);
  auto* frame = dynamic_cast<KReportFrame*>(view->GetParentFrame());
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame->GetFormatBar()->IsWindowVisible()) << frame->IsWindowVisible() << " "
                                                       << (frame->GetFormatBar()->GetStyle() & WS_VISIBLE);
  EXPECT_TRUE(view->IsToolBarShown());
  frame->MoveWindow(0, 0, 640, 300);
  item->InsertTextAt("{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0\\fs24 A \\b bold\\b0  report.\\par}",
                     -2, -1);
  frame->RecalcLayout();
  // The font and size combos show the caret's font once the bar updates.
  frame->GetFormatBar()->OnUpdateCmdUI(frame, FALSE);
  CString face, size;
  frame->GetFormatBar()->m_fontCombo.GetWindowText(face);
  frame->GetFormatBar()->m_sizeCombo.GetWindowText(size);
  EXPECT_STREQ(face.GetString(), "Times New Roman");
  EXPECT_STREQ(size.GetString(), "12");
  UpdateWindow(frame->m_hWnd);
  CheckPicture(frame->m_hWnd, "tests/report/pictures/report_frame.png");
}

TEST_F(ReportWindowTest, SizeComboAppliesValidSizesAndRefusesOthers) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  KReportClientItemView* view = item->GetReportView();
  auto* frame = dynamic_cast<KReportFrame*>(view->GetParentFrame());
  KReportToolBar* bar = frame->GetFormatBar();
  Type(view->GetEditor(), "sized text");
  view->SetSelection(0, -1);
  struct Case {
    const char* typed;
    int twips;          // the selection's size afterwards
    const char* shown;  // the combo's text after the bar updates
    const char* message;
  };
  const Case cases[] = {
      {"10.5", 210, "10.5", nullptr},
      {"14", 280, "14", nullptr},
      {"0.5", 280, "14", "The number must be between 1 and 1638."},
      {"abc", 280, "14", "This is not a valid number."},
      {"", 280, "14", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const size_t boxes = ui_.boxes().size();
    bar->m_sizeCombo.SetWindowText(c.typed);
    bar->OnSizeChosen();
    EXPECT_EQ(RtEditorOf(view->GetEditor())->SelectionFormat().twips, c.twips);
    if (c.message) {
      ASSERT_EQ(ui_.boxes().size(), boxes + 1);
      EXPECT_EQ(ui_.boxes().back().text, c.message);
      EXPECT_EQ(ui_.boxes().back().caption, "Vennora");
    } else {
      EXPECT_EQ(ui_.boxes().size(), boxes);
    }
    bar->OnUpdateCmdUI(frame, FALSE);
    CString shown;
    bar->m_sizeCombo.GetWindowText(shown);
    EXPECT_STREQ(shown.GetString(), c.shown);
  }
  // A face typed in the font combo goes to the selection.
  bar->m_fontCombo.SetWindowText("Courier New");
  bar->OnFontChosen();
  EXPECT_EQ(RtEditorOf(view->GetEditor())->SelectionFormat().font, "Courier New");
}

TEST_F(ReportWindowTest, AClickIntoAComboSelectsItsTextSoTypingReplacesIt) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  KReportClientItemView* view = item->GetReportView();
  auto* frame = dynamic_cast<KReportFrame*>(view->GetParentFrame());
  KReportToolBar* bar = frame->GetFormatBar();
  Type(view->GetEditor(), "sized text");
  view->SetFocus();
  view->SetSelection(0, -1);
  bar->OnUpdateCmdUI(frame, FALSE);
  auto clickAndType = [&](CWnd& combo, const std::string& text) {
    HWND field = ::GetWindow(combo.m_hWnd, GW_CHILD);
    ASSERT_NE(field, nullptr);
    SendMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 4));
    SendMessageA(field, WM_LBUTTONUP, 0, MAKELPARAM(2, 4));
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
    Type(field, text);
    view->SetFocus();
  };
  clickAndType(bar->m_sizeCombo, "16");
  EXPECT_EQ(RtEditorOf(view->GetEditor())->SelectionFormat().twips, 320);
  clickAndType(bar->m_fontCombo, "Courier New");
  EXPECT_EQ(RtEditorOf(view->GetEditor())->SelectionFormat().font, "Courier New");
  item->Close(FALSE);
}

// Over a selection of mixed faces and sizes the combos show nothing, and
// the face and size again once the selection has one; going into a combo
// and out again, Esc, or a list dropped, moved through and left without a
// choice changes nothing. A face or size the user picks or types goes to the
// whole selection.
TEST_F(ReportWindowTest, CombosLeftUnchangedKeepAMixedSelection) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  KReportClientItemView* view = item->GetReportView();
  auto* frame = dynamic_cast<KReportFrame*>(view->GetParentFrame());
  KReportToolBar* bar = frame->GetFormatBar();
  Type(view->GetEditor(), "ab cd");
  HWND editor = view->GetEditor();
  auto mix = [&] {
    view->SetFocus();
    view->SetSelection(3, 5);
    RtSetFontFace(editor, "Courier New", 0);
    RtSetFontSize(editor, 16, 0);
    view->SetSelection(0, -1);
    bar->OnUpdateCmdUI(frame, FALSE);
  };
  const richtext::Document& doc = RtEditorOf(editor)->doc;
  auto format = [&](size_t col) { return doc.Format(doc.paras[0].FormatAt(col)); };
  auto expectMixed = [&] {
    EXPECT_EQ(format(0).font, "Times New Roman");
    EXPECT_EQ(format(0).twips, 200);
    EXPECT_EQ(format(4).font, "Courier New");
    EXPECT_EQ(format(4).twips, 320);
  };
  auto key = [](HWND window, UINT vk) { SendMessageA(window, WM_KEYDOWN, vk, 0); };
  auto field = [](CWnd& combo) { return ::GetWindow(combo.m_hWnd, GW_CHILD); };
  auto shown = [](CWnd& combo) {
    CString text;
    combo.GetWindowText(text);
    return std::string(text.GetString());
  };
  mix();
  EXPECT_EQ(shown(bar->m_fontCombo), "");
  EXPECT_EQ(shown(bar->m_sizeCombo), "");
  view->SetSelection(3, 5);
  bar->OnUpdateCmdUI(frame, FALSE);
  EXPECT_EQ(shown(bar->m_fontCombo), "Courier New");
  EXPECT_EQ(shown(bar->m_sizeCombo), "16");
  view->SetSelection(0, -1);
  bar->OnUpdateCmdUI(frame, FALSE);
  {
    SCOPED_TRACE("in and out");
    bar->m_sizeCombo.SetFocus();
    view->SetFocus();
    bar->m_fontCombo.SetFocus();
    view->SetFocus();
    expectMixed();
  }
  {
    SCOPED_TRACE("Esc");
    bar->m_fontCombo.SetFocus();
    MSG esc{bar->m_fontCombo.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_TRUE(bar->PreTranslateMessage(&esc));
    EXPECT_EQ(GetFocus(), editor);
    expectMixed();
  }
  for (CWnd* combo : {static_cast<CWnd*>(&bar->m_fontCombo), static_cast<CWnd*>(&bar->m_sizeCombo)}) {
    SCOPED_TRACE(combo == &bar->m_fontCombo ? "font list left" : "size list left");
    combo->SetFocus();
    combo->SendMessage(CB_SHOWDROPDOWN, TRUE);
    key(combo->m_hWnd, VK_DOWN);
    view->SetFocus();
    expectMixed();
  }
  {
    SCOPED_TRACE("face picked from the list");
    bar->m_fontCombo.SetFocus();
    bar->m_fontCombo.SendMessage(CB_SHOWDROPDOWN, TRUE);
    key(bar->m_fontCombo.m_hWnd, VK_DOWN);
    key(bar->m_fontCombo.m_hWnd, VK_RETURN);
    EXPECT_EQ(GetFocus(), editor);
    const std::string picked = shown(bar->m_fontCombo);
    ASSERT_FALSE(picked.empty());
    const report::FontEntry* entry = bar->m_fontCombo.EntryOf(picked);
    ASSERT_TRUE(entry);
    EXPECT_EQ(format(0).font, entry->face);
    EXPECT_EQ(format(4).font, entry->face);
    EXPECT_EQ(format(4).twips, 320);
  }
  mix();
  {
    SCOPED_TRACE("size typed");
    bar->m_sizeCombo.SetFocus();
    Type(field(bar->m_sizeCombo), "10");
    view->SetFocus();
    EXPECT_EQ(format(4).font, "Courier New");
    EXPECT_EQ(format(4).twips, 200);
    // Back in the box and out again: the size typed stays.
    bar->m_sizeCombo.SetFocus();
    view->SetFocus();
    EXPECT_EQ(format(4).twips, 200);
  }
  {
    SCOPED_TRACE("a face not installed, the start of one that is");
    // The first word of a listed face that is not listed itself.
    std::string absent;
    for (int i = 0; i < bar->m_fontCombo.GetCount() && absent.empty(); ++i) {
      CString listed;
      bar->m_fontCombo.GetLBText(i, listed);
      const std::string name = listed.GetString();
      const std::string word = name.substr(0, name.find(' '));
      if (word != name && bar->m_fontCombo.FindStringExact(-1, word.c_str()) < 0) absent = word;
    }
    ASSERT_FALSE(absent.empty());
    RtSetFontFace(editor, absent.c_str(), 0);
    bar->OnUpdateCmdUI(frame, FALSE);
    bar->m_fontCombo.SetFocus();
    view->SetFocus();
    EXPECT_EQ(format(0).font, absent);
    EXPECT_EQ(format(4).font, absent);
  }
  item->Close(FALSE);
}

TEST_F(ReportWindowTest, FindSheetWindowFindsReplacesAndGoesToLines) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  ASSERT_TRUE(view);
  Type(view->GetEditor(), "alpha beta\nbeta gamma\nalpha end");
  view->SetSelection(0, 0);

  Command(view, 57636);
  KFindSheet* sheet = KReportClientItemView::activeFindSheet;
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheet->m_hWnd);
  // While the sheet is open both commands are disabled, and a second Find
  // opens no second sheet.
  Command(view, 32784);
  EXPECT_EQ(KReportClientItemView::activeFindSheet, sheet);
  CString caption;
  sheet->m_buttons[1].GetWindowText(caption);
  EXPECT_STREQ(caption.GetString(), "&Find Next");
  EXPECT_FALSE(sheet->m_buttons[0].IsWindowVisible());
  // The sheet's own buttons are only these: a modeless sheet shows no OK,
  // Cancel or Apply, and the pages end above the row of buttons.
  std::vector<std::string> shown;
  RECT tab{};
  for (HWND child : platform::ChildWindows(sheet->m_hWnd)) {
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (std::string(cls) == WC_TABCONTROLA) GetWindowRect(child, &tab);
    if (std::string(cls) != "Button" || !IsWindowVisible(child)) continue;
    char text[64] = "";
    GetWindowTextA(child, text, sizeof text);
    shown.emplace_back(text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"&Find Next", "&Close", "&Help"}));
  RECT row{};
  sheet->m_buttons[1].GetWindowRect(&row);
  EXPECT_LE(tab.bottom, row.top);

  auto click = [&](int button) {
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(sheet->m_buttons[button - 1].m_hWnd));
  };
  // Find Next from the top with All: the first "beta", then Down goes on.
  sheet->m_findPage.GetDlgItem(KFindFindPage::kTextId)->SetWindowText("beta");
  click(2);
  EXPECT_EQ(view->GetSelectedText(), "beta");
  long start = 0, end = 0;
  view->GetSelection(&start, &end);
  EXPECT_EQ(start, 6);
  auto* direction = static_cast<CComboBox*>(sheet->m_findPage.GetDlgItem(KFindFindPage::kDirectionId));
  EXPECT_EQ(direction->GetCurSel(), 2);
  click(2);
  view->GetSelection(&start, &end);
  EXPECT_EQ(start, 11);
  EXPECT_EQ(AfxGetProfileString("Report Find MRU", "Find_1", ""), "beta");

  // Replace All over the whole text.
  sheet->SetActivePage(KFindSheet::kReplacePage);
  sheet->m_buttons[0].GetWindowText(caption);
  EXPECT_STREQ(caption.GetString(), "&Replace");
  sheet->m_replacePage.GetDlgItem(KFindReplacePage::kTextId)->SetWindowText("alpha");
  sheet->m_replacePage.GetDlgItem(KFindReplacePage::kReplacementId)->SetWindowText("omega");
  click(2);
  EXPECT_EQ(Text(view), "omega beta\nbeta gamma\nomega end\n");
  EXPECT_EQ(AfxGetProfileString("Report Replace MRU", "ReplaceWith_1", ""), "omega");
  EXPECT_EQ(AfxGetProfileString("Report Find MRU", "Find_1", ""), "alpha");

  // Replace with confirmation: No to the first, Yes to the second.
  ui_.Answer(IDNO).Answer(IDYES);
  sheet->m_replacePage.GetDlgItem(KFindReplacePage::kTextId)->SetWindowText("beta");
  sheet->m_replacePage.GetDlgItem(KFindReplacePage::kReplacementId)->SetWindowText("BETA");
  click(1);
  EXPECT_EQ(Text(view), "omega beta\nBETA gamma\nomega end\n");
  EXPECT_EQ(ui_.boxes().back().text, "Replace?");
  EXPECT_EQ(ui_.boxes().back().caption, "Vennora") << "a question, not an error";

  // Go To: the last line moves the caret there; 0 and 4 show the message.
  sheet->SetActivePage(KFindSheet::kGotoPage);
  sheet->m_buttons[1].GetWindowText(caption);
  EXPECT_STREQ(caption.GetString(), "&Go To");
  for (const char* bad : {"0", "4", "x2"}) {
    sheet->m_gotoPage.GetDlgItem(KFindGotoPage::kLineId)->SetWindowText(bad);
    click(2);
    EXPECT_EQ(ui_.boxes().back().text, "The line  has to be between 1 and 3") << bad;
    EXPECT_EQ(ui_.boxes().back().caption, "Vennora");
  }
  const size_t boxes = ui_.boxes().size();
  sheet->m_gotoPage.GetDlgItem(KFindGotoPage::kLineId)->SetWindowText("3");
  click(2);
  EXPECT_EQ(ui_.boxes().size(), boxes);
  long line = 0;
  int column = 0;
  RtGetCaret(view->GetEditor(), &line, &column);
  EXPECT_EQ(line, 2);

  // Close remembers the place; the sheet goes and the commands come back.
  click(3);
  EXPECT_EQ(KReportClientItemView::activeFindSheet, nullptr);
  EXPECT_GE(KFindSheet::s_rememberedRect.left, 0);
}

TEST_F(ReportWindowTest, FindSheetGoesWithTheReportWindow) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  view->OpenFindSheet(2);
  ASSERT_TRUE(KReportClientItemView::activeFindSheet);
  EXPECT_EQ(KReportClientItemView::activeFindSheet->GetActiveIndex(), 2);
  item->Close(FALSE);
  EXPECT_EQ(KReportClientItemView::activeFindSheet, nullptr);
}

// The sheet opens with the keys in its page's first field, the last search
// selected: what is typed at once replaces it.
TEST_F(ReportWindowTest, TypingIntoTheFindSheetAsItOpensReplacesTheField) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  ASSERT_TRUE(view);
  Type(view->GetEditor(), "n\nDurbin-Watson\n");
  AfxWriteProfileString("Report Find MRU", "Find_1", "n");
  struct Case {
    UINT command;
    int field;
    const char* typed;
  } cases[] = {{57636, KFindFindPage::kTextId, "Durbin"}, {32784, KFindGotoPage::kLineId, "2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    view->SetFocus();
    Command(view, c.command);
    KFindSheet* sheet = KReportClientItemView::activeFindSheet;
    ASSERT_TRUE(sheet);
    HWND field = ::GetDlgItem(sheet->GetActivePage()->m_hWnd, c.field);
    ASSERT_TRUE(field);
    const HWND focus = ::GetFocus();
    EXPECT_TRUE(focus == field || ::IsChild(field, focus));
    for (const char* t = c.typed; *t; ++t) ::SendMessageA(focus, WM_CHAR, static_cast<WPARAM>(*t), 0);
    char text[64] = "";
    ::GetWindowTextA(field, text, sizeof text);
    EXPECT_STREQ(text, c.typed);
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), reinterpret_cast<LPARAM>(sheet->m_hWnd));
  }
  item->Close(FALSE);
}

// Esc closes the sheet as Close does, so Find can open it again; either
// way the keys go back to the report, where typing goes on.
TEST_F(ReportWindowTest, EscapeClosesTheFindSheet) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  view->SetFocus();
  view->OpenFindSheet(0);
  KFindSheet* sheet = KReportClientItemView::activeFindSheet;
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(::IsChild(sheet->m_hWnd, ::GetFocus()));
  MSG esc{::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  IsDialogMessageA(sheet->m_hWnd, &esc);
  EXPECT_EQ(KReportClientItemView::activeFindSheet, nullptr);
  EXPECT_EQ(::GetFocus(), view->GetEditor());
  view->OpenFindSheet(0);
  sheet = KReportClientItemView::activeFindSheet;
  ASSERT_TRUE(sheet);
  sheet->SendMessage(WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), reinterpret_cast<LPARAM>(sheet->m_hWnd));
  EXPECT_EQ(KReportClientItemView::activeFindSheet, nullptr);
  EXPECT_EQ(::GetFocus(), view->GetEditor());
  item->Close(FALSE);
}

TEST_F(ReportWindowTest, DateAndTimeGoesInAsFieldOrTextAndIsRecorded) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  // The first format as plain text.
  ui_.Dialog().Check(KInsertDateTime::kUpdateId, false).Press(IDOK);
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  Command(view, 34031);
  SetActiveRecorder(nullptr);
  EXPECT_EQ(Text(view), "3/14/2026\n");
  EXPECT_EQ(recorder.m_strText,
            "Dim CurrentDate\r\n"
            "CurrentDate = CurrentDateString(\"M/d/yyyy\")\r\n"
            "Dim Selection()\r\n"
            "Redim Selection(1)\r\n"
            "Selection(0) = 9\r\n"
            "Selection(1) = 9\r\n"
            "ActiveDocument.CurrentItem.SelectionExtent = Selection\r\n"
            "ActiveDocument.CurrentItem.SelectedText = CurrentDate\r\n");
  // Cancel inserts nothing.
  ui_.Dialog().Press(IDCANCEL);
  Command(view, 34031);
  EXPECT_EQ(Text(view), "3/14/2026\n");
  // Ticked, the date goes in as a field that shows the same text.
  ui_.Dialog().Press(IDOK);
  Command(view, 34031);
  EXPECT_EQ(Text(view), "3/14/20263/14/2026\n");
  EXPECT_NE(item->GetContents().find("M/d/yyyy"), std::string::npos);
}

// A date put in place of selected text, as text or as a field, is one step
// to undo: Undo brings the selected text back.
TEST_F(ReportWindowTest, DateOverASelectionUndoesInOneStep) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  Type(view->GetEditor(), "hello world");
  for (bool field : {false, true}) {
    view->SetSelection(6, 11);
    ui_.Dialog().Check(KInsertDateTime::kUpdateId, field).Press(IDOK);
    Command(view, 34031);
    EXPECT_EQ(Text(view), "hello 3/14/2026\n") << field;
    Command(view, 57643);
    EXPECT_EQ(Text(view), "hello world\n") << field;
  }
  item->Close(FALSE);
}

// The long formats (weekday and month written out) are shown whole: the
// list grows to them and the buttons stay clear of it.
void LongNamesClock(SYSTEMTIME* t) { *t = SYSTEMTIME{2026, 9, 3, 30, 23, 58, 59, 0}; }

TEST_F(ReportWindowTest, DateAndTimeListShowsItsLongestFormatsWhole) {
  platform::SetLocalTimeSource(&LongNamesClock);
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  int entries = 0;
  ui_.Dialog()
      .Call([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, KInsertDateTime::kListId);
        RECT client{}, box{}, ok{};
        GetClientRect(list, &client);
        GetWindowRect(list, &box);
        GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
        EXPECT_GE(ok.left, box.right);
        HDC dc = GetDC(list);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
        entries = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < entries; ++i) {
          char text[128] = "";
          SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
          SIZE size{};
          GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
          EXPECT_LE(size.cx + 6, client.right) << text;
        }
        SelectObject(dc, old);
        ReleaseDC(list, dc);
      })
      .Press(IDCANCEL);
  Command(view, 34031);
  EXPECT_GT(entries, 4);
  item->Close(FALSE);
}

TEST_F(ReportWindowTest, OptionsSheetAppliesUnitsRulerAndToolbarAndTheyAreKept) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  view->SetUnits(0);
  view->ShowRuler(TRUE);
  // Cancel changes nothing.
  ui_.Dialog().Page(0).Set(6025, "1").Press(IDCANCEL);
  Command(view, 34033);
  EXPECT_EQ(view->GetUnits(), 0);
  // OK with centimetres, no ruler, no toolbar.
  ui_.Dialog().Page(0).Set(6025, "1").Page(1).Check(6030, false).Check(6029, false).Press(IDOK);
  Command(view, 34033);
  EXPECT_EQ(view->GetUnits(), 1);
  EXPECT_FALSE(view->IsRulerShown());
  EXPECT_FALSE(view->IsToolBarShown());
  // Closing writes them; the next window starts with them.
  item->Close(TRUE);
  EXPECT_EQ(AfxGetProfileInt("Report Options", "Units", -1), 1);
  EXPECT_EQ(AfxGetProfileInt("Report Options", "RulerBar", -1), 0);
  EXPECT_EQ(AfxGetProfileInt("Report Options", "ToolBar", -1), 0);
  KReportClientItem* next = NewReport(doc_);
  ASSERT_TRUE(next && next->GetReportView());
  EXPECT_EQ(next->GetReportView()->GetUnits(), 1);
  EXPECT_FALSE(next->GetReportView()->IsRulerShown());
  EXPECT_FALSE(next->GetReportView()->IsToolBarShown());
}

}  // namespace

namespace {

std::string WriteFileIn(const std::string& name, const std::string& bytes) {
  const std::string path = TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Import puts the file in where the caret is, over the selection, as the
// editor's insert-file command does.
TEST_F(ReportWindowTest, ImportInsertsTheFileAtTheCaret) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item && item->GetReportView());
  KReportClientItemView* view = item->GetReportView();
  Type(view->GetEditor(), "before after");
  view->SetSelection(7, 7);
  ASSERT_TRUE(item->ImportReport(WriteFileIn("middle.txt", "middle ")));
  EXPECT_EQ(Text(view), "before middle after\n");
  view->SetSelection(0, 7);
  ASSERT_TRUE(item->ImportReport(WriteFileIn("first.rtf", "{\\rtf1\\ansi {\\b First} }")));
  EXPECT_EQ(Text(view), "First middle after\n");
  EXPECT_TRUE(RtEditorOf(view->GetEditor())->SelectionFormat().bold == false);
  view->SetSelection(0, 1);
  EXPECT_TRUE(RtEditorOf(view->GetEditor())->SelectionFormat().bold);
}

TEST_F(ReportWindowTest, DamagedHugeAndUnreadableFilesLeaveTheReportWorking) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  KReportClientItemView* view = item->GetReportView();
  ASSERT_TRUE(view);
  Type(view->GetEditor(), "start");
  // Damaged RTF goes in with what can be read.
  const std::string damaged =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red999999\\green0\\blue0;}\\fs999999999 big "
      "\\li-2147483648 \\u-99999? \\u1114112? {{{{{{{{ deep \\unknownword42 text {\\*\\ignored skipped} "
      "{\\pict\\pngblip 89504e47";
  ASSERT_TRUE(item->ImportReport(WriteFileIn("damaged.rtf", damaged)));
  const std::string text = Text(view);
  EXPECT_EQ(text.rfind("start", 0), 0u) << text;
  EXPECT_NE(text.find("deep"), std::string::npos) << text;
  EXPECT_EQ(text.find("skipped"), std::string::npos) << text;
  // A file that cannot be read changes nothing.
  EXPECT_FALSE(item->ImportReport(TempDir()));
  EXPECT_FALSE(item->ImportReport(TempDir() + "/missing.rtf"));
  EXPECT_EQ(Text(view), text);
  // A file larger than a report can hold is refused before it is read.
  const std::string huge = WriteFileIn("huge.txt", "");
  fs::resize_file(huge, KReportClientItem::kMaxContentsBytes + 1);
  EXPECT_FALSE(item->ImportReport(huge));
  fs::remove(huge);
  EXPECT_EQ(Text(view), text);
  // A large text file goes in whole and the report saves and reopens.
  std::string large;
  for (int line = 0; large.size() < 200'000; ++line) large += "Line " + std::to_string(line) + std::string(2000, 'x') + "\n";
  ASSERT_TRUE(item->ImportReport(WriteFileIn("large.txt", large)));
  EXPECT_GT(view->GetLineCount(), static_cast<long>(std::count(large.begin(), large.end(), '\n')));
  const std::string name = item->GetName();
  ASSERT_TRUE(doc_->OnSaveDocument(path_.c_str()));
  KReportClientItem* again = ReopenReport(name).item;
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetReportView()->GetLineCount(), view->GetLineCount());
}

TEST_F(ReportWindowTest, StandAloneEditorOpensRtfFilesAndRefusesMissingOnes) {
  const std::string path = WriteFileIn("addon.rtf", "{\\rtf1\\ansi Add-on \\b results\\b0.\\par}");
  HWND editor = OpenInReportEditor(path.c_str());
  ASSERT_TRUE(editor);
  EXPECT_EQ(RtEditorOf(editor)->doc.PlainText(), "Add-on results.\n");
  // Maximised, its text shows in the whole new area.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  const int before = DarkPixels(editor);
  EXPECT_GT(before, 50);
  ShowWindow(editor, SW_MAXIMIZE);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_GE(DarkPixels(editor), before);
  RECT client{};
  ::GetClientRect(editor, &client);
  EXPECT_EQ(cairo_image_surface_get_width(platform::WindowSurface(editor)), client.right);
  DestroyWindow(editor);
  EXPECT_EQ(OpenInReportEditor((TempDir() + "/none.rtf").c_str()), nullptr);
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(ui_.boxes().back().text, "Unable to create TE report editor.");
  // The add-on's Open Report: the file chosen in the dialog.
  ui_.CommonDialog("open", {{"file", path}});
  HWND chosen = OpenAddOnReport();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(RtEditorOf(chosen)->doc.PlainText(), "Add-on results.\n");
  DestroyWindow(chosen);
}

}  // namespace

namespace {

TEST_F(ReportWindowTest, EditingCommandsAndExportsAreRecordedBeforeTheyRun) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  KReportClientItemView* view = item->GetReportView();
  Type(view->GetEditor(), "abcdef");
  const std::string selection =
      "Dim Selection()\r\nRedim Selection(1)\r\nSelection(0) = 1\r\nSelection(1) = 3\r\n"
      "ActiveDocument.CurrentItem.SelectionExtent = Selection\r\n";
  struct Case {
    UINT command;
    const char* statement;
  };
  const Case cases[] = {
      {57634, "ActiveDocument.CurrentItem.Copy\r\n"},           {59535, "ActiveDocument.CurrentItem.Copy\r\n"},
      {35090, "ActiveDocument.CurrentItem.ItalicFont(True)\r\n"},
      {35101, "ActiveDocument.CurrentItem.UnderlineFont(True)\r\n"},
      {57635, "ActiveDocument.CurrentItem.Cut\r\n"},            {57637, "ActiveDocument.CurrentItem.Paste\r\n"},
      {57632, "ActiveDocument.CurrentItem.Clear\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    view->SetSelection(1, 3);
    CRecorder recorder;
    recorder.m_bRecording = 1;
    SetActiveRecorder(&recorder);
    Command(view, c.command);
    SetActiveRecorder(nullptr);
    EXPECT_EQ(recorder.m_strText, selection + c.statement);
  }
  // Cut took "bc" out, paste put it over "de", clear took it out again.
  EXPECT_EQ(Text(view), "af\n");
  // The cut left rich text beside the plain text; Paste in that format takes
  // rich text another program left alone.
  UINT rtf = RegisterClipboardFormatA("Rich Text Format");
  EXPECT_TRUE(IsClipboardFormatAvailable(rtf));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const char foreign[] = "{\\rtf1 {\\b X}}";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof foreign);
  std::memcpy(GlobalLock(h), foreign, sizeof foreign);
  GlobalUnlock(h);
  SetClipboardData(rtf, h);
  CloseClipboard();
  view->SetSelection(1, 1);
  EXPECT_TRUE(view->PasteClipboardFormat(rtf, 1, nullptr));
  EXPECT_EQ(Text(view), "aXf\n");
  view->SetSelection(1, 2);
  Command(view, 57632);
  ASSERT_EQ(Text(view), "af\n");

  // Exports name the format they wrote.
  struct Export {
    const char* format;
    const char* recorded;
    bool rtf;
  };
  for (const Export& e : {Export{"TEXT", "TEXT", false}, Export{"RTF", "RTF", true}, Export{"HTML", "DEFAULT", true}}) {
    SCOPED_TRACE(e.format);
    const std::string path = TempDir() + "/export_" + e.format;
    CRecorder recorder;
    recorder.m_bRecording = 1;
    SetActiveRecorder(&recorder);
    view->ExportReportAs(path.c_str(), e.format, FALSE);
    SetActiveRecorder(nullptr);
    EXPECT_EQ(recorder.m_strText, "ActiveDocument.CurrentItem.Export(\"" + path + "\", \"" + e.recorded + "\")\r\n");
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("{\\rtf", 0) == 0, e.rtf) << bytes;
    EXPECT_NE(bytes.find("af"), std::string::npos);
  }
}

// Page Setup is a dialog of the report's own, so that it opens whatever
// printers there are: the paper, the printer, the orientation and the
// margins in the report's units.
TEST_F(ReportWindowTest, PageSetupShowsAndTakesMarginsInTheReportUnits) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  HWND editor = view->GetEditor();
  RtSetMargins(editor, 1440, 1440, 1440, 1440, FALSE);
  auto margins = [&] {
    int l = 0, r = 0, t = 0, b = 0;
    RtGetMargins(editor, -2, &l, &r, &t, &b, 0, 0);
    return std::vector<int>{l, t, r, b};
  };
  auto text = [](HWND d, int id) {
    char buffer[128] = {};
    GetDlgItemTextA(d, id, buffer, sizeof buffer);
    return std::string(buffer);
  };
  struct Case {
    int units;
    std::vector<std::string> shown;     // left, top, right, bottom in the dialog
    std::vector<std::string> answered;  // what the user leaves there
    std::vector<int> twips;
    bool ok;
  };
  const Case cases[] = {
      {0, {"1", "1", "1", "1"}, {"0.5", "1", "2", "1"}, {720, 1440, 2880, 1440}, true},
      {0, {"0.5", "1", "2", "1"}, {"1", "1", "1", "1"}, {720, 1440, 2880, 1440}, false},  // cancelled
      {1, {"1.27", "2.54", "5.08", "2.54"}, {"2.539", "2.54", "2.539", "2.54"}, {1439, 1440, 1439, 1440}, true},
      // Left as shown, the margins keep their exact values.
      {1, {"2.538", "2.54", "2.538", "2.54"}, {"2.538", "2.54", "2.5", "2.54"}, {1439, 1440, 1417, 1440}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answered[0]);
    view->SetUnits(c.units);
    ui_.Clear();
    std::vector<std::string> shown;
    std::string paper, box;
    auto& script = ui_.Dialog("Page Setup").Call([&](HWND d) {
      for (int i = 0; i < 4; ++i) shown.push_back(text(d, KReportPageSetupDialog::kLeftId + i));
      paper = text(d, KReportPageSetupDialog::kPaperId);
      box = text(d, KReportPageSetupDialog::kMarginsBoxId);
    });
    for (int i = 0; i < 4; ++i) script.Set(KReportPageSetupDialog::kLeftId + i, c.answered[static_cast<size_t>(i)]);
    script.Press(c.ok ? IDOK : IDCANCEL);
    Command(view, 57605);
    ASSERT_EQ(ui_.dialogs().size(), 1u);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(paper, c.units ? "Letter, 21.6 x 27.9 cm" : "Letter, 8.5 x 11 in");
    EXPECT_EQ(box, c.units ? "Margins (centimeters)" : "Margins (inches)");
    EXPECT_EQ(margins(), c.twips);
  }
  // A margin that is not one keeps the dialog open and says so.
  view->SetUnits(0);
  ui_.Clear();
  ui_.Dialog("Page Setup").Set(KReportPageSetupDialog::kLeftId, "wide").Press(IDOK).Press(IDCANCEL);
  Command(view, 57605);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Enter a margin of 0 or more.");
  EXPECT_EQ(margins(), (std::vector<int>{1439, 1440, 1417, 1440}));
  // Margins the page has no room for are refused with a message.
  ui_.Clear();
  ui_.Dialog("Page Setup")
      .Set(KReportPageSetupDialog::kLeftId, "5")
      .Set(KReportPageSetupDialog::kLeftId + 2, "3")
      .Press(IDOK);
  Command(view, 57605);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "The margins leave too little room on the page: they are kept as they were.");
  EXPECT_EQ(margins(), (std::vector<int>{1439, 1440, 1417, 1440}));
  const std::pair<const char*, LONG> parsed[] = {{"1", 1000}, {" 0.25 ", 250}, {"0", 0}, {"-1", -1}, {"", -1},
                                                 {"1e400", -1}, {"nan", -1}, {"2x", -1}};
  for (auto [input, value] : parsed) {
    LONG got = -1;
    EXPECT_EQ(KReportPageSetupDialog::ParseMargin(input, &got), value >= 0) << input;
    if (value >= 0) { EXPECT_EQ(got, value) << input; }
  }
}

// Page Setup takes the printer and orientation with the margins; a printer
// chosen before that has gone is offered, and keeps the place it had, with
// the margins alone taken; the Print dialog then starts from the printer and
// prints landscape pages.
TEST_F(ReportWindowTest, PageSetupChoosesPrinterAndOrientationThatPrintingUses) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  HWND editor = view->GetEditor();
  view->SetUnits(0);
  Type(editor, "Landscape report");
  auto left = [&] {
    int l = 0, r = 0, t = 0, b = 0;
    RtGetMargins(editor, -2, &l, &r, &t, &b, 0, 0);
    return l;
  };
  const std::string known = platform::PrinterNames().front();
  struct Case {
    std::string stored;  // the printer reports went to before
    std::string printer;
    bool landscape;
    const char* margin;
    bool ok;
    int orientation, leftTwips;
    std::string after;
  };
  const Case cases[] = {
      {"", known, true, "0.5", true, 2, 720, known},
      {"Gone Printer", "Gone Printer", false, "0.25", true, 2, 360, "Gone Printer"},
      {"", known, false, "1", false, 2, 360, known},  // cancelled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    ui_.Clear();
    if (!c.stored.empty()) TheReportPrinter().device = c.stored.c_str();
    std::vector<std::string> offered;
    ui_.Dialog("Page Setup")
        .Call([&](HWND d) {
          HWND list = GetDlgItem(d, KReportPageSetupDialog::kPrinterId);
          for (int i = 0, n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0)); i < n; ++i) {
            char name[256] = {};
            SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
            offered.push_back(name);
          }
        })
        .Set(KReportPageSetupDialog::kPrinterId, c.printer)
        .Check(c.landscape ? KReportPageSetupDialog::kLandscapeId : KReportPageSetupDialog::kPortraitId, true)
        .Set(KReportPageSetupDialog::kLeftId, c.margin)
        .Press(c.ok ? IDOK : IDCANCEL);
    Command(view, 57605);
    EXPECT_EQ(ui_.dialogs().size(), 1u);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), known) << "the default printer first";
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Gone Printer"), c.stored.empty() ? 0 : 1);
    EXPECT_EQ(RtGetPageOrientation(editor, 0), c.orientation);
    EXPECT_EQ(left(), c.leftTwips);
    EXPECT_EQ(TheReportPrinter().device.str(), c.after);
    EXPECT_EQ(TheReportPrinter().mode.dmOrientation, DMORIENT_LANDSCAPE);
    if (c.after != known) TheReportPrinter().device = known.c_str();
  }
  // The Print dialog offers that printer; the pages come out landscape.
  const std::string pdf = TempDir() + "/landscape.pdf";
  fs::remove(pdf);
  ui_.Clear();
  ui_.CommonDialog("print", {{"file", pdf}});
  Command(view, 35017);
  ASSERT_EQ(ui_.commonDialogs().size(), 1u);
  EXPECT_EQ(ui_.commonDialogs()[0].fields.at("printer"), known);
  std::ifstream in(pdf, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  EXPECT_NE(bytes.find("/MediaBox [ 0 0 792 612 ]"), std::string::npos);
  TheReportPrinter() = ReportPrinter{};
}

std::vector<LONG> Corners(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST_F(ReportWindowTest, MaximisingRepaintsTheText) {
  for (bool command : {false, true}) {
    SCOPED_TRACE(command ? "SC_MAXIMIZE" : "WM_MDIMAXIMIZE");
    KReportClientItem* item = NewReport(doc_);
    ASSERT_TRUE(item);
    KReportClientItemView* view = item->GetReportView();
    auto* frame = dynamic_cast<KReportFrame*>(view->GetParentFrame());
    if (frame->IsZoomed()) {
      // Opened maximised, as the last one was closed: the text area fills it.
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      RECT client{};
      ::GetClientRect(view->GetEditor(), &client);
      EXPECT_GT(client.right, 600);
      frame->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    frame->MoveWindow(0, 0, 400, 250);
    item->InsertTextAt("{\\rtf1\\ansi\\f0\\fs40 Maximised report text\\par}", -2, -1);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    const int before = DarkPixels(view->GetEditor());
    EXPECT_GT(before, 100);
    if (command) frame->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else ::SendMessageA(::GetParent(frame->m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
    ASSERT_TRUE(frame->IsZoomed());
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EXPECT_GE(DarkPixels(view->GetEditor()), before);
    RECT client{};
    ::GetClientRect(view->GetEditor(), &client);
    cairo_surface_t* surface = platform::WindowSurface(view->GetEditor());
    EXPECT_EQ(cairo_image_surface_get_width(surface), client.right);
    EXPECT_EQ(cairo_image_surface_get_height(surface), client.bottom);
    EXPECT_GT(client.right, 600);
    item->Close(FALSE);
  }
}

TEST_F(ReportWindowTest, FramePlacementAndPaletteComeFromTheFrame) {
  // A remembered rectangle off the screen is ignored.
  report::WriteFrameRect(RECT{5000, 5000, 5600, 5400});
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* frame = dynamic_cast<KReportFrame*>(item->GetReportView()->GetParentFrame());
  CRect placed;
  frame->GetWindowRect(&placed);
  EXPECT_LT(placed.left, 1000);
  // One on the screen is taken; closing writes the frame's own.
  item->Close(FALSE);
  report::WriteFrameRect(RECT{30, 20, 530, 320});
  item = NewReport(doc_);
  frame = dynamic_cast<KReportFrame*>(item->GetReportView()->GetParentFrame());
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(frame->m_hWnd, &placement);
  EXPECT_EQ(Corners(placement.rcNormalPosition), Corners(RECT{30, 20, 530, 320}));
  frame->MoveWindow(40, 30, 400, 300);
  item->Close(TRUE);
  EXPECT_EQ(Corners(report::ReadFrameRect()), Corners(RECT{40, 30, 440, 330}));
  // Closed maximised, the next window opens maximised.
  item = NewReport(doc_);
  frame = dynamic_cast<KReportFrame*>(item->GetReportView()->GetParentFrame());
  ::SendMessageA(::GetParent(frame->m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
  ASSERT_TRUE(frame->IsZoomed());
  item->Close(TRUE);
  EXPECT_EQ(AfxGetProfileInt("Report Options", "Maximized", 0), 1);
  item = NewReport(doc_);
  EXPECT_TRUE(item->GetReportView()->GetParentFrame()->IsZoomed());
  item->Close(FALSE);

  // The notebook's 90 colours for the toolbar's palette.
  item = NewReport(doc_);
  frame = dynamic_cast<KReportFrame*>(item->GetReportView()->GetParentFrame());
  PaletteDescription description;
  EXPECT_EQ(frame->SendMessage(WM_PALETTE_DESCRIBE, 0, reinterpret_cast<LPARAM>(&description)), 1);
  EXPECT_EQ(description.count, 90);
  EXPECT_EQ(description.columns, 8);
  EXPECT_EQ(description.firstRowCells, 2);
  EXPECT_EQ(description.stamp, reinterpret_cast<UINT_PTR>(doc_));
}

}  // namespace

namespace {

TEST_F(ReportWindowTest, PrintingWithTheDialogWritesTheChosenFileAndIsRecorded) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  KReportClientItemView* view = item->GetReportView();
  Type(view->GetEditor(), "Printed report");
  const std::string pdf = TempDir() + "/printed.pdf";
  fs::remove(pdf);
  ui_.CommonDialog("print", {{"file", pdf}});
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  Command(view, 35017);
  SetActiveRecorder(nullptr);
  EXPECT_EQ(recorder.m_strText, "ActiveDocument.CurrentItem.Print\r\n");
  ASSERT_TRUE(fs::exists(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  // A cancelled dialog prints nothing.
  fs::remove(pdf);
  ui_.CommonDialog("print", {{"file", pdf}}, false);
  Command(view, 35017);
  EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace

namespace {

TEST_F(ReportWindowTest, KeysInTheToolbarAndTheFindSheet) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  auto* view = dynamic_cast<KRQVReportClientItemView*>(item->GetReportView());
  auto* frame = dynamic_cast<KReportFrame*>(view->GetParentFrame());
  KReportToolBar* bar = frame->GetFormatBar();
  Type(view->GetEditor(), "one two one");
  view->SetSelection(0, 0);
  bar->OnUpdateCmdUI(frame, FALSE);

  // Esc in the font combo puts back the selection's face and returns the
  // focus to the report.
  bar->m_fontCombo.SetWindowText("Courier");
  bar->m_fontCombo.SetFocus();
  MSG esc{bar->m_fontCombo.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_TRUE(bar->PreTranslateMessage(&esc));
  CString face;
  bar->m_fontCombo.GetWindowText(face);
  EXPECT_STREQ(face.GetString(), "Times New Roman");
  EXPECT_EQ(GetFocus(), view->GetEditor());

  // Return in the Find page's text runs Find Next.
  view->OpenFindSheet(0);
  KFindSheet* sheet = KReportClientItemView::activeFindSheet;
  ASSERT_TRUE(sheet);
  sheet->m_findPage.m_text.SetWindowText("one");
  HWND field = GetWindow(sheet->m_findPage.m_text.m_hWnd, GW_CHILD);
  MSG enter{field ? field : sheet->m_findPage.m_text.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_TRUE(sheet->PreTranslateMessage(&enter));
  long start = -1, end = -1;
  view->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
  EXPECT_TRUE(sheet->PreTranslateMessage(&enter));
  view->GetSelection(&start, &end);
  EXPECT_EQ(start, 8);
  sheet->SendMessage(WM_CLOSE);
  EXPECT_EQ(KReportClientItemView::activeFindSheet, nullptr);
}

}  // namespace

namespace {

// A file that keeps what is written and counts the writes.
class CountingFile : public CFile {
 public:
  void Write(const void* buf, UINT count) override {
    bytes.append(static_cast<const char*>(buf), count);
    ++writes;
  }
  UINT Read(void* buf, UINT count) override {
    const UINT n = static_cast<UINT>(std::min<size_t>(count, bytes.size() - at));
    std::memcpy(buf, bytes.data() + at, n);
    at += n;
    return n;
  }
  ULONGLONG GetLength() const override { return bytes.size(); }
  ULONGLONG GetPosition() const override { return at; }
  std::string bytes;
  size_t at = 0;
  int writes = 0;
};

TEST_F(ReportWindowTest, BufferMovesInSixteenKilobytePiecesAndShortReadsFail) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  KReportClientItemView* view = item->GetReportView();
  for (size_t size : {size_t{16384}, size_t{16385}}) {
    SCOPED_TRACE(size);
    std::string text(size, 'a');
    for (size_t i = 0; i < size; i += 80) text[i] = '\n';
    CountingFile in;
    in.bytes = text;
    view->ReadText(in, size);
    CountingFile out;
    view->SerializeStream(out, TRUE);
    EXPECT_EQ(out.bytes, text);  // the bytes read, unchanged
    EXPECT_EQ(out.writes, size == 16384 ? 1 : 2);
    EXPECT_FALSE(view->IsModified());
  }
  // An empty stream gives an empty report.
  CountingFile empty;
  view->SerializeStream(empty, FALSE);
  EXPECT_EQ(RtEditorOf(view->GetEditor())->doc.Length(), 0);
  // Fewer bytes than the length: the archive's end of file, the text stays.
  CountingFile shortFile;
  shortFile.bytes = "abc";
  bool thrown = false;
  try {
    view->ReadText(shortFile, 10);
  } catch (const CArchiveException& e) {
    thrown = e.m_cause == CArchiveException::endOfFile;
  }
  EXPECT_TRUE(thrown);
  // Through an archive: a 32-bit length, then the bytes.
  Type(view->GetEditor(), "archived");
  CountingFile file;
  {
    CArchive ar(&file, CArchive::store);
    view->Serialize(ar);
  }
  DWORD length = 0;
  std::memcpy(&length, file.bytes.data(), 4);
  EXPECT_EQ(length, file.bytes.size() - 4);
  view->ResetText();
  {
    CArchive ar(&file, CArchive::load);
    view->Serialize(ar);
  }
  EXPECT_EQ(Text(view), "archived\n");
}

}  // namespace

namespace {

TEST_F(ReportWindowTest, RightButtonMenuAndEditorMessages) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item);
  KReportClientItemView* view = item->GetReportView();
  Type(view->GetEditor(), "cut me");
  view->SetSelection(0, 4);
  // The menu's Cut runs the editor's cut.
  ui_.ChooseMenuCommand(59534);
  view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  ASSERT_EQ(ui_.popupMenus().size(), 1u);
  EXPECT_EQ(Text(view), "me\n");

  // The editor's message request shows its text under its caption; other
  // requests and an empty caption show nothing.
  char block[600] = {};
  std::strcpy(block + 306, "Disk full.");
  EXPECT_EQ(view->OnEditorNotify(kRtMessageRequest, 0, block), 0);
  std::strcpy(block + 4, "Save");
  const size_t boxes = ui_.boxes().size();
  EXPECT_EQ(view->OnEditorNotify(kRtMessageRequest + 1, 0, block), 0);
  EXPECT_EQ(ui_.boxes().size(), boxes);
  EXPECT_EQ(view->OnEditorNotify(kRtMessageRequest, 0, block), 1);
  ASSERT_EQ(ui_.boxes().size(), boxes + 1);
  EXPECT_EQ(ui_.boxes().back().text, "Disk full.");
  EXPECT_EQ(ui_.boxes().back().caption, "Save");
}

}  // namespace

// Typing marks the report's window as the other item windows are marked:
// a "*" after its name.
TEST_F(ReportWindowTest, TypingMarksTheWindowTitleModified) {
  KReportClientItem* item = NewReport(doc_);
  ASSERT_TRUE(item && item->GetReportView());
  KReportClientItemView* view = item->GetReportView();
  CFrameWnd* frame = view->GetParentFrame();
  auto title = [&] {
    CString text;
    frame->GetWindowText(text);
    return std::string(text.GetString());
  };
  KNBDirectoryEntry* entry = doc_->FindEntry(item->GetName());
  ASSERT_TRUE(entry);
  EXPECT_EQ(title(), item->GetName());
  doc_->SetModifiedFlag(FALSE);
  Type(view->GetEditor(), "x");
  // The first change marks the entry and the caption at once.
  EXPECT_TRUE(entry->m_wFlags & NBF_MODIFIED);
  EXPECT_EQ(title(), item->GetName() + "*");
  EXPECT_TRUE(doc_->IsModified());
  // The caption made again (the window activated) keeps its mark.
  frame->OnUpdateFrameTitle(TRUE);
  EXPECT_EQ(title(), item->GetName() + "*");
  view->OnActivateView(FALSE, view, view);
  EXPECT_TRUE(entry->m_wFlags & NBF_MODIFIED);
  EXPECT_EQ(title(), item->GetName() + "*");
  // Saved, the mark goes.
  ASSERT_TRUE(doc_->OnSaveDocument(path_.c_str()));
  EXPECT_EQ(title(), item->GetName());
}

// A new report has nothing to undo: its font and the kept margins are set
// up, not edited. What is typed is undone back to the empty report in that
// font.
TEST_F(ReportWindowTest, ANewReportHasNothingToUndo) {
  for (bool keptMargins : {false, true}) {
    SCOPED_TRACE(keptMargins);
    if (keptMargins) KeepMargins();
    KReportClientItem* item = NewReport(doc_);
    ASSERT_TRUE(item && item->GetReportView());
    KReportClientItemView* view = item->GetReportView();
    EXPECT_FALSE(view->IsEditorCommandEnabled(kTerUndo));
    EXPECT_FALSE(view->IsModified());
    Type(view->GetEditor(), "x");
    const richtext::Editor& ed = *RtEditorOf(view->GetEditor());
    EXPECT_EQ(ed.SelectionFormat().font, "Times New Roman");
    EXPECT_EQ(ed.SelectionFormat().twips, 200);
    Command(view, 57643);
    EXPECT_EQ(Text(view), "\n");
    EXPECT_FALSE(view->IsEditorCommandEnabled(kTerUndo));
  }
}
