// The palette section of the option panels: builders, layout, the coupled
// plane/EHB/HAM/usage handlers and the item pictures of palette lists.
#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include <algorithm>

#include "app/controls/CvDestEngineUI.h"
#include "core/CvExceptions.h"
#include "shell/velShellForm.h"

// These checks pin the ordinal values of the palette types named in this section; if the enum
// changes so that they move, the build stops here.
static_assert(int(TCvPaletteType::ptColored) == 17);
static_assert(int(TCvPaletteType::ptPulsar) == 29 && int(TCvPaletteType::ptColoredLinear) == 30 &&
              int(TCvPaletteType::ptAlone) == 31);
static_assert(int(TCvPaletteType::ptColored15x1) == 36 && int(TCvPaletteType::ptColored64x2) == 39);

namespace {

// Sets SyncingControls for one scope, also when a rule raises.
class TSyncScope {
public:
  // Saves the flag's current value and then sets the flag. The destructor writes the saved value
  // back instead of clearing it, so the flag is restored on every exit, including when a coupling
  // rule throws.
  explicit TSyncScope(bool& AFlag) : FFlag(AFlag), FOld(AFlag) { FFlag = true; }
  ~TSyncScope() { FFlag = FOld; }
  // Copying is disabled because a copy would restore the same flag a second time from its own
  // saved value.
  TSyncScope(const TSyncScope&) = delete;
  TSyncScope& operator=(const TSyncScope&) = delete;

private:
  bool& FFlag;
  bool FOld;
};

// A null box is ignored, so callers can pass check boxes a panel never built. The box is written
// only when its state actually differs.
void SetChecked(TCvCheckBox* ABox, bool AValue) {
  if (ABox && ABox->isChecked() != AValue) ABox->setChecked(AValue);
}

// A missing box counts as unchecked, which is how CouplingState reads absent EHB, HAM and fill
// options.
bool IsChecked(const TCvCheckBox* ABox) { return ABox && ABox->isChecked(); }

}  // namespace

// ---------------------------------------------------------------------------
// Builders

TCvImageList* TCvDestEngineUIEx::NewImageList() {
  // One text line less two pixels high, four times as wide.
  const int32_t height = std::max(QFontMetrics(font()).height() - 2, 3);
  // Example: a 16-pixel font line gives 56x14 items. The floor of 3 keeps the height above 1; at a
  // height of 1 or less, DrawPaletteImage draws nothing.
  return new TCvImageList(this, 4 * height, height);
}

// The base step runs first. The visible-item count is then taken from the custom palette combo's
// items at this point, and is at least 1 so an empty combo still gets a valid value.
void TCvDestEngineUIEx::AfterConstruction() {
  TCvSourceDestUI::AfterConstruction();
  // All palette types visible without scrolling.
  if (CustomPaletteCombo) CustomPaletteCombo->setMaxVisibleItems(std::max(CustomPaletteCombo->count(), 1));
}

// Like every builder here, this only creates what is missing, so several builders can share the
// separator and the palette label whatever order they are called in.
void TCvDestEngineUIEx::CreatePaletteSeparator() {
  if (!PaletteSeparator) PaletteSeparator = NewSeparator("Palette");
}

void TCvDestEngineUIEx::CreatePaletteLabel() {
  // The label is created without a buddy. Each palette combo builder, or
  // CreateOriginalPaletteControls, later points its focus at the control it builds.
  if (!PaletteLabel) PaletteLabel = NewLabel("P&alette:", nullptr, true);
}

// Builds the library set: a palette combo, a 16x16 strip tied to it, the 0..256 max-color edit,
// the keep-whole and gray check boxes and a 16x1 fixed-palette row. Parts already made by other
// builders are reused as they are.
void TCvDestEngineUIEx::CreatePaletteLibraryControls() {
  CreatePaletteSeparator();
  CreatePaletteLabel();
  if (!PaletteCombo) {
    PaletteCombo = new TCvPaletteComboBox(this);
    // The first item is selected before OnChange is attached, so this initial selection does not
    // run PaletteControlChange.
    PaletteCombo->setCurrentIndex(0);
    PaletteCombo->OnChange = [this] { Guarded([this] { PaletteControlChange(); }); };
    PaletteLabel->SetFocusControl(PaletteCombo);
  }
  // If a strip already exists it keeps its earlier grid size; the combo link below is set either
  // way.
  CreateDestPalette(16, 16, false);
  PaletteStrip->SetPaletteCombo(PaletteCombo);
  if (!MaxColorCountEdit) {
    // 0 and 1 mean "no limit" and show as an empty field.
    MaxColorCountEdit = new TCvIntEdit(this, 0, 256);
    MaxColorCountEdit->SetEmptyBelow(1);
    MaxColorCountEdit->SetDefaultValue(0);
    // The stored value is loaded before OnChange is assigned, so filling the edit does not report
    // a change; the other builders follow the same order.
    MaxColorCountEdit->SetValue(FOptions->MaxColorCount());
    MaxColorCountEdit->OnChange = [this] { Guarded([this] { Changed(); }); };
    MaxColorCountLabel = NewLabel("Max color &count:", MaxColorCountEdit, true);
  }
  if (!KeepWholePaletteCheckBox)
    KeepWholePaletteCheckBox = NewCheckBox("Keep &whole palette in output file", FOptions->KeepWholePalette(), false);
  CreateGrayPaletteControls();
  CreateFixedPaletteControls(16, 1);
}

// Creates an empty combo; the ZX Spectrum and Spectra builders add the palette types. If the combo
// already exists, the call only makes sure the label exists and leaves the label's focus alone.
void TCvDestEngineUIEx::CreateCustomPaletteControls() {
  CreatePaletteLabel();
  if (CustomPaletteCombo) return;
  CustomPaletteCombo = new TCvCustomPaletteComboBox(this);
  CustomPaletteCombo->OnChange = [this] { Guarded([this] { PaletteControlChange(); }); };
  // The shared label's focus moves to this combo, replacing whatever palette combo claimed it
  // before.
  PaletteLabel->SetFocusControl(CustomPaletteCombo);
}

void TCvDestEngineUIEx::CreateCustomPaletteExControls() {
  CreatePaletteLabel();
  if (CustomPaletteComboEx) return;
  // The picture list is shared with the palette index combo, and whichever of the two is built
  // first creates it.
  if (!PaletteImages) PaletteImages = NewImageList();
  CustomPaletteComboEx = new TCvCustomPaletteComboBoxEx(this);
  CustomPaletteComboEx->SetImages(PaletteImages);
  CustomPaletteComboEx->OnChange = [this] { Guarded([this] { PaletteControlChange(); }); };
  PaletteLabel->SetFocusControl(CustomPaletteComboEx);
}

void TCvDestEngineUIEx::CreatePaletteIndexControls() {
  CreatePaletteLabel();
  if (PaletteIndexCombo) return;
  if (!PaletteImages) PaletteImages = NewImageList();
  PaletteIndexCombo = new TCvPaletteIndexComboBoxEx(this);
  PaletteIndexCombo->SetImages(PaletteImages);
  PaletteIndexCombo->OnChange = [this] { Guarded([this] { PaletteControlChange(); }); };
  PaletteLabel->SetFocusControl(PaletteIndexCombo);
}

// The border colors get their own image list, so its item size is independent of PaletteImages,
// although both come from NewImageList.
void TCvDestEngineUIEx::CreateBorderColorControls() {
  if (BorderColorCombo) return;
  BorderColorImages = NewImageList();
  BorderColorCombo = new TCvComboBoxEx(this);
  // The icon size matches the list's items, which are four times as wide as they are high.
  BorderColorCombo->setIconSize(QSize(BorderColorImages->Width(), BorderColorImages->Height()));
  BorderColorCombo->OnChange = [this] { Guarded([this] { PaletteControlChange(); }); };
  BorderColorLabel = NewLabel("Border color:", BorderColorCombo, true);
}

// Bit i of AUsages adds usage i, in enum order. For example, a set of binary 101 lists usages 0
// and 2 only.
void TCvDestEngineUIEx::CreateUsageControls(TUsageSet AUsages) {
  if (UsageCombo) return;
  UsageCombo = new TCvPaletteUsageComboBox(this);
  for (int32_t usage = 0; usage < CvPaletteUsageCount; ++usage)
    if (AUsages & (TUsageSet(1) << usage)) UsageCombo->AddUsage(static_cast<TCvPaletteUsage>(usage));
  UsageCombo->setMaxVisibleItems(std::max(UsageCombo->count(), 1));
  // The stored usage is selected only when something was added, since an empty combo has nothing
  // to select. This happens before OnChange is assigned, so it calls no handler.
  if (AUsages != 0) UsageCombo->SetUsage(FOptions->PaletteUsage());
  // UsageChange runs the usage coupling rule and then PaletteControlChange.
  UsageCombo->OnChange = [this] { Guarded([this] { UsageChange(); }); };
  UsageLabel = NewLabel("&Usage:", UsageCombo, true);
}

void TCvDestEngineUIEx::CreateModeControls(TModeSet AModes) {
  if (ModeCombo) return;
  ModeCombo = new TCvPaletteModeComboBox(this);
  for (int32_t mode = 0; mode < CvPaletteModeCount; ++mode)
    if (AModes & (TModeSet(1) << mode)) ModeCombo->AddMode(static_cast<TCvPaletteMode>(mode));
  ModeCombo->setMaxVisibleItems(std::max(ModeCombo->count(), 1));
  if (AModes != 0) ModeCombo->SetMode(FOptions->PaletteMode());
  ModeCombo->OnChange = [this] { Guarded([this] { PaletteControlChange(); }); };
  ModeLabel = NewLabel("&Mode:", ModeCombo, true);
  // The Edit button exists only when the custom mode is offered. The combo keeps a link to it, and
  // UpdateHamState calls UpdateEditButton after forcing the mode.
  if (AModes & ModeBit(TCvPaletteMode::pmCustom)) {
    EditPaletteButton = new TCvButton(this);
    EditPaletteButton->setText(QStringLiteral("Edit..."));
    connect(EditPaletteButton, &QPushButton::clicked, this, [this] { Guarded([this] { EditPaletteClick(); }); });
    ModeCombo->SetEditButton(EditPaletteButton);
  }
}

// The first caller fixes the strip's grid: 16x16 for the library and original-colour sets, 16x1
// for ZX Spectrum and 16x4 for Spectra. Later calls return at once.
void TCvDestEngineUIEx::CreateDestPalette(int32_t AColumns, int32_t ARows, bool ARefuseDrops) {
  if (PaletteStrip) return;
  PaletteStrip = new TCvDestPalette(this);
  PaletteStrip->SetColumns(AColumns);
  PaletteStrip->SetRows(ARows);
  PaletteStrip->SetRefuseDrops(ARefuseDrops);
  PaletteStrip->SetPalette(FOptions->GetPalette());
}

void TCvDestEngineUIEx::CreatePaletteIndexLabel() {
  if (!PaletteIndexLabel) PaletteIndexLabel = new TCvPaletteIndexLabel(this);
}

void TCvDestEngineUIEx::CreateMaxColorCountControls(int32_t AMin, int32_t AMax) {
  if (MaxColorCountEdit) return;
  MaxColorCountEdit = new TCvIntEdit(this, AMin, AMax);
  MaxColorCountEdit->SetEmptyBelow(0);
  MaxColorCountEdit->SetDefaultValue(AMax);
  MaxColorCountEdit->SetValue(FOptions->MaxColorCount());
  MaxColorCountEdit->OnChange = [this] { Guarded([this] { Changed(); }); };
  MaxColorCountLabel = NewLabel("Max color &count:", MaxColorCountEdit, true);
}

// The track bar is set to the stored plane count before valueChanged is connected, so the initial
// value runs no handler.
void TCvDestEngineUIEx::CreatePlaneCountControls(int32_t AMin, int32_t AMax) {
  if (PlaneCountTrackBar) return;
  PlaneCountTrackBar = new TCvTrackBar(this, AMax);
  PlaneCountTrackBar->setRange(AMin, AMax);
  // A page step of 1 makes the page keys move one plane at a time.
  PlaneCountTrackBar->setPageStep(1);
  PlaneCountTrackBar->setValue(FOptions->PlaneCount());
  // valueChanged also fires when ApplyCouplingState moves the bar. The FSyncingControls check in
  // RunCoupledRule makes that nested PlaneCountChange return at once.
  connect(PlaneCountTrackBar, &QSlider::valueChanged, this, [this] { Guarded([this] { PlaneCountChange(); }); });
  PlaneCountLabel = NewLabel("Plane &count:", PlaneCountTrackBar, true);
}

void TCvDestEngineUIEx::CreateEhbControls() {
  if (EhbCheckBox) return;
  EhbCheckBox = new TCvCheckBox(this);
  EhbCheckBox->setText(QStringLiteral("EHB"));
  EhbCheckBox->setChecked(FOptions->EHB());
  // Connected to clicked, which Qt emits only for user toggles, so SetChecked in
  // ApplyCouplingState does not call EhbClick again; the HAM boxes below work the same way.
  connect(EhbCheckBox, &QCheckBox::clicked, this, [this] { Guarded([this] { EhbClick(); }); });
}

void TCvDestEngineUIEx::CreateHam6Controls() {
  if (Ham6CheckBox) return;
  Ham6CheckBox = new TCvCheckBox(this);
  Ham6CheckBox->setText(QStringLiteral("HAM6"));
  Ham6CheckBox->setChecked(FOptions->HAM6());
  connect(Ham6CheckBox, &QCheckBox::clicked, this, [this] { Guarded([this] { Ham6Click(); }); });
}

void TCvDestEngineUIEx::CreateHam8Controls() {
  if (Ham8CheckBox) return;
  Ham8CheckBox = new TCvCheckBox(this);
  Ham8CheckBox->setText(QStringLiteral("HAM8"));
  Ham8CheckBox->setChecked(FOptions->HAM8());
  connect(Ham8CheckBox, &QCheckBox::clicked, this, [this] { Guarded([this] { Ham8Click(); }); });
}

void TCvDestEngineUIEx::CreateGrayPaletteControls() {
  if (!GrayPaletteCheckBox) GrayPaletteCheckBox = NewCheckBox("Use as &gray palette", FOptions->GrayPalette(), true);
}

void TCvDestEngineUIEx::CreateOriginalColorsControls() {
  if (!OriginalColorsCheckBox)
    OriginalColorsCheckBox = NewCheckBox("Use only original colors", FOptions->OnlyOriginalColors(), false);
}

// An empty factory falls back to the plain fixed-palette combo, and a factory returning null
// raises an internal error. The combo and the new strip are then linked both ways, the strip
// through SetPaletteCombo and the combo through SetStrip.
void TCvDestEngineUIEx::CreateFixedPaletteControlsOfClass(const TFixedPaletteComboFactory& AComboClass,
                                                          int32_t AColumns, int32_t ARows) {
  if (FixedPaletteCombo) return;
  FixedPaletteCombo = AComboClass ? AComboClass(this) : new TCvFixedPaletteComboBox(this);
  if (!FixedPaletteCombo) RaiseInternalError();
  // The parent is set again, so a factory that built the combo without this panel as parent still
  // leaves it owned by the panel.
  FixedPaletteCombo->setParent(this);
  FixedPaletteCombo->SetFullPalette(FOptions->GetFullPalette());
  FixedPaletteCombo->SetPalette(nullptr);
  FixedPaletteCombo->OnChange = [this] { Guarded([this] { Changed(); }); };
  FixedPaletteLabel = NewLabel("&Fixed palette:", FixedPaletteCombo, true);
  FixedPaletteStrip = new TCvDestPalette(this);
  FixedPaletteStrip->SetColumns(AColumns);
  FixedPaletteStrip->SetRows(ARows);
  FixedPaletteStrip->SetFollowResult(false);
  FixedPaletteStrip->SetPaletteCombo(FixedPaletteCombo);
  FixedPaletteCombo->SetStrip(FixedPaletteStrip);
}

// Passes a factory for the plain combo class; other combo classes go through the same parameter of
// the generic builder.
void TCvDestEngineUIEx::CreateFixedPaletteControls(int32_t AColumns, int32_t ARows) {
  CreateFixedPaletteControlsOfClass([](QWidget* AParent) { return new TCvFixedPaletteComboBox(AParent); }, AColumns,
                                    ARows);
}

// The three palette types are added only when this call creates the custom combo. The stored type
// is selected after them so it can match one of the items. Mode controls are built only for a
// non-empty mode set.
void TCvDestEngineUIEx::CreateZxSpectrumPaletteControls(TModeSet AModes) {
  CreatePaletteSeparator();
  if (!CustomPaletteCombo) {
    CreateCustomPaletteControls();
    for (TCvPaletteType type : {TCvPaletteType::ptPulsar, TCvPaletteType::ptColoredLinear, TCvPaletteType::ptAlone})
      CustomPaletteCombo->AddPaletteType(type);
    CustomPaletteCombo->SetPaletteType(FOptions->PaletteType());
  }
  if (AModes != 0) CreateModeControls(AModes);
  CreateDestPalette(16, 1, true);
}

// Follows the ZX Spectrum pattern with the 15x1, 15x2, optional 64x1 and 64x2 types. AWith64Single
// alone decides whether 64x1 is listed.
void TCvDestEngineUIEx::CreateSpectraPaletteControls(bool AWith64Single, TModeSet AModes) {
  CreatePaletteSeparator();
  if (!CustomPaletteCombo) {
    CreateCustomPaletteControls();
    CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColored15x1);
    CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColored15x2);
    if (AWith64Single) CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColored64x1);
    CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColored64x2);
    CustomPaletteCombo->SetPaletteType(FOptions->PaletteType());
  }
  if (AModes != 0) CreateModeControls(AModes);
  CreateDestPalette(16, 4, true);
}

// With no palette combo in this set, the shared label focuses the original-colours check box. The
// strip is built with drops refused.
void TCvDestEngineUIEx::CreateOriginalPaletteControls() {
  CreatePaletteSeparator();
  CreateOriginalColorsControls();
  CreatePaletteLabel();
  CreateDestPalette(16, 16, true);
  PaletteLabel->SetFocusControl(OriginalColorsCheckBox);
}

// ---------------------------------------------------------------------------
// Layout

void TCvDestEngineUIEx::ArrangePaletteControls(const TvelShellUI& AUI, int32_t& ATop) {
  const int32_t margin = AUI.MarginX();
  // This is the width of stretched combos: from the label column to one margin before the right
  // edge, at least 1. For example, width 400, margin 8 and label column 120 give 272.
  const int32_t fullWidth = std::max(width() - margin - LabelColumn(), 1);
  const auto besideX = [&](const QWidget* ALeft) { return ALeft->x() + ALeft->width() + AUI.UnrelatedGapX(); };
  // wideComboRow stretches the combo to fullWidth, while comboRow keeps the combo's own width.
  // Both put the label at the margin, align it with CenterLabel and advance ATop by the combo
  // height plus the gap.
  const auto wideComboRow = [&](QWidget* ALabel, QWidget* ACombo) {
    ACombo->setGeometry(LabelColumn(), ATop, fullWidth, ACombo->height());
    if (ALabel) {
      ALabel->move(margin, ATop);
      TvelShellUI::CenterLabel(ALabel, ACombo);
    }
    ATop += ACombo->height() + AUI.UnrelatedGapY();
  };
  const auto comboRow = [&](QWidget* ALabel, QWidget* ACombo) {
    ACombo->move(LabelColumn(), ATop);
    if (ALabel) {
      ALabel->move(margin, ATop);
      TvelShellUI::CenterLabel(ALabel, ACombo);
    }
    ATop += ACombo->height() + AUI.UnrelatedGapY();
  };
  const auto marginRow = [&](QWidget* AControl) {
    AControl->move(margin, ATop);
    ATop += AControl->height() + AUI.UnrelatedGapY();
  };

  // Rows follow a fixed order, and absent controls take no space. PaletteLabel serves every
  // palette combo, so when several exist it ends up beside the last one placed.
  if (PaletteSeparator) SeparatorRow(AUI, ATop, PaletteSeparator);
  if (OriginalColorsCheckBox) marginRow(OriginalColorsCheckBox);
  if (PaletteCombo) comboRow(PaletteLabel, PaletteCombo);
  if (CustomPaletteCombo) comboRow(PaletteLabel, CustomPaletteCombo);
  if (CustomPaletteComboEx) wideComboRow(PaletteLabel, CustomPaletteComboEx);
  if (PaletteIndexCombo) wideComboRow(PaletteLabel, PaletteIndexCombo);
  if (BorderColorCombo) comboRow(BorderColorLabel, BorderColorCombo);
  if (UsageCombo) comboRow(UsageLabel, UsageCombo);
  if (ModeCombo) {
    ModeCombo->move(LabelColumn(), ATop);
    ModeLabel->move(margin, ATop);
    TvelShellUI::CenterLabel(ModeLabel, ModeCombo);
    if (EditPaletteButton) {
      // The Edit button sits one gap to the right of the mode combo, vertically centred on it.
      EditPaletteButton->move(besideX(ModeCombo), ATop);
      TvelShellUI::CenterVertically(ModeCombo, EditPaletteButton);
    }
    ATop += ModeCombo->height() + AUI.UnrelatedGapY();
  }
  if (PaletteStrip) {
    PaletteStrip->move(LabelColumn(), ATop);
    if (PaletteIndexLabel) {
      PaletteIndexLabel->move(besideX(PaletteStrip), ATop);
      TvelShellUI::CenterVertically(PaletteStrip, PaletteIndexLabel);
    }
    ATop += PaletteStrip->height() + AUI.UnrelatedGapY();
  }
  if (MaxColorCountEdit) {
    MaxColorCountEdit->move(LabelColumn(), ATop);
    MaxColorCountLabel->move(margin, ATop);
    TvelShellUI::AlignClientTop(MaxColorCountLabel, MaxColorCountEdit);
    ATop += MaxColorCountEdit->height() + AUI.UnrelatedGapY();
  }
  // The EHB and HAM boxes share the plane count's row when there is one.
  QWidget* rowAnchor = nullptr;
  QWidget* left = nullptr;
  // The plane count row anchors the EHB and HAM boxes. left is the control they start beside: the
  // track bar's edit when it has one, otherwise the track bar.
  if (PlaneCountTrackBar) {
    PlaneCountTrackBar->move(LabelColumn(), ATop);
    PlaneCountTrackBar->ArrangeEdit();
    PlaneCountLabel->move(margin, ATop);
    TvelShellUI::CenterVertically(PlaneCountTrackBar, PlaneCountLabel);
    rowAnchor = PlaneCountTrackBar;
    left = PlaneCountTrackBar->Edit() ? static_cast<QWidget*>(PlaneCountTrackBar->Edit()) : PlaneCountTrackBar;
  }
  // rowBottom tracks the lowest edge in the shared row, so ATop can later move below all of it.
  int32_t rowBottom = rowAnchor ? ATop + rowAnchor->height() : ATop;
  // A box beside the plane row starts at ATop, a box beside another box takes that box's y, and
  // each is centred on the anchor. With no neighbour, the box starts a new row at the margin and
  // becomes the anchor; for example, without a plane count, HAM6 alone at the margin anchors HAM8
  // to its right.
  const auto placeBox = [&](TCvCheckBox* ABox, QWidget* ABeside) {
    if (ABeside) {
      ABox->move(besideX(ABeside), ABeside == left && rowAnchor ? ATop : ABeside->y());
      if (rowAnchor) TvelShellUI::CenterVertically(rowAnchor, ABox);
    } else {
      ABox->move(margin, ATop);
      rowAnchor = ABox;
    }
    rowBottom = std::max(rowBottom, ABox->y() + ABox->height());
  };
  if (EhbCheckBox) placeBox(EhbCheckBox, left);
  // Each box goes to the right of the nearest earlier box that exists, falling back to the plane
  // row.
  if (Ham6CheckBox) placeBox(Ham6CheckBox, EhbCheckBox ? EhbCheckBox : left);
  if (Ham8CheckBox) placeBox(Ham8CheckBox, Ham6CheckBox ? Ham6CheckBox : (EhbCheckBox ? EhbCheckBox : left));
  // ATop moves only when the shared row holds something.
  if (rowAnchor) ATop = rowBottom + AUI.UnrelatedGapY();
  if (KeepWholePaletteCheckBox) marginRow(KeepWholePaletteCheckBox);
  if (GrayPaletteCheckBox) marginRow(GrayPaletteCheckBox);
  if (FixedPaletteCombo) {
    wideComboRow(FixedPaletteLabel, FixedPaletteCombo);
    // The fixed-palette strip sits below its combo, in the label column.
    FixedPaletteStrip->move(LabelColumn(), ATop);
    ATop += FixedPaletteStrip->height() + AUI.UnrelatedGapY();
  }
}

// ---------------------------------------------------------------------------
// Item pictures

void TCvDestEngineUIEx::DrawPaletteImage(const TCvPalette256* APalette, QImage& AImage, QImage& AMask) {
  // Draws a row of framed colour cells starting three pixels in, while the three left columns keep
  // the window colour. A height below 2 leaves both images untouched.
  const int w = AImage.width(), h = AImage.height();
  if (w <= 0 || h <= 1) return;
  // Cells are c pixels wide, one less than the height, and n is the item's width divided by its
  // height. For a 56x14 item, c is 13, n is 4, and cells start at x 3, 16, 29, 42 and 55.
  const int c = h - 1;
  const int n = w / h;
  const QRgb gray = CvGrayTextColor().rgb();
  const auto plot = [&](int AX, int AY, QRgb AColor) {
    if (AX >= 0 && AX < w && AY >= 0 && AY < h) AImage.setPixel(AX, AY, AColor);
  };
  // Lines end one pixel short of their end point, as the system draws them.
  const auto line = [&](int AX0, int AY0, int AX1, int AY1) {
    // Steps one pixel in each axis at once, so it handles the horizontal, vertical and 45-degree
    // lines this drawing uses.
    const int dx = AX1 > AX0 ? 1 : (AX1 < AX0 ? -1 : 0);
    const int dy = AY1 > AY0 ? 1 : (AY1 < AY0 ? -1 : 0);
    int x = AX0, y = AY0;
    while (x != AX1 || y != AY1) {
      plot(x, y, gray);
      x += dx;
      y += dy;
    }
  };
  // The whole item gets the window colour first, then a white ground for the cells from column 3
  // on.
  AImage.fill(QApplication::palette().color(QPalette::Window));
  for (int y = 0; y < h; ++y)
    for (int x = 3; x < w; ++x) AImage.setPixel(x, y, qRgb(255, 255, 255));
  // Each side starts at the corner the previous side leaves out, so the four lines close the frame
  // with every corner drawn.
  line(3, 0, w - 1, 0);
  line(w - 1, 0, w - 1, c);
  line(w - 1, c, 3, c);
  line(3, c, 3, 0);
  // Dividers run to c + 1 so that, with the last point left out, they still reach the bottom row
  // c.
  for (int k = 1; k <= n; ++k) line(3 + k * c, 0, 3 + k * c, c + 1);
  for (int i = 0; i <= n; ++i) {
    const int x = 3 + i * c;
    // A cell whose index is at or beyond the palette's Count, or every cell when APalette is null,
    // gets a gray cross instead of a colour. plot drops any pixel beyond the image.
    if (APalette && i < APalette->Count()) {
      const TCvStdRGBColor color = APalette->PColors(i)->GetStdRGB();
      // The colour fills only the inside of the cell, leaving the frame and divider lines gray.
      for (int y = 1; y < c; ++y)
        for (int xx = x + 1; xx < x + c; ++xx) plot(xx, y, qRgb(color.R, color.G, color.B));
    } else {
      line(x, 0, x + c, c);
      line(x + c, 0, x, c);
    }
  }
  // The mask is white in the three background columns and black over the drawn area.
  AMask.fill(Qt::white);
  for (int y = 0; y < AMask.height(); ++y)
    for (int x = 3; x < AMask.width(); ++x) AMask.setPixel(x, y, qRgb(0, 0, 0));
}

// Both images take the list's item size, so the cell layout follows the dimensions from
// NewImageList.
void TCvDestEngineUIEx::AddPalettePicture(TCvImageList& AList, const TCvPalette256& APalette) {
  QImage image(AList.Width(), AList.Height(), QImage::Format_RGB32);
  QImage mask(AList.Width(), AList.Height(), QImage::Format_RGB32);
  DrawPaletteImage(&APalette, image, mask);
  AList.Add(image, mask);
}

// ---------------------------------------------------------------------------
// Coupled controls

TCvPaletteCouplingState TCvDestEngineUIEx::CouplingState() const {
  // Takes a snapshot of the coupled controls for the CvPaletteCoupling rules. Has flags are set
  // only for controls that exist, and missing check boxes read as unchecked. The usage counts only
  // while its combo has a selection.
  TCvPaletteCouplingState state;
  if (PlaneCountTrackBar) {
    state.HasPlaneCount = true;
    state.PlaneCount = PlaneCountTrackBar->value();
    state.MaxPlaneCount = PlaneCountTrackBar->maximum();
  }
  state.HasEhb = EhbCheckBox != nullptr;
  state.Ehb = IsChecked(EhbCheckBox);
  state.HasHam6 = Ham6CheckBox != nullptr;
  state.Ham6 = IsChecked(Ham6CheckBox);
  state.HasHam8 = Ham8CheckBox != nullptr;
  state.Ham8 = IsChecked(Ham8CheckBox);
  if (UsageCombo && UsageCombo->currentIndex() >= 0) {
    state.HasUsage = true;
    state.Usage = UsageCombo->GetUsage();
  }
  state.HasFillAsBorder = FillAsBorderCheckBox != nullptr;
  state.FillAsBorder = IsChecked(FillAsBorderCheckBox);
  return state;
}

// Writes the rule's result back, changing only controls whose value differs. The plane count is
// applied whenever the track bar exists, the usage only when the state carries one.
void TCvDestEngineUIEx::ApplyCouplingState(const TCvPaletteCouplingState& AState) {
  if (PlaneCountTrackBar && PlaneCountTrackBar->value() != AState.PlaneCount)
    PlaneCountTrackBar->setValue(AState.PlaneCount);
  SetChecked(EhbCheckBox, AState.Ehb);
  SetChecked(Ham6CheckBox, AState.Ham6);
  SetChecked(Ham8CheckBox, AState.Ham8);
  if (AState.HasUsage && UsageCombo && UsageCombo->GetUsage() != AState.Usage) UsageCombo->SetUsage(AState.Usage);
  SetChecked(FillAsBorderCheckBox, AState.FillAsBorder);
}

// The order matters: snapshot, rule, write-back, then the mode and usage updates, then Changed.
// The scope keeps FSyncingControls set through all of it, so control changes made along the way do
// not start another rule, and re-entry is refused at the top.
void TCvDestEngineUIEx::RunCoupledRule(void (*ARule)(TCvPaletteCouplingState&)) {
  if (FSyncingControls) return;
  TSyncScope sync(FSyncingControls);
  TCvPaletteCouplingState state = CouplingState();
  ARule(state);
  ApplyCouplingState(state);
  UpdateHamState();
  Changed();
}

void TCvDestEngineUIEx::PlaneCountChange() { RunCoupledRule(&CvPaletteCoupling::PlaneCountChanged); }
void TCvDestEngineUIEx::EhbClick() { RunCoupledRule(&CvPaletteCoupling::EhbClicked); }
void TCvDestEngineUIEx::Ham6Click() { RunCoupledRule(&CvPaletteCoupling::Ham6Clicked); }
void TCvDestEngineUIEx::Ham8Click() { RunCoupledRule(&CvPaletteCoupling::Ham8Clicked); }

// Unlike RunCoupledRule, the sync scope closes before PaletteControlChange, so that call runs with
// FSyncingControls cleared. UpdateHamState is not called here.
void TCvDestEngineUIEx::UsageChange() {
  if (FSyncingControls) return;
  {
    TSyncScope sync(FSyncingControls);
    TCvPaletteCouplingState state = CouplingState();
    CvPaletteCoupling::UsageChanged(state);
    ApplyCouplingState(state);
  }
  PaletteControlChange();
}

// Has the same shape as UsageChange, but uses the fill-as-border rule.
void TCvDestEngineUIEx::FillAsBorderClick() {
  if (FSyncingControls) return;
  {
    TSyncScope sync(FSyncingControls);
    TCvPaletteCouplingState state = CouplingState();
    CvPaletteCoupling::FillAsBorderClicked(state);
    ApplyCouplingState(state);
  }
  PaletteControlChange();
}

// Recomputed from the current controls after a rule. When the state disables the mode combo, a
// mode other than colour is forced to colour and the Edit button is updated. The usage combo's
// colour count needs both a usage combo and a plane count.
void TCvDestEngineUIEx::UpdateHamState() {
  const TCvPaletteCouplingState state = CouplingState();
  if (ModeCombo) {
    const bool enabled = CvPaletteCoupling::ModeEnabled(state);
    ModeCombo->setEnabled(enabled);
    if (!enabled && ModeCombo->currentData().toInt() != int(TCvPaletteMode::pmColor)) {
      ModeCombo->SetMode(TCvPaletteMode::pmColor);
      ModeCombo->UpdateEditButton();
    }
  }
  if (UsageCombo && PlaneCountTrackBar) UsageCombo->SetColorCount(CvPaletteCoupling::UsageColorCount(state));
}

void TCvDestEngineUIEx::EditPaletteClick() {
  TCvPalette256 palette;
  EditPalette(palette, 0);
}
