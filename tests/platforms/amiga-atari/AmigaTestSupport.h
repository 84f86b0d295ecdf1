#pragma once
// What the Amiga writer tests share: running a writer on a crafted picture,
// and an ILBM reading of our own written from the format description (chunk
// walk, ByteRun1 unpacking, planes to indexes), independent of the writer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvStream.h"
#include "platforms/amiga-atari/CvSavePlatformAmiga.h"

namespace amiga_test {

using TBytes = std::vector<uint8_t>;

inline TBitmap32 MakePicture(int32_t AWidth, int32_t AHeight,
                             const std::function<TColor32(int32_t, int32_t)>& AColor) {
  TBitmap32 bitmap(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) bitmap.ScanLine(y)[x] = AColor(x, y);
  return bitmap;
}

// A colourful picture: smooth gradients with a scramble, dark and light parts.
inline TBitmap32 ColorfulPicture(int32_t AWidth, int32_t AHeight) {
  return MakePicture(AWidth, AHeight, [&](int32_t x, int32_t y) {
    const uint32_t h = uint32_t(x * 7919 + y * 104729) * 2654435761u;
    return CvColor32(uint8_t(x * 255 / (AWidth - 1)), uint8_t(y * 255 / (AHeight - 1)),
                     uint8_t((x + y) * 2 + (h >> 28)));
  });
}

struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
  TBytes File() const {
    const TCvStream* s = Streams->GetStream(0);
    return TBytes(s->Memory(), s->Memory() + s->Size());
  }
};

inline TRun ConvertWithEngine(TCvDestEngine& AEngine, const TBitmap32& APicture,
                              const std::function<void(TCvDestEngineOptions&)>& ASetup = {}) {
  TRun run;
  run.Options = AEngine.CreateOptions();
  if (ASetup) ASetup(*run.Options);
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = AEngine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  EXPECT_TRUE(run.Result);
  EXPECT_TRUE(run.Streams);
  if (run.Streams) {
    EXPECT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Streams->GetExtension(0), "iff");
  }
  return run;
}

template <class TEngine>
TRun ConvertWith(const TBitmap32& APicture, const std::function<void(TCvDestEngineOptions&)>& ASetup = {}) {
  TEngine engine;
  return ConvertWithEngine(engine, APicture, ASetup);
}

inline uint32_t BE32(const TBytes& A, size_t AOffset) {
  return (uint32_t(A.at(AOffset)) << 24) | (uint32_t(A.at(AOffset + 1)) << 16) | (uint32_t(A.at(AOffset + 2)) << 8) |
         A.at(AOffset + 3);
}
inline uint16_t BE16(const TBytes& A, size_t AOffset) { return uint16_t((A.at(AOffset) << 8) | A.at(AOffset + 1)); }

// One chunk of a FORM: identifier, data and where its header starts.
struct TChunk {
  std::string Id;
  TBytes Data;
  size_t Offset = 0;
};

// The chunks of an ILBM FORM in file order; every pad byte must be 0 and
// the FORM length must match the file.
inline std::vector<TChunk> Chunks(const TBytes& AFile) {
  std::vector<TChunk> result;
  EXPECT_GE(AFile.size(), 12u);
  if (AFile.size() < 12) return result;
  EXPECT_EQ(std::string(AFile.begin(), AFile.begin() + 4), "FORM");
  EXPECT_EQ(std::string(AFile.begin() + 8, AFile.begin() + 12), "ILBM");
  EXPECT_EQ(BE32(AFile, 4), AFile.size() - 8);
  size_t pos = 12;
  while (pos + 8 <= AFile.size()) {
    TChunk chunk;
    chunk.Offset = pos;
    chunk.Id.assign(AFile.begin() + long(pos), AFile.begin() + long(pos) + 4);
    const uint32_t size = BE32(AFile, pos + 4);
    EXPECT_LE(pos + 8 + size, AFile.size());
    if (pos + 8 + size > AFile.size()) break;
    chunk.Data.assign(AFile.begin() + long(pos) + 8, AFile.begin() + long(pos) + 8 + size);
    pos += 8 + size;
    if (size % 2) {
      EXPECT_EQ(AFile.at(pos), 0) << chunk.Id << " pad";
      ++pos;
    }
    result.push_back(std::move(chunk));
  }
  EXPECT_EQ(pos, AFile.size());
  return result;
}

inline std::map<std::string, TBytes> ChunkMap(const TBytes& AFile) {
  std::map<std::string, TBytes> result;
  for (TChunk& c : Chunks(AFile)) result[c.Id] = std::move(c.Data);
  return result;
}

// The bitmap header fields the tests look at.
struct TBMHD {
  int32_t Width, Height, Planes, Masking, Compression, Pad, Transparent, XAspect, YAspect, PageWidth, PageHeight;
};

inline TBMHD ReadBMHD(const TBytes& A) {
  EXPECT_EQ(A.size(), 20u);
  return TBMHD{BE16(A, 0), BE16(A, 2), A.at(8), A.at(9), A.at(10), A.at(11), BE16(A, 12), A.at(14), A.at(15),
               BE16(A, 16), BE16(A, 18)};
}

// ByteRun1 unpacking as the format describes it (control 128 is a no-op).
inline TBytes UnpackByteRun1(const TBytes& APacked) {
  TBytes out;
  size_t i = 0;
  while (i < APacked.size()) {
    const int8_t n = int8_t(APacked[i++]);
    if (n >= 0) {
      for (int k = 0; k <= n && i < APacked.size(); ++k) out.push_back(APacked[i++]);
    } else if (n != -128 && i < APacked.size()) {
      out.insert(out.end(), size_t(1 - n), APacked[i++]);
    }
  }
  return out;
}

// The raw plane rows of the BODY, unpacked when the BMHD says so.
inline TBytes BodyPlanes(const std::map<std::string, TBytes>& AChunks) {
  const TBMHD bmhd = ReadBMHD(AChunks.at("BMHD"));
  return bmhd.Compression == 1 ? UnpackByteRun1(AChunks.at("BODY")) : AChunks.at("BODY");
}

// Pixel indexes (row-major) from the plane rows.
inline std::vector<int32_t> BodyIndexes(const std::map<std::string, TBytes>& AChunks) {
  const TBMHD bmhd = ReadBMHD(AChunks.at("BMHD"));
  const TBytes planes = BodyPlanes(AChunks);
  const size_t rowBytes = size_t((bmhd.Width + 15) / 16 * 2);
  EXPECT_EQ(planes.size(), rowBytes * size_t(bmhd.Height) * size_t(bmhd.Planes));
  std::vector<int32_t> result(size_t(bmhd.Width) * size_t(bmhd.Height), 0);
  if (planes.size() != rowBytes * size_t(bmhd.Height) * size_t(bmhd.Planes)) return result;
  for (int32_t y = 0; y < bmhd.Height; ++y)
    for (int32_t p = 0; p < bmhd.Planes; ++p) {
      const uint8_t* row = planes.data() + (size_t(y) * size_t(bmhd.Planes) + size_t(p)) * rowBytes;
      for (int32_t x = 0; x < bmhd.Width; ++x)
        if (row[x / 8] & (0x80 >> (x % 8))) result[size_t(y) * size_t(bmhd.Width) + size_t(x)] |= 1 << p;
    }
  return result;
}

}  // namespace amiga_test
