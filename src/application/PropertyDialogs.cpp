/*
 * Edits the default text object of graph pages through one property page. Starting the module
 * keeps the resource instance that later calls use to find that object, so the page can be created
 * only between start and stop. The constructor copies the object's attributes into the page's
 * members, the data exchange moves them to and from the controls, and OnApply writes them back.
 */
#include "application/PropertyDialogs.h"

#include <cmath>
#include <cstring>

#include "application/TextOptions.h"
#include "platform/core/resources.h"

namespace {

HINSTANCE g_module = nullptr;  // the module's resources while it is started

constexpr const char* kAlignments[] = {"Left", "Center", "Right"};

}  // namespace

int PropStartModule(HINSTANCE instance) {
  // Without the page's dialog template the start fails and g_module stays as it was.
  if (!platform::FindDialog(instance, MAKEINTRESOURCEA(KTextOptionsPage::kTemplate))) return 0;
  g_module = instance;
  return 1;
}

void PropStopModule(HINSTANCE) { g_module = nullptr; }

CPropertyPage* PropCreateExtraOptionsPage() {
  if (!g_module || !FindDefaultTextObject(g_module)) return nullptr;
  return new KTextOptionsPage;
}

KTextOptionsPage::KTextOptionsPage() : CPropertyPage(kTemplate) {
  KTextAttributes r;
  // When the attributes cannot be read, the members keep their defaults, such as size 12 and left
  // alignment.
  if (!GetTextAttributes(FindDefaultTextObject(g_module), &r)) return;
  // The length is bounded by the array, so a face name that fills it without a terminator is not
  // read past its end.
  m_strFace = CString(std::string(r.faceName, strnlen(r.faceName, sizeof r.faceName)).c_str());
  m_nSize = r.pointSize;
  // Any weight from 600 up shows as bold, but OnApply stores only 700 or 400, so a weight of 600
  // comes back as 700.
  m_bBold = r.weight >= 600;
  m_bItalic = r.italic != 0;
  m_bUnderline = r.underline != 0;
  m_nAlign = r.alignment >= 0 && r.alignment <= 2 ? r.alignment : 0;
  m_dRotation = r.rotation / 10.0;
}

BOOL KTextOptionsPage::OnInitDialog() {
  // The list is filled before the base class call, which loads the controls: an alignment index
  // can only be selected once its entry exists.
  for (const char* a : kAlignments) SendDlgItemMessageA(m_hWnd, kAlign, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a));
  return CPropertyPage::OnInitDialog();
}

void KTextOptionsPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, kFace, m_strFace);
  DDV_MaxChars(dx, m_strFace, 31);
  DDX_Text(dx, kSize, m_nSize);
  DDV_MinMaxInt(dx, m_nSize, 1, 1000);
  DDX_Check(dx, kBold, m_bBold);
  DDX_Check(dx, kItalic, m_bItalic);
  DDX_Check(dx, kUnderline, m_bUnderline);
  DDX_CBIndex(dx, kAlign, m_nAlign);
  DDX_Text(dx, kRotation, m_dRotation);
  DDV_MinMaxDouble(dx, m_dRotation, -360.0, 360.0);
}

BOOL KTextOptionsPage::OnApply() {
  // A page that was never shown has no window; its members then still hold what the constructor
  // read. Failed validation stops the apply.
  if (m_hWnd && !UpdateData(TRUE)) return FALSE;
  PAGEHANDLE text = FindDefaultTextObject(g_module);
  KTextAttributes r;
  // The attributes are read afresh, so those the page does not show keep their current values.
  if (!GetTextAttributes(text, &r)) return CPropertyPage::OnApply();
  std::memset(r.faceName, 0, sizeof r.faceName);
  // Copying at most one byte less than the zeroed array keeps the name terminated.
  std::strncpy(r.faceName, m_strFace.GetString(), sizeof r.faceName - 1);
  r.pointSize = m_nSize;
  r.weight = m_bBold ? 700 : 400;
  r.italic = m_bItalic ? 1 : 0;
  r.underline = m_bUnderline ? 1 : 0;
  // A combo box without a selection gives -1, which is stored as 0 (left).
  r.alignment = m_nAlign >= 0 ? m_nAlign : 0;
  // Rounds to the nearest tenth of a degree: 12.34 is stored as 123.
  r.rotation = static_cast<int32_t>(std::lround(m_dRotation * 10.0));
  SetTextAttributes(text, r);
  return CPropertyPage::OnApply();
}
