// Device-independent bitmap functions and icon loading and resizing.
#include "shell/velShellBaseExtension.h"

#include <QFile>

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Error checks and geometry

TBitmapScaleHook BitmapScaleHook = nullptr;

// Throws EOutOfResources with a fixed message; the functions below use it when no better error
// text is available.
void RaiseOutOfResources() { throw EOutOfResources("OutOfResources"); }

// Always ends in a throw. When the last OS error code is non-zero and has system text, that text
// (cut to 255 characters) becomes the message; otherwise the generic out-of-resources error is
// thrown.
void RaiseGdiError() {
  const DWORD code = GetLastError();
  if (code != 0) {
    const QString text = SystemErrorText(code).left(255);
    if (!text.isEmpty()) throw EOutOfResources(text.toStdString());
  }
  RaiseOutOfResources();
}

// Passes a true value through unchanged; a false value turns the last OS error into an exception.
bool GdiCheckBool(bool AValue) {
  if (!AValue) RaiseGdiError();
  return AValue;
}

// Each DIB row is padded to a whole number of 32-bit words, and 15-bit rows are sized like 16-bit
// ones. For example, width 5 at 24 bits gives 120 bits, rounded up to 128, which is 16 bytes;
// width 10 at 1 bit gives 32 bits, which is 4 bytes. The multiply is done in 64 bits so that large
// widths do not overflow.
int32_t DibBytesPerLine(int32_t AWidth, int32_t ABitCount) {
  const int64_t bits = ABitCount == 15 ? 16 : ABitCount;
  return int32_t(((int64_t(AWidth) * bits + 31) & ~int64_t(31)) / 8);
}

// Palette length for indexed depths: 1 bit gives 2, 4 bits give 16 and 8 bits give 256. Any other
// depth has no palette and gives 0.
int32_t DibColorCount(int32_t ABitCount) { return ABitCount >= 1 && ABitCount <= 8 ? 1 << ABitCount : 0; }

// Mask of the lowest ACount bits, for example 4 gives 0x0F. Counts outside 1..8 give 0.
uint8_t LowBitMask(int32_t ACount) { return ACount >= 1 && ACount <= 8 ? uint8_t((1u << ACount) - 1) : 0; }

// ---------------------------------------------------------------------------
// Queries

namespace {
// Reads the bitmap's width, height and depth through GetObjectW, checking the result with
// GdiCheck.
BITMAP QueryBitmap(HBITMAP ABitmap) {
  BITMAP record{};
  GdiCheck(GetObjectW(ABitmap, sizeof(record), &record));
  return record;
}
}  // namespace

int32_t GetBitmapBitsPerPixel(HBITMAP ABitmap) { return QueryBitmap(ABitmap).bmBitsPixel; }

TSize GetBitmapSize(HBITMAP ABitmap) {
  const BITMAP record = QueryBitmap(ABitmap);
  return MakeSize(record.bmWidth, record.bmHeight);
}

// Byte size of the padded pixel data. For example, a 5x3 bitmap at 24 bits takes 16 bytes per row,
// so 48 bytes.
int32_t GetBitmapImageSize(HBITMAP ABitmap) {
  const BITMAP record = QueryBitmap(ABitmap);
  return DibBytesPerLine(record.bmWidth, record.bmBitsPixel) * record.bmHeight;
}

TvelBitmapDim GetBitmapDim(HBITMAP ABitmap) {
  const BITMAP record = QueryBitmap(ABitmap);
  return TvelBitmapDim{record.bmWidth, record.bmHeight, record.bmBitsPixel,
                       DibBytesPerLine(record.bmWidth, record.bmBitsPixel) * record.bmHeight};
}

namespace {
// Builds an uncompressed header for the given size and depth. The negative height asks GDI for
// top-down rows, so row 0 is the first row in memory, which every row loop in this file relies on.
// For example, a 10x4 1-bit image gets a 4-byte stride, a biSizeImage of 16 and 2 colours used.
void FillBitmapInfo(BITMAPINFO& AInfo, int32_t AWidth, int32_t AHeight, int32_t ABitCount) {
  std::memset(&AInfo, 0, sizeof(AInfo));
  AInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  AInfo.bmiHeader.biWidth = AWidth;
  AInfo.bmiHeader.biHeight = -AHeight;
  AInfo.bmiHeader.biPlanes = 1;
  AInfo.bmiHeader.biBitCount = uint16_t(ABitCount);
  AInfo.bmiHeader.biCompression = BI_RGB;
  AInfo.bmiHeader.biSizeImage = uint32_t(DibBytesPerLine(AWidth, ABitCount)) * uint32_t(std::abs(AHeight));
  AInfo.bmiHeader.biClrUsed = AInfo.bmiHeader.biClrImportant = uint32_t(DibColorCount(ABitCount));
  AInfo.bmiColors[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
}
}  // namespace

// Fills AInfo from the bitmap's own size and depth, so that pixel data read with it keeps the
// bitmap's format.
void InitBitmapInfo(HBITMAP ABitmap, BITMAPINFO& AInfo) {
  const BITMAP record = QueryBitmap(ABitmap);
  FillBitmapInfo(AInfo, record.bmWidth, record.bmHeight, record.bmBitsPixel);
}

// ---------------------------------------------------------------------------
// DIB sections and bits

HBITMAP CreateDibSection(int32_t AWidth, int32_t AHeight, int32_t ABitCount, void** ABits, const RGBQUAD* AColors) {
  // The header is filled before the caller's palette is copied in, so passing a null AColors keeps
  // the palette that FillBitmapInfo sets.
  BITMAPINFO info;
  FillBitmapInfo(info, AWidth, AHeight, ABitCount);
  if (AColors) std::memcpy(info.bmiColors, AColors, sizeof(info.bmiColors));
  // A screen DC is borrowed only for the CreateDIBSection call and released before the result is
  // checked, so a failed creation does not keep it.
  HDC dc = GdiCheck(GetDC(nullptr));
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits);
  ReleaseDC(nullptr, dc);
  GdiCheck(bitmap);
  // ABits is optional; when given, it receives the pointer to the section's top-down pixel memory.
  if (ABits) *ABits = bits;
  return bitmap;
}

// Copies rows into ABits in the bitmap's own depth, starting at scan line AStartLine. An
// ALineCount of -1 means every line. ABits must hold the padded stride times the line count. When
// AColors is given, it receives the palette that GetDIBits reports.
void ReadDibBits(HBITMAP ABitmap, void* ABits, RGBQUAD* AColors, int32_t AStartLine, int32_t ALineCount) {
  BITMAPINFO info;
  InitBitmapInfo(ABitmap, info);
  const int32_t lines = ALineCount == -1 ? std::abs(info.bmiHeader.biHeight) : ALineCount;
  HDC dc = GdiCheck(GetDC(nullptr));
  const int copied = GetDIBits(dc, ABitmap, UINT(AStartLine), UINT(lines), ABits, &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  GdiCheck(copied);
  if (AColors) std::memcpy(AColors, info.bmiColors, sizeof(info.bmiColors));
}

// Decodes one pixel into 0xAARRGGBB form (blue in the low byte) and advances the cursor. Indexed
// pixels are taken most significant bits first. For example, at 4 bits with ABitPos 4 and byte
// 0xA7, the shift is 8-4-4=0, so index 7 is looked up and ABitPos wraps to 0 while the cursor
// moves to the next byte. ABitPos must be 0 at the start of each row.
uint32_t ReadDibPixel(const uint8_t*& ACursor, int32_t& ABitPos, int32_t ABitCount, const RGBQUAD* AColors) {
  switch (ABitCount) {
    case 1:
    case 4:
    case 8: {
      // Indexed and 16- and 24-bit pixels come back fully opaque; only 32-bit pixels keep their
      // stored fourth byte.
      const uint8_t index = uint8_t(*ACursor >> (8 - ABitPos - ABitCount)) & LowBitMask(ABitCount);
      const RGBQUAD& c = AColors[index];
      ABitPos += ABitCount;
      if (ABitPos >= 8) {
        ABitPos = 0;
        ++ACursor;
      }
      return uint32_t(c.rgbBlue) | (uint32_t(c.rgbGreen) << 8) | (uint32_t(c.rgbRed) << 16) | 0xFF000000u;
    }
    case 16: {
      const uint32_t w = uint32_t(ACursor[0]) | (uint32_t(ACursor[1]) << 8);
      ACursor += 2;
      // Five bits per channel, each shifted up by 3. For example, 0x7FFF gives 248 in every
      // channel, which is 0xFFF8F8F8.
      return ((w & 31) << 3) | ((((w >> 5) & 31) << 3) << 8) | ((((w >> 10) & 31) << 3) << 16) | 0xFF000000u;
    }
    case 24: {
      const uint32_t pixel = uint32_t(ACursor[0]) | (uint32_t(ACursor[1]) << 8) | (uint32_t(ACursor[2]) << 16);
      ACursor += 3;
      return pixel | 0xFF000000u;
    }
    case 32: {
      uint32_t pixel;
      std::memcpy(&pixel, ACursor, 4);
      ACursor += 4;
      return pixel;
    }
    // Any depth without a case, including 15, ends here.
    default: throw Exception("Not supported yet");
  }
}

namespace {

// A bitmap's pixels read out: its size, depth, rows and colour table.
struct TDibCopy {
  // Width, height and depth as GetObjectW reports them.
  TvelBitmapDim Dim;
  // Padded bytes per row, used to find the start of each row in Bits.
  int32_t Stride = 0;
  // Palette reported by GetDIBits; it matters only for indexed depths.
  RGBQUAD Colors[256] = {};
  // Stride times height bytes, holding top-down rows.
  std::vector<uint8_t> Bits;
};

// The buffer is zero-filled and sized from the padded stride before all lines are read into it.
TDibCopy ReadDib(HBITMAP ABitmap) {
  TDibCopy copy;
  copy.Dim = GetBitmapDim(ABitmap);
  copy.Stride = DibBytesPerLine(copy.Dim.Width, copy.Dim.BitCount);
  copy.Bits.assign(size_t(copy.Stride) * size_t(copy.Dim.Height), 0);
  ReadDibBits(ABitmap, copy.Bits.data(), copy.Colors, 0, -1);
  return copy;
}

// Every pixel decoded, row by row.
std::vector<uint32_t> DecodeDib(const TDibCopy& ACopy) {
  std::vector<uint32_t> pixels;
  pixels.reserve(size_t(ACopy.Dim.Width) * size_t(ACopy.Dim.Height));
  for (int32_t y = 0; y < ACopy.Dim.Height; ++y) {
    const uint8_t* cursor = ACopy.Bits.data() + size_t(y) * size_t(ACopy.Stride);
    int32_t bitPos = 0;
    for (int32_t x = 0; x < ACopy.Dim.Width; ++x)
      pixels.push_back(ReadDibPixel(cursor, bitPos, ACopy.Dim.BitCount, ACopy.Colors));
  }
  return pixels;
}

// Deletes a bitmap or destroys an icon when it leaves scope, unless released.
struct TBitmapGuard {
  // Owned handle; it is deleted by the destructor unless Release has taken it.
  HBITMAP Bitmap = nullptr;
  ~TBitmapGuard() { DeleteObject(Bitmap); }
  // Hands the handle to the caller and leaves null behind.
  HBITMAP Release() { return std::exchange(Bitmap, nullptr); }
};
struct TIconGuard {
  HICON Icon = nullptr;
  ~TIconGuard() { DestroyIcon(Icon); }
  HICON Release() { return std::exchange(Icon, nullptr); }
};
// Owns both bitmaps that GetIconInfo creates and deletes them on scope exit.
struct TIconInfoGuard {
  ICONINFO Info{};
  ~TIconInfoGuard() {
    DeleteObject(Info.hbmMask);
    DeleteObject(Info.hbmColor);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Whole-bitmap operations

bool BitmapHasAlpha(HBITMAP ABitmap) {
  // Only a 32-bit bitmap can carry alpha. Its rows have no padding, so every fourth byte, starting
  // at offset 3, is an alpha byte. A bitmap whose alpha bytes are all zero counts as having no
  // alpha.
  if (GetBitmapDim(ABitmap).BitCount <= 31) return false;
  const TDibCopy copy = ReadDib(ABitmap);
  for (size_t i = 3; i < copy.Bits.size(); i += 4)
    if (copy.Bits[i] != 0) return true;
  return false;
}

// Makes a 1-bit top-down mask. A bit is set where the pixel's weighted brightness (0.2126 R,
// 0.7152 G, 0.0722 B) exceeds 127. Pure red (about 54) stays clear, white (255) is set. Bits are
// packed most significant first, so x=10 sets 0x20 in byte 1 of its row.
HBITMAP CreateMonochromeMask(HBITMAP ABitmap) {
  const TDibCopy source = ReadDib(ABitmap);
  void* bits = nullptr;
  TBitmapGuard mask{CreateDibSection(source.Dim.Width, source.Dim.Height, 1, &bits, nullptr)};
  const int32_t maskStride = DibBytesPerLine(source.Dim.Width, 1);
  auto* target = static_cast<uint8_t*>(bits);
  for (int32_t y = 0; y < source.Dim.Height; ++y) {
    const uint8_t* cursor = source.Bits.data() + size_t(y) * size_t(source.Stride);
    int32_t bitPos = 0;
    for (int32_t x = 0; x < source.Dim.Width; ++x) {
      const uint32_t pixel = ReadDibPixel(cursor, bitPos, source.Dim.BitCount, source.Colors);
      const double brightness =
          0.2126 * ((pixel >> 16) & 0xFF) + 0.7152 * ((pixel >> 8) & 0xFF) + 0.0722 * (pixel & 0xFF);
      if (brightness > 127.0) target[size_t(y) * size_t(maskStride) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  }
  // Ownership passes to the caller; the guard deletes the section only if an exception occurs
  // first.
  return mask.Release();
}

// Nearest-neighbour scaling, unless BitmapScaleHook is installed, in which case the hook alone
// does the work. The source position is trunc(target*ratio). For example, 32 to 16 wide gives
// rx=2, so x=5 reads source column 10; 16 to 48 gives rx≈0.333, so x=47 reads column 15.
HBITMAP ScaleBitmap(HBITMAP ABitmap, TSize ASize) {
  if (BitmapScaleHook) return GdiCheck(BitmapScaleHook(ABitmap, ASize));
  const TDibCopy source = ReadDib(ABitmap);
  const int32_t width = SizeWidth(ASize), height = SizeHeight(ASize);
  void* bits = nullptr;
  // The source palette is copied so that indexed values copied below keep their meaning. The
  // result keeps the source depth.
  TBitmapGuard target{CreateDibSection(width, height, source.Dim.BitCount, &bits, source.Colors)};
  double rx = 1, ry = 1;
  if (width != source.Dim.Width || height != source.Dim.Height) {
    rx = double(source.Dim.Width) / width;
    ry = double(source.Dim.Height) / height;
  }
  const int32_t depth = source.Dim.BitCount;
  const int32_t targetStride = DibBytesPerLine(width, depth);
  // 15-bit pixels take two bytes, like 16-bit ones.
  const int32_t pixelBytes = (depth == 15 ? 16 : depth) / 8;
  auto* targetBits = static_cast<uint8_t*>(bits);
  for (int32_t y = 0; y < height; ++y) {
    // The clamp keeps a rounded-up source row inside the bitmap.
    const int32_t sy = std::min(int32_t(std::trunc(y * ry)), source.Dim.Height - 1);
    const uint8_t* sourceRow = source.Bits.data() + size_t(sy) * size_t(source.Stride);
    uint8_t* targetRow = targetBits + size_t(y) * size_t(targetStride);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t sx = std::min(int32_t(std::trunc(x * rx)), source.Dim.Width - 1);
      // 1- and 4-bit pixels are moved bit by bit. For example, at depth 4 with sx=3, sourceBit is
      // 12, so byte 1 is shifted by 8-4-4=0 to give its low nibble. The value is ORed into the
      // target row.
      if (depth < 8) {
        const int64_t sourceBit = int64_t(depth) * sx;
        const uint8_t value = uint8_t(sourceRow[sourceBit / 8] >> (8 - sourceBit % 8 - depth)) & LowBitMask(depth);
        const int64_t targetBit = int64_t(depth) * x;
        targetRow[targetBit / 8] |= uint8_t(value << (8 - targetBit % 8 - depth));
      } else {
        std::memcpy(targetRow + size_t(x) * size_t(pixelBytes), sourceRow + size_t(sx) * size_t(pixelBytes),
                    size_t(pixelBytes));
      }
    }
  }
  return target.Release();
}

// Turns an AND mask into alpha on a 32-bit bitmap in place. Where the mask pixel is non-black
// (transparent in the icon), the whole pixel becomes 0; elsewhere alpha becomes 255 and the colour
// is kept. The mask must be at least as large as the bitmap.
void ApplyMaskAsAlpha(HBITMAP AColor, HBITMAP AMask) {
  BITMAPINFO info;
  InitBitmapInfo(AColor, info);
  const int32_t width = info.bmiHeader.biWidth, height = std::abs(info.bmiHeader.biHeight);
  if (info.bmiHeader.biBitCount != 32) throw EArgumentException("32-bit bitmap expected");
  const TDibCopy mask = ReadDib(AMask);
  if (mask.Dim.Width < width || mask.Dim.Height < height) throw EArgumentException("Mask smaller than the bitmap");
  // At 32 bits rows are unpadded, so the pixel offset below is (y*width+x)*4.
  std::vector<uint8_t> bits(size_t(DibBytesPerLine(width, 32)) * size_t(height));
  HDC dc = GdiCheck(GetDC(nullptr));
  const int read = GetDIBits(dc, AColor, 0, UINT(height), bits.data(), &info, DIB_RGB_COLORS);
  // The DC is released before the error is thrown.
  if (!read) {
    ReleaseDC(nullptr, dc);
    RaiseGdiError();
  }
  // The mask's palette turns each mask bit into a colour, so a set bit shows as non-black only
  // through that palette.
  const std::vector<uint32_t> maskPixels = DecodeDib(mask);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* pixel = bits.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
      if (maskPixels[size_t(y) * size_t(mask.Dim.Width) + size_t(x)] & 0xFFFFFF)
        std::memset(pixel, 0, 4);
      else
        pixel[3] = 0xFF;
    }
  // The same top-down header is used for the write-back, so rows land where they were read from.
  const int written = SetDIBits(dc, AColor, 0, UINT(height), bits.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  GdiCheck(written);
}

// ---------------------------------------------------------------------------
// Icons

namespace {

constexpr uint8_t PngSignature[4] = {0x89, 'P', 'N', 'G'};

// Reads four bytes and seeks back, so the stream position is unchanged for the reader that
// follows.
bool PeekIsPng(TStream& AStream) {
  uint8_t head[4];
  AStream.ReadBuffer(head, 4);
  AStream.Seek(-4, TSeekOrigin::soCurrent);
  return std::memcmp(head, PngSignature, 4) == 0;
}

// The candidate that the image at the stream's position makes.
TIconSize ImageCandidate(TStream& AStream) {
  if (PeekIsPng(AStream)) {
    try {
      CreateWicImagingFactory();
    } catch (const Exception&) {
      return TIconSize{0, 0, 0};
    }
    TvelPngDim dim;
    ReadPngDim(dim, AStream);
    return TIconSize{dim.Width, dim.Height, dim.ColorBits + dim.AlphaBits};
  }
  BITMAPINFOHEADER header;
  AStream.ReadBuffer(&header, sizeof(header));
  return TIconSize{header.biWidth, int32_t(std::abs(int64_t(header.biHeight)) / 2),
                   header.biBitCount == 15 ? 16 : header.biBitCount};
}

// The image kind is decided by peeking, and the requested size is passed through for resizing.
HICON ImageIcon(TStream& AStream, int32_t AWidth, int32_t AHeight) {
  return PeekIsPng(AStream) ? IconFromPngStream(AStream, AWidth, AHeight) : IconFromDibStream(AStream, AWidth, AHeight);
}

// Little-endian values as stored in ICO headers and resource groups.
uint16_t ReadWord(const uint8_t* AData) { return uint16_t(AData[0] | (AData[1] << 8)); }
uint32_t ReadDWord(const uint8_t* AData) { return uint32_t(ReadWord(AData)) | (uint32_t(ReadWord(AData + 2)) << 16); }
// PNG chunk fields are big-endian.
uint32_t ReadBigEndian(const uint8_t* AData) {
  return (uint32_t(AData[0]) << 24) | (uint32_t(AData[1]) << 16) | (uint32_t(AData[2]) << 8) | AData[3];
}

// The program's Qt resources (names beginning with ':') are read like files.
std::unique_ptr<TStream> OpenIconFile(const QString& AFileName) {
  if (AFileName.startsWith(u':')) {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      RaiseLastOSError();
    }
    const QByteArray data = file.readAll();
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(data.constData(), data.size());
    stream->SetPosition(0);
    return stream;
  }
  return std::make_unique<TvelFileStream>(AFileName, 0);
}

// The icon from an image laid out as a 32-bit top-down picture and a mask.
HICON IconFromParts(HBITMAP AMask, HBITMAP AColor) {
  ICONINFO info{true, 0, 0, AMask, AColor};
  return GdiCheck(CreateIconIndirect(&info));
}

// A zero width or height means keep the image's natural size. Otherwise the first icon is
// destroyed by the guard once the resized one exists, or if resizing throws.
HICON ResizeIfWanted(HICON AIcon, int32_t AImageWidth, int32_t AImageHeight, int32_t AWidth, int32_t AHeight) {
  if (AWidth == 0 || AHeight == 0 || (AImageWidth == AWidth && AImageHeight == AHeight)) return AIcon;
  TIconGuard first{AIcon};
  return ResizeIconTo(AIcon, AWidth, AHeight);
}

}  // namespace

// Fails through OleCheck with E_NOTIMPL when BoundWICConvertBitmapSource yields nothing. The
// factory is created as IUnknown and then queried for IWICImagingFactory.
TComPtr<IWICImagingFactory> CreateWicImagingFactory() {
  if (!BoundWICConvertBitmapSource()) OleCheck(E_NOTIMPL);
  TComPtr<IUnknown> object;
  OleCheck(CoCreateInstance(CLSID_WICImagingFactory, nullptr, 0x1 | 0x4, IID_IUnknown, object.PutVoid()));
  TComPtr<IWICImagingFactory> factory;
  OleCheck(object->QueryInterface(IID_IWICImagingFactory, factory.PutVoid()));
  return factory;
}

// Expects the stream at the 8-byte PNG signature and walks the chunks (4-byte length, 4-byte type)
// until IHDR. Grey and palette colour types count one channel, RGB counts three, grey with alpha
// counts one plus alpha, and RGBA counts three plus alpha. For example, type 6 at depth 8 gives 24
// colour bits and 8 alpha bits. An unknown type, or reaching IEND first, leaves zeros.
void ReadPngDim(TvelPngDim& ADim, TStream& AStream) {
  ADim = TvelPngDim{};
  AStream.Seek(8, TSeekOrigin::soCurrent);
  for (;;) {
    uint8_t chunk[8];
    AStream.ReadBuffer(chunk, 8);
    const uint32_t length = ReadBigEndian(chunk);
    if (std::memcmp(chunk + 4, "IHDR", 4) == 0) {
      uint8_t header[10];
      AStream.ReadBuffer(header, 10);
      ADim.Width = int32_t(ReadBigEndian(header));
      ADim.Height = int32_t(ReadBigEndian(header + 4));
      const int32_t depth = header[8];
      switch (header[9]) {
        case 0:
        case 3: ADim.ColorBits = depth; break;
        case 2: ADim.ColorBits = 3 * depth; break;
        case 4: ADim.ColorBits = ADim.AlphaBits = depth; break;
        case 6:
          ADim.ColorBits = 3 * depth;
          ADim.AlphaBits = depth;
          break;
        default: break;
      }
      return;
    }
    // The extra 4 bytes skip the chunk's trailing CRC.
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) return;
    // The skip is unsigned, so a damaged length never moves backwards.
    AStream.Seek(int64_t(uint32_t(length + 4)), TSeekOrigin::soCurrent);
  }
}

// Returns an index into ASizes, or -1 when it is empty. First the depth is narrowed: if every
// entry is shallower than asked, the deepest is kept; if every entry is deeper, the shallowest is
// kept; otherwise the deepest not above ABitCount is kept. Then the smallest entry at least as
// large as asked wins. For example, with 16x16@32, 32x32@32 and 48x48@8, a request for 24x24@32
// picks index 1, and a request for 24x24@24 picks index 2.
int ChooseIconSize(int32_t AWidth, int32_t AHeight, int32_t ABitCount, const TIconSizes& ASizes) {
  if (ASizes.empty()) return -1;
  std::vector<int> candidates;
  int32_t maxBits = ASizes[0].BitCount, minBits = ASizes[0].BitCount;
  for (size_t i = 0; i < ASizes.size(); ++i) {
    candidates.push_back(int(i));
    maxBits = std::max(maxBits, ASizes[i].BitCount);
    minBits = std::min(minBits, ASizes[i].BitCount);
  }
  auto keepBits = [&](int32_t ABits) {
    std::erase_if(candidates, [&](int AIndex) { return ASizes[size_t(AIndex)].BitCount != ABits; });
  };
  if (maxBits < ABitCount) {
    keepBits(maxBits);
  } else if (minBits > ABitCount) {
    keepBits(minBits);
  } else {
    // This branch leaves at least one candidate, because minBits is at most ABitCount here.
    std::erase_if(candidates, [&](int AIndex) { return ASizes[size_t(AIndex)].BitCount > ABitCount; });
    maxBits = ASizes[size_t(candidates[0])].BitCount;
    for (int index : candidates) maxBits = std::max(maxBits, ASizes[size_t(index)].BitCount);
    keepBits(maxBits);
  }
  auto area = [&](int AIndex) { return int64_t(ASizes[size_t(AIndex)].Width) * ASizes[size_t(AIndex)].Height; };
  // A stable exchange sort: neighbours swap only for a strictly smaller area.
  for (size_t pass = 0; pass + 1 < candidates.size(); ++pass)
    for (size_t i = 0; i + 1 < candidates.size() - pass; ++i)
      if (area(candidates[i + 1]) < area(candidates[i])) std::swap(candidates[i], candidates[i + 1]);
  for (int index : candidates)
    if (ASizes[size_t(index)].Width >= AWidth && ASizes[size_t(index)].Height >= AHeight) return index;
  // When no entry is large enough in both directions, the largest by area is used.
  return candidates.back();
}

// Reads an ICO-style DIB: header, palette for indexed depths, colour rows, then the 1-bit AND mask
// rows. The sections are top-down, so bottom-up data (positive height) is stored in reverse. For
// example, with height 32, the first row read goes to row 31.
HICON IconFromDibStream(TStream& AStream, int32_t AWidth, int32_t AHeight) {
  BITMAPINFOHEADER header;
  AStream.ReadBuffer(&header, sizeof(header));
  const int32_t width = header.biWidth;
  const int32_t height = int32_t(std::abs(int64_t(header.biHeight)) / 2);
  const int32_t bitCount = header.biBitCount == 15 ? 16 : header.biBitCount;
  RGBQUAD colors[256] = {};
  if (const int32_t count = DibColorCount(bitCount); count > 0) AStream.ReadBuffer(colors, int64_t(count) * 4);
  void* colorBits = nullptr;
  void* maskBits = nullptr;
  TBitmapGuard color{CreateDibSection(width, height, bitCount, &colorBits, colors)};
  TBitmapGuard mask{CreateDibSection(width, height, 1, &maskBits, nullptr)};
  const int64_t colorStride = DibBytesPerLine(width, bitCount);
  const int64_t maskStride = DibBytesPerLine(width, 1);
  if (header.biHeight < 0) {
    AStream.ReadBuffer(colorBits, colorStride * height);
    AStream.ReadBuffer(maskBits, maskStride * height);
  } else {
    for (int32_t row = height - 1; row >= 0; --row)
      AStream.ReadBuffer(static_cast<uint8_t*>(colorBits) + colorStride * row, colorStride);
    for (int32_t row = height - 1; row >= 0; --row)
      AStream.ReadBuffer(static_cast<uint8_t*>(maskBits) + maskStride * row, maskStride);
  }
  HICON icon = IconFromParts(mask.Bitmap, color.Bitmap);
  return ResizeIfWanted(icon, width, height, AWidth, AHeight);
}

HICON IconFromPngStream(TStream& AStream, int32_t AWidth, int32_t AHeight) {
  // An exhausted stream yields no icon rather than an error.
  if (AStream.GetSize() - AStream.GetPosition() <= 0) return nullptr;
  TComPtr<IWICImagingFactory> factory = CreateWicImagingFactory();
  // The adapter refers to AStream without owning it, so the caller's stream outlives the decode.
  TComPtr<IStream> adapter(static_cast<IStreamAsync*>(new TvelStreamAdapter(&AStream, STGM_READ, TStreamOwnership::soReference)));
  QImage frame;
  OleCheck(factory->CreateBitmapFromStream(adapter.Get(), &frame));
  QImage pixels;
  OleCheck(BoundWICConvertBitmapSource()(frame, &pixels));
  const int32_t width = pixels.width(), height = pixels.height();
  void* colorBits = nullptr;
  void* maskBits = nullptr;
  TBitmapGuard color{CreateDibSection(width, height, 32, &colorBits, nullptr)};
  TBitmapGuard mask{CreateDibSection(width, height, 1, &maskBits, nullptr)};
  const int32_t maskStride = DibBytesPerLine(width, 1);
  // The colour bitmap is 32-bit and unpadded, so rows advance by width*4. The mask bit is set for
  // pixels more than half transparent: alpha 127 is masked, 128 is not.
  for (int32_t y = 0; y < height; ++y) {
    const QRgb* source = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    uint8_t* target = static_cast<uint8_t*>(colorBits) + size_t(y) * size_t(width) * 4;
    uint8_t* maskRow = static_cast<uint8_t*>(maskBits) + size_t(y) * size_t(maskStride);
    for (int32_t x = 0; x < width; ++x) {
      target[4 * x] = uint8_t(qBlue(source[x]));
      target[4 * x + 1] = uint8_t(qGreen(source[x]));
      target[4 * x + 2] = uint8_t(qRed(source[x]));
      target[4 * x + 3] = uint8_t(qAlpha(source[x]));
      if (qAlpha(source[x]) < 128) maskRow[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  HICON icon = IconFromParts(mask.Bitmap, color.Bitmap);
  return ResizeIfWanted(icon, width, height, AWidth, AHeight);
}

HICON IconFromPngFile(const QString& AFileName, int32_t AWidth, int32_t AHeight) {
  // The stream lives until the icon is built, then closes with the unique_ptr.
  std::unique_ptr<TStream> stream = OpenIconFile(AFileName);
  return IconFromPngStream(*stream, AWidth, AHeight);
}

// Rewinds to the ICO header. The entry count is at byte 4, each directory entry is 16 bytes, and
// the image offset is at byte 12 of an entry. Every image is measured at its offset, then the
// chosen one is read again from its start. Because the count is non-zero, the chosen index is
// never -1.
HICON IconFromIcoDirectory(TStream& AStream, int32_t AWidth, int32_t AHeight, int32_t ABitCount) {
  AStream.SetPosition(0);
  uint8_t header[6];
  AStream.ReadBuffer(header, 6);
  const uint16_t count = ReadWord(header + 4);
  if (count == 0) return nullptr;
  std::vector<uint8_t> directory(size_t(count) * 16);
  AStream.ReadBuffer(directory.data(), int64_t(directory.size()));
  auto imageOffset = [&](size_t AIndex) { return int64_t(ReadDWord(directory.data() + AIndex * 16 + 12)); };
  TIconSizes sizes;
  for (size_t i = 0; i < count; ++i) {
    AStream.SetPosition(imageOffset(i));
    sizes.push_back(ImageCandidate(AStream));
  }
  const int chosen = ChooseIconSize(AWidth, AHeight, ABitCount, sizes);
  AStream.SetPosition(imageOffset(size_t(chosen)));
  return ImageIcon(AStream, AWidth, AHeight);
}

// The reserved word must be 0 and the type must be 1 or 2; anything else gives null. The directory
// reader rewinds to 0, so the header must start the stream.
HICON IconFromIcoStream(TStream& AStream, int32_t AWidth, int32_t AHeight, int32_t ABitCount) {
  uint8_t header[6];
  AStream.ReadBuffer(header, 6);
  const uint16_t type = ReadWord(header + 2);
  if (ReadWord(header) != 0 || (type != 1 && type != 2)) return nullptr;
  return IconFromIcoDirectory(AStream, AWidth, AHeight, ABitCount);
}

// Group entries are 14 bytes, with the RT_ICON id at byte 12. A missing group gives null; a
// missing or unloadable image raises the OS error.
HICON IconFromResource(HMODULE AModule, const TResourceName& AResName, int32_t AWidth, int32_t AHeight,
                       int32_t ABitCount) {
  HRSRC group = FindResourceW(AModule, AResName, RT_GROUP_ICON);
  if (!group) return nullptr;
  HGLOBAL_RES groupData = LoadResource(AModule, group);
  if (!groupData) RaiseLastOSError();
  const void* groupMemory = LockResource(groupData);
  if (!groupMemory) return nullptr;
  // The group is read within its own size.
  TMyMemoryStream groupStream(groupMemory, SizeofResource(AModule, group));
  uint8_t header[6];
  groupStream.ReadBuffer(header, 6);
  const uint16_t count = ReadWord(header + 4);
  if (count == 0) return nullptr;
  std::vector<uint8_t> entries(size_t(count) * 14);
  groupStream.ReadBuffer(entries.data(), int64_t(entries.size()));
  // Locates, loads and locks one image, wraps it in a stream bounded by its size, and runs AAction
  // on it. The resource is freed by TFree when this returns, even when AAction throws.
  auto withImage = [&](size_t AIndex, auto&& AAction) {
    const uint16_t id = ReadWord(entries.data() + AIndex * 14 + 12);
    HRSRC image = FindResourceW(AModule, TResourceName::FromID(id), RT_ICON);
    if (!image) RaiseLastOSError();
    HGLOBAL_RES data = LoadResource(AModule, image);
    if (!data) RaiseLastOSError();
    const void* memory = LockResource(data);
    if (!memory) RaiseLastOSError();
    TMyMemoryStream stream(memory, SizeofResource(AModule, image));
    struct TFree {
      HGLOBAL_RES Data;
      ~TFree() { FreeResource(Data); }
    } release{data};
    return AAction(stream);
  };
  TIconSizes sizes;
  for (size_t i = 0; i < count; ++i) sizes.push_back(withImage(i, [](TStream& AStream) { return ImageCandidate(AStream); }));
  const int chosen = ChooseIconSize(AWidth, AHeight, ABitCount, sizes);
  HICON icon = withImage(size_t(chosen), [&](TStream& AStream) { return ImageIcon(AStream, AWidth, AHeight); });
  FreeResource(groupData);
  return icon;
}

// Records the first group icon name and returns false to stop after it. ResName points into the
// record itself, so the record must outlive its use.
bool EnumFirstResourceName(HMODULE, uint32_t, const TResourceName& AName, void* AParam) {
  auto* record = static_cast<TEnumResNameProcRec*>(AParam);
  record->Found = AName;
  if (!AName.IsInteger()) record->Name = AName.Name;
  record->ResName = &record->Found;
  return false;
}

// A null AResName means the module's first group icon. A module with none yields null.
HICON IconFromModule(HMODULE AModule, const TResourceName* AResName, int32_t AWidth, int32_t AHeight,
                     int32_t ABitCount) {
  TEnumResNameProcRec record;
  if (!AResName) {
    EnumResourceNamesW(AModule, RT_GROUP_ICON, &EnumFirstResourceName, &record);
    AResName = record.ResName;
    if (!AResName) return nullptr;
  }
  return IconFromResource(AModule, *AResName, AWidth, AHeight, ABitCount);
}

// Loads the file as data only. TFree frees it after the icon is made, and CreateIconIndirect keeps
// its own copies of the pixels.
HICON IconFromModuleFile(const QString& AFileName, const TResourceName* AResName, int32_t AWidth, int32_t AHeight,
                         int32_t ABitCount) {
  HMODULE module = LoadLibraryExW(AFileName, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) RaiseLastOSError();
  struct TFree {
    HMODULE Module;
    ~TFree() { FreeLibrary(Module); }
  } release{module};
  return IconFromModule(module, AResName, AWidth, AHeight, ABitCount);
}

// An AResID of 0 means the first group icon. Names without a slash, backslash or colon go straight
// to module loading. Otherwise the first four bytes decide the path: "MZ" goes to module loading,
// the PNG signature to the PNG reader, anything else to the ICO reader. Any Exception along the
// way falls back to module loading.
HICON IconFromFile(const QString& AFileName, int32_t AResID, int32_t AWidth, int32_t AHeight, int32_t ABitCount) {
  const TResourceName resource = TResourceName::FromID(uint32_t(AResID));
  const TResourceName* resName = AResID == 0 ? nullptr : &resource;
  const bool hasFolder = AFileName.contains(u'/') || AFileName.contains(u'\\') || AFileName.contains(u':');
  if (!hasFolder) return IconFromModuleFile(AFileName, resName, AWidth, AHeight, ABitCount);
  try {
    uint8_t head[4];
    {
      // This probe stream closes at the end of the block, before the file is opened again.
      std::unique_ptr<TStream> stream = OpenIconFile(AFileName);
      stream->ReadBuffer(head, 4);
    }
    if (head[0] == 'M' && head[1] == 'Z') return IconFromModuleFile(AFileName, resName, AWidth, AHeight, ABitCount);
    if (std::memcmp(head, PngSignature, 4) == 0) return IconFromPngFile(AFileName, AWidth, AHeight);
    std::unique_ptr<TStream> stream = OpenIconFile(AFileName);
    return IconFromIcoStream(*stream, AWidth, AHeight, ABitCount);
  } catch (const Exception&) {
    return IconFromModuleFile(AFileName, resName, AWidth, AHeight, ABitCount);
  }
}

// Accepts "file,index" where the comma follows the last dot after the last separator, so commas in
// folder names are ignored. For example, "C:\Apps\tool.dll, -3" gives extension ".dll, -3", file
// "C:\Apps\tool.dll" and id 3. "C:\Apps\tool,2" has no dot, so the whole text is used as the name.
// Any exception gives null.
HICON IconFromLocation(const QString& ALocation, int32_t AWidth, int32_t AHeight, int32_t ABitCount) {
  if (ALocation.isEmpty()) return nullptr;
  try {
    QString name = ALocation;
    if (ExpandEnvironmentStringsW(ALocation, nullptr) > 1) ExpandEnvironmentStringsW(ALocation, &name);
    const qsizetype separator =
        std::max({name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'), name.lastIndexOf(u':')});
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype extensionStart = dot > separator ? dot : name.size();
    const QString extension = name.mid(extensionStart);
    const qsizetype comma = extension.lastIndexOf(u',');
    if (comma < 0) return IconFromFile(name, 0, AWidth, AHeight, ABitCount);
    bool ok = false;
    const int number = extension.mid(comma + 1).trimmed().toInt(&ok);
    QString head = extension.left(comma);
    while (!head.isEmpty() && head.back().unicode() <= 0x20) head.chop(1);
    const QString fileName = name.left(extensionStart) + head;
    // A non-numeric index becomes 0, which means the first group icon.
    return IconFromFile(fileName, ok ? std::abs(number) : 0, AWidth, AHeight, ABitCount);
  } catch (...) {
    return nullptr;
  }
}

// A colour icon reports its colour bitmap's size. A monochrome icon's mask stacks two halves, so
// its height is halved: a 32x64 mask gives 32x32.
TSize GetIconSize(HICON AIcon) {
  TIconInfoGuard parts;
  GdiCheckBool(GetIconInfo(AIcon, &parts.Info));
  if (!parts.Info.hbmMask) RaiseOutOfResources();
  if (parts.Info.hbmColor) return GetBitmapSize(parts.Info.hbmColor);
  const TSize size = GetBitmapSize(parts.Info.hbmMask);
  return MakeSize(SizeWidth(size), SizeHeight(size) / 2);
}

namespace {

// The colour and mask of an icon to rescale; a monochrome icon's double mask
// is split into its two halves, the lines from scan line 0 (the bottom half)
// being the colour part.
struct TIconParts {
  // Owns the bitmaps GetIconInfo made, together with the hotspot and fIcon values.
  TIconInfoGuard Info;
  // These own the split halves and are filled only for monochrome icons.
  TBitmapGuard SplitColor, SplitMask;
  // Not owned; points at whichever colour bitmap applies.
  HBITMAP Color = nullptr;
  HBITMAP Mask = nullptr;
};

// Copies ALines lines of a 1-bit bitmap from AStartLine into a new 1-bit section owned by the
// caller.
HBITMAP MaskHalf(HBITMAP AMask, int32_t AStartLine, int32_t ALines) {
  const TvelBitmapDim dim = GetBitmapDim(AMask);
  std::vector<uint8_t> lines(size_t(DibBytesPerLine(dim.Width, 1)) * size_t(ALines));
  ReadDibBits(AMask, lines.data(), nullptr, AStartLine, ALines);
  void* bits = nullptr;
  HBITMAP half = CreateDibSection(dim.Width, ALines, 1, &bits, nullptr);
  std::memcpy(bits, lines.data(), lines.size());
  return half;
}

void FetchIconParts(HICON AIcon, TIconParts& AParts) {
  GdiCheckBool(GetIconInfo(AIcon, &AParts.Info.Info));
  if (!AParts.Info.Info.hbmMask) RaiseOutOfResources();
  if (AParts.Info.Info.hbmColor) {
    AParts.Color = AParts.Info.Info.hbmColor;
    AParts.Mask = AParts.Info.Info.hbmMask;
    return;
  }
  if (GetBitmapBitsPerPixel(AParts.Info.Info.hbmMask) != 1) throw Exception("Monochrome bitmap expected");
  const int32_t half = GetBitmapDim(AParts.Info.Info.hbmMask).Height / 2;
  AParts.SplitColor.Bitmap = MaskHalf(AParts.Info.Info.hbmMask, 0, half);
  AParts.SplitMask.Bitmap = MaskHalf(AParts.Info.Info.hbmMask, half, half);
  AParts.Color = AParts.SplitColor.Bitmap;
  AParts.Mask = AParts.SplitMask.Bitmap;
}

// With AConvert and a hook installed, the icon is first made 32-bit and rescaled again with
// AConvert false, which stops the recursion. Colour and mask are scaled separately to the same
// size. A mask that comes back deeper than 1 bit is thresholded; the swap gives the deeper bitmap
// to the guard that deletes it. fIcon and the hotspot are copied unscaled.
HICON RescaleIcon(HICON AIcon, TSize ASize, bool AConvert) {
  if (AConvert && BitmapScaleHook) {
    TIconGuard converted{ConvertIconTo32Bit(AIcon)};
    return RescaleIcon(converted.Icon, ASize, false);
  }
  TIconParts parts;
  FetchIconParts(AIcon, parts);
  TBitmapGuard color{ScaleBitmap(parts.Color, ASize)};
  TBitmapGuard mask{ScaleBitmap(parts.Mask, ASize)};
  if (GetBitmapBitsPerPixel(mask.Bitmap) != 1) {
    TBitmapGuard monochrome{CreateMonochromeMask(mask.Bitmap)};
    std::swap(mask.Bitmap, monochrome.Bitmap);
  }
  ICONINFO info{parts.Info.Info.fIcon, parts.Info.Info.xHotspot, parts.Info.Info.yHotspot, mask.Bitmap, color.Bitmap};
  return GdiCheck(CreateIconIndirect(&info));
}

}  // namespace

// Always returns a new icon, even when the size already matches. A 32-bit icon without alpha first
// gets its mask baked into the alpha of the colour bitmap copy that GetIconInfo returned; AIcon
// itself is untouched. A temporary icon built from those parts is then rescaled. Other icons are
// rescaled directly, with conversion requested when they are not 32-bit, and monochrome icons
// count as depth 1.
HICON ResizeIcon(HICON AIcon, TSize ASize) {
  const TSize current = GetIconSize(AIcon);
  if (SizeWidth(current) == SizeWidth(ASize) && SizeHeight(current) == SizeHeight(ASize))
    return GdiCheck(CopyIcon(AIcon));
  TIconInfoGuard parts;
  GdiCheckBool(GetIconInfo(AIcon, &parts.Info));
  if (!parts.Info.hbmMask) RaiseOutOfResources();
  const int32_t depth = parts.Info.hbmColor ? GetBitmapBitsPerPixel(parts.Info.hbmColor) : 1;
  if (depth == 32 && !BitmapHasAlpha(parts.Info.hbmColor)) {
    ApplyMaskAsAlpha(parts.Info.hbmColor, parts.Info.hbmMask);
    TIconGuard temporary{GdiCheck(CreateIconIndirect(&parts.Info))};
    return RescaleIcon(temporary.Icon, ASize, false);
  }
  return RescaleIcon(AIcon, ASize, depth != 32);
}

HICON ResizeIconTo(HICON AIcon, int32_t AWidth, int32_t AHeight) { return ResizeIcon(AIcon, MakeSize(AWidth, AHeight)); }

// Builds a 32-bit colour bitmap. Pixels keep their own alpha when the source already has some.
// Otherwise a non-black mask pixel gives 0 and any other gives an opaque colour. The mask is
// reused unchanged, and at 32 bits rows are unpadded, so the target index is y*width+x.
HICON ConvertIconTo32Bit(HICON AIcon) {
  TIconParts parts;
  FetchIconParts(AIcon, parts);
  const TDibCopy color = ReadDib(parts.Color);
  const TDibCopy mask = ReadDib(parts.Mask);
  if (mask.Dim.Width < color.Dim.Width || mask.Dim.Height < color.Dim.Height)
    throw EArgumentException("Mask smaller than the bitmap");
  const bool hasAlpha = color.Dim.BitCount == 32 && BitmapHasAlpha(parts.Color);
  const std::vector<uint32_t> colorPixels = DecodeDib(color);
  const std::vector<uint32_t> maskPixels = DecodeDib(mask);
  void* bits = nullptr;
  TBitmapGuard result{CreateDibSection(color.Dim.Width, color.Dim.Height, 32, &bits, nullptr)};
  auto* target = static_cast<uint32_t*>(bits);
  for (int32_t y = 0; y < color.Dim.Height; ++y)
    for (int32_t x = 0; x < color.Dim.Width; ++x) {
      uint32_t pixel = colorPixels[size_t(y) * size_t(color.Dim.Width) + size_t(x)];
      if (!hasAlpha)
        pixel = (maskPixels[size_t(y) * size_t(mask.Dim.Width) + size_t(x)] & 0xFFFFFF) ? 0 : pixel | 0xFF000000u;
      target[size_t(y) * size_t(color.Dim.Width) + size_t(x)] = pixel;
    }
  ICONINFO info{parts.Info.Info.fIcon, parts.Info.Info.xHotspot, parts.Info.Info.yHotspot, parts.Mask, result.Bitmap};
  return GdiCheck(CreateIconIndirect(&info));
}
