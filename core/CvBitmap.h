#pragma once
// The two kinds of pixel containers a conversion writes.
//
// Result bitmaps (TCvBitmap1/4/8/24) are pictures in the device-independent
// bitmap layout: rows bottom-up in memory, each padded to 32 bits, 24-bit
// pixels as blue, green, red bytes, paletted ones with their own colour
// table. They own their memory and carry the further frames of two-frame
// modes. Rows are addressed top-down through the accessors.
//
// Raw screens (TCvScreen1..16) are views over bytes owned by someone else,
// as a rule the memory of an output stream: rows top-down, the leftmost pixel
// in the most significant bits. Platform screens derive from them with the
// machine's video-memory layout.
//
// Both share TCvData, so one dithering pass can write a result and a screen.
// Every container has a Mirrored flag that maps column X to Width - 1 - X;
// serpentine scanning sets it per row and keeps its loops unchanged.
//
// Every pixel access is range-checked: coordinates outside the container, or
// a byte outside a screen's buffer, raise "Internal error" instead of
// touching memory that is not the container's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/CvPalette.h"
#include "platform/CvBitmap32.h"

class TCvStream;
class TCvBitmapList;

// The abstract pixel interface: a value at column X, row Y. A palette index
// for paletted containers, $RRGGBB for 24-bit bitmaps, a raw bit field for screens.
class TCvData {
public:
  TCvData() = default;
  TCvData(const TCvData&) = delete;
  TCvData& operator=(const TCvData&) = delete;
  virtual ~TCvData() = default;

  virtual int32_t GetPixel(int32_t X, int32_t Y) const = 0;
  virtual void SetPixel(int32_t X, int32_t Y, int32_t AColor) = 0;
};

// Size, mirroring and pixel memory shared by bitmaps and screens.
class TCvBitmapData : public TCvData {
public:
  // No pixel memory (Bits null, BytesPerLine 0).
  TCvBitmapData(int32_t AWidth, int32_t AHeight);
  // A view over ABits, which the caller owns and keeps alive.
  TCvBitmapData(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  bool Mirrored() const { return FMirrored; }
  void SetMirrored(bool AValue) { FMirrored = AValue; }
  int32_t BytesPerLine() const { return FBytesPerLine; }
  uint8_t* Bits() const { return FBits; }
  // Bytes reachable from Bits.
  size_t BitsSize() const { return FSize; }

  // Start of row AIndex (0 = top); Mirrored does not apply. A row outside the
  // container or not wholly inside the memory is an internal error.
  virtual uint8_t* GetScanline(int32_t AIndex) const;
  uint8_t* ScanLines(int32_t AIndex) const { return GetScanline(AIndex); }

  // The physical column of column X.
  int32_t MapX(int32_t X) const { return FMirrored ? FWidth - 1 - X : X; }

protected:
  // Internal error unless X, Y lie inside the container.
  void CheckXY(int32_t X, int32_t Y) const {
    if (static_cast<uint32_t>(X) >= static_cast<uint32_t>(FWidth) ||
        static_cast<uint32_t>(Y) >= static_cast<uint32_t>(FHeight))
      RaiseInternalError();
  }
  // ACount bytes at AOffset of the memory; internal error when any lies outside.
  uint8_t* BytesAt(size_t AOffset, size_t ACount) const {
    if (AOffset > FSize || ACount > FSize - AOffset) RaiseInternalError();
    return FBits + AOffset;
  }
  uint8_t& ByteAt(size_t AOffset) const { return *BytesAt(AOffset, 1); }

  void SetMemory(uint8_t* ABits, size_t ASize) {
    FBits = ABits;
    FSize = ABits ? ASize : 0;
  }
  void SetBytesPerLine(int32_t AValue) { FBytesPerLine = AValue; }

private:
  int32_t FWidth;
  int32_t FHeight;
  bool FMirrored = false;
  int32_t FBytesPerLine = 0;
  uint8_t* FBits = nullptr;
  size_t FSize = 0;
};

// The pixel memory and colour table of a result bitmap in the layout of a
// Windows DIB with a BITMAPINFOHEADER (size 40, positive height, one plane,
// BI_RGB, image size BytesPerLine x Height, colours used = colours
// important = ColorTable's size). What a save or the clipboard writes.
struct TCvDIB {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerPixel = 0;
  int32_t BytesPerLine = 0;
  // RGBQUAD entries as $00RRGGBB (stored little-endian: blue, green, red, 0).
  std::vector<uint32_t> ColorTable;
  // Height rows of BytesPerLine bytes, the bottom row first.
  std::vector<uint8_t> Bits;
};

// A result picture: owns its pixel memory, a copy of its palette and its frames.
class TCvBitmap : public TCvBitmapData {
public:
  ~TCvBitmap() override;

  // The bitmap's own colours (empty when made without palette); null for 24 bits.
  TCvPalette256* Palette() const { return FPalette.get(); }
  int32_t BitsPerPixel() const { return FBitsPerPixel; }
  // The pixel memory; null after ReleaseHandle.
  const TCvDIB* Handle() const { return FHandle.get(); }
  // The colour table the DIB was made with.
  const std::vector<uint32_t>& ColorTable() const { return FColorTable; }
  // Further frames; null until the first AddFrame and after ReleaseFrames.
  TCvBitmapList* Frames() const { return FFrames.get(); }

  // Rows are bottom-up in memory: row 0 is the last row of the DIB.
  uint8_t* GetScanline(int32_t AIndex) const override;

  // A 32-bit copy with every pixel repeated in an AScaleX x AScaleY block,
  // alpha 255; a scale below 1 is an internal error.
  TBitmap32 ToBitmap32(int32_t AScaleX, int32_t AScaleY) const;
  // APalette := the distinct colours of the picture, sorted by luminance.
  virtual void CollectColors(TCvPalette256* APalette) const;
  // A new zero-filled bitmap of the same class and colours.
  virtual std::unique_ptr<TCvBitmap> CreateLike(int32_t AWidth, int32_t AHeight) const = 0;
  virtual TCvStdRGBColor GetStdRGB(int32_t X, int32_t Y) const = 0;

  // A copy enlarged by whole factors (pixel values only, no frames); a scale
  // below 1 is an internal error.
  std::unique_ptr<TCvBitmap> CreateZoomed(int32_t AScaleX, int32_t AScaleY) const;
  // Appends a zero-filled frame of the same size and returns it (Frames owns it):
  // 24 bits for no palette or more than 256 colours, else 1, 4 or 8 bits.
  TCvBitmap* AddFrame(const TCvPalette* APalette);
  // Hands the pixel memory to the caller; from then on every pixel access of
  // this bitmap is an internal error.
  std::unique_ptr<TCvDIB> ReleaseHandle();
  // Hands the frames to the caller (null when there are none).
  std::unique_ptr<TCvBitmapList> ReleaseFrames();

protected:
  TCvBitmap(int32_t AWidth, int32_t AHeight);
  // Makes the zero-filled DIB: rows padded to 32 bits, colour table from APalette.
  void CreateDIB(int32_t ABitsPerPixel, const TCvPalette* APalette);
  // $RRGGBB shown for pixel value AValue (black for a value the colours lack).
  virtual int32_t ValueToRGBQuad(int32_t AValue) const;
  // Row Y (0 = top) of pixel (X, Y) after checking both.
  uint8_t* RowOf(int32_t X, int32_t Y) const {
    CheckXY(X, Y);
    if (!Bits()) RaiseInternalError();
    return Bits() + static_cast<size_t>(Height() - 1 - Y) * static_cast<size_t>(BytesPerLine());
  }
  // Replaces the colour table (of the DIB too) by that of another bitmap.
  void SetColorTable(const std::vector<uint32_t>& ATable);
  // CollectColors of the paletted classes: stops at ALimit colours.
  void CollectPaletteColors(TCvPalette256* APalette, int32_t ALimit) const;

  std::unique_ptr<TCvPalette256> FPalette;

private:
  int32_t FBitsPerPixel = 0;
  std::vector<uint32_t> FColorTable;
  std::unique_ptr<TCvDIB> FHandle;
  std::unique_ptr<TCvBitmapList> FFrames;
};

// 1 bit per pixel. Its two colours are the palette's first two entries, or
// black and white when it was made without palette; every copy keeps them.
class TCvBitmap1 : public TCvBitmap {
public:
  TCvBitmap1(int32_t AWidth, int32_t AHeight, const TCvPalette* APalette);

  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  std::unique_ptr<TCvBitmap> CreateLike(int32_t AWidth, int32_t AHeight) const override;
  TCvStdRGBColor GetStdRGB(int32_t X, int32_t Y) const override;
  void CollectColors(TCvPalette256* APalette) const override;

protected:
  int32_t ValueToRGBQuad(int32_t AValue) const override;
};

// 4 bits per pixel, the high nibble for the even column.
class TCvBitmap4 : public TCvBitmap {
public:
  TCvBitmap4(int32_t AWidth, int32_t AHeight, const TCvPalette* APalette);

  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  std::unique_ptr<TCvBitmap> CreateLike(int32_t AWidth, int32_t AHeight) const override;
  TCvStdRGBColor GetStdRGB(int32_t X, int32_t Y) const override;
  void CollectColors(TCvPalette256* APalette) const override;
};

class TCvBitmap8 : public TCvBitmap {
public:
  TCvBitmap8(int32_t AWidth, int32_t AHeight, const TCvPalette* APalette);

  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  std::unique_ptr<TCvBitmap> CreateLike(int32_t AWidth, int32_t AHeight) const override;
  TCvStdRGBColor GetStdRGB(int32_t X, int32_t Y) const override;
  void CollectColors(TCvPalette256* APalette) const override;
};

// 24 bits per pixel: blue, green, red bytes; pixel values are $RRGGBB.
class TCvBitmap24 : public TCvBitmap {
public:
  TCvBitmap24(int32_t AWidth, int32_t AHeight);
  // Same size as ABitmap, its colours with the alpha dropped.
  static std::unique_ptr<TCvBitmap24> CreateFromBitmap32(const TBitmap32& ABitmap);

  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetRGBPixel(int32_t X, int32_t Y) const { return GetPixel(X, Y); }
  void SetRGBPixel(int32_t X, int32_t Y, int32_t AColor) { SetPixel(X, Y, AColor); }
  std::unique_ptr<TCvBitmap> CreateLike(int32_t AWidth, int32_t AHeight) const override;
  TCvStdRGBColor GetStdRGB(int32_t X, int32_t Y) const override;

protected:
  int32_t ValueToRGBQuad(int32_t AValue) const override { return AValue & 0xFFFFFF; }
};

// An ordered list that owns its items and frees them from the last to the first.
template <class T>
class TCvOwnedList {
public:
  TCvOwnedList() = default;
  TCvOwnedList(const TCvOwnedList&) = delete;
  TCvOwnedList& operator=(const TCvOwnedList&) = delete;
  ~TCvOwnedList() {
    while (!FItems.empty()) FItems.pop_back();
  }

  // Takes the item and returns its index.
  int32_t Add(std::unique_ptr<T> AItem) {
    FItems.push_back(std::move(AItem));
    return static_cast<int32_t>(FItems.size()) - 1;
  }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // An index outside the list is an internal error.
  T* GetBitmap(int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
    return FItems[static_cast<size_t>(AIndex)].get();
  }
  T* Bitmaps(int32_t AIndex) const { return GetBitmap(AIndex); }

private:
  std::vector<std::unique_ptr<T>> FItems;
};

// The frames of a result.
class TCvBitmapList : public TCvOwnedList<TCvBitmap> {};
// The 32-bit copies of a result's frames that the flicker preview shows.
class TCvBitmap32List : public TCvOwnedList<TBitmap32> {};

// Raw screens: views over a buffer the caller owns, rows top-down.
class TCvScreen1 : public TCvBitmapData {
public:
  TCvScreen1(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

class TCvScreen2 : public TCvBitmapData {
public:
  TCvScreen2(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

class TCvScreen4 : public TCvBitmapData {
public:
  TCvScreen4(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

class TCvScreen8 : public TCvBitmapData {
public:
  TCvScreen8(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// 16-bit little-endian words.
class TCvScreen16 : public TCvBitmapData {
public:
  TCvScreen16(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// A native screen with one attribute per character cell. While Mirrored is
// set, a platform screen maps the cell column it is given to
// (cells across - 1 - CellX), as pixel columns map to Width - 1 - X.
class TCvCellScreen : public TCvScreen1 {
public:
  using TCvScreen1::TCvScreen1;
  virtual int32_t GetAttr(int32_t ACellX, int32_t ACellY) const = 0;
  virtual void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) = 0;
};

// An attribute screen with a second frame.
class TCvCellGigaScreen : public TCvCellScreen {
public:
  using TCvCellScreen::TCvCellScreen;
  virtual int32_t GetPixel2(int32_t X, int32_t Y) const = 0;
  virtual void SetPixel2(int32_t X, int32_t Y, int32_t AColor) = 0;
  virtual int32_t GetAttr2(int32_t ACellX, int32_t ACellY) const = 0;
  virtual void SetAttr2(int32_t ACellX, int32_t ACellY, int32_t AAttr) = 0;
};

// The bytes of a stream, for laying a screen over them. The view is valid
// until the stream's size changes.
std::span<uint8_t> StreamBytes(TCvStream& AStream);

// Every pixel P := 1 - P (used on 1-bit screens).
void InvertPixels(TCvBitmapData& AData);
