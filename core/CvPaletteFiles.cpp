/*
 * Reads palettes from text and binary palette files and from the palettes of BMP, PNG and GIF
 * pictures, and writes palettes as JASC-PAL text. LoadFromFile and LoadFromStream tell the kind by
 * the leading bytes, or an ACT file by its size, and pass the stream to one Read* reader. Each
 * reader parses into a scratch TCvPalette256 and only then calls TakeColors, which swaps the
 * colours in under one BeginUpdate/EndUpdate pair so the handler hears a single change. Malformed
 * input raises through InvalidPalette, ETooManyColors or the stream's own read errors.
 */
#include "core/CvPaletteFiles.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "core/CvExceptions.h"
#include "core/CvPalette.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "core/CvStream.h"

namespace {

[[noreturn]] void InvalidPalette() { throw Exception("Invalid palette"); }

// Any byte up to space counts as blank, tabs and control bytes included; the unsigned cast keeps
// bytes from 0x80 up from counting as blank.
bool IsPaletteBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

std::string_view TrimRight(std::string_view S) {
  while (!S.empty() && IsPaletteBlank(S.back())) S.remove_suffix(1);
  return S;
}

std::string_view Trim(std::string_view S) {
  while (!S.empty() && IsPaletteBlank(S.front())) S.remove_prefix(1);
  return TrimRight(S);
}

// A decimal integer with an optional sign and nothing else around it.
bool ParseInt(std::string_view S, int32_t& AValue) {
  // Examples: "+12" gives 12, "-7" gives -7, while "", "-", "1 2" and "12a" fail without touching
  // AValue.
  bool LNegative = false;
  if (!S.empty() && (S.front() == '+' || S.front() == '-')) {
    LNegative = S.front() == '-';
    S.remove_prefix(1);
  }
  if (S.empty()) return false;
  int64_t V = 0;
  for (char C : S) {
    if (C < '0' || C > '9') return false;
    V = V * 10 + (C - '0');
    // The limit is checked on the magnitude, so "-2147483648" fails as well as "2147483648".
    if (V > 0x7FFFFFFF) return false;
  }
  AValue = int32_t(LNegative ? -V : V);
  return true;
}

uint8_t ParseChannel(std::string_view S) {
  int32_t V = 0;
  if (!ParseInt(S, V) || V < 0 || V > 255) InvalidPalette();
  return uint8_t(V);
}

// Splits off the text before the first of ASeparators; the rest is trimmed.
// Without a separator the whole text is the head and the rest is empty.
std::string_view SplitHead(std::string_view& ARest, std::string_view ASeparators) {
  // Example with " ": "10  20 30" gives head "10" and rest "20 30", the extra spaces trimmed away.
  // A tab is not a separator here, so "10\t20" stays one head and fails to parse.
  const size_t P = ARest.find_first_of(ASeparators);
  std::string_view LHead = ARest.substr(0, P);
  ARest = P == std::string_view::npos ? std::string_view() : Trim(ARest.substr(P + 1));
  return LHead;
}

uint16_t GetLE16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }
uint32_t GetLE32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }
uint16_t GetBE16(const uint8_t* P) { return uint16_t(P[0] << 8 | P[1]); }

// Puts the colours read into the palette with one change event. Until this
// point a reader only works on its own scratch palette.
void TakeColors(TCvPalette256& ADest, const TCvPalette256& AColors) {
  // Clear and every AddColor run inside one update level, so the handler fires once, at EndUpdate.
  ADest.BeginUpdate();
  ADest.Clear();
  for (int32_t I = 0; I < AColors.Count(); ++I) ADest.AddColor(*AColors.PColors(I));
  ADest.EndUpdate();
}

using TImporter = void (*)(const TCvPicture&, std::unique_ptr<TBitmap32>&, std::unique_ptr<TCvPalette256>&,
                           std::unique_ptr<TCvPalette256>&, TCvImportParts);

// The stream's remaining bytes as a picture of that kind, and that picture's palette.
void ReadPicturePalette(TCvPalette256& ADest, TCvInputStream& AStream, TCvPicture (*ADecode)(std::span<const uint8_t>),
                        TImporter AImport) {
  // Decodes all remaining bytes as one picture and moves the stream to its end, so nothing after
  // the picture is read. Only the palette stored in the file is imported; none at all is invalid
  // and more than 256 colours raise ETooManyColors.
  const std::span<const uint8_t> LBytes = AStream.RemainingBytes();
  const TCvPicture LPicture = ADecode(LBytes);
  AStream.SetPosition(AStream.Size());
  std::unique_ptr<TBitmap32> LBitmap;
  std::unique_ptr<TCvPalette256> LFile, LUsed;
  AImport(LPicture, LBitmap, LFile, LUsed, ipFilePalette);
  if (!LFile) InvalidPalette();
  if (LFile->Count() > 256) throw ETooManyColors();
  TakeColors(ADest, *LFile);
}

}  // namespace

// JPEG is recognised only so that LoadFromStream can reject it by name instead of trying it as an
// ACT table.
TCvFileKind DetectFileKind(TCvInputStream& AStream) {
  const int64_t LStart = AStream.Position();
  uint8_t B[8];
  AStream.ReadBuffer(B, 8);
  AStream.SetPosition(LStart);
  auto Is = [&](const char* ASignature) { return std::memcmp(B, ASignature, std::strlen(ASignature)) == 0; };
  if (Is("BM")) return TCvFileKind::fkBmp;
  if (B[0] == 0xFF && B[1] == 0xD8 && B[2] == 0xFF) return TCvFileKind::fkJpeg;
  if (Is("\x89PNG")) return TCvFileKind::fkPng;
  if (Is("GIF89a") || Is("GIF87a")) return TCvFileKind::fkGif;
  if (Is("JASC-PAL")) return TCvFileKind::fkJascPal;
  if (Is("RIFF")) return TCvFileKind::fkRiff;
  // The 8-byte prefix is not enough for this signature, so 12 bytes are read from the start and
  // the position restored again; a shorter stream is simply unknown.
  if (Is("GIMP Pal")) {
    char L[12];
    const bool LWhole = AStream.Read(L, 12) == 12;
    AStream.SetPosition(LStart);
    if (LWhole && std::memcmp(L, "GIMP Palette", 12) == 0) return TCvFileKind::fkGimpPal;
  }
  return TCvFileKind::fkUnknown;
}

bool ReadPaletteLine(TCvInputStream& AStream, std::string& ALine) {
  // The line buffer starts at 100 bytes and doubles; one that fills up at
  // 1,600 bytes is taken for a file that is not text at all.
  constexpr size_t CMaxLength = 1599;
  // Leading CR and LF bytes are skipped first, which also skips empty lines. The line then ends at
  // the next CR, LF or end of stream, and the line end itself is consumed.
  ALine.clear();
  char C = 0;
  do {
    if (AStream.Read(&C, 1) != 1) return false;
  } while (C == '\r' || C == '\n');
  for (;;) {
    // A line of 1,599 bytes is returned normally; a 1,600th byte finds the buffer full and raises.
    if (ALine.size() == CMaxLength) InvalidPalette();
    ALine.push_back(C);
    if (AStream.Read(&C, 1) != 1 || C == '\r' || C == '\n') return true;
  }
}

// Example for two colours: "JASC-PAL", "0100", "2", "0 0 0", "255 255 255", each line ending in CR
// LF. SaveFileReplacing writes the whole text at once.
void TCvPalette::SaveToFile(const std::filesystem::path& AFileName) const {
  std::string S = "JASC-PAL\r\n0100\r\n" + std::to_string(GetCount()) + "\r\n";
  for (int32_t I = 0; I < GetCount(); ++I) {
    const TCvStdRGBColor C = GetStdRGB(I);
    S += std::to_string(C.R) + ' ' + std::to_string(C.G) + ' ' + std::to_string(C.B) + "\r\n";
  }
  SaveFileReplacing(AFileName, S.data(), S.size());
}

void TCvPalette256::LoadFromFile(const std::filesystem::path& AFileName) {
  SetFileName(AFileName.string());
  SetName(AFileName.filename().string());
  TCvInputStream LStream(ReadPictureFile(AFileName));
  std::string LExtension = AFileName.extension().string();
  for (char& C : LExtension)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  // An ACT table has no signature, so it is taken only for the .act extension, compared
  // case-folded, with a size of 768 bytes or 768 plus a 4-byte trailer. Any other file goes
  // through signature detection.
  if ((LStream.Size() == 768 || LStream.Size() == 772) && LExtension == ".act")
    ReadAct(LStream);
  else
    LoadFromStream(LStream, false);
}

void TCvPalette256::LoadFromStream(TCvInputStream& AStream, bool AQuiet) {
  switch (DetectFileKind(AStream)) {
    case TCvFileKind::fkBmp: ReadBmpPalette(AStream); return;
    case TCvFileKind::fkPng: ReadPngPalette(AStream); return;
    case TCvFileKind::fkGif: ReadGifPalette(AStream); return;
    case TCvFileKind::fkJascPal: ReadJascPal(AStream); return;
    case TCvFileKind::fkGimpPal: ReadGimpPal(AStream); return;
    case TCvFileKind::fkRiff: ReadRiffPal(AStream); return;
    case TCvFileKind::fkUnknown:
      // Without a recognised signature, a 768- or 772-byte remainder is still tried as ACT;
      // anything else, and JPEG, falls through to the error unless AQuiet is set, which returns
      // leaving the palette unchanged.
      if (AStream.Remaining() == 768 || AStream.Remaining() == 772) {
        ReadAct(AStream);
        return;
      }
      break;
    case TCvFileKind::fkJpeg: break;
  }
  if (!AQuiet) throw Exception("Unknown palette type");
}

void TCvPalette256::ReadAct(TCvInputStream& AStream) {
  uint8_t LTable[768];
  AStream.ReadBuffer(LTable, sizeof LTable);
  // Example: a trailer 00 10 FF FF keeps 16 colours; a trailer whose last two bytes are not FF FF,
  // or no trailer at all, keeps all 256. Duplicates are kept, so indexes match the file.
  int32_t LCount = 256;
  uint8_t LTrailer[4];
  // The trailer may name a transparent colour instead of a count; then every colour stays.
  if (AStream.Read(LTrailer, 4) == 4 && GetBE16(LTrailer) <= 256 && GetBE16(LTrailer + 2) == 0xFFFF)
    LCount = GetBE16(LTrailer);
  auto LColors = std::make_unique<TCvPalette256>();
  for (int32_t I = 0; I < LCount; ++I) LColors->AddRGB(LTable[3 * I], LTable[3 * I + 1], LTable[3 * I + 2]);
  TakeColors(*this, *LColors);
}

void TCvPalette256::ReadJascPal(TCvInputStream& AStream) {
  std::string LLine;
  // The header is two exact lines, then a colour count from 1 to 256; surrounding blanks are
  // ignored.
  if (!ReadPaletteLine(AStream, LLine) || TrimRight(LLine) != "JASC-PAL") InvalidPalette();
  if (!ReadPaletteLine(AStream, LLine) || Trim(LLine) != "0100") InvalidPalette();
  int32_t LCount = 0;
  if (!ReadPaletteLine(AStream, LLine) || !ParseInt(Trim(LLine), LCount) || LCount < 1 || LCount > 256)
    InvalidPalette();
  auto LColors = std::make_unique<TCvPalette256>();
  for (int32_t I = 0; I < LCount; ++I) {
    if (!ReadPaletteLine(AStream, LLine)) InvalidPalette();
    std::string_view LRest = Trim(LLine);
    // Each colour line holds three 0..255 values separated by spaces; a fourth value or other
    // trailing text makes the blue value fail to parse.
    const uint8_t R = ParseChannel(SplitHead(LRest, " "));
    const uint8_t G = ParseChannel(SplitHead(LRest, " "));
    const uint8_t B = ParseChannel(LRest);
    LColors->AddRGB(R, G, B);
  }
  TakeColors(*this, *LColors);
}

void TCvPalette256::ReadGimpPal(TCvInputStream& AStream) {
  std::string LLine;
  if (!ReadPaletteLine(AStream, LLine) || TrimRight(LLine) != "GIMP Palette") InvalidPalette();
  auto LColors = std::make_unique<TCvPalette256>();
  // Lines before the first '#' line, the name and column lines, are skipped unread; after it every
  // non-comment line must be a colour.
  bool LInHeader = true;  // the name and column lines, up to the first comment
  while (ReadPaletteLine(AStream, LLine)) {
    if (LLine[0] == '#') {
      LInHeader = false;
      continue;
    }
    if (LInHeader) continue;
    std::string_view LRest = Trim(LLine);
    const uint8_t R = ParseChannel(SplitHead(LRest, " "));
    const uint8_t G = ParseChannel(SplitHead(LRest, " "));
    // Blue ends at a space or tab so a colour name may follow.
    const uint8_t B = ParseChannel(SplitHead(LRest, " \t"));  // a colour name may follow
    // Repeated colours are added once, so indexes need not match the file's line order; a file
    // with no colour lines is invalid.
    LColors->IndexOfOrAddRGB(R, G, B);
  }
  if (LColors->Count() == 0) InvalidPalette();
  TakeColors(*this, *LColors);
}

void TCvPalette256::ReadRiffPal(TCvInputStream& AStream) {
  uint8_t LHeader[8];
  AStream.ReadBuffer(LHeader, 8);
  const uint32_t LSize = GetLE32(LHeader + 4);
  // The RIFF size is limited to 2,048 bytes before a buffer of that size is made.
  if (std::memcmp(LHeader, "RIFF", 4) != 0 || LSize > 2048) InvalidPalette();
  std::vector<uint8_t> LData(LSize);
  AStream.ReadBuffer(LData.data(), LSize);
  const uint8_t* D = LData.data();
  if (LSize < 4 || std::memcmp(D, "PAL ", 4) != 0) InvalidPalette();
  // Every size below is measured against the bytes actually held.
  uint32_t LPos = 4;
  uint32_t LChunkSize = 0;
  // Walks the chunks after the form type until the one named "data". Each header needs 8 bytes and
  // each chunk size must fit in what is left, so a truncated or oversized chunk raises instead of
  // reading past the buffer.
  for (;;) {
    if (LSize - LPos < 8) InvalidPalette();
    LChunkSize = GetLE32(D + LPos + 4);
    LPos += 8;
    if (LChunkSize > LSize - LPos) InvalidPalette();
    if (std::memcmp(D + LPos - 8, "data", 4) == 0) break;
    LPos += LChunkSize;
  }
  // The data chunk starts with version 0x0300 and a colour count, both little-endian, followed by
  // 4-byte entries; e.g. 16 colours need a chunk of exactly 4 * 16 + 4 = 68 bytes.
  if (LChunkSize < 5 || GetLE16(D + LPos) != 0x0300) InvalidPalette();
  const uint32_t LCount = GetLE16(D + LPos + 2);
  if (LCount < 1 || LCount > 256 || LChunkSize != 4 * LCount + 4) InvalidPalette();
  auto LColors = std::make_unique<TCvPalette256>();
  // Each entry's fourth byte is skipped, and repeated colours are added once.
  for (const uint8_t* E = D + LPos + 4; E < D + LPos + LChunkSize; E += 4) LColors->IndexOfOrAddRGB(E[0], E[1], E[2]);
  TakeColors(*this, *LColors);
}

void TCvPalette256::ReadBmpPalette(TCvInputStream& AStream) {
  ReadPicturePalette(*this, AStream, DecodeBmp, BitmapToBitmap32);
}

void TCvPalette256::ReadPngPalette(TCvInputStream& AStream) {
  ReadPicturePalette(*this, AStream, DecodePng, PngToBitmap32);
}

void TCvPalette256::ReadGifPalette(TCvInputStream& AStream) {
  ReadPicturePalette(*this, AStream, DecodeGif, GifToBitmap32);
}

// Duplicates are kept, so entry i is the picture's colour index i.
void TCvPalette256::LoadFromHPalette(const std::vector<TCvPictureRGB>& APalette) {
  if (APalette.empty() || APalette.size() > 256) InvalidPalette();
  auto LColors = std::make_unique<TCvPalette256>();
  for (const TCvPictureRGB& C : APalette) LColors->AddRGB(C.R, C.G, C.B);
  TakeColors(*this, *LColors);
}
