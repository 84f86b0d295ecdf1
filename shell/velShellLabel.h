#pragma once
// The library's own label: a control that draws its caption itself, so that
// it can shorten it with an ellipsis, wrap words, size itself to its text
// and hand the focus to a control on its accelerator key.
#include "shell/velShellForm.h"

#include <QPointer>
#include <QWidget>

class QShortcut;

enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum class TEllipsisPosition : uint8_t { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

class TLabel : public QWidget {
public:
  explicit TLabel(QWidget* AParent = nullptr);

  // The text to draw; the caption here, other text in descendants.
  virtual QString GetLabelText() const { return FCaption; }
  virtual void AutoSizeToText();
  // Draws (or with DT_CALCRECT measures) the label's text into ARect;
  // APainter may be null when measuring.
  virtual void DrawCaption(QPainter* APainter, TRect& ARect, uint32_t AFlags);

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& AValue);
  QWidget* FocusControl() const { return FFocusControl; }
  void SetFocusControl(QWidget* AValue) { FFocusControl = AValue; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValue);
  int32_t GlowSize() const { return FGlowSize; }
  void SetGlowSize(int32_t AValue);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout AValue);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool AValue);
  bool ShowPrefix() const { return FShowPrefix; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValue);
  bool TransparentSet() const { return FTransparentSet; }
  TEllipsisPosition EllipsisPosition() const { return FEllipsisPosition; }
  void SetEllipsisPosition(TEllipsisPosition AValue);

protected:
  void ChooseTextRenderer();
  virtual void DrawPlainText(QPainter* APainter, const QString& AText, TRect& ARect, uint32_t AFlags);
  virtual void DrawStyledText(QPainter* APainter, const QString& AText, TRect& ARect, uint32_t AFlags);
  void paintEvent(QPaintEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;

private:
  void UpdateShortcut();
  void AccelPressed();

  QString FCaption;
  QPointer<QWidget> FFocusControl;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FAutoSize = true;
  void (TLabel::*FDrawTextProc)(QPainter*, const QString&, TRect&, uint32_t) = nullptr;
  int32_t FGlowSize = 0;
  TTextLayout FLayout = TTextLayout::tlTop;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  bool FShowPrefix = true;
  bool FTransparent = false;
  bool FTransparentSet = false;
  TEllipsisPosition FEllipsisPosition = TEllipsisPosition::epNone;
  QShortcut* FShortcut = nullptr;
};
