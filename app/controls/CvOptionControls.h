#pragma once
// The small controls every option panel is built from. Each can be linked
// to the destination component (ICvWantDest); text and number edits report a
// change only once the user paused typing or left the field; combo boxes
// enable or disable related controls by their selection; the track bar
// carries a number edit beside it so that every slider can also be typed.
#include "app/controls/CvDest.h"
#include "core/CvDestEngineOptions.h"
#include "shell/velShellFormEx.h"
#include "shell/velShellLabel.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// The link of one control to its destination: the control registers as the
// destination's client, and a destination freed first unlinks itself, so
// the control never reaches a freed one. Destroying the link unregisters.
class TCvDestLink {
public:
  explicit TCvDestLink(QObject* AControl) : FControl(AControl) {}
  ~TCvDestLink() { Link(nullptr); }
  TCvDestLink(const TCvDestLink&) = delete;
  TCvDestLink& operator=(const TCvDestLink&) = delete;

  // False when ADest is the linked one already.
  bool Link(TCvDest* ADest);
  TCvDest* Dest() const { return FDest.Get(); }

private:
  QObject* FControl;
  TCvPartnerLink<TCvDest> FDest;
};

// Declares the destination link of a control class: SetDest, Dest and the
// virtual DestChanged, called after each change of the link.
#define CV_WANT_DEST_MEMBERS                           \
public:                                                \
  void SetDest(TCvDest* ADest) override {              \
    if (FDestLink.Link(ADest)) DestChanged();          \
  }                                                    \
  TCvDest* Dest() const { return FDestLink.Dest(); }   \
  virtual void DestChanged() {}                        \
                                                       \
private:                                               \
  TCvDestLink FDestLink{this};                         \
                                                       \
public:

// A caption centred between two horizontal rules.
class TCvSeparator : public TLabel, public ICvWantDest {
  CV_WANT_DEST_MEMBERS
  explicit TCvSeparator(QWidget* AParent = nullptr);
  void AutoSizeToText() override;
  int32_t TextWidth() const { return FTextWidth; }

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  int32_t FTextWidth = 0;
};

class TCvLabel : public TLabel, public ICvWantDest {
  CV_WANT_DEST_MEMBERS
  explicit TCvLabel(QWidget* AParent = nullptr) : TLabel(AParent) {}
};

// An edit that reports a change (OnChange) once, when typing has paused for
// the change delay or when the focus leaves it, and only when the trimmed
// text differs from the one last reported.
class TCvEdit : public TvelShellEdit, public ICvWantDest {
  CV_WANT_DEST_MEMBERS
  explicit TCvEdit(QWidget* AParent = nullptr);

  // The pause after the last keystroke before a change is reported: 2000 ms
  // unless changed. The default applies to edits made afterwards.
  static int DefaultChangeDelay();
  static void SetDefaultChangeDelay(int AMilliseconds);
  int ChangeDelay() const { return FTimer.interval(); }
  void SetChangeDelay(int AMilliseconds) { FTimer.setInterval(AMilliseconds); }

  QString GetTrimmedText() const;
  void SetTrimmedText(const QString& AText);
  bool KeepLeadingBlanks() const { return FKeepLeadingBlanks; }
  void SetKeepLeadingBlanks(bool AValue) { FKeepLeadingBlanks = AValue; }
  // Reports a pending change at once.
  void FireChange();
  bool ChangePending() const { return FPending; }
  bool TimerActive() const { return FTimer.isActive(); }

  std::function<void()> OnChange;

protected:
  // Runs on every change of the text, typed or set.
  virtual void Change();
  virtual void DoExit();
  void MarkPending();
  void StopTimer() { FTimer.stop(); }
  void focusOutEvent(QFocusEvent* AEvent) override;

  bool FSuppress = false;

private:
  QTimer FTimer;
  bool FPending = false;
  QString FLastText;
  bool FKeepLeadingBlanks = false;
};

// A number edit: the text read as a decimal integer within a range.
class TCvIntEdit : public TCvEdit {
public:
  TCvIntEdit(QWidget* AParent, int32_t AMin, int32_t AMax);

  void Clamp(int32_t& AValue) const;
  int32_t GetValue() const;
  void SetValue(int32_t AValue);

  int32_t MinValue() const { return FMinValue; }
  void SetMinValue(int32_t AValue) { FMinValue = AValue; }
  int32_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(int32_t AValue) { FMaxValue = AValue; }
  int32_t DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(int32_t AValue) { FDefaultValue = AValue; }
  // Values not above it show as an empty field.
  int32_t EmptyBelow() const { return FEmptyBelow; }
  void SetEmptyBelow(int32_t AValue) { FEmptyBelow = AValue; }
  int32_t LastValue() const { return FLastValue; }

protected:
  void Change() override;
  void DoExit() override;

private:
  int32_t FMinValue;
  int32_t FMaxValue;
  int32_t FDefaultValue = 0;
  int32_t FEmptyBelow = -1;
  int32_t FLastValue = -1;
};

// One related control of a combo box: enabled while the combo's selection
// is ItemIndex (or, when Inverted, while it is not).
class TCvComboBoxRelatedInfo {
public:
  QComboBox* ComboBox = nullptr;
  int ItemIndex = -1;
  QPointer<QWidget> Control;
  bool Inverted = false;
};

// The related controls of a combo box, in the order of adding. A related
// control freed first drops its entry.
class TCvRelatedControls {
public:
  explicit TCvRelatedControls(QComboBox* AComboBox) : FComboBox(AComboBox) {}
  void AddRelated(int AItemIndex, QWidget* AControl, bool AInverted);
  void UpdateRelated(const TCvComboBoxRelatedInfo& AInfo) const;
  void UpdateAll() const;
  int Count() const { return FItems ? int(FItems->size()) : 0; }

private:
  void Remove(QWidget* AControl);
  QComboBox* FComboBox;
  std::unique_ptr<std::vector<std::unique_ptr<TCvComboBoxRelatedInfo>>> FItems;
};

// A combo box whose user changes (and Change calls by program) fire OnChange
// and then update the related controls. A selection set by program alone
// fires nothing.
class TCvComboBox : public TvelShellComboBox, public ICvWantDest {
  CV_WANT_DEST_MEMBERS
  explicit TCvComboBox(QWidget* AParent = nullptr);

  void AddRelated(int AItemIndex, QWidget* AControl, bool AInverted);
  void UpdateRelated(const TCvComboBoxRelatedInfo& AInfo) const { FRelated.UpdateRelated(AInfo); }
  int RelatedCount() const { return FRelated.Count(); }
  virtual void Change();

  std::function<void()> OnChange;

private:
  TCvRelatedControls FRelated{this};
};

class TCvComboBoxEx : public TvelShellComboBoxEx, public ICvWantDest {
  CV_WANT_DEST_MEMBERS
  explicit TCvComboBoxEx(QWidget* AParent = nullptr);

  void AddRelated(int AItemIndex, QWidget* AControl, bool AInverted);
  void UpdateRelated(const TCvComboBoxRelatedInfo& AInfo) const { FRelated.UpdateRelated(AInfo); }
  int RelatedCount() const { return FRelated.Count(); }
  virtual void Change();

  std::function<void()> OnChange;

private:
  TCvRelatedControls FRelated{this};
};

// Items carry pixel-aspect codes.
class TCvPixelAspectRatioComboBox : public TCvComboBox {
public:
  using TCvComboBox::TCvComboBox;
  void AddAspect(TCvPixelAspect AAspect);
  // The code of the selected item; "Internal error" when nothing is selected.
  TCvPixelAspect GetAspect() const;
  // Selects the item of AAspect; none when it is not listed.
  void SetAspect(TCvPixelAspect AAspect);
};

class TCvCheckBox : public QCheckBox, public ICvWantDest {
  CV_WANT_DEST_MEMBERS
  explicit TCvCheckBox(QWidget* AParent = nullptr) : QCheckBox(AParent) {}
};

class TCvButton : public QPushButton, public ICvWantDest {
  CV_WANT_DEST_MEMBERS
  explicit TCvButton(QWidget* AParent = nullptr) : QPushButton(AParent) {}
};

// A horizontal slider with a number edit beside it on the same parent; the
// two follow each other. The edit belongs to the bar.
class TCvTrackBar : public QSlider, public ICvWantDest {
  CV_WANT_DEST_MEMBERS
  TCvTrackBar(QWidget* AParent, int32_t ADefault);
  ~TCvTrackBar() override;

  TCvIntEdit* Edit() const { return FEdit; }
  int32_t Gap() const { return FGap; }
  void UpdateMetrics(const TvelShellUI& AUI);
  void ArrangeEdit();

protected:
  void changeEvent(QEvent* AEvent) override;
  void moveEvent(QMoveEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  void EditChange();
  void PositionChanged(int AValue);
  void RangeChanged(int AMin, int AMax);

  QPointer<TCvIntEdit> FEdit;
  int32_t FGap = 0;
  bool FUpdatingEdit = false;
  bool FUpdatingBar = false;
};
