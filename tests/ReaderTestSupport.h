#pragma once
// What the reader tests of every family share: files held in heap blocks of
// exactly their size (so the sanitizers see any read past either end),
// candidate lists as class lists, pixel comparison, and the damage sweeps
// every reader must survive: every truncation and seeded random mutations
// of a valid file end in a picture or a clear error, never in a crash, an
// "Internal error" or a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <unistd.h>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CV_TEST_POISON(AData, ASize) ASAN_POISON_MEMORY_REGION(AData, ASize)
#define CV_TEST_UNPOISON(AData, ASize) ASAN_UNPOISON_MEMORY_REGION(AData, ASize)
#else
#define CV_TEST_POISON(AData, ASize) ((void)(AData), (void)(ASize))
#define CV_TEST_UNPOISON(AData, ASize) ((void)(AData), (void)(ASize))
#endif

namespace open_test {

using TBytes = std::vector<uint8_t>;

// Runs ARegister unless a class named AClassName is in the registry already:
// the test files of one program share the registry.
inline void RegisterOnce(const char* AClassName, void (*ARegister)()) {
  for (const TCvSourceEngineClass& engineClass : SourceEngineRegistry())
    if (engineClass.ClassName == AClassName) return;
  ARegister();
}

// The registered readers whose class names begin with APrefix.
inline TCvSourceEngineClassList RegisteredReaders(const char* APrefix) {
  TCvSourceEngineClassList classes;
  for (const TCvSourceEngineClass& c : SourceEngineRegistry())
    if (c.ClassName.rfind(APrefix, 0) == 0) classes.push_back(c);
  return classes;
}

// A fresh folder under the system's temporary folder for the running test,
// removed with everything in it at the end.
class TTempFolder {
public:
  TTempFolder() {
    FPath = std::filesystem::temp_directory_path() /
            ("cv_reader_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
  }
  ~TTempFolder() { std::filesystem::remove_all(FPath); }
  // Writes AName in the folder; its path.
  std::filesystem::path Write(const std::string& AName, const TBytes& ABytes) const {
    std::ofstream(FPath / AName, std::ios::binary)
        .write(reinterpret_cast<const char*>(ABytes.data()), std::streamsize(ABytes.size()));
    return FPath / AName;
  }

private:
  std::filesystem::path FPath;
};

// A memory file over a private copy of ABytes in a block of exactly their size.
class TExactSource {
public:
  TExactSource(const TBytes& ABytes, const std::string& AName)
      : FData(new uint8_t[std::max<size_t>(ABytes.size(), 1)]) {
    if (!ABytes.empty()) std::memcpy(FData.get(), ABytes.data(), ABytes.size());
    FSource = std::make_unique<TCvMemoryLoadSource>(AName, FData.get(), int32_t(ABytes.size()));
  }
  TCvMemoryLoadSource& operator*() { return *FSource; }
  TCvMemoryLoadSource* operator->() { return FSource.get(); }

private:
  std::unique_ptr<uint8_t[]> FData;
  std::unique_ptr<TCvMemoryLoadSource> FSource;
};

// A memory file whose companions come from another load source (a file's
// folder), or none.
class TSweepSource : public TCvLoadSource {
public:
  TSweepSource(const std::string& AName, const uint8_t* AData, int32_t ASize, TCvLoadSource* ACompanions)
      : FCompanions(ACompanions) {
    SetFile(AName, AData, ASize);
  }
  const TCvLoadSourceRec* FindCompanion(const std::string& AName) override {
    return FCompanions ? FCompanions->FindCompanion(AName) : nullptr;
  }

private:
  TCvLoadSource* FCompanions;
};

// The classes of a candidate list in rank order, with their priorities.
struct TCandidate {
  std::type_index Class;
  int32_t Priority;
  bool operator==(const TCandidate&) const = default;
};

inline std::vector<TCandidate> Candidates(const TCvSourceEngineList& AList) {
  std::vector<TCandidate> result;
  for (int32_t i = 0; i < AList.GetCount(); ++i) {
    TCvSourceEngine* engine = AList.GetEngine(i);
    result.push_back({std::type_index(typeid(*engine)), engine->Priority()});
  }
  return result;
}

template <class T>
TCandidate Candidate(int32_t APriority) {
  return {std::type_index(typeid(T)), APriority};
}

inline void PrintTo(const TCandidate& ACandidate, std::ostream* AOut) {
  *AOut << ACandidate.Class.name() << " @" << ACandidate.Priority;
}

// A reader of class T made directly over AFile, as the matching would.
template <class T>
std::unique_ptr<TCvSourceEngine> MakeReader(TCvLoadSource& ASource) {
  return SourceEngineClass<T>(typeid(T).name()).Create(ASource);
}

// Every pixel colour of two pictures.
inline void ExpectSameColors(const TCvBitmap& AExpected, const TCvBitmap& AActual) {
  ASSERT_EQ(AExpected.Width(), AActual.Width());
  ASSERT_EQ(AExpected.Height(), AActual.Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < AExpected.Height(); ++y)
    for (int32_t x = 0; x < AExpected.Width(); ++x) {
      const TCvStdRGBColor e = AExpected.GetStdRGB(x, y);
      const TCvStdRGBColor a = AActual.GetStdRGB(x, y);
      if (e == a) continue;
      if (++mismatches <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): expected " << int(e.R) << "," << int(e.G) << ","
                      << int(e.B) << " got " << int(a.R) << "," << int(a.G) << "," << int(a.B);
    }
  EXPECT_EQ(mismatches, 0);
}

// Load of an engine ends in a picture of its geometry or in a clear error.
inline void ExpectPictureOrError(TCvSourceEngine& AEngine) {
  try {
    std::unique_ptr<TCvBitmap> bitmap = AEngine.Load();
    ASSERT_NE(bitmap, nullptr) << AEngine.GetDescription();
    EXPECT_EQ(bitmap->Width(), AEngine.Width()) << AEngine.GetDescription();
    EXPECT_EQ(bitmap->Height(), AEngine.Height()) << AEngine.GetDescription();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message(), "Internal error") << AEngine.GetDescription();
  }
}

// Every reader of AClasses over ASource, as the registry would use it:
// Detect never raises; a reader that accepts the file is made without an
// error and loads a picture or raises a clear error.
inline void ExpectReadersCope(TCvLoadSource& ASource, const TCvSourceEngineClassList& AClasses) {
  for (const TCvSourceEngineClass& engineClass : AClasses) {
    TCvDetectResult detected;
    ASSERT_NO_THROW(detected = engineClass.Detect(ASource)) << engineClass.ClassName;
    if (detected.Empty()) continue;
    std::unique_ptr<TCvSourceEngine> engine;
    ASSERT_NO_THROW(engine = engineClass.Create(ASource)) << engineClass.ClassName;
    ExpectPictureOrError(*engine);
  }
}

// The lengths a truncation sweep cuts a file of ASize bytes to, longest
// first. Every cut of small files; of larger ones the 512 longest and the
// 512 shortest (headers, and the tails that decoders run into) and at most
// 256 spread evenly between, so a sweep over many fixtures stays bounded.
// CV_FULL_SWEEP=1 in the environment cuts at every length.
inline std::vector<size_t> SweepCutLengths(size_t ASize) {
  constexpr size_t Edge = 512, Middle = 256, Small = 1536;
  const char* full = std::getenv("CV_FULL_SWEEP");
  const bool every = (full && std::string(full) == "1") || ASize <= Small;
  std::vector<size_t> lengths;
  if (every) {
    for (size_t length = ASize; length-- > 0;) lengths.push_back(length);
    return lengths;
  }
  for (size_t length = ASize; length-- > ASize - Edge;) lengths.push_back(length);
  // The cuts between the edges, ASize - Edge - 1 down to Edge, in at most
  // Middle steps; an odd offset keeps them off the word boundaries.
  const size_t span = ASize - 2 * Edge;
  const size_t stride = std::max<size_t>(1, (span + Middle - 1) / Middle);
  for (size_t step = stride / 2 | 1; step <= span; step += stride) lengths.push_back(ASize - Edge - step);
  for (size_t length = Edge; length-- > 0;) lengths.push_back(length);
  return lengths;
}

// ACheck(source, length) over the cuts of AFile that SweepCutLengths
// gives, longest first. The file sits in one block of its full size (heap
// blocks start 8-byte aligned) whose bytes past the cut are made
// unreadable to the address sanitizer.
template <class TCheck>
void ForEachTruncation(const TBytes& AFile, const std::string& AName, TCheck ACheck,
                       TCvLoadSource* ACompanions = nullptr) {
  const size_t size = AFile.size();
  std::unique_ptr<uint8_t[]> block(new uint8_t[std::max<size_t>(size, 1)]);
  if (size) std::memcpy(block.get(), AFile.data(), size);
  size_t poisonedFrom = size;
  for (const size_t length : SweepCutLengths(size)) {
    // The sanitizer keeps one state per 8 bytes: poisoning from the cut to
    // what is poisoned already marks the cut's own group partly readable.
    CV_TEST_POISON(block.get() + length, poisonedFrom - length);
    poisonedFrom = length;
    TSweepSource source(AName, block.get(), int32_t(length), ACompanions);
    ACheck(static_cast<TCvLoadSource&>(source), length);
    if (::testing::Test::HasFatalFailure()) break;
  }
  CV_TEST_UNPOISON(block.get(), size);
}

// ARounds files of AFile's size, each with up to 64 bytes changed at random
// (a fixed seed), handed to ACheck.
template <class TCheck>
void ForEachMutation(const TBytes& AFile, const std::string& AName, int32_t ARounds, TCheck ACheck,
                     TCvLoadSource* ACompanions = nullptr) {
  if (AFile.empty()) return;
  std::mt19937 random(12345);
  for (int32_t round = 0; round < ARounds; ++round) {
    SCOPED_TRACE("mutation round " + std::to_string(round));
    TBytes damaged = AFile;
    // Early rounds touch the header, later ones anywhere.
    const size_t span = round % 2 == 0 ? std::min<size_t>(damaged.size(), 64) : damaged.size();
    for (int i = 0; i < 64; ++i) damaged[random() % span] = uint8_t(random());
    std::unique_ptr<uint8_t[]> block(new uint8_t[damaged.size()]);
    std::memcpy(block.get(), damaged.data(), damaged.size());
    TSweepSource source(AName, block.get(), int32_t(damaged.size()), ACompanions);
    ACheck(static_cast<TCvLoadSource&>(source));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The sweep over a set of readers: every truncation and ARounds mutations
// of AFile, each offered to every reader of AClasses (ExpectReadersCope).
inline void ExpectReadersSurviveDamage(const TBytes& AFile, const std::string& AName,
                                       const TCvSourceEngineClassList& AClasses, int32_t ARounds = 16,
                                       TCvLoadSource* ACompanions = nullptr) {
  ForEachTruncation(
      AFile, AName, [&](TCvLoadSource& ASource, size_t) { ExpectReadersCope(ASource, AClasses); }, ACompanions);
  ForEachMutation(
      AFile, AName, ARounds, [&](TCvLoadSource& ASource) { ExpectReadersCope(ASource, AClasses); }, ACompanions);
}

// The sweep for one reader class T of fixed-size files, of which it reads
// the first ANeeded bytes (all when 0), made directly over the damaged
// files: every cut is declined by its Detect; over a cut shorter than what
// it reads it raises the truncation error, over a longer one it loads its
// picture; with bytes changed at random it loads a picture of its geometry
// (every byte value of such files has a meaning).
template <class T>
void ExpectSurvivesDamage(const TBytes& AFile, const std::string& AName, size_t ANeeded = 0) {
  const size_t needed = ANeeded ? ANeeded : AFile.size();
  ForEachTruncation(AFile, AName, [&](TCvLoadSource& ASource, size_t ALength) {
    SCOPED_TRACE("cut to " + std::to_string(ALength));
    EXPECT_TRUE(T::Detect(ASource).Empty());
    if (ALength < needed) {
      EXPECT_THROW(MakeReader<T>(ASource), ETruncatedData);
    } else {
      auto reader = MakeReader<T>(ASource);
      ExpectPictureOrError(*reader);
    }
  });
  ForEachMutation(AFile, AName, 8, [&](TCvLoadSource& ASource) {
    auto reader = MakeReader<T>(ASource);
    auto bitmap = reader->Load();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), reader->Width());
    EXPECT_EQ(bitmap->Height(), reader->Height());
  });
}

}  // namespace open_test
