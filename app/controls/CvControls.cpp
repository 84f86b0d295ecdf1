/*
 * Holds the shared picture helpers. The fit rules size a picture into a box, either inside it or
 * covering it. Nearest-neighbour resampling enlarges bitmaps for the views, either to a given size
 * or by a zoom factor. PNG settings name the program and ask for the strongest compression. File
 * helpers read extensions, recognise picture files, list a folder's pictures and find the nearest
 * existing folder.
 */
#include "app/controls/CvControls.h"

#include <cctype>
#include <system_error>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvRound.h"

// ---------------------------------------------------------------------------
// Fit rules

namespace {

// Width first: the width takes the box width and the height follows the source ratio. If that
// height overshoots the box (inside) or falls short of it (cover), the height takes the box height
// and the width follows instead. For a 400x300 source in a 160x200 box, inside gives 160x120;
// cover gives 267x200.
uint64_t Fit(double ASourceWidth, double ASourceHeight, int32_t AWidth, int32_t AHeight, bool ACover) {
  if (ASourceWidth == 0.0 || ASourceHeight == 0.0) return CvMakePair(0, 0);
  int32_t w = AWidth;
  int32_t h = CvRound(ASourceHeight * AWidth / ASourceWidth);
  if (ACover ? h < AHeight : h > AHeight) {
    w = CvRound(ASourceWidth * AHeight / ASourceHeight);
    h = AHeight;
  }
  // Very thin sources would round a side to 0: a 1000x1 source at width 100 gives h = round(0.1) =
  // 0, which becomes 1.
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  return CvMakePair(w, h);
}

}  // namespace

uint64_t FitInside(double ASourceWidth, double ASourceHeight, int32_t AWidth, int32_t AHeight) {
  return Fit(ASourceWidth, ASourceHeight, AWidth, AHeight, false);
}

uint64_t FitCover(double ASourceWidth, double ASourceHeight, int32_t AWidth, int32_t AHeight) {
  return Fit(ASourceWidth, ASourceHeight, AWidth, AHeight, true);
}

// ---------------------------------------------------------------------------
// Nearest-neighbour enlargement

namespace {

// ADest (already sized) := ASource sampled at the centre of every target pixel.
void ResampleNearest(TBitmap32& ADest, const TBitmap32& ASource) {
  const int64_t sw = ASource.Width(), sh = ASource.Height();
  const int64_t dw = ADest.Width(), dh = ADest.Height();
  // Any empty side leaves ADest's pixels as they were.
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
  std::vector<int32_t> columns(static_cast<size_t>(dw));
  // Samples at target-pixel centres: the column is (2x+1)*sw/(2dw), always below sw. For sw=3 and
  // dw=6, x from 0 to 5 maps to columns 0,0,1,1,2,2. int64 keeps the products from overflowing.
  for (int64_t x = 0; x < dw; ++x) columns[size_t(x)] = int32_t((2 * x + 1) * sw / (2 * dw));
  for (int64_t y = 0; y < dh; ++y) {
    const TColor32* src = ASource.ScanLine(int32_t((2 * y + 1) * sh / (2 * dh)));
    TColor32* dst = ADest.ScanLine(int32_t(y));
    for (int64_t x = 0; x < dw; ++x) dst[x] = src[columns[size_t(x)]];
  }
}

int32_t CheckZoom(int32_t AZoom) {
  if (AZoom < 1) RaiseInternalError();
  return AZoom;
}

}  // namespace

void StretchNearest(int32_t AWidth, int32_t AHeight, TBitmap32& ADest, const TBitmap32& ASource, int32_t AZoom) {
  CheckZoom(AZoom);
  // The size comes from AWidth and AHeight, not from ASource, so a source of another size is
  // stretched into it.
  ADest.SetSize(AWidth * AZoom, AHeight * AZoom);
  ResampleNearest(ADest, ASource);
}

void StretchNearestFromBitmap(int32_t AWidth, int32_t AHeight, TBitmap32& ADest, const TCvBitmap& ASource,
                              int32_t AZoom) {
  StretchNearest(AWidth, AHeight, ADest, ASource.ToBitmap32(1, 1), AZoom);
}

void ZoomNearest(TBitmap32& ADest, const TBitmap32& ASource, int32_t AZoom) {
  // Zoom 1 copies the bitmap without resampling.
  if (CheckZoom(AZoom) == 1) {
    ADest.Assign(ASource);
    return;
  }
  ADest.SetSize(ASource.Width() * AZoom, ASource.Height() * AZoom);
  ResampleNearest(ADest, ASource);
}

void ZoomNearestFromBitmap(TBitmap32& ADest, const TCvBitmap& ASource, int32_t AZoom) {
  ZoomNearest(ADest, ASource.ToBitmap32(1, 1), AZoom);
}

// ---------------------------------------------------------------------------
// PNG output

void PreparePngImage(TCvPngImage& APng) {
  APng.TextKeyword = "Software";
  APng.Text = "Chromavert";
  APng.CompressionLevel = 9;
}

// ---------------------------------------------------------------------------
// Picture files and folders

std::string FileExtension(const std::filesystem::path& AFileName) {
  const std::string name = AFileName.filename().string();
  // The last dot wins: "a.tar.bmp" gives ".bmp".
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsPictureFile(const std::filesystem::path& AFileName) {
  std::string extension = FileExtension(AFileName);
  // The cast to unsigned char keeps std::toupper from seeing negative values for bytes above 0x7F.
  for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".JPG" || extension == ".JPEG" || extension == ".BMP" || extension == ".PNG" ||
         extension == ".GIF";
}

void ListFolderFiles(const std::filesystem::path& AFolder, std::vector<std::filesystem::path>& AList,
                     bool ANamesOnly) {
  std::error_code error;
  std::filesystem::directory_iterator it(AFolder, error);
  // An unreadable folder, or a failure while advancing, ends the listing quietly and keeps what
  // was added.
  if (error) return;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return;
    const std::filesystem::directory_entry& entry = *it;
    // Only regular files (or links to them): opening a pipe or a device
    // named like a picture would wait forever.
    std::error_code typeError;
    if (!entry.is_regular_file(typeError)) continue;
    const std::filesystem::path name = entry.path().filename();
    if (!IsPictureFile(name)) continue;
    AList.push_back(ANamesOnly ? name : AFolder / name);
  }
}

std::filesystem::path FindExistingFolder(const std::filesystem::path& APath) {
  std::filesystem::path path = APath;
  while (!path.empty()) {
    // "a/b/" names the folder "a/b"; a root keeps its delimiter.
    if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return path;
    const std::filesystem::path parent = path.parent_path();
    // A root is its own parent, so the loop ends there. A relative single name reaches an empty
    // parent, which ends the loop too.
    if (parent == path) break;
    path = parent;
  }
  return {};
}
