// Development check, not part of the product: dithers a picture to a palette
// with every method so that a person can look at the results.
//
//   dither_preview PICTURE PALETTE.pal OUTPUT-FOLDER [STRENGTH]
//
// The picture (BMP, PNG, GIF or JPEG) is stretched to 320 x 256 with the
// Lanczos resampler and dithered into the palette file's colours; one PNG
// per method is written, named after the method.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "platform/CvResampler.h"

namespace {

void SavePng(TCvBitmap& ABitmap, const std::filesystem::path& AFileName) {
  ABitmap.SetMirrored(false);
  std::vector<TCvPictureRGB> colours;
  if (const TCvPalette256* p = ABitmap.Palette())
    for (int32_t i = 0; i < p->Count(); ++i) {
      const TCvStdRGBColor c = p->GetStdRGB(i);
      colours.push_back({c.R, c.G, c.B});
    }
  TCvPictureView view;
  view.Width = ABitmap.Width();
  view.Height = ABitmap.Height();
  view.BitsPerPixel = uint8_t(ABitmap.BitsPerPixel());
  view.Palette = colours;
  // The bitmap keeps its rows bottom-up: walk them from the top row backwards.
  view.FirstRow = ABitmap.GetScanline(0);
  view.Stride = -ptrdiff_t(ABitmap.BytesPerLine());
  const std::vector<uint8_t> png = EncodePng(view, 9, "Software", "Chromavert");
  std::ofstream out(AFileName, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  if (!out) throw Exception("Cannot write " + AFileName.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PICTURE PALETTE.pal OUTPUT-FOLDER [STRENGTH]\n", argv[0]);
    return 2;
  }
  try {
    std::unique_ptr<TBitmap32> source;
    std::unique_ptr<TCvPalette256> filePalette, usedPalette;
    BitmapToBitmap32(LoadPictureFromFile(argv[1]), source, filePalette, usedPalette, ipBitmap);
    const TBitmap32 resized = LanczosResize(*source, 320, 256);
    TCvPalette256 palette;
    palette.LoadFromFile(argv[2]);
    palette.FillCaches();
    const std::filesystem::path folder = argv[3];
    std::filesystem::create_directories(folder);
    const int32_t strength = argc > 4 ? std::stoi(argv[4]) : 90;
    for (int32_t m = 0; m < CvDitherMethodCount; ++m) {
      const auto method = TCvDitherMethod(m);
      auto options = TCvDestEngineOptions::Create();
      options->SetDitherMethod(method);
      options->SetErrorDiffusion(strength);
      TCvImage image(resized, nullptr);
      auto result = image.DitherToPaletteAuto(nullptr, *options, &palette, nullptr);
      std::string name = DitherMethodCaption(method);
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      const auto file = folder / (std::to_string(m) + "_" + name + ".png");
      SavePng(*result, file);
      std::printf("%s\n", file.string().c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
