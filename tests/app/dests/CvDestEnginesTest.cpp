// The writer registry, the two naming helpers and the file-size refusal.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/dests/CvCommonEngines.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvExceptions.h"

namespace {

struct TFakeNames {
  const char* Platform;
  const char* Mode;
};

// Entry N gives the names TFakeEngine<N> reports; "Zeta" twice and "zeta" once test grouping by
// exact text and a sort that ignores case.
constexpr TFakeNames FakeNames[] = {
    {"Zeta", "Z1"}, {"Agat", "A1"}, {"zeta", "z-lower"}, {"Zeta", "Z2"}, {"Common", "C1"}, {"Bk", "B1"},
};

// A writer whose names come from the table above; Mode "" raises.
template <int N>
class TFakeEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return FakeNames[N].Platform; }
  std::string GetModeName() const override { return FakeNames[N].Mode; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>*, const TBitmap32&, const TCvPalette256*,
                                     const TCvPalette256*, TCvDestEngineOptions*, TCvDestProgress*,
                                     std::unique_ptr<TCvStreamList>&) const override {
    return nullptr;
  }
};

// Registered in the first test, where the expected list shows it adds no mode and the
// registrations after it still take effect.
class TNamelessEngine : public TFakeEngine<0> {
public:
  std::string GetModeName() const override { throw std::runtime_error("no name"); }
};

// Platform names, each followed by its modes: "P[m1,m2]".
std::vector<std::string> Describe(const TCvDestEngineList& AList) {
  std::vector<std::string> result;
  for (int32_t i = 0; i < AList.Count(); ++i) {
    std::string text = AList.Platforms(i) + "[";
    const TCvDestSubTypes* modes = AList.GetSubTypes(i);
    for (int32_t j = 0; j < modes->Count(); ++j) {
      if (j) text += ",";
      text += modes->Strings(j);
      // The stored mode text must match what the registered class itself reports.
      EXPECT_EQ(modes->GetEngineClass(j)->GetModeName(), modes->Strings(j));
    }
    result.push_back(text + "]");
  }
  return result;
}

TEST(CvDestEngineList, GroupsByExactPlatformTextKeepingRegistrationOrder) {
  TCvDestEngineList list;
  list.Add(CvEngineClass<TFakeEngine<4>>());
  list.Add(CvEngineClass<TFakeEngine<0>>());
  list.Add(CvEngineClass<TFakeEngine<1>>());
  list.Add(CvEngineClass<TNamelessEngine>());
  list.Add(CvEngineClass<TFakeEngine<2>>());
  list.Add(CvEngineClass<TFakeEngine<3>>());
  list.Add(CvEngineClass<TFakeEngine<5>>());
  // Platforms keep the order of their first registration, and Z2 joins the earlier "Zeta" although
  // "zeta" came between them.
  EXPECT_EQ(Describe(list),
            (std::vector<std::string>{"Common[C1]", "Zeta[Z1,Z2]", "Agat[A1]", "zeta[z-lower]", "Bk[B1]"}));

  list.Sort();
  // Platform 0 stays although "Agat" sorts before it; "Zeta" and "zeta"
  // compare equal and keep their order.
  EXPECT_EQ(Describe(list),
            (std::vector<std::string>{"Common[C1]", "Agat[A1]", "Bk[B1]", "Zeta[Z1,Z2]", "zeta[z-lower]"}));
}

// With platforms 0 and 1 only, "Zeta" stays ahead of "Agat" although it sorts after it.
TEST(CvDestEngineList, SortMovesNothingWithFewerThanThreePlatforms) {
  TCvDestEngineList list;
  list.Add(CvEngineClass<TFakeEngine<0>>());
  list.Add(CvEngineClass<TFakeEngine<1>>());
  list.Sort();
  EXPECT_EQ(Describe(list), (std::vector<std::string>{"Zeta[Z1]", "Agat[A1]"}));
}

TEST(CvDestEngineList, StartUpRegistersTheCommonModesFirst) {
  // Registers the three Common modes; the fake then adds the "Agat" platform after them.
  InitializeDestEngines();
  RegisterDestEngine<TFakeEngine<1>>();
  EngineList().Sort();
  EXPECT_EQ(Describe(EngineList()),
            (std::vector<std::string>{"Common[B/W,Palette,Original palette]", "Agat[A1]"}));
  const TCvDestEngineClass* bw = EngineList().GetSubTypes(0)->GetEngineClass(0);
  EXPECT_EQ(bw, CvEngineClass<TCvCustomBWEngine>());
  // The B/W writer's class reports a preview zoom of 1 and creates a B/W engine whose options are
  // B/W options.
  EXPECT_EQ(bw->GetPreviewZoom(), 1);
  auto engine = bw->Create();
  EXPECT_NE(dynamic_cast<TCvCustomBWEngine*>(engine.get()), nullptr);
  EXPECT_NE(dynamic_cast<TCvCustomBWEngineOptions*>(engine->CreateOptions().get()), nullptr);
  // A second start-up leaves only the Common platform, so the fake registered above is gone and
  // the shared list is left as start-up builds it.
  InitializeDestEngines();
  EXPECT_EQ(EngineList().Count(), 1);
}

TEST(CvDestEngines, BitsForColorCount) {
  // The fewest bits, at least one, whose power of two holds the count: 5 needs 3 bits because 4 <
  // 5 <= 8, while 0 and 2 both give 1.
  const std::pair<int32_t, int32_t> cases[] = {{0, 1},  {2, 1},  {3, 2},  {4, 2},  {5, 3},   {8, 3},   {9, 4},
                                               {16, 4}, {17, 5}, {32, 5}, {33, 6}, {64, 6},  {65, 7},  {128, 7},
                                               {129, 8}, {256, 8}};
  for (const auto& [count, bits] : cases) EXPECT_EQ(BitsForColorCount(count), bits) << count;
}

// The readers open no file of 10 MiB or more: one byte less passes.
TEST(CvDestEngines, FileSizeIsRefusedFromTheLoadLimitOn) {
  // The last argument is the size checked: 10485759 is one byte under 10 MiB and passes.
  EXPECT_NO_THROW(CheckDestFileSize("A .g9b file", 4096, 2559, 10485759));
  try {
    // 4096 x 2560 is 10485760 bytes, exactly 10 MiB, so this call must throw and skip the failure
    // below.
    CheckDestFileSize("A .g9b file", 4096, 2560, 10485760);
    ADD_FAILURE() << "a 10 MiB file is not refused";
  } catch (const Exception& e) {
    // The message quotes the dimensions and the size given, with the limit both in bytes and in
    // MiB.
    EXPECT_EQ(e.Message(), "A .g9b file opens only below 10485760 bytes (10 MiB); this one, 4096 x 2560, would be "
                           "10485760 bytes.");
  }
}

TEST(CvDestEngines, ColorName) {
  // Fully off or full channels give a colour word; 0x90 and 0xC0 red also count as red in these
  // cases, but 0x90 red with 0x90 blue, a mid gray or a pale yellow gives six upper-case hex
  // digits.
  const std::pair<TCvStdRGBColor, const char*> cases[] = {
      {{0x00, 0x00, 0x00}, "Black"},   {{0x00, 0x00, 0xFF}, "Blue"},    {{0x90, 0x00, 0x00}, "Red"},
      {{0xC0, 0x00, 0x00}, "Red"},     {{0xFF, 0x00, 0x00}, "Red"},     {{0x90, 0x00, 0xFF}, "Magenta"},
      {{0xC0, 0x00, 0xFF}, "Magenta"}, {{0xFF, 0x00, 0xFF}, "Magenta"}, {{0x00, 0xFF, 0x00}, "Green"},
      {{0x90, 0xFF, 0x00}, "Green"},   {{0xC0, 0xFF, 0x00}, "Green"},   {{0x00, 0xFF, 0xFF}, "Cyan"},
      {{0xFF, 0xFF, 0x00}, "Yellow"},  {{0xFF, 0xFF, 0xFF}, "White"},   {{0x80, 0x80, 0x80}, "808080"},
      {{0xFF, 0xFF, 0x90}, "FFFF90"},  {{0x0A, 0xB0, 0xC0}, "0AB0C0"},  {{0x90, 0x00, 0x90}, "900090"},
  };
  for (const auto& [color, name] : cases) EXPECT_EQ(ColorName(color), name);
}

}  // namespace
