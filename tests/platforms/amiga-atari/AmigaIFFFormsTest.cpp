// The readers of the IFF forms RGB8, RGBN, PBM, ANIM, DEEP and TVPP:
// hand-built files checked against netpbm's ilbmtoppm where it reads the
// form, hand-built files with worked-out pixels for the rest, and damaged
// or hostile files.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AmigaFileSupport.h"
#include "ReaderTestSupport.h"
#include "platforms/amiga-atari/CvOpenPlatformAmiga.h"
#include "platforms/amiga-atari/CvOpenPlatformAmigaIFF.h"

using namespace amiga_test;
using namespace CvOpenPlatformAmiga;
using open_test::TExactSource;

namespace {

template <class T>
TAmigaOpened OpenForm(const TBytes& AFile, const std::string& AName = "picture.iff") {
  return OpenAs<T>(AFile, AName);
}

template <class T>
TCvDetectResult DetectForm(const TBytes& AFile, const std::string& AName = "picture.iff") {
  TExactSource source(AFile, AName);
  return T::Detect(*source);
}

int32_t FormRgb(const TCvBitmap& ABitmap, int32_t X, int32_t Y) {
  const TCvStdRGBColor c = ABitmap.GetStdRGB(X, Y);
  return (c.R << 16) | (c.G << 8) | c.B;
}

TBytes FormHeader(int32_t AWidth, int32_t AHeight, int32_t APlanes, int32_t ACompression) {
  THeader h;
  h.Width = AWidth;
  h.Height = AHeight;
  h.Planes = APlanes;
  h.Compression = ACompression;
  return BMHD(h);
}

// DGBL, DPEL and DLOC of a W x H picture with the element types ATypes.
TBytes DeepHeader(int32_t AWidth, int32_t AHeight, int32_t ACompression, std::initializer_list<uint32_t> ATypes,
                  uint32_t ADepth = 8) {
  TBytes dpel = Be32(uint32_t(ATypes.size()));
  for (uint32_t type : ATypes) dpel = Concat({dpel, Be16(type), Be16(ADepth)});
  return Concat({Chunk("DGBL", Concat({Be16(320), Be16(256), Be16(uint32_t(ACompression)), {1, 1}})),
                 Chunk("DPEL", dpel),
                 Chunk("DLOC", Concat({Be16(uint32_t(AWidth)), Be16(uint32_t(AHeight)), Be32(0)}))});
}

TBytes Deep(const std::string& AForm, const TBytes& AHeader, std::initializer_list<TBytes> AMore) {
  TBytes file = Form(AForm, {AHeader});
  for (const TBytes& more : AMore) file.insert(file.end(), more.begin(), more.end());
  // The FORM length is never read; keep it honest all the same.
  const TBytes length = Be32(uint32_t(file.size() - 8));
  std::copy(length.begin(), length.end(), file.begin() + 4);
  return file;
}

const TCvSourceEngineClassList& AmigaClasses() {
  static const TCvSourceEngineClassList classes = {
      SourceEngineClass<TCvAmigaILBMEngine>("TCvAmigaILBMEngine"),
      SourceEngineClass<TCvAmigaRGB8Engine>("TCvAmigaRGB8Engine"),
      SourceEngineClass<TCvAmigaRGBNEngine>("TCvAmigaRGBNEngine"),
      SourceEngineClass<TCvAmigaPBMEngine>("TCvAmigaPBMEngine"),
      SourceEngineClass<TCvAmigaANIMEngine>("TCvAmigaANIMEngine"),
      SourceEngineClass<TCvAmigaDEEPEngine>("TCvAmigaDEEPEngine")};
  return classes;
}

}  // namespace

// --- netpbm ---

TEST(AmigaIFFForms, RunCodedAndChunkyFilesReadAsNetpbmDecodesThem) {
  // Runs that cross rows, a set genlock bit, and every RGBN count form.
  const TBytes rgb8 = Form("RGB8", {FormHeader(6, 4, 25, 4), Chunk("BODY", {0xFF, 0x00, 0x00, 0x85, 0x00, 0x80, 0xFF, 0x07,
                                                                      0x12, 0x34, 0x56, 0x0C})});
  const TBytes rgbn = Form("RGBN", {FormHeader(6, 4, 13, 4),
                                    Chunk("BODY", Concat({Be16(0xF0F1), Be16(0x0F0A), Be16(0x00F8), {5},
                                                          Be16(0x1230), {0}, Be16(16)}))});
  // PBM rows of even width, raw and packed row by row. (ilbmtoppm reads the
  // rows of an odd width without their pad byte; odd widths are checked
  // against worked-out pixels below and in the fixtures.)
  TBytes cmap;
  for (int i = 0; i < 8; ++i) cmap.insert(cmap.end(), {uint8_t(i * 32), uint8_t(255 - i * 30), uint8_t(i * 7)});
  TBytes raw, packed;
  for (int y = 0; y < 3; ++y) {
    const TBytes row = {uint8_t(y), 1, 2, 7, uint8_t(7 - y), 4};
    raw.insert(raw.end(), row.begin(), row.end());
    packed = Concat({packed, {0x01, uint8_t(y), 1, 0xFD, 5}});
  }
  const TBytes pbmRaw = Form("PBM ", {FormHeader(6, 3, 8, 0), Chunk("CMAP", cmap), Chunk("BODY", raw)});
  const TBytes pbmPacked = Form("PBM ", {FormHeader(6, 3, 8, 1), Chunk("CMAP", cmap), Chunk("BODY", packed)});
  const struct {
    std::string Name;
    TBytes File;
    std::function<TAmigaOpened(const TBytes&)> Open;
  } cases[] = {
      {"RGB8", rgb8, [](const TBytes& A) { return OpenForm<TCvAmigaRGB8Engine>(A); }},
      {"RGBN", rgbn, [](const TBytes& A) { return OpenForm<TCvAmigaRGBNEngine>(A); }},
      {"PBM raw", pbmRaw, [](const TBytes& A) { return OpenForm<TCvAmigaPBMEngine>(A); }},
      {"PBM packed", pbmPacked, [](const TBytes& A) { return OpenForm<TCvAmigaPBMEngine>(A); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TAmigaOpened opened = c.Open(c.File);
    ASSERT_TRUE(opened.Bitmap);
    ExpectEqualsPpm(*opened.Bitmap, Ilbmtoppm(c.File), 0);
  }
}

// --- Worked-out pixels ---

TEST(AmigaIFFForms, RunsEndThePictureOrRunOnAcrossRows) {
  // Three red pixels, then a count of 0 ends the picture although units follow.
  const TAmigaOpened rgb8 = OpenForm<TCvAmigaRGB8Engine>(
      Form("RGB8", {FormHeader(4, 2, 25, 3), Chunk("BODY", {0xFF, 0, 0, 0x03, 0, 0, 0xFF, 0x00, 0, 0xFF, 0, 0x05})}));
  EXPECT_EQ(rgb8.Engine->GetDescription(), "Amiga 4x2x24 image");
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(FormRgb(*rgb8.Bitmap, i % 4, i / 4), i < 3 ? 0xFF0000 : 0) << i;

  // $F000 (red, count 0), the count byte 0, the count word $0100: 256 red
  // pixels over 16 rows; then one green pixel, and the data ends.
  const TAmigaOpened rgbn = OpenForm<TCvAmigaRGBNEngine>(
      Form("RGBN", {FormHeader(16, 20, 13, 4), Chunk("BODY", Concat({Be16(0xF000), {0}, Be16(0x0100), Be16(0x0F01)}))}));
  EXPECT_EQ(rgbn.Engine->Bits(), 12);
  for (int32_t i = 0; i < 320; ++i)
    ASSERT_EQ(FormRgb(*rgbn.Bitmap, i % 16, i / 16), i < 256 ? 0xFF0000 : i == 256 ? 0x00FF00 : 0) << i;

  // Laced: an odd height loses its last line, a single line stays.
  const auto laced = [](int32_t AHeight) {
    return OpenForm<TCvAmigaRGB8Engine>(Form("RGB8", {FormHeader(4, AHeight, 25, 4), Chunk("CAMG", Be32(0x00021004)),
                                                  Chunk("BODY", {1, 2, 3, 0x7F})}));
  };
  const TAmigaOpened three = laced(3);
  EXPECT_EQ(three.Engine->Height(), 2);
  EXPECT_EQ(three.Engine->Suffix(), " PAL LoRes Laced image");
  EXPECT_EQ(three.Engine->DefaultPixelAspect(), TCvPixelAspect::pa52x25);
  EXPECT_EQ(laced(1).Engine->Height(), 1);
}

TEST(AmigaIFFForms, PbmRowsPalettesAndCycles) {
  // 3 pixels wide: 4 bytes a row, the fourth never shown.
  const TBytes body = {1, 2, 3, 9, 3, 2, 1, 9};
  const TBytes crng = Chunk("CRNG", Concat({Be16(0), Be16(8192), Be16(1), {1, 3}}));
  const TAmigaOpened colour = OpenForm<TCvAmigaPBMEngine>(
      Form("PBM ", {FormHeader(3, 2, 8, 0), CMAP({0, 0xFF0000, 0x00FF00, 0x0000FF}), crng, Chunk("BODY", body)}));
  EXPECT_EQ(colour.Engine->GetDescription(), "Amiga 3x2x8 image");
  const int32_t expected[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0x0000FF, 0x00FF00, 0xFF0000}};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(FormRgb(*colour.Bitmap, x, y), expected[y][x]) << x << "," << y;
  ASSERT_TRUE(colour.Engine->HasColorCycling());
  EXPECT_EQ(colour.Engine->ColorCycles().Entries[0].Rate, 30);

  // Without a colour map the indexes are levels of gray.
  const TAmigaOpened gray = OpenForm<TCvAmigaPBMEngine>(Form("PBM ", {FormHeader(3, 2, 8, 0), Chunk("BODY", {0, 0x80, 0xFF, 0,
                                                                                              0x10, 0x20, 0x30, 0})}));
  ASSERT_EQ(gray.Engine->Palette()->Count(), 256);
  EXPECT_EQ(FormRgb(*gray.Bitmap, 1, 0), 0x808080);
  EXPECT_EQ(FormRgb(*gray.Bitmap, 2, 1), 0x303030);
}

TEST(AmigaIFFForms, AnimShowsItsFirstFrame) {
  // The first frame an ACBM of 16 x 2 in 2 planes (whole planes); pixel x of
  // line y has index (x + y) & 3.
  TBytes planes(2 * 2 * 2, 0);
  for (int32_t p = 0; p < 2; ++p)
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 16; ++x)
        if (((x + y) & 3) >> p & 1) planes[size_t(p * 4 + y * 2 + x / 8)] |= uint8_t(0x80 >> (x % 8));
  THeader h;
  h.Planes = 2;
  h.Pad = 0x80;
  const TBytes frame = Form("ACBM", {BMHD(h), CMAP({0x000000, 0xFF0000, 0x00FF00, 0x0000FF}), Chunk("ABIT", planes)});
  const TBytes delta = Form("ILBM", {Chunk("ANHD", TBytes(40, 0)), Chunk("DLTA", TBytes(16, 0xAB))});
  const TBytes anim = Form("ANIM", {frame, delta});
  const TAmigaOpened opened = OpenForm<TCvAmigaANIMEngine>(anim);
  EXPECT_EQ(opened.Engine->GetDescription(), "Amiga 16x2x2 image");
  EXPECT_EQ(opened.Engine->Details(), "ACBM 0/128");
  const int32_t colours[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(FormRgb(*opened.Bitmap, x, y), colours[(x + y) & 3]) << x << "," << y;
  EXPECT_EQ(opened.Engine->Palette()->Count(), 4);

  // The frame's evidence, its extension rule included.
  EXPECT_EQ(DetectForm<TCvAmigaANIMEngine>(anim, "walk.iff").Bits(),
            (TCvDetectFlag::Content | TCvDetectFlag::ExactSize | TCvDetectFlag::Extension).Bits());
  EXPECT_EQ(DetectForm<TCvAmigaANIMEngine>(anim, "walk.anim").Bits(),
            (TCvDetectFlag::Content | TCvDetectFlag::ExactSize).Bits());
  // A first frame the ILBM reader declines, or none.
  EXPECT_TRUE(DetectForm<TCvAmigaANIMEngine>(Form("ANIM", {delta, frame})).Empty());
  EXPECT_TRUE(DetectForm<TCvAmigaANIMEngine>(Form("ANIM", {})).Empty());
}

TEST(AmigaIFFForms, DeepElementsAndDeltas) {
  // Red, green, blue, alpha: four bytes a pixel, the fourth not shown.
  const TAmigaOpened rgba = OpenForm<TCvAmigaDEEPEngine>(
      Deep("DEEP", DeepHeader(2, 1, 0, {1, 2, 3, 4}), {Chunk("DBOD", {10, 20, 30, 40, 50, 60, 70, 80})}));
  EXPECT_EQ(rgba.Engine->Details(), "DEEP DGBL/DPEL/DLOC/DBOD 1234");
  EXPECT_EQ(rgba.Engine->GetDescription(), "Amiga 2x1x8 image");
  EXPECT_EQ(rgba.Engine->DefaultPixelAspect(), TCvPixelAspect::pa26x25);  // a PAL display of 320 x 256
  EXPECT_EQ(FormRgb(*rgba.Bitmap, 0, 0), 0x0A141E);
  EXPECT_EQ(FormRgb(*rgba.Bitmap, 1, 0), 0x323C46);

  // Elements in another order, ByteRun1 packed, in a TVPP file.
  const TAmigaOpened packed = OpenForm<TCvAmigaDEEPEngine>(
      Deep("TVPP", DeepHeader(3, 1, 1, {3, 1, 2}), {Chunk("DBOD", {0xFE, 0x11, 0x05, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77})}));
  EXPECT_EQ(FormRgb(*packed.Bitmap, 0, 0), 0x111111);
  EXPECT_EQ(FormRgb(*packed.Bitmap, 1, 0), 0x334422);
  EXPECT_EQ(FormRgb(*packed.Bitmap, 2, 0), 0x667755);

  // Table word 0 = $0000 (repeat), word 1 = $0005: the nibbles 1, 1, 0, 3
  // give 5, 10, 10, 10, 10, 10 in every element row.
  TBytes table = Concat({Be16(0), Be16(5)});
  table.resize(32, 0);
  const TAmigaOpened tvdc = OpenForm<TCvAmigaDEEPEngine>(
      Deep("DEEP", DeepHeader(6, 2, 5, {1, 2, 3}),
           {Chunk("TVDC", table), Chunk("DBOD", {0x11, 0x03, 0x11, 0x03, 0x11, 0x03, 0x11, 0x03, 0x11, 0x03, 0x11})}));
  for (int32_t x = 0; x < 6; ++x) {
    EXPECT_EQ(FormRgb(*tvdc.Bitmap, x, 0), x == 0 ? 0x050505 : 0x0A0A0A) << x;
    // The data ends within the last element row, after two deltas of blue.
    EXPECT_EQ(FormRgb(*tvdc.Bitmap, x, 1), x == 0 ? 0x050505 : x == 1 ? 0x0A0A0A : 0x0A0A00) << x;
  }

  // No body at all: nothing fills the picture, so there is none.
  const TBytes bodiless = Deep("DEEP", DeepHeader(2, 2, 1, {1, 2, 3}), {});
  EXPECT_TRUE(DetectForm<TCvAmigaDEEPEngine>(bodiless).Empty());
  TExactSource source(bodiless, "picture.iff");
  try {
    open_test::MakeReader<TCvAmigaDEEPEngine>(*source);
    ADD_FAILURE() << "opened";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "The file is too short for a 2 x 2 picture (12 bytes of pixel data needed, at most 0 present)");
  }
}

// --- Damage ---

TEST(AmigaIFFForms, HostileFilesAreDeclinedOrEndClearly) {
  const TBytes dbod = Chunk("DBOD", TBytes(12, 7));
  const TBytes tvdc = Chunk("TVDC", TBytes(32, 0));
  const struct {
    std::string Name;
    TBytes File;
    std::function<TCvDetectResult(const TBytes&)> Detect;
  } declined[] = {
      {"DEEP packed 5 without TVDC", Deep("DEEP", DeepHeader(2, 2, 5, {1, 2, 3}), {dbod}),
       [](const TBytes& A) { return DetectForm<TCvAmigaDEEPEngine>(A); }},
      {"DEEP TVDC too short", Deep("DEEP", DeepHeader(2, 2, 5, {1, 2, 3}), {Chunk("TVDC", TBytes(30, 0)), dbod}),
       [](const TBytes& A) { return DetectForm<TCvAmigaDEEPEngine>(A); }},
      {"DEEP two TVDC", Deep("DEEP", DeepHeader(2, 2, 5, {1, 2, 3}), {tvdc, tvdc, dbod}),
       [](const TBytes& A) { return DetectForm<TCvAmigaDEEPEngine>(A); }},
      {"DEEP 2 elements", Deep("DEEP", DeepHeader(2, 2, 0, {1, 2}), {dbod}),
       [](const TBytes& A) { return DetectForm<TCvAmigaDEEPEngine>(A); }},
      {"DEEP 5 elements", Deep("DEEP", DeepHeader(2, 2, 0, {1, 2, 3, 4, 4}), {dbod}),
       [](const TBytes& A) { return DetectForm<TCvAmigaDEEPEngine>(A); }},
      {"DEEP 16-bit elements", Deep("DEEP", DeepHeader(2, 2, 0, {1, 2, 3}, 16), {dbod}),
       [](const TBytes& A) { return DetectForm<TCvAmigaDEEPEngine>(A); }},
      {"DEEP compression 2", Deep("DEEP", DeepHeader(2, 2, 2, {1, 2, 3}), {dbod}),
       [](const TBytes& A) { return DetectForm<TCvAmigaDEEPEngine>(A); }},
      {"DEEP without DLOC", Form("DEEP", {Chunk("DGBL", Concat({Be16(2), Be16(2), Be16(0), {1, 1}})), dbod}),
       [](const TBytes& A) { return DetectForm<TCvAmigaDEEPEngine>(A); }},
      {"RGB8 of 24 planes", Form("RGB8", {FormHeader(4, 2, 24, 4), Chunk("BODY", {1, 2, 3, 8})}),
       [](const TBytes& A) { return DetectForm<TCvAmigaRGB8Engine>(A); }},
      {"RGB8 two bodies", Form("RGB8", {FormHeader(4, 2, 25, 4), Chunk("BODY", {1, 2, 3, 8}), Chunk("BODY", {})}),
       [](const TBytes& A) { return DetectForm<TCvAmigaRGB8Engine>(A); }},
      {"RGBN without body", Form("RGBN", {FormHeader(4, 2, 13, 4)}),
       [](const TBytes& A) { return DetectForm<TCvAmigaRGBNEngine>(A); }},
      {"RGBN compression 1", Form("RGBN", {FormHeader(4, 2, 13, 1), Chunk("BODY", {1, 2})}),
       [](const TBytes& A) { return DetectForm<TCvAmigaRGBNEngine>(A); }},
      {"PBM body short", Form("PBM ", {FormHeader(3, 2, 8, 0), Chunk("BODY", TBytes(7, 0))}),
       [](const TBytes& A) { return DetectForm<TCvAmigaPBMEngine>(A); }},
      {"PBM packed body short", Form("PBM ", {FormHeader(3, 2, 8, 1), Chunk("BODY", {0xFA, 0})}),
       [](const TBytes& A) { return DetectForm<TCvAmigaPBMEngine>(A); }},
      {"PBM CMAP of 2 bytes", Form("PBM ", {FormHeader(2, 1, 8, 0), Chunk("CMAP", {0, 0}), Chunk("BODY", {0, 0})}),
       [](const TBytes& A) { return DetectForm<TCvAmigaPBMEngine>(A); }},
  };
  for (const auto& c : declined) EXPECT_TRUE(c.Detect(c.File).Empty()) << c.Name;

  // Bodies that end early leave the rest black; a plain one must reach the last line.
  const TAmigaOpened shortDeep = OpenForm<TCvAmigaDEEPEngine>(Deep("DEEP", DeepHeader(2, 2, 0, {1, 2, 3}),
                                                          {Chunk("DBOD", {1, 2, 3, 4, 5, 6, 7, 8, 9})}));
  EXPECT_EQ(FormRgb(*shortDeep.Bitmap, 1, 0), 0x040506);
  EXPECT_EQ(FormRgb(*shortDeep.Bitmap, 0, 1), 0x070809);
  EXPECT_EQ(FormRgb(*shortDeep.Bitmap, 1, 1), 0);
  EXPECT_TRUE(DetectForm<TCvAmigaDEEPEngine>(Deep("DEEP", DeepHeader(2, 2, 0, {1, 2, 3}), {Chunk("DBOD", {1, 2, 3, 4, 5, 6})}))
                  .Empty());
  const TAmigaOpened shortRgbn = OpenForm<TCvAmigaRGBNEngine>(Form("RGBN", {FormHeader(4, 2, 13, 4), Chunk("BODY", {0xF0, 0x03, 0})}));
  EXPECT_EQ(FormRgb(*shortRgbn.Bitmap, 2, 0), 0xFF0000);
  EXPECT_EQ(FormRgb(*shortRgbn.Bitmap, 3, 0), 0);

  // Made directly over files that detection declines, the readers fail clearly.
  TExactSource noBody(Form("RGB8", {FormHeader(4, 2, 25, 4)}), "picture.iff");
  EXPECT_THROW(open_test::MakeReader<TCvAmigaRGB8Engine>(*noBody), ETruncatedData);
  TExactSource noTable(Deep("DEEP", DeepHeader(2, 2, 5, {1, 2, 3}), {dbod}), "picture.iff");
  EXPECT_THROW(open_test::MakeReader<TCvAmigaDEEPEngine>(*noTable), ETruncatedData);
}

TEST(AmigaIFFForms, DamagedFilesNeverCrash) {
  TBytes table;
  for (uint32_t v = 0; v < 16; ++v) table = Concat({table, Be16(v == 0 ? 0 : v * 17)});
  const TBytes files[] = {
      Form("RGB8", {FormHeader(5, 3, 25, 4), Chunk("CAMG", Be32(0x8004)), Chunk("BODY", {1, 2, 3, 4, 5, 6, 7, 0x8B})}),
      Form("RGBN", {FormHeader(5, 3, 13, 4), Chunk("BODY", Concat({Be16(0x1230), {0}, Be16(14), Be16(0x4561)}))}),
      Form("PBM ", {FormHeader(5, 3, 8, 1), CMAP({0, 0xFFFFFF}), Chunk("BODY", {0xEF, 1})}),
      Deep("DEEP", DeepHeader(5, 3, 5, {1, 2, 3, 4}), {Chunk("TVDC", table), Chunk("DBOD", TBytes(20, 0x1F))}),
  };
  for (const TBytes& file : files) open_test::ExpectReadersSurviveDamage(file, "picture.iff", AmigaClasses(), 24);
}
