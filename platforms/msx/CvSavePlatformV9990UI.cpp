/*
 * Builds the option panels of the V9990 writers and files each one under its engine. The base
 * panel creates its size, position, palette and dithering controls, and ArrangeControls lays them
 * out in that same order. Each mode's subclass chooses which palette modes to offer and how large
 * a palette strip to show. It also reports a bit depth and colour type, which UpdateControls
 * passes to the G9B header code to test whether the chosen size fits.
 */
#include "platforms/msx/CvSavePlatformV9990UI.h"

#include <QApplication>
#include <QPalette>

#include "core/CvExceptions.h"
#include "platforms/msx/CvPlatformG9B.h"
#include "platforms/msx/CvSavePlatformV9990.h"

namespace {

constexpr TCvDestEngineUIEx::TModeSet V9990ModeBit(TCvPaletteMode AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

// Black and white, gray and colour: the mode set the BP2, BP4, BP6 and BD8 panels share.
constexpr TCvDestEngineUIEx::TModeSet V9990BasicModes =
    V9990ModeBit(TCvPaletteMode::pmBlackWhite) | V9990ModeBit(TCvPaletteMode::pmGray) | V9990ModeBit(TCvPaletteMode::pmColor);

// Replaces only the Base role, which is the edit's background, so the rest of the widget's palette
// is kept; a null widget is ignored.
void PaintBase(QWidget* AEdit, const QColor& AColor) {
  if (!AEdit) return;
  QPalette palette = AEdit->palette();
  palette.setColor(QPalette::Base, AColor);
  AEdit->setPalette(palette);
}

}  // namespace

TCvBaseBPEngineUI::TCvBaseBPEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, TModeSet AModes,
                                     int32_t AStripColumns, int32_t AStripRows)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls({}, false);
  // A zero mode set, as the BYJK and BYUV panels pass, leaves out the whole palette section, strip
  // included.
  if (AModes != 0) {
    CreatePaletteSeparator();
    CreateModeControls(AModes);
    // Only the palette-index modes pass a strip size, so BD8 and BD16 offer their colour modes
    // without a strip or fixed palette.
    if (AStripColumns > 0) {
      CreateDestPalette(AStripColumns, AStripRows, false);
      CreateFixedPaletteControls(16, 1);
    }
  }
  CreateDitheringControls(false, false);
}

void TCvBaseBPEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // Each group lays itself out below the previous one and moves ATop down, so this call order is
  // the order on screen.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

void TCvBaseBPEngineUI::UpdateControls() {
  TCvDestEngineUIEx::UpdateControls();
  // The size edits may not exist when this runs, and then there is nothing to paint.
  if (!WidthEdit || !HeightEdit) return;
  int32_t bits = 0, colorType = 0;
  GetG9BFormat(bits, colorType);
  // Starts as a warning so that a size the header code rejects by throwing keeps it.
  bool warn = true;
  try {
    CvPlatformG9B::TCvG9BHeader header;
    const int64_t size =
        CvPlatformG9B::InitG9BHeader(header, bits, colorType, WidthEdit->GetValue(), HeightEdit->GetValue());
    // Rounds the data size up to whole blocks: two blocks and one byte need three blocks, while
    // exactly one block needs one.
    warn = (size + CvPlatformG9B::G9BBlockSize - 1) / CvPlatformG9B::G9BBlockSize > CvPlatformG9B::G9BMaxBlocks;
  } catch (const Exception&) {
    // A size the mode cannot store is shown as a warning, not raised.
  }
  // The normal colour comes from the application palette, not the edit's own, because the edit's
  // Base may still hold the warning colour.
  const QColor color = warn ? WarningColor : QApplication::palette(WidthEdit).color(QPalette::Base);
  PaintBase(WidthEdit, color);
  PaintBase(HeightEdit, color);
}

// BP2 alone adds the two bright colour modes; its 4 by 1 strip holds one entry per colour.
TCvBP2EngineUI::TCvBP2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBaseBPEngineUI(AOwner, AOptions,
                        V9990BasicModes | V9990ModeBit(TCvPaletteMode::pmColorBright) | V9990ModeBit(TCvPaletteMode::pmColorBrightBruteforce),
                        4, 1) {}

void TCvBP2EngineUI::GetG9BFormat(int32_t& ABits, int32_t& AColorType) const {
  ABits = 2;
  AColorType = 0;
}

TCvBP4EngineUI::TCvBP4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBaseBPEngineUI(AOwner, AOptions, V9990BasicModes, 16, 1) {}

void TCvBP4EngineUI::GetG9BFormat(int32_t& ABits, int32_t& AColorType) const {
  ABits = 4;
  AColorType = 0;
}

// A 16 by 4 strip lays out the 64 entries in four rows.
TCvBP6EngineUI::TCvBP6EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBaseBPEngineUI(AOwner, AOptions, V9990BasicModes, 16, 4) {}

void TCvBP6EngineUI::GetG9BFormat(int32_t& ABits, int32_t& AColorType) const {
  ABits = 8;
  AColorType = 0;
}

TCvBD8EngineUI::TCvBD8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBaseBPEngineUI(AOwner, AOptions, V9990BasicModes, 0, 0) {}

// BD8 is the only panel here that reports a nonzero colour type.
void TCvBD8EngineUI::GetG9BFormat(int32_t& ABits, int32_t& AColorType) const {
  ABits = 8;
  AColorType = CvPlatformG9B::G9BColorBD8;
}

TCvBYKJEngineUI::TCvBYKJEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBaseBPEngineUI(AOwner, AOptions, 0, 0, 0) {}

void TCvBYKJEngineUI::GetG9BFormat(int32_t& ABits, int32_t& AColorType) const {
  ABits = 8;
  AColorType = 0;
}

TCvBYUVEngineUI::TCvBYUVEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBaseBPEngineUI(AOwner, AOptions, 0, 0, 0) {}

void TCvBYUVEngineUI::GetG9BFormat(int32_t& ABits, int32_t& AColorType) const {
  ABits = 8;
  AColorType = 0;
}

TCvBD16EngineUI::TCvBD16EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBaseBPEngineUI(AOwner, AOptions, V9990ModeBit(TCvPaletteMode::pmGray) | V9990ModeBit(TCvPaletteMode::pmColor), 0, 0) {}

void TCvBD16EngineUI::GetG9BFormat(int32_t& ABits, int32_t& AColorType) const {
  ABits = 16;
  AColorType = 0;
}

// Pairs each writer class with a factory that builds its panel.
void RegisterV9990DestEngineUIs() {
  using namespace CvSavePlatformMSX;
  RegisterDestEngineUI(CvEngineClass<TCvBP2Engine>(), &CvMakeEngineUI<TCvBP2EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBP4Engine>(), &CvMakeEngineUI<TCvBP4EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBP6Engine>(), &CvMakeEngineUI<TCvBP6EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBD8Engine>(), &CvMakeEngineUI<TCvBD8EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBYKJEngine>(), &CvMakeEngineUI<TCvBYKJEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBYUVEngine>(), &CvMakeEngineUI<TCvBYUVEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBD16Engine>(), &CvMakeEngineUI<TCvBD16EngineUI>);
}
