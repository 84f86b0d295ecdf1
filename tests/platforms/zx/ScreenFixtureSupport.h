#pragma once
// Byte-level reader fixtures of the ZX family's screen files: a file of
// zeros with a few bytes set, the pixels the layout makes of them, and the
// check that a reader decodes it so.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "OpenTestSupport.h"

namespace screen_fixture {

using open_test::TBytes;

struct TPoke {
  size_t Offset;
  uint8_t Value;
};

struct TPixel {
  int32_t X, Y, Value;
};

inline TBytes Poked(TBytes AFile, std::initializer_list<TPoke> APokes) {
  for (const TPoke& poke : APokes) AFile.at(poke.Offset) = poke.Value;
  return AFile;
}

inline TBytes MakeFile(size_t ASize, std::initializer_list<TPoke> APokes) { return Poked(TBytes(ASize, 0), APokes); }

struct TFixture {
  const char* Name;
  std::function<std::unique_ptr<TCvSourceEngine>(TCvLoadSource&)> Make;
  std::string FileName;
  TBytes File;
  std::vector<TPixel> Pixels;
  std::string Description;
  TCvPixelAspect Aspect;
};

// The reader describes AFixture's file as it says and decodes its pixels
// to the given colour indexes.
inline void ExpectDecodes(const TFixture& AFixture) {
  SCOPED_TRACE(AFixture.Name);
  open_test::TExactSource source(AFixture.File, AFixture.FileName);
  auto reader = AFixture.Make(*source);
  EXPECT_EQ(reader->GetDescription(), AFixture.Description);
  EXPECT_EQ(reader->DefaultExtension(), AFixture.FileName.substr(3));
  EXPECT_EQ(reader->DefaultPixelAspect(), AFixture.Aspect);
  auto bitmap = reader->Load();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), reader->Width());
  EXPECT_EQ(bitmap->Height(), reader->Height());
  for (const TPixel& p : AFixture.Pixels)
    EXPECT_EQ(bitmap->GetPixel(p.X, p.Y), p.Value) << "pixel (" << p.X << ", " << p.Y << ")";
}

}  // namespace screen_fixture
