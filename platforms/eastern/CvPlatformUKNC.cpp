/*
 * Builds the UKNC palettes, and writes and checks the header of the paint program's PCX files.
 * BuildUKNCPalette derives a sixteen-entry table of eight full colours and their eight halves,
 * then copies the entries the mode needs. InitUKNCPcxHeader writes the fields that IsUKNCPcxHeader
 * tests, so a change to one must be matched in the other.
 */
#include "platforms/eastern/CvPlatformUKNC.h"

namespace CvPlatformUKNC {

namespace {

// Stores the word little-endian: the low byte goes at AOffset and the high byte at AOffset + 1.
void PutUKNCWord(TCvUKNCPcxHeader& AHeader, size_t AOffset, uint16_t AValue) {
  AHeader[AOffset] = uint8_t(AValue & 0xFF);
  AHeader[AOffset + 1] = uint8_t(AValue >> 8);
}

}  // namespace

void BuildUKNCPalette(TCvPalette256& APalette, bool ASixteen, TCvPaletteMode AMode) {
  TCvPalette256 all;
  all.FillGRB111();
  // Entries 8 to 15 become entries 0 to 7 with each linear channel halved, so entry 15 is the half
  // white that the gray mode adds.
  for (int32_t i = 0; i < 8; ++i) {
    const TCvLinRGBColor c = all.GetLinRGB(i);
    all.AddLinRGB({c.R / 2, c.G / 2, c.B / 2});
  }
  APalette.Clear();
  switch (AMode) {
    case TCvPaletteMode::pmBlackWhite:
      APalette.AddStdRGB(all.GetStdRGB(0));
      APalette.AddStdRGB(all.GetStdRGB(7));
      break;
    case TCvPaletteMode::pmGray:
      APalette.AddStdRGB(all.GetStdRGB(0));
      APalette.AddStdRGB(all.GetStdRGB(7));
      if (ASixteen) APalette.AddStdRGB(all.GetStdRGB(15));
      APalette.SortByLuminance(0);
      break;
    default:
      for (int32_t i = 0; i < (ASixteen ? 16 : 8); ++i) APalette.AddStdRGB(all.GetStdRGB(i));
      break;
  }
}

void InitUKNCPcxHeader(TCvUKNCPcxHeader& AHeader, int32_t AWidth, int32_t AHeight) {
  // Zeroing leaves xmin and ymin (offsets 4 and 6) at 0, so the word at 66 matches what
  // IsUKNCPcxHeader expects: for a width of 640, (640 + 7) / 8 = 80 and (639 - 0 + 8) / 8 = 80.
  AHeader.fill(0);
  AHeader[0] = 10;
  AHeader[1] = 3;
  AHeader[2] = 1;
  AHeader[3] = 1;
  PutUKNCWord(AHeader, 8, uint16_t(AWidth - 1));
  PutUKNCWord(AHeader, 10, uint16_t(AHeight - 1));
  PutUKNCWord(AHeader, 12, UKNCMaxWidth);
  PutUKNCWord(AHeader, 14, UKNCMaxHeight);
  // Index bits blue, green, red: the program swaps red and green on reading.
  for (int32_t i = 0; i < 8; ++i) {
    AHeader[size_t(16 + 3 * i)] = (i & 4) ? 0xFF : 0;
    AHeader[size_t(16 + 3 * i + 1)] = (i & 2) ? 0xFF : 0;
    AHeader[size_t(16 + 3 * i + 2)] = (i & 1) ? 0xFF : 0;
  }
  AHeader[64] = 70;
  AHeader[65] = 3;
  PutUKNCWord(AHeader, 66, uint16_t((AWidth + 7) / 8));
  PutUKNCWord(AHeader, 68, 2);
  PutUKNCWord(AHeader, 70, 0x3210);
  PutUKNCWord(AHeader, 72, 0x7654);
}

bool IsUKNCPcxHeader(const TCvByteView& AData) {
  // The size test runs first, so every byte and Word read below stays inside the data.
  if (!AData.Has(0, UKNCPcxHeaderSize)) return false;
  const int32_t xmin = AData.Word(4), ymin = AData.Word(6), xmax = AData.Word(8), ymax = AData.Word(10);
  return AData[0] == 10 && AData[1] == 3 && AData[2] == 1 && AData[3] == 1 && xmin < UKNCMaxWidth &&
         ymin < UKNCMaxHeight && xmax < UKNCMaxWidth && xmax >= xmin && ymax < UKNCMaxHeight && ymax >= ymin &&
         AData.Word(12) == UKNCMaxWidth && AData.Word(14) == UKNCMaxHeight && AData[64] == 70 && AData[65] == 3 &&
         AData.Word(66) == (xmax - xmin + 8) / 8 && AData.Word(68) == 2;
}

}  // namespace CvPlatformUKNC
