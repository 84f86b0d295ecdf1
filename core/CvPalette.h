#pragma once
// Palettes: the abstract question-answering interface and the editable
// palette of up to 729 colours (a 27 x 27 pair-mix table) used almost everywhere.
#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CvColor.h"

class TCvPalette256;
class TCvInputStream;
struct TCvPictureRGB;

// One flag per entry of a target palette.
using TCvColorMask = std::bitset<4096>;

class TCvPalette {
public:
  virtual ~TCvPalette() = default;

  virtual std::unique_ptr<TCvPalette> Clone() const = 0;
  virtual bool ContainsAll(const TCvPalette256* APalette) const = 0;
  virtual int32_t FindNearest(const TCvLinRGBColor& ALinRGB) const = 0;
  virtual int32_t GetCount() const = 0;
  virtual TCvLinRGBColor GetLinRGB(int32_t AIndex) const = 0;
  virtual double GetLinGray(int32_t AIndex) const = 0;
  virtual TCvStdRGBColor GetStdRGB(int32_t AIndex) const = 0;
  virtual int32_t GetRGBQuad(int32_t AIndex) const = 0;

  virtual int32_t FindNearestGray(const TCvColor& AColor) const = 0;
  virtual int32_t FindNearestGrayLin(const TCvLinRGBColor& ALinRGB) const = 0;

  int32_t FindNearestColor(const TCvColor& AColor) const { return FindNearest(AColor.GetLinRGB()); }
  int32_t FindNearestStdRGB(const TCvStdRGBColor& AColor) const;

  TCvLinRGBColor LinRGBs(int32_t AIndex) const { return GetLinRGB(AIndex); }
  double LinGrays(int32_t AIndex) const { return GetLinGray(AIndex); }
  TCvStdRGBColor StdRGBs(int32_t AIndex) const { return GetStdRGB(AIndex); }
  int32_t RGBQuads(int32_t AIndex) const { return GetRGBQuad(AIndex); }

  // Writes the colours as a JASC-PAL file, replacing it (CvPaletteFiles.cpp).
  void SaveToFile(const std::filesystem::path& AFileName) const;
};

class TCvPalette256 : public TCvPalette {
public:
  static constexpr int32_t Capacity = 729;
  using TChangeEvent = std::function<void(TCvPalette256* ASender)>;

  TCvPalette256() = default;
  TCvPalette256(const TCvPalette256& AOther);
  TCvPalette256& operator=(const TCvPalette256&) = delete;

  // TCvPalette
  std::unique_ptr<TCvPalette> Clone() const override;
  bool ContainsAll(const TCvPalette256* APalette) const override;
  int32_t FindNearest(const TCvLinRGBColor& ALinRGB) const override;
  int32_t GetCount() const override { return FCount; }
  TCvLinRGBColor GetLinRGB(int32_t AIndex) const override { return Entry(AIndex).GetLinRGB(); }
  double GetLinGray(int32_t AIndex) const override { return Entry(AIndex).GetLuminance(); }
  TCvStdRGBColor GetStdRGB(int32_t AIndex) const override { return Entry(AIndex).GetStdRGB(); }
  int32_t GetRGBQuad(int32_t AIndex) const override { return Entry(AIndex).ToRGBQuad(); }
  int32_t FindNearestGray(const TCvColor& AColor) const override;
  int32_t FindNearestGrayLin(const TCvLinRGBColor& ALinRGB) const override;

  int32_t Count() const { return FCount; }
  // The entry at AIndex, changed in place; an index outside 0..Count-1 is an internal error.
  TCvColor* PColors(int32_t AIndex) { return &Entry(AIndex); }
  const TCvColor* PColors(int32_t AIndex) const { return &Entry(AIndex); }

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& AValue) { FFileName = AValue; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& AValue) { FName = AValue; }
  bool Auto() const { return FAuto; }
  void SetAuto(bool AValue) { FAuto = AValue; }
  int32_t UpdateCount() const { return FUpdateCount; }
  const TChangeEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TChangeEvent AHandler) { FOnChange = std::move(AHandler); }

  // Life, notification and bulk copy
  void Clear();
  void Assign(const TCvPalette256* APalette);
  void AssignColors(const TCvPalette* APalette);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  void Changed();
  bool IsEqual(const TCvPalette256* APalette) const;
  bool IsSubsetOf(const TCvPalette256* APalette) const;

  // Appending (ETooManyColors at 729 entries, before anything changes)
  void AddColor(const TCvColor& AColor);
  void AddLinRGB(const TCvLinRGBColor& ALinRGB);
  void AddStdRGB(const TCvStdRGBColor& AColor);
  void AddRGBQuad(int32_t AValue);
  int32_t AddRGB(uint8_t R, uint8_t G, uint8_t B);
  void AppendColors(const TCvPalette* APalette);

  // Inserting at AIndex in 0..Count
  void InsertRGB(int32_t AIndex, uint8_t R, uint8_t G, uint8_t B);
  void InsertLinRGB(int32_t AIndex, const TCvLinRGBColor& ALinRGB);
  void InsertStdRGB(int32_t AIndex, const TCvStdRGBColor& AColor);

  // Unique adding: search by exact sRGB bytes, first match wins
  int32_t IndexOfOrAddRGB(uint8_t R, uint8_t G, uint8_t B);
  int32_t IndexOfOrAddStdRGB(const TCvStdRGBColor& AColor);
  int32_t IndexOfOrAddRGBQuad(int32_t AValue);
  int32_t IndexOfOrAddLinRGB(const TCvLinRGBColor& ALinRGB);
  int32_t IndexOfOrAddColor(const TCvColor& AColor);
  // IndexOfOrAddColor for each of AColors[0..ACount-1] in turn.
  void IndexOfOrAddColors(const TCvColor* AColors, size_t ACount);
  void AddUniqueColors(const TCvPalette* APalette);
  void AddMaskedColors(const TCvColorMask& AMask, const TCvPalette* APalette);

  // Finding
  int32_t FindStdRGB(const TCvStdRGBColor& AColor) const;
  int32_t IndexOfStdRGB(const TCvStdRGBColor& AColor) const;
  int32_t IndexOfRGBQuad(int32_t AValue) const;
  int32_t IndexOfNearestLuminance(double AValue) const;
  void GetLuminanceRange(int32_t& ADarkIndex, int32_t& ABrightIndex, double& ARange) const;

  // Removing and editing in place (no change event)
  void Delete(int32_t AIndex);
  void MakeGray();
  void FillCaches() const;
  void ClearSkipFlags();
  void SetBlackWhite();
  void SetWhiteBlack();

  void SortByLuminance(int32_t AStart);

  // --- Palette files (CvPaletteFiles.cpp): each replaces the colours with one
  // change event, or raises and leaves the palette untouched ---
  void LoadFromFile(const std::filesystem::path& AFileName);
  void LoadFromStream(TCvInputStream& AStream, bool AQuiet);
  void ReadAct(TCvInputStream& AStream);
  void ReadJascPal(TCvInputStream& AStream);
  void ReadGimpPal(TCvInputStream& AStream);
  void ReadRiffPal(TCvInputStream& AStream);
  void ReadBmpPalette(TCvInputStream& AStream);
  void ReadPngPalette(TCvInputStream& AStream);
  void ReadGifPalette(TCvInputStream& AStream);
  // The palette of a decoded picture (1..256 colours).
  void LoadFromHPalette(const std::vector<TCvPictureRGB>& APalette);
  // --- end of palette files ---

  // --- Palette shaping, pair mixes and fixed-colour generators (CvPaletteShaping.cpp) ---
  void ScaleToWhite(int32_t AFrom, int32_t ATo);
  void ScaleToBlack(int32_t AFrom, int32_t ATo);
  void AddFarthestColors(const TCvPalette256* APalette, int32_t ACount);
  void AddColorPair(const TCvPalette* APair, int32_t AMaxCount, int32_t& AIndex0, int32_t& AIndex1);
  bool ExtendFromPalette(TCvPalette256* APalette, int32_t AMaxCount, int32_t& ADarkIndex, int32_t& ABrightIndex);
  void BuildMixes(const TCvPalette* APalette, int32_t AMaxLumaDiff, int32_t ASize);
  void BuildCrossMixes(const TCvPalette* A, const TCvPalette* B);
  void FillCorners16(const TCvPalette* APalette);
  void FillBGR111();
  void FillRGB111();
  void FillGRB111();
  void FillGRBBright(uint8_t ALevel);
  void FillGRBBrightLevels(uint8_t ALow, uint8_t AHigh, uint8_t ABrightLow, uint8_t ABrightHigh);
  void FillGRBBrightNearest(const TCvPalette* APalette);
  void FillGray4();
  void FillRGB222();
  void FillBGR222();
  void FillBGR222Levels(const std::array<uint8_t, 4>& ALevels);
  void FillBGR233();
  // --- end of palette shaping ---

protected:
  TCvColor& Entry(int32_t AIndex) {
    if (AIndex < 0 || AIndex >= FCount) RaiseInternalError();
    return FColors[AIndex];
  }
  const TCvColor& Entry(int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= FCount) RaiseInternalError();
    return FColors[AIndex];
  }
  // Makes room for one more entry at the end and returns it, fresh.
  TCvColor& AppendFresh();
  TCvColor& InsertSlot(int32_t AIndex);

  int32_t FUpdateCount = 0;
  std::string FFileName;
  std::string FName;
  bool FAuto = false;
  int32_t FCount = 0;
  std::array<TCvColor, Capacity> FColors{};
  TChangeEvent FOnChange;
};
