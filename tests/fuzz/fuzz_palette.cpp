// The palette readers. The first byte picks the road (the sniffing loader or
// one reader directly), the rest is the file. Any input must end in a palette
// or a clean Exception that left the palette as it was; anything else (a
// sanitizer report, another exception type, a changed palette) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/CvExceptions.h"
#include "core/CvPalette.h"
#include "core/CvPaletteFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  TCvInputStream S(std::span<const uint8_t>(AData + 1, ASize - 1));
  auto P = std::make_unique<TCvPalette256>();
  P->AddRGB(1, 2, 3);
  P->AddRGB(4, 5, 6);
  int LChanges = 0;
  P->SetOnChange([&](TCvPalette256*) { ++LChanges; });
  try {
    switch (AData[0] % 9) {
      case 0: P->LoadFromStream(S, false); break;
      case 1: P->ReadAct(S); break;
      case 2: P->ReadJascPal(S); break;
      case 3: P->ReadGimpPal(S); break;
      case 4: P->ReadRiffPal(S); break;
      case 5: P->ReadBmpPalette(S); break;
      case 6: P->ReadPngPalette(S); break;
      case 7: P->ReadGifPalette(S); break;
      default: DetectFileKind(S); return 0;
    }
  } catch (const Exception&) {
    if (LChanges != 0 || P->Count() != 2 || P->GetRGBQuad(0) != 0x010203 || P->GetRGBQuad(1) != 0x040506) abort();
    return 0;
  }
  if (LChanges != 1 || P->Count() > TCvPalette256::Capacity) abort();
  return 0;
}
