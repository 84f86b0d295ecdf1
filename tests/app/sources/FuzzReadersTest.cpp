// The fuzz targets' rule for what a reader answers, held against the
// program's: a reader whose Create refuses the file is no candidate for
// either, so the target goes on; a clear error from Load goes on too; an
// internal error from Load, which the program would show, stops the target.
#include "fuzz/FuzzReaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SourceEngineTestReaders.h"

using namespace test_readers;

namespace {

class TLoadRaises : public TCvSourceEngine {
public:
  TLoadRaises(TCvLoadSource& ASource, std::function<void()> ARaise) : TCvSourceEngine(ASource), FRaise(ARaise) {
    FWidth = 8;
    FHeight = 8;
  }
  std::unique_ptr<TCvBitmap> Load() override {
    FRaise();
    return nullptr;
  }

private:
  std::function<void()> FRaise;
};

// A reader that takes every file and whose Load calls ARaise.
TCvSourceEngineClass LoadRaisesClass(std::function<void()> ARaise) {
  TCvSourceEngineClass result;
  result.ClassName = "TLoadRaises";
  result.Detect = [](TCvLoadSource&) { return TCvDetectResult(TCvDetectFlag::Content); };
  result.Create = [ARaise](TCvLoadSource& ASource) { return std::make_unique<TLoadRaises>(ASource, ARaise); };
  return result;
}

}  // namespace

TEST(FuzzReaders, GoesOnWhereTheProgramRefusesQuietlyAndStopsAtAnInternalErrorItWouldShow) {
  std::vector<uint8_t> bytes(CvTestScreenSize, 0x3C);
  TCvMemoryLoadSource source("pic.bin", bytes.data(), int32_t(bytes.size()));
  const struct {
    const char* Name;
    TCvSourceEngineClass Class;
    bool Offered;  // by the program
    bool Stops;    // the fuzz target
  } cases[] = {
      {"Create refuses", SourceEngineClass<TTestCreateThrows>("TTestCreateThrows"), false, false},
      {"Load finds the file damaged", LoadRaisesClass([] { throw EReadError(); }), true, false},
      {"Load in an impossible state", LoadRaisesClass([] { RaiseInternalError(); }), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCvSourceEngineClassList classes{c.Class};
    EXPECT_EQ(source.MatchEngines(classes)->GetCount(), c.Offered ? 1 : 0);
    if (c.Stops)
      EXPECT_DEATH(FuzzReaders(source, classes), "");
    else
      EXPECT_EXIT(
          {
            FuzzReaders(source, classes);
            std::exit(0);
          },
          ::testing::ExitedWithCode(0), "");
  }
}
