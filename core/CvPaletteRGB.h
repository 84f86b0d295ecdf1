#pragma once
// Named palette kinds and the palettes given by per-channel level sets
// (RGB bit depths and a few hardware level grids), answered from the levels
// rather than from a colour list.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/CvPalette.h"

enum class TCvPaletteType : uint8_t {
  ptRGB888,
  ptRGB777,
  ptRGB666,
  ptRGB565,
  ptRGB555,
  ptRGB444,
  ptRGB333,
  ptRGB332,
  ptRGB222,
  ptRGB111,
  ptSymbOS,
  ptBW,
  ptWB,
  ptFixed,
  ptOptimized,
  ptOptimizedBruteforce,
  ptAuto,
  ptColored,
  ptCPCGateArray,
  ptCPCGateArrayRGB,
  ptCPCASIC,
  ptCPCASICRGB,
  ptCPCPlus,
  ptBlackRedYellowWhite,
  ptMSX9938,
  ptMSX9958,
  ptMSXYJK,
  ptMSXYJK_YAE,
  ptMSXYUV,
  ptPulsar,
  ptColoredLinear,
  ptAlone,
  ptStdRGBMiddle,
  ptOrthodox,
  ptColored15,
  ptColored16of256,
  ptColored15x1,
  ptColored15x2,
  ptColored64x1,
  ptColored64x2,
  ptColoredMSX,
  ptColoredCPC,
  ptColoredEMU,
  ptColoredEMUStudio,
  ptColoredVirtualVector,
  ptColoredDDp,
  ptBackGreenRedYellowLow,
  ptBackGreenRedYellowHigh,
  ptBackCyanMagentaWhiteLow,
  ptBackCyanMagentaWhiteHigh,
  ptBackCyanRedWhiteLow,
  ptBackCyanRedWhiteHigh,
  ptV10,
  ptV11,
  ptV11Gray,
  ptColored5,
  ptColored8,
  ptColored16,
  ptColoredBRGB,
  ptColoredWRGB,
  ptColored4096,
  ptGray8,
  ptGray16,
  ptGrayBRGB,
  ptGrayWRGB,
  ptTI99Calculated,
  ptTI99MSX,
  ptTI99Adam,
  ptTI99Convert9918,
  ptPMD85A,
  ptPMD85B,
  ptPMD85C,
  ptPMD85D,
  ptPMD85E,
  ptPMD85F,
  ptPMD85GCustom,
  ptPMD85H,
  ptEvoEGA,
  ptEvoEGAPWM1,
  ptEvoEGAPWM2,
  ptEvoEGAPWM3,
  ptPentevo,
  ptPentevoPWM1,
  ptPentevoPWM2,
  ptPentEvoPWM3,
  ptVideoDAC,
  ptCommandore64Dark,
  ptCommandore64Light,
  ptColors2,
  ptColors4,
  ptColors16,
  ptColors256,
  ptAppleIIKegs32,
  ptAppleIICiderPress,
  ptAppleIIOldAppleWin,
  ptAppleIINewAppleWin,
  ptAppleIIWikipedia,
  ptAppleIIToHgrDHGR,
  ptAppleIIToHgrHGR,
  ptAppleIISuperConvert,
  ptAppleIIJace,
  ptAppleIIQuorvane,
  ptAtariST,
  ptAtariSTE
};

constexpr int32_t CvPaletteTypeCount = 104;

// One caption per palette type, in member order; ptSymbOS has none.
extern const std::array<const char*, CvPaletteTypeCount> CvPaletteTypeCaptions;

inline const char* PaletteTypeCaption(TCvPaletteType AType) {
  return CvPaletteTypeCaptions[static_cast<uint8_t>(AType)];
}

// One channel's levels: linear values ascending, with the sRGB byte of each.
struct TCvChannelLevels {
  int32_t Count = 0;
  std::array<double, 256> Linear{};
  std::array<uint8_t, 256> Bytes{};

  void Add(double ALinear);              // byte derived from the linear value
  void AddExact(double ALinear, uint8_t AByte);
  // The bracketing pair of levels around a linear value.
  void Bracket(double AValue, int32_t& ALow, int32_t& AHigh) const;
  int32_t Nearest(double AValue) const;
  int32_t IndexOfByte(uint8_t AByte) const;  // -1 when the byte is not a level
};

// A palette that is every combination of one level per channel; colour index
// = (r * GCount + g) * BCount + b, blue varying fastest.
class TCvPaletteRGB : public TCvPalette {
public:
  static std::unique_ptr<TCvPaletteRGB> CreateEmpty();
  static std::unique_ptr<TCvPaletteRGB> CreateBits(int32_t ARBits, int32_t AGBits, int32_t ABBits, bool AGray);
  static std::unique_ptr<TCvPaletteRGB> Create(TCvPaletteType AType, bool AGray);
  static std::unique_ptr<TCvPaletteRGB> CreateMSX9958(bool AGray);
  static std::unique_ptr<TCvPaletteRGB> CreateMSX256();
  static std::unique_ptr<TCvPaletteRGB> CreatePWM(TCvPaletteType AType, bool AGray);
  static std::unique_ptr<TCvPaletteRGB> CreateRGB666Step4(bool AGray);
  static std::unique_ptr<TCvPaletteRGB> CreateRGB565Replicated(bool AGray);
  static std::unique_ptr<TCvPaletteRGB> CreateRGB555Of666(bool ALowBit, bool AGray);
  static std::unique_ptr<TCvPaletteRGB> CreateRGB565Of666(bool AGray);

  std::unique_ptr<TCvPalette> Clone() const override;
  bool ContainsAll(const TCvPalette256* APalette) const override;
  int32_t FindNearest(const TCvLinRGBColor& ALinRGB) const override;
  int32_t GetCount() const override { return FR.Count * FG.Count * FB.Count; }
  TCvLinRGBColor GetLinRGB(int32_t AIndex) const override;
  double GetLinGray(int32_t AIndex) const override;
  TCvStdRGBColor GetStdRGB(int32_t AIndex) const override;
  int32_t GetRGBQuad(int32_t AIndex) const override;
  int32_t FindNearestGray(const TCvColor& AColor) const override;
  int32_t FindNearestGrayLin(const TCvLinRGBColor& ALinRGB) const override;

  int32_t NearestRLevel(double AValue, double& ALinear, uint8_t& AByte) const;
  int32_t NearestGLevel(double AValue, double& ALinear, uint8_t& AByte) const;
  int32_t NearestBLevel(double AValue, double& ALinear, uint8_t& AByte) const;
  void GetLevelIndexes(const TCvStdRGBColor& AColor, uint8_t& R, uint8_t& G, uint8_t& B) const;
  void GetLevelIndexesRGBQuad(int32_t AValue, uint8_t& R, uint8_t& G, uint8_t& B) const;

  bool UseGray() const { return FUseGray; }
  const TCvPalette256* GrayPalette() const { return FGrayPalette.get(); }
  const TCvChannelLevels& RLevels() const { return FR; }
  const TCvChannelLevels& GLevels() const { return FG; }
  const TCvChannelLevels& BLevels() const { return FB; }

private:
  TCvPaletteRGB() = default;
  void Split(int32_t AIndex, int32_t& r, int32_t& g, int32_t& b) const;
  void GraysFromRLevels();

  bool FUseGray = false;
  TCvChannelLevels FR, FG, FB;
  std::unique_ptr<TCvPalette256> FGrayPalette;
};
