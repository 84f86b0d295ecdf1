/*
 * Builds the option panels for the PMD 85 writers and files them under their engines. The main
 * panel lists the palette types from ptPMD85A through ptPMD85GCustom and adds four attribute rows,
 * each with a label, a colour box and a "Select..." button, tied to the custom list item. Choosing
 * a colour updates its box and calls PaletteControlChange; ReadControls then copies the boxes into
 * the options, but only while the custom type is chosen. UpdateMetrics sizes the rows and
 * ArrangeControls places them between the palette controls and dithering. The ColorAce panel holds
 * only position and dithering.
 */
#include "platforms/eastern/CvSavePlatformPMD85UI.h"

#include "app/controls/CvDialogService.h"
#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvSavePlatformPMD85.h"
#include "shell/velShellForm.h"

namespace CvSavePlatformPMD85 {

namespace {
// The list index whose choice brings in the attribute rows.
constexpr int PMD85CustomItem = 6;
}  // namespace

TCvPMD85EngineUI::TCvPMD85EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  using M = TCvPaletteMode;
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // Types are added in enum order, so list items follow the enum from ptPMD85A to ptPMD85GCustom.
  for (int32_t t = int32_t(TCvPaletteType::ptPMD85A); t <= int32_t(TCvPaletteType::ptPMD85GCustom); ++t)
    CustomPaletteCombo->AddPaletteType(TCvPaletteType(t));
  CustomPaletteCombo->SetPaletteType(AOptions->PaletteType());
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmColor));
  CreateDestPalette(8, 1, true);
  // Row i is attribute value i written in two bits; box i starts from CustomColors()[i].
  static const char* const suffixes[4] = {" 00:", " 01:", " 10:", " 11:"};
  for (int32_t i = 0; i < 4; ++i) {
    auto* label = new TCvLabel(this);
    label->SetCaption(QStringLiteral("Attribute") + QString::fromLatin1(suffixes[i]));
    AddLabel(label);
    auto* box = new TCvColorBox(this);
    box->SetStdRGB(AOptions->CustomColors()[size_t(i)]);
    auto* button = new TCvButton(this);
    button->setText(QStringLiteral("Select..."));
    // Captures i by value so each button opens the dialog for its own row.
    connect(button, &QPushButton::clicked, this, [this, i] { Guarded([this, i] { SelectCustomColorClick(i); }); });
    CustomColorLabels[size_t(i)] = label;
    CustomColorBoxes[size_t(i)] = box;
    CustomColorButtons[size_t(i)] = button;
    // The colours are the palette only while "Custom" is chosen.
    for (QWidget* control : {static_cast<QWidget*>(label), static_cast<QWidget*>(box), static_cast<QWidget*>(button)})
      CustomPaletteCombo->AddRelated(PMD85CustomItem, control, false);
  }
  CreateDitheringControls(false, true);
}

void TCvPMD85EngineUI::SelectCustomColorClick(int32_t AIndex) {
  TCvColorBox* box = CustomColorBoxes[size_t(AIndex)];
  QColor chosen;
  // A cancelled dialog changes nothing.
  if (!DialogService().SelectColor(this, box->Color(), chosen)) return;
  // Choosing the same colour again triggers no conversion.
  if (chosen.rgb() == box->Color().rgb()) return;
  box->SetColor(chosen);
  // ReadControls stores the boxes in the options inside the update, so the
  // change counts and the picture is converted again.
  PaletteControlChange();
}

void TCvPMD85EngineUI::UpdateMetrics(const TvelShellUI& AUI) {
  TCvDestEngineUIEx::UpdateMetrics(AUI);
  for (int32_t i = 0; i < 4; ++i) {
    AUI.SizeButton(CustomColorButtons[size_t(i)]);
    // Each box is as tall as its button and twice as wide; for example, a 24-pixel button gives a
    // 48 x 24 box.
    const int32_t height = CustomColorButtons[size_t(i)]->height();
    CustomColorBoxes[size_t(i)]->resize(2 * height, height);
    CustomColorLabels[size_t(i)]->AutoSizeToText();
  }
}

void TCvPMD85EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  for (int32_t i = 0; i < 4; ++i) {
    TCvColorBox* box = CustomColorBoxes[size_t(i)];
    TCvButton* button = CustomColorButtons[size_t(i)];
    box->move(LabelColumn(), ATop);
    button->move(box->x() + box->width() + AUI.RelatedGapX(), ATop);
    CustomColorLabels[size_t(i)]->move(AUI.MarginX(), ATop);
    TvelShellUI::CenterVertically(button, CustomColorLabels[size_t(i)]);
    // Each row advances ATop by its button height plus the related gap.
    ATop += button->height() + AUI.RelatedGapY();
  }
  // After the last row, the related gap is swapped for the unrelated gap before dithering.
  ATop += AUI.UnrelatedGapY() - AUI.RelatedGapY();
  ArrangeDitheringControls(AUI, ATop);
}

void TCvPMD85EngineUI::ReadControls() {
  TCvDestEngineUIEx::ReadControls();
  TCvDestEngineOptions& o = *Options();
  // Other palette types leave the stored custom colours untouched.
  if (o.PaletteType() != TCvPaletteType::ptPMD85GCustom) return;
  o.SetCustomColor1(CustomColorBoxes[0]->GetStdRGB());
  o.SetCustomColor2(CustomColorBoxes[1]->GetStdRGB());
  o.SetCustomColor3(CustomColorBoxes[2]->GetStdRGB());
  o.SetCustomColor4(CustomColorBoxes[3]->GetStdRGB());
}

TCvPMD85CAEngineUI::TCvPMD85CAEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateDitheringControls(true, true);
}

void TCvPMD85CAEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformPMD85

void RegisterPMD85DestEngineUIs() {
  using namespace CvSavePlatformPMD85;
  RegisterDestEngineUI(CvEngineClass<TCvPMD85Engine>(), &CvMakeEngineUI<TCvPMD85EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvPMD85CAEngine>(), &CvMakeEngineUI<TCvPMD85CAEngineUI>);
}
