/*
 * Declares the groundwork the shell code builds on; few of these declarations have bodies here. A
 * method that the system calls through COM wraps its body in ComCall, which turns an escaping
 * Exception or std::bad_alloc into an HRESULT, while OleCheck goes the other way for a failing
 * code. TvelShellStream exposes IStream and IStreamAsync and sends each COM call to a virtual Do
 * method, and TvelStreamAdapter answers those methods from a TStream. The file lists share one
 * enumeration shape: FindFirst returns a handle, then FindNext, OpenStream and CreateSubList take
 * that handle, and FindClose ends the enumeration. Data-object lists are picked from registered
 * class records, each pairing a CanRead test with a Create function.
 */
#pragma once
// The shell library's layer over the system: late-bound system functions with
// their fallbacks, the OS version, DIB and icon functions, the bridge between
// exceptions and HRESULTs, registry strings, file-dialog filters, file and COM
// streams, stream servers, clipboard and drop readers and shell file lists.
#include "core/CvExceptions.h"
#include "platform/qt/VclStreams.h"
#include "platform/qt/WinCodecs.h"
#include "platform/qt/WinGdi.h"
#include "platform/qt/WinLibraries.h"
#include "platform/qt/WinOle.h"
#include "platform/qt/WinRegistry.h"
#include "platform/qt/WinShell.h"
#include "platform/qt/WinTypes.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

// The run time's flag telling a dynamic library from an executable; this
// program is an executable.
inline constexpr bool ModuleIsLibrary = false;

// ---------------------------------------------------------------------------
// Exceptions

// An error of a COM call, carrying its HRESULT. An empty message becomes the
// system's text for the code.
class EOleSysError : public Exception {
public:
  // AHelpContext defaults to 0. The code and the context are private and have no setters, so they
  // keep their constructed values and are read only through the accessors below.
  EOleSysError(const QString& AMessage, HRESULT AErrorCode, int AHelpContext = 0);
  HRESULT ErrorCode() const noexcept { return FErrorCode; }
  int HelpContext() const noexcept { return FHelpContext; }

private:
  HRESULT FErrorCode;
  int FHelpContext;
};

// Inherits Exception's constructors unchanged, so it is raised with a message like any other
// Exception.
class EOutOfMemory : public Exception {
public:
  using Exception::Exception;
};
// Derives from EOutOfMemory, so a handler written for EOutOfMemory also catches EOutOfResources.
class EOutOfResources : public EOutOfMemory {
public:
  using EOutOfMemory::EOutOfMemory;
};
class EArgumentException : public Exception {
public:
  using Exception::Exception;
};
class EInvalidPointer : public Exception {
public:
  using Exception::Exception;
};

// An object used before it was set up.
class EUninitializedObject : public Exception {
public:
  using Exception::Exception;
};

// An operation that the access mode forbids: E_ACCESSDENIED with the system's
// text for it.
class EAccessDenied : public EOleSysError {
public:
  // Passes an empty message and help context 0, so every EAccessDenied carries E_ACCESSDENIED
  // together with the text the base supplies for an empty message.
  EAccessDenied() : EOleSysError(QString(), E_ACCESSDENIED, 0) {}
};

// An OLE error whose message is final; owns one object of any kind.
class EOleSysErrorEx : public EOleSysError {
public:
  using EOleSysError::EOleSysError;
  // Keeps the owned object alive while any copy of the exception exists; shared_ptr<void> still
  // runs the object's own deleter when the last copy goes.
  std::shared_ptr<void> Owned;
};

// Raises EOleSysError for a failing HRESULT (success codes pass).
void OleCheck(HRESULT AResult);
// Raises EOSError for the thread's last error, with the system's text for it.
[[noreturn]] void RaiseLastOSError();

// ---------------------------------------------------------------------------
// Late-bound system entry points

using DPI_AWARENESS_CONTEXT = struct DPI_AWARENESS_CONTEXT__*;
// A pseudo-handle built from the integer -2, the value Windows defines for the system-aware DPI
// context; it points at no memory.
inline const DPI_AWARENESS_CONTEXT DPI_AWARENESS_CONTEXT_SYSTEM_AWARE = reinterpret_cast<DPI_AWARENESS_CONTEXT>(intptr_t(-2));

// Signatures of the bound entry points that have wrappers.
using TSetThreadDpiAwarenessContext = DPI_AWARENESS_CONTEXT (*)(DPI_AWARENESS_CONTEXT);
using TGetThreadDpiAwarenessContext = DPI_AWARENESS_CONTEXT (*)();
using TAreDpiAwarenessContextsEqual = int32_t (*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
using TGetDpiForWindow = UINT (*)(HWND);
using TGetSystemMetricsForDpi = int (*)(int, UINT);
using TILCombine = PIDLIST_ABSOLUTE (*)(PCIDLIST, PCIDLIST);
using TSHBindToParent = HRESULT (*)(PCIDLIST, const TGUID&, void**, PItemID*);
using TSHCreateItemFromParsingName = HRESULT (*)(const char16_t*, IBindCtx*, const TGUID&, void**);
using TSHCreateShellItemArrayFromDataObject = HRESULT (*)(IDataObject*, const TGUID&, void**);
using TSHGetStockIconInfo = HRESULT (*)(UINT, UINT, SHSTOCKICONINFO*);

void* GetProcAddressOrOrdinal(HMODULE AModule, const QString& AName, int AOrdinal);
void BindUser32Entries();
void BindShell32Entries();
void BindWindowsCodecsEntries();
void FreeLateBoundLibraries();
// Whether windowscodecs.dll exports WICConvertBitmapSource (binds first).
TWICConvertBitmapSource BoundWICConvertBitmapSource();

UINT ShellGetDpiForWindow(HWND AWnd);
int ShellGetSystemMetricsForDpi(int AIndex, UINT ADpi);
DPI_AWARENESS_CONTEXT ShellSetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT AContext);
DPI_AWARENESS_CONTEXT ShellGetThreadDpiAwarenessContext();
bool ShellAreDpiAwarenessContextsEqual(DPI_AWARENESS_CONTEXT A, DPI_AWARENESS_CONTEXT B);
// Returns the context that the caller later hands to ShellLeaveThreadDpiContext, which takes it by
// reference and so can change the caller's variable.
DPI_AWARENESS_CONTEXT ShellEnterThreadDpiContext(DPI_AWARENESS_CONTEXT AContext);
void ShellLeaveThreadDpiContext(DPI_AWARENESS_CONTEXT& AContext);
PIDLIST_ABSOLUTE ShellBrowseForFolder(const BROWSEINFOW& ABrowseInfo);
PIDLIST_ABSOLUTE ShellILCombine(PCIDLIST A, PCIDLIST B);
HRESULT ShellBindToParent(PCIDLIST AIDList, const TGUID& AIID, void** AObj, PItemID* ALastID);
HRESULT ShellCreateItemFromParsingName(const char16_t* APath, IBindCtx* ABindCtx, const TGUID& AIID, void** AObj);
HRESULT ShellCreateShellItemArrayFromDataObject(IDataObject* ADataObject, const TGUID& AIID, void** AObj);
HRESULT ShellGetStockIconInfo(UINT AStockIconID, UINT AFlags, SHSTOCKICONINFO* AInfo);

// The operating-system version, read once at the unit's start.
extern DWORD OSMajorVersion;
extern DWORD OSMinorVersion;
extern DWORD OSBuildNumber;
void ReadOSVersion();
bool IsWindowsVistaOrLater();

char16_t* CoTaskMemAllocString(const QString& S);
void StrRetFree(STRRET& AStrRet);
QString StrRetToString(PItemID AIDList, STRRET& AStrRet, bool AFree);
QString ShellItemGetName(IShellItem* AItem, bool ARaise);
QString ShellFolderGetChildName(IShellFolder* AFolder, PItemID AChild, bool ARaise);
DWORD FileAttributesToShellAttributes(DWORD AAttributes);
DWORD ShellAttributesToFileAttributes(DWORD AShellAttributes);

// ---------------------------------------------------------------------------
// Device-independent bitmaps

// A width and height packed into one value, width in the low half.
using TSize = uint64_t;
// Each half is cast through uint32_t first, so a negative value keeps its bits. MakeSize(16, 32)
// is 0x0000002000000010, and MakeSize(-1, 5) stores 0xFFFFFFFF in the low half, which SizeWidth
// reads back as -1.
constexpr TSize MakeSize(int32_t AWidth, int32_t AHeight) { return uint64_t(uint32_t(AWidth)) | (uint64_t(uint32_t(AHeight)) << 32); }
// Keeps the low 32 bits and reads them as signed; 0x0000002000000010 gives 16.
constexpr int32_t SizeWidth(TSize ASize) { return int32_t(uint32_t(ASize)); }
// Shifts the high half down, then applies the same signed reading; 0x0000002000000010 gives 32.
constexpr int32_t SizeHeight(TSize ASize) { return int32_t(uint32_t(ASize >> 32)); }

// The fields have no initializers, so a default-initialized local holds indeterminate values until
// GetBitmapDim or other code fills it.
struct TvelBitmapDim {
  int32_t Width;
  int32_t Height;
  int32_t BitCount;
  int32_t ImageSize;
};

using TBitmapScaleHook = HBITMAP (*)(HBITMAP, TSize);
// Has the same signature as ScaleBitmap, so that function, or another function of the same shape,
// can be stored here.
extern TBitmapScaleHook BitmapScaleHook;

// RaiseOutOfResources and RaiseGdiError are both [[noreturn]]; GdiCheck depends on this.
[[noreturn]] void RaiseOutOfResources();
[[noreturn]] void RaiseGdiError();
template <class T>
T GdiCheck(T AValue) {
  // RaiseGdiError never returns, so the return below is reached only for a value that converts to
  // true, such as a non-null handle or a nonzero count. A zero or null value always raises.
  if (!AValue) RaiseGdiError();
  return AValue;
}
bool GdiCheckBool(bool AValue);

int32_t DibBytesPerLine(int32_t AWidth, int32_t ABitCount);
int32_t DibColorCount(int32_t ABitCount);
uint8_t LowBitMask(int32_t ACount);

int32_t GetBitmapBitsPerPixel(HBITMAP ABitmap);
TSize GetBitmapSize(HBITMAP ABitmap);
int32_t GetBitmapImageSize(HBITMAP ABitmap);
TvelBitmapDim GetBitmapDim(HBITMAP ABitmap);
void InitBitmapInfo(HBITMAP ABitmap, BITMAPINFO& AInfo);

HBITMAP CreateDibSection(int32_t AWidth, int32_t AHeight, int32_t ABitCount, void** ABits, const RGBQUAD* AColors);
void ReadDibBits(HBITMAP ABitmap, void* ABits, RGBQUAD* AColors, int32_t AStartLine, int32_t ALineCount);
// Decodes the pixel at ACursor, which must have the pixel's bytes readable.
uint32_t ReadDibPixel(const uint8_t*& ACursor, int32_t& ABitPos, int32_t ABitCount, const RGBQUAD* AColors);

bool BitmapHasAlpha(HBITMAP ABitmap);
HBITMAP CreateMonochromeMask(HBITMAP ABitmap);
HBITMAP ScaleBitmap(HBITMAP ABitmap, TSize ASize);
void ApplyMaskAsAlpha(HBITMAP AColor, HBITMAP AMask);

// ---------------------------------------------------------------------------
// COM error bridging and registry strings

void CheckPointer(const void* APointer);
void CheckArgument(bool ACondition);
HRESULT ExceptionToHResult(const std::exception& E);
bool IsCancelException(const std::exception& E);
void CheckErrorCode(DWORD ACode);
void RegWriteString(HKEY ARoot, const QString& ASubKey, const QString& AName, const QString& AValue);
QString RegReadString(HKEY ARoot, const QString& ASubKey, const QString& AName);
// The same under HKEY_CURRENT_USER, as the program keeps its settings.
inline void RegWriteString(const QString& ASubKey, const QString& AName, const QString& AValue) {
  RegWriteString(HKEY_CURRENT_USER, ASubKey, AName, AValue);
}
inline QString RegReadString(const QString& ASubKey, const QString& AName) {
  return RegReadString(HKEY_CURRENT_USER, ASubKey, AName);
}
void RegSetStringValue(HKEY AKey, const QString& AName, const QString& AValue);
QString RegQueryStringValue(HKEY AKey, const QString& AName);
bool CanGetData(IDataObject* ADataObject, WORD AFormat, DWORD ATymed, DWORD AAspect, int32_t AIndex);
// Declared [[noreturn]], so no statement after a call to it runs.
[[noreturn]] void RaiseInvalidMedium();

// Runs the body of a method that the system calls through COM: S_OK, or the
// HRESULT of an exception of the Exception family.
template <class TBody>
HRESULT ComCall(TBody&& ABody) {
  try {
    // Anything the body returns is discarded; every run that completes without an exception
    // reports S_OK.
    ABody();
    return S_OK;
  } catch (const Exception& E) {
    // This call compiles only because Exception binds to const std::exception&.
    return ExceptionToHResult(E);
  } catch (const std::bad_alloc& E) {
    return ExceptionToHResult(E);
  }
}

// ---------------------------------------------------------------------------
// File-dialog filters

class TvelShellFilterArray {
public:
  int Add(const QString& AExtensions);
  int AddDescribed(const QString& AExtensions, const QString& ADescription);
  // Count comes from FExtensions alone. FDescriptions must therefore stay the same length, so that
  // each index below Count also has a description.
  int Count() const { return int(FExtensions.size()); }
  QString GetExtension(int AIndex) const;
  QString GetDescription(int AIndex) const;
  void SetExtension(int AIndex, const QString& AExtension);
  // Descriptions and patterns alternating, joined by "|".
  QString GetFilter() const;
  // The same entries as a Qt file-dialog filter: "description (patterns)"
  // joined by ";;", patterns separated by blanks, "*.*" written "*".
  QString GetQtFilter() const;

private:
  void CheckIndex(int AIndex) const;
  QStringList FExtensions;
  QStringList FDescriptions;
};

// ---------------------------------------------------------------------------
// File and OLE streams

class TvelFileStream : public THandleStream {
public:
  TvelFileStream(const QString& AFileName, int32_t AMode);
  ~TvelFileStream() override;
};

class TvelOleStream : public TStream {
public:
  TvelOleStream(IStream* AStream, bool ABuffered, int64_t AKnownSize);
  int32_t Read(void* ABuffer, int32_t ACount) override;
  int32_t Write(const void* ABuffer, int32_t ACount) override;
  // The 32-bit form: the offset sign-extended, the low 32 bits of the result.
  int32_t Seek32(int32_t AOffset, uint16_t AOrigin);
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t GetSize() override;
  // True only while FMemoryCopy holds an object.
  bool HasMemoryCopy() const { return FMemoryCopy != nullptr; }

private:
  // Holds a COM reference to the wrapped stream for the whole life of this object.
  TComPtr<IStream> FStream;
  int64_t FKnownSize;
  // Owned outright and destroyed with this object; it is null whenever HasMemoryCopy is false.
  std::unique_ptr<TMemoryStream> FMemoryCopy;
};

// The TStream forms return std::unique_ptr, so the caller alone owns and frees the stream. The
// IStream forms return a TComPtr that holds one COM reference.
std::unique_ptr<TStream> OpenFileStream(const QString& AFileName, int32_t AMode);
TComPtr<IStream> OpenFileIStream(const QString& AFileName, int32_t AMode);
TComPtr<IStream> ShellItemOpenIStream(IShellItem* AItem);
TComPtr<IStream> ShellFolderOpenIStream(IShellFolder* AFolder, PItemID AChild, int32_t AMode);
TComPtr<IStream> IDListOpenIStream(PCIDLIST AParent, PCIDLIST AChild, int32_t AMode);
std::unique_ptr<TStream> IStreamToStream(IStream* AStream);
std::unique_ptr<TStream> ShellItemOpenStream(IShellItem* AItem, int32_t AMode);
std::unique_ptr<TStream> ShellFolderOpenStream(IShellFolder* AFolder, PItemID AChild, int32_t AMode);
std::unique_ptr<TStream> IDListOpenStream(PCIDLIST AParent, PCIDLIST AChild, int32_t AMode);

// ---------------------------------------------------------------------------
// Icons

struct TIconSize {
  int32_t Width;
  int32_t Height;
  int32_t BitCount;
};
using TIconSizes = std::vector<TIconSize>;

struct TvelPngDim {
  // All counts start at zero and Text starts empty, so a record that nothing has filled reads as
  // zero.
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t ColorBits = 0;
  int32_t AlphaBits = 0;
  QString Text;
};

struct TEnumResNameProcRec {
  QString Name;
  const TResourceName* ResName = nullptr;
  TResourceName Found;
};

// A read-only view of memory it does not own.
class TMyMemoryStream : public TCustomMemoryStream {
public:
  // SetPointer records only the address and size, so the viewed memory must outlive this stream.
  TMyMemoryStream(const void* AMemory, int64_t ASize) { SetPointer(AMemory, ASize); }
  // This override writes nothing, throws nothing and reports zero bytes for every call.
  int32_t Write(const void*, int32_t) override { return 0; }
};

HICON IconFromLocation(const QString& ALocation, int32_t AWidth, int32_t AHeight, int32_t ABitCount);
HICON IconFromFile(const QString& AFileName, int32_t AResID, int32_t AWidth, int32_t AHeight, int32_t ABitCount);
HICON IconFromModuleFile(const QString& AFileName, const TResourceName* AResName, int32_t AWidth, int32_t AHeight,
                         int32_t ABitCount);
HICON IconFromModule(HMODULE AModule, const TResourceName* AResName, int32_t AWidth, int32_t AHeight, int32_t ABitCount);
bool EnumFirstResourceName(HMODULE AModule, uint32_t AType, const TResourceName& AName, void* AParam);
HICON IconFromResource(HMODULE AModule, const TResourceName& AResName, int32_t AWidth, int32_t AHeight,
                       int32_t ABitCount);
HICON IconFromIcoStream(TStream& AStream, int32_t AWidth, int32_t AHeight, int32_t ABitCount);
HICON IconFromIcoDirectory(TStream& AStream, int32_t AWidth, int32_t AHeight, int32_t ABitCount);
HICON IconFromPngFile(const QString& AFileName, int32_t AWidth, int32_t AHeight);
HICON IconFromPngStream(TStream& AStream, int32_t AWidth, int32_t AHeight);
HICON IconFromDibStream(TStream& AStream, int32_t AWidth, int32_t AHeight);
void ReadPngDim(TvelPngDim& ADim, TStream& AStream);
int ChooseIconSize(int32_t AWidth, int32_t AHeight, int32_t ABitCount, const TIconSizes& ASizes);
TComPtr<IWICImagingFactory> CreateWicImagingFactory();
// Returns the packed TSize; read the two halves with SizeWidth and SizeHeight.
TSize GetIconSize(HICON AIcon);
HICON ResizeIcon(HICON AIcon, TSize ASize);
// Takes width and height separately, where ResizeIcon takes them packed in a TSize.
HICON ResizeIconTo(HICON AIcon, int32_t AWidth, int32_t AHeight);
HICON ConvertIconTo32Bit(HICON AIcon);

// ---------------------------------------------------------------------------
// Interfaced objects, clipboard formats, unit start and end

class TvelShellInterfacedObject : public IObjectWithSite {
public:
  TvelShellInterfacedObject();
  // Copying is deleted, so every COM pointer to an object shares that object's one counter and one
  // site.
  TvelShellInterfacedObject(const TvelShellInterfacedObject&) = delete;
  TvelShellInterfacedObject& operator=(const TvelShellInterfacedObject&) = delete;

  virtual void ObjectCreated();
  virtual void ObjectDestroyed();
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override;
  // IUnknown's AddRef and Release forward to these virtuals. A descendant with several interface
  // bases can therefore send every path to this one counting pair.
  virtual int32_t _AddRef();
  virtual int32_t _Release();
  int32_t AddRef() override { return _AddRef(); }
  int32_t Release() override { return _Release(); }
  HRESULT SetSite(IUnknown* ASite) override;
  HRESULT GetSite(const TGUID* AIID, void** ASite) override;
  // A snapshot of the atomic counter; another thread may change it right after the load.
  int32_t RefCount() const { return FRefCount.load(); }

protected:
  // Protected, so code outside the class family can neither delete the object nor declare one as a
  // local variable.
  ~TvelShellInterfacedObject() override;
  virtual void SiteChanged(IUnknown* ASite);
  // Runs while the whole object still exists, before the last release
  // destroys it: a held site is told that it goes.
  void BeforeDestruction();
  // Returns the raw pointer without adding a reference; it stays valid only while FSite still
  // holds the site.
  IUnknown* Site() const { return FSite.Get(); }

private:
  TComPtr<IUnknown> FSite;
  // Starts at zero; it is atomic so that counting from several threads does not race.
  std::atomic<int32_t> FRefCount{0};
};

extern UINT CF_AUTOPLAY_SHELLIDLISTS, CF_DRAGWINDOW, CF_DROPDESCRIPTION, CF_FILE_ATTRIBUTES_ARRAY, CF_FILECONTENTS,
    CF_FILEDESCRIPTOR, CF_FILEDESCRIPTORW, CF_FILENAME, CF_FILENAMEMAP, CF_FILENAMEMAPW, CF_FILENAMEW, CF_FILEOPFLAGS,
    CF_IDLIST, CF_INDRAGLOOP, CF_INETURL, CF_INETURLW, CF_INVOKECOMMAND_DROPPARAM, CF_LOGICALPERFORMEDDROPEFFECT,
    CF_MOUNTEDVOLUME, CF_NETRESOURCES, CF_SHELLIDLISTOFFSET, CF_PASTESUCCEEDED, CF_PERFORMEDDROPEFFECT,
    CF_PERSISTEDDATAOBJECT, CF_PREFERREDDROPEFFECT, CF_PRINTERGROUP, CF_SHELLDROPHANDLER, CF_SHELLURL,
    CF_TARGETCLSID, CF_UIDISPLAYED, CF_UNTRUSTEDDRAGDROP, CF_ZONEIDENTIFIER;

class TvelShellFileList;
class TvelShellDataObjectFileList;
// A class reference of a data-object file list: its class-level query and
// its virtual constructor.
struct TvelShellDataObjectFileListClass {
  // CanRead and Create take the place of the class's static CanRead and its constructor, because a
  // C++ class cannot be passed around as a value.
  const char* ClassName;
  bool (*CanRead)(IDataObject* ADataObject);
  // Create hands sole ownership of the new list to the caller through std::unique_ptr.
  std::unique_ptr<TvelShellDataObjectFileList> (*Create)(IDataObject* ADataObject);
};
// Returned by const reference, so callers can read the list but cannot change it through this
// reference.
const std::vector<TvelShellDataObjectFileListClass>& DataObjectFileListClasses();
void RegisterDataObjectFileListClass(const TvelShellDataObjectFileListClass& AClass);

// Unit start and end (counted: only the first start and the last end act).
void velShellBaseExtensionInitialize();
void velShellBaseExtensionFinalize();

// ---------------------------------------------------------------------------
// Clipboard and drop data formats

class TvelShellDataObjectFormatHelper {
public:
  // Virtual, so deleting a descendant through a base pointer runs the descendant's destructor.
  virtual ~TvelShellDataObjectFormatHelper() = default;
  // Static, so it cannot be virtual. Each descendant declares its own CanRead that hides this one,
  // and a call through the base class name always gets false.
  static bool CanRead(IDataObject*) { return false; }
  // Ignores its argument and does nothing in the base class.
  virtual void Read(IDataObject*) {}
};

class TvelShellDataObjectHDropFormatHelper : public TvelShellDataObjectFormatHelper {
public:
  static bool CanRead(IDataObject* ADataObject);
  void Read(IDataObject* ADataObject) override;
  QStringList& GetFiles();

private:
  // Owned by the helper and freed with it.
  std::unique_ptr<QStringList> FFiles;
};

class TvelShellDataObjectBitmapFormatHelper : public TvelShellDataObjectFormatHelper {
public:
  ~TvelShellDataObjectBitmapFormatHelper() override;
  static bool CanRead(IDataObject* ADataObject);
  void Read(IDataObject* ADataObject) override;
  HBITMAP Bitmap() const { return FBitmap; }
  HBITMAP ExtractBitmap();

private:
  // Starts null, so a helper that has never read anything holds no bitmap.
  HBITMAP FBitmap = nullptr;
};

QString LongPathName(const QString& AFileName);

// ---------------------------------------------------------------------------
// Shell streams and stream adapters

extern const TGUID IID_IStreamAsync;
extern const TGUID IID_IFileHandle;

// The four methods extend IStream's slots. Their declaration order fixes their vtable positions,
// so it must not change for callers that use the interface by its IID.
class IStreamAsync : public IStream {
public:
  virtual HRESULT ReadAsync(void* pv, uint32_t cb, uint32_t* pcbRead, OVERLAPPED* lpOverlapped) = 0;
  virtual HRESULT WriteAsync(const void* pv, uint32_t cb, uint32_t* pcbWritten, OVERLAPPED* lpOverlapped) = 0;
  virtual HRESULT OverlappedResult(OVERLAPPED* lpOverlapped, uint32_t* pcbTransferred, bool bWait) = 0;
  virtual HRESULT CancelIo() = 0;
};

// Adds a single method to IUnknown, which returns the handle as a pointer-sized integer.
class IFileHandle : public IUnknown {
public:
  virtual intptr_t GetFileHandle() = 0;
};

// Reaches IUnknown twice, once through IObjectWithSite and once through IStreamAsync.
// QueryInterface, AddRef and Release are therefore overridden here so that both paths are served
// by one object.
class TvelShellStream : public TvelShellInterfacedObject, public IStreamAsync {
public:
  TvelShellStream() = default;

  // IUnknown, shared by both interface paths.
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override;
  // Both AddRef paths end in _AddRef, so a pointer to either interface changes the same counter.
  int32_t AddRef() override { return _AddRef(); }
  int32_t Release() override { return _Release(); }

  // COM entry points: argument checks, then the virtual operation; every
  // exception becomes an HRESULT.
  HRESULT Read(void* pv, uint32_t cb, uint32_t* pcbRead) override;
  HRESULT Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) override;
  HRESULT Seek(int64_t dlibMove, DWORD dwOrigin, uint64_t* plibNewPosition) override;
  HRESULT SetSize(uint64_t libNewSize) override;
  HRESULT CopyTo(IStream* pstm, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten) override;
  HRESULT Commit(DWORD grfCommitFlags) override;
  HRESULT Revert() override;
  HRESULT LockRegion(uint64_t libOffset, uint64_t cb, DWORD dwLockType) override;
  HRESULT UnlockRegion(uint64_t libOffset, uint64_t cb, DWORD dwLockType) override;
  HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
  HRESULT Clone(IStream** ppstm) override;
  HRESULT ReadAsync(void* pv, uint32_t cb, uint32_t* pcbRead, OVERLAPPED* lpOverlapped) override;
  HRESULT WriteAsync(const void* pv, uint32_t cb, uint32_t* pcbWritten, OVERLAPPED* lpOverlapped) override;
  HRESULT OverlappedResult(OVERLAPPED* lpOverlapped, uint32_t* pcbTransferred, bool bWait) override;
  HRESULT CancelIo() override;

  // The virtual operations behind them.
  virtual HRESULT DoRead(void* ABuffer, int32_t ACount, int32_t& ABytesRead);
  // The uint32_t forms accept counts above 2147483647, which the int32_t forms of DoRead and
  // DoWrite cannot hold.
  virtual HRESULT DoReadSplit(void* ABuffer, uint32_t ACount, uint32_t& ABytesRead);
  virtual HRESULT DoWrite(const void* ABuffer, int32_t ACount, int32_t& ABytesWritten);
  virtual HRESULT DoWriteSplit(const void* ABuffer, uint32_t ACount, uint32_t& ABytesWritten);
  virtual HRESULT DoSeek(int64_t AMove, DWORD AOrigin, int64_t& ANewPosition);
  virtual HRESULT DoSetSize(int64_t ANewSize);
  // CopyTo receives cb as uint64_t, but this method takes int64_t, so a cb above
  // 9223372036854775807 has no equal value here.
  virtual HRESULT DoCopyTo(IStream* ADest, int64_t ACount, int64_t& ABytesRead, int64_t& ABytesWritten);
  virtual HRESULT DoCommit(DWORD AFlags);
  virtual HRESULT DoRevert();
  virtual HRESULT DoLockRegion(int64_t AOffset, int64_t ACount, DWORD ALockType);
  virtual HRESULT DoUnlockRegion(int64_t AOffset, int64_t ACount, DWORD ALockType);
  virtual HRESULT DoStat(STATSTG& AStatStg, DWORD AStatFlag);
  virtual HRESULT DoClone(IStream*& AStream);
  virtual bool IsAsyncSupported();
  virtual HRESULT DoReadAsync(void* ABuffer, uint32_t ACount, uint32_t& ABytesRead, OVERLAPPED* AOverlapped);
  virtual HRESULT DoWriteAsync(const void* ABuffer, uint32_t ACount, uint32_t& ABytesWritten, OVERLAPPED* AOverlapped);
  virtual HRESULT DoOverlappedResult(OVERLAPPED* AOverlapped, uint32_t& ATransferred, bool AWait);
  virtual HRESULT DoCancelIo();

protected:
  // Descendants that override an asynchronous operation say so here (C++
  // cannot compare a class's method with its base's at run time).
  virtual bool OverridesAsync() const { return false; }
};

enum class TStreamOwnership : uint8_t { soReference, soOwned };

class TvelStreamAdapter : public TvelShellStream {
public:
  TvelStreamAdapter(TStream* AStream, DWORD AMode, TStreamOwnership AOwnership);
  HRESULT DoRead(void* ABuffer, int32_t ACount, int32_t& ABytesRead) override;
  HRESULT DoWrite(const void* ABuffer, int32_t ACount, int32_t& ABytesWritten) override;
  HRESULT DoSeek(int64_t AMove, DWORD AOrigin, int64_t& ANewPosition) override;
  HRESULT DoSetSize(int64_t ANewSize) override;
  HRESULT DoStat(STATSTG& AStatStg, DWORD AStatFlag) override;
  // Returns a raw pointer; this gives the caller no ownership, whatever FOwnership holds.
  TStream* Stream() const { return FStream; }

protected:
  // Protected like the base destructor, so outside code cannot delete an adapter directly.
  ~TvelStreamAdapter() override;
  // A raw pointer; how its lifetime relates to the adapter is recorded in FOwnership.
  TStream* FStream;
  TStreamOwnership FOwnership;
  QString FFileName;
  DWORD FMode;
};

// Adds a third IUnknown base through IFileHandle. It overrides QueryInterface, AddRef and Release
// again so that this path joins the same object and counter.
class TvelFileStreamAdapter : public TvelStreamAdapter, public IFileHandle {
public:
  TvelFileStreamAdapter(const QString& AFileName, DWORD AMode);
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override;
  int32_t AddRef() override { return _AddRef(); }
  int32_t Release() override { return _Release(); }
  intptr_t GetFileHandle() override;
};

// ---------------------------------------------------------------------------
// Shell file lists

constexpr DWORD FILE_ATTRIBUTE_VIRTUAL_ITEM = 0x00010000;

// The numeric fields and times all start at zero, so a fresh record reads as an empty entry.
struct TvelSearchRec {
  QString Name;
  DWORD Attributes = 0;
  DWORD ShellAttributes = 0;
  FILETIME CreationTime{};
  FILETIME LastAccessTime{};
  FILETIME LastWriteTime{};
  // Signed 64-bit, so sizes above 4 GiB fit.
  int64_t Size = 0;
};
void ClearSearchRec(TvelSearchRec& ARec);

[[noreturn]] void RaiseOutOfFileList();

// The handle of an enumeration; null means no items.
struct TvelFindHandle {
  // Virtual, so each list can return its own handle type and still have it destroyed through a
  // base pointer.
  virtual ~TvelFindHandle() = default;
};

class TvelShellFileList {
public:
  virtual ~TvelShellFileList() = default;
  // The handle that FindFirst returns is the one that FindNext, OpenStream, CreateSubList and
  // FindClose take.
  virtual TvelFindHandle* FindFirst(TvelSearchRec& ARec);
  virtual bool FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec);
  virtual void FindClose(TvelFindHandle* AHandle);
  // The stream comes back as std::unique_ptr, so the caller owns it.
  virtual std::unique_ptr<TStream> OpenStream(TvelFindHandle* AHandle, const TvelSearchRec& ARec, DWORD AMode,
                                              bool ABuffered);
  virtual std::unique_ptr<TvelShellFileList> CreateSubList(TvelFindHandle* AHandle, const TvelSearchRec& ARec);
  // AAllFileSystem is a non-const reference, so the call can set it alongside the names it
  // returns.
  virtual QStringList GetNames(bool& AAllFileSystem);
  virtual bool IsSingleFile();
};

class TvelDirectoryFileList : public TvelShellFileList {
public:
  // Explicit, so a QString never converts silently into a directory list.
  explicit TvelDirectoryFileList(const QString& AFolder);
  TvelFindHandle* FindFirst(TvelSearchRec& ARec) override;
  bool FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) override;
  void FindClose(TvelFindHandle* AHandle) override;
  std::unique_ptr<TStream> OpenStream(TvelFindHandle* AHandle, const TvelSearchRec& ARec, DWORD AMode,
                                      bool ABuffered) override;
  std::unique_ptr<TvelShellFileList> CreateSubList(TvelFindHandle* AHandle, const TvelSearchRec& ARec) override;
  const QString& Folder() const { return FFolder; }

private:
  QString FFolder;
};

class TvelShellDataObjectFileList : public TvelShellFileList {
public:
  // Explicit; it stores the data object in a TComPtr that the list keeps for its whole life.
  explicit TvelShellDataObjectFileList(IDataObject* ADataObject) : FDataObject(ADataObject) {}
  // Returns false. Each descendant hides it with its own static test, and a registered CanRead
  // pointer can refer to that test.
  static bool CanRead(IDataObject*) { return false; }

protected:
  TComPtr<IDataObject> FDataObject;
};

class TvelDataObjectCF_FILENAMEFileList : public TvelShellDataObjectFileList {
public:
  using TvelShellDataObjectFileList::TvelShellDataObjectFileList;
  static bool CanRead(IDataObject* ADataObject);
  TvelFindHandle* FindFirst(TvelSearchRec& ARec) override;
  bool FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) override;
  void FindClose(TvelFindHandle* AHandle) override;
  std::unique_ptr<TStream> OpenStream(TvelFindHandle* AHandle, const TvelSearchRec& ARec, DWORD AMode,
                                      bool ABuffered) override;
  std::unique_ptr<TvelShellFileList> CreateSubList(TvelFindHandle* AHandle, const TvelSearchRec& ARec) override;
};

class TvelDataObjectCF_FILEDESCRIPTORFileList : public TvelShellDataObjectFileList {
public:
  using TvelShellDataObjectFileList::TvelShellDataObjectFileList;
  static bool CanRead(IDataObject* ADataObject);
  TvelFindHandle* FindFirst(TvelSearchRec& ARec) override;
  bool FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) override;
  void FindClose(TvelFindHandle* AHandle) override;
  std::unique_ptr<TStream> OpenStream(TvelFindHandle* AHandle, const TvelSearchRec& ARec, DWORD AMode,
                                      bool ABuffered) override;
  std::unique_ptr<TvelShellFileList> CreateSubList(TvelFindHandle* AHandle, const TvelSearchRec& ARec) override;

private:
  int32_t ReadItem(int32_t AIndex, TvelSearchRec& ARec);
};

class TvelDataObjectCF_HDROPFileList : public TvelShellDataObjectFileList {
public:
  using TvelShellDataObjectFileList::TvelShellDataObjectFileList;
  static bool CanRead(IDataObject* ADataObject);
  TvelFindHandle* FindFirst(TvelSearchRec& ARec) override;
  bool FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) override;
  void FindClose(TvelFindHandle* AHandle) override;
  std::unique_ptr<TStream> OpenStream(TvelFindHandle* AHandle, const TvelSearchRec& ARec, DWORD AMode,
                                      bool ABuffered) override;
  std::unique_ptr<TvelShellFileList> CreateSubList(TvelFindHandle* AHandle, const TvelSearchRec& ARec) override;

private:
  int32_t ReadItem(int32_t AIndex, TvelSearchRec& ARec);
};

class TvelDataObjectCF_IDLISTFileList : public TvelShellDataObjectFileList {
public:
  using TvelShellDataObjectFileList::TvelShellDataObjectFileList;
  static bool CanRead(IDataObject* ADataObject);
  static UINT GetIDListFormat();
  TvelFindHandle* FindFirst(TvelSearchRec& ARec) override;
  bool FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) override;
  void FindClose(TvelFindHandle* AHandle) override;
  std::unique_ptr<TStream> OpenStream(TvelFindHandle* AHandle, const TvelSearchRec& ARec, DWORD AMode,
                                      bool ABuffered) override;
  std::unique_ptr<TvelShellFileList> CreateSubList(TvelFindHandle* AHandle, const TvelSearchRec& ARec) override;

private:
  // Runs AAction with the parent and item ID lists of entry AIndex; returns
  // the count of entries.
  template <class TAction>
  int32_t WithItem(int32_t AIndex, TAction&& AAction);
};

class TvelDataObjectShellItemArrayFileList : public TvelShellDataObjectFileList {
public:
  explicit TvelDataObjectShellItemArrayFileList(IDataObject* ADataObject);
  static bool CanRead(IDataObject* ADataObject);
  TvelFindHandle* FindFirst(TvelSearchRec& ARec) override;
  bool FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) override;
  void FindClose(TvelFindHandle* AHandle) override;
  std::unique_ptr<TStream> OpenStream(TvelFindHandle* AHandle, const TvelSearchRec& ARec, DWORD AMode,
                                      bool ABuffered) override;
  std::unique_ptr<TvelShellFileList> CreateSubList(TvelFindHandle* AHandle, const TvelSearchRec& ARec) override;

private:
  // Holds a COM reference to the item array for the whole life of the list.
  TComPtr<IShellItemArray> FItems;
};

class TvelIShellFolderFileList : public TvelShellFileList {
public:
  // Accepts a folder, a parent folder with an item ID list, or two ID lists.
  explicit TvelIShellFolderFileList(IShellFolder* AFolder);
  TvelIShellFolderFileList(IShellFolder* AParent, PCIDLIST AItem);
  TvelIShellFolderFileList(PCIDLIST AParentIDList, PCIDLIST AItemIDList);
  TvelFindHandle* FindFirst(TvelSearchRec& ARec) override;
  bool FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) override;
  void FindClose(TvelFindHandle* AHandle) override;
  std::unique_ptr<TStream> OpenStream(TvelFindHandle* AHandle, const TvelSearchRec& ARec, DWORD AMode,
                                      bool ABuffered) override;
  std::unique_ptr<TvelShellFileList> CreateSubList(TvelFindHandle* AHandle, const TvelSearchRec& ARec) override;

private:
  // Holds a COM reference to the folder for the whole life of the list.
  TComPtr<IShellFolder> FShellFolder;
};

class TvelIEnumShellItemsFileList : public TvelShellFileList {
public:
  // Explicit; the item goes straight into a TComPtr.
  explicit TvelIEnumShellItemsFileList(IShellItem* AItem) : FShellItem(AItem) {}
  TvelFindHandle* FindFirst(TvelSearchRec& ARec) override;
  bool FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) override;
  void FindClose(TvelFindHandle* AHandle) override;
  std::unique_ptr<TStream> OpenStream(TvelFindHandle* AHandle, const TvelSearchRec& ARec, DWORD AMode,
                                      bool ABuffered) override;
  std::unique_ptr<TvelShellFileList> CreateSubList(TvelFindHandle* AHandle, const TvelSearchRec& ARec) override;

private:
  TComPtr<IShellItem> FShellItem;
};

// Record fillers shared by the sources.
void FillFromFindData(TvelSearchRec& ARec, const QString& APrefix, const WIN32_FIND_DATAW& AFindData);
// Each filler writes a TvelSearchRec from one kind of source: a path, a child of a shell folder, a
// pair of parent and item ID lists, or a shell item.
void FillFromPath(TvelSearchRec& ARec, const QString& APath);
void FillFromShellFolder(TvelSearchRec& ARec, IShellFolder* AFolder, PItemID AItem);
void FillFromIDLists(TvelSearchRec& ARec, PCIDLIST AParentIDList, PCIDLIST AItemIDList);
void FillFromShellItem(TvelSearchRec& ARec, IShellItem* AItem);
