/*
 * Implements palette combo boxes and a small image list for their icons. Most lists keep an int
 * code in each item's data: CodeAt and SelectedCode read it, returning -1 for a missing index or
 * missing data, and the typed getters reject codes out of range. The palette lists keep
 * FItemPalettes parallel to their items, with a null entry for type items and "None". They rebuild
 * both through Refill, which silences signals and OnChange, and then restore the earlier
 * selection. The fixed list filters library palettes against its cloned full palette and pushes
 * each selection to an optional strip.
 */
#include "app/controls/CvPaletteComboBoxes.h"

#include <QBitmap>

#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvPaletteControls.h"
#include "core/CvExceptions.h"
#include "core/CvPalette.h"

namespace {

// Item data of entries that carry no code ("None", library palettes).
constexpr int CNoCode = -1;

// Returns CNoCode both for an index outside the items and for an item without data.
int CodeAt(const QComboBox* ACombo, int AIndex) {
  if (AIndex < 0 || AIndex >= ACombo->count()) return CNoCode;
  const QVariant data = ACombo->itemData(AIndex);
  return data.isValid() ? data.toInt() : CNoCode;
}

int SelectedCode(const QComboBox* ACombo) { return CodeAt(ACombo, ACombo->currentIndex()); }

[[noreturn]] void RaiseInvalidParameter() { RaiseOSError(ERROR_INVALID_PARAMETER_CODE); }

QSize IconSizeOf(const TCvImageList* AImages) {
  return AImages ? QSize(AImages->Width(), AImages->Height()) : QSize();
}

}  // namespace

// ---------------------------------------------------------------------------
// TCvImageList

TCvImageList::TCvImageList(QObject* AOwner, int32_t AWidth, int32_t AHeight)
    : QObject(AOwner), FWidth(AWidth), FHeight(AHeight) {}

// Image and mask are both scaled to the list's size. Only mask pixels that are pure white, with
// alpha ignored, count as white. The return value is the new image's index.
int32_t TCvImageList::Add(const QImage& AImage, const QImage& AMask) {
  QPixmap pixmap = QPixmap::fromImage(AImage.scaled(FWidth, FHeight));
  if (!AMask.isNull()) {
    // White mask pixels are the transparent ones.
    const QImage mask = AMask.scaled(FWidth, FHeight).convertToFormat(QImage::Format_RGB32);
    QImage bits(FWidth, FHeight, QImage::Format_MonoLSB);
    bits.setColor(0, qRgb(255, 255, 255));
    bits.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) bits.setPixel(x, y, (mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 0 : 1);
    pixmap.setMask(QBitmap::fromImage(bits));
  }
  FImages.push_back(pixmap);
  return Count() - 1;
}

QPixmap TCvImageList::Pixmap(int32_t AIndex) const {
  // An index out of range yields a null pixmap, so an item with no matching image gets an empty
  // icon.
  if (AIndex < 0 || AIndex >= Count()) return QPixmap();
  return FImages[size_t(AIndex)];
}

// ---------------------------------------------------------------------------
// TCvBasePaletteComboBox

TCvBasePaletteComboBox::TCvBasePaletteComboBox(QWidget* AParent) : TCvComboBox(AParent) {
  // The base constructor shows at most 15 items and registers with the library when one exists.
  setMaxVisibleItems(15);
  // The derived lists answer the library's notifications; while this
  // constructor runs they cannot yet, so they fill themselves.
  if (TCvPaletteList* library = PaletteLibrary()) library->AddClient(this);
}

TCvBasePaletteComboBox::~TCvBasePaletteComboBox() {
  // Unregisters from the library, matching the registration in the constructor.
  if (TCvPaletteList* library = PaletteLibrary()) library->RemoveClient(this);
}

TCvPalette256* TCvBasePaletteComboBox::ItemPalette(int AIndex) const {
  // Returns null for type items, "None" and indices out of range.
  if (AIndex < 0 || AIndex >= int(FItemPalettes.size())) return nullptr;
  return FItemPalettes[size_t(AIndex)].get();
}

// Matches by address, not content, and returns the first hit or -1.
int TCvBasePaletteComboBox::IndexOfPalette(const TCvPalette256* APalette) const {
  if (!APalette) return -1;
  for (size_t i = 0; i < FItemPalettes.size(); ++i)
    if (FItemPalettes[i].get() == APalette) return int(i);
  return -1;
}

std::shared_ptr<TCvPalette256> TCvBasePaletteComboBox::SelectedShared() const {
  const int index = currentIndex();
  if (index < 0 || index >= int(FItemPalettes.size())) return nullptr;
  return FItemPalettes[size_t(index)];
}

void TCvBasePaletteComboBox::AddPaletteItem(const std::shared_ptr<TCvPalette256>& APalette) {
  // Palette items get CNoCode as data, so SelectedCode reads -1 for them. A null palette appears
  // as "None".
  addItem(APalette ? QString::fromStdString(APalette->Name()) : QStringLiteral("None"), CNoCode);
  FItemPalettes.push_back(APalette);
}

void TCvBasePaletteComboBox::ClearItems() {
  // The items and FItemPalettes are cleared together to keep them parallel.
  clear();
  FItemPalettes.clear();
}

void TCvBasePaletteComboBox::Refill(const std::function<void()>& AFill) {
  // OnChange is moved out and signals are blocked, so the Change calls made during the rebuild
  // reach only related controls and the strip. Both are restored whether AFill returns or throws.
  std::function<void()> event = std::move(OnChange);
  OnChange = nullptr;
  const bool blocked = blockSignals(true);
  try {
    AFill();
  } catch (...) {
    blockSignals(blocked);
    OnChange = std::move(event);
    throw;
  }
  blockSignals(blocked);
  OnChange = std::move(event);
}

void TCvBasePaletteComboBox::FillItems() {
  Refill([this] {
    // Holding the chosen palette keeps its address from being reused while
    // the list is rebuilt.
    const std::shared_ptr<TCvPalette256> chosen = SelectedShared();
    // The selection is read before clearing. Type items come first, with index equal to code for
    // 0..ptRGB111, and the library palettes follow. If a palette was chosen, SetPalette reselects
    // it and GetPaletteType had read ptColored, so SetPaletteType keeps it.
    TCvPalette256* palette = GetPalette();
    const TCvPaletteType type = GetPaletteType();
    ClearItems();
    for (int32_t t = 0; t <= int32_t(TCvPaletteType::ptRGB111); ++t) {
      addItem(QString::fromUtf8(PaletteTypeCaption(static_cast<TCvPaletteType>(t))), t);
      FItemPalettes.push_back(nullptr);
    }
    if (TCvPaletteList* library = PaletteLibrary())
      for (int32_t i = 0; i < library->Count(); ++i) AddPaletteItem(library->GetItem(i));
    SetPalette(palette);
    SetPaletteType(type);
  });
}

TCvPaletteType TCvBasePaletteComboBox::GetPaletteType() const {
  const int code = SelectedCode(this);
  // Codes outside the type range, including the -1 of palette items, read as ptColored.
  if (code < 0 || code >= CvPaletteTypeCount) return TCvPaletteType::ptColored;
  return static_cast<TCvPaletteType>(code);
}

void TCvBasePaletteComboBox::SetPaletteType(TCvPaletteType AType) {
  // ptColored is ignored, so it never overrides a palette selection.
  if (AType == TCvPaletteType::ptColored) return;
  const int index = findData(int(AType));
  if (index < 0) return;
  setCurrentIndex(index);
  Change();
}

// ---------------------------------------------------------------------------
// TCvPaletteComboBox

TCvPaletteComboBox::TCvPaletteComboBox(QWidget* AParent) : TCvBasePaletteComboBox(AParent) {
  FillItems();
  // After the first fill the first type item is selected.
  setCurrentIndex(0);
}

TCvPalette256* TCvPaletteComboBox::GetPalette() const { return ItemPalette(currentIndex()); }

void TCvPaletteComboBox::SetPalette(TCvPalette256* APalette) {
  const int index = IndexOfPalette(APalette);
  // An unknown or null palette selects the first item without calling Change.
  if (index < 0) {
    setCurrentIndex(count() > 0 ? 0 : -1);
    return;
  }
  setCurrentIndex(index);
  Change();
}

// ---------------------------------------------------------------------------
// TCvFixedPaletteComboBox

TCvFixedPaletteComboBox::TCvFixedPaletteComboBox(QWidget* AParent) : TCvBasePaletteComboBox(AParent) {
  // The fill's SetPalette(nullptr) selects the first item, "None".
  FillItems();
}

TCvFixedPaletteComboBox::~TCvFixedPaletteComboBox() = default;

// Returns true for every palette, so the filter rests on the count and containment tests.
bool TCvFixedPaletteComboBox::AcceptPalette(const TCvPalette256*) const { return true; }

void TCvFixedPaletteComboBox::FillItems() {
  Refill([this] {
    // Holding the chosen palette keeps its address from being reused while
    // the list is rebuilt.
    const std::shared_ptr<TCvPalette256> chosen = SelectedShared();
    TCvPalette256* palette = GetPalette();
    ClearItems();
    // "None" is always item 0, so the fallback index 0 exists.
    AddPaletteItem(nullptr);
    if (FFullPalette) {
      const int32_t full = FFullPalette->GetCount();
      if (TCvPaletteList* library = PaletteLibrary())
        for (int32_t i = 0; i < library->Count(); ++i) {
          const std::shared_ptr<TCvPalette256>& item = library->GetItem(i);
          // Example: for a full palette of 16 colours, a library palette qualifies with at most 14
          // colours, no more than MaxColorCount, and every colour found in the full palette.
          if (item->Count() < full - 1 && item->Count() <= MaxColorCount && AcceptPalette(item.get()) && FFullPalette->ContainsAll(item.get()))
            AddPaletteItem(item);
        }
    }
    SetPalette(palette);
  });
  UpdateStrip();
}

TCvPalette256* TCvFixedPaletteComboBox::GetPalette() const { return ItemPalette(currentIndex()); }

void TCvFixedPaletteComboBox::SetPalette(TCvPalette256* APalette) {
  const int index = IndexOfPalette(APalette);
  if (index < 0) {
    setCurrentIndex(count() > 0 ? 0 : -1);
  } else {
    setCurrentIndex(index);
    Change();
  }
  UpdateStrip();
}

void TCvFixedPaletteComboBox::Change() {
  // The strip follows every change, including the Change calls made inside a rebuild.
  TCvBasePaletteComboBox::Change();
  UpdateStrip();
}

void TCvFixedPaletteComboBox::SetFullPalette(const TCvPalette* APalette) {
  // The palette is cloned so the list keeps its own copy. Without one, the rebuilt list holds only
  // "None".
  FFullPalette = APalette ? APalette->Clone() : nullptr;
  FillItems();
}

void TCvFixedPaletteComboBox::SetStrip(TCvDestPalette* AStrip) {
  FStrip = AStrip;
  UpdateStrip();
}

void TCvFixedPaletteComboBox::UpdateStrip() {
  if (FStrip) FStrip->SetPalette(GetPalette());
}

// ---------------------------------------------------------------------------
// TCvPaletteUsageComboBox

QString TCvPaletteUsageComboBox::GetUsageText(TCvPaletteUsage AUsage) const {
  // The caption depends on FColorCount, which is why SetColorCount rewrites the item texts.
  return QString::fromStdString(PaletteUsageCaption(AUsage, FColorCount));
}

void TCvPaletteUsageComboBox::AddUsage(TCvPaletteUsage AUsage) { addItem(GetUsageText(AUsage), int(AUsage)); }

TCvPaletteUsage TCvPaletteUsageComboBox::GetUsage() const {
  const int code = SelectedCode(this);
  // No selection, or a code out of range, raises an internal error. Mode and type lists raise an
  // invalid parameter instead.
  if (code < 0 || code >= CvPaletteUsageCount) RaiseInternalError();
  return static_cast<TCvPaletteUsage>(code);
}

void TCvPaletteUsageComboBox::SetUsage(TCvPaletteUsage AUsage) {
  const int index = findData(int(AUsage));
  if (index < 0) RaiseInternalError();
  setCurrentIndex(index);
}

void TCvPaletteUsageComboBox::SetColorCount(int32_t ACount) {
  // An unchanged count does nothing. Otherwise the texts are redone with signals blocked, and
  // items with no valid code are skipped.
  if (ACount == FColorCount) return;
  FColorCount = ACount;
  const bool blocked = blockSignals(true);
  for (int i = 0; i < count(); ++i) {
    const int code = CodeAt(this, i);
    if (code >= 0 && code < CvPaletteUsageCount) setItemText(i, GetUsageText(static_cast<TCvPaletteUsage>(code)));
  }
  blockSignals(blocked);
}

// ---------------------------------------------------------------------------
// TCvPaletteModeComboBox

void TCvPaletteModeComboBox::AddMode(TCvPaletteMode AMode) {
  addItem(QString::fromUtf8(PaletteModeCaption(AMode)), int(AMode));
}

TCvPaletteMode TCvPaletteModeComboBox::GetMode() const {
  const int code = SelectedCode(this);
  if (code < 0 || code >= CvPaletteModeCount) RaiseInvalidParameter();
  return static_cast<TCvPaletteMode>(code);
}

bool TCvPaletteModeComboBox::HasMode(TCvPaletteMode AMode) const { return findData(int(AMode)) >= 0; }

void TCvPaletteModeComboBox::SetMode(TCvPaletteMode AMode) {
  const int index = findData(int(AMode));
  if (index < 0) RaiseInvalidParameter();
  setCurrentIndex(index);
}

void TCvPaletteModeComboBox::SetEditButton(QWidget* AButton) {
  FEditButton = AButton;
  UpdateEditButton();
}

void TCvPaletteModeComboBox::UpdateEditButton() {
  if (!FEditButton) return;
  const auto* panel = dynamic_cast<const TCvDestEngineUIEx*>(parentWidget());
  // The button is enabled only when the custom mode is selected and the parent is a
  // TCvDestEngineUIEx that allows palette editing. Any other parent leaves it disabled.
  FEditButton->setEnabled(SelectedCode(this) == int(TCvPaletteMode::pmCustom) && panel && panel->CanEditPalette());
}

void TCvPaletteModeComboBox::Change() {
  // The button state is updated after OnChange and the related controls.
  TCvComboBox::Change();
  UpdateEditButton();
}

// ---------------------------------------------------------------------------
// TCvCustomPaletteComboBox, TCvCustomPaletteComboBoxEx, TCvPaletteIndexComboBoxEx

void TCvCustomPaletteComboBox::AddPaletteType(TCvPaletteType AType) {
  addItem(QString::fromUtf8(PaletteTypeCaption(AType)), int(AType));
}

TCvPaletteType TCvCustomPaletteComboBox::GetPaletteType() const {
  const int code = SelectedCode(this);
  if (code < 0 || code >= CvPaletteTypeCount) RaiseInvalidParameter();
  return static_cast<TCvPaletteType>(code);
}

void TCvCustomPaletteComboBox::SetPaletteType(TCvPaletteType AType) {
  const int index = findData(int(AType));
  if (index < 0) RaiseInvalidParameter();
  setCurrentIndex(index);
}

void TCvCustomPaletteComboBoxEx::SetImages(TCvImageList* AImages) {
  FImages = AImages;
  // A null list keeps the earlier icon size.
  if (AImages) setIconSize(IconSizeOf(AImages));
}

void TCvCustomPaletteComboBoxEx::AddPaletteType(TCvPaletteType AType, int32_t AImageIndex) {
  addItem(QString::fromUtf8(PaletteTypeCaption(AType)), int(AType));
  // The icon comes from AImageIndex; an index out of range gives an empty icon.
  if (FImages) setItemIcon(count() - 1, QIcon(FImages->Pixmap(AImageIndex)));
}

TCvPaletteType TCvCustomPaletteComboBoxEx::GetPaletteType() const {
  const int code = SelectedCode(this);
  if (code < 0 || code >= CvPaletteTypeCount) RaiseInvalidParameter();
  return static_cast<TCvPaletteType>(code);
}

void TCvCustomPaletteComboBoxEx::SetPaletteType(TCvPaletteType AType) {
  const int index = findData(int(AType));
  if (index < 0) RaiseInvalidParameter();
  setCurrentIndex(index);
}

void TCvPaletteIndexComboBoxEx::SetImages(TCvImageList* AImages) {
  FImages = AImages;
  if (AImages) setIconSize(IconSizeOf(AImages));
}

void TCvPaletteIndexComboBoxEx::AddItem(const QString& AText) {
  addItem(AText);
  // Item n takes image n, so images must be added in item order.
  if (FImages) setItemIcon(count() - 1, QIcon(FImages->Pixmap(count() - 1)));
}
