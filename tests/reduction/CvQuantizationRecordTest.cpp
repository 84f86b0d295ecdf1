// Palettes and clusters recorded from the quantiser for photos, crafted
// pictures and every entry point: any change of its searches must give the
// very same result, whether it runs in one thread or on the job pool.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "FullSweep.h"
#include "core/CvImage.h"
#include "core/CvPaletteRGB.h"
#include "core/CvPictureCodec.h"
#include "core/CvReferencePaths.h"
#include "reduction/CvQuantization.h"

namespace {

// A shared photo sampled to AWidth x AHeight (nearest pixel).
std::unique_ptr<TCvImage> Photo(const char* AName, int32_t AWidth, int32_t AHeight) {
  static std::map<std::string, TCvPicture> loaded;
  auto it = loaded.find(AName);
  if (it == loaded.end())
    it = loaded.emplace(AName, LoadPictureFromFile(std::string(CV_SHARED_DATA_DIR "/") + AName)).first;
  const TCvPicture& p = it->second;
  auto image = std::make_unique<TCvImage>(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const uint32_t v = p.GetPixel(x * p.Width() / AWidth, y * p.Height() / AHeight);
      image->GetPixels(x, y)->InitStdRGBBytes(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    }
  return image;
}

std::unique_ptr<TCvImage> Painted(int32_t AWidth, int32_t AHeight,
                                  const std::function<uint32_t(int32_t, int32_t)>& AColor) {
  auto image = std::make_unique<TCvImage>(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const uint32_t v = AColor(x, y);
      image->GetPixels(x, y)->InitStdRGBBytes(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    }
  return image;
}

TCvPalette256 PaletteOf(std::initializer_list<uint32_t> AColors) {
  TCvPalette256 p;
  for (uint32_t c : AColors) p.AddRGBQuad(int32_t(c));
  return p;
}

// FNV-1a over the entries' sRGB bytes in order, then over the clusters the
// quantiser ended with: their sizes and the exact bits of their middles, so
// that a colour put in another cluster shows even where the palette's
// rounding to bytes would hide it.
uint64_t Checksum(const TCvPalette256& APalette, const TCvQuantization& AQ) {
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](uint64_t AValue, int ABytes) {
    for (int i = 0; i < ABytes; ++i) h = (h ^ ((AValue >> (8 * i)) & 0xFF)) * 1099511628211ull;
  };
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    const TCvStdRGBColor c = APalette.GetStdRGB(i);
    add(c.R, 1);
    add(c.G, 1);
    add(c.B, 1);
  }
  for (int32_t i = 0; i < AQ.ClusterCount(); ++i) {
    const TCvQuantizationCluster* c = AQ.GetClusters(i);
    add(uint64_t(c->Count()), 4);
    for (double v : {c->Middle.R, c->Middle.G, c->Middle.B}) add(std::bit_cast<uint64_t>(v), 8);
  }
  return h;
}

using TRecordedRun = std::function<void(TCvQuantization& AQ, TCvPalette256& AResult)>;

struct TRecorded {
  const char* Name;
  int32_t Entries;
  uint64_t Sum;
  // Makes the quantiser (a variant or the plain one) and runs one entry point.
  std::function<std::unique_ptr<TCvQuantization>()> Make;
  TRecordedRun Run;
};

std::unique_ptr<TCvQuantization> Plain() { return std::make_unique<TCvQuantization>(); }

}  // namespace

TEST(CvQuantizationRecord, SameColoursAsRecorded) {
  const auto rgb888 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB888, false);
  const auto rgb444 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  const auto rgb222 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB222, false);
  const auto gray333 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB333, true);
  const auto astronaut = Photo("astronaut.png", 512, 512);
  const auto astronautSmall = Photo("astronaut.png", 320, 200);
  const auto astronautTiny = Photo("astronaut.png", 96, 60);
  const auto coffee = Photo("coffee.png", 600, 400);
  const auto coffeeSmall = Photo("coffee.png", 160, 100);
  const auto coffeeTiny = Photo("coffee.png", 64, 40);
  // Pixel counts that the parts of the parallel key sort do not divide: a
  // prime width and height, an odd count of a few hundred rows' worth, and a
  // single pixel.
  const auto coffeePrime = Photo("coffee.png", 257, 257);
  const auto astronautOdd = Photo("astronaut.png", 345, 191);
  const auto astronautDot = Photo("astronaut.png", 1, 1);
  // Every colour of a 16 x 16 x 16 cube: a flat spread with many equal spans.
  const auto cube = Painted(64, 64, [](int32_t x, int32_t y) {
    const uint32_t i = uint32_t(y * 64 + x);
    return ((i >> 8) * 17) << 16 | (((i >> 4) & 15) * 17) << 8 | (i & 15) * 17;
  });
  // Two ramps running out and back: few colours, each of double weight.
  const auto ramps = Painted(96, 8, [](int32_t x, int32_t y) {
    const uint32_t v = uint32_t(x < 48 ? x : 95 - x) * 5;
    return y % 2 ? v << 16 | v : v << 8 | (255 - v);
  });
  std::mt19937 rng(5);
  std::vector<uint32_t> noise(48 * 48);
  for (auto& n : noise) n = rng() & 0xFFFFFF;
  const auto random = Painted(48, 48, [&noise](int32_t x, int32_t y) { return noise[size_t(y * 48 + x)]; });
  const TCvPalette256 fixed3 = PaletteOf({0x000000, 0xFFFFFF, 0xFF0000});
  const TCvPalette256 fixed5 = PaletteOf({0x102030, 0x00FF00, 0x00FF00, 0xFFFF00, 0x804020});
  TCvColorMask mask{};
  mask[0x0F0] = mask[0xF0F] = mask[0x888] = true;
  std::vector<double> weights(16 * 16 * 16, 0.0);
  for (size_t i = 0; i < weights.size(); ++i) weights[i] = double((i * 7919) % 23) * 0.75;
  TCvPalette256 many;
  for (int32_t i = 0; i < 200; ++i) {
    many.AddRGB(uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i));
    many.PColors(i)->UsageCount = (i * 13) % 7;
  }

  const TRecorded cases[] = {
      {"astronaut 512x512, 256, RGB888", 256, 0xf2aaa064a4e4d2a5, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, astronaut.get(), 256, false, &r, nullptr, rgb888.get()); }},
      {"coffee 600x400, 2", 2, 0x5bb936500fe9969b, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, coffee.get(), 2, false, &r, nullptr, nullptr); }},
      {"astronaut 320x200, 16", 16, 0x56ef2cc759640c47, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, astronautSmall.get(), 16, false, &r, nullptr, nullptr); }},
      {"coffee 160x100, 256, fixed, RGB444", 256, 0x68122054e032e17c, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, coffeeSmall.get(), 256, false, &r, &fixed3, rgb444.get()); }},
      {"astronaut 320x200, 16, fixed", 16, 0xca2a84f192ea88a5, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, astronautSmall.get(), 16, false, &r, &fixed5, nullptr); }},
      {"coffee 257x257, 16", 16, 0x94dc714497fdd9de, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, coffeePrime.get(), 16, false, &r, nullptr, nullptr); }},
      {"astronaut 345x191, 64, RGB444", 64, 0xd81be578c12e00c8, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, astronautOdd.get(), 64, false, &r, nullptr, rgb444.get()); }},
      {"astronaut 1x1, 256", 3, 0x2d08b5e13dfce4da, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, astronautDot.get(), 256, false, &r, nullptr, nullptr); }},
      {"coffee 64x40, 16, RGB222 (equal middles)", 16, 0xd5e9788e13d86597, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, coffeeTiny.get(), 16, false, &r, nullptr, rgb222.get()); }},
      {"coffee 160x100, 16, gray RGB333", 8, 0x835b532af84dc880, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, coffeeSmall.get(), 16, true, &r, nullptr, gray333.get()); }},
      {"cube, 16", 16, 0x729f9c95d3f2a47e, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, cube.get(), 16, false, &r, nullptr, nullptr); }},
      {"cube, 256, RGB222", 64, 0x75d51a348bd5703d, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, cube.get(), 256, false, &r, nullptr, rgb222.get()); }},
      {"ramps, 2", 2, 0xe43dd23d4592310e, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, ramps.get(), 2, false, &r, nullptr, nullptr); }},
      {"ramps, 16", 16, 0x450a4d628c8e4b0a, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, ramps.get(), 16, false, &r, nullptr, nullptr); }},
      {"random, 256", 256, 0x2ed37f3d374081b0, Plain,
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, random.get(), 256, false, &r, nullptr, nullptr); }},
      {"coffee 160x100, 16, mask", 16, 0x27ef4cf1eea3c1d1, Plain,
       [&](auto& q, auto& r) {
         q.QuantizeImageWithMask(nullptr, coffeeSmall.get(), 16, false, &r, &fixed3, rgb444.get(), mask);
       }},
      {"12-bit table, 16", 16, 0xa18cbc96d68f4af6, Plain,
       [&](auto& q, auto& r) {
         q.QuantizeHistogram12Bit(nullptr, weights.data(), 16, false, &r, nullptr, rgb444.get());
       }},
      {"palette of 200, 16, mask", 16, 0x3569670dce4eaad, Plain,
       [&](auto& q, auto& r) {
         r.Assign(&many);
         q.QuantizePalette(nullptr, 16, false, &r, nullptr, rgb444.get(), mask);
       }},
      {"coffee 64x40, 16 mixed", 16, 0xa19f7b3b6b0eb185, Plain,
       [&](auto& q, auto& r) {
         q.QuantizeImageMixed(nullptr, coffeeTiny.get(), 16, 40, false, &r, nullptr, rgb444.get());
       }},
      {"astronaut 96x60, 32 half-brite", 32, 0xe74af6590b563476,
       [&] { return std::make_unique<TCvEHBQuantization>(rgb444.get()); },
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, astronautTiny.get(), 32, false, &r, nullptr, rgb444.get()); }},
  };
  for (const TRecorded& c : cases)
    for (bool single : {true, false}) {
      // Under the sanitizers the first seven, the photos of 160 x 100 and
      // larger, run in one thread or on the pool in turn; the others in both.
      // Every recorded palette is still checked, and QuantizeImage on photos
      // both ways.
      const size_t index = size_t(&c - cases);
      if (!FullSweep() && index < 7 && single == (index % 2 == 0)) continue;
      auto q = c.Make();
      q->SetSingleThreaded(single);
      TCvPalette256 result;
      c.Run(*q, result);
      EXPECT_EQ(result.Count(), c.Entries) << c.Name << (single ? ", one thread" : ", job pool");
      EXPECT_EQ(Checksum(result, *q), c.Sum) << c.Name << (single ? ", one thread" : ", job pool") << ": 0x"
                                             << std::hex << Checksum(result, *q);
    }
}

namespace {

// Everything the k-means loop leaves behind: per cluster in list order its
// flags, the exact bits of its middle and its members in order; per colour
// in list order the colour itself, the place of its cluster and of its
// nearest cluster.
std::vector<uint64_t> EndState(const TCvQuantization& AQ, const TCvPalette256& AResult) {
  std::vector<uint64_t> state;
  for (int32_t i = 0; i < AResult.Count(); ++i) state.push_back(uint32_t(AResult.GetRGBQuad(i)));
  std::map<const TCvQuantizationCluster*, uint64_t> place;
  for (int32_t i = 0; i < AQ.ClusterCount(); ++i) {
    const TCvQuantizationCluster* c = AQ.GetClusters(i);
    place[c] = uint64_t(i);
    state.push_back(uint64_t(c->Fixed) << 1 | uint64_t(c->MiddleValid));
    for (double v : {c->Middle.R, c->Middle.G, c->Middle.B}) state.push_back(std::bit_cast<uint64_t>(v));
    for (int32_t m = 0; m < c->Count(); ++m) {
      const TCvStdRGBColor s = c->GetColor(m)->StdRGB;
      state.push_back(uint64_t(s.R) << 16 | uint64_t(s.G) << 8 | s.B);
    }
  }
  for (int32_t i = 0; i < AQ.ColorCount(); ++i) {
    const TCvQuantizationColor* c = AQ.GetColor(i);
    state.push_back(uint64_t(c->StdRGB.R) << 16 | uint64_t(c->StdRGB.G) << 8 | c->StdRGB.B);
    state.push_back(c->Cluster ? place.at(c->Cluster) : ~0ull);
    state.push_back(c->NearestCluster ? place.at(c->NearestCluster) : ~0ull);
  }
  return state;
}

}  // namespace

// The k-means loop on its flat copies, with its bounds and two-cluster
// shortcut, against the plain steps on the objects: pictures with equal
// middles (exact ties between clusters), neighbouring colours one step
// apart (near ties), emptied clusters that are split again, a split colour
// of more than one pixel, fixed clusters, and loops that never settle, whose
// repeats are skipped.
TEST(CvQuantizationRecord, FastStepsEndWhereThePlainStepsEnd) {
  const auto rgb111 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB111, false);
  const auto rgb222 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB222, false);
  const auto rgb444 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  const auto grays = Painted(64, 4, [](int32_t x, int32_t y) {
    const uint32_t v = uint32_t(y * 64 + x);
    return v << 16 | v << 8 | v;
  });
  // Pairs of colours one byte apart in one channel, on a coarse lattice.
  const auto pairs = Painted(32, 32, [](int32_t x, int32_t y) {
    const uint32_t i = uint32_t(y * 32 + x) / 2;
    const uint32_t r = (i & 7) * 36, g = ((i >> 3) & 7) * 36, b = ((i >> 6) & 7) * 36;
    return (r << 16 | g << 8 | b) + uint32_t(x & 1) * (1u << (8 * (i % 3)));
  });
  std::mt19937 rng(11);
  std::vector<uint32_t> noise(40 * 40);
  for (auto& n : noise) n = rng() & 0xF0F0F0;
  const auto random = Painted(40, 40, [&noise](int32_t x, int32_t y) { return noise[size_t(y * 40 + x)]; });
  const auto coffee = Photo("coffee.png", 48, 32);
  // Enough colours that they are made in blocks on the pool and that the
  // first passes move thousands of them, which the clusters replay apart.
  std::vector<uint32_t> wide(320 * 240);
  for (auto& n : wide) n = rng() & 0xFFFFFF;
  const auto manyColours = Painted(320, 240, [&wide](int32_t x, int32_t y) { return wide[size_t(y * 320 + x)]; });
  const TCvPalette256 fixed = PaletteOf({0x000000, 0xFFFFFF, 0x3060C0});
  // Half of them on the levels of RGB222, and five fixed colours RGB111
  // cannot show: a fixed cluster takes back the colour each split gives a
  // cluster of its own, while two colours as far from their clusters trade
  // places in the list, so the loop repeats every two passes up to its cap.
  const uint32_t cycling[] = {0x4F114B, 0xAAFF55, 0x6F5818, 0xFC5914, 0x55AAAA, 0x000000, 0x0B7440, 0xD4B8E9,
                              0xFFFFAA, 0x55FFAA, 0x5161D5, 0xAAAAFF, 0xAAAAAA, 0x5500AA, 0x1D008C, 0xFFFF00,
                              0x55FFFF, 0xFFFFAA, 0x00AAFF, 0xFF5500, 0x00FFFF, 0x55AAAA, 0xFFAAFF, 0xFFAAFF};
  const auto cyclic = Painted(24, 1, [&cycling](int32_t x, int32_t) { return cycling[x]; });
  const TCvPalette256 unshown = PaletteOf({0x06C2AB, 0x792007, 0xB77233, 0x0883F9, 0x0ECC00});
  // In gray, with more required colours than the palette takes, so that the
  // middles snap by luminance to those colours; random colours kept for
  // what they do. The clusters come back every two passes but the whole
  // state (the list's order too) only every four, and the cycle is found at
  // pass 12, whole cycles short of the cap: a skip one pass too far, or a
  // cycle taken on the clusters' digest alone, ends in another state.
  const uint32_t swinging[] = {0xFF7F7F, 0x5A8044, 0x000000, 0x660717, 0x239A53, 0x008A3E, 0x05F99D, 0x32AA87,
                               0x05D8B0, 0x79AED0, 0x3D9F39, 0xC8DFBB, 0xFBEF47, 0x7ABE60, 0x2047AF, 0x12852F,
                               0x183372, 0x007FFF, 0x007F7F, 0x7F7FFF, 0x68C74F, 0x00FF00, 0xA641D6, 0x7FFFFF};
  const auto swings = Painted(24, 1, [&swinging](int32_t x, int32_t) { return swinging[x]; });
  const TCvPalette256 levels = PaletteOf({0x088A1A, 0x7B8AFF, 0x7CE359, 0x29A758, 0x81FFF3, 0xB03248, 0x358B37,
                                          0x154B6B, 0x9D134A, 0x458D34, 0xB1EB5F});
  // Six colours repeated one to five times: a colour a split gives a
  // cluster of its own weighs more than one pixel and then gains members,
  // so the new cluster's middle depends on the weight it came with.
  const struct {
    uint32_t Color;
    int32_t Repeats;
  } repeated[] = {{0x603070, 3}, {0x80A080, 1}, {0x8070A0, 4}, {0x9000C0, 5}, {0xD08060, 1}, {0xE000E0, 4}};
  std::vector<uint32_t> runs;
  for (const auto& r : repeated) runs.insert(runs.end(), size_t(r.Repeats), r.Color);
  const auto weighted = Painted(int32_t(runs.size()), 1, [&runs](int32_t x, int32_t) { return runs[size_t(x)]; });
  const struct {
    const char* Name;
    TRecordedRun Run;
  } cases[] = {
      {"grays, 16 of RGB222",
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, grays.get(), 16, false, &r, nullptr, rgb222.get()); }},
      {"grays, 4 of RGB111",
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, grays.get(), 4, false, &r, nullptr, rgb111.get()); }},
      {"grays, 8 of RGB222",
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, grays.get(), 8, false, &r, nullptr, rgb222.get()); }},
      {"grays, 12", [&](auto& q, auto& r) { q.QuantizeImage(nullptr, grays.get(), 12, false, &r, nullptr, nullptr); }},
      {"pairs, 40", [&](auto& q, auto& r) { q.QuantizeImage(nullptr, pairs.get(), 40, false, &r, nullptr, nullptr); }},
      {"pairs, 64 of RGB444",
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, pairs.get(), 64, false, &r, nullptr, rgb444.get()); }},
      {"noise, 24", [&](auto& q, auto& r) { q.QuantizeImage(nullptr, random.get(), 24, false, &r, nullptr, nullptr); }},
      {"coffee 48x32, 16, fixed, RGB444",
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, coffee.get(), 16, false, &r, &fixed, rgb444.get()); }},
      {"noise 320x240, 64",
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, manyColours.get(), 64, false, &r, nullptr, nullptr); }},
      {"24 colours, 15 of RGB111, five fixed it cannot show",
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, cyclic.get(), 15, false, &r, &unshown, rgb111.get()); }},
      {"24 colours, 7 in gray, 11 required",
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, swings.get(), 7, true, &r, &levels, nullptr); }},
      {"six colours of uneven weight, 3 of RGB111",
       [&](auto& q, auto& r) { q.QuantizeImage(nullptr, weighted.get(), 3, false, &r, nullptr, rgb111.get()); }},
  };
  for (const auto& c : cases)
    for (bool single : {true, false}) {
      std::vector<uint64_t> ends[2];
      for (bool reference : {true, false}) {
        SetReferencePaths(reference);
        TCvQuantization q;
        q.SetSingleThreaded(single);
        TCvPalette256 result;
        c.Run(q, result);
        ends[reference ? 0 : 1] = EndState(q, result);
      }
      SetReferencePaths(false);
      EXPECT_EQ(ends[1], ends[0]) << c.Name << (single ? ", one thread" : ", job pool");
    }
}
