#pragma once
// What the family panel tests share: a destination component with a loaded
// picture and a writer's panel on it, conversions run to their end, the
// written files as bytes, a table of control changes each of which must
// change the files, and the pictures that the cv_shots tool takes of them.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/CvDest.h"
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvDialogService.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/controls/CvSource.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvPictureCodec.h"
#include "core/CvStream.h"
#include "platforms/CvPlatformsUI.h"
#include "shell/velShellForm.h"

namespace panel_test {

using TBytes = std::vector<uint8_t>;

// A W x H 24-bit picture running through hues left to right and from dark
// to light top to bottom.
inline TCvPicture RainbowPicture(int32_t AWidth, int32_t AHeight) {
  TCvPicture picture(AWidth, AHeight, 24);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const QColor color =
          QColor::fromHsv(359 * x / std::max(AWidth - 1, 1), 200, 40 + 215 * y / std::max(AHeight - 1, 1));
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = uint8_t(color.blue());
      p[1] = uint8_t(color.green());
      p[2] = uint8_t(color.red());
    }
  return picture;
}

// Thrown by the helpers at a failure the test cannot go on from (no panel,
// no result, no such item): the test ends there as failed, where carrying on
// would run into a null panel and take the whole program down with it.
struct TTestStopped {};

[[noreturn]] inline void StopTest(const std::string& AWhy) {
  ADD_FAILURE() << AWhy;
  throw TTestStopped{};
}

inline std::vector<std::string> Items(const QComboBox* ACombo) {
  std::vector<std::string> items;
  for (int i = 0; i < ACombo->count(); ++i) items.push_back(ACombo->itemText(i).toStdString());
  return items;
}

// For lists whose order is not the point.
inline std::vector<std::string> Sorted(std::vector<std::string> AItems) {
  std::sort(AItems.begin(), AItems.end());
  return AItems;
}

// The user picks item AIndex.
inline void Pick(TCvComboBox* ACombo, int AIndex) {
  if (AIndex < 0) StopTest("no such item");
  ACombo->setCurrentIndex(AIndex);
  ACombo->Change();
}

inline void PickText(TCvComboBox* ACombo, const char* AText) {
  const int index = ACombo->findText(QString::fromUtf8(AText));
  if (index < 0) StopTest(std::string("no item \"") + AText + "\"");
  Pick(ACombo, index);
}

const std::string CColor = "\xD0\xA1olor";  // begins with the Cyrillic Es

// A colour dialog that always answers with Answer.
class TColorAnswer : public ICvDialogService {
public:
  explicit TColorAnswer(QColor AAnswer) : Answer(AAnswer) { SetDialogService(this); }
  ~TColorAnswer() override { SetDialogService(nullptr); }
  bool SelectColor(QWidget*, const QColor&, QColor& AColor) override {
    AColor = Answer;
    return true;
  }
  QColor Answer;
};

// Puts a palette of AColors named AName into the library, as a file the
// user added.
inline void AddLibraryPalette(const char* AName, std::initializer_list<TCvStdRGBColor> AColors) {
  auto palette = std::make_shared<TCvPalette256>();
  for (const TCvStdRGBColor& color : AColors) palette->AddStdRGB(color);
  palette->SetName(AName);
  palette->SetFileName(std::string(AName) + ".pal");
  PaletteLibrary()->AddOrReplace(palette);
}

// One user action on a panel, named for the failure message, and what to
// check once the files are written again.
struct TControlChange {
  const char* Name;
  std::function<void(TCvDestEngineUIEx&)> Act;
  std::function<void()> Then = {};
};

class PanelFixture : public ::testing::Test {
protected:
  void SetUp() override {
    CvControlsInitialize();
    RegisterPlatformDestEngineUIs();
  }
  void TearDown() override {
    Panel.reset();
    CvControlsFinalize();
  }
  template <class TEngine>
  void Open(const TCvPicture& APicture) {
    Open(CvEngineClass<TEngine>(), APicture);
  }
  void Open(const TCvDestEngineClass* AClass, const TCvPicture& APicture) {
    OpenFile(AClass, "p.png", EncodePng(APicture.View()));
  }
  // The picture comes as the file AFile named AName; ASetUp sees the
  // mode's options before the picture arrives.
  void OpenFile(const TCvDestEngineClass* AClass, const char* AName, const TBytes& AFile,
                const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
    // The window drops the old mode's panel before it changes the mode.
    Panel.reset();
    Dest.SetEngine(AClass);
    if (ASetUp) ASetUp(*Dest.Options());
    Source.LoadFromStream(AName, AFile);
    Dest.SetSource(&Source);
    Panel.reset(dynamic_cast<TCvDestEngineUIEx*>(Dest.CreateEngineUI(&Owner)));
    if (!Panel) StopTest(std::string("no option panel for ") + AClass->GetModeName());
    Convert();
  }
  // Opens AClass's panel with a writer that searches every set of corner
  // colours by default in plain colour instead: the search is too slow here.
  void OpenInPlainColour(const TCvDestEngineClass* AClass) {
    OpenFile(AClass, "p.png", EncodePng(RainbowPicture(32, 16).View()), [](TCvDestEngineOptions& AOptions) {
      if (AOptions.PaletteMode() != TCvPaletteMode::pmColorBrightBruteforce) return;
      AOptions.BeginUpdate();
      AOptions.SetPaletteMode(TCvPaletteMode::pmColor);
      AOptions.EndUpdate();
    });
  }
  // The shown picture's pixels, row by row; empty before there is one.
  std::vector<TColor32> Preview() const {
    const TBitmap32* result = Dest.ResultBitmap32();
    std::vector<TColor32> pixels;
    if (!result) return pixels;
    for (int32_t y = 0; y < result->Height(); ++y)
      pixels.insert(pixels.end(), result->ScanLine(y), result->ScanLine(y) + result->Width());
    return pixels;
  }
  // The fixed palettes the list offers, past its "None".
  std::vector<std::string> FixedPalettesOffered() const {
    std::vector<std::string> names = Items(Panel->FixedPaletteCombo);
    names.erase(names.begin());
    return names;
  }
  // Runs the resize and the conversion to their end.
  void Convert() {
    for (int i = 0; i < 20000; ++i) {
      if (Dest.ResizeThread()) Dest.ResizeThread()->WaitFor();
      Dest.ResizeStep();
      if (Dest.WorkThread()) Dest.WorkThread()->WaitFor();
      Dest.WorkStep();
      if (Dest.ResultBitmap() && !Dest.WorkThread() && !Dest.ResizeThread()) return;
      QTest::qWait(1);
    }
    StopTest("no result: " + Dest.ErrorMessage());
  }
  // Every written file, one after the other.
  TBytes Files() const {
    TBytes bytes;
    if (!Dest.Streams()) return bytes;
    for (int32_t i = 0; i < Dest.Streams()->Count(); ++i) {
      const TCvStream& stream = *Dest.Streams()->GetStream(i);
      bytes.insert(bytes.end(), stream.Memory(), stream.Memory() + stream.Size());
    }
    return bytes;
  }
  TBytes File(int32_t AIndex = 0) const {
    if (!Dest.Streams()) StopTest("no files written");
    const TCvStream& stream = *Dest.Streams()->GetStream(AIndex);
    return TBytes(stream.Memory(), stream.Memory() + stream.Size());
  }
  // Each change, made after the ones before it, gives other files.
  void ExpectEachChangesTheFiles(const std::vector<TControlChange>& AChanges) {
    TBytes before = Files();
    if (before.empty()) StopTest("no files written");
    for (const TControlChange& change : AChanges) {
      change.Act(*Panel);
      Convert();
      const TBytes after = Files();
      EXPECT_NE(after, before) << change.Name;
      if (change.Then) {
        SCOPED_TRACE(change.Name);
        change.Then();
      }
      before = after;
    }
  }
  // Lays the panel out as the window does, at a 70-character width.
  void Arrange() {
    if (!FUI) FUI = TvelShellUI::Create(nullptr, 96, 96);
    TCvDestEngineUIEx& p = *Panel;
    p.setFont(FUI->Font());
    p.resize(FUI->CharsToWidth(70), 1200);
    p.UpdateMetrics(*FUI);
    int32_t top = 0;
    p.ArrangeControls(*FUI, top);
    p.resize(p.width(), top);
  }
  void Shot(const char* AName) {
    const QString folder = qEnvironmentVariable("CV_SHOTS_DIR");
    QDir().mkpath(folder);
    Arrange();
    Panel->show();
    QTest::qWait(150);
    ASSERT_TRUE(
        Panel->grab().save(folder + QStringLiteral("/") + QString::fromLatin1(AName) + QStringLiteral(".png")));
  }

  QWidget Owner;
  TCvSource Source;
  TCvDest Dest;
  std::unique_ptr<TCvDestEngineUIEx> Panel;

private:
  std::unique_ptr<TvelShellUI> FUI;
};

// The tops of AControls rise strictly, one after the other.
inline void ExpectTopDown(const std::vector<std::pair<const char*, const QWidget*>>& AControls) {
  for (size_t i = 1; i < AControls.size(); ++i) {
    ASSERT_NE(AControls[i].second, nullptr) << AControls[i].first;
    EXPECT_LT(AControls[i - 1].second->y(), AControls[i].second->y())
        << AControls[i - 1].first << " above " << AControls[i].first;
  }
}

// The groups of a panel whose picture takes a size and whose palette has
// a kind, a mode, a strip of colours and the fixed palettes.
inline void ExpectSizedPaletteGroupsTopDown(const TCvDestEngineUIEx& p) {
  ExpectTopDown({{"size", p.WidthEdit},
                 {"position", p.PositionCombo},
                 {"palette", p.PaletteSeparator},
                 {"kind", p.CustomPaletteCombo},
                 {"mode", p.ModeCombo},
                 {"colours", p.PaletteStrip},
                 {"fixed", p.FixedPaletteCombo},
                 {"dithering", p.DitheringSeparator},
                 {"method", p.MethodCombo}});
}

}  // namespace panel_test
