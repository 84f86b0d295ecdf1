#pragma once
// Reader fixtures of the ZX family's screen files: files of zeros with a
// few bytes set, and what a reader says about a file of tests/data, whose
// pixels the walk over tests/data checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// The bytes of tests/data/APath.
inline TBytes DataFile(const std::string& APath) {
  std::ifstream in(std::filesystem::path(CV_TEST_DATA_DIR) / APath, std::ios::binary);
  EXPECT_TRUE(in.good()) << APath;
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of tests/data and what its reader says of it.
struct TDescribed {
  const char* Path;  // under tests/data
  std::function<std::unique_ptr<TCvSourceEngine>(TCvLoadSource&)> Make;
  std::string Description;
  std::string Extension;
  TCvPixelAspect Aspect;
};

// The reader describes the file as it says and loads a picture of the
// size it gives.
inline void ExpectDescribes(const TDescribed& AFile) {
  SCOPED_TRACE(AFile.Path);
  open_test::TExactSource source(DataFile(AFile.Path), std::filesystem::path(AFile.Path).filename().string());
  auto reader = AFile.Make(*source);
  EXPECT_EQ(reader->GetDescription(), AFile.Description);
  EXPECT_EQ(reader->DefaultExtension(), AFile.Extension);
  EXPECT_EQ(reader->DefaultPixelAspect(), AFile.Aspect);
  auto bitmap = reader->Load();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), reader->Width());
  EXPECT_EQ(bitmap->Height(), reader->Height());
}

}  // namespace screen_fixture
