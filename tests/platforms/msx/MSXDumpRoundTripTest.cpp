// Every MSX screen-dump writer's files, read back by the dump and GL
// readers with the palette type the writer used, give the writer's preview
// pixel for pixel; interlaced pairs are joined through their second page,
// GL files take their colours from their palette files.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "ReaderTestSupport.h"
#include "core/CvStream.h"
#include "platforms/msx/CvOpenPlatformMSX.h"
#include "platforms/msx/CvOpenPlatformMSXFiles.h"
#include "platforms/msx/CvSavePlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSXBitmap.h"
#include "platforms/msx/CvSavePlatformMSXScreen2.h"
#include "platforms/msx/CvSavePlatformMSXYJK.h"

using namespace CvOpenPlatformMSX;
using namespace CvSavePlatformMSX;
using namespace open_test;

namespace {

// A picture through hues and brightness.
TBitmap32 Gradient(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x * 255 / AWidth), uint8_t(y * 255 / AHeight),
                                         uint8_t(255 - (x + y) * 127 / (AWidth + AHeight)));
  return picture;
}

// Result of one conversion: the writer's preview bitmap and every written stream's bytes, keyed by
// extension.
struct TWritten {
  std::unique_ptr<TCvBitmap> Preview;
  // A second stream with the same extension replaces the first, since each extension holds one
  // entry.
  std::map<std::string, TBytes> Files;  // by extension, companions included
};

// Runs one writer on a gradient sized from the writer's own option width and height, so the
// picture always fits the screen mode. Collects the main streams and their sub-streams into one
// map.
TWritten Write(TCvDestEngine& AEngine, TCvPaletteMode AMode) {
  auto options = AEngine.CreateOptions();
  // The palette mode is set before Convert, so the preview and the files share it.
  options->SetPaletteMode(AMode);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  TWritten written;
  // Convert fills streams; the preview it returns is the reference that both readers must match
  // pixel for pixel.
  written.Preview = AEngine.Convert(&cancel, Gradient(options->GetWidth(), options->GetHeight()), nullptr, nullptr,
                                    options.get(), &progress, streams);
  const auto keep = [&](const TCvStream* AStream) {
    written.Files[AStream->Extension()] = TBytes(AStream->Memory(), AStream->Memory() + AStream->Size());
  };
  // Sub-streams are walked as well, because the interlaced second page and the GL and palette
  // files may arrive only as companions of a main stream.
  for (int32_t i = 0; i < streams->Count(); ++i) {
    const TCvStream* s = streams->GetStream(i);
    keep(s);
    for (int32_t j = 0; j < s->SubStreamCount(); ++j) keep(s->GetSubStream(j));
  }
  return written;
}

// One row of the round-trip table: which writer to build, which file to open, which reader and
// palette type to read it with, and the height that reader must report.
struct TRoundTrip {
  const char* Name;
  std::function<std::unique_ptr<TCvDestEngine>()> Make;
  TCvPaletteMode Mode;
  const char* Extension;     // the dump opened
  const char* SecondPage;    // its interlaced partner, or null
  TCvSourceEngineClass Reader;
  TCvPaletteType PaletteType;
  // Interlaced rows expect 424, twice the 212 of their single-page counterparts, so that height is
  // met only when both pages are read.
  int32_t Height;
};

}  // namespace

TEST(MSXDumpReaders, WrittenDumpsReadBackAsThePreview) {
  const auto V9938 = TCvPaletteType::ptMSX9938;
  const auto V9958 = TCvPaletteType::ptMSX9958;
  const TRoundTrip cases[] = {
      {"screen 2", [] { return std::make_unique<TCvMSXScr2Engine>(); }, TCvPaletteMode::pmColor, "sc2", nullptr,
       SourceEngineClass<TCvSC2Engine>("TCvSC2Engine"), V9938, 192},
      {"screen 3", [] { return std::make_unique<TCvMSXScr3Engine>(); }, TCvPaletteMode::pmColor, "sc3", nullptr,
       SourceEngineClass<TCvSC3Engine>("TCvSC3Engine"), V9938, 48},
      {"screen 4", [] { return std::make_unique<TCvMSXScr4Engine>(); }, TCvPaletteMode::pmColor, "sc4", nullptr,
       SourceEngineClass<TCvSC4Engine>("TCvSC4Engine"), V9938, 192},
      {"screen 5", [] { return std::make_unique<TCvMSXScr5Engine>(); }, TCvPaletteMode::pmColor, "sc5", nullptr,
       SourceEngineClass<TCvSC5Engine>("TCvSC5Engine"), V9938, 212},
      {"screen 5 interlaced", [] { return std::make_unique<TCvMSXScr5InterlacedEngine>(); }, TCvPaletteMode::pmColor,
       "sc5", "s15", SourceEngineClass<TCvSC5Engine>("TCvSC5Engine"), V9938, 424},
      {"screen 6", [] { return std::make_unique<TCvMSXScr6Engine>(); }, TCvPaletteMode::pmColor, "sc6", nullptr,
       SourceEngineClass<TCvSC6Engine>("TCvSC6Engine"), V9938, 212},
      {"screen 6 interlaced", [] { return std::make_unique<TCvMSXScr6InterlacedEngine>(); }, TCvPaletteMode::pmColor,
       "sc6", "s16", SourceEngineClass<TCvSC6Engine>("TCvSC6Engine"), V9938, 424},
      {"screen 7", [] { return std::make_unique<TCvMSXScr7Engine>(); }, TCvPaletteMode::pmColor, "sc7", nullptr,
       SourceEngineClass<TCvSC7Engine>("TCvSC7Engine"), V9938, 212},
      {"screen 7 interlaced", [] { return std::make_unique<TCvMSXScr7InterlacedEngine>(); }, TCvPaletteMode::pmGray,
       "sc7", "s17", SourceEngineClass<TCvSC7Engine>("TCvSC7Engine"), V9938, 424},
      {"screen 8", [] { return std::make_unique<TCvMSXScr8Engine>(); }, TCvPaletteMode::pmColor, "sc8", nullptr,
       SourceEngineClass<TCvSC8Engine>("TCvSC8Engine"), V9938, 212},
      {"screen 8 interlaced", [] { return std::make_unique<TCvMSXScr8InterlacedEngine>(); }, TCvPaletteMode::pmColor,
       "sc8", "s18", SourceEngineClass<TCvSC8Engine>("TCvSC8Engine"), V9938, 424},
      {"screen 10", [] { return std::make_unique<TCvMSXScr10Engine>(); }, TCvPaletteMode::pmColor, "sca", nullptr,
       SourceEngineClass<TCvSCAEngine>("TCvSCAEngine"), V9958, 212},
      {"screen 10 interlaced", [] { return std::make_unique<TCvMSXScr10InterlacedEngine>(); },
       TCvPaletteMode::pmColor, "sca", "s1a", SourceEngineClass<TCvSCAEngine>("TCvSCAEngine"), V9958, 424},
      {"screen 12", [] { return std::make_unique<TCvMSXScr12Engine>(); }, TCvPaletteMode::pmColor, "scc", nullptr,
       SourceEngineClass<TCvSCCEngine>("TCvSCCEngine"), V9958, 212},
      {"screen 12 interlaced", [] { return std::make_unique<TCvMSXScr12InterlacedEngine>(); },
       TCvPaletteMode::pmColor, "scc", "s1c", SourceEngineClass<TCvSCCEngine>("TCvSCCEngine"), V9958, 424},
  };
  // Counted across all cases; the final check needs six, one for each kind listed in glFiles.
  int32_t glCount = 0;  // GL files met, so that none goes unchecked
  for (const TRoundTrip& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto writer = c.Make();
    const TWritten written = Write(*writer, c.Mode);
    ASSERT_NE(written.Preview, nullptr);
    TTempFolder folder;
    // at() throws if the writer made no file with this extension, so a missing dump stops the case
    // instead of passing silently.
    const auto path = folder.Write(std::string("pic.") + c.Extension, written.Files.at(c.Extension));
    // The partner page is stored under an upper-case base name, so interlaced cases pass only when
    // the reader finds it despite that case difference.
    if (c.SecondPage) folder.Write(std::string("PIC.") + c.SecondPage, written.Files.at(c.SecondPage));
    TCvFileLoadSource source(path);
    // Detection must recognise the file before a reader is created; an empty result means it was
    // not recognised.
    ASSERT_FALSE(c.Reader.Detect(source).Empty());
    const auto reader = c.Reader.Create(source);
    // The palette type is set before Height and Load, because both calls come after it and it must
    // match the chip the writer targeted.
    reader->SetPaletteType(c.PaletteType);
    EXPECT_EQ(reader->Height(), c.Height);
    const auto bitmap = reader->Load();
    ASSERT_NE(bitmap, nullptr);
    ExpectSameColors(*written.Preview, *bitmap);

    // The GL file of the same conversion, with its palette file.
    const struct {
      const char* Extension;
      const char* PaletteFile;
      TCvSourceEngineClass Reader;
    } glFiles[] = {
        {"gl5", "pl5", SourceEngineClass<TCvGL5Engine>("TCvGL5Engine")},
        {"gl6", "pl6", SourceEngineClass<TCvGL6Engine>("TCvGL6Engine")},
        {"gl7", "pl7", SourceEngineClass<TCvGL7Engine>("TCvGL7Engine")},
        {"gl8", nullptr, SourceEngineClass<TCvGL8Engine>("TCvGL8Engine")},
        {"gla", "pla", SourceEngineClass<TCvGLAEngine>("TCvGLAEngine")},
        {"glc", nullptr, SourceEngineClass<TCvGLCEngine>("TCvGLCEngine")},
    };
    for (const auto& gl : glFiles) {
      // GL kinds this writer did not produce are skipped, so each case checks only its own GL
      // files.
      if (!written.Files.contains(gl.Extension)) continue;
      SCOPED_TRACE(gl.Extension);
      const auto glPath = folder.Write(std::string("pic.") + gl.Extension, written.Files.at(gl.Extension));
      // Palette companions are written beside the GL file so the reader can take its colours from
      // them; gl8 and glc have none.
      if (gl.PaletteFile) folder.Write(std::string("pic.") + gl.PaletteFile, written.Files.at(gl.PaletteFile));
      TCvFileLoadSource glSource(glPath);
      ASSERT_FALSE(gl.Reader.Detect(glSource).Empty());
      const auto glReader = gl.Reader.Create(glSource);
      // The GL reader uses the same palette type as the dump case.
      glReader->SetPaletteType(c.PaletteType);
      const auto glBitmap = glReader->Load();
      ASSERT_NE(glBitmap, nullptr);
      ExpectSameColors(*written.Preview, *glBitmap);
      ++glCount;
    }
  }
  // Six GL files in total must be met, so a writer that stops emitting one fails here.
  EXPECT_EQ(glCount, 6);
}
