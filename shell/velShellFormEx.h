#pragma once
// The direct base of every window: created on the right monitor, sized to
// its content, centred, fitted (and compacted) into the work area, and
// re-laid out when its screen's DPI changes; bounds collected during such a
// change reach the window at once. Also the library's edit and combo boxes.
#include "shell/velShellForm.h"

#include <QComboBox>
#include <QLineEdit>

#include <vector>

struct TvelShellDPIChangeRec {
  UINT DpiX = 0;
  UINT DpiY = 0;
  TRect Rect;
};

class TvelShellUIForm : public TvelShellBaseUIForm {
public:
  // Create and CreateNew: no owner or monitor window. CreateForWindow(W) is
  // (W, W); CreateForWindows(W, M) takes W, else M, as owner and M, else the
  // owner, as monitor window.
  explicit TvelShellUIForm(HWND AWnd = nullptr, HWND AMonitorWnd = nullptr);
  ~TvelShellUIForm() override;

  void AfterConstruction() override;
  bool IsUIReady() const override { return TvelShellBaseUIForm::IsUIReady() && FConstructed; }
  bool CanArrange() const override { return TvelShellBaseUIForm::CanArrange() && FDeferCount == 0; }

  virtual void AdjustCreateRect(TRect&) {}
  // Packed sizes, width in the low half; a half of 0 gives no value.
  virtual TSize GetMinimumSize() { return 0; }
  virtual TSize GetContentSize();

  void BeginDeferBounds();
  void EndDeferBounds();
  int32_t GetLayoutLeft() const;
  int32_t GetLayoutTop() const;
  int32_t GetLayoutWidth() const;
  int32_t GetLayoutHeight() const;
  void SetLayoutLeft(int32_t AValue);
  void SetLayoutTop(int32_t AValue);
  void SetLayoutWidth(int32_t AValue);
  void SetLayoutHeight(int32_t AValue);
  int32_t GetLayoutClientWidth() const;
  int32_t GetLayoutClientHeight() const;
  void SetLayoutClientWidth(int32_t AValue);
  void SetLayoutClientHeight(int32_t AValue);
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  void FitToMonitor();

  // A DPI change of the window's screen with the rectangle suggested for
  // it; changes arriving while one is handled are queued.
  void DpiChanged(UINT ADpiX, UINT ADpiY, const TRect& ASuggested);

  bool IsApplication() const { return FIsApplication; }
  bool PerMonitorV2() const { return FPerMonitorV2; }
  bool PlacementGiven() const { return FPlacementGiven; }
  HWND OwnerWnd() const { return FOwnerWnd; }
  HWND MonitorWnd() const { return FMonitorWnd; }
  bool AutoPosition() const { return FAutoPosition; }
  bool AutoFit() const { return FAutoFit; }
  bool Constructed() const { return FConstructed; }
  int32_t DeferCount() const { return FDeferCount; }
  // The sizeable border (the platform's bsSizeable).
  bool IsSizeable() const { return FSizeable; }
  void SetSizeable(bool AValue) { FSizeable = AValue; }

protected:
  void showEvent(QShowEvent* AEvent) override;

private:
  void HandleDpiChange(const TvelShellDPIChangeRec& AChange);
  void PlatformSetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  void DisplayChanged();

  bool FIsApplication = true;
  DPI_AWARENESS_CONTEXT FSavedDpiContext = nullptr;
  bool FPerMonitorV2 = false;
  bool FPlacementGiven = false;
  bool FDpiChangedInMove = false;
  bool FProcessingDpiChanges = false;
  std::vector<TvelShellDPIChangeRec> FDpiChanges;
  HWND FOwnerWnd = nullptr;
  HWND FMonitorWnd = nullptr;
  bool FAutoPosition = true;
  bool FAutoFit = true;
  bool FConstructed = false;
  bool FSizeable = true;
  int32_t FDeferCount = 0;
  int32_t FDeferLeft = 0;
  int32_t FDeferTop = 0;
  int32_t FDeferWidth = 0;
  int32_t FDeferHeight = 0;
  int32_t FNonClientDeltaX = 0;
  int32_t FNonClientDeltaY = 0;
};

// An edit whose height the window sets (SizeEdit).
class TvelShellEdit : public QLineEdit {
public:
  explicit TvelShellEdit(QWidget* AParent = nullptr) : QLineEdit(AParent) {}
};

// A combo box whose items are one text line ("qW") high and, when editable
// or when a descendant supplies its own item texts, drawn by itself.
class TvelShellComboBox : public QComboBox {
public:
  explicit TvelShellComboBox(QWidget* AParent = nullptr);
  virtual QString GetItemText(int AIndex) const { return itemText(AIndex); }
  // Item drawing: the text of GetItemText, two pixels in, one line,
  // vertically centred, "&" drawn as itself.
  void DrawItem(QPainter* APainter, int AIndex, const QRect& ARect, bool ASelected) const;
  int ItemHeight() const;
  // Whether the items are drawn by DrawItem.
  bool IsOwnerDrawn() const;
  // Call after setting the editable state (the platform's window style).
  void UpdateItemDrawing();

protected:
  // Descendants that override GetItemText say so here (C++ cannot compare a
  // class's method with its base's at run time).
  virtual bool OverridesGetItemText() const { return false; }
  void changeEvent(QEvent* AEvent) override;
};

// The combo box with images; items one text line high.
class TvelShellComboBoxEx : public QComboBox {
public:
  explicit TvelShellComboBoxEx(QWidget* AParent = nullptr);
  int ItemHeight() const;

protected:
  void changeEvent(QEvent* AEvent) override;
};
