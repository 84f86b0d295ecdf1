/*
 * Reads the RGB8, RGBN, PBM, ANIM and DEEP/TVPP IFF forms. Each Detect walks the chunks, refuses a
 * duplicate or invalid header chunk, requires the chunks the picture needs, and checks that the
 * body can fill the picture before returning content, exact-size and, for ".iff", extension
 * evidence. Each constructor walks the chunks again, keeps what it needs, repeats the checks and
 * raises truncated data where they fail, then sets size, bits, texts, suffix and pixel aspect.
 * Load turns the body into a bitmap: run-coded units for RGB8 and RGBN, even-padded chunky rows
 * for PBM, and interleaved 8-bit elements for DEEP. ANIM hands its first frame to the ILBM reader.
 */
#include "platforms/amiga-atari/CvOpenPlatformAmigaIFF.h"

#include <algorithm>
#include <string>

#include "platforms/amiga-atari/CvPlatformAmiga.h"

namespace CvOpenPlatformAmiga {

using CvPlatformAmiga::IFFId;

namespace {

TCvDetectResult IFFResult(const TCvLoadSource& ASource) {
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".iff") result |= TCvDetectFlag::Extension;
  return result;
}

// The bytes a ByteRun1 chunk unpacks to, counted up to ALimit.
int64_t UnpackedSize(const TCvByteView& AChunk, int64_t ALimit) {
  TCvByteRun1Reader reader;
  reader.Init(AChunk);
  int64_t count = 0;
  uint8_t value = 0;
  while (count < ALimit && reader.ReadByte(value)) ++count;
  return count;
}

// What a run-coded body can cover: an RGB8 unit of four bytes at most 127
// pixels, an RGBN unit with its count byte and count word five bytes at
// most 65536.
TCvPictureFill RunCodedFill(const TCvByteView& ABmhd, int64_t ABodyBytes, int32_t ABits) {
  const int64_t width = ABmhd.WordBE(8), height = ABmhd.WordBE(10);
  // The body is rounded down to whole 4-byte units: a 10-byte body counts as 8, two units covering
  // at most 254 pixels.
  if (ABits == 24) return {width, height, 4 * width * height, ABodyBytes / 4 * 4, 127};
  return {width, height, 5 * width * height, ABodyBytes, 65536};
}

}  // namespace

// ---------------------------------------------------------------------------
// RGB8 and RGBN

TCvDetectResult TCvAmigaRunCodedEngine::DetectForm(TCvLoadSource& ASource, uint32_t AFormType, int32_t ABits,
                                                   bool (*ABMHDTest)(const TCvByteView&)) {
  const TCvByteView file = ASource.Bytes();
  // A FORM needs more than its 12-byte header to hold any chunk.
  if (file.Size() <= 12 || !CvPlatformAmiga::IsIFFForm(file, AFormType)) return {};
  TCvByteView bmhd, camg, body, chunk;
  TCvIFFChunkWalker walker;
  walker.Init(file);
  while (walker.Next(chunk)) {
    const uint32_t id = ChunkId(chunk);
    if (id == IFFId("BMHD")) {
      // A second BMHD, or one the form's test refuses, rejects the file. Chunks not named here are
      // ignored.
      if (!bmhd.Empty() || !ABMHDTest(chunk)) return {};
      bmhd = chunk;
    } else if (id == IFFId("CAMG")) {
      if (!camg.Empty() || !CvPlatformAmiga::IsValidCAMGChunk(chunk)) return {};
      camg = chunk;
    } else if (id == IFFId("BODY")) {
      if (!body.Empty()) return {};
      body = chunk;
    }
  }
  // CAMG is optional; BMHD and BODY are required.
  if (bmhd.Empty() || body.Empty()) return {};
  if (!IsPictureFillable(RunCodedFill(bmhd, ChunkData(body).Size(), ABits))) return {};
  return IFFResult(ASource);
}

TCvAmigaRunCodedEngine::TCvAmigaRunCodedEngine(TCvLoadSource& ASource, int32_t ABits,
                                               bool (*ABMHDTest)(const TCvByteView&))
    : TCvAmigaIFFEngine(ASource) {
  TCvIFFChunkWalker walker;
  walker.Init(ASource.Bytes());
  TCvByteView chunk;
  while (walker.Next(chunk)) {
    const uint32_t id = ChunkId(chunk);
    // A repeated chunk would leave the last one here, but detection refuses repeats.
    if (id == IFFId("BMHD")) FBmhd = chunk;
    else if (id == IFFId("CAMG")) FCamg = chunk;
    else if (id == IFFId("AUTH")) FAuth = chunk;
    else if (id == IFFId("ANNO")) FAnno = chunk;
    else if (id == IFFId("BODY")) FBody = chunk;
  }
  // What detection proved of the file; a reader made without it fails clearly.
  if (FBmhd.Empty() || !ABMHDTest(FBmhd) || FBody.Empty()) RaiseTruncatedData();
  // An invalid CAMG is dropped here rather than refusing the file, so the display mode falls back
  // to none.
  if (!FCamg.Empty() && !CvPlatformAmiga::IsValidCAMGChunk(FCamg)) FCamg = TCvByteView();
  CheckPictureFillable(RunCodedFill(FBmhd, ChunkData(FBody).Size(), ABits));

  FWidth = BmhdWidth();
  FHeight = BmhdHeight();
  // A one-line laced picture keeps its line.
  if (IsLaced() && (FHeight & 1) && FHeight > 1) --FHeight;
  FBits = ABits;
  LoadTextChunks();
  MakeInfoText();
  FPlatformName = "Amiga";
  FSuffix = GetDisplayText() + " image";
  FDefaultExtension = ".iff";
  // Page width and height are BMHD words 24 and 26, and the aspect bytes are 22 and 23.
  ChooseAspect(GetDisplayMode(), FBmhd.WordBE(24), FBmhd.WordBE(26), FBmhd.Byte(22), FBmhd.Byte(23));
}

TCvAmigaRGB8Engine::TCvAmigaRGB8Engine(TCvLoadSource& ASource)
    : TCvAmigaRunCodedEngine(ASource, 24, CvPlatformAmiga::IsValidRGB8BMHD) {}

TCvDetectResult TCvAmigaRGB8Engine::Detect(TCvLoadSource& ASource) {
  return DetectForm(ASource, IFFId("RGB8"), 24, CvPlatformAmiga::IsValidRGB8BMHD);
}

std::unique_ptr<TCvBitmap> TCvAmigaRGB8Engine::Load() {
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  TCvByteView body = ChunkData(FBody);
  int32_t count = 0;
  int32_t color = 0;
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      // Runs carry across line ends, since the count is not reset per row.
      if (count == 0) {
        // A body that ends early, or a zero count, leaves the remaining pixels as the bitmap was
        // made.
        if (body.Size() < 4) return bitmap;
        const uint8_t* unit = body.TakeFront(4).Data();
        // Bit 7 of the count byte is the genlock bit.
        count = unit[3] & 0x7F;
        if (count == 0) return bitmap;
        // Bytes 0 to 2 are red, green and blue, packed as $RRGGBB.
        color = (unit[0] << 16) | (unit[1] << 8) | unit[2];
      }
      bitmap->SetPixel(x, y, color);
      --count;
    }
  return bitmap;
}

TCvAmigaRGBNEngine::TCvAmigaRGBNEngine(TCvLoadSource& ASource)
    : TCvAmigaRunCodedEngine(ASource, 12, CvPlatformAmiga::IsValidRGBNBMHD) {}

TCvDetectResult TCvAmigaRGBNEngine::Detect(TCvLoadSource& ASource) {
  return DetectForm(ASource, IFFId("RGBN"), 12, CvPlatformAmiga::IsValidRGBNBMHD);
}

std::unique_ptr<TCvBitmap> TCvAmigaRGBNEngine::Load() {
  const TCvPaletteRGB& rgb444 = GetRgb444();
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  TCvByteView body = ChunkData(FBody);
  int32_t count = 0;
  int32_t color = 0;
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      if (count == 0) {
        if (body.Size() < 2) return bitmap;
        const uint16_t unit = body.WordBE(0);
        body.Skip(2);
        // The top 12 bits are 4-bit red, green and blue. For unit $F0A3, the index is 15*256 +
        // 0*16 + 10 = 3850 and the count is 3.
        const TCvStdRGBColor c = rgb444.GetStdRGB((unit >> 12) * 256 + ((unit >> 8) & 15) * 16 + ((unit >> 4) & 15));
        color = (c.R << 16) | (c.G << 8) | c.B;
        // Bit 3 is the genlock bit.
        count = unit & 7;
        // A zero count takes the next byte as the count, a zero byte takes the next word, and a
        // zero word means 65536.
        if (count == 0) {
          if (body.Empty()) return bitmap;
          count = body.TakeByte();
          if (count == 0) {
            if (body.Size() < 2) return bitmap;
            count = body.WordBE(0);
            body.Skip(2);
            if (count == 0) count = 65536;
          }
        }
      }
      bitmap->SetPixel(x, y, color);
      --count;
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// PBM

TCvDetectResult TCvAmigaPBMEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  if (file.Size() <= 12 || !CvPlatformAmiga::IsIFFForm(file, IFFId("PBM "))) return {};
  TCvByteView bmhd, camg, cmap, body, chunk;
  TCvIFFChunkWalker walker;
  walker.Init(file);
  while (walker.Next(chunk)) {
    const uint32_t id = ChunkId(chunk);
    if (id == IFFId("BMHD")) {
      // Same rules as DetectForm, with CMAP also refused when repeated or invalid.
      if (!bmhd.Empty() || !CvPlatformAmiga::IsValidPBMBMHD(chunk)) return {};
      bmhd = chunk;
    } else if (id == IFFId("CAMG")) {
      if (!camg.Empty() || !CvPlatformAmiga::IsValidCAMGChunk(chunk)) return {};
      camg = chunk;
    } else if (id == IFFId("CMAP")) {
      if (!cmap.Empty() || !CvPlatformAmiga::IsValidCMAPChunk(chunk)) return {};
      cmap = chunk;
    } else if (id == IFFId("BODY")) {
      if (!body.Empty()) return {};
      body = chunk;
    }
  }
  if (bmhd.Empty() || body.Empty()) return {};
  const int64_t width = bmhd.WordBE(8);
  // Rows are padded to an even width: width 319 stores 320 bytes per row.
  const int64_t needed = (width + (width & 1)) * bmhd.WordBE(10);
  // For ByteRun1 the unpacked bytes are counted up to what is needed; otherwise the chunk length
  // is taken as stored.
  const int64_t available = bmhd.Byte(18) == 1 ? UnpackedSize(body, needed) : int64_t(ChunkLength(body));
  if (available < needed) return {};
  return IFFResult(ASource);
}

TCvAmigaPBMEngine::TCvAmigaPBMEngine(TCvLoadSource& ASource) : TCvAmigaIFFEngine(ASource) {
  // Records whether a refused CRNG has stopped further CRNG chunks from being kept.
  bool crngClosed = false;
  TCvIFFChunkWalker walker;
  walker.Init(ASource.Bytes());
  TCvByteView chunk;
  while (walker.Next(chunk)) {
    const uint32_t id = ChunkId(chunk);
    if (id == IFFId("BMHD")) FBmhd = chunk;
    else if (id == IFFId("CAMG")) FCamg = chunk;
    else if (id == IFFId("AUTH")) FAuth = chunk;
    else if (id == IFFId("ANNO")) FAnno = chunk;
    else if (id == IFFId("CMAP")) FCmap = chunk;
    else if (id == IFFId("BODY")) FBody = chunk;
    else TakeCycleChunk(id, chunk, crngClosed);
  }
  if (FBmhd.Empty() || !CvPlatformAmiga::IsValidPBMBMHD(FBmhd) || FBody.Empty()) RaiseTruncatedData();
  DropInvalidCamgAndCmap();

  FWidth = BmhdWidth();
  FHeight = BmhdHeight();
  // Guards the unpacking against a body too short for the picture.
  CheckBodyFillable(true);
  FBits = 8;
  LoadTextChunks();
  MakeInfoText();
  AddColorCycles();
  FPlatformName = "Amiga";
  FSuffix = GetDisplayText() + " image";
  FDefaultExtension = ".iff";
  ChooseAspect(GetDisplayMode(), FBmhd.WordBE(24), FBmhd.WordBE(26), FBmhd.Byte(22), FBmhd.Byte(23));
}

std::unique_ptr<TCvBitmap> TCvAmigaPBMEngine::Load() {
  // The unpacked size is that of an 8-plane ILBM, never less than the rows need.
  if (!FBodyData) DecodeBody();
  // Without CMAP, the picture gets a grey ramp where index i is grey level i.
  if (!FCmap.Empty()) {
    LoadCMAP(0, false);
  } else {
    FPalette->Clear();
    for (int32_t i = 0; i < 256; ++i) FPalette->AddRGB(uint8_t(i), uint8_t(i), uint8_t(i));
  }
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  // The same even stride that detection counted with.
  const int64_t stride = FWidth + (FWidth & 1);
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = FBodyData + y * stride;
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, row[x]);
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// ANIM

namespace {

// The first chunk of an ANIM FORM (the first frame's FORM), or an empty view.
TCvByteView FirstFrame(const TCvLoadSource& ASource) {
  // The ANIM FORM's first chunk, header included, is the first frame's FORM, so it can be read as
  // an IFF file of its own.
  const TCvByteView file = ASource.Bytes();
  if (file.Size() <= 12 || !CvPlatformAmiga::IsIFFForm(file, IFFId("ANIM"))) return {};
  TCvIFFChunkWalker walker;
  walker.Init(file);
  TCvByteView chunk;
  return walker.Next(chunk) ? chunk : TCvByteView();
}

}  // namespace

TCvDetectResult TCvAmigaANIMEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView frame = FirstFrame(ASource);
  if (frame.Empty()) return {};
  // Named as the file, so that the frame's extension evidence is the file's.
  TCvMemoryLoadSource inner(ASource.Name(), frame.Data(), int32_t(frame.Size()));
  // An ANIM is claimed exactly when the ILBM reader claims its first frame.
  return TCvAmigaILBMEngine::Detect(inner);
}

TCvAmigaANIMEngine::TCvAmigaANIMEngine(TCvLoadSource& ASource) : TCvSourceEngineWithSubEngine(ASource) {
  const TCvByteView frame = FirstFrame(ASource);
  if (frame.Empty()) RaiseTruncatedData();
  // The inner source is owned by this engine and is made before the ILBM reader that reads from
  // it.
  FInnerSource = std::make_unique<TCvMemoryLoadSource>(ASource.Name(), frame.Data(), int32_t(frame.Size()));
  FInnerEngine = SourceEngineClass<TCvAmigaILBMEngine>("TCvAmigaILBMEngine").Create(*FInnerSource);
}

// ---------------------------------------------------------------------------
// DEEP and TVPP

namespace {

// A plain body shows the lines present and leaves the rest black, so it must
// reach the last line; ByteRun1 repeats a byte at most 128 times for two, and
// a TVDC byte of a repeat code and its count covers at most 16 elements.
TCvPictureFill DeepFill(const TCvByteView& ADloc, const TCvByteView& ADgbl, const TCvByteView& ADpel,
                        const TCvByteView& ADbod) {
  const int64_t width = ADloc.WordBE(8), height = ADloc.WordBE(10);
  // Example: 320 pixels of 3 elements make 960-byte lines.
  const int64_t line = width * CvPlatformAmiga::GetDPELElementCount(ADpel);
  const int64_t present = ADbod.Empty() ? 0 : ChunkData(ADbod).Size();
  switch (ADgbl.WordBE(12)) {
    case 1: return {width, height, line * height, present, 64};
    case 5: return {width, height, line * height, present, 16};
    // A plain body must reach one byte into the last line: 960 * 199 + 1 = 191041 bytes for 200
    // lines.
    default: return {width, height, line * (height - 1) + 1, present};
  }
}

}  // namespace

TCvDetectResult TCvAmigaDEEPEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  if (file.Size() <= 12 ||
      (!CvPlatformAmiga::IsIFFForm(file, IFFId("DEEP")) && !CvPlatformAmiga::IsIFFForm(file, IFFId("TVPP"))))
    return {};
  TCvByteView tvdc, dloc, dgbl, dpel, dbod, chunk;
  TCvIFFChunkWalker walker;
  walker.Init(file);
  while (walker.Next(chunk)) {
    const uint32_t id = ChunkId(chunk);
    if (id == IFFId("TVDC")) {
      // A second TVDC is refused, but after the first DBOD any later ones are ignored.
      if (!tvdc.Empty()) return {};
      tvdc = chunk;
    } else if (id == IFFId("DLOC")) {
      if (!dloc.Empty() || !CvPlatformAmiga::IsValidDLOCChunk(chunk)) return {};
      dloc = chunk;
    } else if (id == IFFId("DGBL")) {
      if (!dgbl.Empty() || !CvPlatformAmiga::IsValidDGBLChunk(chunk)) return {};
      dgbl = chunk;
    } else if (id == IFFId("DPEL")) {
      if (!dpel.Empty() || !CvPlatformAmiga::IsValidDPELChunk(chunk)) return {};
      dpel = chunk;
    } else if (id == IFFId("DBOD") && dbod.Empty()) {
      dbod = chunk;
    }
  }
  // DBOD is optional; without it the picture is black.
  if (dgbl.Empty() || dpel.Empty() || dloc.Empty()) return {};
  // Compression 5 unpacks through the TVDC table, so that chunk must be present and valid.
  if (dgbl.WordBE(12) == 5 && (tvdc.Empty() || !CvPlatformAmiga::IsValidTVDCChunk(tvdc))) return {};
  if (!IsPictureFillable(DeepFill(dloc, dgbl, dpel, dbod))) return {};
  return IFFResult(ASource);
}

TCvAmigaDEEPEngine::TCvAmigaDEEPEngine(TCvLoadSource& ASource) : TCvAmigaIFFEngine(ASource) {
  TCvIFFChunkWalker walker;
  walker.Init(ASource.Bytes());
  TCvByteView chunk;
  while (walker.Next(chunk)) {
    const uint32_t id = ChunkId(chunk);
    if (id == IFFId("TVDC")) FTvdc = chunk;
    else if (id == IFFId("DLOC")) FDloc = chunk;
    else if (id == IFFId("AUTH")) FAuth = chunk;
    else if (id == IFFId("DGBL")) FDgbl = chunk;
    else if (id == IFFId("DPEL")) FDpel = chunk;
    else if (id == IFFId("ANNO")) FAnno = chunk;
    else if (id == IFFId("DBOD") && FDbod.Empty()) FDbod = chunk;
  }
  // What detection proved of the file; a reader made without it fails clearly.
  if (FDloc.Empty() || !CvPlatformAmiga::IsValidDLOCChunk(FDloc) || FDgbl.Empty() ||
      !CvPlatformAmiga::IsValidDGBLChunk(FDgbl) || FDpel.Empty() || !CvPlatformAmiga::IsValidDPELChunk(FDpel))
    RaiseTruncatedData();
  if (Compression() == 5 && (FTvdc.Empty() || !CvPlatformAmiga::IsValidTVDCChunk(FTvdc))) RaiseTruncatedData();
  CheckPictureFillable(DeepFill(FDloc, FDgbl, FDpel, FDbod));

  LoadTextChunks();
  MakeInfoText();
  FWidth = FDloc.WordBE(8);
  FHeight = FDloc.WordBE(10);
  const int32_t elements = ElementCount();
  // The bit depth shown is that of the last element.
  FBits = CvPlatformAmiga::GetDPELElementDepth(FDpel, elements - 1);
  std::string types;
  // The element types are written as digits in order, for example "123" for types 1, 2 and 3, and
  // added to the details after a space.
  for (int32_t e = 0; e < elements; ++e) types += std::to_string(CvPlatformAmiga::GetDPELElementType(FDpel, e));
  if (!FDetails.empty()) FDetails += ' ';
  FDetails += types;
  FPlatformName = "Amiga";
  // No display mode is taken from these forms: the suffix is the bare " image".
  FSuffix = GetDisplayText() + " image";
  FDefaultExtension = ".iff";
  // No display mode is given. DGBL supplies the page size (words 8 and 10) and the aspect bytes
  // (14 and 15).
  ChooseAspect(-1, FDgbl.WordBE(8), FDgbl.WordBE(10), FDgbl.Byte(14), FDgbl.Byte(15));
}

int32_t TCvAmigaDEEPEngine::ElementCount() const { return int32_t(CvPlatformAmiga::GetDPELElementCount(FDpel)); }

void TCvAmigaDEEPEngine::DecodeDeepBody() {
  const int64_t size = int64_t(FWidth) * FHeight * ElementCount();
  const TCvByteView body = FDbod.Empty() ? TCvByteView() : ChunkData(FDbod);
  switch (Compression()) {
    case 0:
      // A one-byte buffer with size 0 keeps the data pointer set, so Load stops before the first
      // pixel.
      if (body.Empty()) {
        // Without a body the picture stays black.
        FBodyBuffer.assign(1, 0);
        FBodyData = FBodyBuffer.data();
        FBodySize = 0;
      } else {
        // A plain body is read in place, and FBodySize limits Load to its bytes.
        FBodyData = body.Data();
        FBodySize = body.Size();
      }
      break;
    case 1: {
      // A zero-filled buffer of the full size, so a short ByteRun1 stream leaves zeros.
      FBodyBuffer.assign(size_t(size), 0);
      FBodyData = FBodyBuffer.data();
      FBodySize = size;
      if (body.Empty()) break;
      TCvByteRun1Reader reader;
      reader.Init(FDbod);
      uint8_t value = 0;
      for (int64_t i = 0; i < size && reader.ReadByte(value); ++i) FBodyBuffer[size_t(i)] = value;
      break;
    }
    case 5:
      DecodeTVDC();
      break;
    default:
      RaiseInternalError();
  }
}

void TCvAmigaDEEPEngine::DecodeTVDC() {
  const int32_t elements = ElementCount();
  const int64_t lineBytes = int64_t(FWidth) * elements;
  FBodyBuffer.assign(size_t(lineBytes * FHeight), 0);
  FBodyData = FBodyBuffer.data();
  FBodySize = int64_t(FBodyBuffer.size());
  int32_t table[16];
  // The 16 table words start the TVDC data, behind the chunk's 8-byte header.
  for (int32_t v = 0; v < 16; ++v) table[v] = FTvdc.WordBE(8 + 2 * v);
  const TCvByteView data = FDbod.Empty() ? TCvByteView() : ChunkData(FDbod);
  const int64_t nibbles = data.Size() * 2;
  int64_t next = 0;
  // Nibbles are read high half first, across the whole body.
  const auto readNibble = [&](int32_t& AValue) {
    if (next >= nibbles) return false;
    const uint8_t byte = data.Byte(next / 2);
    AValue = (next & 1) ? byte & 15 : byte >> 4;
    ++next;
    return true;
  };
  // Each element of each line is its own delta run starting from 0. Values are written
  // interleaved: element e of pixel x goes to y*lineBytes + x*elements + e.
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t e = 0; e < elements; ++e) {
      // Every element row starts on a byte.
      next += next & 1;
      uint8_t sum = 0;
      int32_t repeat = 0;
      uint8_t* out = FBodyBuffer.data() + y * lineBytes + e;
      for (int32_t x = 0; x < FWidth; ++x, out += elements) {
        if (repeat > 0) {
          --repeat;
        } else {
          int32_t v = 0;
          // A body that runs out leaves the rest zero.
          if (!readNibble(v)) return;
          const int32_t word = table[v];
          // A word with a non-zero low byte adds that byte to the running sum. A zero word reads a
          // repeat count nibble: a count of 3 gives this pixel and 3 more the same sum. Any other
          // word keeps the sum for this pixel only.
          if (word & 0xFF)
            sum = uint8_t(sum + word);
          else if (word == 0 && !readNibble(repeat))
            return;
        }
        *out = sum;
      }
    }
}

std::unique_ptr<TCvBitmap> TCvAmigaDEEPEngine::Load() {
  if (!FBodyData) DecodeDeepBody();
  const int32_t elements = ElementCount();
  std::vector<uint16_t> types(static_cast<size_t>(elements));
  for (int32_t e = 0; e < elements; ++e) {
    // Only elements of 8 bits are drawn.
    if (CvPlatformAmiga::GetDPELElementDepth(FDpel, e) != 8) RaiseInternalError();
    types[size_t(e)] = CvPlatformAmiga::GetDPELElementType(FDpel, e);
  }
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  int64_t position = 0;
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      int32_t rgb[3] = {0, 0, 0};
      for (const uint16_t type : types) {
        // A short body leaves the remaining pixels as the bitmap was made.
        if (position >= FBodySize) return bitmap;
        const uint8_t value = FBodyData[position++];
        // Type 4 is alpha; other types carry nothing shown.
        if (type >= 1 && type <= 3) rgb[type - 1] = value;
      }
      // Elements of types 1, 2 and 3 fill red, green and blue, packed as $RRGGBB; missing ones
      // stay 0.
      bitmap->SetPixel(x, y, (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]);
    }
  return bitmap;
}

}  // namespace CvOpenPlatformAmiga
