/*
 * Builds small picture files in memory for the codec tests. Every field is written as given, with
 * no checks, so a test can also produce inconsistent or malformed files. Bmp lays out the file
 * header, info header, masks, colour table and raw pixels. Png writes chunks with zlib CRCs and
 * compresses scanlines that come from a Sample callback. FixPngCrcs recomputes CRCs after a test
 * has changed bytes. MakeGif drives giflib through a write callback that appends to a byte vector.
 * MakeJpeg uses libjpeg with a memory destination.
 */
#pragma once
// Small picture files built byte by byte (BMP, PNG) or through the format's
// library (GIF, JPEG) for the codec tests.
#include <gif_lib.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// Little-endian, low byte first: 0x1234 becomes 34 12. Bits above 16 are dropped.
inline void Put16(Bytes& AOut, uint32_t AValue) {
  AOut.push_back(uint8_t(AValue));
  AOut.push_back(uint8_t(AValue >> 8));
}
inline void Put32(Bytes& AOut, uint32_t AValue) {
  Put16(AOut, AValue & 0xFFFF);
  Put16(AOut, AValue >> 16);
}
// Most significant byte first, the order that PNG lengths, sizes and CRCs use.
inline void Put32BE(Bytes& AOut, uint32_t AValue) {
  for (int S = 24; S >= 0; S -= 8) AOut.push_back(uint8_t(AValue >> S));
}

// ---------------------------------------------------------------- BMP

struct Bmp {
  // 12 switches Build to 16-bit width and height, no compression fields and 3-byte colour entries.
  // Other sizes give the 40-byte layout, cut or zero-padded to HeaderSize.
  uint32_t HeaderSize = 40;  // 12 = OS/2 core header
  int32_t Width = 1;
  int32_t Height = 1;  // negative = top-down
  uint16_t Bits = 8;
  uint32_t Compression = 0;
  uint32_t ClrUsed = 0;
  std::vector<uint32_t> Masks = {};                // R, G, B: after a 40-byte header, inside longer ones
  std::vector<std::array<uint8_t, 3>> Colors = {};  // R, G, B
  Bytes Pixels = {};                          // exactly as stored in the file
  int64_t OffBits = -1;                       // -1: right after the colour table

  // The info header, masks and colours are built first in H, so the file header can be given the
  // file size and the default pixel offset.
  Bytes Build() const {
    Bytes H;
    Put32(H, HeaderSize);
    if (HeaderSize == 12) {
      Put16(H, uint32_t(Width));
      Put16(H, uint32_t(Height));
      Put16(H, 1);
      Put16(H, Bits);
    } else {
      Put32(H, uint32_t(Width));
      Put32(H, uint32_t(Height));
      Put16(H, 1);
      Put16(H, Bits);
      Put32(H, Compression);
      // The image-size field is always Pixels.size(), so it matches whatever bytes the test
      // supplied.
      Put32(H, uint32_t(Pixels.size()));
      Put32(H, 2835);
      Put32(H, 2835);
      Put32(H, ClrUsed);
      Put32(H, 0);
      if (HeaderSize > 40)
        for (size_t I = 0; I < 4; ++I) Put32(H, I < Masks.size() ? Masks[I] : 0);
      // With HeaderSize above 40 this pads the four mask words out to the full header. With sizes
      // between 12 and 40 it truncates the header.
      H.resize(HeaderSize, 0);
      if (HeaderSize == 40)
        for (uint32_t M : Masks) Put32(H, M);
    }
    // Entries are stored blue, green, red, with a zero fourth byte except after a 12-byte header.
    for (auto& C : Colors) {
      H.insert(H.end(), {C[2], C[1], C[0]});
      if (HeaderSize != 12) H.push_back(0);
    }
    Bytes F = {'B', 'M'};
    // 14 is the file header size, so the default offset lands right after the colour table,
    // because H already holds the masks and colours.
    const uint32_t LOff = OffBits >= 0 ? uint32_t(OffBits) : uint32_t(14 + H.size());
    Put32(F, uint32_t(14 + H.size() + Pixels.size()));
    Put32(F, 0);
    Put32(F, LOff);
    F.insert(F.end(), H.begin(), H.end());
    F.insert(F.end(), Pixels.begin(), Pixels.end());
    return F;
  }
};

// ---------------------------------------------------------------- PNG

inline void PngChunk(Bytes& AOut, const char* AType, const Bytes& AData) {
  // The length counts only the data, but the CRC covers the type and the data, so the start of the
  // type is noted before it is appended.
  Put32BE(AOut, uint32_t(AData.size()));
  const size_t LStart = AOut.size();
  AOut.insert(AOut.end(), AType, AType + 4);
  AOut.insert(AOut.end(), AData.begin(), AData.end());
  Put32BE(AOut, uint32_t(crc32(0, AOut.data() + LStart, uInt(AOut.size() - LStart))));
}

// Rewrites the CRC of every whole chunk, so a mutated file reaches the parser.
inline void FixPngCrcs(Bytes& AFile) {
  // Starts after the 8-byte signature. Each chunk takes 12 bytes (length, type, CRC) plus its
  // data. The walk stops at the first chunk whose length runs past the end, and everything from
  // there on is left as it is.
  size_t P = 8;
  while (P + 12 <= AFile.size()) {
    const uint32_t L = uint32_t(AFile[P]) << 24 | uint32_t(AFile[P + 1]) << 16 | uint32_t(AFile[P + 2]) << 8 | AFile[P + 3];
    // This is written as a subtraction because the loop test already ensures P + 12 <= size, so
    // the right side cannot wrap, while L + P + 12 could overflow.
    if (L > AFile.size() - P - 12) break;
    const uint32_t C = uint32_t(crc32(0, AFile.data() + P + 4, uInt(L + 4)));
    for (int I = 0; I < 4; ++I) AFile[P + 8 + L + size_t(I)] = uint8_t(C >> (24 - 8 * I));
    P += 12 + L;
  }
}

// A PNG whose samples (per pixel, per channel, in 0 .. 2^BitDepth - 1) come from Sample.
struct Png {
  // ColorType picks the channel count in Channels (2 → 3, 4 → 2, 6 → 4, anything else 1). Sample
  // must be set before Build.
  int Width = 1, Height = 1, BitDepth = 8, ColorType = 0;
  bool Interlaced = false;
  std::vector<std::array<uint8_t, 3>> Palette = {};
  Bytes Trns = {};
  uint32_t (*Sample)(int AX, int AY, int AChannel, int ABitDepth) = nullptr;

  int Channels() const {
    switch (ColorType) {
      case 2: return 3;
      case 4: return 2;
      case 6: return 4;
      default: return 1;
    }
  }
  // Appends one scanline with filter byte 0, taking pixels from AX0 every ADX. Depths below 8 are
  // packed most significant first, and the final byte is padded with zeros. At depth 2 with three
  // samples, LFill ends at 6, so the last byte is the accumulated bits shifted left by 2.
  void AppendRow(Bytes& ARaw, int AY, int AX0, int ADX) const {
    ARaw.push_back(0);  // filter: none
    uint32_t LAcc = 0;
    int LFill = 0;
    for (int X = AX0; X < Width; X += ADX)
      for (int C = 0; C < Channels(); ++C) {
        const uint32_t V = Sample(X, AY, C, BitDepth);
        if (BitDepth == 16) {
          ARaw.push_back(uint8_t(V >> 8));
          ARaw.push_back(uint8_t(V));
        } else if (BitDepth == 8) {
          ARaw.push_back(uint8_t(V));
        } else {
          LAcc = (LAcc << BitDepth) | V;
          LFill += BitDepth;
          // The accumulator empties exactly at 8 bits, which works for the depths 1, 2 and 4 that
          // divide 8.
          if (LFill == 8) ARaw.push_back(uint8_t(LAcc)), LAcc = 0, LFill = 0;
        }
      }
    if (LFill) ARaw.push_back(uint8_t(LAcc << (8 - LFill)));
  }
  Bytes Build() const {
    Bytes F = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes H;
    Put32BE(H, uint32_t(Width));
    Put32BE(H, uint32_t(Height));
    // Compression and filter method are 0, followed by the interlace flag.
    H.insert(H.end(), {uint8_t(BitDepth), uint8_t(ColorType), 0, 0, uint8_t(Interlaced)});
    PngChunk(F, "IHDR", H);
    if (!Palette.empty()) {
      Bytes P;
      for (auto& C : Palette) P.insert(P.end(), C.begin(), C.end());
      PngChunk(F, "PLTE", P);
    }
    if (!Trns.empty()) PngChunk(F, "tRNS", Trns);
    Bytes LRaw;
    if (!Interlaced) {
      for (int Y = 0; Y < Height; ++Y) AppendRow(LRaw, Y, 0, 1);
    } else {
      // Each row is read in AppendRow and the loop below as x start, y start, x step, y step.
      static const int CPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
      for (auto& P : CPass) {
        if (P[0] >= Width || P[1] >= Height) continue;  // an empty pass has no rows at all
        for (int Y = P[1]; Y < Height; Y += P[3]) AppendRow(LRaw, Y, P[0], P[2]);
      }
    }
    // The buffer is sized to zlib's worst case so one compress call is enough, then trimmed to the
    // size it reports.
    Bytes Z(compressBound(uLong(LRaw.size())));
    uLongf LSize = uLongf(Z.size());
    compress(Z.data(), &LSize, LRaw.data(), uLong(LRaw.size()));
    Z.resize(LSize);
    PngChunk(F, "IDAT", Z);
    PngChunk(F, "IEND", {});
    return F;
  }
};

// ---------------------------------------------------------------- GIF

struct GifFrame {
  int Left = 0, Top = 0, Width = 1, Height = 1;
  bool Interlaced = false;
  std::vector<std::array<uint8_t, 3>> LocalColors = {};  // empty: none; size a power of two
  std::vector<uint8_t> Pixels = {};                 // Width x Height, rows from the top
};

// giflib output callback: appends to the Bytes given as UserData in EGifOpen and reports every
// byte as written.
inline int GifWrite(GifFileType* AGif, const GifByteType* AData, int ACount) {
  auto* Out = static_cast<Bytes*>(AGif->UserData);
  Out->insert(Out->end(), AData, AData + ACount);
  return ACount;
}

// Returns null for an empty list, so the screen gets no global table or the frame no local one.
inline ColorMapObject* GifMap(const std::vector<std::array<uint8_t, 3>>& AColors) {
  if (AColors.empty()) return nullptr;
  std::vector<GifColorType> C;
  for (auto& E : AColors) C.push_back({E[0], E[1], E[2]});
  return GifMakeMapObject(int(C.size()), C.data());
}

// A GIF with a screen, an optional global table, a comment, an optional
// graphic control block naming a transparent index, and the given frames.
inline Bytes MakeGif(int AScreenWidth, int AScreenHeight, const std::vector<std::array<uint8_t, 3>>& AGlobal,
                     int ABackground, const std::vector<GifFrame>& AFrames, int ATransparent = -1) {
  Bytes Out;
  int E = 0;
  GifFileType* G = EGifOpen(&Out, GifWrite, &E);
  EGifSetGifVersion(G, true);
  ColorMapObject* LGlobal = GifMap(AGlobal);
  EGifPutScreenDesc(G, AScreenWidth, AScreenHeight, 8, ABackground, LGlobal);
  GifFreeMapObject(LGlobal);
  EGifPutComment(G, "made by the test");
  for (const GifFrame& F : AFrames) {
    // With ATransparent set, the same control block and index come before every frame.
    if (ATransparent >= 0) {
      const GifByteType LGce[4] = {0x01, 0, 0, GifByteType(ATransparent)};
      EGifPutExtension(G, GRAPHICS_EXT_FUNC_CODE, 4, LGce);
    }
    ColorMapObject* LLocal = GifMap(F.LocalColors);
    EGifPutImageDesc(G, F.Left, F.Top, F.Width, F.Height, F.Interlaced, LLocal);
    GifFreeMapObject(LLocal);
    std::vector<int> LOrder;
    // EGifPutLine takes rows in stored order, so interlaced frames write rows 0, 8, ..., then 4,
    // 12, ..., then 2, 6, ..., then 1, 3, .... For a height of 5 the order is 0, 4, 2, 1, 3.
    if (F.Interlaced) {
      for (int P : {0, 4, 2, 1})
        for (int Y = P; Y < F.Height; Y += (P == 0 || P == 4) ? 8 : (P == 2 ? 4 : 2)) LOrder.push_back(Y);
    } else {
      for (int Y = 0; Y < F.Height; ++Y) LOrder.push_back(Y);
    }
    for (int Y : LOrder) {
      // Pixels must hold at least Width × Height entries, stored as rows from the top.
      std::vector<GifPixelType> Row(F.Pixels.begin() + Y * F.Width, F.Pixels.begin() + (Y + 1) * F.Width);
      EGifPutLine(G, Row.data(), F.Width);
    }
  }
  EGifCloseFile(G, &E);
  return Out;
}

// ---------------------------------------------------------------- JPEG

// Components 1 (gray), 3 (RGB) or 4 (CMYK, written with the Adobe marker);
// APixels holds Width x Height x Components samples.
inline Bytes MakeJpeg(int AWidth, int AHeight, int AComponents, const Bytes& APixels, int AQuality = 100,
                      bool AProgressive = false) {
  jpeg_compress_struct C;
  jpeg_error_mgr E;
  C.err = jpeg_std_error(&E);
  jpeg_create_compress(&C);
  unsigned char* LBuffer = nullptr;
  unsigned long LSize = 0;
  // libjpeg allocates LBuffer and sets LSize as it writes; both are read only after
  // jpeg_finish_compress.
  jpeg_mem_dest(&C, &LBuffer, &LSize);
  C.image_width = JDIMENSION(AWidth);
  C.image_height = JDIMENSION(AHeight);
  C.input_components = AComponents;
  C.in_color_space = AComponents == 1 ? JCS_GRAYSCALE : AComponents == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&C);
  // TRUE keeps the quantisation tables within baseline limits.
  jpeg_set_quality(&C, AQuality, TRUE);
  if (AProgressive) jpeg_simple_progression(&C);
  jpeg_start_compress(&C, TRUE);
  while (C.next_scanline < C.image_height) {
    // Row y starts at y × Width × Components. The const_cast is there only because JSAMPROW is
    // non-const; libjpeg reads the row.
    JSAMPROW Row = const_cast<JSAMPROW>(APixels.data() + size_t(C.next_scanline) * size_t(AWidth * AComponents));
    jpeg_write_scanlines(&C, &Row, 1);
  }
  jpeg_finish_compress(&C);
  // The bytes are copied out before the compressor is destroyed and the buffer is freed.
  Bytes Out(LBuffer, LBuffer + LSize);
  jpeg_destroy_compress(&C);
  free(LBuffer);
  return Out;
}

}  // namespace fixtures
