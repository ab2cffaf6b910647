// The automation objects called by dispatch id on a real notebook with a
// worksheet: the Application, Notebooks, Notebook, NotebookItems, item and
// data item, DataTable (GetData and PutData in both orientations, missing
// values, texts, dates, bad arrays and VARIANTs), NamedRanges, the
// enumerators, and what a kept object does once its notebook has closed.
#include <functional>

#include "automation_fixture.h"
#include "macro/KMacroDialogs.h"
#include "macro/KMacroDocItem.h"
#include "notebook/KRQVNotebookDoc.h"
#include "platform/core/locale.h"
#include "platform/core/uidriver.h"

namespace {

TEST_F(Automation, ApplicationNotebooksAndTheirEnumerator) {
  IDispatch* again = GetApplicationDispatch(true);
  EXPECT_EQ(again, application_);
  again->Release();
  EXPECT_EQ(app_->m_nAutomationClients, 1);

  KNotebookDoc* first = NewNotebook();
  KNotebookDoc* second = NewNotebook();
  Var books = Notebooks();
  EXPECT_EQ(Get(books.Disp(), 2).lVal, 2);
  Var byIndex = Get(books.Disp(), 8, {L(1)});
  IDispatch* direct = GetNotebookDispatch(second);
  EXPECT_EQ(byIndex.Disp(), direct);
  direct->Release();
  EXPECT_TRUE(second->m_bDispatchHandedOut);
  // Unsaved notebooks are found by title, without regard to case; past the
  // end and unknown names give Nothing; the empty index is the collection.
  std::string title(first->GetTitle());
  for (auto& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Var byTitle = Get(books.Disp(), 8, {T(title)});
  EXPECT_NE(byTitle.Disp(), nullptr);
  EXPECT_EQ(Get(books.Disp(), 8, {L(2)}).Disp(), nullptr);
  EXPECT_EQ(Get(books.Disp(), 8, {T("nowhere.KNB")}).Disp(), nullptr);
  EXPECT_EQ(Get(books.Disp(), 8, {E()}).Disp(), books.Disp());
  ExpectFailure(books.Disp(), 8, {D(1.5)}, "Only VT_EMPTY, VT_BSTR, VT_I2 and VT_I4 variants allowed");
  // Open of a file that is not there says so and gives Nothing.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Get(books.Disp(), 5, {T("/nowhere/missing.KNB")}).Disp(), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("missing.KNB\nFile not found."), std::string::npos);
  EXPECT_EQ(Get(books.Disp(), 2).lVal, 2);

  // The enumerator: Next past the end is S_FALSE, Skip past the end stops,
  // a new _NewEnum starts at the first notebook again.
  Var unknown = Get(books.Disp(), DISPID_NEWENUM);
  IEnumVARIANT* walk = nullptr;
  ASSERT_EQ(unknown.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&walk)), S_OK);
  VARIANT got[3];
  ULONG fetched = 0;
  EXPECT_EQ(walk->Next(3, got, nullptr), E_INVALIDARG);
  EXPECT_EQ(walk->Next(1, got, &fetched), S_OK);
  VariantClear(&got[0]);
  EXPECT_EQ(walk->Next(3, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[1].vt, VT_EMPTY);
  VariantClear(&got[0]);
  EXPECT_EQ(walk->Reset(), S_OK);
  EXPECT_EQ(walk->Skip(5), S_FALSE);
  EXPECT_EQ(walk->Next(1, got, &fetched), S_FALSE);
  Var fresh = Get(books.Disp(), DISPID_NEWENUM);  // resets the shared cursor
  EXPECT_EQ(walk->Next(1, got, &fetched), S_OK);
  VariantClear(&got[0]);
  walk->Release();

  // Parent and Application answer the Application object.
  EXPECT_EQ(Get(books.Disp(), 4).Disp(), application_);
  EXPECT_EQ(Get(application_, 3).Disp(), application_);
}

// Close ends the notebook: it is no longer among the open notebooks, and a
// kept Notebook object of it answers empty values.
TEST_F(Automation, CloseEndsTheNotebook) {
  // Notebooks without items, which go once closed.
  auto make = [this] {
    auto* doc = new KNotebookDoc();
    notebooks_->AddDocument(doc);
    EXPECT_TRUE(doc->OnNewDocument());
    return doc;
  };
  KNotebookDoc* first = make();
  KNotebookDoc* second = make();
  KNotebookDoc* third = make();
  second->SetModifiedFlag(TRUE);
  Var books = Notebooks();
  Var kept = Get(books.Disp(), 8, {L(1)});
  Get(kept.Disp(), 502, {L(0)});
  EXPECT_EQ(Get(books.Disp(), 2).lVal, 2);
  std::vector<CDocument*> open = OpenDocs();
  EXPECT_EQ(open, (std::vector<CDocument*>{first, third}));
  EXPECT_EQ(Get(kept.Disp(), 5).Text(), "");
  Get(books.Disp(), 7, {L(0)});
  EXPECT_EQ(Get(books.Disp(), 2).lVal, 0);
  EXPECT_TRUE(OpenDocs().empty());

  // A walk that closes each notebook it is given reaches every one: closing
  // one does not make the walk pass over the next.
  for (int i = 0; i < 4; ++i) make();
  Var unknown = Get(books.Disp(), DISPID_NEWENUM);
  IEnumVARIANT* walk = nullptr;
  ASSERT_EQ(unknown.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&walk)), S_OK);
  int given = 0;
  for (Var each; walk->Next(1, &each, nullptr) == S_OK; VariantClear(&each)) {
    ++given;
    Get(each.Disp(), 502, {L(0)});
  }
  walk->Release();
  EXPECT_EQ(given, 4);
  EXPECT_TRUE(OpenDocs().empty());
}

// Open without a file name makes a new notebook; kept invisible it is still
// the caller's notebook: open, hidden and changed, never closed by hiding it.
TEST_F(Automation, OpenOfAnInvisibleNewNotebookKeepsIt) {
  // Makes notebooks as the program's notebook template, without windows.
  struct NewNotebooks : CMultiDocTemplate {
    NewNotebooks() : CMultiDocTemplate(0, nullptr, nullptr, nullptr) {}
    CDocument* OpenDocumentFile(LPCSTR path, BOOL) override {
      if (path) return nullptr;
      auto* doc = new KNotebookDoc();
      AddDocument(doc);
      EXPECT_TRUE(doc->OnNewDocument());
      return doc;
    }
  };
  auto* made = new NewNotebooks();
  app_->AddDocTemplate(made);  // the application deletes it
  app_->m_pNotebookTemplate = made;
  Var books = Notebooks();
  Var hidden = Get(books.Disp(), 5, {T(""), T(""), L(0)});
  ASSERT_NE(hidden.Disp(), nullptr);
  POSITION first = made->GetFirstDocPosition();
  auto* doc = first ? dynamic_cast<KNotebookDoc*>(made->GetNextDoc(first)) : nullptr;
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->m_bHidden);
  EXPECT_TRUE(doc->IsModified());
  IDispatch* same = GetNotebookDispatch(doc);
  EXPECT_EQ(same, hidden.Disp());
  same->Release();
  doc->SetModifiedFlag(FALSE);
  doc->OnCloseDocument();  // deletes itself
  app_->m_pNotebookTemplate = nullptr;
}

// A notebook made during a walk where a closed one lay in memory is a new
// notebook to the walk: it is given in its turn.
TEST_F(Automation, AWalkGivesANotebookMadeAtAClosedOnesAddress) {
  alignas(KNotebookDoc) static unsigned char place[sizeof(KNotebookDoc)];
  auto makeAt = [this](KNotebookDoc* doc) {
    doc->m_bAutoDelete = FALSE;
    notebooks_->AddDocument(doc);
    EXPECT_TRUE(doc->OnNewDocument());
    return doc;
  };
  KNotebookDoc* first = makeAt(new (place) KNotebookDoc());
  KNotebookDoc* second = NewNotebook();
  Var books = Notebooks();
  Var unknown = Get(books.Disp(), DISPID_NEWENUM);
  IEnumVARIANT* walk = nullptr;
  ASSERT_EQ(unknown.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&walk)), S_OK);
  std::vector<IDispatch*> given;
  for (Var each; walk->Next(1, &each, nullptr) == S_OK; VariantClear(&each)) {
    given.push_back(each.Disp());
    if (given.size() == 1) {
      first->OnCloseDocument();
      first->~KNotebookDoc();
      makeAt(new (place) KNotebookDoc());
    }
  }
  walk->Release();
  auto* made = reinterpret_cast<KNotebookDoc*>(place);
  IDispatch* secondObject = GetNotebookDispatch(second);
  IDispatch* madeObject = GetNotebookDispatch(made);
  // The first, the second, the one made.
  EXPECT_EQ(given.size(), 3u);
  if (given.size() == 3) {
    EXPECT_EQ(given[1], secondObject);
    EXPECT_EQ(given[2], madeObject);
  }
  secondObject->Release();
  madeObject->Release();
  AutomationDocumentGone(made);
  made->OnCloseDocument();
  made->~KNotebookDoc();
}

// A kept Notebook object of a notebook closed from the user interface stays
// disconnected when a new notebook takes the closed one's address: it does
// not act on the new notebook, which gets an object of its own.
TEST_F(Automation, AKeptNotebookObjectIsNotTakenOverByANotebookAtTheSameAddress) {
  alignas(KNotebookDoc) static unsigned char place[sizeof(KNotebookDoc)];
  auto makeAt = [this] {
    auto* doc = new (place) KNotebookDoc();
    doc->m_bAutoDelete = FALSE;
    notebooks_->AddDocument(doc);
    EXPECT_TRUE(doc->OnNewDocument());
    return doc;
  };
  KNotebookDoc* closed = makeAt();
  IDispatch* kept = GetNotebookDispatch(closed);
  closed->OnCloseDocument();
  closed->~KNotebookDoc();
  KNotebookDoc* made = makeAt();
  made->SetModifiedFlag(TRUE);
  IDispatch* own = GetNotebookDispatch(made);
  EXPECT_NE(own, kept);
  EXPECT_TRUE(Get(kept, 6).boolVal);  // Saved: answers as for a closed notebook
  EXPECT_FALSE(Get(own, 6).boolVal);
  own->Release();
  kept->Release();
  AutomationDocumentGone(made);
  made->SetModifiedFlag(FALSE);
  made->OnCloseDocument();
  made->~KNotebookDoc();
}

// Close leaves the program's own notebooks open, hidden, as Close All does:
// here a resident notebook (the gallery) and the equation library while it
// has no window; the user's notebook closes.
TEST_F(Automation, CloseKeepsTheProgramsOwnNotebooks) {
  auto add = [this](KNotebookDoc* doc) {
    notebooks_->AddDocument(doc);
    EXPECT_TRUE(doc->OnNewDocument());
    doc->m_bDispatchHandedOut = TRUE;  // else hiding alone would end it
    return doc;
  };
  auto* gallery = new KRQVNotebookDoc();
  add(gallery);
  gallery->SetResidentNotebook(TRUE);
  KNotebookDoc* library = add(new KNotebookDoc());
  app_->m_pGalleryDoc = gallery;
  app_->m_pEquationLibraryDoc = library;
  KNotebookDoc* mine = add(new KNotebookDoc());
  Var books = Notebooks();
  Var galleryObject = Get(books.Disp(), 8, {L(0)});
  Get(galleryObject.Disp(), 502, {L(0)});
  EXPECT_EQ(OpenDocs(), (std::vector<CDocument*>{gallery, library, mine}));
  Get(books.Disp(), 7, {L(0)});
  EXPECT_EQ(OpenDocs(), (std::vector<CDocument*>{gallery, library}));
  EXPECT_EQ(app_->m_pGalleryDoc, gallery);
  EXPECT_EQ(app_->m_pEquationLibraryDoc, library);
  app_->m_pGalleryDoc = nullptr;
  app_->m_pEquationLibraryDoc = nullptr;
  for (CDocument* doc : OpenDocs()) doc->OnCloseDocument();  // each deletes itself
}

// Close leaves the program's own notebooks as Close All does: a changed
// gallery keeps its changes (they are still asked about at the end), and
// Notebooks.Close(True) does not ask about the macro library, which keeps
// its changes and is hidden.
TEST_F(Automation, CloseLeavesTheChangesOfTheProgramsOwnNotebooks) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope{ui};
  auto add = [this](KNotebookDoc* doc) {
    notebooks_->AddDocument(doc);
    EXPECT_TRUE(doc->OnNewDocument());
    doc->m_bDispatchHandedOut = TRUE;
    return doc;
  };
  auto* gallery = new KRQVNotebookDoc();
  add(gallery);
  gallery->SetResidentNotebook(TRUE);
  app_->m_pGalleryDoc = gallery;
  KNotebookDoc* library = add(new KNotebookDoc());
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  const std::string libraryPath = std::string(tmp ? tmp : "/tmp") + "/macro_library.vnb";
  library->m_strPathName = libraryPath.c_str();
  app_->m_strMacroLibPath = libraryPath;
  KNotebookDoc* mine = add(new KNotebookDoc());
  Var books = Notebooks();
  gallery->SetModifiedFlag(TRUE);
  Var galleryObject = Get(books.Disp(), 8, {L(0)});
  Get(galleryObject.Disp(), 502, {L(0)});
  EXPECT_TRUE(gallery->IsModified());
  gallery->SetModifiedFlag(FALSE);
  library->SetModifiedFlag(TRUE);
  Get(books.Disp(), 7, {L(-1)});
  EXPECT_TRUE(ui.boxes().empty()) << ui.boxes().front().text;
  EXPECT_EQ(OpenDocs(), (std::vector<CDocument*>{gallery, library}));
  EXPECT_TRUE(library->IsModified());
  EXPECT_TRUE(library->m_bHidden);
  (void)mine;
  library->SetModifiedFlag(FALSE);
  app_->m_pGalleryDoc = nullptr;
  app_->m_strMacroLibPath.clear();
  for (CDocument* doc : OpenDocs()) doc->OnCloseDocument();  // each deletes itself
}

// A notebook whose item prints cannot close: Close raises the reason, asks
// nothing and leaves the notebook and its Notebook object as they were.
TEST_F(Automation, CloseOfANotebookThatCannotCloseRaises) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope{ui};
  ItemTemplates pages(true, false);
  KNotebookDoc* doc = NewNotebook();
  {
    Var items = Items(doc);
    Var page = Get(items.Disp(), 6, {L(NBE_GRAPH_PAGE)});
    KPageClientItem* printing = nullptr;
    for (KItem* item : doc->GetItems())
      if (auto* p = dynamic_cast<KPageClientItem*>(item)) printing = p;
    ASSERT_NE(printing, nullptr);
    printing->m_bPrinting = TRUE;
    Var books = Notebooks();
    Var notebook = Get(books.Disp(), 8, {L(0)});
    const char* text = "Cannot perform operation until printing is completed.";
    ExpectFailure(notebook.Disp(), 502, {L(0)}, text);
    ExpectFailure(books.Disp(), 7, {L(0)}, text);
    EXPECT_EQ(OpenDocs(), (std::vector<CDocument*>{doc}));
    IDispatch* again = GetNotebookDispatch(doc);  // the same object, still connected
    EXPECT_EQ(again, notebook.Disp());
    again->Release();
    EXPECT_TRUE(ui.boxes().empty()) << ui.boxes().front().text;
    printing->m_bPrinting = FALSE;
  }
  CloseDoc(doc);
}

// A section whose page still prints is not deleted: the page says why, and
// the delete fails as a whole, with no word of a running macro.
TEST_F(Automation, DeleteOfASectionWithAPrintingPageKeepsItAll) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope{ui};
  ItemTemplates pages(true, false);
  KNotebookDoc* doc = NewNotebook();
  CView browser;
  doc->SetBrowserView(&browser);
  {
    Var items = Items(doc);
    Var first = Get(items.Disp(), 6, {L(NBE_GRAPH_PAGE)});
    auto* printing = dynamic_cast<KPageClientItem*>(doc->FindItem(platform::BstrToUtf8(Get(first.Disp(), 3).bstrVal)));
    ASSERT_NE(printing, nullptr);
    Var second = Get(items.Disp(), 6, {L(NBE_GRAPH_PAGE)});
    printing->m_bPrinting = TRUE;
    auto names = [&] {
      std::vector<std::string> out;
      for (const auto& e : doc->m_directory) out.push_back(e->m_strName);
      return out;
    };
    const std::vector<std::string> before = names();
    const std::string section = doc->FindEntry(printing->GetName())->m_pParent->m_strName;
    const size_t boxes = ui.boxes().size();
    Var r;
    Outcome o = Call(items.Disp(), 7, DISPATCH_METHOD, {T(section)}, &r);
    EXPECT_TRUE(FAILED(o.hr));
    EXPECT_EQ(o.text, "");
    EXPECT_EQ(ui.boxes().size(), boxes + 1);
    EXPECT_EQ(ui.boxes().back().text, "Cannot perform operation until printing is completed.");
    EXPECT_EQ(names(), before);
    EXPECT_EQ(doc->FindItem(printing->GetName()), printing);
    printing->m_bPrinting = FALSE;
  }
  doc->SetBrowserView(nullptr);
  CloseDoc(doc);
}

// A macro deleted through NotebookItems leaves the Macros menus and stops
// being the last used macro, as one deleted in the Macros dialog does.
TEST_F(Automation, DeletedMacroLeavesTheMenus) {
  RegisterMacroItems();
  KNotebookDoc* doc = NewNotebook();
  CView browser;
  doc->SetBrowserView(&browser);
  KMacroDocItem* item = CreateMacroItem(doc, "Bound");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Close(TRUE), 6);
  KNBDirectoryEntry* entry = doc->FindEntry("Bound");
  entry->m_strMacroMenuText = "Bound{{{on}}}&Tools";
  std::vector<KNBDirectoryEntry*> removed;
  MacroUiHooks().removeFromMenus = [&](KNBDirectoryEntry* e) { removed.push_back(e); };
  MacroUiHooks().lastUsedMacro = entry;
  {
    Var items = Items(doc);
    Var r;
    EXPECT_EQ(Call(items.Disp(), 7, DISPATCH_METHOD, {T("Bound")}, &r).hr, S_OK);
  }
  EXPECT_EQ(doc->FindEntry("Bound"), nullptr);
  EXPECT_EQ(removed, (std::vector<KNBDirectoryEntry*>{entry}));
  EXPECT_EQ(MacroUiHooks().lastUsedMacro, nullptr);
  MacroUiHooks().removeFromMenus = nullptr;
  MacroUiHooks().lastUsedMacro = nullptr;
  doc->SetBrowserView(nullptr);
  CloseDoc(doc);
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

TEST_F(Automation, NotebookItemsFactoryAndDisconnection) {
  KNotebookDoc* doc = NewNotebook();
  Var items = Items(doc);
  LONG count = Get(items.Disp(), 2).lVal;
  EXPECT_EQ(count, static_cast<LONG>(doc->m_directory.size()));
  Var root = Get(items.Disp(), 5, {L(0)});
  EXPECT_EQ(Get(root.Disp(), 16).iVal, NBE_NOTEBOOK);
  EXPECT_EQ(Get(items.Disp(), 5, {L(count)}).Disp(), nullptr);
  EXPECT_EQ(Get(items.Disp(), 5, {L(-1)}).Disp(), nullptr);
  std::string sheetName = doc->m_directory[2]->m_strName;
  Var a = Get(items.Disp(), 5, {T(sheetName)});
  Var b = Get(items.Disp(), 5, {T(sheetName)});
  EXPECT_NE(a.Disp(), b.Disp());
  EXPECT_EQ(Get(a.Disp(), 3).Text(), sheetName);
  EXPECT_TRUE(Get(a.Disp(), 4).boolVal);  // open
  ExpectFailure(items.Disp(), 5, {D(2)}, "Only VT_EMPTY, VT_BSTR, VT_I2 and VT_I4 variants allowed");

  // Renaming through the item; a name in use is refused.
  Put(a.Disp(), 3, T("Renamed"));
  EXPECT_EQ(Get(b.Disp(), 3).Text(), "Renamed");
  EXPECT_EQ(Get(items.Disp(), 5, {T("renamed")}).Disp(), nullptr);
  Var section = Get(items.Disp(), 5, {L(1)});
  std::string sectionName = Get(section.Disp(), 3).Text();
  {
    Var r;
    VARIANT v = T(sectionName);
    Outcome o = Call(a.Disp(), 3, DISPATCH_PROPERTYPUT, {}, &r, &v);
    VariantClear(&v);
    EXPECT_EQ(o.text, "Name invalid or already in use");
  }

  // The enumerator ends at the last entry.
  Var unknown = Get(items.Disp(), DISPID_NEWENUM);
  IEnumVARIANT* walk = nullptr;
  ASSERT_EQ(unknown.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&walk)), S_OK);
  std::vector<VARIANT> all(static_cast<size_t>(count) + 1);
  ULONG fetched = 0;
  EXPECT_EQ(walk->Next(static_cast<ULONG>(all.size()), all.data(), &fetched), S_FALSE);
  EXPECT_EQ(fetched, static_cast<ULONG>(count));
  for (VARIANT& v : all) VariantClear(&v);

  // Without a browser, Delete is refused; the root is never deleted.
  ExpectFailure(items.Disp(), 7, {L(99)}, "Invalid index argument.");
  ExpectFailure(items.Disp(), 7, {T("Renamed")}, "Can't delete items in documents with no browser.");

  // The notebook closes from the user interface: every kept object is cut
  // loose and none of them touches the closed document.
  Var notebook = Get(items.Disp(), 4);
  ASSERT_NE(notebook.Disp(), nullptr);
  CloseDoc(doc);
  for (DISPID id : {3, 4, 16, 501, 504}) ExpectFailure(a.Disp(), id, {}, kDeleted);
  EXPECT_EQ(Get(a.Disp(), 2).Disp(), nullptr);   // Parent: Nothing
  EXPECT_FALSE(Get(a.Disp(), 17).boolVal);       // IsCurrentItem reads FALSE
  EXPECT_EQ(Get(items.Disp(), 2).lVal, 0);
  EXPECT_EQ(Get(items.Disp(), 5, {L(0)}).Disp(), nullptr);
  EXPECT_EQ(Get(items.Disp(), 4).Disp(), nullptr);
  EXPECT_EQ(Get(notebook.Disp(), 3).Text(), "");
  EXPECT_TRUE(Get(notebook.Disp(), 6).boolVal);
  EXPECT_EQ(Get(notebook.Disp(), 17).Disp(), nullptr);
  EXPECT_EQ(walk->Next(1, all.data(), &fetched), S_FALSE);
  EXPECT_EQ(walk->Reset(), S_OK);
  EXPECT_EQ(walk->Next(1, all.data(), &fetched), S_FALSE);
  walk->Release();
  EXPECT_EQ(Get(Notebooks().Disp(), 2).lVal, 0);
}

TEST_F(Automation, GetDataAndPutDataInBothOrientations) {
  KDWDocItem* sheet = nullptr;
  KNotebookDoc* doc = NewNotebook(&sheet);
  ASSERT_NE(sheet, nullptr);
  KDataTable* data = sheet->GetDataTable();
  ASSERT_NE(data, nullptr);
  Var table = Table(doc);
  ASSERT_NE(table.Disp(), nullptr);
  // Two reads of DataTable give the same object.
  {
    Var items = Items(doc);
    Var item = Get(items.Disp(), 5, {L(2)});
    Var t1 = Get(item.Disp(), 1001);
    Var t2 = Get(item.Disp(), 1001);
    EXPECT_EQ(t1.Disp(), t2.Disp());
  }

  // One dimension goes down a column: 1, "abc", Empty at column 3, row 5.
  Get(table.Disp(), 502, {Array1({D(1), T("abc"), E()}), L(3), L(5)});
  KCellValue cell;
  data->GetCells(5, 3, &cell, 1);
  EXPECT_EQ(cell.GetDouble(), 1);
  data->GetCells(6, 3, &cell, 1);
  char text[16] = {};
  cell.GetText(text, sizeof text);
  EXPECT_STREQ(text, "abc");
  data->GetCells(7, 3, &cell, 1);
  EXPECT_TRUE(cell.IsNumber());
  EXPECT_EQ(cell.GetDouble(), 0);

  // Two dimensions with Basic's bounds (1 To 2, 1 To 3): the first runs
  // over columns; element (c, r) lands at left + c - 1, top + r - 1.
  std::vector<VARIANT> values;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) values.push_back(D(10 * c + r));
  Get(table.Disp(), 502, {Array2(1, 2, 1, 3, values), L(0), L(0)});
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 3; ++r) {
      data->GetCells(r, c, &cell, 1);
      EXPECT_EQ(cell.GetDouble(), 10 * c + r) << c << "," << r;
    }

  // GetData with swapped corners is the same block; v(c, r) is column c, row r.
  Var block = Get(table.Disp(), 501, {L(3), L(7), L(0), L(0)});
  ASSERT_EQ(block.vt, VT_ARRAY | VT_VARIANT);
  LONG upper = 0;
  SafeArrayGetUBound(block.parray, 1, &upper);
  EXPECT_EQ(upper, 3);
  SafeArrayGetUBound(block.parray, 2, &upper);
  EXPECT_EQ(upper, 7);
  EXPECT_EQ(At(block, 1, 2).dblVal, 12);
  EXPECT_EQ(At(block, 3, 5).dblVal, 1);
  EXPECT_EQ(platform::BstrToUtf8(At(block, 3, 6).bstrVal), "abc");
  // An empty cell reads as the missing value, a NaN with every bit set.
  const VARIANT& empty = At(block, 2, 0);
  ASSERT_EQ(empty.vt, VT_R8);
  EXPECT_EQ(DoubleBits(empty.dblVal), MISSING_VALUE_BITS);

  // A missing value written reads back missing; a date reads as its text;
  // Cell reads and writes one cell; ColumnTitle round trips.
  Put(table.Disp(), 505, D(BitsToDouble(MISSING_VALUE_BITS)), {L(4), L(0)});
  Var missing = Get(table.Disp(), 505, {L(4), L(0)});
  EXPECT_EQ(DoubleBits(missing.dblVal), MISSING_VALUE_BITS);
  Put(table.Disp(), 505, T("12/25/2024"), {L(4), L(1)});
  data->GetCells(1, 4, &cell, 1);
  EXPECT_EQ(cell.GetType(), KCellValue::DateTime);
  Var date = Get(table.Disp(), 505, {L(4), L(1)});
  ASSERT_EQ(date.vt, VT_BSTR);
  EXPECT_NE(date.Text().find("2024"), std::string::npos) << date.Text();
  Put(table.Disp(), 505, T("2.5"), {L(4), L(2)});
  EXPECT_EQ(Get(table.Disp(), 505, {L(4), L(2)}).dblVal, 2.5);
  // A date or time written as text is the cell the same text typed into the
  // worksheet gives: a time alone stays a time (not a time on 1 January
  // 4713 BC), milliseconds stay.
  for (const char* typed : {"12:30", "0:00", "14:05:30.25", "3/5/2024 1:02:03.5 PM", "7/4/1776"}) {
    Put(table.Disp(), 505, T(typed), {L(4), L(3)});
    data->GetCells(3, 4, &cell, 1);
    GridCell expected{};
    ASSERT_TRUE(GridParseEntry(typed, -1, &expected, nullptr));
    EXPECT_EQ(std::memcmp(cell.Raw().bytes, expected.bytes, sizeof expected.bytes), 0) << typed;
  }
  // A time alone reads back as a time, without a date.
  for (const char* typed : {"12:30", "0:00"}) {
    Put(table.Disp(), 505, T(typed), {L(4), L(3)});
    Var back = Get(table.Disp(), 505, {L(4), L(3)});
    ASSERT_EQ(back.vt, VT_BSTR) << typed;
    EXPECT_EQ(back.Text().find('/'), std::string::npos) << typed << " read back as " << back.Text();
    EXPECT_NE(back.Text().find(':'), std::string::npos) << typed << " read back as " << back.Text();
  }
  // A text the worksheet keeps as text when typed stays text: no date or
  // time is made of a part of it or completed from today. A number the
  // worksheet cannot hold stays the text it is, as pasted: it is no 0.
  for (const char* typed :
       {"1/3", "Room 10:30", "25:30", "page 2/3 done", "12/5 - 3", "0x1A", "infinity", "1e-400", "1e999"}) {
    Put(table.Disp(), 505, T(typed), {L(4), L(3)});
    data->GetCells(3, 4, &cell, 1);
    EXPECT_TRUE(cell.IsText()) << typed;
    EXPECT_EQ(Get(table.Disp(), 505, {L(4), L(3)}).Text(), typed);
  }
  // "--" is typed for a missing value.
  Put(table.Disp(), 505, T(" -- "), {L(4), L(3)});
  data->GetCells(3, 4, &cell, 1);
  EXPECT_EQ(cell.GetType(), KCellValue::Missing);
  // A date or time as Cell gives it in a day-month-year locale is read
  // back as the same cell.
  {
    platform::LocaleInfo dotted = platform::CLocaleInfo();
    dotted.dateSeparator = ".";
    dotted.dateOrder = 1;
    platform::ScopedLocale scoped(dotted);
    for (const char* typed : {"3/5/2024", "3/5/2024 13:02", "14:05:30"}) {
      GridCell expected{};
      ASSERT_TRUE(GridParseEntry(typed, -1, &expected, nullptr));
      KCellValue original;
      original.Raw() = expected;
      data->PutCells(3, 4, &original, 1);
      Var shown = Get(table.Disp(), 505, {L(4), L(3)});
      ASSERT_EQ(shown.vt, VT_BSTR) << typed;
      Put(table.Disp(), 505, T(shown.Text()), {L(4), L(3)});
      data->GetCells(3, 4, &cell, 1);
      EXPECT_EQ(std::memcmp(cell.Raw().bytes, expected.bytes, 10), 0) << typed << " read as " << shown.Text();
    }
  }
  Put(table.Disp(), 506, T("Time"), {L(0)});
  EXPECT_EQ(Get(table.Disp(), 506, {L(0)}).Text(), "Time");

  // Sizes come back through by-reference arguments.
  LONG columns = 0, rows = 0;
  VARIANT rc{}, rr{};
  rc.vt = VT_BYREF | VT_I4;
  rc.byref = &columns;
  rr.vt = VT_BYREF | VT_I4;
  rr.byref = &rows;
  Get(table.Disp(), 504, {rc, rr});
  EXPECT_EQ(columns, 5);
  EXPECT_EQ(rows, 8);
  Get(table.Disp(), 503, {rc, rr});
  EXPECT_EQ(columns, 32000);
  EXPECT_EQ(rows, 32000000);
}

TEST_F(Automation, BadArraysAndVariantsWriteNothingAndFailCleanly) {
  KDWDocItem* sheet = nullptr;
  KNotebookDoc* doc = NewNotebook(&sheet);
  KDataTable* data = sheet->GetDataTable();
  Var table = Table(doc);
  SAFEARRAYBOUND three[3] = {{1, 0}, {1, 0}, {1, 0}};
  VARIANT cube{};
  cube.vt = VT_ARRAY | VT_VARIANT;
  cube.parray = SafeArrayCreate(VT_VARIANT, 3, three);
  VARIANT doubles{};
  doubles.vt = VT_ARRAY | VT_R8;
  doubles.parray = SafeArrayCreateVector(VT_R8, 0, 2);
  struct Case {
    VARIANT data;
    const char* text;
  } cases[] = {
      {cube, "Type Mismatch in Parameter. Pass a one or two-dimensional array"},
      {D(1), "Type Mismatch in Parameter. Pass an array of double variants"},
      {doubles, "Type Mismatch in Parameter. Pass an array of double variants"},
      {T("abc"), "Type Mismatch in Parameter. Pass an array of double variants"},
  };
  for (Case& c : cases) ExpectFailure(table.Disp(), 502, {c.data, L(0), L(0)}, c.text);
  LONG rows = 0, cols = 0;
  data->GetSize(&rows, &cols);
  EXPECT_EQ(data->GetColumnCount(), 0);

  // An element that does not convert stops the write: earlier columns stay.
  VARIANT null{};
  null.vt = VT_NULL;
  Var r;
  Outcome o = Call(table.Disp(), 502, DISPATCH_METHOD, {Array2(0, 2, 0, 1, {D(7), null}), L(0), L(0)}, &r);
  EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
  KCellValue cell;
  data->GetCells(0, 0, &cell, 1);
  EXPECT_EQ(cell.GetDouble(), 7);
  data->GetCells(0, 1, &cell, 1);
  EXPECT_FALSE(cell.IsNumber());

  // Texts with a NUL and with a lone surrogate are stored as texts.
  const OLECHAR odd[] = {u'a', 0, u'b', 0xD800, u'c'};
  VARIANT withNul{};
  withNul.vt = VT_BSTR;
  withNul.bstrVal = SysAllocStringLen(odd, 5);
  Get(table.Disp(), 502, {Array1({withNul}), L(2), L(0)});
  Var back = Get(table.Disp(), 505, {L(2), L(0)});
  EXPECT_EQ(back.vt, VT_BSTR);

  // Too many elements, and a missing required argument.
  ExpectFailure(table.Disp(), 501, {L(0), L(0), L(0x7FFFFFFF), L(1)}, "Too many data elements requested.");
  Var none;
  EXPECT_EQ(Call(table.Disp(), 501, DISPATCH_METHOD, {L(0)}, &none).hr, DISP_E_PARAMNOTOPTIONAL);
}

// A cell outside the worksheet is refused with an error and writes nothing;
// reading one gives Empty; neither spoils the table for later calls.
TEST_F(Automation, CellsOutsideTheWorksheetAreRefusedAndTheTableKeepsWorking) {
  KDWDocItem* sheet = nullptr;
  KNotebookDoc* doc = NewNotebook(&sheet);
  Var table = Table(doc);
  LONG maxRows = 0, maxColumns = 0;
  sheet->GetDataTable()->GetMaxSize(&maxRows, &maxColumns);
  const char* outside = "Column or row out of range.";
  struct Place {
    LONG column, row;
  };
  const Place places[] = {{-1, 0}, {0, -1}, {maxColumns, 0}, {0, maxRows}};
  for (const Place& p : places) {
    Var r;
    VARIANT value = D(3);
    Outcome o = Call(table.Disp(), 505, DISPATCH_PROPERTYPUT, {L(p.column), L(p.row)}, &r, &value);
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << p.column << "," << p.row;
    EXPECT_EQ(o.text, outside) << p.column << "," << p.row;
    EXPECT_EQ(Get(table.Disp(), 505, {L(p.column), L(p.row)}).vt, VT_EMPTY);
    Put(table.Disp(), 505, D(5), {L(0), L(0)});
    EXPECT_EQ(Get(table.Disp(), 505, {L(0), L(0)}).dblVal, 5) << p.column << "," << p.row;
  }
  // PutData that would run off the sheet writes none of it.
  ExpectFailure(table.Disp(), 502, {Array1({D(1), D(2)}), L(1), L(-1)}, outside);
  ExpectFailure(table.Disp(), 502, {Array1({D(1), D(2)}), L(1), L(maxRows - 1)}, outside);
  ExpectFailure(table.Disp(), 502, {Array2(0, 2, 0, 1, {D(1), D(2)}), L(maxColumns - 1), L(0)}, outside);
  EXPECT_TRUE(std::isnan(Get(table.Disp(), 505, {L(1), L(maxRows - 1)}).dblVal));
  EXPECT_TRUE(std::isnan(Get(table.Disp(), 505, {L(maxColumns - 1), L(0)}).dblVal));
  // GetData over the edge: Empty outside, the cells inside.
  Var block = Get(table.Disp(), 501, {L(-1), L(-1), L(0), L(0)});
  EXPECT_EQ(At(block, 0, 0).vt, VT_EMPTY);
  EXPECT_EQ(At(block, 1, 1).dblVal, 5);
  // A title another column carries is refused; the first keeps it.
  Put(table.Disp(), 506, T("Time"), {L(0)});
  Var r;
  VARIANT title = T("Time");
  Outcome o = Call(table.Disp(), 506, DISPATCH_PROPERTYPUT, {L(1)}, &r, &title);
  VariantClear(&title);
  EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(o.text, "Named range already exists or error adding named range.");
  EXPECT_EQ(o.code, 4);
  EXPECT_EQ(Get(table.Disp(), 506, {L(0)}).Text(), "Time");
  EXPECT_EQ(Get(table.Disp(), 506, {L(1)}).Text(), "");
  Put(table.Disp(), 506, T("Time"), {L(0)});  // the title it has: nothing to refuse
  EXPECT_EQ(Get(table.Disp(), 506, {L(0)}).Text(), "Time");
  Put(table.Disp(), 505, D(6), {L(0), L(1)});
  EXPECT_EQ(Get(table.Disp(), 505, {L(0), L(1)}).dblVal, 6);
}

// A notebook saved under a name without a folder is saved in the current
// folder and keeps that full path: its Name and Path answer, and a later
// Save writes the same file after the current folder changed.
TEST_F(Automation, SaveAsARelativeNameKeepsTheFullPath) {
  KNotebookDoc* doc = NewNotebook();
  IDispatch* nb = GetNotebookDispatch(doc);
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path folder = ScratchDir() / "relative", other = folder / "other";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(other);
  std::filesystem::current_path(folder);
  Get(nb, 504, {T("saved.KNB")});
  std::filesystem::current_path(other);
  const std::string full = (folder / "saved.KNB").string();
  EXPECT_EQ(Get(nb, 3).Text(), full);
  EXPECT_EQ(Get(nb, 5).Text(), "saved.KNB");
  EXPECT_EQ(Get(nb, 1).Text(), folder.string());
  Var byPath = Get(Notebooks().Disp(), 8, {T(full)});
  EXPECT_EQ(byPath.Disp(), nb);
  std::filesystem::remove(full);
  Get(nb, 505);
  EXPECT_TRUE(std::filesystem::exists(full));
  EXPECT_FALSE(std::filesystem::exists(other / "saved.KNB"));
  std::filesystem::current_path(before);
  nb->Release();
}

// SaveAs of a notebook never saved writes the file named, asking nothing:
// a folder named is an error, not a file beside it of the dialog's naming.
TEST_F(Automation, SaveAsOfANewNotebookSavesUnderTheNameGivenOnly) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  auto* doc = new KRQVNotebookDoc();
  doc->m_bAutoDelete = FALSE;
  notebooks_->AddDocument(doc);
  ASSERT_TRUE(doc->OnNewDocument());
  ASSERT_FALSE(doc->HasFile());
  IDispatch* nb = GetNotebookDispatch(doc);
  const std::filesystem::path folder = ScratchDir() / "saveas-folder";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::remove(folder.string() + ".KNB");
  ExpectFailure(nb, 504, {T(folder.string())}, "Error saving file.");
  EXPECT_FALSE(std::filesystem::exists(folder.string() + ".KNB"));
  EXPECT_EQ(Get(nb, 3).Text().find(folder.string()), std::string::npos) << "the path is not the folder's";
  const std::string file = (folder / "named.KNB").string();
  Get(nb, 504, {T(file)});
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(Get(nb, 3).Text(), file);
  EXPECT_TRUE(ui.commonDialogs().empty()) << "no file dialog";
  std::filesystem::remove_all(folder);
  nb->Release();
}

// A title given through the DataTable, by ColumnTitle or as a named range
// of a whole column or row, is a change of the worksheet: closing the
// notebook asks to keep it.
TEST_F(Automation, TitlesGivenThroughTheTableMarkTheWorksheetChanged) {
  KDWDocItem* sheet = nullptr;
  KNotebookDoc* doc = NewNotebook(&sheet);
  Var table = Table(doc);
  Var ranges = Get(table.Disp(), 3);
  const std::vector<std::function<void()>> changes = {
      [&] { Put(table.Disp(), 506, T("Time"), {L(0)}); },
      [&] { Put(table.Disp(), 506, T(""), {L(0)}); },
      [&] { Get(ranges.Disp(), 6, {T("Dose"), L(1), L(0), L(1), L(-1)}); },
      [&] { Get(ranges.Disp(), 6, {T("Run 1"), L(0), L(2), L(-1), L(1)}); },
      [&] { EXPECT_EQ(Get(ranges.Disp(), 7, {T("Dose")}).boolVal, VARIANT_TRUE); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    sheet->SetModified(FALSE);
    changes[i]();
    EXPECT_TRUE(sheet->IsModified()) << "change " << i;
  }
  // Taking away a title the column does not have changes nothing.
  sheet->SetModified(FALSE);
  Put(table.Disp(), 506, T(""), {L(0)});
  EXPECT_FALSE(sheet->IsModified());
}

TEST_F(Automation, NamedRanges) {
  KNotebookDoc* doc = NewNotebook();
  Var table = Table(doc);
  Var ranges = Get(table.Disp(), 3);
  ASSERT_NE(ranges.Disp(), nullptr);
  EXPECT_EQ(Get(ranges.Disp(), 2).lVal, 0);

  // Width -1 / height -1 reach the last column or row, and come back so.
  struct Case {
    const char* name;
    LONG left, top, width, height;
    LONG readWidth, readHeight;
  } cases[] = {
      {"col0", 0, 0, 1, -1, 1, -1},
      {"tail", 1, 2, 2, -3, 2, -3},
      {"block", 2, 3, 4, 5, 4, 5},
      {"row4", 0, 4, -1, 1, -1, 1},
  };
  for (const Case& c : cases) {
    Var added = Get(ranges.Disp(), 6, {T(c.name), L(c.left), L(c.top), L(c.width), L(c.height)});
    ASSERT_NE(added.Disp(), nullptr) << c.name;
    Var found = Get(ranges.Disp(), 5, {T(c.name)});
    ASSERT_NE(found.Disp(), nullptr) << c.name;
    EXPECT_EQ(Get(found.Disp(), 1).Text(), c.name);
    EXPECT_EQ(Get(found.Disp(), 3).lVal, c.left) << c.name;
    EXPECT_EQ(Get(found.Disp(), 2).lVal, c.top) << c.name;
    EXPECT_EQ(Get(found.Disp(), 4).lVal, c.readWidth) << c.name;
    EXPECT_EQ(Get(found.Disp(), 5).lVal, c.readHeight) << c.name;
  }
  EXPECT_EQ(Get(ranges.Disp(), 2).lVal, 4);
  // Names are found exactly; indexes by position; other types are refused.
  EXPECT_EQ(Get(ranges.Disp(), 5, {T("COL0")}).Disp(), nullptr);
  EXPECT_NE(Get(ranges.Disp(), 5, {L(3)}).Disp(), nullptr);
  EXPECT_EQ(Get(ranges.Disp(), 5, {L(4)}).Disp(), nullptr);
  EXPECT_EQ(Get(ranges.Disp(), 5, {E()}).Disp(), ranges.Disp());
  ExpectFailure(ranges.Disp(), 5, {D(1)}, "Only VT_BSTR, VT_I2 and VT_I4 variants allowed");
  ExpectFailure(ranges.Disp(), 7, {D(1)}, "Only VT_BSTR, VT_I2 and VT_I4 variants allowed");

  // A name in use: refused with the table's code 4, unless replaced.
  ExpectFailure(ranges.Disp(), 6, {T("block"), L(0), L(0), L(1), L(1)},
                "Named range already exists or error adding named range.", 4);
  Var replaced = Get(ranges.Disp(), 6, {T("block"), L(7), L(0), L(1), L(1), L(1)});
  Var block = Get(ranges.Disp(), 5, {T("block")});
  EXPECT_EQ(Get(block.Disp(), 3).lVal, 7);
  ExpectFailure(ranges.Disp(), 6, {T(""), L(0), L(0), L(1), L(1)},
                "Named range already exists or error adding named range.", 10);

  // Remove: TRUE once, FALSE after.
  EXPECT_TRUE(Get(ranges.Disp(), 7, {T("row4")}).boolVal);
  EXPECT_FALSE(Get(ranges.Disp(), 7, {T("row4")}).boolVal);
  EXPECT_EQ(Get(ranges.Disp(), 2).lVal, 3);

  // One kept collection enumerates once unless Reset; a new NamedRanges
  // starts afresh.
  auto walk = [](IDispatch* collection) {
    Var unknown = Get(collection, DISPID_NEWENUM);
    IEnumVARIANT* e = nullptr;
    unknown.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e));
    return e;
  };
  IEnumVARIANT* first = walk(ranges.Disp());
  VARIANT got[4] = {};
  ULONG fetched = 0;
  EXPECT_EQ(first->Next(4, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 3u);
  for (VARIANT& v : got) VariantClear(&v);
  first->Release();
  IEnumVARIANT* second = walk(ranges.Disp());
  EXPECT_EQ(second->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(second->Reset(), S_OK);
  EXPECT_EQ(second->Skip(2), S_OK);
  EXPECT_EQ(second->Skip(2), S_FALSE);
  second->Reset();
  IEnumVARIANT* clone = nullptr;
  EXPECT_EQ(second->Clone(&clone), S_OK);
  EXPECT_EQ(clone->Next(1, got, &fetched), S_OK);
  VariantClear(&got[0]);
  clone->Release();
  second->Release();
  Var other = Get(table.Disp(), 3);
  IEnumVARIANT* third = walk(other.Disp());
  EXPECT_EQ(third->Next(1, got, &fetched), S_OK);
  VariantClear(&got[0]);
  third->Release();

  // Closing the worksheet disconnects the table: reads are Empty, writes
  // ignored, the collection empty; range objects keep their values.
  Var kept = Get(ranges.Disp(), 5, {T("col0")});
  Var items = Items(doc);
  Var sheet = Get(items.Disp(), 5, {L(2)});
  Get(sheet.Disp(), 504, {L(0)});
  EXPECT_FALSE(Get(sheet.Disp(), 4).boolVal);
  EXPECT_EQ(Get(sheet.Disp(), 1001).Disp(), nullptr);
  EXPECT_EQ(Get(table.Disp(), 501, {L(0), L(0), L(1), L(1)}).vt, VT_EMPTY);
  EXPECT_EQ(Get(table.Disp(), 505, {L(0), L(0)}).vt, VT_EMPTY);
  Get(table.Disp(), 502, {Array1({D(1)}), L(0), L(0)});
  EXPECT_EQ(Get(ranges.Disp(), 2).lVal, 0);
  EXPECT_EQ(Get(table.Disp(), 3).Disp(), nullptr);
  EXPECT_EQ(Get(kept.Disp(), 1).Text(), "col0");
  EXPECT_EQ(Get(kept.Disp(), 5).lVal, -1);
  EXPECT_EQ(Get(kept.Disp(), 7).Disp(), nullptr);
}

}  // namespace
