// The ZX screen readers, the Timex and the ElementZX readers over arbitrary bytes and names. The first input byte
// picks a name: one of the formats' own names, or the following bytes taken
// as a name as they are. Every reader is asked to detect the rest; the
// readers that take it are made and loaded, and so is one that declines it:
// a reader made over a file it declined may raise, but must never read
// outside it; a reader that took the file must load it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "FuzzReaders.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"
#include "platforms/zx/CvOpenPlatformTimex.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"

namespace {

const char* const KnownNames[] = {"pic.scr", "pic.flash.scr", "pic.mlt", "pic.mtl", "pic.ifl",  "pic.afl",
                                  "pic.lcm", "pic.img",       "pic.lce", "pic.atr", "pic.hlr",  "pic.stl",
                                  "pic.ch$", "pic.bsc",       "pic.bmc4", "pic.bsp", "pic.bin", "pic.mc",
                                  "pic.rgb", "pic.3",         "pic.thr", "pic.hgr",  "pic.gsc", "pic.skl",
                                  "pic.hrc", "pic.hgs",       "pic.hkl", "pic.mcx",  "pic.mg1", "pic.thc",
                                  "pic.rad", "pic.hrx",       "pic.xkl", "pic.hgl",  "pic.hgh", "pic.shr",
                                  "pic.ham"};
constexpr size_t KnownCount = std::size(KnownNames);

const TCvSourceEngineClassList& Classes() {
  static const TCvSourceEngineClassList classes = [] {
    TCvSourceEngineClassList all = CvOpenPlatformZxSpectrumScreens::ZxSpectrumScreenEngineClasses();
    const TCvSourceEngineClassList& timex = CvOpenPlatformTimex::TimexEngineClasses();
    all.insert(all.end(), timex.begin(), timex.end());
    const TCvSourceEngineClassList& elementZX = CvOpenPlatformElementZX::ElementZXEngineClasses();
    all.insert(all.end(), elementZX.begin(), elementZX.end());
    return all;
  }();
  return classes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // The largest character set (255 x 255 characters of 18 bytes) and a little more.
  if (ASize == 0 || ASize > (1u << 21)) return 0;
  std::string name;
  size_t start = 1;
  if (AData[0] < KnownCount) {
    name = KnownNames[AData[0]];
  } else {
    const size_t length = std::min<size_t>(AData[0] % 16, ASize - 1);
    name.assign(reinterpret_cast<const char*>(AData + 1), length);
    start += length;
  }
  TCvMemoryLoadSource source(name, AData + start, int32_t(ASize - start));
  const TCvSourceEngineClassList& classes = Classes();
  // Making a reader costs more than asking it, so of the readers that decline
  // only one, picked by the input's size, is made and loaded.
  const size_t forced = ASize % classes.size();
  for (size_t i = 0; i < classes.size(); ++i) {
    const TCvDetectResult detected = classes[i].Detect(source);
    if (detected.Empty() && i != forced) continue;
    try {
      std::unique_ptr<TCvSourceEngine> engine = classes[i].Create(source);
      if (FuzzLoads(*engine)) engine->Load();
    } catch (const Exception&) {
      if (!detected.Empty()) std::abort();
    }
  }
  return 0;
}
