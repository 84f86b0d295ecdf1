// Every mode whose default conversion searches palettes by trial
// ditherings writes the same files and shows the same picture as the plain
// search did: checksums recorded from the plain search (every candidate
// dithered in full) for both shared photos.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "SharedPhoto.h"
#include "FullSweep.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "core/CvStream.h"
#include "platforms/CvPlatforms.h"

namespace {

// Folds each byte in by XOR and then a multiply by the 64-bit FNV prime, wrapping modulo 2^64. An
// empty range returns AHash unchanged, so calls can be chained to hash several pieces as one run
// of bytes.
uint64_t Fnv(uint64_t AHash, const uint8_t* AData, size_t ASize) {
  for (size_t i = 0; i < ASize; ++i) AHash = (AHash ^ AData[i]) * 1099511628211ull;
  return AHash;
}

// FNV-1a over every file (extension and bytes, companion files after their
// file), then over the preview's colours.
uint64_t FilesChecksum(const TCvStreamList* AList, uint64_t AHash) {
  // A null list, such as a stream without companion files, adds nothing to the hash.
  if (!AList) return AHash;
  for (int32_t i = 0; i < AList->Count(); ++i) {
    const TCvStream* stream = AList->GetStream(i);
    const std::string& extension = AList->GetExtension(i);
    // Hashing the extension before the bytes means the same bytes written under another extension
    // give another checksum.
    AHash = Fnv(AHash, reinterpret_cast<const uint8_t*>(extension.data()), extension.size());
    AHash = Fnv(AHash, stream->Memory(), size_t(stream->Size()));
    // The recursion puts each file's companion files right after it, depth first, so the order of
    // the written files is part of the result.
    AHash = FilesChecksum(stream->SubStreams(), AHash);
  }
  return AHash;
}

uint64_t Checksum(const TCvStreamList* AStreams, const TCvBitmap* APreview) {
  // Starts from the 64-bit FNV-1a offset basis, hashes all files, then the preview row by row as
  // R, G, B bytes. A null preview leaves only the files' hash.
  uint64_t hash = FilesChecksum(AStreams, 14695981039346656037ull);
  for (int32_t y = 0; APreview && y < APreview->Height(); ++y)
    for (int32_t x = 0; x < APreview->Width(); ++x) {
      const TCvStdRGBColor c = APreview->GetStdRGB(x, y);
      const uint8_t bytes[3] = {c.R, c.G, c.B};
      hash = Fnv(hash, bytes, 3);
    }
  return hash;
}

// One recorded case: platform and mode names exactly as the engine list spells them, the size to
// convert at, and one expected checksum per photo.
struct TRecorded {
  const char* Platform;
  const char* Mode;
  // The picture's size: the mode's own when it has a fixed size, else a
  // small one the search runs on quickly.
  int32_t Width, Height;
  // Expected Checksum results for astronaut.png and coffee.png respectively, both at Width by
  // Height.
  uint64_t Astronaut, Coffee;
  // Modes whose fixed size makes a conversion cost seconds under the
  // sanitizers check the second photo only in full sweeps.
  bool Slow = false;
};

// clang-format off
const TRecorded Recorded[] = {
    {"Amiga ECS", "1280x200x2 NTSC SuperHiRes", 160, 25, 0x5e51ee837759a073, 0x4713af288c7ca3f2},
    {"Amiga ECS", "1280x400x2 NTSC SuperHiRes Laced", 160, 50, 0x0e57093144be8036, 0x381bd5ca38151143},
    {"Amiga ECS", "1280x256x2 PAL SuperHiRes", 160, 32, 0xc2087d00b343e7a0, 0x47b3a6fe8df5a114},
    {"Amiga ECS", "1280x512x2 PAL SuperHiRes Laced", 160, 64, 0xdbfd5b33b5f36bc2, 0x5f05eb623b8ad70f},
    {"MSX", "6 512x212x2", 64, 26, 0x925c6eb9b7a6353c, 0x40e1b0ddbdc122cc},
    {"MSX", "6 512x424x2 Interlaced", 64, 54, 0x932734a2cb65323e, 0xe296dc55ea69d380},
    {"MSX V9990 VDP", "BP2 256x212x2", 32, 26, 0x4de119cc6841e10d, 0x20b3338be74bd068},
    {"Amstrad CPC", "1 320x200x2", 320, 200, 0x8d4e215a486c5a36, 0x2cad630c8e30dd06, true},
    {"Amstrad CPC", "1 384x272x2 overscan", 384, 272, 0x9fb0ee88eb29805d, 0x5a0de0b9a35043b9, true},
    {"Amstrad CPC", "B1 384x272x4", 384, 272, 0x0b1cca53f870cf1d, 0x8c391b1dfd72858c, true},
    {"BBC Micro", "1 320x256x2", 320, 256, 0x3e65edb37228fb31, 0xb672cd46a3af9278},
    {"BBC Micro", "5 160x256x2", 160, 256, 0xf1859762281c55aa, 0x531e436cf4642a47},
    {"SAM Coupé", "3 512x192x2", 512, 192, 0x6cd550fce6c40507, 0x3548cc3d92d31624, true},
    {"BK-0011", "256x256x2", 256, 256, 0x0cbb181134c3a96b, 0x36c1f4ed5a8966d5},
    {"BK-0011", "256x256x2@2 Gigascreen", 256, 256, 0xe5daa7715ac3341e, 0xac7aa83d8af6de39},
    {"Elektronika KR-04", "240x224x2 EGA", 30, 28, 0xb27861fcbc81e365, 0x8c98e97f10fcbdd5},
    {"Elektronika KR-04", "240x224x2@2 EGA Gigascreen", 30, 28, 0xb16d149bd69f3820, 0x2c0ec2415a5bb2e9},
    {"Okean-240", "256x256x2", 256, 256, 0xadad89e640a8c956, 0xb83e4769ed105551},
    {"Okean-240", "256x256x4 Gigascreen", 256, 256, 0x9d18fc405d01e861, 0x818ecc6c374aefaa},
    {"Lvov", "200x225x2", 200, 225, 0x8ebb9528114ec0f8, 0x13b811bca2a47cfc},
    {"Lvov", "256x256x2", 256, 256, 0x9101fae9294ffda0, 0x4f3e67a91370ad40},
    {"Soyuz Neon", "832x300x2", 104, 37, 0x892b5cafb2cd96e8, 0x558257e80ca0e6de},
};
// clang-format on

const TCvDestEngineClass* FindMode(const std::string& APlatform, const std::string& AMode) {
  // Returns null when either name is unknown, which the test turns into a failed assertion that
  // names both.
  const int32_t p = EngineList().IndexOfPlatform(APlatform);
  if (p < 0) return nullptr;
  const TCvDestSubTypes& modes = *EngineList().GetSubTypes(p);
  for (int32_t m = 0; m < modes.Count(); ++m)
    if (modes.Strings(m) == AMode) return modes.GetEngineClass(m);
  return nullptr;
}

class PaletteSearchFiles : public ::testing::TestWithParam<TRecorded> {
protected:
  // Engines are registered once for the whole suite and cleared after it, so every case looks its
  // mode up in the same list.
  static void SetUpTestSuite() {
    InitializeDestEngines();
    RegisterPlatformDestEngines();
  }
  static void TearDownTestSuite() { EngineList().Clear(); }
};

TEST_P(PaletteSearchFiles, SameFilesAsThePlainSearch) {
  const TRecorded& r = GetParam();
  const TCvDestEngineClass* engineClass = FindMode(r.Platform, r.Mode);
  ASSERT_NE(engineClass, nullptr) << r.Platform << " " << r.Mode;
  // One engine serves both photos, but each photo gets freshly created options.
  const std::unique_ptr<TCvDestEngine> engine = engineClass->Create();
  for (const auto& [photo, expected] : {std::pair<const char*, uint64_t>{"astronaut.png", r.Astronaut},
                                        std::pair<const char*, uint64_t>{"coffee.png", r.Coffee}}) {
    // For Slow cases the second photo is converted only when FullSweep() is true; the photo is
    // recognised by its expected value.
    if (r.Slow && expected == r.Coffee && !FullSweep()) continue;
    std::unique_ptr<TCvDestEngineOptions> options = engine->CreateOptions();
    // Both sizes are set inside one BeginUpdate/EndUpdate pair. The asserts stop the case if the
    // options did not keep the requested size, because the recorded checksums belong to that size.
    options->BeginUpdate();
    options->SetWidth(r.Width);
    options->SetHeight(r.Height);
    options->EndUpdate();
    ASSERT_EQ(options->GetWidth(), r.Width);
    ASSERT_EQ(options->GetHeight(), r.Height);
    // cancel stays false, so the conversion runs to its end.
    std::atomic<bool> cancel{false};
    TCvDestProgress progress;
    std::unique_ptr<TCvStreamList> streams;
    // The photo is sampled at the same size as the options. The conversion fills streams with the
    // written files and returns the preview, and both go into the checksum.
    const std::unique_ptr<TCvBitmap> preview = engine->Convert(&cancel, SampledPhoto(photo, r.Width, r.Height), nullptr,
                                                               nullptr, options.get(), &progress, streams);
    // 19 characters hold "0x", 16 hex digits and the terminating NUL. Comparing as strings shows
    // both values in hex when they differ.
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(Checksum(streams.get(), preview.get())));
    char wanted[19];
    std::snprintf(wanted, sizeof wanted, "0x%016llx", static_cast<unsigned long long>(expected));
    EXPECT_STREQ(text, wanted) << r.Platform << " " << r.Mode << ", " << photo;
  }
}

std::string CaseName(const ::testing::TestParamInfo<TRecorded>& AInfo) {
  // gtest accepts only letters, digits and underscores in names. For example, "BBC Micro" and "1
  // 320x256x2" become "BBC_Micro_1_320x256x2", and the two UTF-8 bytes of "é" in "SAM Coupé"
  // become two underscores.
  std::string name = std::string(AInfo.param.Platform) + "_" + AInfo.param.Mode;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Creates one test for each row of Recorded, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Modes, PaletteSearchFiles, ::testing::ValuesIn(Recorded), CaseName);

}  // namespace
