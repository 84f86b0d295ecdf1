/*
 * Loads a source picture into TCvSource from files, byte streams, clipboard bitmaps or data
 * objects, keeps the chosen region of it as a separate bitmap padded with white, and tells
 * registered clients through OriginalChanged, RegionChanged or RegionTextsChanged. BMP, JPEG, PNG
 * and GIF files, told apart by their first eight bytes, are decoded in memory; any other file goes
 * through native source engines and an import dialog or a static hook. TCvSourceFiles holds a
 * folder listing sorted without regard to case, and empties the linked source whenever a folder
 * opens. The helpers at the end turn GDI bitmaps into pictures and 32-bit bitmaps into top-down
 * DIB sections.
 */
#include "app/controls/CvSource.h"

#include <QMimeData>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

#include "app/controls/CvControls.h"
#include "app/dests/CvDestEngines.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvExceptions.h"
#include "core/CvPaletteFiles.h"
#include "core/CvPictureImport.h"
#include "platform/qt/WinOle.h"
#include "shell/velShellBaseExtension.h"

namespace {

// The number of leading bytes handed to DetectFileKind; data shorter than this is never taken as a
// picture kind.
constexpr int64_t SignatureSize = 8;

// The kind by the first bytes; a file too short for any signature is of no
// picture kind.
TCvFileKind KindOf(std::span<const uint8_t> AData) {
  if (int64_t(AData.size()) < SignatureSize) return TCvFileKind::fkUnknown;
  // Only the first eight bytes reach the detector, so a file gets the same kind whether it was
  // read whole or through ReadSignature.
  TCvInputStream stream(AData.first(size_t(SignatureSize)));
  return DetectFileKind(stream);
}

// Only these four kinds are decoded here; every other kind, fkUnknown included, goes to the native
// engines in LoadFromFile.
bool IsPictureKind(TCvFileKind AKind) {
  return AKind == TCvFileKind::fkBmp || AKind == TCvFileKind::fkJpeg || AKind == TCvFileKind::fkPng ||
         AKind == TCvFileKind::fkGif;
}

// The first bytes of a file; fewer when the file is shorter. Raises when it
// cannot be opened.
std::vector<uint8_t> ReadSignature(const std::filesystem::path& AFileName) {
  std::ifstream file(AFileName, std::ios::binary);
  if (!file) throw Exception("Cannot open file \"" + AFileName.string() + "\"");
  std::vector<uint8_t> bytes(size_t(SignatureSize), 0);
  file.read(reinterpret_cast<char*>(bytes.data()), SignatureSize);
  // gcount gives the bytes actually read, so a 5-byte file yields 5 bytes, and KindOf then reports
  // fkUnknown.
  bytes.resize(size_t(std::max<std::streamsize>(0, file.gcount())));
  return bytes;
}

// A null QMimeData gives an empty pointer, which CanPaste and LoadFromDataObject treat as nothing
// to paste.
TComPtr<IDataObject> MimeDataObject(const QMimeData* AData) {
  return AData ? CreateMimeDataObject(AData) : TComPtr<IDataObject>();
}

}  // namespace

// ---------------------------------------------------------------------------
// TCvSource

TCvSource::TCvSource(QObject* AParent) : QObject(AParent) {}

TCvSource::~TCvSource() = default;

// Drops the region bitmap, the picture and both palettes; FName and FRegion are left for the
// callers to set.
void TCvSource::FreeAll() {
  FRegionBitmap.reset();
  FPicture.reset();
  FFilePalette.reset();
  FUsedPalette.reset();
}

// The signature alone picks the route: a picture kind is read whole and decoded in memory under
// its bare file name, and anything else goes to LoadNative. A file that cannot be opened raises in
// ReadSignature before either route starts.
void TCvSource::LoadFromFile(const std::filesystem::path& AFileName) {
  if (IsPictureKind(KindOf(ReadSignature(AFileName)))) {
    const std::vector<uint8_t> data = ReadPictureFile(AFileName);
    LoadFromStream(AFileName.filename().string(), data);
  } else {
    LoadNative(AFileName);
  }
}

void TCvSource::LoadFromStream(const std::string& AName, std::span<const uint8_t> AData) {
  // Checked before Reload, so unknown data raises while the shown picture is still untouched.
  if (!IsPictureData(AData)) throw Exception("Unknown image type");
  Reload(AName, [&](TLoaded& ALoaded) {
    DecodePictureData(AData, ALoaded.Picture, ALoaded.FilePalette, ALoaded.UsedPalette,
                      ipBitmap | ipFilePalette | ipUsedPalette);
  });
}

void TCvSource::LoadFromBitmap(const std::string& AName, HBITMAP ABitmap) {
  Reload(AName, [&](TLoaded& ALoaded) {
    BitmapToBitmap32(GdiBitmapToPicture(ABitmap), ALoaded.Picture, ALoaded.FilePalette, ALoaded.UsedPalette,
                     ipBitmap | ipFilePalette | ipUsedPalette);
  });
}

void TCvSource::Reload(const std::string& AName, const std::function<void(TLoaded&)>& ALoad) {
  // Decoded aside: a picture that turns out damaged leaves the one shown,
  // which may exist nowhere else (pasted, or under an edited result).
  TLoaded loaded;
  ALoad(loaded);
  // A loader that gives no picture and raises nothing is an internal error; at this point the old
  // picture is still in place.
  if (!loaded.Picture) RaiseInternalError();
  // The old state is freed only once decoding has succeeded.
  FreeAll();
  FName = AName;
  FPicture = std::move(loaded.Picture);
  FFilePalette = std::move(loaded.FilePalette);
  FUsedPalette = std::move(loaded.UsedPalette);
  try {
    // With AKeepRegion false, the region becomes the whole new picture and clients get
    // OriginalChanged before RegionChanged.
    Changed(false, std::string(), std::string());
  } catch (...) {
    // Some clients may have taken the new picture already: none keeps it.
    FreeAll();
    FName.clear();
    NotifyCleared();
    // The client's exception goes on to the caller, with the source left empty and unnamed.
    throw;
  }
}

// Null pointers tell each client that there is neither a picture nor a region.
void TCvSource::NotifyCleared() {
  FClients.Notify<ICvSourceClient>([](ICvSourceClient& AClient) {
    AClient.OriginalChanged(nullptr);
    AClient.RegionChanged(nullptr, nullptr, nullptr);
  });
}

void TCvSource::LoadNative(const std::filesystem::path& AFileName) {
  std::unique_ptr<TCvFileLoadSource> fileSource;
  std::unique_ptr<TCvSourceEngineList> engines = FindNativeEngines(AFileName, fileSource);
  // Held through its base type for the import; from here on both pointers belong to this function
  // or to FOnImport.
  std::unique_ptr<TCvLoadSource> source = std::move(fileSource);
  // The readers read the load source's bytes: they go first, whatever happens.
  struct TFreeInOrder {
    std::unique_ptr<TCvLoadSource>& Source;
    std::unique_ptr<TCvSourceEngineList>& Engines;
    ~TFreeInOrder() {
      Engines.reset();
      Source.reset();
    }
  } freeInOrder{source, engines};
  // When FOnImport is set, it receives the owning pointers themselves, and Import does not run
  // here.
  if (FOnImport)
    FOnImport(source, engines);
  else
    Import(*source, *engines);
}

std::function<bool(TCvLoadSource&, TCvSourceEngineList&, TCvImportResult&)> TCvSource::ImportDialogHook;

void TCvSource::Import(TCvLoadSource& ASource, TCvSourceEngineList& AEngines) {
  // One of the two dialogs must exist; the instance's own dialog is preferred over the shared
  // static hook.
  if (!FImportDialog && !ImportDialogHook) RaiseInternalError();
  TCvImportResult result;
  const bool imported = FImportDialog ? FImportDialog->Execute(ASource, AEngines, result)
                                      : ImportDialogHook(ASource, AEngines, result);
  // A cancelled import, or one that gives no picture, leaves the source as it was.
  if (!imported || !result.Picture) return;
  // Unlike in Reload, the old picture and palettes are replaced by move rather than freed first.
  // The import's author and comment reach clients through RegionTextsChanged when either one is
  // non-empty.
  FRegionBitmap.reset();
  FName = ASource.Name();
  FPicture = std::move(result.Picture);
  FFilePalette = std::move(result.FilePalette);
  FUsedPalette = std::move(result.UsedPalette);
  Changed(false, result.Author, result.Comment);
}

// A data object can be pasted when it offers a file drop list or a bitmap; a null object never
// can.
bool TCvSource::CanPaste(IDataObject* ADataObject) {
  return ADataObject && (TvelShellDataObjectHDropFormatHelper::CanRead(ADataObject) ||
                         TvelShellDataObjectBitmapFormatHelper::CanRead(ADataObject));
}

bool TCvSource::CanPaste(const QMimeData* AData) { return CanPaste(MimeDataObject(AData).Get()); }

void TCvSource::LoadFromDataObject(IDataObject* ADataObject) {
  if (!ADataObject) return;
  // When an object offers both formats, the bitmap is used; pasted bitmaps get the name Unnamed.
  if (TvelShellDataObjectBitmapFormatHelper::CanRead(ADataObject)) {
    TvelShellDataObjectBitmapFormatHelper helper;
    helper.Read(ADataObject);
    LoadFromBitmap("Unnamed", helper.Bitmap());
  } else if (TvelShellDataObjectHDropFormatHelper::CanRead(ADataObject)) {
    TvelShellDataObjectHDropFormatHelper helper;
    helper.Read(ADataObject);
    // Only the first dropped file is loaded; an empty list does nothing.
    if (!helper.GetFiles().isEmpty()) LoadFromFile(std::filesystem::path(helper.GetFiles().first().toStdU16String()));
  }
}

void TCvSource::LoadFromDataObject(const QMimeData* AData) { LoadFromDataObject(MimeDataObject(AData).Get()); }

void TCvSource::Clear() {
  FreeAll();
  FName.clear();
  // With no picture, Changed leaves FRegion as it is, builds no region bitmap, and sends
  // OriginalChanged(nullptr) and then RegionChanged with null pointers.
  Changed(false, std::string(), std::string());
}

void TCvSource::SetRegion(const TRect& ARegion) {
  // A region of zero width or height passes, and so does one that reaches beyond the picture; only
  // an inverted region is an internal error.
  if (ARegion.Right < ARegion.Left || ARegion.Bottom < ARegion.Top) RaiseInternalError();
  if (ARegion == FRegion) return;
  FRegion = ARegion;
  // With AKeepRegion true, only the region bitmap is rebuilt and only RegionChanged goes out.
  Changed(true, std::string(), std::string());
}

void TCvSource::Changed(bool AKeepRegion, const std::string& AAuthor, const std::string& AComment) {
  // Without AKeepRegion, the region becomes the whole picture: a 640x480 picture gives {0, 0, 640,
  // 480}.
  if (FPicture && !AKeepRegion) FRegion = TRect{0, 0, FPicture->Width(), FPicture->Height()};
  FRegionBitmap.reset();
  if (FPicture) {
    // Parts of the region outside the picture stay white.
    auto region = std::make_unique<TBitmap32>(FRegion.Width(), FRegion.Height());
    region->Clear(0xFFFFFFFFu);
    // The copy is clipped to the picture. For region {-10, 0, 100, 50} on a picture 64 pixels
    // wide, left is 0 and right is 64, so picture columns 0..63 land at columns 10..73 of the
    // 110-pixel region bitmap, and the rest stays white.
    const int32_t left = std::max(FRegion.Left, 0), right = std::min(FRegion.Right, FPicture->Width());
    for (int32_t y = std::max(FRegion.Top, 0); y < std::min(FRegion.Bottom, FPicture->Height()); ++y)
      if (left < right)
        std::copy(FPicture->ScanLine(y) + left, FPicture->ScanLine(y) + right,
                  region->ScanLine(y - FRegion.Top) + (left - FRegion.Left));
    FRegionBitmap = std::move(region);
  }
  if (!AKeepRegion)
    FClients.Notify<ICvSourceClient>([this](ICvSourceClient& AClient) { AClient.OriginalChanged(FPicture.get()); });
  // A non-empty author or comment sends RegionTextsChanged instead of RegionChanged, so each
  // client gets one of the two, never both.
  if (!AAuthor.empty() || !AComment.empty()) {
    FClients.Notify<ICvSourceClient>([&](ICvSourceClient& AClient) {
      AClient.RegionTextsChanged(FRegionBitmap.get(), FFilePalette.get(), FUsedPalette.get(), AAuthor, AComment);
    });
  } else {
    FClients.Notify<ICvSourceClient>([this](ICvSourceClient& AClient) {
      AClient.RegionChanged(FRegionBitmap.get(), FFilePalette.get(), FUsedPalette.get());
    });
  }
}

void TCvSource::AddClient(QObject* AClient) {
  FClients.Add(AClient);
  // A client that implements ICvSourceClient is brought up to date at once with the current
  // picture and region, either of which may be null.
  if (auto* client = dynamic_cast<ICvSourceClient*>(AClient)) {
    client->OriginalChanged(FPicture.get());
    client->RegionChanged(FRegionBitmap.get(), FFilePalette.get(), FUsedPalette.get());
  }
}

void TCvSource::RemoveClient(QObject* AClient) { FClients.Remove(AClient); }

// ---------------------------------------------------------------------------
// TCvSourceFiles

TCvSourceFiles::TCvSourceFiles(QObject* AParent) : QObject(AParent) {}

TCvSourceFiles::~TCvSourceFiles() = default;

void TCvSourceFiles::SetSource(TCvSource* ASource) { FSource.Set(ASource, nullptr); }

void TCvSourceFiles::OpenFolder(const std::filesystem::path& AFolder) {
  try {
    FFiles.clear();
    // The source is emptied first, so no picture from the previous folder stays shown.
    if (TCvSource* source = FSource.Get()) source->Clear();
    ListFolderFiles(AFolder, FFiles, false);
    // A stable sort on the full path text, ignoring case, so paths that differ only in case keep
    // the order the listing gave.
    std::stable_sort(FFiles.begin(), FFiles.end(), [](const auto& A, const auto& B) {
      return CompareTextIgnoringCase(A.string(), B.string()) < 0;
    });
    Notify();
  } catch (...) {
    // On failure, clients see an empty list and an empty source, and the exception goes on to the
    // caller.
    FFiles.clear();
    if (TCvSource* source = FSource.Get()) source->Clear();
    Notify();
    throw;
  }
}

// Unlike OpenFolder, this leaves the source's picture alone.
void TCvSourceFiles::Clear() {
  FFiles.clear();
  Notify();
}

void TCvSourceFiles::AddClient(QObject* AClient) { FClients.Add(AClient); }

void TCvSourceFiles::RemoveClient(QObject* AClient) { FClients.Remove(AClient); }

void TCvSourceFiles::Notify() {
  FClients.Notify<ICvSourceFilesClient>([](ICvSourceFilesClient& AClient) { AClient.SourceFilesChanged(); });
}

// ---------------------------------------------------------------------------
// Picture files in memory

bool IsPictureData(std::span<const uint8_t> AData) { return IsPictureKind(KindOf(AData)); }

void DecodePictureData(std::span<const uint8_t> AData, std::unique_ptr<TBitmap32>& ABitmap32,
                       std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette,
                       TCvImportParts AParts) {
  // The kind is detected again from the data itself, so callers need not check it first; unknown
  // kinds raise.
  switch (KindOf(AData)) {
    case TCvFileKind::fkBmp:
      BitmapToBitmap32(DecodeBmp(AData), ABitmap32, AFilePalette, AUsedPalette, AParts);
      break;
    case TCvFileKind::fkJpeg:
      // The JPEG decoder gives the picture alone.
      BitmapToBitmap32(DecodeJpeg(AData), ABitmap32, AFilePalette, AUsedPalette, AParts & ipBitmap);
      break;
    case TCvFileKind::fkPng:
      PngToBitmap32(DecodePng(AData), ABitmap32, AFilePalette, AUsedPalette, AParts);
      break;
    case TCvFileKind::fkGif:
      GifToBitmap32(DecodeGif(AData), ABitmap32, AFilePalette, AUsedPalette, AParts);
      break;
    default:
      throw Exception("Unknown image type");
  }
}

// ---------------------------------------------------------------------------
// Bitmaps of the clipboard and of drops

TCvPicture GdiBitmapToPicture(HBITMAP ABitmap) {
  if (!ABitmap) throw Exception("Invalid bitmap");
  const TGdiBitmap& bitmap = *ABitmap;
  const int32_t bits = bitmap.BitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) throw Exception("Invalid bitmap");
  if (bitmap.Width <= 0 || bitmap.Height <= 0) throw Exception("Invalid bitmap");
  // The bytes one row of pixels takes, rounded up: 3 pixels at 4 bits give (12 + 7) / 8 = 2 bytes.
  const int64_t rowBytes = (int64_t(bitmap.Width) * bits + 7) / 8;
  // The stride must hold a full row, and the bits must hold Height rows at that stride, before any
  // row is copied.
  if (bitmap.Stride < rowBytes || int64_t(bitmap.Bits.size()) < int64_t(bitmap.Stride) * bitmap.Height)
    throw Exception("Invalid bitmap");

  TCvPicture picture(bitmap.Width, bitmap.Height, uint8_t(bits));
  if (bits <= 8) {
    // Depths of 1, 4 and 8 bits get 2, 16 and 256 palette entries, taken from Colors.
    picture.Palette().resize(size_t(1) << bits);
    for (size_t i = 0; i < picture.Palette().size(); ++i)
      picture.Palette()[i] =
          TCvPictureRGB{bitmap.Colors[i].rgbRed, bitmap.Colors[i].rgbGreen, bitmap.Colors[i].rgbBlue};
  }
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    const uint8_t* source = bitmap.Bits.data() + size_t(y) * size_t(bitmap.Stride);
    uint8_t* target = picture.ScanLine(y);
    // Every depth except 16 is copied as it is, rowBytes per row, which leaves out the stride's
    // padding.
    if (bits != 16) {
      std::copy(source, source + rowBytes, target);
      continue;
    }
    // 5-5-5 words widened to B, G, R, A bytes.
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      // Each pixel is a little-endian word with blue in the low five bits and red in bits 10..14;
      // the top bit is ignored.
      const uint16_t word = uint16_t(source[2 * x] | (source[2 * x + 1] << 8));
      // Scales 0..31 to 0..255 with rounding: 31 gives 255, and 16 gives (4080 + 15) / 31 = 132.
      auto widen = [](uint32_t AValue) { return uint8_t((AValue * 255 + 15) / 31); };
      target[4 * x] = widen(word & 31);
      target[4 * x + 1] = widen((word >> 5) & 31);
      target[4 * x + 2] = widen((word >> 10) & 31);
      // The widened pixels are made fully opaque.
      target[4 * x + 3] = 0xFF;
    }
  }
  return picture;
}

HBITMAP Bitmap32ToGdiBitmap(const TBitmap32& ABitmap) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = ABitmap.Width();
  // The negative height asks for a top-down DIB.
  info.bmiHeader.biHeight = -ABitmap.Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
  // A failed CreateDIBSection is reported as out of memory.
  if (!bitmap) throw EOutOfMemory("Out of memory");
  // Both hold top-down rows of 32-bit words without padding; the DIB's are
  // blue, green, red, alpha bytes, a $AARRGGBB word on little-endian machines.
  const size_t count = size_t(ABitmap.Width()) * size_t(ABitmap.Height());
  uint8_t* target = static_cast<uint8_t*>(bits);
  // On little-endian machines the words already have the DIB's byte order, so they go over in one
  // copy; otherwise each word is split into bytes.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(target, ABitmap.Bits(), count * sizeof(TColor32));
  } else {
    for (size_t i = 0; i < count; ++i) {
      const TColor32 pixel = ABitmap.Bits()[i];
      // Byte b takes bits 8b..8b+7 of the word, so the lowest byte, blue, comes first, as the DIB
      // expects.
      for (int b = 0; b < 4; ++b) target[4 * i + size_t(b)] = uint8_t(pixel >> (8 * b));
    }
  }
  // The DIB section is not freed here; the caller receives its handle.
  return bitmap;
}
