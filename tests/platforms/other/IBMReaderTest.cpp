// The ArtWorx reader: what it recognises, the height from the file size and
// the colours of text attributes.
#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"
#include "platforms/other/CvOpenPlatformIBM.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ibm_reader_test {

using namespace CvOpenPlatformIBM;
using namespace open_test;

namespace {

constexpr size_t Header = 4289;

// Version 1, register i of level i, a font whose glyph 1 is solid, and
// ARows text rows of the cell ACharacter, AAttribute.
TBytes Adf(size_t ASize, uint8_t ACharacter = 0, uint8_t AAttribute = 0) {
  TBytes data(ASize, 0);
  data[0] = 1;
  for (size_t i = 0; i < 64; ++i) data[1 + 3 * i] = data[2 + 3 * i] = data[3 + 3 * i] = uint8_t(i);
  for (size_t k = 0; k < 16; ++k) data[193 + 16 + k] = 0xFF;
  for (size_t p = Header; p + 1 < ASize; p += 2) {
    data[p] = ACharacter;
    data[p + 1] = AAttribute;
  }
  return data;
}

TEST(IBMADFReader, RecognisesOnlyWholeFilesNamedAdf) {
  struct TCase {
    const char* Name;
    TBytes Data;
    std::string FileName;
    bool Recognised;
  };
  TBytes version = Adf(Header + 161), level = Adf(Header + 161);
  version[0] = 2;
  level[192] = 64;
  const TCase cases[] = {
      {"one row and a byte", Adf(Header + 161), "a.adf", true},
      {"4449 bytes", Adf(Header + 160), "a.adf", false},
      {"version 2", version, "a.adf", false},
      {"a level of 64", level, "a.adf", false},
      {"another extension", Adf(Header + 4000), "a.bin", false},
  };
  for (const TCase& c : cases) {
    TExactSource source(c.Data, c.FileName);
    EXPECT_EQ(TCvIBMADFEngine::Detect(*source).Bits(), c.Recognised ? 11 : 0) << c.Name;
  }
}

TEST(IBMADFReader, TwentyFiveRowsMake640x400) {
  TExactSource source(Adf(Header + 4000), "a.adf");
  auto reader = MakeReader<TCvIBMADFEngine>(*source);
  EXPECT_EQ(reader->Width(), 640);
  EXPECT_EQ(reader->Height(), 400);
  EXPECT_EQ(reader->GetDescription(), "IBM 640x400x6 ArtWorx image");
}

TEST(IBMADFReader, AttributeColoursShowTheEGARegisters) {
  // Register levels 0..63 show which register a pixel takes.
  const auto shown = [](uint8_t ACharacter, uint8_t AAttribute) {
    TExactSource source(Adf(Header + 161, ACharacter, AAttribute), "a.adf");
    auto bitmap = MakeReader<TCvIBMADFEngine>(*source)->Load();
    const TCvStdRGBColor c = bitmap->GetStdRGB(0, 0);
    return int32_t((c.R * 63 + 127) / 255);
  };
  const struct {
    uint8_t Character, Attribute;
    int32_t Register;
  } cases[] = {{1, 0x06, 20}, {1, 0x0F, 63}, {1, 0x08, 56}, {0, 0x60, 20}, {0, 0xF0, 63}, {0, 0x81, 56}, {1, 0x81, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(shown(c.Character, c.Attribute), c.Register) << int(c.Character) << " " << int(c.Attribute);
}

}  // namespace

}  // namespace ibm_reader_test
