#pragma once
// The combo boxes of the palette section: the palette choice mixing RGB
// bit-depth palette types with the palette library, the fixed-palette
// choice offering only library palettes the mode can show, the palette-usage
// list whose texts count colours, the palette-mode list with its "Edit..."
// button, and the lists of palette types and hardware palette numbers that
// writer panels fill. Items carry codes or palettes; selecting by value is
// strict where a panel relies on it.
//
// Library palettes are held through the library's shared ownership, so a
// palette the library drops stays valid until the list is refilled.
#include "app/controls/CvOptionControls.h"
#include "app/controls/CvPaletteLibrary.h"
#include "core/CvDestEngineOptions.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class TCvPalette;
class TCvPalette256;
class TCvDestPalette;

// A list of equally sized pictures for the items of a combo box; each
// picture comes with a mask whose white pixels are transparent.
class TCvImageList : public QObject {
public:
  TCvImageList(QObject* AOwner, int32_t AWidth, int32_t AHeight);
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t Count() const { return int32_t(FImages.size()); }
  // Appends the picture; returns its index.
  int32_t Add(const QImage& AImage, const QImage& AMask);
  // The picture at AIndex with its transparency; a null pixmap outside the list.
  QPixmap Pixmap(int32_t AIndex) const;

private:
  int32_t FWidth;
  int32_t FHeight;
  std::vector<QPixmap> FImages;
};

// The palette choosers: the selection can be read and set as a palette. The
// list registers with the palette library while it exists.
class TCvBasePaletteComboBox : public TCvComboBox {
public:
  explicit TCvBasePaletteComboBox(QWidget* AParent = nullptr);
  ~TCvBasePaletteComboBox() override;

  // The palette of the selected item, or null.
  virtual TCvPalette256* GetPalette() const = 0;
  // Selects APalette's item and runs the change handling.
  virtual void SetPalette(TCvPalette256* APalette) = 0;

  // Refills the list, keeping the chosen palette or palette type.
  virtual void FillItems();
  // The selected palette-type code; ptColored when a palette or nothing is selected.
  TCvPaletteType GetPaletteType() const;
  // Selects the item of AType and runs the change handling; ptColored and
  // unlisted codes are ignored.
  void SetPaletteType(TCvPaletteType AType);

protected:
  // The library palette of item AIndex; null for other items.
  TCvPalette256* ItemPalette(int AIndex) const;
  int IndexOfPalette(const TCvPalette256* APalette) const;
  std::shared_ptr<TCvPalette256> SelectedShared() const;
  void AddPaletteItem(const std::shared_ptr<TCvPalette256>& APalette);
  void ClearItems();
  // Runs AFill with the change event detached, within one update of the items.
  void Refill(const std::function<void()>& AFill);

private:
  // One entry per item: the library palette or null.
  std::vector<std::shared_ptr<TCvPalette256>> FItemPalettes;
};

// RGB palette types 0 to 9, then the library palettes by name.
class TCvPaletteComboBox : public TCvBasePaletteComboBox, public ICvPaletteListClient {
public:
  explicit TCvPaletteComboBox(QWidget* AParent = nullptr);
  TCvPalette256* GetPalette() const override;
  // Falls back to item 0 without change handling when APalette is not listed.
  void SetPalette(TCvPalette256* APalette) override;
  void PaletteListChanged() override { FillItems(); }
};

// "None" and the library palettes that fit the mode's full palette.
class TCvFixedPaletteComboBox : public TCvBasePaletteComboBox, public ICvPaletteListClient {
public:
  explicit TCvFixedPaletteComboBox(QWidget* AParent = nullptr);
  ~TCvFixedPaletteComboBox() override;

  void FillItems() override;
  TCvPalette256* GetPalette() const override;
  // Falls back to "None" without change handling when APalette is not listed.
  void SetPalette(TCvPalette256* APalette) override;
  void Change() override;
  void PaletteListChanged() override { FillItems(); }

  // Whether APalette may be offered; writer units narrow it.
  virtual bool AcceptPalette(const TCvPalette256* APalette) const;

  // A copy of APalette (null: none) becomes the full palette; refills.
  void SetFullPalette(const TCvPalette* APalette);
  const TCvPalette* FullPalette() const { return FFullPalette.get(); }
  void SetStrip(TCvDestPalette* AStrip);
  TCvDestPalette* Strip() const { return FStrip; }
  void UpdateStrip();

  // Copied from the options before every refill, for AcceptPalette.
  TCvStdRGBColor FillColor{0, 0, 0};
  bool FillAsBorder = false;
  TCvPaletteUsage PaletteUsage = TCvPaletteUsage::puColorsLessOne;
  // The most colours the mode can show at once: a larger fixed palette
  // could only end in a failed conversion.
  int32_t MaxColorCount = 256;

private:
  // A copy: the options rebuild their full palette at every change.
  std::unique_ptr<TCvPalette> FFullPalette;
  QPointer<TCvDestPalette> FStrip;
};

// Usage codes 0..2 with texts counting the colours of a ColorCount palette.
class TCvPaletteUsageComboBox : public TCvComboBox {
public:
  using TCvComboBox::TCvComboBox;
  QString GetUsageText(TCvPaletteUsage AUsage) const;
  void AddUsage(TCvPaletteUsage AUsage);
  // "Internal error" when nothing is selected.
  TCvPaletteUsage GetUsage() const;
  // "Internal error" when AUsage is not listed.
  void SetUsage(TCvPaletteUsage AUsage);
  int32_t ColorCount() const { return FColorCount; }
  // Rewrites the texts; the selection stays and no change is reported.
  void SetColorCount(int32_t ACount);

private:
  int32_t FColorCount = 16;
};

// Palette modes with the "Edit..." button of the mode "Custom".
class TCvPaletteModeComboBox : public TCvComboBox {
public:
  using TCvComboBox::TCvComboBox;
  void AddMode(TCvPaletteMode AMode);
  // OS error 87 when nothing is selected.
  TCvPaletteMode GetMode() const;
  // OS error 87 when AMode is not listed.
  void SetMode(TCvPaletteMode AMode);
  bool HasMode(TCvPaletteMode AMode) const;
  void SetEditButton(QWidget* AButton);
  QWidget* EditButton() const { return FEditButton; }
  // The button is enabled exactly while "Custom" is selected and the panel
  // owning the list lets its palette be edited.
  void UpdateEditButton();
  void Change() override;

private:
  QPointer<QWidget> FEditButton;
};

// Palette types a writer panel lists.
class TCvCustomPaletteComboBox : public TCvComboBox {
public:
  using TCvComboBox::TCvComboBox;
  void AddPaletteType(TCvPaletteType AType);
  // OS error 87 when nothing is selected.
  TCvPaletteType GetPaletteType() const;
  // OS error 87 when AType is not listed.
  void SetPaletteType(TCvPaletteType AType);
};

// Palette types with pictures from the combo's image list.
class TCvCustomPaletteComboBoxEx : public TCvComboBoxEx {
public:
  using TCvComboBoxEx::TCvComboBoxEx;
  void SetImages(TCvImageList* AImages);
  TCvImageList* Images() const { return FImages; }
  void AddPaletteType(TCvPaletteType AType, int32_t AImageIndex);
  TCvPaletteType GetPaletteType() const;
  void SetPaletteType(TCvPaletteType AType);

private:
  QPointer<TCvImageList> FImages;
};

// Hardware palette numbers: item i shows picture i of the image list.
class TCvPaletteIndexComboBoxEx : public TCvComboBoxEx {
public:
  using TCvComboBoxEx::TCvComboBoxEx;
  void SetImages(TCvImageList* AImages);
  TCvImageList* Images() const { return FImages; }
  void AddItem(const QString& AText);

private:
  QPointer<TCvImageList> FImages;
};
