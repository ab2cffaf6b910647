// The property-dialog module of the program. The application starts it at
// start-up and stops it at exit; it gives the Options sheet its last page,
// "Text": the face, size, style, alignment and rotation new texts on graph
// pages start with (the page engine's default text object, kept in the
// settings file's "Text Options" by the application).
#pragma once

#include "platform/afx/afxdlgs.h"

// Nonzero when the module started (its page's dialog is there).
int PropStartModule(HINSTANCE instance);
void PropStopModule(HINSTANCE instance);

// The module's page for the Options sheet; null when the module is not
// started or there is no default text object to edit.
CPropertyPage* PropCreateExtraOptionsPage();

class KTextOptionsPage : public CPropertyPage {
 public:
  static constexpr UINT kTemplate = 5170;
  enum : int { kFace = 5171, kSize = 5172, kBold = 5173, kItalic = 5174, kUnderline = 5175, kAlign = 5176,
               kRotation = 5177 };
  KTextOptionsPage();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // Stores the page onto the default text object (OK and Apply).
  BOOL OnApply() override;

  CString m_strFace;
  int m_nSize = 12;
  int m_bBold = 0, m_bItalic = 0, m_bUnderline = 0;
  int m_nAlign = 0;
  // Degrees; the object keeps tenths.
  double m_dRotation = 0;
};
