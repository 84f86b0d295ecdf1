// The Amstrad CPC readers: every writer's files saved and opened again
// through the registry, and screens built byte by byte from the formats'
// descriptions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AmstradCPCRun.h"
#include "ReaderTestSupport.h"
#include "core/CvStream.h"
#include "platforms/western/CvOpenPlatformAmstradCPC.h"
#include "platforms/western/CvPlatformAmstradCPC.h"
#include "platforms/western/CvSavePlatformAmstradCPC.h"

namespace AmstradCPCReadersTest {

using namespace open_test;
using namespace cpc_test;
using namespace CvOpenPlatformAmstradCPC;
using namespace CvSavePlatformAmstradCPC;
namespace fs = std::filesystem;
using M = TCvPaletteMode;
using T = TCvPaletteType;
using F = TCvDetectFlag;

void RegisterReaders() {
  RegisterOnce("TCvAmstradCPCMode0SourceEngine", RegisterAmstradCPCSourceEngines);
}

// The candidate of class AReader among the file's readers, or null.
TCvSourceEngine* FindReader(const TCvSourceEngineList& AEngines, const std::string& AReader) {
  for (int32_t i = 0; i < AEngines.GetCount(); ++i) {
    TCvSourceEngine* candidate = AEngines.GetEngine(i);
    const std::string name = typeid(*candidate).name();
    if (name.find(AReader) != std::string::npos && name.find(AReader + "Ex") == std::string::npos)
      return candidate;
  }
  return nullptr;
}

struct TRoundTrip {
  const char* Name;
  std::function<std::unique_ptr<TCvDestEngine>()> Engine;
  std::function<void(TCvDestEngineOptions&)> SetUp;
  const char* Extension;
  std::vector<const char*> Removed;  // companions deleted before opening
  const char* Reader;
  bool PaletteTypes;  // the reader offers the CPC palette types
  // The mode 2 writers preview in pure black and white, the file holds inks
  // 0 and 26: the pens must match there, not the colours.
  bool PensOnly = false;
};

void ExpectSamePens(const TCvBitmap& AExpected, const TCvBitmap& AActual) {
  ASSERT_EQ(AExpected.Width(), AActual.Width());
  ASSERT_EQ(AExpected.Height(), AActual.Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < AExpected.Height(); ++y)
    for (int32_t x = 0; x < AExpected.Width(); ++x)
      if (AExpected.GetPixel(x, y) != AActual.GetPixel(x, y)) ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

// The B0 writer mixes its pens from their sRGB bytes, the B1 writer from the
// inks' linear values: a mix can differ by one level from the file's pens.
void ExpectMixedColors(const TCvBitmap& AExpected, const TCvBitmap& AActual) {
  ASSERT_EQ(AExpected.Width(), AActual.Width());
  ASSERT_EQ(AExpected.Height(), AActual.Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < AExpected.Height(); ++y)
    for (int32_t x = 0; x < AExpected.Width(); ++x) {
      const TCvStdRGBColor e = AExpected.GetStdRGB(x, y), a = AActual.GetStdRGB(x, y);
      if (std::abs(e.R - a.R) > 1 || std::abs(e.G - a.G) > 1 || std::abs(e.B - a.B) > 1) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

template <class E>
std::function<std::unique_ptr<TCvDestEngine>()> Make() {
  return [] { return std::make_unique<E>(); };
}

TEST(AmstradCPCRoundTrip, EveryWritersFilesOpenAsItsPreview) {
  RegisterReaders();
  const auto noHeader = [](TCvDestEngineOptions& O) {
    O.SetPaletteType(T::ptCPCGateArray);
    O.SetAmsdosHeader(false);
  };
  const TRoundTrip cases[] = {
      {"mode 0 with .pal", Make<TCvAmstradCPCMode0Engine>(), Set(T::ptCPCASIC, M::pmColor), "scr", {},
       "TCvAmstradCPCMode0SourceEngine", true},
      {"mode 0 alone", Make<TCvAmstradCPCMode0Engine>(), Set(T::ptCPCGateArrayRGB, M::pmColor), "scr", {"pal"},
       "TCvAmstradCPCMode0SourceEngine", true},
      {"mode 1 with .pal", Make<TCvAmstradCPCMode1Engine>(), Set(T::ptCPCGateArray, M::pmColor), "scr", {},
       "TCvAmstradCPCMode1SourceEngine", true},
      {"mode 1 alone", Make<TCvAmstradCPCMode1Engine>(), Set(T::ptCPCASICRGB, M::pmColor), "scr", {"pal"},
       "TCvAmstradCPCMode1SourceEngine", true},
      {"mode 2 with .pal", Make<TCvAmstradCPCMode2Engine>(), Set(T::ptCPCGateArray, M::pmBlackWhite), "scr", {},
       "TCvAmstradCPCMode2SourceEngine", true, true},
      {"mode 2 alone", Make<TCvAmstradCPCMode2Engine>(), Set(T::ptCPCASIC, M::pmBlackWhite), "scr", {"pal"},
       "TCvAmstradCPCMode2SourceEngine", true, true},
      {"overscan 0 with .pal", Make<TCvAmstradCPCMode0ExEngine>(), Set(T::ptCPCGateArray, M::pmColor), "scr", {},
       "TCvAmstradCPCMode0ExSourceEngine", true},
      {"overscan 0 alone", Make<TCvAmstradCPCMode0ExEngine>(), Set(T::ptCPCASIC, M::pmColor), "scr", {"pal"},
       "TCvAmstradCPCMode0ExSourceEngine", true},
      {"overscan 0 with .kit", Make<TCvAmstradCPCMode0ExEngine>(), Set(T::ptCPCPlus, M::pmColor), "scr", {},
       "TCvAmstradCPCMode0ExSourceEngine", false},
      {"overscan 1 CPC Plus alone", Make<TCvAmstradCPCMode1ExEngine>(), Set(T::ptCPCPlus, M::pmColor), "scr",
       {"kit"}, "TCvAmstradCPCMode1ExSourceEngine", false},
      {"overscan 1 with .pal", Make<TCvAmstradCPCMode1ExEngine>(), Set(T::ptCPCGateArrayRGB, M::pmColor), "scr",
       {}, "TCvAmstradCPCMode1ExSourceEngine", true},
      {"overscan 2 alone", Make<TCvAmstradCPCMode2ExEngine>(), Set(T::ptCPCGateArray, M::pmBlackWhite), "scr",
       {"pal"}, "TCvAmstradCPCMode2ExSourceEngine", true, true},
      {"FutureOS with header", Make<TCvAmstradCPCMode2HGBEngine>(), Set(T::ptCPCGateArray, M::pmBlackWhite), "hgb",
       {}, "TCvAmstradCPCMode2HGBSourceEngine", false},
      {"FutureOS without header", Make<TCvAmstradCPCMode2HGBEngine>(), noHeader, "hgb", {},
       "TCvAmstradCPCMode2HGBSourceEngine", false},
      {"B0", Make<TCvAmstradCPCModeB0Engine>(), Set(T::ptCPCASIC, M::pmColor), "pph", {},
       "TCvAmstradCPCModeB0SourceEngine", true},
      {"B1", Make<TCvAmstradCPCModeB1Engine>(), Set(T::ptCPCGateArray, M::pmColor), "pph", {},
       "TCvAmstradCPCModeB1SourceEngine", true},
  };
  for (const TRoundTrip& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = c.Engine();
    // The files always hold the whole screen: the preview must be as large.
    const uint64_t size = engine->CreateOptions()->GetDefaultSize();
    TRun run = Convert(*engine, Gradient(CvPairLow(size), CvPairHigh(size)), c.SetUp);
    ASSERT_EQ(run.Streams->Count(), 1);
    ASSERT_EQ(run.Streams->GetExtension(0), c.Extension);
    TTempFolder folder;
    const fs::path path = folder.Write(std::string("picture.") + c.Extension, {});
    SaveStreamTree(*run.Streams->GetStream(0), path);
    for (const char* removed : c.Removed) {
      fs::path companion = path;
      ASSERT_TRUE(fs::remove(companion.replace_extension(std::string(".") + removed)));
    }
    std::unique_ptr<TCvFileLoadSource> source;
    std::unique_ptr<TCvSourceEngineList> engines = FindNativeEngines(path, source);
    TCvSourceEngine* reader = FindReader(*engines, c.Reader);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetPaletteTypeCount() == 4, c.PaletteTypes);
    if (c.PaletteTypes) reader->SetPaletteType(run.Options->PaletteType());
    const std::unique_ptr<TCvBitmap> opened = reader->Load();
    if (c.PensOnly) ExpectSamePens(*run.Result, *opened);
    else if (run.Result->Frames()) ExpectMixedColors(*run.Result, *opened);
    else ExpectSameColors(*run.Result, *opened);
    const TCvBitmapList* expectedFrames = run.Result->Frames();
    const TCvBitmapList* openedFrames = opened->Frames();
    ASSERT_EQ(expectedFrames != nullptr, openedFrames != nullptr);
    if (!expectedFrames) continue;
    ASSERT_EQ(expectedFrames->Count(), 2);
    ASSERT_EQ(openedFrames->Count(), 2);
    for (int32_t i = 0; i < 2; ++i) ExpectSameColors(*expectedFrames->GetBitmap(i), *openedFrames->GetBitmap(i));
  }
}

}  // namespace AmstradCPCReadersTest
