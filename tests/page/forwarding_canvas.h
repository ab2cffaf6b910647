// A canvas that hands everything to another one: tests derive from it to
// watch one kind of call (texts, say) of a real drawing.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <utility>

#include "engines/page/page.h"
#include "engines/page/page_canvas.h"
#include "engines/page/page_draw.h"

namespace drawfixture {

class ForwardingCanvas : public pageengine::Canvas {
 public:
  explicit ForwardingCanvas(std::unique_ptr<pageengine::Canvas> inner) : inner_(std::move(inner)) {}
  void SetPen(const pageengine::PenStyle& pen) override { inner_->SetPen(pen); }
  void SetFill(const pageengine::FillStyle& fill) override { inner_->SetFill(fill); }
  void Polyline(const pageengine::Pt* p, size_t n) override { inner_->Polyline(p, n); }
  void Segments(const pageengine::Pt* p, size_t n) override { inner_->Segments(p, n); }
  void Polygon(const pageengine::Pt* p, size_t n) override { inner_->Polygon(p, n); }
  void Rect(double x0, double y0, double x1, double y1) override { inner_->Rect(x0, y0, x1, y1); }
  void Ellipse(double cx, double cy, double rx, double ry) override { inner_->Ellipse(cx, cy, rx, ry); }
  void Text(double x, double y, const std::string& text, const pageengine::FontStyle& font, double degrees,
            int halign, int valign) override {
    inner_->Text(x, y, text, font, degrees, halign, valign);
  }
  void Measure(const std::string& text, const pageengine::FontStyle& font, double* w, double* h) override {
    inner_->Measure(text, font, w, h);
  }
  void PushClip(double x0, double y0, double x1, double y1) override { inner_->PushClip(x0, y0, x1, y1); }
  void PopClip() override { inner_->PopClip(); }

 private:
  std::unique_ptr<pageengine::Canvas> inner_;
};

// Draws the page through a watching canvas (made on a cairo context) and
// answers what it kept.
template <class Watcher, class Kept>
Kept DrawWatched(PAGEHANDLE page, Kept Watcher::*kept) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 500);
  cairo_t* cr = cairo_create(s);
  Watcher canvas(cr);
  pageengine::DrawPage(page, canvas, pageengine::PageDrawRequest{}, nullptr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return canvas.*kept;
}

}  // namespace drawfixture
