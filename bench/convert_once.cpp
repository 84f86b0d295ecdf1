// One conversion in a fresh process: a shared photo resized to a writer
// mode's size, converted with the mode's default options, as the program's
// first conversion after start. It prints what the conversion cost the
// process (minor page faults and CPU time, the whole process's and the
// conversion's own share) and the peak resident memory, so that the costs
// a first run pays once (fresh pages, caches) show, which an in-process
// benchmark repeating the conversion hides. With --digest it prints a hash
// of every output instead: each native stream and its companions, the
// result bitmap with its colour table and frames, and the palettes, to
// compare the files of two builds.
//
//   convert_once --list
//   convert_once PLATFORM MODE [--photo=astronaut.png] [--pool=N] [--digest]
//                [--palette-mode=N] [--fixed=RRGGBB]
//
// --pool=N sizes the job pool (1: every step in the calling thread);
// --palette-mode and --fixed set the options' palette mode (its number)
// and a fixed colour, where the quantiser's loop splits and repeats. The
// program builds on older trees too: bench/compare_first_conversion.sh
// builds it at an older commit and runs the two side by side.
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "bench/BenchModes.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platform/CvBitmap32.h"
#include "platform/CvResampler.h"
#include "platforms/CvPlatforms.h"
#include "platforms/other/CvSavePlatformTI99.h"

namespace {

// 64-bit FNV-1a over the bytes given so far.
class THash {
public:
  void Add(const void* AData, size_t ASize) {
    const auto* p = static_cast<const uint8_t*>(AData);
    for (size_t i = 0; i < ASize; ++i) FValue = (FValue ^ p[i]) * 1099511628211ull;
  }
  template <class T>
  void AddValue(const T& AValue) {
    Add(&AValue, sizeof AValue);
  }
  uint64_t Value() const { return FValue; }

private:
  uint64_t FValue = 14695981039346656037ull;
};

void PrintDigest(const std::string& AWhat, const THash& AHash) {
  std::printf("%s %016llx\n", AWhat.c_str(), static_cast<unsigned long long>(AHash.Value()));
}

void DigestStreams(const std::string& AName, const TCvStreamList& AStreams) {
  for (int32_t i = 0; i < AStreams.Count(); ++i) {
    const TCvStream* s = AStreams.GetStream(i);
    THash h;
    h.Add(s->Memory(), size_t(s->Size()));
    const std::string name = AName + std::to_string(i) + "." + s->Extension();
    PrintDigest(name + " (" + std::to_string(s->Size()) + " bytes)", h);
    if (s->SubStreams()) DigestStreams(name + "/", *s->SubStreams());
  }
}

void DigestPalette(const std::string& AName, const TCvPalette256* APalette) {
  THash h;
  if (APalette)
    for (int32_t i = 0; i < APalette->Count(); ++i) h.AddValue(APalette->GetRGBQuad(i));
  PrintDigest(AName + " (" + std::to_string(APalette ? APalette->Count() : -1) + " colours)", h);
}

void DigestBitmap(const std::string& AName, const TCvBitmap& ABitmap) {
  THash h;
  h.AddValue(ABitmap.Width());
  h.AddValue(ABitmap.Height());
  h.AddValue(ABitmap.BitsPerPixel());
  for (uint32_t c : ABitmap.ColorTable()) h.AddValue(c);
  if (ABitmap.Bits()) h.Add(ABitmap.Bits(), ABitmap.BitsSize());
  PrintDigest(AName + " " + std::to_string(ABitmap.Width()) + "x" + std::to_string(ABitmap.Height()) + "x" +
                  std::to_string(ABitmap.BitsPerPixel()),
              h);
  DigestPalette(AName + " palette", ABitmap.Palette());
  if (ABitmap.Frames())
    for (int32_t i = 0; i < ABitmap.Frames()->Count(); ++i)
      DigestBitmap(AName + " frame " + std::to_string(i), *ABitmap.Frames()->GetBitmap(i));
}

double Seconds(const timeval& ATime) { return double(ATime.tv_sec) + double(ATime.tv_usec) / 1e6; }

struct TUsage {
  long Faults;
  double Cpu;
  long PeakKiB;
};

TUsage Usage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {u.ru_minflt, Seconds(u.ru_utime) + Seconds(u.ru_stime), u.ru_maxrss};
}

// The file dates some formats store come from a fixed clock, so that two
// runs give the same bytes.
CvSavePlatformTI99::TCvTiDateTime FixedClock() { return {2000, 1, 2, 3, 4, 5}; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  std::string photo = "astronaut.png";
  bool digest = false, list = false;
  int paletteMode = -1;
  long fixedColor = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--pool=", 7) == 0)
      SetProcessorCountForTesting(std::atoi(argv[i] + 7));
    else if (std::strncmp(argv[i], "--palette-mode=", 15) == 0)
      paletteMode = std::atoi(argv[i] + 15);
    else if (std::strncmp(argv[i], "--fixed=", 8) == 0)
      fixedColor = std::strtol(argv[i] + 8, nullptr, 16);
    else if (std::strncmp(argv[i], "--photo=", 8) == 0)
      photo = argv[i] + 8;
    else if (std::strcmp(argv[i], "--digest") == 0)
      digest = true;
    else if (std::strcmp(argv[i], "--list") == 0)
      list = true;
    else
      words.push_back(argv[i]);
  }
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  if (list) {
    for (int32_t p = 0; p < EngineList().Count(); ++p) {
      const TCvDestSubTypes& modes = *EngineList().GetSubTypes(p);
      for (int32_t m = 0; m < modes.Count(); ++m)
        std::printf("%s\t%s\n", EngineList().Platforms(p).c_str(), modes.Strings(m).c_str());
    }
    return 0;
  }
  if (words.size() != 2) {
    std::fprintf(stderr,
                 "usage: %s --list | PLATFORM MODE [--photo=NAME] [--pool=N] [--digest] [--palette-mode=N] "
                 "[--fixed=RRGGBB]\n",
                 argv[0]);
    return 2;
  }
  const TCvDestEngineClass* engineClass = FindBenchMode(words[0], words[1]);
  if (!engineClass) {
    std::fprintf(stderr, "no mode \"%s\" \"%s\"\n", words[0].c_str(), words[1].c_str());
    return 2;
  }
  CvSavePlatformTI99::SetTiFilesClock(FixedClock);
  try {
    const std::unique_ptr<TCvDestEngine> engine = engineClass->Create();
    std::unique_ptr<TCvDestEngineOptions> options = engine->CreateOptions();
    options->BeginUpdate();
    if (paletteMode >= 0) options->SetPaletteMode(TCvPaletteMode(paletteMode));
    if (fixedColor >= 0) {
      TCvPalette256 fixed;
      fixed.AddRGBQuad(int32_t(fixedColor));
      options->SetFixedPalette(&fixed);
    }
    options->EndUpdate();
    std::unique_ptr<TBitmap32> source;
    std::unique_ptr<TCvPalette256> filePalette, usedPalette;
    BitmapToBitmap32(LoadPictureFromFile(std::string(CV_SHARED_DATA_DIR "/") + photo), source, filePalette,
                     usedPalette, ipBitmap);
    // Modes of no size of their own take the photo's.
    const int32_t width = options->GetWidth() > 0 ? options->GetWidth() : source->Width();
    const int32_t height = options->GetHeight() > 0 ? options->GetHeight() : source->Height();
    const TBitmap32 picture = LanczosResize(*source, width, height);
    source.reset();
    std::atomic<bool> cancel{false};
    TCvDestProgress progress;
    std::unique_ptr<TCvStreamList> streams;
    const TUsage before = Usage();
    std::unique_ptr<TCvBitmap> result =
        engine->Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
    const TUsage after = Usage();
    if (digest) {
      if (streams) DigestStreams("stream ", *streams);
      if (result) DigestBitmap("bitmap", *result);
      DigestPalette("options palette", options->GetPalette());
    } else {
      std::printf("conversion: %ld faults, %.3f CPU-s; process: %ld faults, %.3f CPU-s, peak %ld KiB\n",
                  after.Faults - before.Faults, after.Cpu - before.Cpu, after.Faults, after.Cpu, after.PeakKiB);
    }
  } catch (const std::exception& AError) {
    std::printf("refused: %s\n", AError.what());
  }
  EngineList().Clear();
  return 0;
}
