// Readers that take the picture size from a header: a small file whose header
// declares a huge picture is refused before anything is allocated, with a
// clear error, while the file it was made from still opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvExceptions.h"
#include "platforms/CvPlatforms.h"

using namespace open_test;

namespace {

void RegisterReadersForLimits() {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
}

TBytes ReadFixture(const std::string& AName) {
  std::ifstream in(std::filesystem::path(CV_TEST_DATA_DIR) / AName, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutWordBE(TBytes& AFile, size_t AOffset, int32_t AValue) {
  AFile.at(AOffset) = uint8_t(AValue >> 8);
  AFile.at(AOffset + 1) = uint8_t(AValue);
}

void PutWordLE(TBytes& AFile, size_t AOffset, int32_t AValue) {
  AFile.at(AOffset) = uint8_t(AValue);
  AFile.at(AOffset + 1) = uint8_t(AValue >> 8);
}

void PutLongBE(TBytes& AFile, size_t AOffset, uint32_t AValue) {
  PutWordBE(AFile, AOffset, int32_t(AValue >> 16));
  PutWordBE(AFile, AOffset + 2, int32_t(AValue & 0xFFFF));
}

size_t Find(const TBytes& AFile, const std::string& ATag) {
  const auto at = std::search(AFile.begin(), AFile.end(), ATag.begin(), ATag.end());
  EXPECT_NE(at, AFile.end()) << ATag;
  return size_t(at - AFile.begin());
}

// A G9B header of 16-bit pixels, then ABody.
TBytes G9B(int32_t AWidth, int32_t AHeight, uint8_t ACompression, const TBytes& ABody) {
  TBytes file = {'G', '9', 'B', 11, 0, 16, 0, 0, 0, 0, 0, 0, ACompression, 0, 0, 0};
  PutWordLE(file, 8, AWidth);
  PutWordLE(file, 10, AHeight);
  file.insert(file.end(), ABody.begin(), ABody.end());
  return file;
}

// Keeps AKeep bytes of the IFF file's last chunk ATag, with its length and the FORM's.
void CutLastChunk(TBytes& AFile, const std::string& ATag, uint32_t AKeep) {
  const size_t at = Find(AFile, ATag);
  AFile.resize(at + 8 + AKeep);
  PutLongBE(AFile, at + 4, AKeep);
  PutLongBE(AFile, 4, uint32_t(AFile.size() - 8));
}

struct TCase {
  const char* Name;
  const char* ClassName;
  std::function<TBytes()> Valid;           // a small file the reader opens
  std::function<void(TBytes&)> Enlarge;    // makes its header declare Size x Size
  int32_t Size = 8000;                     // 2048 or 2000 where the header allows no more
  // The reader's own clear error, where its header must match the file's
  // size or the reader checks at loading, before the picture is made;
  // null for the size check the readers share, which refuses at once.
  const char* Error = nullptr;
};

void PrintTo(const TCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

// The MAG header follows the comment's end byte.
void EnlargeMAG(TBytes& AFile) {
  const size_t header = Find(AFile, std::string(1, '\x1A')) + 1;
  PutWordLE(AFile, header + 4, 0);
  PutWordLE(AFile, header + 6, 0);
  PutWordLE(AFile, header + 8, 7999);
  PutWordLE(AFile, header + 10, 7999);
}

void EnlargeBMHD(TBytes& AFile) {
  const size_t bmhd = Find(AFile, "BMHD") + 8;
  PutWordBE(AFile, bmhd, 2048);
  PutWordBE(AFile, bmhd + 2, 2048);
}

void EnlargeDLOC(TBytes& AFile) {
  const size_t dloc = Find(AFile, "DLOC") + 8;
  PutWordBE(AFile, dloc, 2000);
  PutWordBE(AFile, dloc + 2, 2000);
}

void PutLongLE(TBytes& AFile, size_t AOffset, uint32_t AValue) {
  PutWordLE(AFile, AOffset, int32_t(AValue & 0xFFFF));
  PutWordLE(AFile, AOffset + 2, int32_t(AValue >> 16));
}

constexpr const char* Damaged = "The file is truncated or damaged";

void EnlargeGEM(TBytes& AFile) {
  PutWordBE(AFile, 12, 8000);
  PutWordBE(AFile, 14, 8000);
}

const TCase Cases[] = {
    {"G9BPacked", "TCvG9BEngine", [] { return G9B(4, 2, 1, {1, 6, 0, 0x70, 0xE0, 0x00}); },
     [](TBytes& AFile) {
       PutWordLE(AFile, 8, 8000);
       PutWordLE(AFile, 10, 8000);
       AFile.resize(20);
       AFile[16] = 255;
     }},
    {"MAGScreen5", "TCvMAGv2Engine", [] { return ReadFixture("msx/screen5.mag"); }, EnlargeMAG},
    {"MAG256", "TCvMAGv2Engine", [] { return ReadFixture("msx/pc98_256.mag"); }, EnlargeMAG},
    {"AMOSPictureBank", "TCvAmigaAMOSEngine", [] { return ReadFixture("amiga/hand_amos_4planes.abk"); },
     [](TBytes& AFile) {
       // 1000 bytes a row, 1000 lumps of 8 lines.
       PutWordBE(AFile, 110 + 8, 1000);
       PutWordBE(AFile, 110 + 10, 1000);
       PutWordBE(AFile, 110 + 12, 8);
     }},
    {"SpookySprites", "TCvAtariFalconSpookySpritesEngine", [] { return ReadFixture("atari-falcon/spooky.tre"); },
     [](TBytes& AFile) {
       PutWordBE(AFile, 4, 8000);
       PutWordBE(AFile, 6, 8000);
     }},
    {"PrismPaintPacked", "TCvAtariFalconTruePaintEngine", [] { return ReadFixture("atari-falcon/prism.pnt"); },
     [](TBytes& AFile) {
       PutWordBE(AFile, 8, 8000);
       PutWordBE(AFile, 10, 8000);
     }},
    {"ILBM", "TCvAmigaILBMEngine", [] { return ReadFixture("amiga/netpbm_8.iff"); }, EnlargeBMHD, 2048},
    {"PBM", "TCvAmigaPBMEngine", [] { return ReadFixture("amiga/hand_pbm_gray.iff"); }, EnlargeBMHD, 2048},
    {"RGB8", "TCvAmigaRGB8Engine", [] { return ReadFixture("amiga/netpbm_rgb8.iff"); }, EnlargeBMHD, 2048},
    {"RGBN", "TCvAmigaRGBNEngine", [] { return ReadFixture("amiga/netpbm_rgbn.iff"); },
     [](TBytes& AFile) {
       // Its units run to 65536 pixels for five bytes: the body must be short too.
       EnlargeBMHD(AFile);
       CutLastChunk(AFile, "BODY", 64);
     },
     2048},
    {"DEEPDeltas", "TCvAmigaDEEPEngine", [] { return ReadFixture("amiga/hand_deep_tvdc.iff"); }, EnlargeDLOC, 2000},
    {"TVPPPacked", "TCvAmigaDEEPEngine", [] { return ReadFixture("amiga/hand_tvpp_packed.iff"); }, EnlargeDLOC, 2000},
    {"GEMMono", "TCvAtariSTGEMBitImage", [] { return ReadFixture("atari-st/gem_mono.img"); }, EnlargeGEM},
    {"GEMVentura", "TCvAtariSTGEMBitImage", [] { return ReadFixture("atari-st/gem_ventura.img"); }, EnlargeGEM},
    {"UIMG", "TCvAtariSTUIMGEngine", [] { return ReadFixture("atari-st/uimg.bp4"); },
     [](TBytes& AFile) {
       PutWordBE(AFile, 10, 8000);
       PutWordBE(AFile, 12, 8000);
     }},
    {"MegaPaint", "TCvAtariSTMegaPaintEngine", [] { return ReadFixture("atari-st/megapaint.bld"); },
     [](TBytes& AFile) {
       // Packed: the width word is negative.
       PutWordBE(AFile, 0, 0x10000 - 7999);
       PutWordBE(AFile, 2, 7999);
     }},
    {"Calamus", "TCvAtariSTCalamusRasterGraphicEngine", [] { return ReadFixture("atari-st/calamus.crg"); },
     [](TBytes& AFile) {
       PutLongBE(AFile, 20, 8000);
       PutLongBE(AFile, 24, 8000);
     }},
    {"PaintShopPSC", "TCvAtariSTPaintShopPSCEngine", [] { return ReadFixture("atari-st/paintshop.psc"); },
     [](TBytes& AFile) {
       PutWordBE(AFile, 10, 7999);
       PutWordBE(AFile, 12, 7999);
     }},
    {"StarPainter", "TCvCommodore64HiResBWGREngine", [] { return ReadFixture("c64/star.gr"); },
     [](TBytes& AFile) {
       // Cells across and down.
       AFile[0] = 250;
       AFile[1] = 250;
     },
     2000, Damaged},
    {"AppleIIGSPreferred", "TCvAppleIIGSAPFEngine", [] { return ReadFixture("apple/note.shr"); },
     [](TBytes& AFile) {
       // The MAIN block's width; its height is the count of line entries there are.
       PutWordLE(AFile, 4 + 1 + 4 + 2, 8000);
     },
     8000, Damaged},
    {"TRSE", "TCvTRSEEngine", [] { return ReadFixture("trse/bk.flf"); },
     [](TBytes& AFile) {
       PutLongLE(AFile, 13, 8000);
       PutLongLE(AFile, 17, 8000);
     },
     8000, Damaged},
    {"RiscOSSprite", "TCvAcornSpriteEngine", [] { return ReadFixture("riscos/mode12.acorn"); },
     [](TBytes& AFile) {
       // Words across less one, lines less one.
       PutLongLE(AFile, 0x1C, 999);
       PutLongLE(AFile, 0x20, 7999);
     },
     8000, "The RISC OS sprite file is damaged"},
    {"PlayStationTIM", "TCvPlayStationSourceEngine", [] { return ReadFixture("playstation/direct24.tim"); },
     [](TBytes& AFile) {
       // 16-bit units across: two of them hold three bytes of a 24-bit pixel.
       PutWordLE(AFile, 16, 12000);
       PutWordLE(AFile, 18, 8000);
     },
     8000, Damaged},
    {"SinclairQLPIC", "TCvSinclairQLPICEngine", [] { return ReadFixture("ql/gd2_16.pic"); },
     [](TBytes& AFile) {
       PutWordBE(AFile, 2, 8000);
       PutWordBE(AFile, 4, 8000);
       PutWordBE(AFile, 6, 8000);
     },
     8000, Damaged},
    {"DVK", "TCvDVKEngine", [] { return ReadFixture("eastern/ramp.pic"); },
     [](TBytes& AFile) {
       PutWordLE(AFile, 0, 8000);
       PutWordLE(AFile, 2, 8000);
     },
     8000, Damaged},
    {"KR04", "TCvKR04Engine", [] { return ReadFixture("eastern/kr04_bw.krs"); },
     [](TBytes& AFile) {
       PutWordLE(AFile, 8, 8000);
       PutWordLE(AFile, 10, 8000);
     }},
};

const TCvSourceEngineClass& RegisteredClass(const std::string& AName) {
  for (const TCvSourceEngineClass& engineClass : SourceEngineRegistry())
    if (engineClass.ClassName == AName) return engineClass;
  throw Exception("no reader " + AName);
}

class ReaderSizeLimits : public ::testing::TestWithParam<TCase> {
protected:
  void SetUp() override { RegisterReadersForLimits(); }
};

TEST_P(ReaderSizeLimits, AHugeDeclaredPictureIsRefusedAndTheSmallOneOpens) {
  const TCase& test = GetParam();
  const TCvSourceEngineClass& engineClass = RegisteredClass(test.ClassName);
  const TBytes valid = test.Valid();
  ASSERT_FALSE(valid.empty());
  {
    TExactSource source(valid, "small");
    const std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(*source);
    const std::unique_ptr<TCvBitmap> bitmap = engine->Load();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), engine->Width());
    EXPECT_EQ(bitmap->Height(), engine->Height());
  }

  TBytes huge = valid;
  test.Enlarge(huge);
  TExactSource source(huge, "huge");
  EXPECT_TRUE(engineClass.Detect(*source).Empty());
  std::string message;
  try {
    const std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(*source);
    if (test.Error) engine->Load();
    FAIL() << "opened";
  } catch (const Exception& E) {
    message = E.Message();
  }
  if (test.Error) {
    EXPECT_NE(message.find(test.Error), std::string::npos) << message;
  } else {
    // "a" or "an", as the number is spoken.
    const std::string size = std::to_string(test.Size);
    EXPECT_EQ(message.find("The file is too short for a"), 0u) << message;
    EXPECT_NE(message.find(" " + size + " x " + size + " picture"), std::string::npos) << message;
  }
  // Through the registry the reader is no candidate; whatever else takes the
  // file opens it or fails clearly.
  const std::unique_ptr<TCvSourceEngineList> engines = source->FindEngines();
  for (int32_t i = 0; i < engines->GetCount(); ++i) {
    TCvSourceEngine* engine = engines->GetEngine(i);
    EXPECT_LE(int64_t(engine->Width()) * engine->Height(), int64_t(1) << 26) << typeid(*engine).name();
    ExpectPictureOrError(*engine);
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderSizeLimits, ::testing::ValuesIn(Cases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Small files that really hold a picture near the limit, through runs of no
// bounded length: detected and made at their size, and only Load allocates
// the picture (the reader's own tests count the work before it).
struct THeldCase {
  const char* Name;
  const char* ClassName;
  TBytes File;
  const char* FileName;
  int32_t Width, Height;
  std::vector<std::array<int32_t, 3>> Pixels;  // x, y, value
};

const THeldCase HeldCases[] = {
    // SymbOS: one 16-colour tile, a literal 5A copied at offset 1 to all but
    // the stored last bytes 01 02 03 04.
    {"SymbOSCompressedTile", "TCvSymbOS4Engine",
     {0xC0, 0x05, 0x00, 0x40, 0xFF, 0x7F, 0xFF, 0x07, 0x11, 0x00, 0x01, 0x02, 0x03, 0x04,
      0x00, 0x00, 0xF5, 0x5A, 0xFE, 0x55, 0x51, 0x55, 0x55, 0x51, 0x35, 0x55, 0x58},
     "a.sgx", 32767, 2047, {{0, 0, 5}, {1, 0, 10}, {32766, 2045, 5}, {32764, 2046, 0}, {32765, 2046, 3}}},
};

TEST(ReaderHeldSizes, ATinyFileHoldingAHugePictureOpensAtItsSize) {
  RegisterReadersForLimits();
  for (const THeldCase& test : HeldCases) {
    SCOPED_TRACE(test.Name);
    const TCvSourceEngineClass& engineClass = RegisteredClass(test.ClassName);
    TExactSource source(test.File, test.FileName);
    EXPECT_FALSE(engineClass.Detect(*source).Empty());
    const std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(*source);
    EXPECT_EQ(engine->Width(), test.Width);
    EXPECT_EQ(engine->Height(), test.Height);
    const std::unique_ptr<TCvBitmap> bitmap = engine->Load();
    ASSERT_EQ(bitmap->Width(), test.Width);
    ASSERT_EQ(bitmap->Height(), test.Height);
    for (const auto& [x, y, value] : test.Pixels) EXPECT_EQ(bitmap->GetPixel(x, y), value) << x << ", " << y;
  }
}

}  // namespace
