#pragma once
// The option panels of the V9990 writers: size, position, the palette
// section of the mode and dithering. The size edits turn to the warning
// colour when the picture needs more than the 255 blocks a compressed G9B
// file can hold (it is then stored raw).
#include <QColor>

#include "app/controls/CvDestEngineUI.h"

class TCvBaseBPEngineUI : public TCvDestEngineUIEx {
public:
  static constexpr QColor WarningColor{247, 160, 165};

  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // Paints both size edits in the warning colour when the size needs more
  // than 255 blocks or the mode cannot store it, else in the normal colour.
  void UpdateControls() override;
  // The bits per pixel of the mode and a colour type that goes with them:
  // what the size check needs.
  virtual void GetG9BFormat(int32_t& ABits, int32_t& AColorType) const = 0;

protected:
  // With AModes 0 no palette section; with AStripColumns 0 no palette strip
  // and no fixed palette.
  TCvBaseBPEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, TModeSet AModes, int32_t AStripColumns,
                    int32_t AStripRows);
};

class TCvBP2EngineUI : public TCvBaseBPEngineUI {
public:
  TCvBP2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void GetG9BFormat(int32_t& ABits, int32_t& AColorType) const override;
};
class TCvBP4EngineUI : public TCvBaseBPEngineUI {
public:
  TCvBP4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void GetG9BFormat(int32_t& ABits, int32_t& AColorType) const override;
};
class TCvBP6EngineUI : public TCvBaseBPEngineUI {
public:
  TCvBP6EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void GetG9BFormat(int32_t& ABits, int32_t& AColorType) const override;
};
class TCvBD8EngineUI : public TCvBaseBPEngineUI {
public:
  TCvBD8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void GetG9BFormat(int32_t& ABits, int32_t& AColorType) const override;
};
class TCvBYKJEngineUI : public TCvBaseBPEngineUI {
public:
  TCvBYKJEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void GetG9BFormat(int32_t& ABits, int32_t& AColorType) const override;
};
class TCvBYUVEngineUI : public TCvBaseBPEngineUI {
public:
  TCvBYUVEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void GetG9BFormat(int32_t& ABits, int32_t& AColorType) const override;
};
class TCvBD16EngineUI : public TCvBaseBPEngineUI {
public:
  TCvBD16EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void GetG9BFormat(int32_t& ABits, int32_t& AColorType) const override;
};

// Files the panels under the V9990 writers.
void RegisterV9990DestEngineUIs();
