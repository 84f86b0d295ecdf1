#include "app/controls/CvDestEngineUI.h"

#include <QColorDialog>

#include <algorithm>

#include "app/controls/CvControls.h"
#include "app/controls/CvPaletteLibrary.h"
#include "core/CvRound.h"
#include "shell/velShellForm.h"

// ---------------------------------------------------------------------------
// Panels

TCvPanel::TCvPanel(QWidget* AParent) : QWidget(AParent) { setAutoFillBackground(true); }

void TCvDestEngineUI::UpdateMetrics(const TvelShellUI&) {}

void TCvDestEngineUI::ArrangeControls(const TvelShellUI&, int32_t&) {}

// ---------------------------------------------------------------------------
// Dialogs

namespace {
class TCvQtDialogService : public ICvDialogService {
public:
  bool SelectColor(QWidget* AOwner, const QColor& AInitial, QColor& AColor) override {
    const QColor chosen = QColorDialog::getColor(AInitial, AOwner ? AOwner->window() : nullptr);
    if (!chosen.isValid()) return false;
    AColor = chosen;
    return true;
  }
};

ICvDialogService* GDialogService = nullptr;
}  // namespace

ICvDialogService& DialogService() {
  static TCvQtDialogService LQtService;
  return GDialogService ? *GDialogService : LQtService;
}

void SetDialogService(ICvDialogService* AService) { GDialogService = AService; }

// ---------------------------------------------------------------------------
// TCvSourceDestUI

TCvSourceDestUI::TCvSourceDestUI(QWidget* AParent) : TCvDestEngineUI(AParent) {}

TCvSourceDestUI::~TCvSourceDestUI() {
  if (TCvSource* source = FSource.Get()) source->RemoveClient(this);
  if (TCvDest* dest = FDest.Get()) dest->RemoveClient(this);
}

void TCvSourceDestUI::AfterConstruction() {
  if (FUpdateCount > 0) --FUpdateCount;
}

void TCvSourceDestUI::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) Changed();
}

int32_t TCvSourceDestUI::GetLabelWidth() const {
  int32_t width = 0;
  for (const QWidget* label : FLabels) width = std::max(width, int32_t(label->width()));
  return width;
}

void TCvSourceDestUI::SetSource(TCvSource* ASource) {
  if (ASource == FSource.Get()) return;
  if (TCvSource* old = FSource.Get()) old->RemoveClient(this);
  FSource.Set(ASource, nullptr);
  if (ASource) ASource->AddClient(this);
}

void TCvSourceDestUI::SetDest(TCvDest* ADest) {
  if (ADest == FDest.Get()) return;
  if (TCvDest* old = FDest.Get()) old->RemoveClient(this);
  FDest.Set(ADest, [this] { DestChanged(); });
  if (ADest) ADest->AddClient(this);
  DestChanged();
}

void TCvSourceDestUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  FLabelColumn = AUI.MarginX() + GetLabelWidth() + AUI.LabelGapY();
  ATop = 0;
}

void TCvSourceDestUI::Guarded(const std::function<void()>& AHandler) {
  ShellGuardedCall(this, [&] { AHandler(); });
}

// ---------------------------------------------------------------------------
// TCvDestEngineUIEx

std::function<void(TCvDestEngineUIEx&, TCvPalette256&, int32_t)> TCvDestEngineUIEx::EditPaletteHook;

TCvDestEngineUIEx::TCvDestEngineUIEx(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSourceDestUI(AOwner), FOptions(AOptions) {}

TCvDestEngineUIEx::~TCvDestEngineUIEx() {
  if (TCvPaletteList* library = PaletteLibrary()) library->PurgeAuto();
}

void TCvDestEngineUIEx::Changed() {
  if (UpdateCount() > 0 || !FOptions) return;
  FOptions->BeginUpdate();
  try {
    ReadControls();
  } catch (...) {
    FOptions->EndUpdate();
    throw;
  }
  FOptions->EndUpdate();
  UpdateEnabling();
  UpdateControls();
  if (FOptions->Modified()) UpdateDest();
}

void TCvDestEngineUIEx::ReadControls() {
  TCvDestEngineOptions& o = *FOptions;
  if (WidthEdit) {
    o.SetWidth(WidthEdit->GetValue());
    WidthEdit->SetValue(o.GetWidth());
  }
  if (HeightEdit) {
    o.SetHeight(HeightEdit->GetValue());
    HeightEdit->SetValue(o.GetHeight());
  }
  if (LockCheckBox) o.SetLockSize(LockCheckBox->isChecked());
  if (PositionCombo) o.SetPosition(static_cast<TCvPositionMode>(std::clamp(PositionCombo->currentIndex(), 0, 3)));
  if (AspectCombo) o.SetPixelAspectIndex(AspectCombo->GetAspect());
  if (FillColorBox) o.SetFillColor(int32_t(FillColorBox->Color().rgb() & 0xFFFFFF));
  if (FillAsBorderCheckBox) o.SetFillAsBorder(FillAsBorderCheckBox->isChecked());
  // The palette section reads here, between the position group and the
  // calculation choice.
  if (CalculationCombo) o.SetLinearCalculation(CalculationCombo->currentIndex() == 1);
}

void TCvDestEngineUIEx::UpdateDest() {
  TCvDest* dest = Dest();
  if (!dest) return;
  dest->DropOutdatedResized();
  dest->Update(false);
}

void TCvDestEngineUIEx::PaletteControlChange() { Changed(); }

void TCvDestEngineUIEx::UpdateEnabling() {}

void TCvDestEngineUIEx::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  if (APalette.Count() <= 0) return;
  if (EditPaletteHook) EditPaletteHook(*this, APalette, AColumns);
}

void TCvDestEngineUIEx::PassDestToControls() {
  std::function<void(QWidget*)> pass = [&](QWidget* AParent) {
    for (QObject* child : AParent->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (!widget) continue;
      if (auto* want = dynamic_cast<ICvWantDest*>(widget)) want->SetDest(Dest());
      pass(widget);
    }
  };
  pass(this);
}

void TCvDestEngineUIEx::UpdateMetrics(const TvelShellUI& AUI) {
  const auto chars = [&](int32_t ACount) { return AUI.CharsToWidth(ACount); };
  for (TCvIntEdit* edit : {WidthEdit, HeightEdit}) {
    if (!edit) continue;
    AUI.SizeEdit(edit);
    edit->resize(chars(6), edit->height());
  }
  for (TCvButton* button : {NativeDimensionButton, FillColorButton})
    if (button) AUI.SizeButton(button);
  for (TCvCheckBox* box : {LockCheckBox, FillAsBorderCheckBox})
    if (box) AUI.SizeCheckBox(box);
  for (QWidget* combo : std::initializer_list<QWidget*>{PositionCombo, AspectCombo, CalculationCombo})
    if (combo) combo->resize(chars(25), combo->sizeHint().height());
  if (FillColorBox) {
    const int32_t side = FillColorButton ? FillColorButton->height() : AUI.LinesToHeight(1);
    FillColorBox->resize(side, side);
  }
  for (TCvLabel* label : {DimensionLabel, TimesLabel, PositionLabel, AspectLabel, FillColorLabel, CalculationLabel})
    if (label) label->AutoSizeToText();
}

void TCvDestEngineUIEx::RegionChanged(const TBitmap32* ARegion, const TCvPalette256*, const TCvPalette256*) {
  if (ARegion) SetSourceSize(ARegion->Width(), ARegion->Height());
}

void TCvDestEngineUIEx::RegionTextsChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                                           const TCvPalette256* AUsedPalette, const std::string& AAuthor,
                                           const std::string& AComment) {
  RegionChanged(ARegion, AFilePalette, AUsedPalette);
  if (FOptions) {
    FOptions->SetAuthor(AAuthor);
    FOptions->SetComment(AComment);
  }
}

// ---------------------------------------------------------------------------
// Size and position

std::set<TCvPixelAspect> OfferedPixelAspects(std::set<TCvPixelAspect> AAspects, TCvPixelAspect ACurrent) {
  if (AAspects.empty()) {
    int32_t simple = -1;
    switch (int32_t(ACurrent)) {
      case 0: case 2: simple = 1; break;
      case 5: case 10: case 13: simple = 9; break;
      case 45: case 50: case 53: simple = 49; break;
      case 57: case 59: case 62: simple = 58; break;
      default: break;
    }
    if (simple >= 0) AAspects.insert(static_cast<TCvPixelAspect>(simple));
  }
  AAspects.insert(TCvPixelAspect::pa1x1);
  AAspects.insert(ACurrent);
  return AAspects;
}

std::pair<int32_t, int32_t> SourceSizeForAspect(int32_t AWidth, int32_t AHeight, uint64_t APixelAspect,
                                                uint64_t AMinSize, uint64_t AMaxSize) {
  const int32_t x = std::max(CvPairLow(APixelAspect), 1);
  const int32_t y = std::max(CvPairHigh(APixelAspect), 1);
  const double m = std::max(x, y);
  int32_t w = CvRound(double(AWidth) * x / m);
  int32_t h = CvRound(double(AHeight) * y / m);
  const int32_t maxW = CvPairLow(AMaxSize), maxH = CvPairHigh(AMaxSize);
  if (w > maxW || h > maxH) {
    const uint64_t fitted = FitInside(w, h, maxW, maxH);
    w = CvPairLow(fitted);
    h = CvPairHigh(fitted);
  }
  w = std::max(w, CvPairLow(AMinSize));
  h = std::max(h, CvPairHigh(AMinSize));
  return {w, h};
}

void TCvDestEngineUIEx::CreateDimensionControls(bool AWithNativeButton) {
  const auto makeEdit = [this](int32_t AValue, int32_t AMin, int32_t AMax) {
    auto* edit = new TCvIntEdit(this, 1, 2048);
    edit->SetMinValue(AMin);
    edit->SetMaxValue(AMax);
    edit->SetDefaultValue(AValue);
    edit->SetValue(AValue);
    edit->OnChange = [this] { Guarded([this] { Changed(); }); };
    return edit;
  };
  const uint64_t minSize = FOptions->GetMinSize(), maxSize = FOptions->GetMaxSize();
  WidthEdit = makeEdit(FOptions->GetWidth(), CvPairLow(minSize), CvPairLow(maxSize));
  HeightEdit = makeEdit(FOptions->GetHeight(), CvPairHigh(minSize), CvPairHigh(maxSize));
  DimensionLabel = new TCvLabel(this);
  DimensionLabel->SetCaption(QStringLiteral("&Dimension:"));
  DimensionLabel->SetFocusControl(WidthEdit);
  TimesLabel = new TCvLabel(this);
  TimesLabel->SetCaption(QStringLiteral(" x "));
  if (AWithNativeButton) {
    NativeDimensionButton = new TCvButton(this);
    NativeDimensionButton->setText(QStringLiteral("&Native dimension"));
    connect(NativeDimensionButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { NativeDimensionClick(); }); });
  }
  LockCheckBox = new TCvCheckBox(this);
  LockCheckBox->setText(QStringLiteral("Lock"));
  connect(LockCheckBox, &QCheckBox::clicked, this, [this] { Guarded([this] { Changed(); }); });
}

void TCvDestEngineUIEx::CreatePositionControls(std::set<TCvPixelAspect> AAspects, bool AWithBorder) {
  PositionCombo = new TCvComboBox(this);
  for (const char* item : {"Fit source in result", "Fit result in source", "Stretched", "Centred"})
    PositionCombo->addItem(QString::fromUtf8(item));
  PositionCombo->setCurrentIndex(int(FOptions->Position()));
  PositionCombo->OnChange = [this] { Guarded([this] { Changed(); }); };
  PositionLabel = new TCvLabel(this);
  PositionLabel->SetCaption(QStringLiteral("P&osition:"));
  PositionLabel->SetFocusControl(PositionCombo);
  AddLabel(PositionLabel);

  const std::set<TCvPixelAspect> offered = OfferedPixelAspects(std::move(AAspects), FOptions->PixelAspect());
  if (offered.size() > 1) {
    AspectCombo = new TCvPixelAspectRatioComboBox(this);
    for (TCvPixelAspect aspect : offered) AspectCombo->AddAspect(aspect);
    AspectCombo->SetAspect(FOptions->PixelAspect());
    AspectCombo->OnChange = [this] { Guarded([this] { Changed(); }); };
    AspectLabel = new TCvLabel(this);
    AspectLabel->SetCaption(QStringLiteral("Pixel aspect &ratio:"));
    AspectLabel->SetFocusControl(AspectCombo);
    AddLabel(AspectLabel);
  }

  FillColorBox = new TCvColorBox(this);
  FillColorBox->SetColor(QColor::fromRgb(QRgb(uint32_t(FOptions->FillColor()) & 0xFFFFFF)));
  FillColorButton = new TCvButton(this);
  FillColorButton->setText(QStringLiteral("Select..."));
  connect(FillColorButton, &QPushButton::clicked, this, [this] { Guarded([this] { SelectFillColorClick(); }); });
  FillColorLabel = new TCvLabel(this);
  FillColorLabel->SetCaption(QStringLiteral("&Fill color:"));
  FillColorLabel->SetFocusControl(FillColorButton);
  AddLabel(FillColorLabel);
  if (AWithBorder) {
    FillAsBorderCheckBox = new TCvCheckBox(this);
    FillAsBorderCheckBox->setText(QStringLiteral("Use fill color as border color"));
    FillAsBorderCheckBox->setChecked(FOptions->FillAsBorder());
    connect(FillAsBorderCheckBox, &QCheckBox::clicked, this, [this] { Guarded([this] { FillAsBorderClick(); }); });
  }
}

void TCvDestEngineUIEx::SetSourceSize(int32_t AWidth, int32_t AHeight) {
  if (LockCheckBox && LockCheckBox->isChecked()) return;
  BeginUpdate();
  try {
    if (WidthEdit && HeightEdit) {
      const auto [w, h] =
          SourceSizeForAspect(AWidth, AHeight, FOptions->GetPixelAspect(), FOptions->GetMinSize(), FOptions->GetMaxSize());
      WidthEdit->SetDefaultValue(w);
      WidthEdit->SetValue(w);
      HeightEdit->SetDefaultValue(h);
      HeightEdit->SetValue(h);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCvDestEngineUIEx::NativeDimensionClick() {
  const TBitmap32* picture = Source() ? Source()->Picture() : nullptr;
  if (FShowsNativeDimension && picture) {
    if (WidthEdit) WidthEdit->SetValue(picture->Width());
    if (HeightEdit) HeightEdit->SetValue(picture->Height());
    if (AspectCombo) AspectCombo->SetAspect(TCvPixelAspect::pa1x1);
    FShowsNativeDimension = false;
    if (NativeDimensionButton) NativeDimensionButton->setText(QStringLiteral("&Native dimension"));
  } else {
    const uint64_t size = FOptions->GetDefaultSize();
    if (WidthEdit) WidthEdit->SetValue(CvPairLow(size));
    if (HeightEdit) HeightEdit->SetValue(CvPairHigh(size));
    if (AspectCombo) AspectCombo->SetAspect(FOptions->NativePixelAspect());
    if (picture) {
      FShowsNativeDimension = true;
      if (NativeDimensionButton) NativeDimensionButton->setText(QStringLiteral("&Image dimension"));
    }
  }
  Changed();
}

void TCvDestEngineUIEx::SelectFillColorClick() {
  if (!FillColorBox) return;
  QColor chosen;
  if (!DialogService().SelectColor(this, FillColorBox->Color(), chosen)) return;
  FillColorBox->SetColor(chosen);
  if (TCvDest* dest = Dest()) dest->SetFillColor(int32_t(chosen.rgb() & 0xFFFFFF));
  Changed();
}

void TCvDestEngineUIEx::FillAsBorderClick() {
  if (FSyncingControls) return;
  // The palette usage follows the box once the palette section exists.
  PaletteControlChange();
}

void TCvDestEngineUIEx::ArrangeDimensionControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (!WidthEdit) return;
  const int32_t editHeight = WidthEdit->height();
  int32_t rowHeight = editHeight;
  int32_t editTop = ATop;
  if (NativeDimensionButton) {
    rowHeight = std::max(editHeight, int32_t(NativeDimensionButton->height()));
    editTop = ATop + (rowHeight - editHeight) / 2;
    NativeDimensionButton->move(NativeDimensionButton->x(), ATop + (rowHeight - NativeDimensionButton->height()) / 2);
  }
  WidthEdit->move(LabelColumn(), editTop);
  TimesLabel->move(WidthEdit->x() + WidthEdit->width(), editTop);
  HeightEdit->move(TimesLabel->x() + TimesLabel->width(), editTop);
  DimensionLabel->move(AUI.MarginX(), editTop);
  TvelShellUI::AlignClientTop(DimensionLabel, WidthEdit);
  TvelShellUI::AlignClientTop(TimesLabel, WidthEdit);
  QWidget* left = HeightEdit;
  if (NativeDimensionButton) {
    NativeDimensionButton->move(HeightEdit->x() + HeightEdit->width() + AUI.UnrelatedGapX(), NativeDimensionButton->y());
    left = NativeDimensionButton;
  }
  LockCheckBox->move(left->x() + left->width() + AUI.UnrelatedGapX(), editTop);
  TvelShellUI::CenterVertically(WidthEdit, LockCheckBox);
  ATop += rowHeight + AUI.UnrelatedGapY();
}

void TCvDestEngineUIEx::ArrangePositionControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (!PositionCombo) return;
  const auto comboRow = [&](QWidget* ALabel, QWidget* ACombo) {
    ACombo->move(LabelColumn(), ATop);
    ALabel->move(AUI.MarginX(), ATop);
    TvelShellUI::CenterLabel(ALabel, ACombo);
    ATop += ACombo->height() + AUI.UnrelatedGapY();
  };
  comboRow(PositionLabel, PositionCombo);
  if (AspectCombo) comboRow(AspectLabel, AspectCombo);
  FillColorBox->move(LabelColumn(), ATop);
  FillColorButton->move(FillColorBox->x() + FillColorBox->width() + AUI.RelatedGapX(), ATop);
  FillColorLabel->move(AUI.MarginX(), ATop);
  TvelShellUI::CenterVertically(FillColorButton, FillColorLabel);
  if (FillAsBorderCheckBox) {
    FillAsBorderCheckBox->move(FillColorButton->x() + FillColorButton->width() + AUI.UnrelatedGapX(), ATop);
    TvelShellUI::CenterVertically(FillColorButton, FillAsBorderCheckBox);
  }
  ATop += FillColorButton->height() + AUI.UnrelatedGapY();
}
