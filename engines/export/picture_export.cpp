#include "engines/export/picture_export.h"

#include <cairo-ps.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "engines/export/quantize.h"
#include "platform/core/winbase.h"
#include "platform/gdi/dib_format.h"
#include "platform/gdi/recorded_drawing.h"

namespace picture_export {
namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

constexpr const char* kNoMemory = "Not enough memory for the picture";

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Bytes beyond which a copy of a picture is refused as if the memory were
// not there (tests set it; 0 is no limit).
size_t g_copyLimit = 0;

// Sizes a copy of a picture, throwing std::bad_alloc as the allocation would.
template <typename T>
void SizeCopy(std::vector<T>& v, size_t count) {
  if (g_copyLimit != 0 && count > g_copyLimit / sizeof(T)) throw std::bad_alloc();
  v.resize(count);
}

// A large picture is held more than once while it is written (the drawing,
// its composited copy, the encoder's rows): running out of memory on the way
// is a failure with a reason, never an exception out of the writer.
template <typename Body>
bool Guarded(std::string* error, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Fail(error, kNoMemory);
  }
}

// The new file for the target, without a name until Commit puts it in
// place (platform::PendingFile); one not committed is gone. A symbolic link
// at the target stays: the file it names is the one written
// (platform::WriteTarget).
class TempFile {
 public:
  explicit TempFile(const std::string& target) : target_(target), file_(platform::WriteTarget(target)) {
    // A file of the name that may not be written is kept, not replaced by
    // the rename (which needs only the folder); no write permission for
    // anyone marks it read-only even to the superuser. Nor is a folder, pipe
    // or device of the name replaced by a picture.
    struct stat existing {};
    if (stat(file_.c_str(), &existing) == 0 &&
        (!S_ISREG(existing.st_mode) || platform::IsReadOnlyFile(file_.c_str(), existing))) {
      openErrno_ = S_ISDIR(existing.st_mode) ? EISDIR : EACCES;
      return;
    }
    std::string dir = ".";
    size_t slash = file_.rfind('/');
    if (slash != std::string::npos) dir = slash == 0 ? "/" : file_.substr(0, slash);
    pending_ = std::make_unique<platform::PendingFile>(file_, (dir == "/" ? std::string("/") : dir + "/") +
                                                                   ".export-XXXXXX");
    if (pending_->fd() < 0) openErrno_ = pending_->OpenError();
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool ok() const { return pending_ && pending_->fd() >= 0; }
  int fd() const { return pending_->fd(); }
  // A descriptor of the file for a library that closes it (the file itself
  // stays open here until Commit).
  int release() { return dup(fd()); }
  bool Commit(std::string* error) {
    // The picture gets the permissions of the file it replaces, else those
    // of any new file (the temporary file is readable by its owner only).
    struct stat existing {};
    mode_t mode = 0;
    if (stat(file_.c_str(), &existing) == 0) {
      mode = existing.st_mode & 07777;
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    fchmod(fd(), mode);
    if (const int failed = pending_->PutInPlace())
      return Fail(error, "Cannot create \"" + target_ + "\": " + std::strerror(failed));
    return true;
  }
  bool OpenError(std::string* error) const {
    return Fail(error, "Cannot create \"" + target_ + "\": " + std::strerror(openErrno_ ? openErrno_ : errno));
  }

 private:
  std::string target_, file_;
  std::unique_ptr<platform::PendingFile> pending_;
  int openErrno_ = 0;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteBytes(const std::string& path, const std::vector<BYTE>& bytes, std::string* error) {
  TempFile tmp(path);
  if (!tmp.ok()) return tmp.OpenError(error);
  if (!WriteAll(tmp.fd(), bytes.data(), bytes.size())) {
    return Fail(error, "Cannot write \"" + path + "\": " + std::strerror(errno));
  }
  return tmp.Commit(error);
}

// An opened FILE* on the temporary file (libpng, libjpeg).
struct StdioFile {
  FILE* f = nullptr;
  explicit StdioFile(TempFile& tmp) {
    int fd = tmp.release();
    f = fdopen(fd, "wb");
    if (!f) close(fd);
  }
  ~StdioFile() {
    if (f) fclose(f);
  }
  bool Close() {
    bool ok = fflush(f) == 0 && fsync(fileno(f)) == 0;
    ok = fclose(f) == 0 && ok;
    f = nullptr;
    return ok;
  }
};

// The picture as top-down 0x00RRGGBB pixels, composited over white.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

bool ReadRaster(cairo_surface_t* s, Pixels* out, std::string* error) {
  if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE)
    return Fail(error, "No picture to export");
  cairo_format_t f = cairo_image_surface_get_format(s);
  if (f != CAIRO_FORMAT_ARGB32 && f != CAIRO_FORMAT_RGB24) return Fail(error, "The picture is not a 32-bit raster");
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
    return Fail(error, "Picture size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range");
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  out->width = w;
  out->height = h;
  SizeCopy(out->rgb, static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      uint32_t a = f == CAIRO_FORMAT_RGB24 ? 255 : p >> 24;
      uint32_t inv = 255 - a;  // premultiplied: colour + white x (1 - alpha)
      uint32_t r = std::min<uint32_t>(255, ((p >> 16) & 0xFF) + inv);
      uint32_t g = std::min<uint32_t>(255, ((p >> 8) & 0xFF) + inv);
      uint32_t b = std::min<uint32_t>(255, (p & 0xFF) + inv);
      out->rgb[static_cast<size_t>(y) * w + x] = (r << 16) | (g << 8) | b;
    }
  }
  return true;
}

// Puts a colour index of 1, 2, 4 or 8 bits into a row, first pixel in the
// high bits of a byte.
void PackIndex(uint8_t* row, int x, int bits, unsigned v) {
  int per = 8 / bits;
  row[x / per] = static_cast<uint8_t>(row[x / per] | (v << ((per - 1 - x % per) * bits)));
}

int PelsPerMeter(int dpi) { return static_cast<int>(std::lround(dpi / 0.0254)); }

bool WriteBmpFile(const Pixels& px, const Options& o, const std::string& path, std::string* error) {
  if (o.bits != 1 && o.bits != 4 && o.bits != 8 && o.bits != 16 && o.bits != 24)
    return Fail(error, "BMP cannot hold " + std::to_string(o.bits) + "-bit colour");
  dib::Image image;
  BITMAPINFOHEADER& h = image.header;
  h.biSize = 40;
  h.biWidth = px.width;
  h.biHeight = px.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(o.bits);
  h.biCompression = BI_RGB;
  h.biXPelsPerMeter = h.biYPelsPerMeter = PelsPerMeter(o.dpi);
  if (o.bits <= 8) {
    for (uint32_t c : Palette(px.rgb, 1 << o.bits)) {
      RGBQUAD q{};
      q.rgbRed = static_cast<BYTE>(c >> 16);
      q.rgbGreen = static_cast<BYTE>(c >> 8);
      q.rgbBlue = static_cast<BYTE>(c);
      image.colors.push_back(q);
    }
  }
  dib::Layout layout;
  std::string why;
  if (!dib::Check(h, &layout, &why)) return Fail(error, why);
  image.bits.resize(layout.imageSize);
  DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
  dib::EncodeRows(layout, reinterpret_cast<const BYTE*>(px.rgb.data()), px.width * 4, image.colors.data(),
                  static_cast<int>(image.colors.size()), masks, image.bits.data());
  std::vector<BYTE> bytes = dib::WriteBmp(image);
  if (bytes.empty()) return Fail(error, "The bitmap could not be made");
  return WriteBytes(path, bytes, error);
}

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}

bool WriteJpegFile(const Pixels& px, const Options& o, const std::string& path, std::string* error) {
  if (o.bits != 8 && o.bits != 24) return Fail(error, "JPEG is written in 8-bit gray or 24-bit colour");
  if (o.jpegQuality < 1 || o.jpegQuality > 100) return Fail(error, "JPEG quality must be 1 to 100");
  TempFile tmp(path);
  if (!tmp.ok()) return tmp.OpenError(error);
  StdioFile file(tmp);
  if (!file.f) return tmp.OpenError(error);
  bool gray = o.bits == 8;
  std::vector<JSAMPLE> row(static_cast<size_t>(px.width) * (gray ? 1 : 3));
  jpeg_compress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return Fail(error, std::string("JPEG: ") + err.message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file.f);
  cinfo.image_width = static_cast<JDIMENSION>(px.width);
  cinfo.image_height = static_cast<JDIMENSION>(px.height);
  cinfo.input_components = gray ? 1 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, o.jpegQuality, TRUE);
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = cinfo.Y_density = static_cast<UINT16>(o.dpi);
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < px.height; ++y) {
    for (int x = 0; x < px.width; ++x) {
      uint32_t c = px.at(x, y);
      if (gray) {
        row[x] = static_cast<JSAMPLE>(Luma(c));
      } else {
        row[3 * x] = static_cast<JSAMPLE>(c >> 16);
        row[3 * x + 1] = static_cast<JSAMPLE>(c >> 8);
        row[3 * x + 2] = static_cast<JSAMPLE>(c);
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  if (!file.Close()) return Fail(error, "Cannot write \"" + path + "\": " + std::strerror(errno));
  return tmp.Commit(error);
}

struct PngWrite {
  static void Error(png_structp png, png_const_charp message) {
    auto* why = static_cast<std::string*>(png_get_error_ptr(png));
    *why = message;
    png_longjmp(png, 1);
  }
  static void Warning(png_structp, png_const_charp) {}
};

bool PngDepthOk(int bits, std::string* error) {
  if (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24) return true;
  return Fail(error, "PNG cannot hold " + std::to_string(bits) + "-bit colour");
}

// Encodes the pixels as PNG into f.
bool WritePng(const Pixels& px, const Options& o, FILE* f, std::string* error) {
  std::string why;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, PngWrite::Error, PngWrite::Warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return Fail(error, "PNG: out of memory");
  }
  // Everything that owns memory is made before the jump point: a longjmp
  // back to it skips no destructor.
  std::vector<uint32_t> palette;
  std::vector<png_byte> row;
  std::vector<png_color> entries;
  Mapper map(palette);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Fail(error, "PNG: " + why);
  }
  png_init_io(png, f);
  bool mono = o.bits == 1;  // black and white as 1-bit gray
  bool indexed = o.bits == 4 || o.bits == 8;
  png_set_IHDR(png, info, static_cast<png_uint_32>(px.width), static_cast<png_uint_32>(px.height),
               o.bits > 8 ? 8 : o.bits,
               mono ? PNG_COLOR_TYPE_GRAY : indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) {
    palette = Palette(px.rgb, 1 << o.bits);
    for (uint32_t c : palette)
      entries.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                                  static_cast<png_byte>(c)});
    png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
  }
  png_uint_32 ppm = static_cast<png_uint_32>(PelsPerMeter(o.dpi));
  png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  row.assign(static_cast<size_t>(px.width) * 3, 0);
  for (int y = 0; y < px.height; ++y) {
    if (indexed || mono) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < px.width; ++x) {
        unsigned v = mono ? Luma(px.at(x, y)) >= 128 : map.Index(px.at(x, y));
        PackIndex(row.data(), x, o.bits, v);
      }
    } else {
      for (int x = 0; x < px.width; ++x) {
        uint32_t c = px.at(x, y);
        row[3 * x] = static_cast<png_byte>(c >> 16);
        row[3 * x + 1] = static_cast<png_byte>(c >> 8);
        row[3 * x + 2] = static_cast<png_byte>(c);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePngFile(const Pixels& px, const Options& o, const std::string& path, std::string* error) {
  if (!PngDepthOk(o.bits, error)) return false;
  TempFile tmp(path);
  if (!tmp.ok()) return tmp.OpenError(error);
  StdioFile file(tmp);
  if (!file.f) return tmp.OpenError(error);
  if (!WritePng(px, o, file.f, error)) return false;
  if (!file.Close()) return Fail(error, "Cannot write \"" + path + "\": " + std::strerror(errno));
  return tmp.Commit(error);
}

int GifWriteFunc(GifFileType* gif, const GifByteType* data, int size) {
  auto* fd = static_cast<int*>(gif->UserData);
  return WriteAll(*fd, data, static_cast<size_t>(size)) ? size : 0;
}

bool WriteGifFile(const Pixels& px, const Options& o, const std::string& path, std::string* error) {
  if (o.bits < 1 || o.bits > 24) return Fail(error, "GIF cannot hold " + std::to_string(o.bits) + "-bit colour");
  int colours = 1 << std::min(o.bits, 8);
  TempFile tmp(path);
  if (!tmp.ok()) return tmp.OpenError(error);
  int fd = tmp.release();
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) close(fd);
    }
  } closer{fd};
  std::vector<uint32_t> palette = Palette(px.rgb, colours);
  int depth = 1;
  while ((1 << depth) < static_cast<int>(palette.size())) ++depth;
  std::vector<GifColorType> entries(static_cast<size_t>(1) << depth, GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i)
    entries[i] = GifColorType{static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                              static_cast<GifByteType>(palette[i])};
  int code = 0;
  GifFileType* gif = EGifOpen(&closer.fd, GifWriteFunc, &code);
  if (!gif) return Fail(error, std::string("GIF: ") + GifErrorString(code));
  ColorMapObject* map = GifMakeMapObject(1 << depth, entries.data());
  EGifSetGifVersion(gif, true);
  bool ok = map && EGifPutScreenDesc(gif, px.width, px.height, depth, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, px.width, px.height, false, nullptr) == GIF_OK;
  Mapper mapper(palette);
  std::vector<GifPixelType> line(static_cast<size_t>(px.width));
  for (int y = 0; ok && y < px.height; ++y) {
    for (int x = 0; x < px.width; ++x) line[x] = static_cast<GifPixelType>(mapper.Index(px.at(x, y)));
    ok = EGifPutLine(gif, line.data(), px.width) == GIF_OK;
  }
  int closeCode = 0;
  ok = EGifCloseFile(gif, &closeCode) == GIF_OK && ok;
  GifFreeMapObject(map);
  if (!ok) return Fail(error, "Cannot write \"" + path + "\": " + GifErrorString(code ? code : closeCode));
  if (fsync(closer.fd) != 0 || close(closer.fd) != 0) {
    closer.fd = -1;
    return Fail(error, "Cannot write \"" + path + "\": " + std::strerror(errno));
  }
  closer.fd = -1;
  return tmp.Commit(error);
}

void TiffQuiet(const char*, const char*, va_list) {}

// A TIFF on an open descriptor (closed here).
bool WriteTiffFd(int fd, const Pixels& px, const Options& o, bool cmyk, bool packBits, std::string* error) {
  TIFFErrorHandler oldError = TIFFSetErrorHandler(TiffQuiet);
  TIFFErrorHandler oldWarning = TIFFSetWarningHandler(TiffQuiet);
  TIFF* tif = TIFFFdOpen(fd, "export.tif", "w");
  if (!tif) {
    close(fd);
    TIFFSetErrorHandler(oldError);
    TIFFSetWarningHandler(oldWarning);
    return Fail(error, "TIFF: cannot open the file");
  }
  bool mono = !cmyk && o.bits == 1;
  bool indexed = !cmyk && (o.bits == 4 || o.bits == 8);
  int samples = cmyk ? 4 : (mono || indexed) ? 1 : 3;
  int bps = mono ? 1 : indexed ? o.bits : 8;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(px.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(px.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               cmyk ? PHOTOMETRIC_SEPARATED : mono ? PHOTOMETRIC_MINISBLACK : indexed ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
  if (cmyk) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, packBits ? COMPRESSION_PACKBITS : COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(o.dpi));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(o.dpi));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  std::vector<uint32_t> palette;
  if (indexed) {
    palette = Palette(px.rgb, 1 << o.bits);
    size_t n = static_cast<size_t>(1) << o.bits;
    std::vector<uint16_t> r(n, 0), g(n, 0), b(n, 0);
    for (size_t i = 0; i < palette.size(); ++i) {
      r[i] = static_cast<uint16_t>(((palette[i] >> 16) & 0xFF) * 257);
      g[i] = static_cast<uint16_t>(((palette[i] >> 8) & 0xFF) * 257);
      b[i] = static_cast<uint16_t>((palette[i] & 0xFF) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  Mapper mapper(palette);
  std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
  bool ok = true;
  for (int y = 0; ok && y < px.height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < px.width; ++x) {
      uint32_t c = px.at(x, y);
      int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (cmyk) {
        int rest = std::max({r, g, b});  // what black leaves for the colour inks
        int k = 255 - rest;
        auto ink = [&](int v) { return rest == 0 ? 0 : (rest - v) * 255 / rest; };
        row[4 * x] = static_cast<uint8_t>(ink(r));
        row[4 * x + 1] = static_cast<uint8_t>(ink(g));
        row[4 * x + 2] = static_cast<uint8_t>(ink(b));
        row[4 * x + 3] = static_cast<uint8_t>(k);
      } else if (mono) {
        if (Luma(c) >= 128) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
      } else if (indexed) {
        unsigned v = mapper.Index(c);
        PackIndex(row.data(), x, o.bits, v);
      } else {
        row[3 * x] = static_cast<uint8_t>(r);
        row[3 * x + 1] = static_cast<uint8_t>(g);
        row[3 * x + 2] = static_cast<uint8_t>(b);
      }
    }
    ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) >= 0;
  }
  ok = TIFFFlush(tif) == 1 && ok;
  TIFFClose(tif);  // closes fd
  TIFFSetErrorHandler(oldError);
  TIFFSetWarningHandler(oldWarning);
  if (!ok) return Fail(error, "TIFF: the picture could not be written");
  return true;
}

bool TiffDepthOk(int bits, bool cmyk, std::string* error) {
  if (cmyk ? bits != 24 && bits != 32 : bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24)
    return Fail(error, "TIFF cannot be written with " + std::to_string(bits) + "-bit colour here");
  return true;
}

bool WriteTiffFile(const Pixels& px, const Options& o, bool cmyk, bool packBits, const std::string& path,
                   std::string* error) {
  if (!TiffDepthOk(o.bits, cmyk, error)) return false;
  TempFile tmp(path);
  if (!tmp.ok()) return tmp.OpenError(error);
  if (!WriteTiffFd(tmp.release(), px, o, cmyk, packBits, error)) return false;
  return tmp.Commit(error);
}

// The bytes of an RGB TIFF of a picture (the preview of an EPS file).
bool TiffBytes(const Pixels& px, int dpi, std::vector<BYTE>* out, std::string* error) {
  // Written to a file without a name (the TIFF writer wants a file),
  // read back through a second descriptor, as the writer closes its own.
  const int kept = platform::OpenUnnamedFile();
  if (kept < 0) return Fail(error, std::string("Invalid tiff file for preview: ") + std::strerror(errno));
  struct Close {
    int fd;
    ~Close() { close(fd); }
  } closeKept{kept};
  const int fd = dup(kept);
  if (fd < 0) return Fail(error, std::string("Invalid tiff file for preview: ") + std::strerror(errno));
  Options o;
  o.dpi = dpi;
  if (!WriteTiffFd(fd, px, o, false, false, error)) return false;
  struct stat st {};
  if (fstat(kept, &st) != 0 || st.st_size <= 0) return Fail(error, "Invalid tiff file for preview");
  try {
    out->resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    return Fail(error, "Not enough memory for the preview");
  }
  for (size_t done = 0; done < out->size();) {
    const ssize_t n = pread(kept, out->data() + done, out->size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(error, "Invalid tiff file for preview");
    done += static_cast<size_t>(n);
  }
  return true;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<BYTE>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

bool PostScript(const Painter& painter, double widthPt, double heightPt, std::vector<BYTE>* out, std::string* error) {
  if (!(widthPt > 0) || !(heightPt > 0) || widthPt > 14400 || heightPt > 14400)
    return Fail(error, "Page size out of range for EPS");
  Surface ps(cairo_ps_surface_create_for_stream(AppendBytes, out, widthPt, heightPt));
  cairo_ps_surface_set_eps(ps.get(), TRUE);
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(ps.get()), cairo_destroy);
  if (painter) painter(cr.get());
  cairo_status_t status = cairo_status(cr.get());
  cr.reset();
  cairo_surface_finish(ps.get());
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(ps.get());
  if (status != CAIRO_STATUS_SUCCESS) return Fail(error, std::string("EPS: ") + cairo_status_to_string(status));
  return true;
}

void Put32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

bool EpsFile(const std::vector<BYTE>& ps, const std::vector<BYTE>* tiff, const std::string& path, std::string* error) {
  if (!tiff) return WriteBytes(path, ps, error);
  // The DOS EPS binary header: magic, PostScript offset and length, metafile
  // offset and length (none), TIFF offset and length, checksum 0xFFFF (none).
  std::vector<BYTE> out;
  const uint32_t header = 30;
  Put32(out, 0xC6D3D0C5u);
  Put32(out, header);
  Put32(out, static_cast<uint32_t>(ps.size()));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(header + ps.size()));
  Put32(out, static_cast<uint32_t>(tiff->size()));
  out.push_back(0xFF);
  out.push_back(0xFF);
  out.insert(out.end(), ps.begin(), ps.end());
  out.insert(out.end(), tiff->begin(), tiff->end());
  return WriteBytes(path, out, error);
}

bool WriteRasterEps(const Pixels& px, const Options& o, const std::string& path,
                    std::string* error) {
  double w = px.width * 72.0 / o.dpi, h = px.height * 72.0 / o.dpi;
  std::vector<BYTE> ps;
  if (o.bits < 1 || o.bits > 24) return Fail(error, "EPS cannot hold " + std::to_string(o.bits) + "-bit colour");
  // The pixels as composited (and reduced to a palette at 8 bits or less).
  Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, px.width, px.height));
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return Fail(error, kNoMemory);
  std::vector<uint32_t> palette;
  if (o.bits <= 8) palette = Palette(px.rgb, 1 << o.bits);
  Mapper mapper(palette);
  unsigned char* data = cairo_image_surface_get_data(image.get());
  int stride = cairo_image_surface_get_stride(image.get());
  for (int y = 0; y < px.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < px.width; ++x) row[x] = palette.empty() ? px.at(x, y) : palette[mapper.Index(px.at(x, y))];
  }
  cairo_surface_mark_dirty(image.get());
  auto paint = [&](cairo_t* cr) {
    cairo_scale(cr, 72.0 / o.dpi, 72.0 / o.dpi);
    cairo_set_source_surface(cr, image.get(), 0, 0);
    cairo_paint(cr);
  };
  if (!PostScript(paint, w, h, &ps, error)) return false;
  return EpsFile(ps, nullptr, path, error);
}

}  // namespace

bool FormatFromName(const std::string& name, Format* format) {
  static const std::pair<const char*, Format> kNames[] = {
      {"BMP", Format::Bmp},       {"JPG", Format::Jpeg},         {"WMF", Format::Wmf},
      {"TIFCMYK", Format::TiffCmyk}, {"TIFRGB", Format::TiffRgb}, {"EPS", Format::Eps},
      {"GIF", Format::Gif},       {"TIFCMYKPB", Format::TiffCmykPackBits}, {"TIFRGBPB", Format::TiffRgbPackBits},
      {"EPSV", Format::EpsVector}, {"EPSVNP", Format::EpsVectorNoPreview}, {"PNG", Format::Png},
  };
  for (const auto& [n, f] : kNames) {
    if (name == n) {
      *format = f;
      return true;
    }
  }
  return false;
}

int PixelsFor(int hundredthsMm, int dpi) {
  double px = std::round(static_cast<double>(hundredthsMm) * dpi / 2540.0);
  return px < 1 ? 1 : px > 1e9 ? 1000000000 : static_cast<int>(px);
}

cairo_surface_t* NewRaster(int width, int height, std::string* error) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    Fail(error, "Picture size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
    return nullptr;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    Fail(error, kNoMemory);
    return nullptr;
  }
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

cairo_surface_t* RenderRecording(HENHMETAFILE metafile, int dpi, std::string* error) {
  ENHMETAHEADER_INFO info{};
  if (!metafile || GetEnhMetaFileHeaderInfo(metafile, &info) == 0) {
    Fail(error, "Invalid meta file for conversion");
    return nullptr;
  }
  if (dpi < 1 || dpi > 1200) {
    Fail(error, "Illegal DPI Resolution");
    return nullptr;
  }
  long long fw = static_cast<long long>(info.rclFrame.right) - info.rclFrame.left;
  long long fh = static_cast<long long>(info.rclFrame.bottom) - info.rclFrame.top;
  if (fw <= 0 || fh <= 0 || fw > 100000000 || fh > 100000000) {
    Fail(error, "Invalid meta file for conversion");
    return nullptr;
  }
  int w = PixelsFor(static_cast<int>(fw), dpi), h = PixelsFor(static_cast<int>(fh), dpi);
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    NewRaster(w, h, error);  // the reason
    return nullptr;
  }
  // The played rows are read back through a copy: sized first, so that a
  // picture too large for memory fails before anything else is made.
  std::vector<uint32_t> row;
  try {
    SizeCopy(row, static_cast<size_t>(w) * h);
  } catch (const std::bad_alloc&) {
    Fail(error, kNoMemory);
    return nullptr;
  }
  cairo_surface_t* s = NewRaster(w, h, error);
  if (!s) return nullptr;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dc || !bm) {
    if (bm) DeleteObject(bm);
    if (dc) DeleteDC(dc);
    cairo_surface_destroy(s);
    Fail(error, kNoMemory);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bm);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  PlayEnhMetaFile(dc, metafile, &all);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  SelectObject(dc, old);
  GetDIBits(dc, bm, 0, static_cast<UINT>(h), row.data(), &bi, DIB_RGB_COLORS);
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) out[x] = 0xFF000000u | (row[static_cast<size_t>(y) * w + x] & 0xFFFFFF);
  }
  cairo_surface_mark_dirty(s);
  DeleteObject(bm);
  DeleteDC(dc);
  return s;
}

namespace {

bool WriteRasterUnguarded(cairo_surface_t* raster, Format format, const Options& options, const std::string& path,
                          std::string* error) {
  if (options.dpi < 1 || options.dpi > 1200) return Fail(error, "Illegal DPI Resolution");
  if (path.empty()) return Fail(error, "No file name");
  Pixels px;
  if (!ReadRaster(raster, &px, error)) return false;
  switch (format) {
    case Format::Bmp: return WriteBmpFile(px, options, path, error);
    case Format::Jpeg: return WriteJpegFile(px, options, path, error);
    case Format::Png: return WritePngFile(px, options, path, error);
    case Format::Gif: return WriteGifFile(px, options, path, error);
    case Format::TiffRgb: return WriteTiffFile(px, options, false, false, path, error);
    case Format::TiffRgbPackBits: return WriteTiffFile(px, options, false, true, path, error);
    case Format::TiffCmyk: return WriteTiffFile(px, options, true, false, path, error);
    case Format::TiffCmykPackBits: return WriteTiffFile(px, options, true, true, path, error);
    case Format::Eps: return WriteRasterEps(px, options, path, error);
    case Format::Wmf:
    case Format::EpsVector:
    case Format::EpsVectorNoPreview: break;
  }
  return Fail(error, "This format is written from the page's drawing, not from a raster");
}

}  // namespace

bool WriteRaster(cairo_surface_t* raster, Format format, const Options& options, const std::string& path,
                 std::string* error) {
  return Guarded(error, [&] { return WriteRasterUnguarded(raster, format, options, path, error); });
}

namespace {

bool WriteWmfUnguarded(HENHMETAFILE metafile, const std::string& path, std::string* error) {
  if (!metafile) return Fail(error, "Invalid meta file for conversion");
  if (path.empty()) return Fail(error, "No file name");
  // The placeable header counts 2540 units to the inch (hundredths of a
  // millimetre, the frame's own unit); a page too large for 16-bit
  // coordinates at that scale is written at 1440 instead of wrapping, and
  // one too large for that (past 22 inches, a poster) in as many units to
  // the inch as fit.
  ENHMETAHEADER_INFO info{};
  GetEnhMetaFileHeaderInfo(metafile, &info);
  const long long most = std::max({std::llabs(info.rclFrame.left), std::llabs(info.rclFrame.top),
                                   std::llabs(info.rclFrame.right), std::llabs(info.rclFrame.bottom), 1LL});
  int unitsPerInch = 2540;
  if (most > 32767) unitsPerInch = most * 1440 / 2540 <= 32767 ? 1440 : static_cast<int>(std::max(1LL, 32767 * 2540 / most));
  std::vector<BYTE> bytes = platform::PlaceableMetafile(metafile, unitsPerInch);
  if (bytes.empty()) return Fail(error, "Invalid meta file for conversion");
  return WriteBytes(path, bytes, error);
}

bool WriteEpsUnguarded(const Painter& painter, double widthPt, double heightPt, cairo_surface_t* preview,
                       const std::string& path, std::string* error) {
  if (path.empty()) return Fail(error, "No file name");
  std::vector<BYTE> ps, tiff;
  if (preview) {
    Pixels px;
    if (!ReadRaster(preview, &px, error)) return false;
    int dpi = static_cast<int>(std::lround(px.width * 72.0 / std::max(widthPt, 1.0)));
    if (!TiffBytes(px, std::clamp(dpi, 1, 1200), &tiff, error)) return false;
  }
  if (!PostScript(painter, widthPt, heightPt, &ps, error)) return false;
  return EpsFile(ps, preview ? &tiff : nullptr, path, error);
}

}  // namespace

bool WriteWmf(HENHMETAFILE metafile, const std::string& path, std::string* error) {
  return Guarded(error, [&] { return WriteWmfUnguarded(metafile, path, error); });
}

bool WriteEps(const Painter& painter, double widthPt, double heightPt, cairo_surface_t* preview,
              const std::string& path, std::string* error) {
  return Guarded(error, [&] { return WriteEpsUnguarded(painter, widthPt, heightPt, preview, path, error); });
}

namespace {

// The page drawn at dpi: from the recording, else by the painter.
cairo_surface_t* PageRaster(const Page& page, int dpi, std::string* error) {
  if (page.recording) return RenderRecording(page.recording, dpi, error);
  if (!page.painter || !(page.widthPt > 0) || !(page.heightPt > 0) || page.widthPt > 14400 || page.heightPt > 14400) {
    Fail(error, "Nothing to export");
    return nullptr;
  }
  int w = 1, h = 1;
  RasterSize(page.widthPt, page.heightPt, dpi, &w, &h);
  cairo_surface_t* s = NewRaster(w, h, error);
  if (!s) return nullptr;
  Surface owned(s);
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(s), cairo_destroy);
  cairo_scale(cr.get(), dpi / 72.0, dpi / 72.0);
  page.painter(cr.get());
  return owned.release();
}

}  // namespace

void RasterSize(double widthPt, double heightPt, int dpi, int* width, int* height) {
  *width = std::max(1, static_cast<int>(std::lround(widthPt * dpi / 72.0)));
  *height = std::max(1, static_cast<int>(std::lround(heightPt * dpi / 72.0)));
}

bool ExportPage(const Page& page, Format format, const Options& options, const std::string& path,
                std::string* error) {
  if (options.dpi < 1 || options.dpi > 1200) return Fail(error, "Illegal DPI Resolution");
  if (format == Format::Wmf) return WriteWmf(page.recording, path, error);
  return Guarded(error, [&] {
    if (format == Format::EpsVector || format == Format::EpsVectorNoPreview) {
      if (!page.painter) return Fail(error, "Invalid meta file for conversion");
      Surface preview;
      if (format == Format::EpsVector) {
        preview.reset(PageRaster(page, kPreviewDpi, error));
        if (!preview) return false;
      }
      return WriteEps(page.painter, page.widthPt, page.heightPt, preview.get(), path, error);
    }
    Surface raster(PageRaster(page, options.dpi, error));
    if (!raster) return false;
    return WriteRaster(raster.get(), format, options, path, error);
  });
}

bool PagePng(const Page& page, const Options& options, std::string* out, std::string* error) {
  if (options.dpi < 1 || options.dpi > 1200) return Fail(error, "Illegal DPI Resolution");
  if (!PngDepthOk(options.bits, error)) return false;
  return Guarded(error, [&] {
    Surface raster(PageRaster(page, options.dpi, error));
    if (!raster) return false;
    Pixels px;
    if (!ReadRaster(raster.get(), &px, error)) return false;
    raster.reset();
    char* bytes = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&bytes, &size);
    if (!f) return Fail(error, kNoMemory);
    const bool written = WritePng(px, options, f, error);
    const bool closed = fclose(f) == 0;
    std::unique_ptr<char, void (*)(void*)> owned(bytes, std::free);
    if (!written) return false;
    if (!closed) return Fail(error, kNoMemory);
    out->assign(bytes, size);
    return true;
  });
}

void SetPictureCopyLimitForTesting(size_t bytes) { g_copyLimit = bytes; }

}  // namespace picture_export
