// cv_formats: prints the rows of docs/formats.md's written tables, one per
// registered mode in registration order, with the files the mode writes as
// the program itself makes them. Each mode converts a colour gradient at its
// default size and at a smaller one; where the files differ, the cell says
// which size gives which. Run it from a release build (converting every mode
// takes minutes under the sanitizers) and paste its rows into the document;
// FormatTablesTest keeps the (platform, mode) pairs in step afterwards.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/CvPlatforms.h"

namespace {

std::string Join(const std::vector<std::string>& AItems, const std::string& ASeparator) {
  std::string result;
  for (const std::string& item : AItems) result += (result.empty() ? "" : ASeparator) + item;
  return result;
}

void AddExtensions(const TCvStream& AStream, std::vector<std::string>& AFiles) {
  AFiles.push_back("`." + AStream.Extension() + "`");
  for (int32_t i = 0; i < AStream.SubStreamCount(); ++i) AddExtensions(*AStream.GetSubStream(i), AFiles);
}

// The files of one conversion at AWidth x AHeight: each file the mode offers
// to save, with its companions joined by " + "; "none" when it offers none.
std::string FilesAt(const TCvDestEngineClass& AClass, int32_t AWidth, int32_t AHeight) {
  std::unique_ptr<TCvDestEngine> engine = AClass.Create();
  std::unique_ptr<TCvDestEngineOptions> options = engine->CreateOptions();
  options->SetWidth(AWidth);
  options->SetHeight(AHeight);
  // Many colours, so that no mode finds a shortcut for a plain picture.
  TBitmap32 picture(options->GetWidth(), options->GetHeight());
  for (int32_t y = 0; y < picture.Height(); ++y)
    for (int32_t x = 0; x < picture.Width(); ++x)
      picture.SetPixel(x, y, CvColor32(uint8_t(x * 255 / std::max(1, picture.Width() - 1)),
                                       uint8_t(y * 255 / std::max(1, picture.Height() - 1)), uint8_t((x ^ y) * 8)));
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  try {
    AClass.Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
  } catch (const Exception& e) {
    return "error: " + e.Message();
  }
  if (!streams || streams->Count() == 0) return "none";
  std::vector<std::string> kinds;
  for (int32_t i = 0; i < streams->Count(); ++i) {
    std::vector<std::string> files;
    AddExtensions(*streams->GetStream(i), files);
    kinds.push_back(Join(files, " + "));
  }
  return Join(kinds, "; ");
}

std::string Size(int32_t AWidth, int32_t AHeight) {
  return std::to_string(AWidth) + " x " + std::to_string(AHeight);
}

// The smaller size: half the default in whole cells, not below the minimum.
int32_t Smaller(int32_t AValue, int32_t ACell, int32_t AMin) {
  return std::max(AMin, std::max(ACell, AValue / 2 / ACell * ACell));
}

std::string Files(const TCvDestEngineClass& AClass) {
  std::unique_ptr<TCvDestEngine> engine = AClass.Create();
  std::unique_ptr<TCvDestEngineOptions> options = engine->CreateOptions();
  const uint64_t def = options->GetDefaultSize();
  const int32_t width = CvPairLow(def) > 0 ? CvPairLow(def) : 320;
  const int32_t height = CvPairHigh(def) > 0 ? CvPairHigh(def) : 200;
  const int32_t otherWidth = Smaller(width, options->GetCellWidth(), CvPairLow(options->GetMinSize()));
  const int32_t otherHeight = Smaller(height, options->GetCellHeight(), CvPairHigh(options->GetMinSize()));
  const std::string native = FilesAt(AClass, width, height);
  const std::string other = FilesAt(AClass, otherWidth, otherHeight);
  if (other == native) return native;
  return native + " at " + Size(width, height) + "; at " + Size(otherWidth, otherHeight) + ": " + other;
}

std::string Cell(const std::string& AText) {
  std::string result;
  for (char c : AText) result += c == '|' ? std::string("\\|") : std::string(1, c);
  return result;
}

}  // namespace

int main() {
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  for (int32_t p = 0; p < EngineList().Count(); ++p) {
    const TCvDestSubTypes& modes = *EngineList().GetSubTypes(p);
    for (int32_t m = 0; m < modes.Count(); ++m) {
      std::printf("| %s | %s | %s |\n", Cell(EngineList().Platforms(p)).c_str(), Cell(modes.Strings(m)).c_str(),
                  Files(*modes.GetEngineClass(m)).c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}
