/*
 * Serves the COM data objects and the clipboard-format registry. A process-wide list guarded by a
 * lock maps registered format names to numbers from 0xC000. TMimeDataObject answers GetData from a
 * QMimeData by turning a registered number back into its name and the Qt MIME type that carries
 * it. TBitmapDataObject holds one prepared bitmap and gives it up on the first successful GetData.
 * Both answer through TStandInDataObject and are counted by TStandInObject, and the Create
 * functions return them already holding one reference.
 */
#include "platform/qt/WinOle.h"

#include "platform/qt/WinShell.h"

#include "core/CvPictureCodec.h"

#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

const TGUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const TGUID IID_ISequentialStream{0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const TGUID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const TGUID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const TGUID IID_IObjectWithSite{0xFC4801A3, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};

void ReleaseStgMedium(STGMEDIUM& AMedium) {
  DeleteObject(AMedium.hBitmap);
  GlobalFree(AMedium.hGlobal);
  if (AMedium.pstm) AMedium.pstm->Release();
  if (AMedium.pUnkForRelease) AMedium.pUnkForRelease->Release();
  AMedium = STGMEDIUM{};
}

namespace {
std::mutex GFormatLock;
// Index i holds the name of format 0xC000 + i, so a number maps back to its name by subtraction;
// both directions take GFormatLock.
std::vector<QString> GFormatNames;  // format 0xC000 + i
}  // namespace

UINT RegisterClipboardFormatW(const QString& AName) {
  if (AName.isEmpty()) return 0;
  std::lock_guard lock(GFormatLock);
  // The case-insensitive search comes first, so "MyFormat" and "myformat" get one number; e.g. the
  // first name registered gets 0xC000, the second 0xC001.
  for (size_t i = 0; i < GFormatNames.size(); ++i)
    if (GFormatNames[i].compare(AName, Qt::CaseInsensitive) == 0) return UINT(0xC000 + i);
  // At most 0x3FFF names, so the highest number handed out is 0xC000 + 0x3FFE = 0xFFFE, still
  // within a 16-bit CLIPFORMAT; past that, registration gives 0.
  if (GFormatNames.size() >= 0x3FFF) return 0;
  GFormatNames.push_back(AName);
  return UINT(0xC000 + GFormatNames.size() - 1);
}

QString GetClipboardFormatName(UINT AFormat) {
  std::lock_guard lock(GFormatLock);
  // Standard formats below 0xC000 and numbers past the registered ones both give an empty name;
  // the first test keeps the unsigned subtraction from wrapping.
  if (AFormat < 0xC000 || AFormat - 0xC000 >= GFormatNames.size()) return {};
  return GFormatNames[AFormat - 0xC000];
}

QString WindowsMimeType(const QString& AFormatName) {
  return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(AFormatName);
}

namespace {

// The data objects of this library answer for IDataObject alone.
class TStandInDataObject : public TStandInObject<IDataObject> {
public:
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override {
    if (!AObj) return E_POINTER;
    if (AIID == IID_IUnknown || AIID == IID_IDataObject) {
      *AObj = static_cast<IDataObject*>(this);
      // The caller receives its own reference and must Release it; QueryInterfaceAs, through
      // TComPtr::PutVoid, adopts exactly that reference.
      AddRef();
      return S_OK;
    }
    *AObj = nullptr;
    return E_NOINTERFACE;
  }
};

class TMimeDataObject final : public TStandInDataObject {
public:
  explicit TMimeDataObject(const QMimeData* AData) : FData(AData) {}

  HRESULT QueryGetData(const FORMATETC& AFormat) override {
    // Only the content aspect is served. A format that is offered but not on a requested medium
    // gives DV_E_TYMED rather than DV_E_FORMATETC, so callers can tell the two apart.
    if (AFormat.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
    const DWORD offered = Offered(AFormat.cfFormat);
    if (!offered) return DV_E_FORMATETC;
    return (AFormat.tymed & offered) ? S_OK : DV_E_TYMED;
  }

  HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) override {
    // Cleared first so that every failure path leaves an empty medium that the caller need not
    // release.
    AMedium = STGMEDIUM{};
    const HRESULT query = QueryGetData(AFormat);
    if (query != S_OK) return query;
    if (AFormat.cfFormat == CF_HDROP) {
      AMedium.tymed = TYMED_HGLOBAL;
      // Local file URLs become a DROPFILES block; a drop of only non-local URLs never gets here,
      // because Offered reports CF_HDROP as missing.
      AMedium.hGlobal = CreateDropFiles(LocalFiles());
    } else if (AFormat.cfFormat == CF_BITMAP) {
      // Picture bytes another program offers are decoded only now; ones
      // that cannot be are bad data, not a lack of memory.
      const QImage image = qvariant_cast<QImage>(FData->imageData());
      if (image.isNull()) return CLIPBRD_E_BAD_DATA;
      AMedium.tymed = TYMED_GDI;
      AMedium.hBitmap = CreateBitmapFromImage(image);
      if (!AMedium.hBitmap) return E_OUTOFMEMORY;
    } else {
      // QueryGetData has already ensured that a registered name exists and that the data holds its
      // MIME type, so this copies the bytes as supplied, possibly none.
      const QByteArray bytes = FData->data(WindowsMimeType(GetClipboardFormatName(AFormat.cfFormat)));
      AMedium.tymed = TYMED_HGLOBAL;
      AMedium.hGlobal = GlobalAllocCopy(bytes.constData(), size_t(bytes.size()));
    }
    return S_OK;
  }

private:
  QStringList LocalFiles() const {
    QStringList files;
    for (const QUrl& url : FData->urls())
      if (url.isLocalFile()) files << url.toLocalFile();
    return files;
  }

  // The media on which a format is offered (0: not offered).
  DWORD Offered(CLIPFORMAT AFormat) const {
    // Without data nothing is offered, so QueryGetData and GetData fail before FData is used.
    if (!FData) return 0;
    if (AFormat == CF_HDROP) return LocalFiles().isEmpty() ? 0 : TYMED_HGLOBAL;
    if (AFormat == CF_BITMAP) return FData->hasImage() ? TYMED_GDI : 0;
    const QString name = GetClipboardFormatName(AFormat);
    return !name.isEmpty() && FData->hasFormat(WindowsMimeType(name)) ? TYMED_HGLOBAL : 0;
  }

  // Borrowed and never freed here; it may be null.
  const QMimeData* FData;
};

}  // namespace

TComPtr<IDataObject> CreateMimeDataObject(const QMimeData* AData) {
  // The object starts at count 0; the TComPtr constructor's AddRef brings it to 1, and the last
  // Release deletes it.
  return TComPtr<IDataObject>(new TMimeDataObject(AData));
}

QByteArray FetchOfferedPicture(const QMimeData* AData, QString& AType) {
  AType.clear();
  // A null AData, or one without an image, returns empty with AType already cleared.
  if (!AData || !AData->hasImage()) return {};
  // PNG first: of the files a program offers for one picture, the lossless one.
  QList<QByteArray> types = QImageReader::supportedMimeTypes();
  // stable_partition moves image/png to the front and keeps Qt's order for the other types.
  std::stable_partition(types.begin(), types.end(), [](const QByteArray& AType) { return AType == "image/png"; });
  for (const QByteArray& type : types) {
    const QString name = QString::fromLatin1(type);
    if (!AData->hasFormat(name)) continue;
    QByteArray bytes = AData->data(name);
    // A type whose data comes back empty is skipped in favour of the next one.
    if (bytes.isEmpty()) continue;
    AType = name;
    return bytes;
  }
  return {};
}

namespace {

// Offers one bitmap made beforehand, as the clipboard offers another
// program's bitmap, and hands it to the first GetData: a picture of
// hundreds of megabytes is not held twice while it is read.
class TBitmapDataObject final : public TStandInDataObject {
public:
  explicit TBitmapDataObject(HBITMAP ABitmap) : FBitmap(ABitmap) {}
  // Deletes only a bitmap not yet handed out; after a successful GetData, FBitmap is null.
  ~TBitmapDataObject() override { DeleteObject(FBitmap); }

  HRESULT QueryGetData(const FORMATETC& AFormat) override {
    // Once the bitmap has been taken, FBitmap is null and every query fails with DV_E_FORMATETC,
    // so a second GetData gets nothing.
    if (AFormat.dwAspect != DVASPECT_CONTENT || AFormat.cfFormat != CF_BITMAP || !FBitmap) return DV_E_FORMATETC;
    return (AFormat.tymed & TYMED_GDI) ? S_OK : DV_E_TYMED;
  }

  HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) override {
    AMedium = STGMEDIUM{};
    const HRESULT query = QueryGetData(AFormat);
    if (query != S_OK) return query;
    AMedium.tymed = TYMED_GDI;
    // Ownership passes to the medium, and the caller frees it, e.g. with ReleaseStgMedium.
    AMedium.hBitmap = std::exchange(FBitmap, nullptr);
    return S_OK;
  }

private:
  HBITMAP FBitmap;
};

}  // namespace

TComPtr<IDataObject> CreateBitmapDataObject(HBITMAP ABitmap) {
  return TComPtr<IDataObject>(new TBitmapDataObject(ABitmap));
}

void InitializeImageReaders() {
  constexpr int64_t WidestPixelBytes = 16;
  // Qt's limit is in megabytes. Adding 2^20 - 1 before the shift rounds the byte count up to whole
  // MiB; e.g. 100,000,000 pixels × 16 bytes = 1,600,000,000 bytes gives 1526.
  QImageReader::setAllocationLimit(int((CvMaxPicturePixels * WidestPixelBytes + (1 << 20) - 1) >> 20));
}
