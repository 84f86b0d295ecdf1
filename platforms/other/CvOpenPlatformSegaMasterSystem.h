#pragma once
// The Sega Master System readers: the MSBMP screen file (".sbm") and MEKA
// save states, rendered from the video chip's state: the background of the
// name table and the sprites, tiles with the priority bit over them.
#include <memory>
#include <string>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformSegaMasterSystem {

class TCvBaseSegaMasterSystemEngine : public TCvSourceEngine {
public:
  using TCvSourceEngine::TCvSourceEngine;
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  // Keeps the state's places and sets the geometry and texts both readers share.
  void SetupScreen(TCvByteView ARegisters, TCvByteView AColorRam, TCvByteView AVideoRam);

private:
  void DrawBackground(TCvBitmap& ABitmap, int32_t APriority) const;
  void DrawSprites(TCvBitmap& ABitmap) const;
  uint8_t Register(int32_t AIndex) const { return FRegisters.Byte(AIndex); }

  TCvByteView FRegisters;  // 16 bytes
  TCvByteView FColorRam;   // 32 bytes
  TCvByteView FVideoRam;   // 16384 bytes
};

class TCvSegaMasterSystemEngine : public TCvBaseSegaMasterSystemEngine {
public:
  explicit TCvSegaMasterSystemEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvMekaSnapshotEngine : public TCvBaseSegaMasterSystemEngine {
public:
  explicit TCvMekaSnapshotEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// One line of an MSBMP text from AText on, trimmed; AText moves past its
// end (CR, LF, CR LF or LF CR). AEnd is set at the byte 0x1A, which ends the
// whole text.
std::string ReadMSBMPTextLine(TCvByteView& AText, bool& AEnd);

}  // namespace CvOpenPlatformSegaMasterSystem

// Files the Sega Master System readers.
void RegisterSegaMasterSystemSourceEngines();
