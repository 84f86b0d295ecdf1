#pragma once
// Layout metrics in dialog units of a window's message font, the text
// measuring and drawing they rest on, and the base form with its sizing and
// arranging cycle.
#include "shell/velShellFormUtils.h"
#include "shell/velShellThemes.h"

#include <QFont>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QEventLoop;
class QPainter;

// ---------------------------------------------------------------------------
// Text measuring and drawing

// The extent of one line of text in a font. Everything that sizes or wraps
// text goes through it, so that a test can put fixed measurements in place.
using TShellTextMeasure = SIZE (*)(const QFont& AFont, const QString& AText);
SIZE ShellTextExtent(const QFont& AFont, const QString& AText);
// A null measure restores the font metrics.
void SetShellTextMeasure(TShellTextMeasure AMeasure);

constexpr uint32_t DT_LEFT = 0x0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_EXPANDTABS = 0x40;
constexpr uint32_t DT_CALCRECT = 0x400;
constexpr uint32_t DT_NOPREFIX = 0x800;
constexpr uint32_t DT_PATH_ELLIPSIS = 0x4000;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;
constexpr uint32_t DT_WORD_ELLIPSIS = 0x40000;
constexpr uint32_t DT_HIDEPREFIX = 0x100000;

// The system's text drawing: lines split at line breaks, words wrapped at
// blanks with DT_WORDBREAK (a word wider than the rectangle keeps its line),
// "&" marking an accelerator unless DT_NOPREFIX, lines too wide shortened
// with "..." under an ellipsis flag. With DT_CALCRECT nothing is drawn and
// ARect's right and bottom edges bound the text; APainter may then be null.
void ShellDrawText(QPainter* APainter, const QFont& AFont, const QString& AText, TRect& ARect, uint32_t AFlags);

// ---------------------------------------------------------------------------
// Layout metrics

void MeasureFontUnits(const QFont& AFont, int32_t& AUnitX, int32_t& AUnitY, double& ACharWidth, double& ACharHeight);

class TvelShellUI;
using TvelButtonArray = std::vector<QWidget*>;
// A class reference of the UI object: its virtual constructor.
using TvelShellUIClass = std::unique_ptr<TvelShellUI> (*)(HWND AWnd, UINT ADpiX, UINT ADpiY);

class TvelShellUI {
public:
  virtual ~TvelShellUI() = default;
  // Constructs, then measures the font for the DPI (the after-construction step).
  static std::unique_ptr<TvelShellUI> Create(HWND AWnd, UINT ADpiX, UINT ADpiY);

  // The message font of the system for DpiY; nothing when the system
  // metrics cannot be read.
  virtual std::optional<QFont> CreateFont();
  virtual void UpdateFont();

  bool SetDpi(HWND AWnd, UINT ADpi);
  bool SetDpiXY(HWND AWnd, UINT ADpiX, UINT ADpiY);
  void FontChanged();
  void CalcMetrics();
  bool Compact();
  int32_t CharsToWidth(int32_t ACount) const;
  int32_t LinesToHeight(int32_t ACount) const;
  QFont CreateFixedFont() const;
  std::optional<QFont> CreateThemeFont(HTHEME ATheme, bool AForDpi, HDC ADC, int APart, int AState, int AProp) const;
  void AssignThemeFont(HTHEME ATheme, bool AForDpi, HDC ADC, int APart, int AState, int AProp, QFont& AFont) const;

  void SizeButton(QWidget* AControl) const;
  int32_t SizeButtons(const TvelButtonArray& AButtons) const;
  int32_t SizeButtonList(const QList<QWidget*>& AList) const;
  void SizeButtonPair(QWidget* A, QWidget* B) const;
  void SizeButtonTriple(QWidget* A, QWidget* B, QWidget* C) const;
  void SizeCheckControl(QWidget* AControl, int APart, int AState) const;
  void SizeCheckBox(QWidget* AControl) const { SizeCheckControl(AControl, 3, 5); }
  void SizeEdit(QWidget* AControl) const;
  static void AlignClientTop(QWidget* AControl, QWidget* AReference);
  static void CenterLabel(QWidget* ALabel, QWidget* AControl);
  void SetLineHeight(QWidget* AControl) const;
  static void CenterVertically(QWidget* AAnchor, QWidget* AControl);

  // The font; every change of it runs FontChanged. Height is the font's
  // negative character height in pixels.
  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& AFont);
  int32_t FontHeight() const;
  void SetFontHeight(int32_t AHeight);

  UINT DpiX() const { return FDpiX; }
  UINT DpiY() const { return FDpiY; }
  int32_t BaseUnitX() const { return FBaseUnitX; }
  int32_t BaseUnitY() const { return FBaseUnitY; }
  double CharWidth() const { return FCharWidth; }
  double CharHeight() const { return FCharHeight; }
  int32_t CompactCount() const { return FCompactCount; }
  int32_t MarginX() const { return FMetrics[0]; }
  int32_t MarginY() const { return FMetrics[1]; }
  int32_t InsetTop() const { return FMetrics[2]; }
  int32_t InsetSideX() const { return FMetrics[3]; }
  int32_t InsetBottom() const { return FMetrics[4]; }
  int32_t LabelGapX() const { return FMetrics[5]; }
  int32_t LabelGapY() const { return FMetrics[6]; }
  int32_t RelatedGapX() const { return FMetrics[7]; }
  int32_t RelatedGapY() const { return FMetrics[8]; }
  int32_t UnrelatedGapX() const { return FMetrics[9]; }
  int32_t UnrelatedGapY() const { return FMetrics[10]; }
  int32_t ButtonGapX() const { return FMetrics[11]; }
  int32_t ButtonGapY() const { return FMetrics[12]; }
  int32_t MinMetric() const { return FMinMetric; }

protected:
  TvelShellUI(HWND AWnd, UINT ADpiX, UINT ADpiY);

private:
  UINT FDpiX = 96;
  UINT FDpiY = 96;
  QFont FFont;
  int32_t FBaseUnitX = 0;
  int32_t FBaseUnitY = 0;
  double FCharWidth = 0;
  double FCharHeight = 0;
  int32_t FCompactCount = 0;
  int32_t FMetrics[13] = {};
  int32_t FMinMetric = 0;
};

// ---------------------------------------------------------------------------
// Errors in event handlers

// Shows the exception being handled in the shell's exception message box
// over AWnd; to be called from a catch block of a Qt slot or event handler,
// from which nothing may escape. Never raises.
void ShellShowCurrentException(HWND AWnd) noexcept;

// Runs ABody; an exception it raises is shown and ends it.
template <class TBody>
void ShellGuardedCall(HWND AWnd, TBody&& ABody) noexcept {
  try {
    ABody();
  } catch (...) {
    ShellShowCurrentException(AWnd);
  }
}

// ---------------------------------------------------------------------------
// Base form

// Windows are made through a factory: construction, then the
// after-construction step, which calls virtual operations.
template <class T, class... TArgs>
std::unique_ptr<T> ShellCreateForm(TArgs&&... AArgs) {
  std::unique_ptr<T> form(new T(std::forward<TArgs>(AArgs)...));
  form->AfterConstruction();
  return form;
}

class TvelShellBaseUIForm : public QWidget {
public:
  explicit TvelShellBaseUIForm(QWidget* AParent = nullptr);
  ~TvelShellBaseUIForm() override;

  virtual void AfterConstruction();

  virtual TvelShellUIClass GetUIClass() const;
  virtual void ChangeDpi(UINT ADpiX, UINT ADpiY);
  virtual void UpdateSizes() {}
  virtual void ArrangeControls() {}
  virtual void OpenThemes() {}
  virtual void CloseThemes();
  virtual bool IsUIReady() const { return FReady; }
  virtual bool CanArrange() const { return !FArranging && IsUIReady(); }

  TvelShellUI* GetUI();
  void RefreshUI() { ChangeDpi(0, 0); }
  void ApplyUI();

  // The modal loop: shows the form modally until a modal result is set or
  // the form is closed (which gives 2, Cancel); returns the modal result.
  int ShowModal();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int AValue);

protected:
  void resizeEvent(QResizeEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  HTHEME FTheme = nullptr;

private:
  std::unique_ptr<TvelShellActivationContext> FActivationContext;
  bool FReady = false;
  bool FArranging = false;
  std::unique_ptr<TvelShellUI> FUI;
  int FModalResult = 0;
  QEventLoop* FModalLoop = nullptr;
};
