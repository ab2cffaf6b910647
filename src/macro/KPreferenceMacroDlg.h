// The Macro page of the Options sheet: the editor's font and size, the seven
// syntax colours, the macro library notebook and "Require variable
// declaration", kept in the settings section "Macro Preferences".
#pragma once

#include <array>
#include <functional>
#include <string>

#include "foundation/CColorBox.h"
#include "platform/afx/afxdlgs.h"

// The values of "Macro Preferences" (a colour is red + 256 green + 65536 blue).
struct MacroPreferences {
  // In the page's order: break, built-in, comment, error, exec, extension,
  // reserved.
  static constexpr std::array<const char*, 7> kColorKeys = {"HighlightBreak",   "HighlightBuiltin", "HighlightComment",
                                                            "HighlightError",   "HighlightExec",    "HighlightExtension",
                                                            "HighlightReserved"};
  static constexpr std::array<COLORREF, 7> kDefaultColors = {128, 8421376, 32768, 255, 65535, 8388608, 16711680};
  std::string fontName;
  std::string library;  // MacroDefaultNotebook
  int fontSize = 10;
  int toolbar = 1;
  int requireDefinitions = 1;
  std::array<COLORREF, 7> colors = kDefaultColors;

  static MacroPreferences Read();
  void Write() const;
};

// What the page needs of the application: the open notebooks' paths (with
// whether any of their views is visible), closing an unseen notebook and
// opening the library hidden.
struct MacroPreferenceHooks {
  std::function<std::vector<std::string>()> openNotebookPaths;
  std::function<bool(const std::string& path)> notebookVisible;
  // Closes the notebook of the path; true when it is closed afterwards.
  std::function<bool(const std::string& path)> closeNotebook;
  // Opens the macro library hidden; false when it cannot be opened.
  std::function<bool(const std::string& path)> openLibrary;
  // A macro runs (the library cannot change then).
  std::function<bool()> macroRunning;
};
MacroPreferenceHooks& MacroPreferencePageHooks();

class KPreferenceMacroDlg : public CPropertyPage {
  DECLARE_MESSAGE_MAP()
 public:
  static constexpr UINT kTemplate = 102;
  static constexpr const char* kSample = "AaBbYyZz";
  KPreferenceMacroDlg();

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Stores the page (OK and Apply); FALSE keeps the sheet open.
  BOOL OnApply() override;

  void FillLibraryList();
  void OnColorElementChanged();
  void OnColorChosen();
  void OnFontChosen();
  void OnSizeChosen();
  void OnSizeTyped();
  void OnLibraryChosen() { SetModified(TRUE); }
  void OnTextEdited() { SetModified(TRUE); }
  void OnRequireClicked();
  void OnBrowse();
  void UpdatePreview();

  CColorBox m_colorBox;
  CString m_strLibrary;
  CString m_strFontName;
  int m_nSize = 10;
  int m_bRequire = 1;
  int m_bPreviewFontFlag = 0;
  std::array<COLORREF, 7> m_colors{};
  // What the preview shows (its colour, font and size in half-points).
  COLORREF m_previewColor = 0;
  int m_previewHalfPoints = 20;
  bool m_bStored = false;  // OK wrote the settings

 private:
  MacroPreferences m_prefs;
  HFONT m_previewFont = nullptr;

 public:
  ~KPreferenceMacroDlg() override;
};

