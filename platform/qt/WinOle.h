#pragma once
// The COM interfaces the shell library serves and calls, as small abstract
// C++ classes with the members it uses (not the Windows binary interface):
// reference counting and interface queries, byte streams, data objects with
// their storage media, objects with a site; the registered clipboard formats;
// and a data object over Qt's QMimeData for the clipboard and drops.
#include "platform/qt/WinGdi.h"
#include "platform/qt/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <utility>

class QMimeData;

extern const TGUID IID_IUnknown;
extern const TGUID IID_ISequentialStream;
extern const TGUID IID_IStream;
extern const TGUID IID_IDataObject;
extern const TGUID IID_IObjectWithSite;

class IUnknown {
public:
  virtual HRESULT QueryInterface(const TGUID& AIID, void** AObj) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;

protected:
  virtual ~IUnknown() = default;
};

// A counted reference to an interface.
template <class T>
class TComPtr {
public:
  TComPtr() = default;
  TComPtr(std::nullptr_t) {}
  // Takes a new reference on APointer.
  explicit TComPtr(T* APointer) : FPointer(APointer) {
    if (FPointer) FPointer->AddRef();
  }
  TComPtr(const TComPtr& AOther) : TComPtr(AOther.FPointer) {}
  TComPtr(TComPtr&& AOther) noexcept : FPointer(std::exchange(AOther.FPointer, nullptr)) {}
  ~TComPtr() { Clear(); }
  TComPtr& operator=(TComPtr AOther) noexcept {
    std::swap(FPointer, AOther.FPointer);
    return *this;
  }
  // Adopts a reference that the caller already holds.
  static TComPtr Attach(T* APointer) {
    TComPtr result;
    result.FPointer = APointer;
    return result;
  }
  T* Detach() { return std::exchange(FPointer, nullptr); }
  void Clear() {
    if (T* pointer = std::exchange(FPointer, nullptr)) pointer->Release();
  }
  // The place for an out-parameter; releases what was held.
  T** Put() {
    Clear();
    return &FPointer;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  T* Get() const { return FPointer; }
  T* operator->() const { return FPointer; }
  explicit operator bool() const { return FPointer != nullptr; }

private:
  T* FPointer = nullptr;
};

// Asks AObject for another interface; a null pointer when it has none.
template <class T>
TComPtr<T> QueryInterfaceAs(IUnknown* AObject, const TGUID& AIID) {
  TComPtr<T> result;
  if (AObject && AObject->QueryInterface(AIID, result.PutVoid()) != S_OK) result.Clear();
  return result;
}

class IObjectWithSite : public IUnknown {
public:
  virtual HRESULT SetSite(IUnknown* ASite) = 0;
  virtual HRESULT GetSite(const TGUID* AIID, void** ASite) = 0;
};

class IBindCtx : public IUnknown {};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD LOCK_WRITE = 1;
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

// Storage open modes.
constexpr DWORD STGM_READ = 0;
constexpr DWORD STGM_WRITE = 1;
constexpr DWORD STGM_READWRITE = 2;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x20;
constexpr DWORD STGM_SHARE_DENY_READ = 0x30;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x40;
constexpr DWORD STGM_CREATE = 0x1000;

struct STATSTG {
  char16_t* pwcsName;
  DWORD type;
  uint64_t cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  TGUID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};
static_assert(sizeof(STATSTG) == 80);

struct OVERLAPPED;

class ISequentialStream : public IUnknown {
public:
  virtual HRESULT Read(void* pv, uint32_t cb, uint32_t* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) = 0;
};

class IStream : public ISequentialStream {
public:
  virtual HRESULT Seek(int64_t dlibMove, DWORD dwOrigin, uint64_t* plibNewPosition) = 0;
  virtual HRESULT SetSize(uint64_t libNewSize) = 0;
  virtual HRESULT CopyTo(IStream* pstm, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten) = 0;
  virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(uint64_t libOffset, uint64_t cb, DWORD dwLockType) = 0;
  virtual HRESULT UnlockRegion(uint64_t libOffset, uint64_t cb, DWORD dwLockType) = 0;
  virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  virtual HRESULT Clone(IStream** ppstm) = 0;
};

// Clipboard formats and storage media.
using CLIPFORMAT = uint16_t;
constexpr CLIPFORMAT CF_BITMAP = 2;
constexpr CLIPFORMAT CF_HDROP = 15;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD TYMED_GDI = 16;
constexpr DWORD DVASPECT_CONTENT = 1;

struct FORMATETC {
  CLIPFORMAT cfFormat;
  void* ptd;
  DWORD dwAspect;
  int32_t lindex;
  DWORD tymed;
};

struct STGMEDIUM {
  DWORD tymed = 0;
  HBITMAP hBitmap = nullptr;
  HGLOBAL hGlobal = nullptr;
  IStream* pstm = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};
// Frees what the medium holds (the bitmap, the memory block, the stream
// reference) and clears it.
void ReleaseStgMedium(STGMEDIUM& AMedium);

class IDataObject : public IUnknown {
public:
  virtual HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) = 0;
  virtual HRESULT QueryGetData(const FORMATETC& AFormat) = 0;
};

// Registers a clipboard format by name (ignoring case); the same name always
// gives the same number, from 0xC000 up. 0 for an empty name.
UINT RegisterClipboardFormatW(const QString& AName);
// The name of a registered format; empty for a standard or unknown one.
QString GetClipboardFormatName(UINT AFormat);
// The MIME type under which Qt carries a Windows clipboard format by name.
QString WindowsMimeType(const QString& AFormatName);

// A data object over Qt's data of a paste or a drop: CF_HDROP from the local
// file URLs, CF_BITMAP (a 32-bit DIB section) from the image data, and every
// registered format from the MIME type Qt gives it (WindowsMimeType), each in
// global memory. AData must outlive the object.
TComPtr<IDataObject> CreateMimeDataObject(const QMimeData* AData);

// The picture file that AData offers (the bytes of the first type Qt reads
// that it holds: PNG, then the others), fetched from the other program once,
// with its MIME type in AType; empty (and AType empty) when AData offers no
// picture file: none, or only an image already decoded.
QByteArray FetchOfferedPicture(const QMimeData* AData, QString& AType);

// A data object offering ABitmap, which it owns, as CF_BITMAP (TYMED_GDI)
// and nothing else. The first GetData takes the bitmap over; after that the
// object offers nothing.
TComPtr<IDataObject> CreateBitmapDataObject(HBITMAP ABitmap);

// The start-up the program's window and the Qt test programs share, once
// the application exists: Qt's image readers, which decode the pasted and
// dropped pictures of the types the program's own decoders do not read, take
// a picture as large as the program takes (CvMaxPicturePixels) in any of
// Qt's pixel formats, the widest of 16 bytes a pixel; unless told, they
// refuse one of more than 128 MB.
void InitializeImageReaders();

// A counted base for the stand-in objects of this library.
template <class TInterface>
class TStandInObject : public TInterface {
public:
  int32_t AddRef() override { return ++FRefCount; }
  int32_t Release() override {
    const int32_t count = --FRefCount;
    if (count == 0) delete this;
    return count;
  }

private:
  std::atomic<int32_t> FRefCount{0};
};
