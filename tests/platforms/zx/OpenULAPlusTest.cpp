// The ULAplus readers: detection by size and extension, the texts of the
// Timex file by extension, hand-made files decoded through the colour
// table, the damage sweeps, and round trips from both writers in every
// palette mode, kind and cell method.
#include <gtest/gtest.h>

#include <atomic>
#include <typeindex>

#include "FullSweep.h"
#include "OpenTestSupport.h"
#include "core/CvStream.h"
#include "platforms/zx/CvOpenPlatformZXUlaPlus.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformZXUlaPlus.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace open_ula_plus_test {

using namespace open_test;
using namespace CvOpenPlatformZxSpectrumUlaPlus;
using CvPlatformZxSpectrumUlaPlus::GetULAplusColor;
using CvPlatformZxSpectrum::ZxLineOffset;

namespace {

// A 6976-byte file: bitmap bytes alternate $F0 and $0F, every attribute is
// AAttr, colour table byte n is n * 4 + 2 (blue 2, where the kinds differ).
TBytes ScreenFile(uint8_t AAttr) {
  // Offsets 0-6143 are the bitmap, 6144-6911 the 768 attributes and 6912-6975 the 64 colour table
  // bytes, which together fill the file exactly.
  TBytes file(ZxUlaPlusFileSize, 0);
  // Each $F0 byte gives four ink pixels then four paper pixels, and $0F the reverse, so every 16
  // pixels of a row show both colours of the attribute.
  for (size_t i = 0; i < 6144; ++i) file[i] = i % 2 ? 0x0F : 0xF0;
  for (size_t i = 6144; i < 6912; ++i) file[i] = AAttr;
  // Byte n holds n * 4 + 2, so entry 53 holds 214 and entry 56 holds 226; the tests work out each
  // expected colour from this same formula.
  for (size_t n = 0; n < 64; ++n) file[6912 + n] = uint8_t(n * 4 + 2);
  return file;
}

// A 12352-byte file: every bitmap byte $80, the attribute of row y is y % 256
// masked to CLUT 1 and a varying ink and paper, colour table as above.
TBytes TimexFile() {
  // In this layout the 6144 bitmap bytes come first, then 6144 attribute bytes from 6144, then the
  // 64 table bytes from 12288, 12352 bytes in all.
  TBytes file(TimexUlaPlusFileSize, 0);
  for (size_t i = 0; i < 6144; ++i) file[i] = 0x80;
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t c = 0; c < 32; ++c) file[size_t(6144 + ZxLineOffset(y) + c)] = uint8_t(0x40 | ((y % 8) << 3) | (c % 8));
  // Byte n holds n * 4 + 1, the formula that TimexAttributesPerRow recomputes for its expected
  // colours.
  for (size_t n = 0; n < 64; ++n) file[12288 + n] = uint8_t(n * 4 + 1);
  return file;
}

// The picture is 256 x 192. Blocks where (x / 24 + y / 16) % 3 is 0 hold saturated colours, and
// the rest hold ramps in x and y, so hard edges and smooth ramps meet inside the cells.
TBitmap32 Picture() {
  TBitmap32 picture(256, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const bool block = ((x / 24) + (y / 16)) % 3 == 0;
      picture.SetPixel(x, y,
                       block ? CvColor32(x & 0x80 ? 255 : 0, 0, y & 0x40 ? 255 : 40)
                             : CvColor32(uint8_t(x), uint8_t(y * 255 / 191), uint8_t((x / 8) * 37 + y * 3)));
    }
  return picture;
}

}  // namespace

TEST(OpenULAPlus, DetectsBySizeAndExtension) {
  RegisterReaders();
  struct TCase {
    size_t Size;
    const char* Name;
    std::type_index Reader;
    TCvDetectResult Evidence;
    const char* Platform;
    const char* Description;
    const char* Extension;
  };
  // Platform and description follow the extension. At 12352 bytes ".tcu" gets the EleMeNt ZX/MB03+
  // texts and ".scr" the Timex ones. A 6976-byte ".bin" loses only the Extension flag and keeps
  // ".scr" as its default extension.
  const TCase cases[] = {
      {6976, "pic.scr", typeid(TCvZxSpectrumUlaPlusEngine), TCvDetectFlag::ExactSize | TCvDetectFlag::Extension,
       "ZX Spectrum", "ZX Spectrum 256x192x4 ULAPlus image", ".scr"},
      {6976, "pic.bin", typeid(TCvZxSpectrumUlaPlusEngine), TCvDetectFlag::ExactSize, "ZX Spectrum",
       "ZX Spectrum 256x192x4 ULAPlus image", ".scr"},
      {12352, "pic.tcu", typeid(TCvTimexUlaPlusEngine), TCvDetectFlag::ExactSize | TCvDetectFlag::Extension,
       "EleMeNt ZX/MB03+", "EleMeNt ZX/MB03+ 256x192x4 Timex HiColor ULAPlus image", ".tcu"},
      {12352, "pic.scr", typeid(TCvTimexUlaPlusEngine), TCvDetectFlag::ExactSize | TCvDetectFlag::Extension, "Timex",
       "Timex 256x192x4 HiColor ULAPlus image", ".scr"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name + std::to_string(c.Size));
    // The content is all zeros, so only the size and the name can decide the reader.
    TExactSource source(TBytes(c.Size, 0), c.Name);
    auto list = source->FindEngines(SourceEngineRegistry());
    ASSERT_GE(list->GetCount(), 1);
    TCvSourceEngine* reader = list->GetEngine(0);
    EXPECT_EQ(std::type_index(typeid(*reader)), c.Reader);
    EXPECT_EQ(reader->DetectResult(), c.Evidence);
    EXPECT_EQ(reader->PlatformName(), c.Platform);
    EXPECT_EQ(reader->GetDescription(), c.Description);
    EXPECT_EQ(reader->DefaultExtension(), c.Extension);
    // Every case offers three palette kinds and starts on ptV11.
    EXPECT_EQ(reader->GetPaletteTypeCount(), 3);
    EXPECT_EQ(reader->PaletteType(), TCvPaletteType::ptV11);
  }
  // At one byte short of 6976, one byte over it, or one byte short of 12352, neither reader's
  // Detect accepts the file.
  for (const size_t size : {size_t(6975), size_t(6977), size_t(12351)}) {
    TExactSource source(TBytes(size, 0), "pic.scr");
    EXPECT_TRUE(TCvZxSpectrumUlaPlusEngine::Detect(*source).Empty());
    EXPECT_TRUE(TCvTimexUlaPlusEngine::Detect(*source).Empty());
  }
}

TEST(OpenULAPlus, AttributePicksCLUTInkAndPaper) {
  RegisterReaders();
  // $C5: CLUT 3, ink 5 (table byte 53), paper 0 (table byte 56).
  const TBytes file = ScreenFile(0xC5);
  TExactSource source(file, "pic.scr");
  TCvZxSpectrumUlaPlusEngine reader(*source);
  auto bitmap = reader.Load();
  ASSERT_EQ(bitmap->Width(), 256);
  ASSERT_EQ(bitmap->Height(), 192);
  // With CLUT 3 the ink entry is 3 * 16 + ink and the paper entry 3 * 16 + 8 + paper, so $C5 gives
  // entries 53 and 56, which hold table bytes 214 and 226.
  const TCvStdRGBColor ink = GetULAplusColor(53 * 4 + 2, TCvPaletteType::ptV11);
  const TCvStdRGBColor paper = GetULAplusColor(56 * 4 + 2, TCvPaletteType::ptV11);
  for (const int32_t y : {0, 7, 100, 191}) {
    // If the row's first bitmap byte sits at an odd offset it holds $0F, so the check moves to
    // column 1 at x 8, whose byte holds $F0.
    const int32_t x0 = (ZxLineOffset(y) % 2) ? 8 : 0;  // byte $F0 at even offsets
    EXPECT_EQ(bitmap->GetStdRGB(x0, y), ink);
    // Pixels 0-3 of a $F0 byte are ink and 4-7 paper, so x0 and x0 + 3 bound the ink run and x0 +
    // 4 and x0 + 7 the paper run.
    EXPECT_EQ(bitmap->GetStdRGB(x0 + 3, y), ink);
    EXPECT_EQ(bitmap->GetStdRGB(x0 + 4, y), paper);
    EXPECT_EQ(bitmap->GetStdRGB(x0 + 7, y), paper);
  }
}

TEST(OpenULAPlus, KindsChangeOnlyWhatTheyShould) {
  RegisterReaders();
  const TBytes file = ScreenFile(0xC5);
  TExactSource source(file, "pic.scr");
  TCvZxSpectrumUlaPlusEngine reader(*source);
  auto v11 = reader.Load();
  // One reader is reused: each Load decodes the same file again under the kind set just before it.
  reader.SetPaletteType(TCvPaletteType::ptV10);
  auto v10 = reader.Load();
  reader.SetPaletteType(TCvPaletteType::ptV11Gray);
  auto gray = reader.Load();
  bool blueDiffers = false;
  // Sixteen pixels span one $F0 byte and one $0F byte, so both ink and paper are compared.
  for (int32_t x = 0; x < 16; ++x) {
    const TCvStdRGBColor a = v11->GetStdRGB(x, 0), b = v10->GetStdRGB(x, 0), g = gray->GetStdRGB(x, 0);
    EXPECT_EQ(a.R, b.R);
    EXPECT_EQ(a.G, b.G);
    // Red and green must agree between ptV10 and ptV11 in every pixel; blue only has to differ in
    // one of them.
    blueDiffers = blueDiffers || a.B != b.B;
    EXPECT_EQ(g.R, g.G);
    EXPECT_EQ(g.G, g.B);
  }
  EXPECT_TRUE(blueDiffers);
}

TEST(OpenULAPlus, TimexAttributesPerRow) {
  RegisterReaders();
  const TBytes file = TimexFile();
  TExactSource source(file, "pic.tcu");
  TCvTimexUlaPlusEngine reader(*source);
  auto bitmap = reader.Load();
  for (const int32_t y : {0, 1, 9, 77, 191})
    for (const int32_t c : {0, 5, 31}) {
      // Ink is entry 16 + c % 8 and paper entry 16 + 8 + y % 8 of CLUT 1; for y 77 and c 5 these
      // are entries 21 and 29, table bytes 85 and 117.
      const int32_t ink = 16 + c % 8, paper = 16 + 8 + y % 8;
      // Every bitmap byte is $80, so pixel 8c of each byte is ink and pixel 8c + 1 is paper.
      EXPECT_EQ(bitmap->GetStdRGB(8 * c, y), GetULAplusColor(uint8_t(ink * 4 + 1), TCvPaletteType::ptV11));
      EXPECT_EQ(bitmap->GetStdRGB(8 * c + 1, y), GetULAplusColor(uint8_t(paper * 4 + 1), TCvPaletteType::ptV11));
    }
}

TEST(OpenULAPlus, DamagedFilesEndInAPictureOrAClearError) {
  RegisterReaders();
  // Each reader gets its own fixture, under the extension that reaches it.
  ExpectSurvivesDamage<TCvZxSpectrumUlaPlusEngine>(ScreenFile(0xC5), "pic.scr");
  ExpectSurvivesDamage<TCvTimexUlaPlusEngine>(TimexFile(), "pic.tcu");
}

TEST(OpenULAPlus, RoundTripsInEveryModeKindAndMethod) {
  RegisterReaders();
  const TBitmap32 picture = Picture();
  CvSavePlatformZxSpectrumULAPlus::TCvULAPlusEngine plain;
  CvSavePlatformZxSpectrumULAPlus::TCvULAPlusTimexEngine timex;
  // The Timex writer is held through the plain writer's type, so one loop drives both; w 0 is the
  // plain writer and w 1 the Timex one.
  CvSavePlatformZxSpectrumULAPlus::TCvULAPlusEngine* const writers[] = {&plain, &timex};
  const TCvPaletteMode modes[] = {TCvPaletteMode::pmGray, TCvPaletteMode::pmColor17, TCvPaletteMode::pmColor64,
                                  TCvPaletteMode::pmCustom};
  const TCvPaletteType types[] = {TCvPaletteType::ptV10, TCvPaletteType::ptV11, TCvPaletteType::ptV11Gray};
  const TCvCellMethod methods[] = {TCvCellMethod::cmV1, TCvCellMethod::cmV2};
  for (int32_t w = 0; w < 2; ++w)
    for (int32_t m = 0; m < 4; ++m)
      for (int32_t t = 0; t < 3; ++t)
        for (int32_t k = 0; k < 2; ++k) {
          // A sample of 12 of the 48 in which every writer, mode, kind and
          // method still meets each of the others.
          if (!FullSweep() && (w != (m + t) % 2 || k != (m / 2 + t) % 2)) continue;
          // For m 1 and t 2 the sample keeps w 1, the Timex writer ((1 + 2) % 2), and k 0, cmV1
          // ((0 + 2) % 2). Each of the 12 pairs of mode and kind gets exactly one writer and one
          // method.
          CvSavePlatformZxSpectrumULAPlus::TCvULAPlusEngine* const writer = writers[w];
          const TCvPaletteMode mode = modes[m];
          const TCvPaletteType type = types[t];
          const TCvCellMethod method = methods[k];
          SCOPED_TRACE(writer->GetModeName() + " mode " + std::to_string(int(mode)) + " type " +
                       std::to_string(int(type)) + " method " + std::to_string(int(method)));
          auto options = writer->CreateOptions();
          // The three settings go in between BeginUpdate and EndUpdate as one change.
          options->BeginUpdate();
          options->SetPaletteMode(mode);
          options->SetPaletteType(type);
          options->SetCellMethod(method);
          options->EndUpdate();
          // The cancel flag stays false, so nothing stops the conversion early.
          std::atomic<bool> cancel = false;
          TCvDestProgress progress;
          std::unique_ptr<TCvStreamList> streams;
          // Convert returns the preview and fills streams with the file; the round trip needs
          // both.
          auto preview = writer->Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
          ASSERT_NE(preview, nullptr);
          ASSERT_NE(streams, nullptr);
          // Each writer's file is taken from stream 0 alone.
          TCvStream* stream = streams->GetStream(0);
          const TBytes file(stream->Memory(), stream->Memory() + stream->Size());
          // The name is ".scr" for the plain writer and ".tcu" for the Timex one, the names that
          // DetectsBySizeAndExtension shows reaching each reader.
          TExactSource source(file, writer == &plain ? "pic.scr" : "pic.tcu");
          auto list = source->FindEngines(SourceEngineRegistry());
          ASSERT_GE(list->GetCount(), 1);
          TCvSourceEngine* reader = list->GetEngine(0);
          // Detection alone must pick the reader that matches the writer, before any colour is
          // compared.
          EXPECT_EQ(std::type_index(typeid(*reader)), writer == &plain ? std::type_index(typeid(TCvZxSpectrumUlaPlusEngine))
                                                                       : std::type_index(typeid(TCvTimexUlaPlusEngine)));
          // The reader decodes under the kind the file was written with, so its colours come from
          // the same formula as the writer's preview.
          reader->SetPaletteType(type);
          ExpectSameColors(*preview, *reader->Load());
        }
}

}  // namespace open_ula_plus_test
