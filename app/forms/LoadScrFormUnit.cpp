/*
 * Runs the Import dialog for a native file: it picks one of the caller's reader candidates,
 * decodes it into FBitmap and builds FPreview from it, enlarged by the pixel factors, for the
 * preview view. Every user change to the pixel bars or the palette lists writes the choice into
 * the reader or the factors and calls Refresh, which decodes again and refills the lists and the
 * palette strip. FUpdateCount, raised through TUpdating, keeps the dialog's own control changes
 * from reaching those handlers. Execute hands FPreview and the palettes to the caller, while copy
 * and save decode afresh through OutputBitmap. UpdateSizes sizes the controls and ArrangeContent
 * places them.
 */
#include "app/forms/LoadScrFormUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMenu>
#include <QPlainTextEdit>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/controls/CvControls.h"
#include "app/forms/CvDestActions.h"
#include "app/controls/CvDialogService.h"
#include "app/controls/CvImageViews.h"
#include "app/controls/CvOptionControls.h"
#include "app/controls/CvPaletteControls.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "core/CvPaletteRGB.h"
#include "core/CvPictureCodec.h"
#include "core/CvRound.h"
#include "core/CvStream.h"

namespace {

// fromStdString reads the bytes as UTF-8.
QString Text(const std::string& AText) { return QString::fromStdString(AText); }

// Both tables are indexed by TCvImportSaveFormat, so their order must stay sfBmp, sfPng, sfGif;
// the constructor's loop over 3 actions relies on the same order.
const char* const SaveFormatNames[] = {"BMP", "PNG", "GIF"};
const char* const SaveFormatExtensions[] = {".bmp", ".png", ".gif"};

// A failed save never leaves a part-written file behind.
// The trimmed texts joined as the info line shows them.
QString InfoText(const std::string& AAuthor, const std::string& AComment) {
  // Example: author "  Ann " and comment "" give "Ann"; both blank give an empty string, which
  // UpdateTexts takes as a reason to hide the info line.
  const QString author = Text(AAuthor).trimmed();
  const QString comment = Text(AComment).trimmed();
  if (!author.isEmpty() && !comment.isEmpty()) return author + QStringLiteral(" / ") + comment;
  return author.isEmpty() ? comment : author;
}

// Raises the dialog's update counter for a scope: its own changes to the
// controls are no user choices.
class TUpdating {
public:
  // Handlers return early while the count is above zero. The destructor lowers it again on every
  // exit, exceptions included, and copying is deleted so each raise is matched by exactly one
  // drop.
  explicit TUpdating(int32_t& ACount) : FCount(ACount) { ++FCount; }
  ~TUpdating() { --FCount; }
  TUpdating(const TUpdating&) = delete;
  TUpdating& operator=(const TUpdating&) = delete;

private:
  int32_t& FCount;
};

}  // namespace

std::pair<int32_t, int32_t> ImportPixelFactors(TCvPixelAspect AAspect) {
  // at() throws std::out_of_range for an aspect outside the table.
  const TCvPixelAspectInfo& info = CvPixelAspects.at(size_t(AAspect));
  // The packed pair holds b in its low half and a in its high half.
  const double a = info.Second, b = info.First;
  // Example: a = 1, b = 2 gives (1, 2), a = 2, b = 1 gives (2, 1), and equal halves give (1, 1). A
  // ratio that is not whole, such as 3:2, is rounded by CvRound.
  if (a < b) return {1, CvRound(b / a)};
  return {CvRound(a / b), 1};
}

QString ImportCommentBlockText(const std::string& ABlock) {
  // Cutting is by QString length, so it counts UTF-16 units. A 40-unit block becomes lines of 16,
  // 16 and 8, and an empty block gives an empty string.
  const QString block = Text(ABlock);
  QString result;
  for (qsizetype i = 0; i < block.size(); i += 16) {
    if (i > 0) result += QLatin1Char('\n');
    result += block.mid(i, 16);
  }
  return result;
}

// ---------------------------------------------------------------------------
// TLoadScrForm

TLoadScrForm::TLoadScrForm(TCvLoadSource& ALoadSource, TCvSourceEngineList& AEngines)
    : TvelShellCustomDialogForm(QApplication::activeWindow(), QApplication::activeWindow()),
      FLoadSource(ALoadSource),
      FEngines(AEngines) {
  // The parent is whatever window is active when the dialog is made.
  setWindowTitle(QStringLiteral("Import"));

  // The memo has no wrapping and no scroll bars because UpdateSizes sizes it to exactly 16 columns
  // by 12 lines. It stays hidden until UpdateTexts finds a non-blank block.
  FCommentMemo = new QPlainTextEdit(this);
  FCommentMemo->setReadOnly(true);
  FCommentMemo->setFrameShape(QFrame::NoFrame);
  FCommentMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FCommentMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FCommentMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FCommentMemo->document()->setDocumentMargin(2);
  FCommentMemo->hide();

  FPreviewImage = new TCvSourceDestImage(this);

  FInfoEdit = new TvelShellEdit(this);
  FInfoEdit->setReadOnly(true);
  FInfoEdit->setFrame(false);
  FInfoEdit->hide();

  // With a single candidate a fixed label names it; otherwise a combo lists the candidates. Only
  // one of the two pairs of pointers is ever set, and the layout code checks which one.
  if (FEngines.GetCount() == 1) {
    FReaderLabel = NewLabel("", nullptr);
    FReaderLabel->SetAlignment(TAlignment::taCenter);
  } else {
    FTypeCombo = NewCombo();
    FTypeLabel = NewLabel("Image &type:", FTypeCombo);
    // This handler does not check FUpdateCount; SelectEngine itself ignores a pick of the reader
    // that is already current.
    FTypeCombo->OnChange = [this] { SelectEngine(FTypeCombo->currentIndex()); };
  }
  FGeometryLabel = NewLabel("-", nullptr);
  FGeometryLabel->SetAlignment(TAlignment::taCenter);

  FPixelWidthBar = NewTrackBar();
  FPixelWidthLabel = NewLabel("Pixel &width:", FPixelWidthBar);
  FPixelHeightBar = NewTrackBar();
  FPixelHeightLabel = NewLabel("Pixel &height:", FPixelHeightBar);
  FPaletteCombo = NewCombo();
  FPaletteLabel = NewLabel("P&alette:", FPaletteCombo);
  FPaletteCombo->OnChange = [this] { PaletteTypeChosen(); };
  FVariantCombo = NewCombo();
  FVariantLabel = NewLabel("&Variant:", FVariantCombo);
  FVariantCombo->OnChange = [this] { VariantChosen(); };
  FCalculationCombo = NewCombo();
  FCalculationLabel = NewLabel("&Calculation:", FCalculationCombo);
  FCalculationCombo->OnChange = [this] { CalculationChosen(); };

  FPaletteStrip = new TCvDestPalette(this);
  FPaletteStrip->SetRefuseDrops(true);
  FPaletteStrip->SetFollowResult(false);
  FPaletteStrip->hide();

  FSaveMenu = new QMenu(this);
  // Each action's index doubles as its TCvImportSaveFormat value.
  for (int i = 0; i < 3; ++i) {
    FSaveActions[i] = FSaveMenu->addAction(QStringLiteral("Save as &%1...").arg(QLatin1String(SaveFormatNames[i])));
    connect(FSaveActions[i], &QAction::triggered, this,
            [this, i] { ShellGuardedCall(this, [this, i] { SaveImage(TCvImportSaveFormat(i)); }); });
  }

  FCopyButton = AddButton(QStringLiteral("&Copy image"), 0, false, false);
  FCopyButton->LeftAligned = true;
  connect(FCopyButton, &QPushButton::clicked, this, [this] { ShellGuardedCall(this, [this] { CopyImage(); }); });
  FSaveButton = AddButton(QStringLiteral("&Save image"), 0, false, false);
  FSaveButton->LeftAligned = true;
  connect(FSaveButton, &QPushButton::clicked, this,
          [this] { FSaveMenu->popup(FSaveButton->mapToGlobal(QPoint(0, FSaveButton->height()))); });
  // Execute tells the import buttons apart by these modal results: 1, ImportBothResult and
  // ImportPaletteResult.
  FImportButton = AddButton(QStringLiteral("&Import image"), 1, true, false);
  FImportBothButton = AddButton(QStringLiteral("Import image and palette"), ImportBothResult, false, false);
  FImportPaletteButton = AddButton(QStringLiteral("Import &palette"), ImportPaletteResult, false, false);
  FCancelButton = AddCancelButton(QStringLiteral("&Cancel"), false, true);
}

// The preview view is a child widget, and Qt deletes child widgets only in the base destructor,
// after FPreview has been freed. Detaching here keeps the view from holding a freed picture.
TLoadScrForm::~TLoadScrForm() { FPreviewImage->SetPicture(nullptr); }

TCvLabel* TLoadScrForm::NewLabel(const char* ACaption, QWidget* AFocus) {
  auto* label = new TCvLabel(this);
  // The labels lie on the dialog's content area, which has its own colour.
  label->SetTransparent(true);
  // AFocus may be null, for labels that only show text.
  label->SetCaption(QString::fromUtf8(ACaption));
  label->SetFocusControl(AFocus);
  return label;
}

TCvComboBox* TLoadScrForm::NewCombo() { return new TCvComboBox(this); }

TCvTrackBar* TLoadScrForm::NewTrackBar() {
  auto* bar = new TCvTrackBar(this, 1);
  // The bars allow pixel factors from 1 to 8.
  bar->setRange(1, 8);
  bar->setValue(1);
  // Programmatic value changes also arrive here; PixelSizeChanged drops them while FUpdateCount is
  // raised.
  connect(bar, &QSlider::valueChanged, this, [this] { ShellGuardedCall(this, [this] { PixelSizeChanged(); }); });
  return bar;
}

void TLoadScrForm::AfterConstruction() {
  TvelShellCustomDialogForm::AfterConstruction();
  if (FTypeCombo) {
    // The candidates are filled only after the base construction step, in list order, so a combo
    // index equals a candidate index for SelectEngine.
    for (int32_t i = 0; i < FEngines.GetCount(); ++i) FTypeCombo->addItem(Text(FEngines.GetEngine(i)->GetDescription()));
    FTypeCombo->setMaxVisibleItems(std::max(FTypeCombo->count(), 1));
    FTypeCombo->setCurrentIndex(0);
  }
  // This makes the first decode happen. A second call reached through the combo's change handler
  // returns early because the reader is already current.
  SelectEngine(0);
}

void TLoadScrForm::ClearPicture() {
  // The view is detached before the pictures it may show are released.
  FPreviewImage->SetPicture(nullptr);
  FBitmap.reset();
  FPreview.reset();
}

void TLoadScrForm::SelectEngine(int32_t ACandidate) {
  // ACandidate must name an existing candidate: the engine is used below without a null check.
  TCvSourceEngine* engine = FEngines.GetEngine(ACandidate);
  if (engine == FEngine) return;
  ClearPicture();
  FEngine = engine;
  if (FReaderLabel) FReaderLabel->SetCaption(Text(engine->GetDescription()));
  {
    // The bars are set under the counter so PixelSizeChanged does not decode once per bar. Refresh
    // below then decodes once with both factors in place.
    const TUpdating updating(FUpdateCount);
    const auto [width, height] = ImportPixelFactors(engine->DefaultPixelAspect());
    FPixelWidth = width;
    FPixelHeight = height;
    FPixelWidthBar->setValue(width);
    FPixelHeightBar->setValue(height);
  }
  UpdateTexts();
  Refresh();
}

void TLoadScrForm::UpdateTexts() {
  const QString block = ImportCommentBlockText(FEngine->CommentBlock());
  // A block of only white space hides the memo.
  const bool memoShown = !block.trimmed().isEmpty();
  FCommentMemo->setPlainText(block);
  const QString info = InfoText(FEngine->Author(), FEngine->Comment());
  const bool infoShown = !info.isEmpty();
  FInfoEdit->setText(info);
  FInfoEdit->setCursorPosition(0);
  // Visibility is compared before it is changed, so the layout is redone only when the memo or the
  // info line appears or disappears.
  const bool relayout = memoShown != !FCommentMemo->isHidden() || infoShown != !FInfoEdit->isHidden();
  FCommentMemo->setVisible(memoShown);
  FInfoEdit->setVisible(infoShown);
  if (relayout) Relayout();
}

void TLoadScrForm::Refresh() {
  // The old picture is cleared first. If any later step throws, FPreview stays null and Execute
  // returns false.
  ClearPicture();
  if (!FEngine) {
    FGeometryLabel->SetCaption(QStringLiteral("-"));
    return;
  }
  // The caption shows the enlarged size: a 256x192 reader at pixel width 2 shows "512x192x"
  // followed by its bit count.
  FGeometryLabel->SetCaption(QStringLiteral("%1x%2x%3")
                                 .arg(FEngine->Width() * FPixelWidth)
                                 .arg(FEngine->Height() * FPixelHeight)
                                 .arg(FEngine->Bits()));
  // The sizes are computed in 64 bits so that width times factor cannot overflow 32 bits.
  const int64_t width = int64_t(FEngine->Width()) * FPixelWidth, height = int64_t(FEngine->Height()) * FPixelHeight;
  FBitmap = MakeOpenedPicture(width, height, [this] { return FEngine->Load(); });
  if (!FBitmap) RaiseInternalError();
  // GIF saving is offered only for 8 bits per pixel or fewer, the same limit SaveImage enforces.
  FSaveActions[size_t(TCvImportSaveFormat::sfGif)]->setEnabled(FBitmap->BitsPerPixel() <= 8);
  const bool hasPalette = FEngine->Palette() && FEngine->Palette()->Count() > 0;
  FImportBothButton->setEnabled(hasPalette);
  FImportPaletteButton->setEnabled(hasPalette);
  FPreview = MakeOpenedPicture(width, height, [this] {
    return std::make_unique<TBitmap32>(FBitmap->ToBitmap32(FPixelWidth, FPixelHeight));
  });
  FPreviewImage->SetPicture(FPreview.get());
  FillLists();
  UpdatePaletteStrip();
}

void TLoadScrForm::FillLists() {
  // The whole refill runs under the counter, so clearing and filling the combos never calls the
  // chosen-value handlers.
  const TUpdating updating(FUpdateCount);

  const auto setList = [](TCvLabel* ALabel, TCvComboBox* ACombo, bool AEnabled) {
    ALabel->setEnabled(AEnabled);
    ACombo->setEnabled(AEnabled);
    ACombo->clear();
  };

  const int32_t types = FEngine->GetPaletteTypeCount();
  setList(FPaletteLabel, FPaletteCombo, types >= 2);
  if (types >= 2) {
    for (int32_t i = 0; i < types; ++i) {
      const TCvPaletteType type = FEngine->GetPaletteType(i);
      // Each item stores its palette type as data, so the current entry below is found by value.
      // findData gives -1 for an unlisted type, and that leaves no selection.
      FPaletteCombo->addItem(QString::fromUtf8(PaletteTypeCaption(type)), int(type));
    }
    FPaletteCombo->setMaxVisibleItems(types);
    // Items are added in the reader's index order, so PaletteTypeChosen can map a combo index
    // straight back through GetPaletteType.
    FPaletteCombo->setCurrentIndex(FPaletteCombo->findData(int(FEngine->PaletteType())));
  }

  const int32_t variants = FEngine->GetPaletteVariantCount();
  setList(FVariantLabel, FVariantCombo, variants >= 2);
  if (variants >= 2) {
    for (int32_t i = 0; i < variants; ++i) FVariantCombo->addItem(Text(FEngine->GetPaletteVariant(i)));
    FVariantCombo->setMaxVisibleItems(variants);
    // Index 0 is the fallback when the reader's current variant text matches no item exactly.
    FVariantCombo->setCurrentIndex(0);
    const int found = FVariantCombo->findText(Text(FEngine->PaletteVariant()), Qt::MatchExactly);
    if (found >= 0) FVariantCombo->setCurrentIndex(found);
  }

  const bool calculations = FEngine->Calculations() == 3;
  setList(FCalculationLabel, FCalculationCombo, calculations);
  if (calculations) {
    FCalculationCombo->addItem(QStringLiteral("Standard"));
    FCalculationCombo->addItem(QStringLiteral("Linear"));
    FCalculationCombo->setMaxVisibleItems(2);
    // Item 0 is Standard and item 1 Linear, matching the values CalculationChosen writes back. A
    // stored value of 2 or more leaves the combo with no selection.
    FCalculationCombo->setCurrentIndex(FEngine->Calculation() < 2 ? int(FEngine->Calculation()) : -1);
  }
}

void TLoadScrForm::UpdatePaletteStrip() {
  const TCvPalette256* palette = FEngine->Palette();
  const int32_t count = palette ? palette->Count() : 0;
  const bool shown = count > 0;
  if (shown) {
    const int32_t columns = FEngine->PaletteColumns();
    // Example: a 4-colour palette with 16 columns is shown as 4x1; 256 colours with 16 columns
    // become 16x16; a column count of 0 is taken as 1, which gives one colour per row.
    if (count <= 16 && columns == 16) {
      FPaletteStrip->SetColumns(count);
      FPaletteStrip->SetRows(1);
    } else {
      const int32_t perRow = std::max(columns, 1);
      FPaletteStrip->SetColumns(perRow);
      FPaletteStrip->SetRows((count + perRow - 1) / perRow);
    }
  }
  // A null palette is passed on as well, so the strip is cleared when the reader has none.
  FPaletteStrip->SetPalette(palette);
  const bool relayout = shown != !FPaletteStrip->isHidden();
  FPaletteStrip->setVisible(shown);
  // The strip's size follows its rows and columns: place it again.
  if (relayout || shown) Relayout();
}

void TLoadScrForm::PixelSizeChanged() {
  if (FUpdateCount > 0) return;
  // Both bars are read, so a change to either one decodes with the current pair of factors.
  FPixelWidth = FPixelWidthBar->value();
  FPixelHeight = FPixelHeightBar->value();
  Refresh();
}

void TLoadScrForm::PaletteTypeChosen() {
  if (FUpdateCount > 0 || !FEngine) return;
  const int index = FPaletteCombo->currentIndex();
  // An empty or unselected combo reports -1, which is ignored.
  if (index < 0) return;
  FEngine->SetPaletteType(FEngine->GetPaletteType(index));
  Refresh();
}

void TLoadScrForm::VariantChosen() {
  if (FUpdateCount > 0 || !FEngine || FVariantCombo->currentIndex() < 0) return;
  // The reader gets the variant by its text, not by its index.
  FEngine->SetPaletteVariant(FVariantCombo->currentText().toStdString());
  Refresh();
}

void TLoadScrForm::CalculationChosen() {
  if (FUpdateCount > 0 || !FEngine || FCalculationCombo->currentIndex() < 0) return;
  FEngine->SetCalculation(uint8_t(FCalculationCombo->currentIndex()));
  Refresh();
}

void TLoadScrForm::Relayout() {
  // Changes that happen before the form is constructed are placed later by the normal layout pass.
  if (Constructed()) ArrangeControls();
}

bool TLoadScrForm::Execute(TCvImportResult& AResult) {
  // The result is reset first, so every false return leaves it empty.
  AResult = TCvImportResult();
  const int result = ShowModal();
  // Both palette-importing results add the palettes before the picture checks, so palettes are
  // added even when no picture is handed over.
  if (result == ImportBothResult || result == ImportPaletteResult) AddPalettesToLibrary();
  if (result != 1 && result != ImportBothResult) return false;
  if (!FEngine || !FPreview) return false;
  // Ownership of the preview moves to the caller, and the view is detached so it does not point
  // into the moved picture.
  AResult.Picture = std::move(FPreview);
  FPreviewImage->SetPicture(nullptr);
  if (FBitmap && FBitmap->Palette()) {
    AResult.FilePalette = std::make_unique<TCvPalette256>();
    // FilePalette copies the decoded bitmap's palette, and UsedPalette receives the colours
    // CollectColors gathers from the bitmap.
    AResult.FilePalette->Assign(FBitmap->Palette());
    AResult.UsedPalette = std::make_unique<TCvPalette256>();
    FBitmap->CollectColors(AResult.UsedPalette.get());
  }
  AResult.Author = FEngine->Author();
  // An empty comment falls back to the raw comment block.
  AResult.Comment = FEngine->Comment().empty() ? FEngine->CommentBlock() : FEngine->Comment();
  return true;
}

void TLoadScrForm::AddPalettesToLibrary() {
  if (!FEngine) return;
  TCvPaletteList* library = PaletteLibrary();
  if (!library) RaiseInternalError();
  const int32_t variants = FEngine->GetPaletteVariantCount();
  // With one variant or none, a single palette copied from the reader's current palette is named
  // after the reader alone.
  if (variants < 2) {
    auto palette = std::make_shared<TCvPalette256>();
    palette->Assign(FEngine->Palette());
    palette->SetName(FEngine->Name());
    library->AddOrReplace(std::move(palette));
    return;
  }
  for (int32_t i = 0; i < variants; ++i) {
    auto palette = std::make_shared<TCvPalette256>();
    FEngine->SelectPaletteVariant(i, palette.get());
    // Each variant is loaded into its own palette and named "<reader name> <variant>".
    palette->SetName(FEngine->Name() + " " + FEngine->GetPaletteVariant(i));
    library->AddOrReplace(std::move(palette));
  }
}

std::unique_ptr<TCvBitmap> TLoadScrForm::OutputBitmap() const {
  if (!FEngine) RaiseInternalError();
  // This decodes anew, independent of FBitmap and of the preview, with the size computed in 64
  // bits as in Refresh.
  return MakeOpenedPicture(int64_t(FEngine->Width()) * FPixelWidth, int64_t(FEngine->Height()) * FPixelHeight, [this] {
    std::unique_ptr<TCvBitmap> bitmap = FEngine->Load();
    if (!bitmap) RaiseInternalError();
    // Zooming is skipped when both factors are 1, and the decoded bitmap is returned as it is.
    if (FPixelWidth > 1 || FPixelHeight > 1) bitmap = bitmap->CreateZoomed(FPixelWidth, FPixelHeight);
    return bitmap;
  });
}

void TLoadScrForm::CopyImage() {
  const std::unique_ptr<TCvBitmap> bitmap = OutputBitmap();
  // The bitmap is already enlarged, so it is converted at factor 1.
  const TBitmap32 picture = bitmap->ToBitmap32(1, 1);
  QGuiApplication::clipboard()->setImage(CvBitmap32ImageCopy(picture));
}

bool TLoadScrForm::SaveImage(TCvImportSaveFormat AFormat) {
  const std::string extension = SaveFormatExtensions[size_t(AFormat)];
  // The suggested name is the source name with the format's extension: "game.scr" becomes
  // "game.png". A file source with a folder gets that folder in front.
  std::filesystem::path start = std::filesystem::u8path(FLoadSource.Name());
  start.replace_extension(extension);
  if (auto* file = dynamic_cast<TCvFileLoadSource*>(&FLoadSource); file && !file->Folder().empty())
    start = file->Folder() / start;
  QString fileName = QString::fromStdU16String(start.u16string());
  const QString filter = QStringLiteral("*") + QString::fromLatin1(extension.c_str());
  // A cancelled dialog returns false before anything is decoded.
  if (!DialogService().SaveFileName(this, QString(), filter, fileName)) return false;
  std::filesystem::path target(fileName.toStdU16String());
  // A name typed without an extension gets the format's extension added.
  if (!target.has_extension()) target += extension;

  const std::unique_ptr<TCvBitmap> bitmap = OutputBitmap();
  // The fresh decode is checked again for GIF, because the menu state came from FBitmap.
  if (AFormat == TCvImportSaveFormat::sfGif && bitmap->BitsPerPixel() > 8) throw EWarning("Too many colors");
  if (!bitmap->Handle()) RaiseInternalError();
  const TCvPicture picture = CvDibToPicture(*bitmap->Handle());
  const TCvPictureView view = picture.View();
  switch (AFormat) {
    case TCvImportSaveFormat::sfBmp:
      SaveFileReplacing(target, EncodeBmp(view));
      break;
    case TCvImportSaveFormat::sfPng: {
      TCvPngImage png;
      png.Picture = view;
      // The PNG carries one text entry under the keyword "Software".
      png.TextKeyword = "Software";
      png.Text = "Chromavert";
      SaveFileReplacing(target, png.Encode());
      break;
    }
    case TCvImportSaveFormat::sfGif:
      SaveFileReplacing(target, EncodeGif(view));
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Layout

int32_t TLoadScrForm::GetContentWidth() { return GetUI()->CharsToWidth(150); }

void TLoadScrForm::UpdateSizes() {
  // The base sizes come first; the sizes below then override what this dialog needs.
  TvelShellCustomDialogForm::UpdateSizes();
  const TvelShellUI& ui = *GetUI();
  const QFont fixed = ui.CreateFixedFont();
  FCommentMemo->setFont(fixed);
  const QFontMetrics metrics(fixed);
  // The 4 extra pixels cover the document margin of 2 set in the constructor, on both sides.
  FCommentMemo->resize(16 * metrics.averageCharWidth() + 4, 12 * metrics.lineSpacing() + 4);
  ui.SizeEdit(FInfoEdit);
  for (TCvTrackBar* bar : {FPixelWidthBar, FPixelHeightBar}) {
    bar->resize(ui.CharsToWidth(25), bar->height());
    bar->UpdateMetrics(ui);
  }
  // The type combo or the reader label is null, depending on the number of candidates, so each
  // entry is checked.
  for (TCvComboBox* combo : {FTypeCombo, FPaletteCombo, FVariantCombo, FCalculationCombo})
    if (combo) combo->resize(combo->width(), combo->sizeHint().height());
  for (TCvLabel* label : {FReaderLabel, FTypeLabel, FGeometryLabel, FPixelWidthLabel, FPixelHeightLabel, FPaletteLabel,
                          FVariantLabel, FCalculationLabel})
    if (label) label->AutoSizeToText();
  FPaletteStrip->SetCellSize(ui.CharsToWidth(1) + 2);
}

void TLoadScrForm::ArrangeContent(TRect& ARect) {
  TvelShellCustomDialogForm::ArrangeContent(ARect);
  const TvelShellUI& ui = *GetUI();
  const int32_t gapX = ui.UnrelatedGapX();
  const int32_t gapY = ui.UnrelatedGapY();

  // The control column ends at the right edge, where the value edits of the
  // track bars end; the lists start where the track bars do.
  const int32_t right = ARect.Right;
  const int32_t editWidth = FPixelWidthBar->Edit() ? FPixelWidthBar->Edit()->width() : 0;
  // The control column starts where a track bar must begin so that the bar, its gap and its value
  // edit end at the right edge; the combos use the same left edge.
  const int32_t column = right - editWidth - FPixelWidthBar->Gap() - FPixelWidthBar->width();
  int32_t labelWidth = 0;
  for (TCvLabel* label : {FPixelWidthLabel, FPixelHeightLabel, FPaletteLabel, FVariantLabel, FTypeLabel})
    if (label) labelWidth = std::max(labelWidth, label->width());
  // The labels start left of the column by the widest listed label plus the label gap.
  const int32_t labels = column - labelWidth - ui.LabelGapX();

  int32_t top = ARect.Top;
  // A centred label spans from the label edge to the right edge and gets its own row.
  const auto centred = [&](TCvLabel* ALabel) {
    ALabel->AutoSizeToText();
    ALabel->setGeometry(labels, top, right - labels, ALabel->height());
    top += ALabel->height() + gapY;
  };
  const auto comboRow = [&](TCvLabel* ALabel, TCvComboBox* ACombo) {
    ACombo->setGeometry(column, top, right - column, ACombo->height());
    ALabel->move(labels, top);
    TvelShellUI::CenterLabel(ALabel, ACombo);
    top += ACombo->height() + gapY;
  };
  const auto barRow = [&](TCvLabel* ALabel, TCvTrackBar* ABar) {
    ABar->move(column, top);
    ABar->ArrangeEdit();
    ALabel->move(labels, top);
    TvelShellUI::CenterVertically(ABar, ALabel);
    top += ABar->height() + gapY;
  };
  // Rows run from the top: the reader, the geometry, both pixel bars, the three lists, then the
  // strip if it is shown.
  if (FReaderLabel) centred(FReaderLabel);
  else comboRow(FTypeLabel, FTypeCombo);
  centred(FGeometryLabel);
  barRow(FPixelWidthLabel, FPixelWidthBar);
  barRow(FPixelHeightLabel, FPixelHeightBar);
  comboRow(FPaletteLabel, FPaletteCombo);
  comboRow(FVariantLabel, FVariantCombo);
  comboRow(FCalculationLabel, FCalculationCombo);
  if (!FPaletteStrip->isHidden()) {
    // The strip is centred within the span from the label edge to the right edge.
    FPaletteStrip->move(labels + (right - labels - FPaletteStrip->width()) / 2, top);
    top += FPaletteStrip->height() + gapY;
  }

  // The left part: the comment block, the preview beside it, the info line
  // under the preview; the preview area is three quarters as high as wide.
  int32_t left = ARect.Left;
  if (!FCommentMemo->isHidden()) {
    FCommentMemo->move(left, ARect.Top);
    left += FCommentMemo->width() + gapX;
  }
  // The preview takes everything between the memo, or the left edge, and the label edge less a
  // gap, and is at least 1 pixel wide. Example: a width of 400 gives an area 300 high.
  const int32_t width = std::max(labels - gapX - left, 1);
  const int32_t areaHeight = width * 3 / 4;
  int32_t previewHeight = areaHeight;
  if (!FInfoEdit->isHidden()) {
    // A shown info line sits at the bottom of the area, and the preview shrinks by its height plus
    // a gap, to at least 1 pixel.
    previewHeight = std::max(areaHeight - FInfoEdit->height() - gapY, 1);
    FInfoEdit->setGeometry(left, ARect.Top + areaHeight - FInfoEdit->height(), width, FInfoEdit->height());
  }
  FPreviewImage->setGeometry(left, ARect.Top, width, previewHeight);

  // A tall control column (a 256-colour strip) must not run into the buttons.
  int32_t bottom = ARect.Top + areaHeight + gapY;
  if (!FCommentMemo->isHidden()) bottom = std::max(bottom, ARect.Top + FCommentMemo->height() + gapY);
  // The content ends below the tallest of the three: the preview area, the memo and the control
  // column.
  ARect.Bottom = std::max(bottom, top);
}

// ---------------------------------------------------------------------------

void InstallImportDialog() {
  // The form lives only during the call: the unique_ptr deletes it once Execute returns.
  TCvSource::ImportDialogHook = [](TCvLoadSource& ASource, TCvSourceEngineList& AEngines, TCvImportResult& AResult) {
    const std::unique_ptr<TLoadScrForm> form = ShellCreateForm<TLoadScrForm>(ASource, AEngines);
    return form->Execute(AResult);
  };
}
