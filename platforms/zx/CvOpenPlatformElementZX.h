#pragma once
// Readers of the ElementZX screen files: the two-frame screens, opened as
// the averaged picture, the two-layer screens, composed by their key colour,
// the HRC screen (one attribute per 8 x 4 cell, or the bare bitmap in black
// and white), the HRXC screens, whose cells pick their colours from 32
// stored in the file, and the planar HGFX screens with their own colours.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformElementZX {

// The base of the readers: platform "EleMeNt ZX/MB03+".
class TCvElementZXEngine : public TCvSourceEngine {
public:
  explicit TCvElementZXEngine(TCvLoadSource& ASource);

protected:
  TCvByteView FData;
};

// ".gsc", 13824 bytes: two standard frames.
class TCvElementZXSCRGigaEngine : public TCvElementZXEngine {
public:
  explicit TCvElementZXSCRGigaEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ".skl", 13825 bytes ending in a key colour 0..15: two standard layers.
class TCvElementZXSCRLayerEngine : public TCvElementZXEngine {
public:
  explicit TCvElementZXSCRLayerEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ".thc", 12288 bytes: the Timex hi-colour screen over the platform's
// colours (one attribute per 8 x 1 cell, in the bitmap's line order).
class TCvElementZXTimexHiColorEngine : public TCvElementZXEngine {
public:
  explicit TCvElementZXTimexHiColorEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ".rad", 6160 bytes: 128 x 96 pixels two to a byte, then 16 ULAplus
// colour codes. The ZX Spectrum Next writes the same file, so the platform
// shown is "ZX Spectrum".
class TCvElementZXRadastanEngine : public TCvElementZXEngine {
public:
  explicit TCvElementZXRadastanEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ".hrc", 15360 bytes (colour) or 12288 bytes (the bitmap alone, a set bit black).
class TCvElementZXHRCEngine : public TCvElementZXEngine {
public:
  explicit TCvElementZXHRCEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ".hgs", 30720 bytes: two HRC frames.
class TCvElementZXHRCGigaEngine : public TCvElementZXEngine {
public:
  explicit TCvElementZXHRCGigaEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ".hkl", 30721 bytes ending in a key colour 0..15: two HRC layers.
class TCvElementZXHRCLayerEngine : public TCvElementZXEngine {
public:
  explicit TCvElementZXHRCLayerEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ".hrx", 15456 bytes: an HRC screen whose attributes pick ink 0..15 and
// paper 16..31 from the 32 colours (B, G, R) stored after them.
class TCvElementZXHRXCEngine : public TCvElementZXEngine {
public:
  explicit TCvElementZXHRXCEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ".xkl", 30913 bytes: two HRXC screens (pixels, attributes, 32 colours)
// and a key index 0..31 last. A layer-1 pixel whose index (ink, or 16 +
// paper) equals the key shows layer 0, any other its layer-1 colour.
class TCvElementZXHRXCLayerEngine : public TCvElementZXEngine {
public:
  explicit TCvElementZXHRXCLayerEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// The planar HGFX files: AWidth x AHeight pixels in P bit planes, plane 0
// the least significant bit of the palette index, then 2^P colours of 3
// bytes (B, G, R). Not registered: the three sizes below are.
class TCvElementZXHGFXEngine : public TCvElementZXEngine {
public:
  TCvElementZXHGFXEngine(TCvLoadSource& ASource, int32_t AWidth, int32_t AHeight, int32_t APlaneCount);
  std::unique_ptr<TCvBitmap> Load() override;
};

// The plane count whose file has ASize bytes; 0 for none.
int32_t GetHGFXPlaneCount256x192(int64_t ASize);  // 1..8
int32_t GetHGFXPlaneCount512x192(int64_t ASize);  // 1..8
int32_t GetHGFXPlaneCount512x384(int64_t ASize);  // 1..4

// ".hgl": 256 x 192.
class TCvElementZXHGFX256x192Engine : public TCvElementZXHGFXEngine {
public:
  explicit TCvElementZXHGFX256x192Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".hgh": 512 x 192, pixels twice as high as wide.
class TCvElementZXHGFX512x192Engine : public TCvElementZXHGFXEngine {
public:
  explicit TCvElementZXHGFX512x192Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".shr": 512 x 384.
class TCvElementZXHGFX512x384Engine : public TCvElementZXHGFXEngine {
public:
  explicit TCvElementZXHGFX512x384Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// The reader classes of this unit in their ranking order.
const TCvSourceEngineClassList& ElementZXEngineClasses();

// Registers the readers of this unit, after the ZX Spectrum and Timex ones.
void RegisterElementZXSourceEngines();

}  // namespace CvOpenPlatformElementZX
