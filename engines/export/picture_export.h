// Picture encoders: a page drawn into a 32-bit raster (or recorded by our
// device context, or painted with cairo for PostScript) written as BMP, JPEG,
// TIFF (RGB or CMYK, plain or PackBits), GIF, PNG, placeable WMF and EPS with
// or without a TIFF preview, at the resolution and colour depth asked.
//
// Every writer goes through a temporary file in the target's folder that is
// renamed over the target only when the whole file has been written: a
// failure leaves no partial file and keeps an earlier file of that name.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/core/wingdi.h"

namespace picture_export {

// The formats of the Export Graph dialog, and PNG.
enum class Format {
  Bmp,
  Jpeg,
  Wmf,
  TiffCmyk,
  TiffRgb,
  Eps,          // a raster picture wrapped in EPS
  Gif,
  TiffCmykPackBits,
  TiffRgbPackBits,
  EpsVector,    // vector EPS with a TIFF preview
  EpsVectorNoPreview,
  Png,
};

// The format of a dialog name ("BMP", "JPG", "WMF", "TIFCMYK", "TIFRGB",
// "EPS", "GIF", "TIFCMYKPB", "TIFRGBPB", "EPSV", "EPSVNP"; "PNG" for ours).
// Exact comparison; false for any other name.
bool FormatFromName(const std::string& name, Format* format);

struct Options {
  int dpi = 300;          // written in the file's resolution fields; 1..1200
  // 1, 4, 8, 16 or 24. BMP holds each as it is; PNG and TIFF RGB write 16 as
  // 24-bit (they have no 5-5-5 form readers agree on); GIF holds at most 8
  // (16 and 24 become 256 colours); JPEG 8 (gray) or 24; TIFF CMYK 24 or 32
  // (always four 8-bit inks); raster EPS reduces to a palette at 8 or less.
  int bits = 24;
  int jpegQuality = 90;   // 1..100
};

// Largest width or height of a raster we write, in pixels.
constexpr int kMaxSide = 32767;

// Pixels for a length in 0.01 mm at dpi (rounded, at least 1).
int PixelsFor(int hundredthsMm, int dpi);

// A white ARGB32 raster of width x height; null with a reason when a side is
// 0, negative or larger than kMaxSide, or the memory is not there.
cairo_surface_t* NewRaster(int width, int height, std::string* error);

// Plays a recording so that its frame fills a new white raster at dpi.
// Null with a reason for no recording or a size out of range.
cairo_surface_t* RenderRecording(HENHMETAFILE metafile, int dpi, std::string* error);

// Writes a raster format (BMP, JPEG, TIFF, GIF, PNG, raster EPS) of an ARGB32
// image surface. Colours are composited over white. False with a reason:
// a surface that is not a 32-bit image, a size out of range, a depth the
// format cannot hold, a resolution outside 1..1200, a file that cannot be
// written.
bool WriteRaster(cairo_surface_t* raster, Format format, const Options& options, const std::string& path,
                 std::string* error);

// A placeable Windows metafile of a recording.
bool WriteWmf(HENHMETAFILE metafile, const std::string& path, std::string* error);

// Draws a page of widthPt x heightPt points (1/72 inch) with cairo; the origin
// is the top left corner.
using Painter = std::function<void(cairo_t* cr)>;

// Vector EPS of what the painter draws, with the page as bounding box. With a
// preview raster the file is a DOS EPS binary: a 30-byte header, the
// PostScript, then the preview as an RGB TIFF.
bool WriteEps(const Painter& painter, double widthPt, double heightPt, cairo_surface_t* preview,
              const std::string& path, std::string* error);

// A page to export: its recording (for the raster formats and WMF) and/or a
// painter of widthPt x heightPt points (for vector EPS, and for the raster
// formats when there is no recording).
struct Page {
  HENHMETAFILE recording = nullptr;
  Painter painter;
  double widthPt = 0, heightPt = 0;
};

// The raster a page of widthPt x heightPt points is drawn into at dpi, in
// whole pixels (at least one each way).
void RasterSize(double widthPt, double heightPt, int dpi, int* width, int* height);

// Resolution of the preview inside a vector EPS file.
constexpr int kPreviewDpi = 96;

// Writes the page in a format at the options' resolution and depth: raster
// formats are drawn at options.dpi; WMF from the recording; EPS with a
// preview of kPreviewDpi for EpsVector, none for EpsVectorNoPreview.
bool ExportPage(const Page& page, Format format, const Options& options, const std::string& path,
                std::string* error);

// The PNG bytes ExportPage writes for Format::Png, made in memory.
bool PagePng(const Page& page, const Options& options, std::string* out, std::string* error);

// Every writer above fails with "Not enough memory for the picture" when a
// picture does not fit in memory. For tests: copies of a picture larger than
// this many bytes fail so (0, the default, is no limit).
void SetPictureCopyLimitForTesting(size_t bytes);

}  // namespace picture_export
