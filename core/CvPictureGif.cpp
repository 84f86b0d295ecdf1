// GIF through giflib (which reports errors by return codes, no jumps).
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"

namespace {

// Read position over the caller's bytes. giflib reaches it through UserData, so it must outlive
// the handle, which holds because it is declared before LGif.
struct TGifInput {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

int GifReadFn(GifFileType* AGif, GifByteType* AOut, int ACount) {
  auto* In = static_cast<TGifInput*>(AGif->UserData);
  // Copies at most what is left after Pos and returns that count, so a truncated file gives a
  // short read instead of reading past Size; a negative request reads nothing.
  const size_t N = std::min(size_t(ACount < 0 ? 0 : ACount), In->Size - In->Pos);
  std::memcpy(AOut, In->Data + In->Pos, N);
  In->Pos += N;
  return int(N);
}

struct TGifCloser {
  // The close error is ignored because this runs on the way out of DecodeGif, often while a
  // GifFault exception unwinds.
  void operator()(GifFileType* AGif) const {
    int LError = 0;
    DGifCloseFile(AGif, &LError);
  }
};

std::string GifMessage(int ACode) {
  const char* M = GifErrorString(ACode);
  // GifErrorString may give null for a code it does not know, hence the numeric fallback.
  return M ? M : "error " + std::to_string(ACode);
}

[[noreturn]] void GifFault(const std::string& AWhat) { throw Exception("Invalid GIF picture: " + AWhat); }

}  // namespace

TCvPicture DecodeGif(std::span<const uint8_t> AData) {
  if (AData.size() < 6 || (std::memcmp(AData.data(), "GIF87a", 6) != 0 && std::memcmp(AData.data(), "GIF89a", 6) != 0))
    GifFault("no GIF signature");
  TGifInput LInput{AData.data(), AData.size(), 0};
  int LError = 0;
  // Owning the handle in a unique_ptr closes it on every GifFault below as well as on return.
  std::unique_ptr<GifFileType, TGifCloser> LGif(DGifOpen(&LInput, GifReadFn, &LError));
  if (!LGif) GifFault(GifMessage(LError));
  GifFileType* G = LGif.get();

  // Extensions before the first image are read block by block and discarded. A terminator before
  // any image, or any record other than an extension or an image, is refused.
  for (;;) {
    GifRecordType LType;
    if (DGifGetRecordType(G, &LType) == GIF_ERROR) GifFault(GifMessage(G->Error));
    if (LType == TERMINATE_RECORD_TYPE) GifFault("the file holds no picture");
    if (LType == EXTENSION_RECORD_TYPE) {
      int LCode = 0;
      GifByteType* LBlock = nullptr;
      if (DGifGetExtension(G, &LCode, &LBlock) == GIF_ERROR) GifFault(GifMessage(G->Error));
      while (LBlock)
        if (DGifGetExtensionNext(G, &LBlock) == GIF_ERROR) GifFault(GifMessage(G->Error));
      continue;
    }
    if (LType != IMAGE_DESC_RECORD_TYPE) GifFault("unknown record");
    if (DGifGetImageDesc(G) == GIF_ERROR) GifFault(GifMessage(G->Error));
    break;
  }

  const GifImageDesc& D = G->Image;
  const ColorMapObject* LMap = D.ColorMap ? D.ColorMap : G->SColorMap;
  if (!LMap || LMap->ColorCount <= 0 || !LMap->Colors) GifFault("the picture has no colour table");
  if (D.Left < 0 || D.Top < 0 || D.Width < 0 || D.Height < 0) GifFault("bad frame position");
  // Example: a 100 x 50 screen with a frame at Left 90, Width 20 gives a width of 110, so every
  // frame row fits inside the picture.
  const int64_t LWidth = std::max<int64_t>(G->SWidth, int64_t(D.Left) + D.Width);
  const int64_t LHeight = std::max<int64_t>(G->SHeight, int64_t(D.Top) + D.Height);
  TCvPicture LPicture(int32_t(LWidth), int32_t(LHeight), 8);

  auto& LPalette = LPicture.Palette();
  const int LCount = std::min(LMap->ColorCount, 256);
  for (int I = 0; I < LCount; ++I) LPalette.push_back({LMap->Colors[I].Red, LMap->Colors[I].Green, LMap->Colors[I].Blue});
  // The fill happens only with the global table and only for an index it holds; otherwise the
  // zeroed pixels leave index 0 outside the frame.
  if (!D.ColorMap && G->SBackGroundColor < LCount)
    std::fill(LPicture.Pixels().begin(), LPicture.Pixels().end(), uint8_t(G->SBackGroundColor));

  if (D.Width > 0 && D.Height > 0) {
    // Interlaced frames store rows in four passes: every 8th from 0, every
    // 8th from 4, every 4th from 2, every 2nd from 1.
    static constexpr int CStart[4] = {0, 4, 2, 1}, CStep[4] = {8, 8, 4, 2};
    const int LPasses = D.Interlace ? 4 : 1;
    for (int LPass = 0; LPass < LPasses; ++LPass) {
      const int LStart = D.Interlace ? CStart[LPass] : 0, LStep = D.Interlace ? CStep[LPass] : 1;
      // With interlace and a height of 10, rows are filled as 0, 8, then 4, then 2, 6, then 1, 3,
      // 5, 7, 9. Each line goes straight into row Top + Y at offset Left.
      for (int Y = LStart; Y < D.Height; Y += LStep)
        if (DGifGetLine(G, LPicture.ScanLine(D.Top + Y) + D.Left, D.Width) == GIF_ERROR)
          GifFault(GifMessage(G->Error));
    }
  }
  return LPicture;
}

namespace {

struct TGifOutput {
  std::vector<uint8_t>* Out;
};

int GifWriteFn(GifFileType* AGif, const GifByteType* AData, int ACount) {
  auto* O = static_cast<TGifOutput*>(AGif->UserData);
  try {
    // An allocation failure is caught and reported as 0 bytes written, so no exception unwinds
    // through giflib.
    O->Out->insert(O->Out->end(), AData, AData + ACount);
  } catch (...) {
    return 0;
  }
  return ACount;
}

struct TGifWriteCloser {
  void operator()(GifFileType* AGif) const {
    int LError = 0;
    EGifCloseFile(AGif, &LError);
  }
};

struct TColorMapFree {
  void operator()(ColorMapObject* AMap) const { GifFreeMapObject(AMap); }
};

}  // namespace

std::vector<uint8_t> EncodeGif(const TCvPictureView& APicture) {
  const int LBits = APicture.BitsPerPixel;
  if (LBits != 1 && LBits != 4 && LBits != 8) throw Exception("GIF pictures are written with 1, 4 or 8 bits per pixel");
  CheckPictureSize(APicture.Width, APicture.Height);
  if (APicture.Width > 65535 || APicture.Height > 65535) throw Exception("The picture is too large for a GIF file");
  if (APicture.Palette.empty() || APicture.Palette.size() > 256)
    throw Exception("The palette does not fit a GIF picture");

  // Rows as one byte per pixel, and the highest index they use.
  const size_t W = size_t(APicture.Width);
  // EGifPutLine takes one pixel per byte, so 1-bit and 4-bit rows are unpacked first, leftmost
  // pixel from the high bits.
  std::vector<GifPixelType> LPixels(W * size_t(APicture.Height));
  int LMaxIndex = 0;
  for (int32_t Y = 0; Y < APicture.Height; ++Y) {
    const uint8_t* S = APicture.ScanLine(Y);
    GifPixelType* D = LPixels.data() + size_t(Y) * W;
    for (size_t X = 0; X < W; ++X) {
      uint8_t V;
      if (LBits == 8) V = S[X];
      else if (LBits == 4) V = (X & 1) ? S[X >> 1] & 0x0F : S[X >> 1] >> 4;
      else V = (S[X >> 3] >> (7 - (X & 7))) & 1;
      D[X] = V;
      LMaxIndex = std::max<int>(LMaxIndex, V);
    }
  }
  const int LNeeded = std::max<int>(int(APicture.Palette.size()), LMaxIndex + 1);
  // The smallest power of two, at least 2, covering both the palette and the highest index. A
  // 5-entry palette using indexes up to 2 needs 5 entries, giving 3 bits and 8 entries, with the
  // last 3 black.
  int LTableBits = 1;
  while ((1 << LTableBits) < LNeeded) ++LTableBits;

  std::unique_ptr<ColorMapObject, TColorMapFree> LMap(GifMakeMapObject(1 << LTableBits, nullptr));
  if (!LMap) throw std::bad_alloc();
  for (int I = 0; I < LMap->ColorCount; ++I) {
    const TCvPictureRGB C = size_t(I) < APicture.Palette.size() ? APicture.Palette[size_t(I)] : TCvPictureRGB{};
    LMap->Colors[I] = {C.R, C.G, C.B};
  }

  std::vector<uint8_t> LOut;
  TGifOutput LOutput{&LOut};
  int LError = 0;
  std::unique_ptr<GifFileType, TGifWriteCloser> LGif(EGifOpen(&LOutput, GifWriteFn, &LError));
  if (!LGif) throw Exception("Cannot write GIF picture: " + GifMessage(LError));
  GifFileType* G = LGif.get();
  auto Check = [&](int AResult) {
    if (AResult == GIF_ERROR) throw Exception("Cannot write GIF picture: " + GifMessage(G->Error));
  };
  // The screen descriptor must come before the image descriptor and the lines. Its map is the only
  // colour table, since the image descriptor passes none.
  Check(EGifPutScreenDesc(G, APicture.Width, APicture.Height, LTableBits, 0, LMap.get()));
  Check(EGifPutImageDesc(G, 0, 0, APicture.Width, APicture.Height, false, nullptr));
  for (int32_t Y = 0; Y < APicture.Height; ++Y)
    Check(EGifPutLine(G, LPixels.data() + size_t(Y) * W, APicture.Width));
  // Closing writes the trailer; the handle is gone afterwards whatever the result.
  LError = 0;
  // release hands the handle to EGifCloseFile, so TGifWriteCloser cannot close it a second time.
  const int LClosed = EGifCloseFile(LGif.release(), &LError);
  if (LClosed == GIF_ERROR) throw Exception("Cannot write GIF picture: " + GifMessage(LError));
  return LOut;
}
