#pragma once
// The PMD 85 readers: 16384-byte screens, one reader per palette letter
// (".85a" .. ".85f") and the ColorAce reader (".85h"). Every such file is
// offered by all seven, the one its extension names first.
#include <memory>
#include <string>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvPaletteRGB.h"

namespace CvOpenPlatformPMD85 {

// The attribute-mode reader over the palette the class names.
class TCvPMD85Engine : public TCvSourceEngine {
public:
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  TCvPMD85Engine(TCvLoadSource& ASource, TCvPaletteType AType);
  // A 16384-byte file, named by AExtension or not.
  static TCvDetectResult DetectFor(TCvLoadSource& ASource, const char* AExtension);
  TCvByteView FData;
};

// The readers of the letters A..F.
template <TCvPaletteType AType, char ALetter>
class TCvPMD85LetterEngine : public TCvPMD85Engine {
public:
  explicit TCvPMD85LetterEngine(TCvLoadSource& ASource) : TCvPMD85Engine(ASource, AType) {}
  static std::string GetFileExtension() { return std::string(".85") + ALetter; }
  static TCvPaletteType GetPaletteType() { return AType; }
  static TCvDetectResult Detect(TCvLoadSource& ASource) { return DetectFor(ASource, GetFileExtension().c_str()); }
};

using TCvPMD85AEngine = TCvPMD85LetterEngine<TCvPaletteType::ptPMD85A, 'a'>;
using TCvPMD85BEngine = TCvPMD85LetterEngine<TCvPaletteType::ptPMD85B, 'b'>;
using TCvPMD85CEngine = TCvPMD85LetterEngine<TCvPaletteType::ptPMD85C, 'c'>;
using TCvPMD85DEngine = TCvPMD85LetterEngine<TCvPaletteType::ptPMD85D, 'd'>;
using TCvPMD85EEngine = TCvPMD85LetterEngine<TCvPaletteType::ptPMD85E, 'e'>;
using TCvPMD85FEngine = TCvPMD85LetterEngine<TCvPaletteType::ptPMD85F, 'f'>;

class TCvPMD85HEngine : public TCvPMD85Engine {
public:
  explicit TCvPMD85HEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource) { return DetectFor(ASource, ".85h"); }
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformPMD85

// Files the seven PMD 85 readers, A to F and then ColorAce.
void RegisterPMD85SourceEngines();
