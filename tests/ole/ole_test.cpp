// Embedded workbooks through the embedding layer: the class registry, files
// recognised by their contents, creating, saving and loading objects in a
// container's storage, and the object shown in place in a container window
// where the user types into it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engines/workbook/workbook.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"
#include "platform/ole/ole2.h"

namespace {

std::u16string Wide(const std::string& s) { return vennora::storage::Widen(s); }

std::string TmpPath(const char* name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::filesystem::path folder = dir ? dir : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

// The container's side: client site, in-place site and, when asked for,
// document site (which runs the activation as the notebook item does).
class Site : public IOleClientSite, public IOleInPlaceSite, public IOleDocumentSite, public IAdviseSink {
 public:
  HWND window = nullptr;
  RECT position{40, 30, 300, 200};
  bool documentSite = false;
  bool touchOnDeactivate = false;
  IOleObject* object = nullptr;
  IOleDocumentView* view = nullptr;
  std::vector<std::string> calls;
  int changes = 0, saves = 0, closes = 0;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleDocumentSite && documentSite) *ppv = static_cast<IOleDocumentSite*>(this);
    else if (riid == IID_IAdviseSink) *ppv = static_cast<IAdviseSink*>(this);
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }  // lives on the test's stack
  ULONG Release() override { return 1; }
  HRESULT SaveObject() override { return calls.push_back("SaveObject"), S_OK; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT GetWindow(HWND* hwnd) override { return *hwnd = window, S_OK; }
  HRESULT CanInPlaceActivate() override { return S_OK; }
  HRESULT OnInPlaceActivate() override { return calls.push_back("OnInPlaceActivate"), S_OK; }
  HRESULT OnUIActivate() override { return calls.push_back("OnUIActivate"), S_OK; }
  HRESULT GetWindowContext(RECT* pos, RECT* clip) override {
    *pos = *clip = position;
    return S_OK;
  }
  HRESULT OnUIDeactivate(BOOL) override { return calls.push_back("OnUIDeactivate"), S_OK; }
  HRESULT OnInPlaceDeactivate() override {
    calls.push_back("OnInPlaceDeactivate");
    // As a container may: ask the object something while it goes.
    if (touchOnDeactivate && object) {
      IOleInPlaceObject* ip = nullptr;
      if (SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip)))) ip->Release();
    }
    return S_OK;
  }
  HRESULT OnPosRectChange(LPCRECT) override { return S_OK; }
  HRESULT ActivateMe(IOleDocumentView*) override {
    calls.push_back("ActivateMe");
    IOleDocument* doc = nullptr;
    if (FAILED(object->QueryInterface(IID_IOleDocument, reinterpret_cast<void**>(&doc)))) return E_FAIL;
    HRESULT hr = doc->CreateView(this, nullptr, 0, &view);
    doc->Release();
    if (FAILED(hr)) return hr;
    view->UIActivate(TRUE);
    RECT client;
    GetClientRect(window, &client);
    view->SetRect(&client);
    return view->Show(TRUE);
  }
  void OnViewChange(DWORD, LONG) override { ++changes; }
  void OnSave() override { ++saves; }
  void OnClose() override { ++closes; }
};

class Embedding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { workbook::RegisterWorkbookServer(); }
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "EmbeddingTestView";
    RegisterClassA(&wc);
    site_.window = CreateWindowExA(0, "EmbeddingTestView", "View", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &storage_), S_OK);
  }
  void TearDown() override {
    if (object_) {
      object_->Close(OLECLOSE_NOSAVE);
      object_->SetClientSite(nullptr);
      object_->Release();
    }
    if (site_.view) site_.view->Release();
    storage_->Release();
    DestroyWindow(site_.window);
  }
  void Create(REFCLSID clsid) {
    ASSERT_EQ(OleCreate(clsid, IID_IOleObject, OLERENDER_DRAW, nullptr, &site_, storage_,
                        reinterpret_cast<void**>(&object_)),
              S_OK);
    site_.object = object_;
    DWORD cookie;
    ASSERT_EQ(object_->Advise(&site_, &cookie), S_OK);
  }
  HWND InPlaceWindow() {
    IOleInPlaceObject* ip = nullptr;
    EXPECT_EQ(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip)), S_OK);
    HWND h = nullptr;
    ip->GetWindow(&h);
    ip->Release();
    return h;
  }
  // Invokes a member with arguments in the caller's order.
  static VARIANT Invoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args = {}) {
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    DISPPARAMS p{rev.data(), nullptr, static_cast<UINT>(rev.size()), 0};
    VARIANT r{};
    EXPECT_EQ(d->Invoke(id, IID_NULL, 0, flags, &p, &r, nullptr, nullptr), S_OK);
    for (VARIANT& a : args) VariantClear(&a);
    return r;
  }
  // The value of a cell of the object's first worksheet.
  VARIANT CellValue(const char* address) {
    IDispatch* d = nullptr;
    EXPECT_EQ(object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    CLSID cls;
    object_->GetUserClassID(&cls);
    VARIANT sheet{};
    if (cls == CLSID_ExcelSheet8) {
      VARIANT sheets = Invoke(d, 0x1EE, DISPATCH_PROPERTYGET);
      sheet = Invoke(sheets.pdispVal, 0xAA, DISPATCH_PROPERTYGET, {platform::MakeLong(1)});
      VariantClear(&sheets);
    } else {
      sheet = platform::MakeDispatch(d);
    }
    d->Release();
    VARIANT range = Invoke(sheet.pdispVal, 0xC5, DISPATCH_METHOD, {platform::MakeText(address)});
    VARIANT v = Invoke(range.pdispVal, 0x06, DISPATCH_PROPERTYGET);
    VariantClear(&range);
    VariantClear(&sheet);
    return v;
  }
  void Type(HWND grid, const std::string& text, int key) {
    for (char c : text) SendMessageA(grid, WM_CHAR, static_cast<unsigned char>(c), 0);
    if (key) SendMessageA(grid, WM_KEYDOWN, key, 0);
  }

  Site site_;
  IStorage* storage_ = nullptr;
  IOleObject* object_ = nullptr;
};

TEST_F(Embedding, ClassesAreFoundByNameAndId) {
  CLSID c{};
  ASSERT_EQ(CLSIDFromProgID(u"Excel.Sheet.5", &c), S_OK);
  EXPECT_EQ(c, CLSID_ExcelSheet5);
  EXPECT_TRUE(platform::ole::ClassIdFromProgId("excel.sheet.8", &c));
  EXPECT_EQ(c, CLSID_ExcelSheet8);
  EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", &c), CO_E_CLASSSTRING);
  LPOLESTR name = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_ExcelSheet8, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"Excel.Sheet.8");
  CoTaskMemFree(name);
  EXPECT_EQ(platform::ole::ClassIdText(CLSID_ExcelSheet5), "{00020810-0000-0000-C000-000000000046}");
  EXPECT_EQ(ProgIDFromCLSID(CLSID_NULL, &name), REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(platform::ole::IsClassServed(CLSID_ExcelSheet5));
  IUnknown* none = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_NULL, nullptr, CLSCTX_SERVER, IID_IUnknown, reinterpret_cast<void**>(&none)),
            REGDB_E_CLASSNOTREG);
}

// Each class keeps its own stream; saved and loaded again, the cells are
// there and the object is up to date.
TEST_F(Embedding, SavedObjectsLoadAgain) {
  for (const CLSID* cls : {&CLSID_ExcelSheet5, &CLSID_ExcelSheet8}) {
    SCOPED_TRACE(platform::ole::ProgIdFromClassId(*cls));
    IStorage* stg = nullptr;
    ASSERT_EQ(vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stg), S_OK);
    IOleObject* obj = nullptr;
    ASSERT_EQ(OleCreate(*cls, IID_IOleObject, OLERENDER_DRAW, nullptr, &site_, stg, reinterpret_cast<void**>(&obj)),
              S_OK);
    EXPECT_TRUE(OleIsRunning(obj));
    DWORD cookie;
    obj->Advise(&site_, &cookie);
    std::swap(obj, object_);
    VARIANT v = CellValue("A1");
    EXPECT_EQ(v.vt, VT_EMPTY);
    // Put a value through automation.
    IDispatch* d = nullptr;
    object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
    VARIANT sheet = *cls == CLSID_ExcelSheet8
                        ? Invoke(d, 0x1EE, DISPATCH_PROPERTYGET, {platform::MakeLong(1)})
                        : platform::MakeDispatch(d);
    d->Release();
    VARIANT range = Invoke(sheet.pdispVal, 0xC5, DISPATCH_METHOD, {platform::MakeText("B2")});
    VARIANT value = platform::MakeDouble(42);
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p{&value, &put, 1, 1};
    ASSERT_EQ(range.pdispVal->Invoke(0x105, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), S_OK);
    VariantClear(&range);
    VariantClear(&sheet);
    EXPECT_EQ(object_->IsUpToDate(), S_FALSE);

    IPersistStorage* persist = nullptr;
    ASSERT_EQ(object_->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)), S_OK);
    ASSERT_EQ(OleSave(persist, stg, TRUE), S_OK);
    persist->SaveCompleted(nullptr);
    persist->Release();
    EXPECT_EQ(object_->IsUpToDate(), S_OK);
    STATSTG st{};
    IStream* stream = nullptr;
    const char16_t* expected = *cls == CLSID_ExcelSheet8 ? u"Workbook" : u"Book";
    ASSERT_EQ(stg->OpenStream(expected, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    stream->Stat(&st, STATFLAG_NONAME);
    stream->Release();
    EXPECT_GT(st.cbSize.QuadPart, 0u);
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
    object_->Release();
    object_ = obj;

    IOleObject* loaded = nullptr;
    ASSERT_EQ(OleLoad(stg, IID_IOleObject, &site_, reinterpret_cast<void**>(&loaded)), S_OK);
    CLSID got;
    loaded->GetUserClassID(&got);
    EXPECT_EQ(got, *cls);
    std::swap(loaded, object_);
    VARIANT back = CellValue("B2");
    EXPECT_EQ(back.vt, VT_R8);
    EXPECT_DOUBLE_EQ(back.dblVal, 42);
    EXPECT_EQ(object_->IsUpToDate(), S_OK);
    object_->SetClientSite(nullptr);
    object_->Release();
    object_ = loaded;
    stg->Release();
  }
  EXPECT_GE(site_.saves, 2);
}

// A workbook file: its class is found from its streams, it is copied into
// the item's storage, and a file of no known kind is refused.
TEST_F(Embedding, FilesAreRecognisedByTheirContents) {
  // Make a file as the save-a-copy command does.
  Create(CLSID_ExcelSheet5);
  IOleCommandTarget* cmd = nullptr;
  ASSERT_EQ(object_->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&cmd)), S_OK);
  std::string path = TmpPath("copy.xls");
  VARIANT in = platform::MakeText(path);
  ASSERT_EQ(cmd->Exec(nullptr, OLECMDID_SAVECOPYAS, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr), S_OK);
  EXPECT_EQ(cmd->Exec(nullptr, OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr),
            OLECMDERR_E_NOTSUPPORTED);
  VariantClear(&in);
  cmd->Release();

  CLSID c{};
  ASSERT_EQ(GetClassFile(Wide(path).c_str(), &c), S_OK);
  EXPECT_EQ(c, CLSID_ExcelSheet8);
  // The same streams without a stored class: the contents decide.
  {
    IStorage* file = nullptr;
    std::string bare = TmpPath("bare.xls");
    ASSERT_EQ(StgCreateDocfile(Wide(bare).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &file),
              S_OK);
    IStream* s = nullptr;
    file->CreateStream(u"Book", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
    s->Release();
    file->Commit(STGC_DEFAULT);
    file->Release();
    ASSERT_EQ(GetClassFile(Wide(bare).c_str(), &c), S_OK);
    EXPECT_EQ(c, CLSID_ExcelSheet5);
    // Recognised, but its stream is not a workbook: the object is refused.
    IStorage* stg = nullptr;
    vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stg);
    IOleObject* obj = nullptr;
    EXPECT_EQ(OleCreateFromFile(CLSID_NULL, Wide(bare).c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, &site_, stg,
                                reinterpret_cast<void**>(&obj)),
              STG_E_DOCFILECORRUPT);
    EXPECT_EQ(obj, nullptr);
    stg->Release();
  }
  std::string text = TmpPath("plain.txt");
  std::ofstream(text) << "not a workbook";
  EXPECT_EQ(GetClassFile(Wide(text).c_str(), &c), MK_E_CANTOPENFILE);

  IStorage* stg = nullptr;
  vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stg);
  IOleObject* fromFile = nullptr;
  ASSERT_EQ(OleCreateFromFile(CLSID_NULL, Wide(path).c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, &site_, stg,
                              reinterpret_cast<void**>(&fromFile)),
            S_OK);
  CLSID got;
  fromFile->GetUserClassID(&got);
  EXPECT_EQ(got, CLSID_ExcelSheet8);
  fromFile->SetClientSite(nullptr);
  fromFile->Release();
  stg->Release();
}

// The document-site route: the object asks the container to activate it,
// the container makes the view; the window sits in the container's window
// and the user types into it.
TEST_F(Embedding, TypingInPlaceChangesTheWorkbook) {
  site_.documentSite = true;
  Create(CLSID_ExcelSheet5);
  ASSERT_EQ(object_->DoVerb(OLEIVERB_SHOW, nullptr, &site_, 0, site_.window, &site_.position), S_OK);
  EXPECT_EQ(site_.calls, (std::vector<std::string>{"ActivateMe", "OnInPlaceActivate", "OnUIActivate"}));
  HWND grid = InPlaceWindow();
  ASSERT_TRUE(grid);
  EXPECT_EQ(GetParent(grid), site_.window);
  EXPECT_TRUE(IsWindowVisible(grid));
  EXPECT_EQ(GetFocus(), grid);
  char cls[64];
  GetClassNameA(grid, cls, sizeof cls);
  EXPECT_STREQ(cls, workbook::kGridWindowClass);

  Type(grid, "12", VK_RETURN);       // A1, then down
  Type(grid, "=A1*2", VK_TAB);       // A2, then right
  Type(grid, "text", VK_ESCAPE);     // B2 stays empty
  Type(grid, "x", VK_RIGHT);         // B2, then C2
  EXPECT_DOUBLE_EQ(CellValue("A1").dblVal, 12);
  EXPECT_DOUBLE_EQ(CellValue("A2").dblVal, 24);
  VARIANT b2 = CellValue("B2");
  EXPECT_EQ(platform::BstrToUtf8(b2.bstrVal), "x");
  VariantClear(&b2);
  EXPECT_EQ(site_.changes, 3);
  EXPECT_EQ(object_->IsUpToDate(), S_FALSE);

  // F2 edits what is in the cell; Backspace takes the last character.
  SendMessageA(grid, WM_KEYDOWN, VK_LEFT, 0);
  SendMessageA(grid, WM_KEYDOWN, VK_LEFT, 0);
  SendMessageA(grid, WM_KEYDOWN, VK_UP, 0);  // A1
  SendMessageA(grid, WM_KEYDOWN, VK_F2, 0);
  SendMessageA(grid, WM_CHAR, '\b', 0);
  Type(grid, "5", VK_RETURN);
  EXPECT_DOUBLE_EQ(CellValue("A1").dblVal, 15);
  EXPECT_DOUBLE_EQ(CellValue("A2").dblVal, 30);

  // Shift+arrow grows the selection; Ctrl+C and Ctrl+V copy what it
  // shows; Delete clears it.
  SendMessageA(grid, WM_KEYDOWN, VK_UP, 0);
  SendMessageA(grid, WM_KEYDOWN, VK_UP, 0);
  platform::SetKeyState(VK_SHIFT, true);
  SendMessageA(grid, WM_KEYDOWN, VK_DOWN, 0);
  platform::SetKeyState(VK_SHIFT, false);
  SendMessageA(grid, WM_CHAR, 0x03, 0);
  for (int i = 0; i < 3; ++i) SendMessageA(grid, WM_KEYDOWN, VK_RIGHT, 0);  // D1
  SendMessageA(grid, WM_CHAR, 0x16, 0);
  EXPECT_DOUBLE_EQ(CellValue("D1").dblVal, 15);
  EXPECT_DOUBLE_EQ(CellValue("D2").dblVal, 30);
  for (int i = 0; i < 3; ++i) SendMessageA(grid, WM_KEYDOWN, VK_LEFT, 0);
  platform::SetKeyState(VK_SHIFT, true);
  SendMessageA(grid, WM_KEYDOWN, VK_DOWN, 0);
  platform::SetKeyState(VK_SHIFT, false);
  SendMessageA(grid, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(CellValue("A1").vt, VT_EMPTY);
  EXPECT_EQ(CellValue("A2").vt, VT_EMPTY);

  // The view moves with the object's rectangle: headers and bars around it.
  IOleInPlaceObject* ip = nullptr;
  object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip));
  RECT pos{100, 80, 400, 300};
  ip->SetObjectRects(&pos, &pos);
  ip->Release();
  RECT r;
  GetWindowRect(grid, &r);
  POINT origin{0, 0};
  ClientToScreen(site_.window, &origin);
  EXPECT_EQ(r.left - origin.x, 75);
  EXPECT_EQ(r.top - origin.y, 64);
  EXPECT_EQ(r.right - origin.x, 400 + GetSystemMetrics(SM_CXVSCROLL));

  // Taken out of its user interface and shown again, it has it back.
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_EQ(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
  site_.calls.clear();
  inPlace->UIDeactivate();
  inPlace->Release();
  SetFocus(site_.window);
  ASSERT_EQ(object_->DoVerb(OLEIVERB_SHOW, nullptr, &site_, 0, site_.window, &site_.position), S_OK);
  EXPECT_EQ(site_.calls, (std::vector<std::string>{"OnUIDeactivate", "OnUIActivate"}));
  EXPECT_EQ(GetFocus(), grid);

  // Closing saves through the site when changed, then takes the window away.
  site_.calls.clear();
  ASSERT_EQ(object_->Close(OLECLOSE_SAVEIFDIRTY), S_OK);
  EXPECT_EQ(site_.calls,
            (std::vector<std::string>{"SaveObject", "OnUIDeactivate", "OnInPlaceDeactivate"}));
  EXPECT_FALSE(IsWindow(grid));
  EXPECT_EQ(site_.closes, 1);
}

// Without a document site the object activates itself in place at the
// site's position; the mouse selects cells and the wheel scrolls.
TEST_F(Embedding, MouseSelectsAndScrollsInPlace) {
  Create(CLSID_ExcelSheet8);
  ASSERT_EQ(object_->DoVerb(OLEIVERB_SHOW, nullptr, &site_, 0, site_.window, &site_.position), S_OK);
  HWND grid = InPlaceWindow();
  ASSERT_TRUE(grid);
  RECT r;
  GetClientRect(grid, &r);
  EXPECT_EQ(r.right + GetSystemMetrics(SM_CXVSCROLL), 300 - 40 + 25 + GetSystemMetrics(SM_CXVSCROLL));
  int observed = 0;
  workbook::SetMouseObserver([&](HWND h, UINT msg, WPARAM, LPARAM) {
    observed += h == grid && msg == WM_LBUTTONDOWN;
    return false;
  });
  // Press in the third column's second row, drag to the fourth column's
  // fourth row.
  const int hw = 40, hh = 20, cw = 74, ch = 19;
  auto at = [](int x, int y) { return static_cast<LPARAM>((y << 16) | x); };
  SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(hw + 2 * cw + 5, hh + ch + 5));
  SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, at(hw + 3 * cw + 5, hh + 3 * ch + 5));
  SendMessageA(grid, WM_LBUTTONUP, 0, at(hw + 3 * cw + 5, hh + 3 * ch + 5));
  workbook::SetMouseObserver(nullptr);
  EXPECT_EQ(observed, 1);
  IDispatch* wb = nullptr;
  object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&wb));
  VARIANT app = Invoke(wb, 0x96, DISPATCH_PROPERTYGET);
  wb->Release();
  VARIANT sel = Invoke(app.pdispVal, 0x93, DISPATCH_PROPERTYGET);
  VARIANT col = Invoke(sel.pdispVal, 0xF0, DISPATCH_PROPERTYGET);
  VARIANT count = Invoke(sel.pdispVal, 0x76, DISPATCH_PROPERTYGET);
  EXPECT_EQ(col.lVal, 3);
  EXPECT_EQ(count.lVal, 6);
  VariantClear(&sel);
  // Typing goes into the active cell, the press's cell.
  Type(grid, "7", VK_RETURN);
  EXPECT_DOUBLE_EQ(CellValue("C2").dblVal, 7);
  // The wheel scrolls three rows a notch; the picture follows.
  SendMessageA(grid, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(-120) << 16), 0);
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(grid, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 3);

  // The second sheet's tab makes it the active sheet.
  GetClientRect(grid, &r);
  SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(90, r.bottom - 8));
  SendMessageA(grid, WM_LBUTTONUP, 0, at(90, r.bottom - 8));
  VARIANT active = Invoke(app.pdispVal, 0x133, DISPATCH_PROPERTYGET);
  VARIANT name = Invoke(active.pdispVal, 0x6E, DISPATCH_PROPERTYGET);
  EXPECT_EQ(platform::BstrToUtf8(name.bstrVal), "Sheet2");
  VariantClear(&name);
  VariantClear(&active);

  // The picture drawn for the container when the object is not active.
  IViewObject* vo = nullptr;
  ASSERT_EQ(object_->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&vo)), S_OK);
  HDC dc = GetDC(site_.window);
  RECT bounds{0, 0, 200, 100};
  EXPECT_EQ(vo->Draw(DVASPECT_CONTENT, dc, &bounds), S_OK);
  ReleaseDC(site_.window, dc);
  vo->Release();
  VariantClear(&app);
}

// An entry still being typed is not lost when the container closes the
// object, nor when it lets go of the object while the window is open and
// asks it something while it goes.
TEST_F(Embedding, ClosingOrReleasingMidEditKeepsTheEntry) {
  Create(CLSID_ExcelSheet5);
  ASSERT_EQ(object_->DoVerb(OLEIVERB_SHOW, nullptr, &site_, 0, site_.window, &site_.position), S_OK);
  Type(InPlaceWindow(), "42", 0);
  site_.calls.clear();
  ASSERT_EQ(object_->Close(OLECLOSE_SAVEIFDIRTY), S_OK);
  ASSERT_FALSE(site_.calls.empty());
  EXPECT_EQ(site_.calls[0], "SaveObject");
  EXPECT_DOUBLE_EQ(CellValue("A1").dblVal, 42);

  ASSERT_EQ(object_->DoVerb(OLEIVERB_SHOW, nullptr, &site_, 0, site_.window, &site_.position), S_OK);
  HWND grid = InPlaceWindow();
  // Saved while a cell is being typed into: the entry is saved too.
  IPersistStorage* persist = nullptr;
  ASSERT_EQ(object_->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)), S_OK);
  IStorage* copy = nullptr;
  ASSERT_EQ(vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &copy), S_OK);
  ASSERT_EQ(OleSave(persist, storage_, TRUE), S_OK);
  persist->SaveCompleted(nullptr);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  Type(grid, "9", 0);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  EXPECT_EQ(object_->IsUpToDate(), S_FALSE);
  ASSERT_EQ(OleSave(persist, copy, FALSE), S_OK);
  persist->Release();
  IOleObject* loaded = nullptr;
  ASSERT_EQ(OleLoad(copy, IID_IOleObject, nullptr, reinterpret_cast<void**>(&loaded)), S_OK);
  IOleObject* keep = object_;
  object_ = loaded;
  EXPECT_DOUBLE_EQ(CellValue("A1").dblVal, 9);
  object_ = keep;
  loaded->Release();
  copy->Release();

  Type(grid, "7", 0);
  IDispatch* sheet = nullptr;
  ASSERT_EQ(object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sheet)), S_OK);
  site_.touchOnDeactivate = true;
  object_->SetClientSite(nullptr);
  object_->Release();
  object_ = nullptr;
  EXPECT_FALSE(IsWindow(grid));
  VARIANT range = Invoke(sheet, 0xC5, DISPATCH_METHOD, {platform::MakeText("A1")});
  VARIANT v = Invoke(range.pdispVal, 0x06, DISPATCH_PROPERTYGET);
  EXPECT_DOUBLE_EQ(v.dblVal, 7);
  VariantClear(&range);
  sheet->Release();
}

}  // namespace
