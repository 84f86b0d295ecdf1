// The Commodore 64 interlace and FLI readers on files built here: the
// width that DrazLace's flag picks, the packed readers' exact unpacked
// sizes, and the load addresses and flag bytes that send a file to one
// reader. Their pixels are checked by the fixtures of tests/data/c64.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ReaderTestSupport.h"
#include "platforms/western/CvOpenPlatformCommodore64.h"

namespace commodore64_interlace_readers_test {

using namespace CvOpenPlatformCommodore64;
using namespace open_test;

namespace {

// These tests build Commodore 64 interlace and FLI files from address words, a FunPaint header and
// escape-count-value runs, and check the evidence bits that each engine's static Detect returns.
// For DrazLace they also check the geometry text and pixel aspect. Each Packed builder takes the
// unpacked length, so a table can pass the exact size and one byte either side of it. TDetect lets
// one table hold the Detect functions of different engines.
TBytes Cat(TBytes A, const TBytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// Little-endian, for example 0x5800 gives the bytes 0x00 and 0x58.
TBytes Word(uint16_t AValue) { return {uint8_t(AValue), uint8_t(AValue >> 8)}; }

// ACount bytes of AValue as escape, count, value runs of at most AMaxRun;
// APlusOne stores each count less one.
TBytes Runs(int32_t ACount, uint8_t AEscape, uint8_t AValue, int32_t AMaxRun, bool APlusOne) {
  TBytes out;
  // For example, 600 bytes at a maximum of 256 with APlusOne give takes of 256, 256 and 88, stored
  // as 255, 255 and 87.
  for (; ACount > 0; ACount -= AMaxRun) {
    const int32_t take = std::min(ACount, AMaxRun);
    out = Cat(out, {AEscape, uint8_t(APlusOne ? take - 1 : take), AValue});
  }
  return out;
}

// The address 0x3FF0, then a 14-character text tag.
const TBytes FunPaintHeader = Cat(Word(0x3FF0), {'F', 'U', 'N', 'P', 'A', 'I', 'N', 'T', ' ', '(', 'M', 'T', ')', ' '});

TBytes PackedDrazLace(int32_t ACount) {
  // The 0xE1 after the tag is the escape. The runs that follow end with the mark 0xE1, 0.
  return Cat(Cat(Word(0x5800), {'D', 'R', 'A', 'Z', 'L', 'A', 'C', 'E', '!', ' ', '1', '.', '0', 0xE1}),
             Cat(Runs(ACount, 0xE1, 0, 255, false), {0xE1, 0}));
}

TBytes PackedFlip(int32_t ACount) {
  // Read from the end backwards: end mark first, then value, count, escape.
  TBytes out = Cat(Cat(Word(0x38F0), {0xE1}), TBytes(15, 0));
  out = Cat(out, {0, 0xE1});
  // Each run is written as value, count, escape, so reading backwards gives escape, count, value.
  for (; ACount > 0; ACount -= 255) out = Cat(out, {0x33, uint8_t(std::min(ACount, 255)), 0xE1});
  return out;
}

TBytes PackedPixelPerfect(int32_t ACount) {
  // Three 0x10 bytes and the escape come before the runs. Counts are stored less one and there is
  // no end mark.
  return Cat(Cat(Word(0x3BFC), {0x10, 0x10, 0x10, 0xE1}), Runs(ACount, 0xE1, 0, 256, true));
}

TBytes PackedFunPaint(int32_t ACount, uint8_t AFlag = 1) {
  // The flag byte sits just before the escape.
  return Cat(Cat(FunPaintHeader, {AFlag, 0xE1}), Cat(Runs(ACount, 0xE1, 0, 255, false), {0xE1, 0}));
}

using TDetect = TCvDetectResult (*)(TCvLoadSource&);

}  // namespace

TEST(Commodore64InterlaceReaders, DrazLaceFlagPicksTheWidth) {
  struct TCase {
    uint8_t Flag;
    uint8_t Bits;
    const char* Geometry;
    TCvPixelAspect Aspect;
  };
  const TCase cases[] = {{0, 11, "160x200x4@2", TCvPixelAspect::pa1_8730PAL},
                         {1, 11, "320x200x4@2", TCvPixelAspect::pa0_9365PAL},
                         {2, 0, "", TCvPixelAspect::pa1x1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Flag));
    TBytes file = Cat(Word(0x5800), TBytes(18240, 0));
    // Flag 0 gives 160 pixels wide, flag 1 gives 320, and 2 is rejected.
    file[10052] = c.Flag;
    TExactSource source(file, "pic.drl");
    EXPECT_EQ(TCvCommodore64LoResGigascreenEngine::Detect(*source).Bits(), c.Bits);
    if (c.Bits == 0) continue;
    const auto reader = MakeReader<TCvCommodore64LoResGigascreenEngine>(*source);
    EXPECT_EQ(reader->GetGeometryText(), c.Geometry);
    EXPECT_EQ(reader->DefaultPixelAspect(), c.Aspect);
  }
}

TEST(Commodore64InterlaceReaders, PackedFilesMustUnpackToTheirExactSize) {
  struct TCase {
    const char* Name;
    TBytes (*Make)(int32_t);
    int32_t Size;
    TDetect Detect;
  };
  const TCase cases[] = {
      {"pic.dlp", &PackedDrazLace, 18240, &TCvCommodore64LoResGigascreenDrlEngine::Detect},
      {"pic.fbi", &PackedFlip, 17216, &TCvCommodore64LoResFLIFbiEngine::Detect},
      {"pic.ppp", &PackedPixelPerfect, 33600, &TCvCommodore64LoResFLIGigascreenPppEngine::Detect},
      {"pic.fun", [](int32_t N) { return PackedFunPaint(N); }, 33676,
       &TCvCommodore64LoResFLIGigascreenFp2Engine::Detect},
  };
  for (const TCase& c : cases)
    for (const int32_t delta : {-1, 0, 1}) {
      SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(delta));
      TExactSource source(c.Make(c.Size + delta), c.Name);
      // Only the exact unpacked size is accepted; one byte fewer or more gives 0.
      EXPECT_EQ(c.Detect(*source).Bits(), delta == 0 ? 11 : 0);
    }
}

TEST(Commodore64InterlaceReaders, FunPaintFlagPicksOneReader) {
  const TDetect plain = &TCvCommodore64LoResFLIGigascreenEngine::Detect;
  const TDetect packed = &TCvCommodore64LoResFLIGigascreenFp2Engine::Detect;
  struct TCase {
    const char* What;
    TBytes File;
    uint8_t PlainBits, PackedBits;
  };
  const TCase cases[] = {
      {"plain, flag 0", Cat(Cat(FunPaintHeader, {0, 0xE1}), TBytes(33676, 0)), 11, 0},
      {"unpacked bytes, flag 1: read as packed", Cat(Cat(FunPaintHeader, {1, 0xE1}), TBytes(33676, 0)), 0, 11},
      {"packed, flag 1", PackedFunPaint(33676, 1), 0, 11},
      {"packed, flag 0", PackedFunPaint(33676, 0), 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TExactSource source(c.File, "pic.fp2");
    EXPECT_EQ(plain(*source).Bits(), c.PlainBits);
    EXPECT_EQ(packed(*source).Bits(), c.PackedBits);
  }
}

TEST(Commodore64InterlaceReaders, GunpaintAtZeroOnlyAsVic) {
  struct TCase {
    int32_t Size;
    uint16_t Address;
    const char* Name;
    uint8_t Bits;
  };
  // 33603 bytes under .vic match at either address, more strongly at 0x0000. .gun needs 33602
  // bytes and address 0x4000.
  const TCase cases[] = {{33602, 0x4000, "pic.gun", 11}, {33603, 0x4000, "pic.vic", 9},
                         {33603, 0x0000, "pic.vic", 11}, {33602, 0x0000, "pic.gun", 0},
                         {33601, 0x4000, "pic.gun", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Size));
    // Size includes the two address bytes.
    TExactSource source(Cat(Word(c.Address), TBytes(size_t(c.Size - 2), 0)), c.Name);
    EXPECT_EQ(TCvCommodore64LoResFLIGigascreenGunEngine::Detect(*source).Bits(), c.Bits);
  }
}

}  // namespace commodore64_interlace_readers_test
