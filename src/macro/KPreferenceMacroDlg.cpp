/*
 * Loads, edits and stores the macro editor's settings. The page starts from the stored settings,
 * its handlers change working copies in the fields, and the settings are written only when OnApply
 * succeeds. Font and size changes redraw the preview at once, while the colour list and the colour
 * box work as a pair on one array. The notebook choice depends on the hooks the application
 * supplies, which are tested before use because any of them may be unset. Changing the library can
 * close the old notebook and open the new one before anything is written.
 */
#include "macro/KPreferenceMacroDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engines/basic/basic.h"
#include "foundation/Settings.h"
#include "macro/KMacroDialogs.h"
#include "macro/MacroRun.h"
#include "platform/gdi/fontlist.h"
#include "platform/core/winbase.h"

namespace {

constexpr const char* kSection = "Macro Preferences";
constexpr int kFont = 2197, kSize = 2198, kColorBox = 2199, kLibrary = 2201, kBrowse = 2204, kElements = 2205,
              kPreview = 2206, kRequire = 2227;
constexpr const char* kInvalidNotebook = "The notebook you entered is invalid.  Please select another notebook.";

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Selects the item whose whole text matches, ignoring case, and returns its index. Without a match
// it clears the selection and returns -1, which OnBrowse uses to tell that the path must be added
// first.
int SelectExact(HWND dialog, int id, const std::string& text) {
  const LRESULT at = ::SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text.c_str()));
  ::SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(at == CB_ERR ? -1 : at), 0);
  return at == CB_ERR ? -1 : static_cast<int>(at);
}

}  // namespace

// ---------------------------------------------------------------------------

MacroPreferences MacroPreferences::Read() {
  MacroPreferences p;
  // One buffer serves both texts, so each is copied into its string before the next read
  // overwrites it.
  char text[1024] = "";
  GetIniString(kSection, "FontName", "", text, sizeof text);
  p.fontName = text;
  GetIniString(kSection, "MacroDefaultNotebook", "", text, sizeof text);
  p.library = text;
  p.fontSize = GetIniInt(kSection, "FontSize", 10);
  p.toolbar = GetIniInt(kSection, "Toolbar", 1);
  p.requireDefinitions = GetIniInt(kSection, "RequireDefinitions", 1);
  // A colour missing from the settings falls back to the default at the same index, so the key and
  // default arrays must stay in the same order.
  for (size_t i = 0; i < kColorKeys.size(); ++i)
    p.colors[i] = static_cast<COLORREF>(GetIniInt(kSection, kColorKeys[i], static_cast<int>(kDefaultColors[i])));
  return p;
}

void MacroPreferences::Write() const {
  WriteIniString(kSection, "FontName", fontName.c_str());
  WriteIniString(kSection, "MacroDefaultNotebook", library.c_str());
  WriteIniInt(kSection, "FontSize", fontSize, 1);
  for (size_t i = 0; i < kColorKeys.size(); ++i) WriteIniInt(kSection, kColorKeys[i], static_cast<int>(colors[i]), 1);
  WriteIniInt(kSection, "Toolbar", toolbar, 1);
  WriteIniInt(kSection, "RequireDefinitions", requireDefinitions, 1);
}

// The one shared set of hooks, created empty on the first call; the application fills in its
// functions through the returned reference.
MacroPreferenceHooks& MacroPreferencePageHooks() {
  static MacroPreferenceHooks hooks;
  return hooks;
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(KPreferenceMacroDlg, CPropertyPage)
ON_LBN_SELCHANGE(kElements, &KPreferenceMacroDlg::OnColorElementChanged)
ON_CBN_SELCHANGE(kColorBox, &KPreferenceMacroDlg::OnColorChosen)
ON_CBN_SELCHANGE(kFont, &KPreferenceMacroDlg::OnFontChosen)
ON_CBN_SELCHANGE(kSize, &KPreferenceMacroDlg::OnSizeChosen)
ON_CBN_EDITCHANGE(kSize, &KPreferenceMacroDlg::OnSizeTyped)
ON_CBN_SELENDOK(kLibrary, &KPreferenceMacroDlg::OnLibraryChosen)
ON_CBN_EDITCHANGE(kLibrary, &KPreferenceMacroDlg::OnTextEdited)
ON_CBN_EDITCHANGE(kFont, &KPreferenceMacroDlg::OnTextEdited)
ON_BN_CLICKED(kRequire, &KPreferenceMacroDlg::OnRequireClicked)
ON_BN_CLICKED(kBrowse, &KPreferenceMacroDlg::OnBrowse)
END_MESSAGE_MAP()

KPreferenceMacroDlg::KPreferenceMacroDlg() : CPropertyPage(kTemplate), m_prefs(MacroPreferences::Read()) {
  // The fields below are the copies that the controls edit; m_prefs keeps the values read at
  // construction, and FillLibraryList falls back on its library.
  EnsureMacroResources();
  m_strLibrary = m_prefs.library.c_str();
  m_strFontName = m_prefs.fontName.c_str();
  m_nSize = m_prefs.fontSize;
  m_bRequire = m_prefs.requireDefinitions;
  m_colors = m_prefs.colors;
}

KPreferenceMacroDlg::~KPreferenceMacroDlg() {
  // The page owns the last preview font; earlier ones are deleted in UpdatePreview as they are
  // replaced.
  if (m_previewFont) ::DeleteObject(m_previewFont);
}

void KPreferenceMacroDlg::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, kSize, m_nSize);
  // Has to follow the exchange of the size directly, since a failed check returns the focus to the
  // control exchanged last. A size outside 6 to 20 makes UpdateData fail, and with it OnApply.
  DDV_MinMaxInt(dx, m_nSize, 6, 20);
  DDX_CBString(dx, kFont, m_strFontName);
  // The library is a path: an empty one must not take the first listed
  // notebook (every text begins with it), which OK would make the library.
  DDX_CBStringExact(dx, kLibrary, m_strLibrary);
  DDX_Check(dx, kRequire, m_bRequire);
}

BOOL KPreferenceMacroDlg::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_colorBox.SubclassDlgItem(kColorBox, this);
  // A row's position in this list is used as the index into m_colors, so the rows must keep the
  // order of kColorKeys.
  for (const char* key : MacroPreferences::kColorKeys)
    ::SendDlgItemMessageA(m_hWnd, kElements, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
  ::SendDlgItemMessageA(m_hWnd, kElements, LB_SETCURSEL, 0, 0);
  m_colorBox.AddStandardColors();
  m_colorBox.SelectColor(m_colors[0]);

  for (const std::string& family : platform::FontFamilies())
    ::SendDlgItemMessageA(m_hWnd, kFont, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(family.c_str()));
  // No name set is the font the editor uses without one.
  if (m_strFontName.IsEmpty()) m_strFontName = basic::BasicFont{}.name.c_str();
  // The first family that begins with the wanted name, ignoring case, is taken: "cour" would
  // select a listed "Courier". The full listed name then replaces the shorter one in
  // m_strFontName.
  const std::string wanted = Lower(m_strFontName.GetString());
  const int fonts = static_cast<int>(::SendDlgItemMessageA(m_hWnd, kFont, CB_GETCOUNT, 0, 0));
  int chosen = -1;
  for (int i = 0; i < fonts; ++i)
    if (Lower(ComboItemText(m_hWnd, kFont, i)).rfind(wanted, 0) == 0) {
      chosen = i;
      break;
    }
  // A name the system does not list is still the editor's (drawn in its
  // nearest match): it is kept, so OK alone does not change the font.
  if (chosen < 0)
    chosen = static_cast<int>(::SendDlgItemMessageA(m_hWnd, kFont, CB_INSERTSTRING, 0,
                                                    reinterpret_cast<LPARAM>(m_strFontName.GetString())));
  ::SendDlgItemMessageA(m_hWnd, kFont, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  if (chosen >= 0) m_strFontName = ComboItemText(m_hWnd, kFont, chosen).c_str();

  // The leading blank puts the one-digit sizes before "10" in text order; atoi skips it when a
  // size is read back.
  for (const char* size : {" 6", " 8", " 9", "10", "11", "12", "14", "16", "18", "20"})
    ::SendDlgItemMessageA(m_hWnd, kSize, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
  FillLibraryList();
  ::CheckDlgButton(m_hWnd, kRequire, m_bRequire ? BST_CHECKED : BST_UNCHECKED);
  ::SendDlgItemMessageA(m_hWnd, kPreview, EM_SETREADONLY, TRUE, 0);
  ::SetDlgItemTextA(m_hWnd, kPreview, kSample);
  m_previewColor = m_colorBox.GetSelectedColor();
  // Must be set before UpdatePreview, which takes the font height from it.
  m_previewHalfPoints = m_nSize * 2;
  UpdatePreview();
  // The base class already moved the fields to the controls, but the lists were still empty then;
  // this second pass shows the values against the filled lists.
  UpdateData(FALSE);
  return TRUE;
}

void KPreferenceMacroDlg::FillLibraryList() {
  ::SendDlgItemMessageA(m_hWnd, kLibrary, CB_RESETCONTENT, 0, 0);
  MacroPreferenceHooks& hooks = MacroPreferencePageHooks();
  // A notebook can be both open and in the recent files, so a path already listed is not added
  // again.
  auto add = [this](const std::string& path) {
    if (::SendDlgItemMessageA(m_hWnd, kLibrary, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(path.c_str())) == CB_ERR)
      ::SendDlgItemMessageA(m_hWnd, kLibrary, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
  };
  if (hooks.openNotebookPaths)
    for (const std::string& path : hooks.openNotebookPaths())
      if (path.size() >= 3 && Lower(path.substr(path.size() - 3)) == "knb") add(path);
  // Without the hook, the running macro itself is asked for. The list and the Browse button are
  // both disabled during a run, as either could change the library.
  const bool running = hooks.macroRunning ? hooks.macroRunning() : GetRunningMacro() != nullptr;
  for (int id : {kLibrary, kBrowse})
    if (HWND c = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(c, !running);
  for (int n = 1; n <= 10; ++n) {
    char path[1024] = "";
    GetIniString("Recent File List", ("File" + std::to_string(n)).c_str(), "", path, sizeof path);
    // The recent files are taken as numbered without gaps, so the first empty entry ends the
    // search.
    if (!*path) break;
    add(path);
  }
  if (m_strLibrary.IsEmpty()) m_strLibrary = m_prefs.library.c_str();
  SelectExact(m_hWnd, kLibrary, m_strLibrary.GetString());
}

void KPreferenceMacroDlg::UpdatePreview() {
  HWND preview = ::GetDlgItem(m_hWnd, kPreview);
  if (!preview) return;
  LOGFONTA lf{};
  // Half-points become pixels at 96 per inch: 10 points are 20 half-points, and -20 * 96 / 144
  // gives -13. The negative sign asks for character height rather than cell height.
  lf.lfHeight = -m_previewHalfPoints * 96 / 144;
  lstrcpynA(lf.lfFaceName, m_strFontName.GetString(), LF_FACESIZE);
  HFONT font = ::CreateFontIndirectA(&lf);
  ::SendMessageA(preview, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // The old font is deleted only after the control has received the new one, so the control never
  // holds a deleted font.
  if (m_previewFont) ::DeleteObject(m_previewFont);
  m_previewFont = font;
  ::InvalidateRect(preview, nullptr, TRUE);
}

void KPreferenceMacroDlg::OnColorElementChanged() {
  const LRESULT element = ::SendDlgItemMessageA(m_hWnd, kElements, LB_GETCURSEL, 0, 0);
  // No selection gives LB_ERR, which is -1, and must not be used as an index.
  if (element < 0 || element >= static_cast<LRESULT>(m_colors.size())) return;
  m_colorBox.SelectColor(m_colors[static_cast<size_t>(element)]);
  m_previewColor = m_colors[static_cast<size_t>(element)];
  UpdatePreview();
  SetModified(TRUE);
}

void KPreferenceMacroDlg::OnColorChosen() {
  const LRESULT element = ::SendDlgItemMessageA(m_hWnd, kElements, LB_GETCURSEL, 0, 0);
  const COLORREF color = m_colorBox.GetSelectedColor();
  // With no element selected, or no colour in the box, the stored colours stay as they are.
  if (element >= 0 && element < static_cast<LRESULT>(m_colors.size()) && color != kColorNone)
    m_colors[static_cast<size_t>(element)] = color;
  m_previewColor = color;
  UpdatePreview();
  SetModified(TRUE);
}

void KPreferenceMacroDlg::OnFontChosen() {
  const LRESULT sel = ::SendDlgItemMessageA(m_hWnd, kFont, CB_GETCURSEL, 0, 0);
  // The text comes from the list item, because the edit field still shows the previous text while
  // this notification is handled.
  if (sel != CB_ERR) m_strFontName = ComboItemText(m_hWnd, kFont, static_cast<int>(sel)).c_str();
  UpdatePreview();
  SetModified(TRUE);
}

void KPreferenceMacroDlg::OnSizeChosen() {
  const LRESULT sel = ::SendDlgItemMessageA(m_hWnd, kSize, CB_GETCURSEL, 0, 0);
  if (sel != CB_ERR) m_nSize = std::atoi(ComboItemText(m_hWnd, kSize, static_cast<int>(sel)).c_str());
  m_previewHalfPoints = m_nSize * 2;
  UpdatePreview();
  SetModified(TRUE);
}

void KPreferenceMacroDlg::OnSizeTyped() {
  char text[16] = "";
  ::GetDlgItemTextA(m_hWnd, kSize, text, sizeof text);
  m_nSize = std::atoi(text);
  // A half-typed number is out of range for a moment: the "1" of "12" shows the preview in the
  // stored size until the "2" arrives. The edit field keeps what was typed, so OnApply still
  // checks that text.
  if (m_nSize < 6 || m_nSize > 20) m_nSize = MacroPreferences::Read().fontSize;
  m_previewHalfPoints = m_nSize * 2;
  UpdatePreview();
  SetModified(TRUE);
}

void KPreferenceMacroDlg::OnRequireClicked() {
  m_bRequire = ::IsDlgButtonChecked(m_hWnd, kRequire) == BST_CHECKED ? 1 : 0;
  SetModified(TRUE);
}

void KPreferenceMacroDlg::OnBrowse() {
  CFileDialog open(TRUE, "*.knb", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Vennora Notebook|*.knb||", this);
  if (open.DoModal() != IDOK) return;
  const std::string path = open.GetPathName().GetString();
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  // Exactly one of these two values passes. A failed query returns INVALID_FILE_ATTRIBUTES, which
  // equals neither, so a path that does not exist is refused too.
  if (attributes != FILE_ATTRIBUTE_NORMAL && attributes != FILE_ATTRIBUTE_ARCHIVE) {
    AfxMessageBox(kInvalidNotebook, MB_OK | MB_ICONSTOP);
    return;
  }
  m_strLibrary = path.c_str();
  // A path not yet in the list is added first, since only a listed item can be selected.
  if (SelectExact(m_hWnd, kLibrary, path) < 0) {
    ::SendDlgItemMessageA(m_hWnd, kLibrary, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    SelectExact(m_hWnd, kLibrary, path);
  }
  SetModified(TRUE);
}

BOOL KPreferenceMacroDlg::OnApply() {
  // Reads the controls into the fields again and checks the size; on failure nothing is stored and
  // the sheet stays open.
  if (!UpdateData(TRUE)) return FALSE;
  MacroPreferenceHooks& hooks = MacroPreferencePageHooks();
  const std::string chosen = m_strLibrary.GetString();
  // Starts from the settings as they are now, so that the toolbar value, which this page does not
  // edit, is written back unchanged.
  MacroPreferences prefs = MacroPreferences::Read();
  if (chosen != prefs.library) {
    const std::string old = prefs.library;
    std::vector<std::string> open = hooks.openNotebookPaths ? hooks.openNotebookPaths() : std::vector<std::string>{};
    // The paths are compared exactly here, including case.
    const bool oldOpen = !old.empty() && std::find(open.begin(), open.end(), old) != open.end();
    bool stillOpen = false;
    // Only an old library with no visible view is closed. If it is visible, cannot be closed or
    // has no close hook, it counts as still open.
    if (oldOpen && !(hooks.notebookVisible && hooks.notebookVisible(old)))
      stillOpen = !(hooks.closeNotebook && hooks.closeNotebook(old));
    else if (oldOpen)
      stillOpen = true;
    // Only the library change is dropped in this case; the font, size, colours and declaration
    // setting are still stored below.
    if (stillOpen) {
      // The old library stays the library while it is in use.
      m_strLibrary = old.c_str();
      SelectExact(m_hWnd, kLibrary, old);
    } else {
      // A library that does not open is not kept (it would fail at every
      // start-up).
      if (!chosen.empty() && !(hooks.openLibrary && hooks.openLibrary(chosen))) {
        AfxMessageBox(kInvalidNotebook, MB_OK | MB_ICONSTOP);
        return FALSE;
      }
      prefs.library = chosen;
    }
  }
  prefs.fontName = m_strFontName.GetString();
  prefs.fontSize = m_nSize;
  prefs.requireDefinitions = m_bRequire;
  prefs.colors = m_colors;
  prefs.Write();
  // Set only after the write, so a refused page leaves it unchanged.
  m_bStored = true;
  return CPropertyPage::OnApply();
}
