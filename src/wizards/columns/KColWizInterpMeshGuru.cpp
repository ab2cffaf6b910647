/*
 * Supplies the title and the column page's instruction of the mesh wizard; column picking comes
 * from its base class.
 */
#include "wizards/columns/KColWizInterpMeshGuru.h"

#include "wizards/columns/ColumnStrings.h"

void KColWizInterpMeshGuru::GetTitle(CString& title) { title = ColumnString(IDS_MESH_TITLE); }

void KColWizInterpMeshGuru::GetInstruction(CString& text, LONG) {
  text = m_nPage == kGuruPageColumns ? ColumnString(IDS_MESH_COLUMNS) : CString();
}
