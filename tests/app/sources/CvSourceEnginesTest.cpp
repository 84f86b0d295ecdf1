// The reader contract: ranking of candidates by evidence, registration order
// as tie-break, readers that fail in Detect or in their constructor, the
// reader that delegates to an inner reader, and the checked byte view.
#include "app/sources/CvSourceEngines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SourceEngineTestReaders.h"

using namespace test_readers;
using ::testing::ElementsAre;
using TBytes = std::vector<uint8_t>;

namespace {

TBytes ScreenBytes() {
  TBytes bytes(CvTestScreenSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

// A descriptor whose Detect answers AResult and whose engine is named AName.
TCvSourceEngineClass FixedClass(const std::string& AName, TCvDetectResult AResult) {
  TCvSourceEngineClass result;
  result.ClassName = AName;
  result.Detect = [AResult](TCvLoadSource&) { return AResult; };
  result.Create = [AName](TCvLoadSource& ASource) {
    auto engine = std::make_unique<TCvSourceEngine>(ASource);
    engine->SetPlatformName(AName);
    return engine;
  };
  return result;
}

}  // namespace

TEST(CvSourceEngines, RegistryRanksByEvidenceAndKeepsRegistrationOrderOnTies) {
  RegisterTestReaders();
  TBytes bytes = ScreenBytes();
  std::memcpy(bytes.data(), "TCV!", 4);
  TCvMemoryLoadSource source("pic.flash.scr", bytes.data(), int32_t(bytes.size()));
  auto list = source.FindEngines();
  // Content (8) beats extension + compound extension + size (7), which beats
  // extension + size (5); A and B tie and keep their registration order; the
  // reader whose constructor raises is missing.
  EXPECT_THAT(CandidateNames(*list), ElementsAre("TTestContent", "TTestCompound", "Test A", "Test B"));
  EXPECT_EQ(list->GetEngine(0)->Priority(), 8);
  EXPECT_EQ(list->GetEngine(1)->Priority(), 7);
  EXPECT_EQ(list->GetEngine(2)->Priority(), 5);
  EXPECT_EQ(list->GetEngine(2)->DetectResult(), TCvDetectFlag::ExactSize | TCvDetectFlag::Extension);
  EXPECT_EQ(list->GetEngine(2)->Name(), "pic.flash.scr");
  EXPECT_EQ(source.Inner(), nullptr);
}

TEST(CvSourceEngines, ReaderWhoseDetectRaisesIsSkippedAndLaterReadersAreAsked) {
  RegisterTestReaders();
  TBytes bytes = ScreenBytes();
  // The length field points at the marker: the throwing reader takes the file.
  const uint32_t inside = 100;
  std::memcpy(bytes.data(), &inside, 4);
  bytes[inside] = 0x55;
  TCvMemoryLoadSource good("good.thr", bytes.data(), int32_t(bytes.size()));
  EXPECT_THAT(CandidateNames(*good.FindEngines()), ElementsAre("TTestThrowingReader", "Test A", "Test B"));

  // A field pointing past the end makes its checked read raise.
  const uint32_t outside = 0x7FFFFFF0;
  std::memcpy(bytes.data(), &outside, 4);
  TCvMemoryLoadSource bad("bad.thr", bytes.data(), int32_t(bytes.size()));
  EXPECT_THAT(CandidateNames(*bad.FindEngines()), ElementsAre("Test A", "Test B"));
}

TEST(CvSourceEngines, MatchEnginesOverAPrivateList) {
  TBytes bytes = ScreenBytes();
  TCvMemoryLoadSource source("x.bin", bytes.data(), int32_t(bytes.size()));
  const TCvDetectResult size = TCvDetectFlag::ExactSize;
  const TCvDetectResult extAndSize = TCvDetectFlag::Extension | TCvDetectFlag::ExactSize;

  int detectCalls = 0;
  TCvSourceEngineClass throwing = FixedClass("throws", size);
  throwing.Detect = [&](TCvLoadSource&) -> TCvDetectResult {
    ++detectCalls;
    throw std::runtime_error("not a standard exception of ours");
  };
  TCvSourceEngineClass failing = FixedClass("fails", size);
  failing.Create = [](TCvLoadSource&) -> std::unique_ptr<TCvSourceEngine> { RaiseInternalError(); };

  const TCvSourceEngineClassList classes = {FixedClass("late", extAndSize), throwing,
                                            FixedClass("declines", TCvDetectResult()),
                                            FixedClass("early", extAndSize), failing,
                                            FixedClass("content", TCvDetectFlag::Content),
                                            FixedClass("three", TCvDetectResult::FromBits(14))};
  auto list = source.MatchEngines(classes);
  EXPECT_EQ(detectCalls, 1);
  EXPECT_THAT(CandidateNames(*list), ElementsAre("content", "three", "late", "early"));

  // Nothing known gives an empty list, not none.
  auto empty = source.MatchEngines({});
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetCount(), 0);
  EXPECT_THROW(empty->GetEngine(0), Exception);
}

TEST(CvSourceEngines, PriorityWeighsEachKindOfEvidence) {
  struct TCase {
    uint8_t Bits;
    int32_t Priority;
  };
  const TCase cases[] = {{0, 0}, {1, 8}, {2, 4}, {4, 2}, {8, 1}, {14, 7}, {15, 15}, {0xF3, 12}};
  for (const TCase& c : cases) EXPECT_EQ(TCvDetectResult::FromBits(c.Bits).Priority(), c.Priority) << int(c.Bits);
}

// ---------------------------------------------------------------------------

namespace {

// A container: "BOX!" and a screen behind it, read by TTestScreenA.
class TTestContainer : public TCvSourceEngineWithSubEngine {
public:
  explicit TTestContainer(TCvLoadSource& ASource) : TCvSourceEngineWithSubEngine(ASource) {
    const TCvByteView inner = Source().Bytes().Sub(4, CvTestScreenSize);
    FInnerSource = std::make_unique<TCvMemoryLoadSource>("screen.scr", inner.Data(), int32_t(inner.Size()));
    FInnerEngine = SourceEngineClass<TTestScreenA>("TTestScreenA").Create(*FInnerSource);
  }
  static TCvDetectResult Detect(TCvLoadSource& ASource) {
    return ASource.Bytes().Matches(0, "BOX!", 4) ? TCvDetectResult(TCvDetectFlag::Content) : TCvDetectResult();
  }
};

}  // namespace

TEST(CvSourceEngines, SubEngineReportsTheInnerReaderAndForwardsLoad) {
  TBytes bytes(4 + CvTestScreenSize + 10, 0);
  std::memcpy(bytes.data(), "BOX!", 4);
  bytes[4] = 0x80;           // first pixel byte: leftmost pixel set
  bytes[4 + 6144] = 0x47;    // first attribute: bright white ink on black paper
  TCvMemoryLoadSource source("tape.box", bytes.data(), int32_t(bytes.size()));
  auto list = source.MatchEngines({SourceEngineClass<TTestContainer>("TTestContainer")});
  ASSERT_EQ(list->GetCount(), 1);
  auto& engine = static_cast<TTestContainer&>(*list->GetEngine(0));
  const TCvSourceEngine& inner = *engine.InnerEngine();

  EXPECT_EQ(engine.Name(), "tape.box");
  EXPECT_EQ(inner.Name(), "screen.scr");
  EXPECT_EQ(engine.PlatformName(), "Test A");
  EXPECT_EQ(engine.GetDescription(), "Test A 256x192x4 image");
  EXPECT_EQ(engine.DefaultExtension(), ".scr");
  EXPECT_EQ(engine.PaletteTypes(), inner.PaletteTypes());
  EXPECT_EQ(engine.PaletteType(), TCvPaletteType::ptColoredLinear);
  EXPECT_EQ(engine.PaletteVariants(), inner.PaletteVariants());  // the same list, shared
  EXPECT_EQ(engine.GetPaletteVariantCount(), 2);

  // Choices made on the outer engine reach the inner one.
  engine.SetPaletteType(TCvPaletteType::ptPulsar);
  engine.SetPaletteVariant("Inverted");
  auto bitmap = engine.Load();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(inner.PaletteType(), TCvPaletteType::ptPulsar);
  EXPECT_EQ(engine.Palette()->Count(), 16);
  EXPECT_TRUE(engine.Palette()->IsEqual(inner.Palette()));
  EXPECT_EQ(engine.Palette()->GetRGBQuad(1), 0x0000CD);  // blue at the Pulsar level 205
  // Inverted swaps ink and paper: the set pixel shows paper (8), the clear one ink (15).
  EXPECT_EQ(bitmap->GetPixel(0, 0), 8);
  EXPECT_EQ(bitmap->GetPixel(1, 0), 15);

  // The Import dialog asks the outer engine for each variant's palette.
  TCvPalette256 variant;
  engine.SetPaletteType(TCvPaletteType::ptColoredLinear);
  engine.SelectPaletteVariant(1, &variant);
  ASSERT_EQ(variant.Count(), 1);
  EXPECT_EQ(variant.GetRGBQuad(0), 0x0100C0);
}

// ---------------------------------------------------------------------------

TEST(CvByteView, ReadsInsideAndRaisesOutside) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  const TCvByteView view(bytes, 5);
  EXPECT_EQ(view.Word(0), 0x0201);
  EXPECT_EQ(view.WordBE(3), 0x0405);
  EXPECT_EQ(view.LongWord(1), 0x05040302u);
  EXPECT_EQ(view.LongWordBE(0), 0x01020304u);
  EXPECT_EQ(view.Sub(2, 3).Byte(2), 0x05);
  EXPECT_TRUE(view.Matches(1, "\x02\x03", 2));
  EXPECT_FALSE(view.Matches(4, "\x05\x06", 2));

  // Offsets and counts a damaged header might give; none may touch memory.
  const int64_t big = int64_t(1) << 40;
  EXPECT_THROW(view.Byte(5), ETruncatedData);
  EXPECT_THROW(view.Byte(-1), ETruncatedData);
  EXPECT_THROW(view.Word(4), ETruncatedData);
  EXPECT_THROW(view.LongWord(2), ETruncatedData);
  EXPECT_THROW(view.Sub(1, 5), ETruncatedData);
  EXPECT_THROW(view.Sub(big, 1), ETruncatedData);
  EXPECT_THROW(view.Sub(1, big), ETruncatedData);
  EXPECT_THROW(view.Sub(2, -1), ETruncatedData);
  EXPECT_THROW(view.From(6), ETruncatedData);
  try {
    view.Byte(9);
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The file is truncated or damaged");
  }

  TCvByteView cursor = view;
  EXPECT_EQ(cursor.TakeByte(), 0x01);
  EXPECT_EQ(cursor.TakeFront(2).Word(0), 0x0302);
  EXPECT_THROW(cursor.TakeFront(3), ETruncatedData);
  EXPECT_EQ(cursor.Size(), 2);  // a failed take consumes nothing
  cursor.Skip(2);
  EXPECT_TRUE(cursor.Empty());
}
