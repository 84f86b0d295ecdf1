/*
 * Builds the option panels of the Agat writers and attaches them to the writer engines. Each
 * constructor creates its control groups in a fixed order (position, palette, modes, flicker,
 * dithering, comment), and the matching ArrangeControls places the same groups in the same order,
 * passing ATop by reference from one call to the next. The colour panels share creation helpers in
 * TCvAgatColorWriterEngineUI, and the two-frame flag chosen at construction decides which palette
 * types and modes they offer. RegisterAgatDestEngineUIs maps each engine class to a panel factory,
 * and several engines share one panel class.
 */
#include "platforms/eastern/CvSavePlatformAgatWritersUI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvSavePlatformAgat.h"

namespace CvSavePlatformAgat {

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;

// Lets the constructors below combine mode sets with | without spelling out the base class each
// time.
constexpr TCvDestEngineUIEx::TModeSet AgatModeBit(M AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

}  // namespace

void TCvAgatWriterEngineUI::CreateAgatCommentControls() {
  CreateCommentSeparator();
  CreateCommentControls(false);
  // Must come before SetTrimmedText below; otherwise the refill would lose the blanks that place
  // the text on the 16 x 12 grid.
  CommentEdit->SetKeepLeadingBlanks(true);
  // The edit was filled before it knew to keep the leading blanks.
  CommentEdit->SetTrimmedText(QString::fromStdString(Options()->Comment()));
}

void TCvAgatColorWriterEngineUI::CreatePaletteTypeControls(std::initializer_list<T> ATypes) {
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // The combo offers only the given types, in the order given, and then selects the type the
  // options already hold.
  for (T type : ATypes) CustomPaletteCombo->AddPaletteType(type);
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
}

void TCvAgatColorWriterEngineUI::CreateColorModeControls(TModeSet AModes, int32_t AColors) {
  // Black and white is offered only in single-frame mode; the two-frame panels get the flicker
  // limit further down instead.
  if (!FGigascreen) AModes |= AgatModeBit(M::pmBlackWhite);
  CreateModeControls(AModes);
  // The second argument is AColors in two-frame mode and 1 otherwise.
  CreateDestPalette(AColors, FGigascreen ? AColors : 1, true);
  CreateFixedPaletteControls(16, 1);
  if (FGigascreen) CreateMaxFlickeringControls();
  CreateDitheringControls(false, false);
  // The comment group is created last to match its place at the end of ArrangeControls.
  CreateAgatCommentControls();
}

void TCvAgatColorWriterEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeMaxFlickeringControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
  ArrangeCommentControls(AUI, ATop);
}

// Fills APalette with the options' full palette of the chosen type; when GetFullPalette returns
// null, APalette is left empty.
void TCvAgatColorWriterEngineUI::EditFullPalette(TCvPalette256& APalette, int32_t AColumns) {
  const TCvPalette* full = Options()->GetFullPalette();
  APalette.Clear();
  if (full) APalette.AssignColors(full);
  // Qualified call: the EditPalette overrides in the derived panels call back into this method, so
  // a virtual call here would loop.
  TCvAgatWriterEngineUI::EditPalette(APalette, AColumns);
}

TCvAgat7EngineUI::TCvAgat7EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen)
    : TCvAgatColorWriterEngineUI(AOwner, AOptions, AGigascreen) {
  // The 2:1 and 3:1 aspect choices appear only when the options currently hold the 8:3 aspect;
  // otherwise no aspect choice is offered.
  if (Options()->PixelAspect() == TCvPixelAspect::pa8x3)
    CreatePositionControls({TCvPixelAspect::pa2x1, TCvPixelAspect::pa3x1}, false);
  else
    CreatePositionControls({}, false);
  // The two-frame list is the single-frame list without ptColored15.
  if (Gigascreen())
    CreatePaletteTypeControls({T::ptGray8, T::ptGray16, T::ptColored8, T::ptColored16, T::ptColored4096});
  else
    CreatePaletteTypeControls(
        {T::ptGray8, T::ptGray16, T::ptColored8, T::ptColored15, T::ptColored16, T::ptColored4096});
  CreateColorModeControls(AgatModeBit(M::pmGray) | AgatModeBit(M::pmColor), 16);
}

// The column count passed in is ignored; the full palette is shown 96 colours a row.
void TCvAgat7EngineUI::EditPalette(TCvPalette256& APalette, int32_t) { EditFullPalette(APalette, 96); }

TCvAgat7_128x128PCHGEngineUI::TCvAgat7_128x128PCHGEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAgatWriterEngineUI(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // No palette type or mode choice here, because the per-line palettes are picked by the engine.
  CreateDestPalette(16, 16, true);
  CreatePchgControls(true, false, true, false, false);
  CreateDitheringControls(false, false);
  CreateAgatCommentControls();
}

void TCvAgat7_128x128PCHGEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangePchgControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
  ArrangeCommentControls(AUI, ATop);
}

TCvAgat9Engine256x256UI::TCvAgat9Engine256x256UI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen)
    : TCvAgatColorWriterEngineUI(AOwner, AOptions, AGigascreen) {
  CreatePositionControls({}, false);
  CreatePaletteTypeControls({T::ptGrayBRGB, T::ptGrayWRGB, T::ptColoredBRGB, T::ptColoredWRGB, T::ptColored4096});
  CreateColorModeControls(AgatModeBit(M::pmGray) | AgatModeBit(M::pmColorBright) |
                              AgatModeBit(M::pmColorBrightBruteforce) | AgatModeBit(M::pmColor),
                          4);
}

void TCvAgat9Engine256x256UI::EditPalette(TCvPalette256& APalette, int32_t) {
  // With the 4096-colour type nothing is edited and APalette is left as it came in.
  if (Options()->PaletteType() == T::ptColored4096) return;
  EditFullPalette(APalette, 8);
}

TCvAgat7Engine256x256UI::TCvAgat7Engine256x256UI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAgatWriterEngineUI(AOwner, AOptions) {
  // The 1-bit panel has only position, dithering and the comment.
  CreatePositionControls({}, false);
  CreateDitheringControls(false, false);
  CreateAgatCommentControls();
}

void TCvAgat7Engine256x256UI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
  ArrangeCommentControls(AUI, ATop);
}

}  // namespace CvSavePlatformAgat

// Ex engines whose panel takes the two-frame flag get the Ex panel class. TCvAgat7Engine256x256Ex
// and TCvAgat9Engine512x256Ex reuse the panel of their non-Ex engine.
void RegisterAgatDestEngineUIs() {
  using namespace CvSavePlatformAgat;
  RegisterDestEngineUI(CvEngineClass<TCvAgat9Engine512x256>(), &CvMakeEngineUI<TCvAgat9Engine512x256UI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat9Engine512x256Ex>(), &CvMakeEngineUI<TCvAgat9Engine512x256UI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat9Engine256x256>(), &CvMakeEngineUI<TCvAgat9Engine256x256UI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat9Engine256x256Ex>(), &CvMakeEngineUI<TCvAgat9Engine256x256ExUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat7Engine256x256>(), &CvMakeEngineUI<TCvAgat7Engine256x256UI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat7Engine256x256Ex>(), &CvMakeEngineUI<TCvAgat7Engine256x256UI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat7Engine128x256>(), &CvMakeEngineUI<TCvAgat7EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat7Engine128x256Ex>(), &CvMakeEngineUI<TCvAgat7EngineExUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat7Engine128x128>(), &CvMakeEngineUI<TCvAgat7EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat7Engine128x128Ex>(), &CvMakeEngineUI<TCvAgat7EngineExUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat7Engine128x128PCHG>(), &CvMakeEngineUI<TCvAgat7_128x128PCHGEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat7Engine64x64>(), &CvMakeEngineUI<TCvAgat7EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAgat7Engine64x64Ex>(), &CvMakeEngineUI<TCvAgat7EngineExUI>);
}
