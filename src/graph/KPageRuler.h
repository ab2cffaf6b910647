// The rulers beside a graph page, as the page view sees them: the item frame
// around the view carries them (KPageRulerFrame, answered by the item frames
// of the main window), and the view feeds them its page's scale, size and
// origin whenever its zoom, size or scroll changes.
#pragma once

#include "platform/afx/afxwin.h"

class KPageRulerFrame {
 public:
  virtual ~KPageRulerFrame() = default;
  // 0 on success, -1 when a ruler window cannot be made.
  virtual int CreateRulers() = 0;
  virtual void DestroyRulers() = 0;
  // Whether both rulers exist.
  virtual BOOL HasRulers() const = 0;
  virtual BOOL AreRulersShown() const = 0;
  // 1 show, 0 hide, -1 the opposite of now.
  virtual void ShowRulers(int show) = 0;
  // Pixels per inch along each ruler (the page's zoom on the screen).
  virtual void SetRulerScale(int horizontal, int vertical) = 0;
  // Where the page's top-left corner lies in the view (pixels).
  virtual void SetRulerOrigin(int horizontal, int vertical) = 0;
  // The page's width and height in twips.
  virtual void SetRulerPageSize(int width, int height, const RECT& margins) = 0;
  // Takes the measurement unit from the settings again; false (and nothing
  // changed) for an unknown unit.
  virtual BOOL SetRulerUnits() = 0;
};

// The ruler frame of a view, or null (a frame without rulers support).
KPageRulerFrame* PageRulerFrameOf(CWnd* view);

// Makes the rulers of the view's frame (when it has none yet) and feeds them.
void AttachPageRulers(CWnd* view, HWND pageWindow);

// Gives the rulers of the view's frame the page's scale (pixels per 1000
// page units, that is per inch), its size in twips and its top-left corner
// in the view's client coordinates as their origin, then repaints them in
// their unit. Nothing happens without rulers, a page window or a page of
// zero width.
void UpdatePageRulers(CWnd* view, HWND pageWindow);
