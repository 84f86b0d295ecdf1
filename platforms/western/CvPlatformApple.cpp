/*
 * Turns the Apple II colour tables into palettes and compresses byte strings into PackBytes form.
 * The palette builders clear the target, pick a table row through TableOf and unpack $RRGGBB words
 * with ColorOf. PackBytes looks from the end for one repeated four-byte pattern, recurses on the
 * bytes before it and hands the rest down a chain: PackQuadRuns takes runs of four or more equal
 * bytes, PackTripleRuns runs of three or more, and PackLiterals whatever is left.
 */
#include "platforms/western/CvPlatformApple.h"

#include <array>
#include <cstring>

#include "core/CvExceptions.h"

namespace CvPlatformApple {

namespace {

using TAppleIITable = std::array<uint32_t, AppleIIColorCount>;

// The ten kinds are taken to be consecutive enum values from FirstKind to LastKind, one per table
// row.
constexpr TCvPaletteType FirstKind = TCvPaletteType::ptAppleIIKegs32;
constexpr TCvPaletteType LastKind = TCvPaletteType::ptAppleIIQuorvane;

// $RRGGBB by colour number, one table per kind from Kegs32 to Quorvane.
constexpr std::array<TAppleIITable, 10> AppleIITables = {{
    {0x000000, 0xDD0033, 0x000099, 0xDD00DD, 0x007700, 0x555555, 0x2222FF, 0x66AAFF, 0x885522, 0xFF6600, 0xAAAAAA,
     0xFF9988, 0x00DD00, 0xFFFF00, 0x00FF99, 0xFFFFFF},
    {0x000000, 0xDD0033, 0x000099, 0xDD22DD, 0x007722, 0x555555, 0x2222FF, 0x66AAFF, 0x885500, 0xFF6600, 0xAAAAAA,
     0xFF9988, 0x11DD00, 0xFFFF00, 0x44FF99, 0xFFFFFF},
    {0x000000, 0xD00030, 0x000080, 0xFF00FF, 0x008000, 0x808080, 0x0000FF, 0x60A0FF, 0x805000, 0xFF8000, 0xC0C0C0,
     0xFF9080, 0x00FF00, 0xFFFF00, 0x40FF90, 0xFFFFFF},
    {0x000000, 0x9D0966, 0x2A2AE5, 0xC734FF, 0x00761A, 0x808080, 0x0DA1FF, 0xAAAAFF, 0x555500, 0xF25E00, 0xC0C0C0,
     0xFF89E5, 0x38CB00, 0xD5D51A, 0x62F699, 0xFFFFFF},
    {0x000000, 0x722640, 0x40337F, 0xE434FE, 0x0E5940, 0x808080, 0x1B9AFE, 0xBFB3FF, 0x404C00, 0xE46501, 0x808080,
     0xF1A6BF, 0x1BCB01, 0xBFCC80, 0x8DD9BF, 0xFFFFFF},
    {0x000000, 0x940C7D, 0x2036D4, 0xBC37FF, 0x336F00, 0x7E7E7E, 0x07A8E1, 0x9EACFF, 0x634D00, 0xF9561D, 0x7E7E7E,
     0xFF81EC, 0x43C800, 0xDDCE17, 0x5DF885, 0xFFFFFF},
    {0x000000, 0xAD1828, 0x551BE1, 0xE82CF8, 0x017363, 0x7E827F, 0x3485FC, 0xD195FF, 0x336F00, 0xD08101, 0x7F7E77,
     0xFE93A3, 0x1DD609, 0xAEEA22, 0x5BEBD9, 0xFFFFFF},
    {0x000000, 0xDD0033, 0x000099, 0xDD00DD, 0x007700, 0x555555, 0x2222FF, 0x66AAFF, 0x885522, 0xFF6600, 0xAAAAAA,
     0xFF9988, 0x00DD00, 0xFFFF00, 0x00FF99, 0xFFFFFF},
    {0x000000, 0xB1005D, 0x2029FF, 0xD229FF, 0x007F22, 0x7F7F7F, 0x00A8FF, 0xA0A8FF, 0x5E5600, 0xFF5600, 0x7F7F7F,
     0xFF7FDC, 0x2CD500, 0xDED500, 0x4DFFA1, 0xFFFFFF},
    {0x000000, 0xE31E60, 0x604EBD, 0xFF44FD, 0x00A360, 0x9C9C9C, 0x14CFFD, 0xD0C3FF, 0x607203, 0xFF6A3C, 0x9C9C9C,
     0xFFA0D0, 0x14F53C, 0xD0DD8D, 0x72FFD0, 0xFFFFFF},
}};

// The kind's table; raises the system error 87 for another kind.
const TAppleIITable& TableOf(TCvPaletteType AType) {
  if (AType < FirstKind || AType > LastKind) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  return AppleIITables[size_t(uint8_t(AType) - uint8_t(FirstKind))];
}

TCvStdRGBColor ColorOf(const TAppleIITable& ATable, int32_t AIndex) {
  const uint32_t v = ATable[size_t(AIndex)];
  // E.g. 0xDD0033 splits into red 0xDD, green 0x00 and blue 0x33.
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// --- PackBytes, in the order its parts hand bytes on ---

void PackLiterals(std::vector<uint8_t>& AOut, const uint8_t* AData, size_t ALength) {
  while (ALength > 0) {
    // At most 64 bytes per flag, whose low six bits hold n - 1: 100 bytes give flag 63 with 64
    // bytes, then flag 35 with 36.
    const size_t n = ALength < 64 ? ALength : 64;
    AOut.push_back(uint8_t(n - 1));
    AOut.insert(AOut.end(), AData, AData + n);
    AData += n;
    ALength -= n;
  }
}

// Length of the run of bytes equal to AData[AStart] from AStart on.
size_t RunLength(const uint8_t* AData, size_t ALength, size_t AStart) {
  size_t end = AStart + 1;
  while (end < ALength && AData[end] == AData[AStart]) ++end;
  return end - AStart;
}

// First position from which AMinimum equal bytes start; ALength when none.
size_t FindRun(const uint8_t* AData, size_t ALength, size_t AMinimum) {
  // Returns the first such position, so any shorter run before it is left to the literal path.
  for (size_t i = 0; i + AMinimum <= ALength; ++i) {
    size_t k = 1;
    while (k < AMinimum && AData[i + k] == AData[i]) ++k;
    if (k == AMinimum) return i;
  }
  return ALength;
}

void PackTripleRuns(std::vector<uint8_t>& AOut, const uint8_t* AData, size_t ALength) {
  while (ALength > 0) {
    const size_t i = FindRun(AData, ALength, 3);
    if (i == ALength) {
      PackLiterals(AOut, AData, ALength);
      return;
    }
    const size_t r = RunLength(AData, ALength, i);
    // PackQuadRuns hands on at most 64 bytes of a long run and no stretch with four equal bytes
    // otherwise, so this limit holds.
    if (r > 64) RaiseInternalError();
    PackLiterals(AOut, AData, i);
    // A run of 5 becomes flag 0x44 followed by the byte.
    AOut.push_back(uint8_t(0x40 + (r - 1)));
    AOut.push_back(AData[i]);
    AData += i + r;
    ALength -= i + r;
  }
}

void PackQuadRuns(std::vector<uint8_t>& AOut, const uint8_t* AData, size_t ALength) {
  while (ALength > 0) {
    const size_t i = FindRun(AData, ALength, 4);
    if (i == ALength) {
      PackTripleRuns(AOut, AData, ALength);
      return;
    }
    const size_t r = RunLength(AData, ALength, i);
    // What a chunk of whole fours cannot take goes before it, as literals
    // or a short run.
    size_t s = r % 256;
    // Worked cases: r = 300 puts s = 44 in front and leaves one 256-byte chunk; r = 130 gives s =
    // 130, too many, so s = 130 % 4 = 2 and one chunk of 128. Keeping s within 64 keeps
    // PackTripleRuns under its limit.
    if (s > 64) s = r % 4;
    if (i + s > 0) PackTripleRuns(AOut, AData, i + s);
    for (size_t left = r - s; left > 0;) {
      const size_t chunk = left < 256 ? left : 256;
      // Each chunk is a multiple of 4 up to 256, so the count field is chunk / 4 - 1; 128 gives
      // 0xDF.
      AOut.push_back(uint8_t(0xC0 + (chunk / 4 - 1)));
      AOut.push_back(AData[i]);
      left -= chunk;
    }
    AData += i + r;
    ALength -= i + r;
  }
}

bool AllEqual4(const uint8_t* AData) { return AData[0] == AData[1] && AData[1] == AData[2] && AData[2] == AData[3]; }

}  // namespace

void GetAppleIIPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  APalette.Clear();
  const TAppleIITable& table = TableOf(AType);
  for (int32_t i = 0; i < AppleIIColorCount; ++i) APalette.AddStdRGB(ColorOf(table, i));
}

void GetAppleII4ColorPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  APalette.Clear();
  const TAppleIITable& table = TableOf(AType);
  for (int32_t i : {0, 5, 10, 15}) APalette.IndexOfOrAddStdRGB(ColorOf(table, i));
}

void GetAppleII2ColorPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  APalette.Clear();
  const TAppleIITable& table = TableOf(AType);
  APalette.AddStdRGB(ColorOf(table, 0));
  APalette.AddStdRGB(ColorOf(table, 15));
}

void PackBytes(std::vector<uint8_t>& AOut, const uint8_t* AData, size_t ALength) {
  if (ALength == 0) return;
  // Fewer than 8 bytes cannot hold two copies of a pattern, and below 4 bytes ALength - 4 would
  // wrap.
  if (ALength < 8) {
    PackQuadRuns(AOut, AData, ALength);
    return;
  }
  // The last repeated four-byte pattern, searched from the end; a run of
  // equal bytes is left to the runs of single bytes.
  for (size_t p = ALength - 4; p >= 4; --p) {
    const uint8_t* pattern = AData + p - 4;
    // An all-equal window ends the whole search, and every byte then goes to the run packers.
    if (AllEqual4(pattern)) break;
    if (std::memcmp(pattern, AData + p, 4) != 0) continue;
    size_t start = p - 4;
    size_t copies = 2;
    // Grows backwards in steps of four while the preceding four bytes match, up to 64 copies, the
    // flag's limit.
    while (copies < 64 && start >= 4 && std::memcmp(AData + start - 4, pattern, 4) == 0) {
      start -= 4;
      ++copies;
    }
    const size_t end = start + 4 * copies;
    PackBytes(AOut, AData, start);
    // E.g. ABCDABCDABCD: p = 8 matches, the match grows back to start 0 with 3 copies, giving 0x82
    // then ABCD with nothing before or after.
    AOut.push_back(uint8_t(0x80 + (copies - 1)));
    AOut.insert(AOut.end(), AData + start, AData + start + 4);
    // Only the bytes before the pattern are searched again for patterns; those after it get runs
    // only.
    PackQuadRuns(AOut, AData + end, ALength - end);
    return;
  }
  PackQuadRuns(AOut, AData, ALength);
}

}  // namespace CvPlatformApple
