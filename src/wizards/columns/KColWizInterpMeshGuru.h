// KColWizInterpMeshGuru: picks the source X, Y, Z and destination X, Y, Z
// columns of Interpolate 3D Mesh; when the wizard finishes, the mesh dialog
// (InterpMesh) asks for the grid and interpolates.
#pragma once

#include "wizards/columns/KColWizThreeInAndOutGuru.h"

class KColWizInterpMeshGuru : public KColWizThreeInAndOutGuru {
 public:
  int GetKind() override { return kGuruKindInterpolateMesh; }
  void GetTitle(CString& title) override;
  void GetInstruction(CString& text, LONG item) override;
  int GetHelpContext() override { return m_nPage == kGuruPageColumns ? 1424 : -2; }
};
