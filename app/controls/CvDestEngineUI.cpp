/*
 * Builds, reads and lays out the option panel that edits a destination engine's options for the
 * main window's result side. Each Create* call makes a group of controls whose change handlers run
 * through Guarded and end in Changed or PaletteControlChange. Changed copies every existing
 * control into the options, refreshes enabling and display, and, when the options report a
 * modification, has the linked TCvDest drop outdated resized pictures and convert again.
 * UpdateMetrics has to size the controls before ArrangeControls and the Arrange* calls place them
 * top-down, because each row advances ATop and the label column depends on the widest registered
 * label. The panel also listens to the source, so a new region resets the suggested dimension and
 * the author and comment texts.
 */
#include "app/controls/CvDestEngineUI.h"

#include <QPlainTextEdit>

#include <algorithm>

#include "app/controls/CvControls.h"
#include "app/controls/CvPaletteLibrary.h"
#include "core/CvRound.h"
#include "shell/velShellForm.h"

// ---------------------------------------------------------------------------
// Panels

TCvPanel::TCvPanel(QWidget* AParent) : QWidget(AParent) { setAutoFillBackground(true); }

// The base panel has no controls, so it has nothing to size.
void TCvDestEngineUI::UpdateMetrics(const TvelShellUI&) {}

// Nothing to place in the base panel, and ATop is left unchanged.
void TCvDestEngineUI::ArrangeControls(const TvelShellUI&, int32_t&) {}

// ---------------------------------------------------------------------------
// TCvSourceDestUI

TCvSourceDestUI::TCvSourceDestUI(QWidget* AParent) : TCvDestEngineUI(AParent) {}

// Unregisters from both partners so that neither one keeps calling into this panel after it is
// gone.
TCvSourceDestUI::~TCvSourceDestUI() {
  if (TCvSource* source = FSource.Get()) source->RemoveClient(this);
  if (TCvDest* dest = FDest.Get()) dest->RemoveClient(this);
}

// Lowers the update count by one but never below zero. While the count stays above zero, EndUpdate
// skips Changed, so filling controls before this point does not write back into the options.
void TCvSourceDestUI::AfterConstruction() {
  if (FUpdateCount > 0) --FUpdateCount;
}

// Unbalanced calls at a count of zero are ignored. Only the step from one to zero calls Changed,
// so a batch of control updates between BeginUpdate and EndUpdate ends in a single Changed.
void TCvSourceDestUI::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) Changed();
}

// Width of the widest label registered through AddLabel, or 0 when none is registered.
// ArrangeControls uses it to set the column where the controls start.
int32_t TCvSourceDestUI::GetLabelWidth() const {
  int32_t width = 0;
  for (const QWidget* label : FLabels) width = std::max(width, int32_t(label->width()));
  return width;
}

// Setting the same source again does nothing. The old source stops calling this panel before the
// new one starts, so the panel is never a client of two sources.
void TCvSourceDestUI::SetSource(TCvSource* ASource) {
  if (ASource == FSource.Get()) return;
  if (TCvSource* old = FSource.Get()) old->RemoveClient(this);
  FSource.Set(ASource, nullptr);
  if (ASource) ASource->AddClient(this);
}

// DestChanged is handed to the link and also called directly once the new destination is
// registered. Per TCvDest::AddClient, registering sends the current resized picture and result
// right away.
void TCvSourceDestUI::SetDest(TCvDest* ADest) {
  if (ADest == FDest.Get()) return;
  if (TCvDest* old = FDest.Get()) old->RemoveClient(this);
  FDest.Set(ADest, [this] { DestChanged(); });
  if (ADest) ADest->AddClient(this);
  DestChanged();
}

// The control column starts right of the widest label. For example, a margin of 8, a widest label
// of 60 and a gap of 4 give a column at 72. Rows are then stacked from ATop 0.
void TCvSourceDestUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  FLabelColumn = AUI.MarginX() + GetLabelWidth() + AUI.LabelGapY();
  ATop = 0;
}

// Every control handler below passes through this wrapper, so ShellGuardedCall always runs them
// with the panel as context.
void TCvSourceDestUI::Guarded(const std::function<void()>& AHandler) {
  ShellGuardedCall(this, [&] { AHandler(); });
}

// ---------------------------------------------------------------------------
// TCvDestEngineUIEx

std::function<void(TCvDestEngineUIEx&, TCvPalette256&, int32_t)> TCvDestEngineUIEx::EditPaletteHook;

// FOptions can be null, and Changed then does nothing.
TCvDestEngineUIEx::TCvDestEngineUIEx(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSourceDestUI(AOwner), FOptions(AOptions) {}

TCvDestEngineUIEx::~TCvDestEngineUIEx() {
  // When a palette library exists, it is asked to PurgeAuto as the panel goes away.
  if (TCvPaletteList* library = PaletteLibrary()) library->PurgeAuto();
}

void TCvDestEngineUIEx::Changed() {
  // Nothing is read while an update batch is open or when there are no options. The batch's
  // EndUpdate calls Changed once at the end instead.
  if (UpdateCount() > 0 || !FOptions) return;
  // The many setters in ReadControls run inside one options update. If a setter throws, EndUpdate
  // still runs before the exception is passed on, so the options' own update count stays balanced.
  FOptions->BeginUpdate();
  try {
    ReadControls();
  } catch (...) {
    FOptions->EndUpdate();
    throw;
  }
  FOptions->EndUpdate();
  // The fixed palette list filters by fill colour, border use and palette usage. Those filters are
  // set first, then the list is refilled from the full palette the options just rebuilt, and the
  // list's choice is written back as the fixed palette.
  if (FixedPaletteCombo) {
    // The list's filters may look at these; the refill follows the full
    // palette the options just rebuilt.
    FixedPaletteCombo->FillColor = FOptions->GetFillStdRGB();
    FixedPaletteCombo->FillAsBorder = FOptions->FillAsBorder();
    FixedPaletteCombo->PaletteUsage = FOptions->PaletteUsage();
    FixedPaletteCombo->SetFullPalette(FOptions->GetFullPalette());
    FOptions->SetFixedPalette(FixedPaletteCombo->GetPalette());
  }
  UpdateEnabling();
  UpdateControls();
  // A Changed that alters no option leaves the result alone, so only a real edit starts a new
  // resize or conversion.
  if (FOptions->Modified()) UpdateDest();
}

// Only controls this engine's panel created are non-null, so each engine writes just its own
// subset of options. Every other option keeps its value.
void TCvDestEngineUIEx::ReadControls() {
  TCvDestEngineOptions& o = *FOptions;
  if (WidthEdit) {
    o.SetWidth(WidthEdit->GetValue());
    // The edit is set back to the value the options accepted, so a width the options adjust is
    // shown as they hold it.
    WidthEdit->SetValue(o.GetWidth());
  }
  if (HeightEdit) {
    o.SetHeight(HeightEdit->GetValue());
    HeightEdit->SetValue(o.GetHeight());
  }
  if (LockCheckBox) o.SetLockSize(LockCheckBox->isChecked());
  // The combo index is cast straight to TCvPositionMode, so the items must follow the enum's
  // order. A missing selection (-1) becomes 0.
  if (PositionCombo) o.SetPosition(static_cast<TCvPositionMode>(std::clamp(PositionCombo->currentIndex(), 0, 3)));
  if (AspectCombo) o.SetPixelAspectIndex(AspectCombo->GetAspect());
  // The colour's alpha byte is masked off to leave $RRGGBB.
  if (FillColorBox) o.SetFillColor(int32_t(FillColorBox->Color().rgb() & 0xFFFFFF));
  if (FillAsBorderCheckBox) o.SetFillAsBorder(FillAsBorderCheckBox->isChecked());
  // When several palette-type controls exist, the last one written wins, so PaletteCombo takes
  // priority over the two custom combos.
  if (CustomPaletteCombo) o.SetPaletteType(CustomPaletteCombo->GetPaletteType());
  if (CustomPaletteComboEx) o.SetPaletteType(CustomPaletteComboEx->GetPaletteType());
  if (PaletteIndexCombo) o.SetPaletteIndex(PaletteIndexCombo->currentIndex());
  if (BorderColorCombo) o.SetBorderColorIndex(BorderColorCombo->currentIndex());
  if (PaletteCombo) {
    o.SetPalette(PaletteCombo->GetPalette());
    o.SetPaletteType(PaletteCombo->GetPaletteType());
  }
  // A combo with no selection (-1) leaves the option unchanged rather than writing an undefined
  // value.
  if (UsageCombo && UsageCombo->currentIndex() >= 0) o.SetPaletteUsage(UsageCombo->GetUsage());
  if (ModeCombo && ModeCombo->currentIndex() >= 0) o.SetPaletteMode(ModeCombo->GetMode());
  if (MaxColorCountEdit) o.SetMaxColorCount(MaxColorCountEdit->GetValue());
  if (PlaneCountTrackBar) o.SetPlaneCount(PlaneCountTrackBar->value());
  if (EhbCheckBox) o.SetEHB(EhbCheckBox->isChecked());
  if (Ham6CheckBox) o.SetHAM6(Ham6CheckBox->isChecked());
  if (Ham8CheckBox) o.SetHAM8(Ham8CheckBox->isChecked());
  if (KeepWholePaletteCheckBox) o.SetKeepWholePalette(KeepWholePaletteCheckBox->isChecked());
  if (GrayPaletteCheckBox) o.SetGrayPalette(GrayPaletteCheckBox->isChecked());
  if (OriginalColorsCheckBox) o.SetOnlyOriginalColors(OriginalColorsCheckBox->isChecked());
  // Item 1 of the calculation combo means linear calculation; every other index means non-linear.
  if (CalculationCombo) o.SetLinearCalculation(CalculationCombo->currentIndex() == 1);
  // The enum comes from the item's data, not its index, because the force-bright item is optional.
  // Without it, "Bright only" sits at index 2 but still carries cuBrightOnly.
  if (ColorUsageCombo && ColorUsageCombo->currentIndex() >= 0)
    o.SetColorUsage(static_cast<TCvColorUsage>(ColorUsageCombo->currentData().toInt()));
  if (MaxFlickeringTrackBar) o.SetMaxFlickering(MaxFlickeringTrackBar->value());
  if (StyleCombo) o.SetFlickerStyle(static_cast<TCvFlickerStyle>(std::clamp(StyleCombo->currentIndex(), 0, 2)));
  if (SafeModeCheckBox) o.SetSafeMode(SafeModeCheckBox->isChecked());
  if (InitialLinesTrackBar) o.SetInitialPaletteLines(InitialLinesTrackBar->value());
  if (PrevLinesTrackBar) o.SetPrevLines(PrevLinesTrackBar->value());
  if (NextLinesTrackBar) o.SetNextLines(NextLinesTrackBar->value());
  if (MaxChangeCountTrackBar) o.SetMaxChangeCount(MaxChangeCountTrackBar->value());
  if (LightnessFixTrackBar) o.SetLightnessFix(LightnessFixTrackBar->value());
  if (SaturationFixTrackBar) o.SetSaturationFix(SaturationFixTrackBar->value());
  // The clamp range 0..12 matches the thirteen method items created in CreateDitheringControls.
  if (MethodCombo) o.SetDitherMethod(static_cast<TCvDitherMethod>(std::clamp(MethodCombo->currentIndex(), 0, 12)));
  if (ErrorDiffusionTrackBar) o.SetErrorDiffusion(ErrorDiffusionTrackBar->value());
  if (LimitInsideBlockCheckBox) o.SetLimitErrorInsideBlock(LimitInsideBlockCheckBox->isChecked());
  if (LimitAtBoundaryCheckBox) o.SetLimitErrorAtBlockBoundary(LimitAtBoundaryCheckBox->isChecked());
  if (SerpentineCheckBox) o.SetSerpentine(SerpentineCheckBox->isChecked());
  if (CellMethodCombo) o.SetCellMethod(static_cast<TCvCellMethod>(std::clamp(CellMethodCombo->currentIndex(), 0, 1)));
  if (FileFormatCheckBox) o.SetAmsdosHeader(FileFormatCheckBox->isChecked());
  if (AuthorEdit) o.SetAuthor(AuthorEdit->GetTrimmedText().toStdString());
  if (CommentEdit) o.SetComment(CommentEdit->GetTrimmedText().toStdString());
}

// The order matters here. Dropping resized pictures made for another position or pixel aspect
// first is what makes Update(false) start a new resize instead of converting the old picture.
void TCvDestEngineUIEx::UpdateDest() {
  TCvDest* dest = Dest();
  if (!dest) return;
  dest->DropOutdatedResized();
  dest->Update(false);
}

// The strip shows the palette the options rebuilt during Changed, and the palette index caption is
// cleared so it cannot describe a colour from the old palette.
void TCvDestEngineUIEx::PaletteControlChange() {
  Changed();
  if (PaletteStrip && FOptions) PaletteStrip->SetPalette(FOptions->GetPalette());
  if (PaletteIndexLabel) PaletteIndexLabel->SetCaption(QString());
}

void TCvDestEngineUIEx::UpdateEnabling() {
  if (ModeCombo) ModeCombo->UpdateEditButton();
  // The fixed palette label, list and strip are enabled only while the options' full palette has
  // at least one colour.
  if (FixedPaletteCombo && FOptions) {
    const bool enabled = FOptions->GetFullPalette()->GetCount() > 0;
    for (QWidget* control : std::initializer_list<QWidget*>{FixedPaletteLabel, FixedPaletteCombo, FixedPaletteStrip})
      if (control) control->setEnabled(enabled);
  }
  UpdateHamState();
}

void TCvDestEngineUIEx::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  // An empty palette is never handed to the edit hook. Without a hook installed, nothing happens.
  if (APalette.Count() <= 0) return;
  if (EditPaletteHook) EditPaletteHook(*this, APalette, AColumns);
}

// Walks every descendant widget depth-first, including widgets nested inside ICvWantDest widgets.
// Each one that implements ICvWantDest is handed the current destination, which may be null.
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

// Sizes controls from the UI's character and line metrics before any arranging. Integer edits get
// 6 characters, most combos and track bars 25, and the colour usage combo 30. Labels size to their
// text so that GetLabelWidth sees their final widths.
void TCvDestEngineUIEx::UpdateMetrics(const TvelShellUI& AUI) {
  const auto chars = [&](int32_t ACount) { return AUI.CharsToWidth(ACount); };
  for (TCvIntEdit* edit : {WidthEdit, HeightEdit, MaxColorCountEdit}) {
    if (!edit) continue;
    AUI.SizeEdit(edit);
    edit->resize(chars(6), edit->height());
  }
  for (TCvEdit* edit : {AuthorEdit, CommentEdit})
    if (edit) AUI.SizeEdit(edit);
  if (FileFormatCheckBox) AUI.SizeCheckBox(FileFormatCheckBox);
  for (TCvSeparator* separator : {FileFormatSeparator, CommentSeparator})
    if (separator) separator->AutoSizeToText();
  for (TCvLabel* label : {AuthorLabel, CommentLabel})
    if (label) label->AutoSizeToText();
  for (TCvButton* button : {NativeDimensionButton, FillColorButton, EditPaletteButton, EditCommentButton})
    if (button) AUI.SizeButton(button);
  for (TCvCheckBox* box : {LockCheckBox, FillAsBorderCheckBox, EhbCheckBox, Ham6CheckBox, Ham8CheckBox,
                           KeepWholePaletteCheckBox, GrayPaletteCheckBox, OriginalColorsCheckBox, SafeModeCheckBox,
                           LimitInsideBlockCheckBox, LimitAtBoundaryCheckBox, SerpentineCheckBox})
    if (box) AUI.SizeCheckBox(box);
  for (QWidget* combo : std::initializer_list<QWidget*>{PositionCombo, AspectCombo, PaletteCombo, CustomPaletteCombo,
                                                        UsageCombo, ModeCombo, BorderColorCombo, FixedPaletteCombo,
                                                        CalculationCombo, StyleCombo, MethodCombo, CellMethodCombo})
    if (combo) combo->resize(chars(25), combo->sizeHint().height());
  // Their width comes from the layout.
  for (QWidget* combo : std::initializer_list<QWidget*>{CustomPaletteComboEx, PaletteIndexCombo})
    if (combo) combo->resize(combo->width(), combo->sizeHint().height());
  // Each palette strip cell is one character wide plus 2 pixels.
  for (TCvDestPalette* strip : {PaletteStrip, FixedPaletteStrip})
    if (strip) strip->SetCellSize(chars(1) + 2);
  if (ColorUsageCombo) ColorUsageCombo->resize(chars(30), ColorUsageCombo->sizeHint().height());
  for (TCvTrackBar* bar : {PlaneCountTrackBar, MaxFlickeringTrackBar, InitialLinesTrackBar, PrevLinesTrackBar,
                           NextLinesTrackBar, MaxChangeCountTrackBar, LightnessFixTrackBar, SaturationFixTrackBar,
                           ErrorDiffusionTrackBar})
    if (bar) {
      bar->resize(chars(25), bar->height());
      bar->UpdateMetrics(AUI);
    }
  for (TCvSeparator* separator : {PaletteSeparator, PchgSeparator, DitheringSeparator})
    if (separator) separator->AutoSizeToText();
  if (FillColorBox) {
    // The fill colour box is twice as wide as it is high. Its height matches the Select button, or
    // one text line when there is no button.
    const int32_t height = FillColorButton ? FillColorButton->height() : AUI.LinesToHeight(1);
    FillColorBox->resize(2 * height, height);
  }
  for (TCvLabel* label : {PaletteLabel, BorderColorLabel, UsageLabel, ModeLabel, MaxColorCountLabel, PlaneCountLabel,
                          FixedPaletteLabel, static_cast<TCvLabel*>(PaletteIndexLabel)})
    if (label) label->AutoSizeToText();
  for (TCvLabel* label : {DimensionLabel, TimesLabel, PositionLabel, AspectLabel, FillColorLabel, CalculationLabel,
                          ColorUsageLabel, MaxFlickeringLabel, StyleLabel, InitialLinesLabel, PrevLinesLabel,
                          NextLinesLabel, MaxChangeCountLabel, MethodLabel, ErrorDiffusionLabel, CellMethodLabel,
                          LightnessFixLabel, SaturationFixLabel})
    if (label) label->AutoSizeToText();
}

// A null region keeps the current dimension. Otherwise SetSourceSize suggests one from the
// region's size unless Lock is checked.
void TCvDestEngineUIEx::RegionChanged(const TBitmap32* ARegion, const TCvPalette256*, const TCvPalette256*) {
  if (ARegion) SetSourceSize(ARegion->Width(), ARegion->Height());
}

void TCvDestEngineUIEx::RegionTextsChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                                           const TCvPalette256* AUsedPalette, const std::string& AAuthor,
                                           const std::string& AComment) {
  RegionChanged(ARegion, AFilePalette, AUsedPalette);
  // The options receive the raw texts as well as the edits, so the author and comment reach the
  // options even on panels without those edits.
  if (AuthorEdit) AuthorEdit->SetTrimmedText(QString::fromStdString(AAuthor));
  if (FOptions) FOptions->SetAuthor(AAuthor);
  if (CommentEdit) CommentEdit->SetTrimmedText(QString::fromStdString(AComment));
  if (FOptions) FOptions->SetComment(AComment);
}

// ---------------------------------------------------------------------------
// Size and position

std::set<TCvPixelAspect> OfferedPixelAspects(std::set<TCvPixelAspect> AAspects, TCvPixelAspect ACurrent) {
  // Only when no aspect list is given do a few current values bring one companion value into the
  // offer. For example, current 5 gives {5, 9, pa1x1}; other values add nothing.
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
  // pa1x1 and the current aspect are always in the set, so it is never empty and the current value
  // stays selectable. The panel shows an aspect combo only when more than one aspect results.
  AAspects.insert(TCvPixelAspect::pa1x1);
  AAspects.insert(ACurrent);
  return AAspects;
}

std::pair<int32_t, int32_t> SourceSizeForAspect(int32_t AWidth, int32_t AHeight, uint64_t APixelAspect,
                                                uint64_t AMinSize, uint64_t AMaxSize) {
  // Zero or negative pair halves count as 1 to avoid dividing by zero.
  const int32_t x = std::max(CvPairLow(APixelAspect), 1);
  const int32_t y = std::max(CvPairHigh(APixelAspect), 1);
  const double m = std::max(x, y);
  // Each side is scaled by its aspect half over the larger half, so one side keeps its length. For
  // example, low 1, high 2 and 320x200 give m=2, so w=160 and h=200.
  int32_t w = CvRound(double(AWidth) * x / m);
  int32_t h = CvRound(double(AHeight) * y / m);
  const int32_t maxW = CvPairLow(AMaxSize), maxH = CvPairHigh(AMaxSize);
  // An oversized result is fitted inside the maximum. The minimum is applied afterwards, so the
  // minimum wins when the two conflict.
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
    // Each edit is created with the range 1..2048 and then narrowed to the options' minimum and
    // maximum for that axis. The default value is the current one.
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
  // The item order must follow TCvPositionMode, because the index is cast to and from it directly.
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
  // Only $RRGGBB is taken from the option, so the colour box gets opaque RGB.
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

// A locked size ignores new regions. The batch makes setting both edits produce a single Changed
// at EndUpdate, and the catch closes the batch before passing the exception on. The default values
// move with the suggestion.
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
  // The button toggles between two states. From the native state it returns to the source
  // picture's own size at 1:1. Otherwise it applies the options' default size and native aspect.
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
    // The flag and caption change only when a source picture exists. Without one, every click
    // applies the default size again and the button keeps its "Native dimension" caption.
    if (picture) {
      FShowsNativeDimension = true;
      if (NativeDimensionButton) NativeDimensionButton->setText(QStringLiteral("&Image dimension"));
    }
  }
  // One final Changed picks up every edit set above.
  Changed();
}

void TCvDestEngineUIEx::SelectFillColorClick() {
  if (!FillColorBox) return;
  QColor chosen;
  // A cancelled colour dialog leaves everything as it was.
  if (!DialogService().SelectColor(this, FillColorBox->Color(), chosen)) return;
  FillColorBox->SetColor(chosen);
  // The destination's fill colour is set directly, without alpha, before Changed writes the same
  // colour into the options.
  if (TCvDest* dest = Dest()) dest->SetFillColor(int32_t(chosen.rgb() & 0xFFFFFF));
  Changed();
}

void TCvDestEngineUIEx::ArrangeDimensionControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (!WidthEdit) return;
  const int32_t editHeight = WidthEdit->height();
  int32_t rowHeight = editHeight;
  int32_t editTop = ATop;
  if (NativeDimensionButton) {
    // The row is as tall as the taller of the edit and the button, and each is centred in it. For
    // example, an edit of 22 and a button of 26 give a row of 26 with the edits 2 pixels down.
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
  // The Lock box follows whichever control is rightmost: the native button when it exists,
  // otherwise the height edit.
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
  // The fill colour row has no combo, so it is advanced by the Select button's height rather than
  // through comboRow.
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

// ---------------------------------------------------------------------------
// Dithering, colour usage, flicker, line palettes

TCvLabel* TCvDestEngineUIEx::NewLabel(const char* ACaption, QWidget* AFocus, bool ARegister) {
  // Registered labels count toward GetLabelWidth and so set the control column for the whole
  // panel.
  auto* label = new TCvLabel(this);
  label->SetCaption(QString::fromUtf8(ACaption));
  label->SetFocusControl(AFocus);
  if (ARegister) AddLabel(label);
  return label;
}

TCvComboBox* TCvDestEngineUIEx::NewCombo(std::initializer_list<const char*> AItems, int AIndex, bool APaletteChange) {
  auto* combo = new TCvComboBox(this);
  for (const char* item : AItems) combo->addItem(QString::fromUtf8(item));
  // All items are visible at once, and an empty combo still allows one visible row.
  combo->setMaxVisibleItems(std::max(combo->count(), 1));
  combo->setCurrentIndex(AIndex);
  // APaletteChange chooses PaletteControlChange, which also refreshes the palette strip, instead
  // of the plain Changed.
  combo->OnChange = [this, APaletteChange] {
    Guarded([this, APaletteChange] { APaletteChange ? PaletteControlChange() : Changed(); });
  };
  return combo;
}

TCvTrackBar* TCvDestEngineUIEx::NewTrackBar(int32_t ADefault, int32_t AMin, int32_t AMax, int32_t AValue,
                                            bool APaletteChange) {
  // ADefault is passed to the track bar separately from the starting value AValue. The page step
  // of 1 makes each page key move by a single unit.
  auto* bar = new TCvTrackBar(this, ADefault);
  bar->setRange(AMin, AMax);
  bar->setPageStep(1);
  bar->setValue(AValue);
  // The signal is connected after setValue, so setting the starting value does not call Changed.
  // Any later setValue from code does.
  connect(bar, &QSlider::valueChanged, this, [this, APaletteChange] {
    Guarded([this, APaletteChange] { APaletteChange ? PaletteControlChange() : Changed(); });
  });
  return bar;
}

TCvCheckBox* TCvDestEngineUIEx::NewCheckBox(const char* ACaption, bool AChecked, bool APaletteChange) {
  auto* box = new TCvCheckBox(this);
  box->setText(QString::fromUtf8(ACaption));
  box->setChecked(AChecked);
  // Qt emits clicked only for user clicks, not for setChecked, so setting values from code never
  // runs this handler.
  connect(box, &QCheckBox::clicked, this, [this, APaletteChange] {
    Guarded([this, APaletteChange] { APaletteChange ? PaletteControlChange() : Changed(); });
  });
  return box;
}

TCvSeparator* TCvDestEngineUIEx::NewSeparator(const char* ACaption) {
  auto* separator = new TCvSeparator(this);
  separator->SetCaption(QString::fromUtf8(ACaption));
  return separator;
}

void TCvDestEngineUIEx::CreateDitheringControls(bool AWithBlockLimits, bool AWithCellMethod) {
  const TCvDestEngineOptions& o = *FOptions;
  DitheringSeparator = NewSeparator("Dithering");
  // The index is cast to TCvDitherMethod and clamped to 0..12 in ReadControls, so the item order
  // must follow the enum.
  MethodCombo = NewCombo({"None", "Floyd-Steinberg", "Jarvis, Judice & Ninke", "Burkes", "Sierra", "Two-row Sierra",
                          "Sierra Lite", "Stucki", "Atkinson", "Ordered 2x2", "Ordered 4x4", "Ordered 8x8",
                          "Ordered 16x16"},
                         int(o.DitherMethod()), false);
  MethodLabel = NewLabel("Me&thod:", MethodCombo, true);
  ErrorDiffusionTrackBar = NewTrackBar(100, 0, 100, o.ErrorDiffusion(), false);
  ErrorDiffusionLabel = NewLabel("&Error diffusion:", ErrorDiffusionTrackBar, true);
  if (AWithBlockLimits) {
    LimitInsideBlockCheckBox = NewCheckBox("Limit error inside block", o.LimitErrorInsideBlock(), false);
    LimitAtBoundaryCheckBox = NewCheckBox("Limit error at block boundary", o.LimitErrorAtBlockBoundary(), false);
  }
  SerpentineCheckBox = NewCheckBox("Serpentine scanning", o.Serpentine(), false);
  if (AWithCellMethod) {
    CellMethodCombo = NewCombo({"V1", "V2"}, int(o.CellMethod()), false);
    CellMethodLabel = NewLabel("Cell method:", CellMethodCombo, true);
  }
  // Lightness and saturation fixes range from -90 to 90, with 0 as the default.
  LightnessFixTrackBar = NewTrackBar(0, -90, 90, o.LightnessFix(), false);
  LightnessFixLabel = NewLabel("Lightness fix:", LightnessFixTrackBar, true);
  SaturationFixTrackBar = NewTrackBar(0, -90, 90, o.SaturationFix(), false);
  SaturationFixLabel = NewLabel("Saturation fix:", SaturationFixTrackBar, true);
  // Every method but "None" spreads an error; the track bar's number edit follows the bar.
  for (QWidget* control : std::initializer_list<QWidget*>{ErrorDiffusionLabel, ErrorDiffusionTrackBar,
                                                          LimitInsideBlockCheckBox, LimitAtBoundaryCheckBox,
                                                          SerpentineCheckBox})
    if (control) MethodCombo->AddRelated(0, control, true);
}

void TCvDestEngineUIEx::CreateColorUsageControls(bool AWithForceBright) {
  ColorUsageCombo = new TCvComboBox(this);
  // Each item carries its TCvColorUsage as data, so adding or leaving out the force-bright item
  // shifts indices but not values.
  ColorUsageCombo->addItem(QStringLiteral("Dark and bright"), int(TCvColorUsage::cuDarkAndBright));
  ColorUsageCombo->addItem(QStringLiteral("Dark only"), int(TCvColorUsage::cuDarkOnly));
  if (AWithForceBright)
    ColorUsageCombo->addItem(QStringLiteral("Dark only but force set bright bit"),
                             int(TCvColorUsage::cuDarkOnlyForceBright));
  ColorUsageCombo->addItem(QStringLiteral("Bright only"), int(TCvColorUsage::cuBrightOnly));
  ColorUsageCombo->setCurrentIndex(0);
  ColorUsageCombo->OnChange = [this] { Guarded([this] { PaletteControlChange(); }); };
  ColorUsageLabel = NewLabel("Color &usage:", ColorUsageCombo, true);
}

void TCvDestEngineUIEx::CreateMaxFlickeringControls() {
  MaxFlickeringTrackBar = NewTrackBar(50, 0, 100, FOptions->MaxFlickering(), true);
  MaxFlickeringLabel = NewLabel("Max &flickering:", MaxFlickeringTrackBar, true);
}

void TCvDestEngineUIEx::CreateStyleControls() {
  StyleCombo = NewCombo({"Lines", "Chessboard", "Mixed"}, int(FOptions->FlickerStyle()), true);
  StyleLabel = NewLabel("St&yle:", StyleCombo, true);
}

void TCvDestEngineUIEx::CreateSafeModeControls() {
  SafeModeCheckBox = NewCheckBox("Safe mode", FOptions->SafeMode(), true);
}

void TCvDestEngineUIEx::CreatePchgControls(bool ASeparator, bool AInitial, bool APrev, bool ANext, bool AMaxChange) {
  const TCvDestEngineOptions& o = *FOptions;
  if (ASeparator) PchgSeparator = NewSeparator("PCHG");
  if (AInitial) {
    InitialLinesTrackBar = NewTrackBar(1, 1, 100, o.InitialPaletteLines(), false);
    InitialLinesLabel = NewLabel("Initial palette lines:", InitialLinesTrackBar, true);
  }
  if (APrev) {
    PrevLinesTrackBar = NewTrackBar(1, 0, 10, o.PrevLines(), false);
    // Without a next-lines bar, the previous-lines bar is labelled "Extra lines".
    PrevLinesLabel = NewLabel(ANext ? "Prev lines:" : "Extra lines:", PrevLinesTrackBar, true);
  }
  if (ANext) {
    NextLinesTrackBar = NewTrackBar(1, 0, 10, o.NextLines(), false);
    NextLinesLabel = NewLabel("Next lines:", NextLinesTrackBar, true);
  }
  if (AMaxChange) {
    // The option is clamped into the bar's range of 1..100 before it becomes the starting value.
    MaxChangeCountTrackBar = NewTrackBar(1, 1, 100, std::clamp(o.MaxChangeCount(), 1, 100), false);
    MaxChangeCountLabel = NewLabel("Max change count:", MaxChangeCountTrackBar, true);
  }
}

// Places the combo in the control column and the label at the margin, centres the label on the
// combo, and advances ATop by the combo's height plus the unrelated gap.
void TCvDestEngineUIEx::ComboRow(const TvelShellUI& AUI, int32_t& ATop, QWidget* ALabel, QWidget* ACombo) {
  ACombo->move(LabelColumn(), ATop);
  ALabel->move(AUI.MarginX(), ATop);
  TvelShellUI::CenterLabel(ALabel, ACombo);
  ATop += ACombo->height() + AUI.UnrelatedGapY();
}

void TCvDestEngineUIEx::TrackBarRow(const TvelShellUI& AUI, int32_t& ATop, QWidget* ALabel, TCvTrackBar* ATrackBar) {
  ATrackBar->move(LabelColumn(), ATop);
  // The track bar's number edit has to move along with the bar.
  ATrackBar->ArrangeEdit();
  ALabel->move(AUI.MarginX(), ATop);
  TvelShellUI::CenterVertically(ATrackBar, ALabel);
  ATop += ATrackBar->height() + AUI.UnrelatedGapY();
}

// AGap lets related check boxes, such as the two block-limit boxes, sit closer together than
// unrelated rows.
void TCvDestEngineUIEx::CheckBoxRow(const TvelShellUI& AUI, int32_t& ATop, QWidget* ACheckBox, int32_t AGap) {
  ACheckBox->move(AUI.MarginX(), ATop);
  ATop += ACheckBox->height() + AGap;
}

void TCvDestEngineUIEx::SeparatorRow(const TvelShellUI& AUI, int32_t& ATop, TCvSeparator* ASeparator) {
  // The separator spans the panel between the margins, and its width never goes below 0 on a
  // narrow panel.
  ASeparator->setGeometry(AUI.MarginX(), ATop, std::max(width() - 2 * AUI.MarginX(), 0), ASeparator->height());
  ATop += ASeparator->height() + AUI.UnrelatedGapY();
}

// Rows follow the creation order. The two block-limit boxes are always created together, so
// checking one of them covers both.
void TCvDestEngineUIEx::ArrangeDitheringControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (!MethodCombo) return;
  SeparatorRow(AUI, ATop, DitheringSeparator);
  ComboRow(AUI, ATop, MethodLabel, MethodCombo);
  TrackBarRow(AUI, ATop, ErrorDiffusionLabel, ErrorDiffusionTrackBar);
  if (LimitInsideBlockCheckBox) {
    CheckBoxRow(AUI, ATop, LimitInsideBlockCheckBox, AUI.RelatedGapY());
    CheckBoxRow(AUI, ATop, LimitAtBoundaryCheckBox, AUI.UnrelatedGapY());
  }
  CheckBoxRow(AUI, ATop, SerpentineCheckBox, AUI.UnrelatedGapY());
  if (CellMethodCombo) ComboRow(AUI, ATop, CellMethodLabel, CellMethodCombo);
  TrackBarRow(AUI, ATop, LightnessFixLabel, LightnessFixTrackBar);
  TrackBarRow(AUI, ATop, SaturationFixLabel, SaturationFixTrackBar);
}

void TCvDestEngineUIEx::ArrangeColorUsageControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (ColorUsageCombo) ComboRow(AUI, ATop, ColorUsageLabel, ColorUsageCombo);
}

void TCvDestEngineUIEx::ArrangeMaxFlickeringControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (MaxFlickeringTrackBar) TrackBarRow(AUI, ATop, MaxFlickeringLabel, MaxFlickeringTrackBar);
}

void TCvDestEngineUIEx::ArrangeStyleControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (StyleCombo) ComboRow(AUI, ATop, StyleLabel, StyleCombo);
}

void TCvDestEngineUIEx::ArrangeSafeModeControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (SafeModeCheckBox) CheckBoxRow(AUI, ATop, SafeModeCheckBox, AUI.UnrelatedGapY());
}

void TCvDestEngineUIEx::ArrangePchgControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (PchgSeparator) SeparatorRow(AUI, ATop, PchgSeparator);
  if (InitialLinesTrackBar) TrackBarRow(AUI, ATop, InitialLinesLabel, InitialLinesTrackBar);
  if (PrevLinesTrackBar) TrackBarRow(AUI, ATop, PrevLinesLabel, PrevLinesTrackBar);
  if (NextLinesTrackBar) TrackBarRow(AUI, ATop, NextLinesLabel, NextLinesTrackBar);
  if (MaxChangeCountTrackBar) TrackBarRow(AUI, ATop, MaxChangeCountLabel, MaxChangeCountTrackBar);
}

// ---------------------------------------------------------------------------
// File format and comment

void TCvDestEngineUIEx::CreateFileFormatSeparator() { FileFormatSeparator = NewSeparator("File format"); }

void TCvDestEngineUIEx::CreateFileFormatCheckBox(const QString& ACaption) {
  // NewCheckBox takes a C string, so the QString caption is set afterwards.
  FileFormatCheckBox = NewCheckBox("", FOptions->AmsdosHeader(), false);
  FileFormatCheckBox->setText(ACaption);
}

void TCvDestEngineUIEx::CreateCommentSeparator() { CommentSeparator = NewSeparator("Comment"); }

void TCvDestEngineUIEx::CreateCommentControls(bool AWithAuthor) {
  // Each text edit reports its changes through Changed, which stores the trimmed text in the
  // options.
  const auto makeEdit = [this](const std::string& AText) {
    auto* edit = new TCvEdit(this);
    edit->SetTrimmedText(QString::fromStdString(AText));
    edit->OnChange = [this] { Guarded([this] { Changed(); }); };
    return edit;
  };
  if (AWithAuthor) {
    AuthorEdit = makeEdit(FOptions->Author());
    AuthorLabel = NewLabel("A&uthor:", AuthorEdit, true);
  }
  CommentEdit = makeEdit(FOptions->Comment());
  CommentLabel = NewLabel("&Comment:", CommentEdit, true);
  EditCommentButton = new TCvButton(this);
  EditCommentButton->setText(QStringLiteral("Edit..."));
  connect(EditCommentButton, &QPushButton::clicked, this, [this] { Guarded([this] { EditCommentClick(); }); });
}

void TCvDestEngineUIEx::EditCommentClick() {
  if (!CommentEdit) return;
  QString text = CommentEdit->GetTrimmedText();
  // A cancelled dialog leaves the edit untouched.
  if (EditComment(text)) CommentEdit->SetTrimmedText(text);
}

bool TCvDestEngineUIEx::EditComment(QString& AText) {
  auto form = ShellCreateForm<TCvEditCommentForm>(window());
  return form->Execute(AText);
}

void TCvDestEngineUIEx::ArrangeFileFormatControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (FileFormatSeparator) SeparatorRow(AUI, ATop, FileFormatSeparator);
  if (FileFormatCheckBox) CheckBoxRow(AUI, ATop, FileFormatCheckBox, AUI.UnrelatedGapY());
}

void TCvDestEngineUIEx::ArrangeCommentControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (CommentSeparator) SeparatorRow(AUI, ATop, CommentSeparator);
  if (!CommentEdit) return;
  // The right edge of the comment rows is the panel width minus the margin.
  const int32_t right = width() - AUI.MarginX();
  if (AuthorEdit) {
    // The author edit stretches from the control column to the right margin and is at least 1
    // pixel wide.
    AuthorEdit->setGeometry(LabelColumn(), ATop, std::max(right - LabelColumn(), 1), AuthorEdit->height());
    AuthorLabel->move(AUI.MarginX(), ATop);
    TvelShellUI::AlignClientTop(AuthorLabel, AuthorEdit);
    ATop += AuthorEdit->height() + AUI.UnrelatedGapY();
  }
  // The Edit button is pinned to the right edge. The comment edit fills the space up to it, minus
  // the related gap, and is at least 1 pixel wide.
  EditCommentButton->move(right - EditCommentButton->width(), ATop);
  CommentEdit->setGeometry(LabelColumn(), ATop,
                           std::max(EditCommentButton->x() - AUI.RelatedGapX() - LabelColumn(), 1),
                           CommentEdit->height());
  CommentLabel->move(AUI.MarginX(), ATop);
  TvelShellUI::AlignClientTop(CommentLabel, CommentEdit);
  TvelShellUI::CenterVertically(CommentEdit, EditCommentButton);
  ATop += CommentEdit->height() + AUI.UnrelatedGapY();
}

// ---------------------------------------------------------------------------
// TCvEditCommentForm

TCvEditCommentForm::TCvEditCommentForm(HWND AWnd) : TvelShellCustomDialogForm(AWnd, AWnd) {
  setWindowTitle(QStringLiteral("Edit comment"));
  FMemo = new QPlainTextEdit(this);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  AddOkButton(QStringLiteral("&Ok"), true, false);
  AddCancelButton(QStringLiteral("&Cancel"), false, true);
  // The default button would take the focus when the dialog shows.
  SetActiveControl(FMemo);
}

bool TCvEditCommentForm::Execute(QString& AText) {
  // Any ShowModal result other than 1 leaves AText as it was.
  FMemo->setPlainText(AText);
  if (ShowModal() != 1) return false;
  AText = FMemo->toPlainText();
  return true;
}

// The dialog's content is 100 characters wide.
int32_t TCvEditCommentForm::GetContentWidth() { return GetUI()->CharsToWidth(100); }

void TCvEditCommentForm::UpdateSizes() {
  TvelShellCustomDialogForm::UpdateSizes();
  // The memo uses the UI font and is 30 text lines tall.
  FMemo->setFont(GetUI()->Font());
  FMemo->resize(FMemo->width(), GetUI()->LinesToHeight(30));
}

void TCvEditCommentForm::ArrangeContent(TRect& ARect) {
  TvelShellCustomDialogForm::ArrangeContent(ARect);
  // The memo goes below whatever the base class arranged. ARect.Bottom then grows past it, plus
  // the unrelated gap.
  FMemo->setGeometry(ARect.Left, ARect.Bottom, ARect.Width(), FMemo->height());
  ARect.Bottom += FMemo->height() + GetUI()->UnrelatedGapY();
}
