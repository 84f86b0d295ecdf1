#pragma once
// The option panels of the MSX Screen 2, 4 and 5 to 8 writers, and their
// registration.
#include "app/controls/CvDestEngineUI.h"

// Position, the modes black/white, gray and colour, dithering with both
// block limits (not for black/white) and the cell method.
class TCvMSXScr2EngineUI : public TCvDestEngineUIEx {
public:
  TCvMSXScr2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

protected:
  // With AScreen4 the palette section has the chip and its palettes.
  TCvMSXScr2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AScreen4);
};

// Screen 2 plus the chip (V9938 or V9958), the custom mode, a 16-colour
// strip and the fixed palette.
class TCvMSXScr4EngineUI : public TCvMSXScr2EngineUI {
public:
  TCvMSXScr4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  // The chip's 512 colours, 32 a row.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
};

// Position, the modes gray and colour with the 16 x 16 mix palette, the
// flicker limit, and dithering with the cell method.
class TCvMSXScr2GigaScreenEngineUI : public TCvDestEngineUIEx {
public:
  TCvMSXScr2GigaScreenEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// The bitmap modes: size, position, chip, modes, palette strip of AColumns
// colours and the fixed palette (none with 0 columns), dithering, comment.
class TCvMSXBitmapEngineUI : public TCvDestEngineUIEx {
public:
  TCvMSXBitmapEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, TModeSet AModes, int32_t AColumns);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // Screens 5 to 7 edit the chip's 512 colours, 32 a row.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;

private:
  bool FRegisters;
};

class TCvMSXScr5EngineUI : public TCvMSXBitmapEngineUI {
public:
  TCvMSXScr5EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvMSXScr6EngineUI : public TCvMSXBitmapEngineUI {
public:
  TCvMSXScr6EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvMSXScr7EngineUI : public TCvMSXBitmapEngineUI {
public:
  TCvMSXScr7EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvMSXScr8EngineUI : public TCvMSXBitmapEngineUI {
public:
  TCvMSXScr8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// Files the panels under the Screen 2, gigascreen, 4 and 5 to 8 writers.
void RegisterMSXScreensDestEngineUIs();
