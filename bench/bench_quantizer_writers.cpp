// Writers that quantise to a machine palette where the quantiser's own costs
// show: small pictures, where the costs paid per quantiser run weigh most;
// a fixed colour the machine cannot show, with which the k-means loop can
// repeat itself up to its cap; and a palette search for comparison. Each
// row is a whole default Convert of the coffee photo at 451 x 300 resized
// to the mode's size; the fixed-colour cases also convert a picture on
// which the loop repeats ("repeating"). The CPU column is the whole
// process's time, the pool's jobs included. "--pool=N" sizes the job pool
// (1: every step in the calling thread).
// The program builds on older trees too: bench/compare_quantizer_writers.sh
// builds it at an older commit beside this one and runs the two row by row,
// so that the costs per run, which the plain reference paths do not show,
// are compared in one run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "bench/BenchModes.h"
#include "bench/BenchPhoto.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/CvPlatforms.h"

namespace {

struct TCase {
  const char* Platform;
  const char* Mode;
  std::optional<TCvPaletteMode> PaletteMode;
  std::optional<uint32_t> Fixed;  // $RRGGBB
};

using M = TCvPaletteMode;

const TCase Cases[] = {
    {"Soyuz Neon", "832x300x8", {}, {}},
    {"IBM", "EGA 320x200x4", {}, {}},
    {"MSX", "4 256x192x4", {}, {}},
    {"MSX V9990 VDP", "BP6 256x212x6", {}, {}},
    {"Corvette", "512x256x3", M::pmColors8, 0x0000A0},
    {"Corvette", "512x256x3", M::pm8From15, 0x0000A0},
    {"Corvette", "512x256x3", M::pm8From16, 0x0000A0},
    {"Corvette", "512x256x3", M::pmCustom, 0x0000A0},
    {"IBM", "EGA 640x350x4", M::pmCustom, 0x123456},
    {"ATM Turbo", "320x200x4", M::pmCustom, 0x123456},
    {"Amiga ECS", "1280x512x2 PAL SuperHiRes Laced", {}, {}},
};

const TBitmap32& Photo() {
  static const TBitmap32 photo = BenchPhoto(451, 300, "coffee.png");
  return photo;
}

// The photo at an eighth of its saturation, its bottom eighth a dark blue
// near both fixed colours: the quantiser gives that blue a cluster of its
// own at each split, and the fixed cluster, which no colour of the machine
// matches, takes it back at the next pass.
const TBitmap32& RepeatingPhoto() {
  static const TBitmap32 picture = [] {
    TBitmap32 b = Photo();
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Width(); ++x) {
        const uint32_t v = b.GetPixel(x, y);
        const uint32_t r = (v >> 16) & 255, g = (v >> 8) & 255, bl = v & 255;
        const uint32_t gray = (r * 2 + g * 5 + bl) / 8;
        auto mute = [gray](uint32_t AChannel) { return uint8_t((AChannel + gray * 7) / 8); };
        b.SetPixel(x, y, y >= b.Height() * 7 / 8 ? CvColor32(0x1F, 0x3F, 0x60) : CvColor32(mute(r), mute(g), mute(bl)));
      }
    return b;
  }();
  return picture;
}

void BM_Convert(benchmark::State& AState, const TCvDestEngineClass* AClass, const TCase* ACase, bool ARepeating) {
  const std::unique_ptr<TCvDestEngine> engine = AClass->Create();
  const std::unique_ptr<TCvDestEngineOptions> sizes = engine->CreateOptions();
  const TBitmap32 picture = LanczosResize(ARepeating ? RepeatingPhoto() : Photo(), sizes->GetWidth(),
                                          sizes->GetHeight());
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine->CreateOptions();
    options->BeginUpdate();
    if (ACase->PaletteMode) options->SetPaletteMode(*ACase->PaletteMode);
    if (ACase->Fixed) {
      TCvPalette256 fixed;
      fixed.AddRGBQuad(int32_t(*ACase->Fixed));
      options->SetFixedPalette(&fixed);
    }
    options->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine->Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

std::string CaseName(const TCase& ACase) {
  std::string name = std::string(ACase.Platform) + " " + ACase.Mode;
  if (ACase.PaletteMode) name += " palette mode " + std::to_string(int(*ACase.PaletteMode));
  if (ACase.Fixed) {
    char fixed[16];
    std::snprintf(fixed, sizeof fixed, " fixed %06X", *ACase.Fixed);
    name += fixed;
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  // "--pool=N" is this program's own; the rest go to the benchmark library.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--pool=", 7) == 0)
      SetProcessorCountForTesting(std::atoi(argv[i] + 7));
    else
      args.push_back(argv[i]);
  }
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  for (const TCase& c : Cases) {
    const TCvDestEngineClass* engineClass = FindBenchMode(c.Platform, c.Mode);
    if (!engineClass) continue;
    for (const bool repeating : {false, true}) {
      if (repeating && !c.Fixed) continue;
      const std::string name = CaseName(c) + (repeating ? " repeating" : "");
      benchmark::RegisterBenchmark(name.c_str(), BM_Convert, engineClass, &c, repeating)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime()
          ->UseRealTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EngineList().Clear();
  return 0;
}
