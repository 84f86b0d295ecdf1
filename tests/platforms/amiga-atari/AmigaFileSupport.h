/*
 * Builds IFF files in memory from big-endian fields, opens one with a reader class, and compares
 * the loaded bitmap with the picture that the external ilbmtoppm and pamdepth tools make of the
 * same bytes. Chunk and Form add the length fields and pad bytes. BMHD and CMAP fill the header
 * and palette chunks from a THeader and from 0xRRGGBB values. OpenAs returns the source, engine
 * and bitmap together. Ilbmtoppm writes the file into a folder for this process and test, runs the
 * tools and reads the P6 result back for ExpectEqualsPpm.
 */
#pragma once
// What the Amiga reader tests share: IFF files built chunk by chunk, a
// reader opened on one, and netpbm's ilbmtoppm as an independent decoder to
// compare with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvBitmap.h"

namespace amiga_test {

namespace fs = std::filesystem;
using TBytes = std::vector<uint8_t>;

inline TBytes Concat(std::initializer_list<TBytes> AParts) {
  TBytes result;
  for (const TBytes& part : AParts) result.insert(result.end(), part.begin(), part.end());
  return result;
}
// Only the low 16 bits are kept, e.g. Be16(0x12345) gives the bytes 23 45.
inline TBytes Be16(uint32_t A) { return {uint8_t(A >> 8), uint8_t(A)}; }
inline TBytes Be32(uint32_t A) { return {uint8_t(A >> 24), uint8_t(A >> 16), uint8_t(A >> 8), uint8_t(A)}; }
inline TBytes Text(const std::string& A) { return TBytes(A.begin(), A.end()); }

// A chunk with its pad byte.
inline TBytes Chunk(const std::string& AId, const TBytes& AData, bool APad = true) {
  // The length field counts the data only, not the pad byte, e.g. 3 data bytes give length 3 and
  // 12 bytes in all with the pad.
  TBytes result = Concat({Text(AId), Be32(uint32_t(AData.size())), AData});
  if (APad && AData.size() % 2) result.push_back(0);
  return result;
}

// The FORM length covers the form type and every chunk, that is everything after the 8 bytes of
// FORM and length.
inline TBytes Form(const std::string& AType, std::initializer_list<TBytes> AChunks) {
  TBytes body = Text(AType);
  for (const TBytes& c : AChunks) body.insert(body.end(), c.begin(), c.end());
  return Concat({Text("FORM"), Be32(uint32_t(body.size())), body});
}

struct THeader {
  // Each field is truncated to the width BMHD gives it, so values past a byte or a word wrap.
  int32_t Width = 16, Height = 2, Planes = 1, Masking = 0, Compression = 0, Pad = 0;
  int32_t XAspect = 0, YAspect = 0, PageWidth = 0, PageHeight = 0;
};

inline TBytes BMHD(const THeader& H) {
  // 20 data bytes in order: width, height, two zero words, planes, masking, compression, pad, a
  // zero word, the two aspect bytes, page width and page height.
  return Chunk("BMHD", Concat({Be16(uint32_t(H.Width)), Be16(uint32_t(H.Height)), Be16(0), Be16(0),
                               {uint8_t(H.Planes), uint8_t(H.Masking), uint8_t(H.Compression), uint8_t(H.Pad)},
                               Be16(0), {uint8_t(H.XAspect), uint8_t(H.YAspect)}, Be16(uint32_t(H.PageWidth)),
                               Be16(uint32_t(H.PageHeight))}));
}

inline TBytes CMAP(std::initializer_list<uint32_t> AColors) {
  TBytes data;
  // Each colour becomes three bytes R, G, B and its top byte is dropped; one colour gives 3 data
  // bytes plus a pad byte, two give 6 and no pad.
  for (uint32_t c : AColors) data.insert(data.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  return Chunk("CMAP", data);
}

// A reader of class T on a file, with the source it reads.
struct TAmigaOpened {
  std::unique_ptr<open_test::TExactSource> Source;
  std::unique_ptr<TCvSourceEngine> Engine;
  std::unique_ptr<TCvBitmap> Bitmap;
};

// Detection must accept AFile named AName; the reader is made and loaded.
template <class T>
TAmigaOpened OpenAs(const TBytes& AFile, const std::string& AName) {
  TAmigaOpened result;
  result.Source = std::make_unique<open_test::TExactSource>(AFile, AName);
  // EXPECT rather than ASSERT, so a failed detection is recorded and the reader is still made.
  EXPECT_FALSE(T::Detect(**result.Source).Empty());
  result.Engine = open_test::MakeReader<T>(**result.Source);
  result.Bitmap = result.Engine->Load();
  // A null bitmap is recorded but still returned; callers assert it before they dereference it.
  EXPECT_TRUE(result.Bitmap);
  return result;
}

// --- netpbm ---

struct TPpm {
  int32_t Width = 0, Height = 0;
  TBytes Pixels;
};

inline fs::path TempDir() {
  const fs::path dir = fs::temp_directory_path() /
                       ("cv_amiga_read_" + std::to_string(::getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(dir);
  return dir;
}

inline TPpm ReadPpm(const fs::path& APath) {
  TPpm ppm;
  std::ifstream in(APath, std::ios::binary);
  std::string magic;
  int32_t maxval = 0;
  in >> magic >> ppm.Width >> ppm.Height >> maxval;
  in.get();
  ppm.Pixels.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(maxval, 255);
  return ppm;
}

// stderr is discarded; success means exit status 0, which for a pipe is the status of its last
// command.
inline bool RunTool(const std::string& ACommand) { return std::system((ACommand + " 2>/dev/null").c_str()) == 0; }

inline TBytes ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

inline void ExpectEqualsPpm(const TCvBitmap& ABitmap, const TPpm& APpm, int32_t AShift) {
  ASSERT_EQ(ABitmap.Width(), APpm.Width);
  ASSERT_EQ(ABitmap.Height(), APpm.Height);
  // The ASSERTs return from this helper only, never from the calling test.
  ASSERT_EQ(APpm.Pixels.size(), size_t(APpm.Width) * size_t(APpm.Height) * 3);
  int32_t mismatches = 0;
  for (int32_t y = 0; y < APpm.Height; ++y)
    for (int32_t x = 0; x < APpm.Width; ++x) {
      const TCvStdRGBColor ours = ABitmap.GetStdRGB(x, y);
      const uint8_t* theirs = APpm.Pixels.data() + (size_t(y) * size_t(APpm.Width) + size_t(x)) * 3;
      // AShift drops low bits before comparing, e.g. with 4 the levels 0xF3 and 0xFF both become
      // 0xF.
      if ((ours.R >> AShift) == (theirs[0] >> AShift) && (ours.G >> AShift) == (theirs[1] >> AShift) &&
          (ours.B >> AShift) == (theirs[2] >> AShift))
        continue;
      // Only the first three mismatches are printed; the count checked below covers them all.
      if (++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << int(ours.R) << " " << int(ours.G) << " "
                      << int(ours.B) << ", theirs " << int(theirs[0]) << " " << int(theirs[1]) << " "
                      << int(theirs[2]);
    }
  EXPECT_EQ(mismatches, 0);
}

// ilbmtoppm's picture of AFile, in 8-bit levels (12-bit forms come out in 4).
inline TPpm Ilbmtoppm(const TBytes& AFile) {
  const fs::path dir = TempDir() / "ilbmtoppm";
  fs::create_directories(dir);
  std::ofstream(dir / "in.iff", std::ios::binary)
      .write(reinterpret_cast<const char*>(AFile.data()), std::streamsize(AFile.size()));
  // Paths are single-quoted for the shell; pamdepth 255 rescales to the maxval of 255 that ReadPpm
  // expects.
  EXPECT_TRUE(RunTool("ilbmtoppm '" + (dir / "in.iff").string() + "' | pamdepth 255 > '" + (dir / "out.ppm").string() + "'"));
  TPpm ppm = ReadPpm(dir / "out.ppm");
  fs::remove_all(dir);
  return ppm;
}

}  // namespace amiga_test
