// Screenshots of the Import dialog for a person to look at: a ZX Spectrum
// gigascreen file with several candidate readers, a file with a comment
// block, an author line and a 256-colour palette, and a Commodore 64 Koala
// Painter file with its "Dark"/"Light" choice and its PAL pixel aspect, a
// wide DrazLace picture of two frames, a hires interlace picture, and an Apple
// II colour screen with its
// ten palette types. Part of the cv_shots tool.
#include "app/forms/LoadScrFormUnit.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/controls/ComponentTestSupport.h"
#include "app/controls/CvOptionControls.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvBitmap.h"
#include "platforms/CvPlatforms.h"

namespace {

namespace fs = std::filesystem;

// Two ZX screens: diagonal stripes under cells of every ink and paper.
components::Bytes GigascreenFile() {
  components::Bytes data(2 * 6912);
  for (int frame = 0; frame < 2; ++frame) {
    uint8_t* screen = data.data() + frame * 6912;
    for (int i = 0; i < 6144; ++i) screen[i] = uint8_t(0x0F << ((i / 256 + frame) % 4));
    for (int cell = 0; cell < 768; ++cell) {
      const int column = cell % 32, row = cell / 32;
      screen[6144 + cell] = uint8_t(((column / 4 + frame) % 8) << 3 | (row / 3 + frame) % 8 | (row % 2) << 6);
    }
  }
  return data;
}

// A Koala Painter file at $6000: every cell shows its four colours in
// diagonal bands, the cells' colours running through the 16.
components::Bytes KoalaFile() {
  components::Bytes data(10003);
  data[1] = 0x60;
  for (int i = 0; i < 8000; ++i) data[size_t(2 + i)] = uint8_t(0x1B << (2 * ((i / 320 + i % 8 / 2) % 4)) | 0x1B >> (8 - 2 * ((i / 320 + i % 8 / 2) % 4)));
  for (int cell = 0; cell < 1000; ++cell) {
    data[size_t(8002 + cell)] = uint8_t(((cell / 40 + cell % 40) % 16) << 4 | (cell % 40 / 3) % 16);
    data[size_t(9002 + cell)] = uint8_t((cell / 40 / 2 + 7) % 16);
  }
  data[10002] = 6;
  return data;
}

// A 320-wide DrazLace file: the two frames' bands cross, so the mixes show.
components::Bytes DrazLaceFile() {
  components::Bytes data(18242);
  data[1] = 0x58;
  for (int cell = 0; cell < 1000; ++cell) {
    data[size_t(2 + cell)] = uint8_t((cell % 40 / 5 + 1) % 16);
    data[size_t(1026 + cell)] = uint8_t(((cell / 40 / 3 + 2) % 16) << 4 | (cell % 40 / 4 + 5) % 16);
  }
  for (int i = 0; i < 8000; ++i) {
    data[size_t(2050 + i)] = uint8_t(0x55 * ((i / 320) % 4));
    data[size_t(10242 + i)] = uint8_t(0x55 * ((i % 320 / 24) % 4));
  }
  data[10050] = 6;
  data[10052] = 1;
  return data;
}

// A Commodore 64 hires interlace picture: diagonal bits under cell colours
// in frame 1, the inverted bits under other colours in frame 2.
components::Bytes HiresInterlaceFile() {
  components::Bytes data(24578);
  data[1] = 0x20;
  for (int i = 0; i < 8000; ++i) {
    const uint8_t bits = uint8_t(0xF0 >> (i % 8 / 2) | 0xF0 << (8 - i % 8 / 2));
    data[size_t(2 + i)] = bits;
    data[size_t(16386 + i)] = uint8_t(~bits);
  }
  for (int cell = 0; cell < 1000; ++cell) {
    data[size_t(10242 + cell)] = uint8_t(((cell / 40) % 16) << 4 | (cell % 40 / 3) % 16);
    data[size_t(9218 + cell)] = uint8_t(((cell % 40 / 5 + 1) % 16) << 4 | (cell / 40 / 2) % 16);
  }
  return data;
}

// An Apple II high-resolution screen with bit 7 set in many bytes, so that
// only the colour reader takes it among the Apple readers.
components::Bytes AppleHiresFile() {
  components::Bytes data(8192);
  for (int y = 0; y < 192; ++y)
    for (int i = 0; i < 40; ++i)
      data[size_t((y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40 + i)] = uint8_t((y / 12) * 0x91 ^ (i / 3) * 0x55);
  return data;
}

// A reader of a 64 x 48 picture of 256 colours with the texts a file may carry.
class TCommentedReader : public TCvSourceEngine {
public:
  explicit TCommentedReader(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
    FPlatformName = "Test";
    FFormatName = "commented";
    FWidth = 64;
    FHeight = 48;
    FBits = 8;
    FDefaultPixelAspect = TCvPixelAspect::pa1x1;
    FAuthor = "A. Painter";
    FComment = "Sunset over the bay";
    FCommentBlock = "Drawn in 1989 for the demo party, sixteen characters a line.";
  }
  std::unique_ptr<TCvBitmap> Load() override {
    FPalette->Clear();
    for (int i = 0; i < 256; ++i) FPalette->AddRGB(uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255));
    auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, (x * 4 + y) & 255);
    return bitmap;
  }
};

class TImportShots : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = qEnvironmentVariable("CV_SHOTS_DIR");
    QDir().mkpath(Folder);
    bool registered = false;
    for (const TCvSourceEngineClass& reader : SourceEngineRegistry())
      registered = registered || reader.ClassName == "TCvScorpiorGMX640Engine";
    if (!registered) RegisterPlatformSourceEngines();
  }

  void Shot(TLoadScrForm& AForm, const QString& AName) {
    AForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&AForm));
    QTest::qWait(200);
    const QPixmap shot = AForm.screen()->grabWindow(AForm.winId());
    ASSERT_TRUE(shot.save(Folder + QStringLiteral("/") + AName + QStringLiteral(".png")));
    AForm.hide();
  }

  QString Folder;
  QTemporaryDir Temp;
};

TEST_F(TImportShots, GigascreenAndCommentedFile) {
  const fs::path file = fs::path(Temp.path().toStdString()) / "stripes.img";
  components::WriteFile(file, GigascreenFile());
  TCvFileLoadSource source(file);
  auto engines = source.FindEngines();
  ASSERT_GT(engines->GetCount(), 1);
  auto form = ShellCreateForm<TLoadScrForm>(source, *engines);
  form->PixelHeightBar()->setValue(2);
  Shot(*form, QStringLiteral("import-gigascreen"));

  TCvMemoryLoadSource memory("sunset.tst", reinterpret_cast<const uint8_t*>("x"), 1);
  TCvSourceEngineList list;
  list.Add(std::make_unique<TCommentedReader>(memory));
  auto commented = ShellCreateForm<TLoadScrForm>(memory, list);
  commented->PixelWidthBar()->setValue(4);
  commented->PixelHeightBar()->setValue(4);
  Shot(*commented, QStringLiteral("import-commented"));
}

TEST_F(TImportShots, Commodore64KoalaFile) {
  const fs::path file = fs::path(Temp.path().toStdString()) / "bands.koa";
  components::WriteFile(file, KoalaFile());
  TCvFileLoadSource source(file);
  auto engines = source.FindEngines();
  ASSERT_GT(engines->GetCount(), 0);
  auto form = ShellCreateForm<TLoadScrForm>(source, *engines);
  Shot(*form, QStringLiteral("import-c64-koala"));
}

TEST_F(TImportShots, Commodore64DrazLace) {
  const fs::path file = fs::path(Temp.path().toStdString()) / "bands.drl";
  components::WriteFile(file, DrazLaceFile());
  TCvFileLoadSource source(file);
  auto engines = source.FindEngines();
  ASSERT_GT(engines->GetCount(), 0);
  auto form = ShellCreateForm<TLoadScrForm>(source, *engines);
  Shot(*form, QStringLiteral("import-c64-drazlace"));
}

TEST_F(TImportShots, AppleHiresColour) {
  const fs::path file = fs::path(Temp.path().toStdString()) / "bands.hgr";
  components::WriteFile(file, AppleHiresFile());
  TCvFileLoadSource source(file);
  auto engines = source.FindEngines();
  ASSERT_GT(engines->GetCount(), 0);
  auto form = ShellCreateForm<TLoadScrForm>(source, *engines);
  Shot(*form, QStringLiteral("import-apple-hires"));
}

TEST_F(TImportShots, Commodore64HiresInterlaceFile) {
  const fs::path file = fs::path(Temp.path().toStdString()) / "bands.hlf";
  components::WriteFile(file, HiresInterlaceFile());
  TCvFileLoadSource source(file);
  auto engines = source.FindEngines();
  ASSERT_GT(engines->GetCount(), 0);
  auto form = ShellCreateForm<TLoadScrForm>(source, *engines);
  Shot(*form, QStringLiteral("import-c64-hires-interlace"));
}

}  // namespace
