#pragma once
// The shell's objects and calls as far as the shell library uses them: item
// ID lists and STRRET strings, shell items, folders and their enumerators as
// small interfaces, the file-type name of an extension (from Qt's MIME
// database), the folder browser (Qt's folder dialog), dropped-file lists in
// the DROPFILES layout, long path names and the file search.
//
// This platform has no shell namespace: there is no desktop folder, so only
// objects that a caller supplies implement these interfaces.
#include "platform/qt/WinGdi.h"
#include "platform/qt/WinOle.h"
#include "platform/qt/WinTypes.h"

#include <QString>
#include <QStringList>

// Item ID lists (the published layout: items of a 16-bit size and data, ended
// by a size of 0).
struct SHITEMID {
  uint16_t cb;
  uint8_t abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST = const ITEMIDLIST*;
using PItemID = const ITEMIDLIST*;

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x800;
constexpr DWORD FILE_ATTRIBUTE_ENCRYPTED = 0x4000;

// Shell attributes.
constexpr DWORD SFGAO_SYSTEM = 0x1000;
constexpr DWORD SFGAO_ENCRYPTED = 0x2000;
constexpr DWORD SFGAO_READONLY = 0x40000;
constexpr DWORD SFGAO_HIDDEN = 0x80000;
constexpr DWORD SFGAO_STREAM = 0x400000;
constexpr DWORD SFGAO_COMPRESSED = 0x4000000;
constexpr DWORD SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr DWORD SFGAO_FOLDER = 0x20000000;
constexpr DWORD SFGAO_FILESYSTEM = 0x40000000;
constexpr DWORD SFGAO_HASSUBFOLDER = 0x80000000;
constexpr DWORD SFGAO_BROWSABLE = 0x8000000;

constexpr DWORD SIGDN_NORMALDISPLAY = 0;
constexpr DWORD SIGDN_FILESYSPATH = 0x80058000;
constexpr DWORD SHGDN_NORMAL = 0;
constexpr DWORD SHGDN_FORPARSING = 0x8000;

// The shell's string return record.
constexpr UINT STRRET_WSTR = 0;
constexpr UINT STRRET_OFFSET = 1;
constexpr UINT STRRET_CSTR = 2;
struct STRRET {
  UINT uType;
  union {
    char16_t* pOleStr;
    UINT uOffset;
    char cStr[260];
  };
};
static_assert(offsetof(STRRET, pOleStr) == 8);

struct PROPERTYKEY {
  TGUID fmtid;
  DWORD pid;
  friend bool operator==(const PROPERTYKEY&, const PROPERTYKEY&) = default;
};
extern const PROPERTYKEY PKEY_Size;
extern const PROPERTYKEY PKEY_DateCreated;
extern const PROPERTYKEY PKEY_DateModified;
extern const PROPERTYKEY PKEY_DateAccessed;

constexpr uint16_t VT_EMPTY = 0;
constexpr uint16_t VT_DATE = 7;
constexpr uint16_t VT_UI8 = 21;
constexpr uint16_t VT_FILETIME = 64;
struct PROPVARIANT {
  uint16_t vt = VT_EMPTY;
  double date = 0;
  FILETIME filetime{};
  uint64_t uhVal = 0;
};
// An OLE date (days since 1899-12-30) as a FILETIME; false when it lies
// before 1601.
bool VariantDateToFileTime(double ADate, FILETIME& AResult);

extern const TGUID IID_IShellItem;
extern const TGUID IID_IShellItem2;
extern const TGUID IID_IShellFolder;
extern const TGUID IID_IShellFolder2;
extern const TGUID IID_IEnumIDList;
extern const TGUID IID_IEnumShellItems;
extern const TGUID IID_IShellItemArray;
extern const TGUID BHID_Stream;
extern const TGUID BHID_EnumItems;

class IShellItem : public IUnknown {
public:
  virtual HRESULT BindToHandler(IBindCtx* ABindCtx, const TGUID& AHandler, const TGUID& AIID, void** AObj) = 0;
  virtual HRESULT GetDisplayName(DWORD ASigdn, char16_t** AName) = 0;
  virtual HRESULT GetAttributes(DWORD AMask, DWORD* AAttributes) = 0;
};

class IShellItem2 : public IShellItem {
public:
  virtual HRESULT GetFileTime(const PROPERTYKEY& AKey, FILETIME* AValue) = 0;
  virtual HRESULT GetUInt64(const PROPERTYKEY& AKey, uint64_t* AValue) = 0;
};

class IEnumIDList : public IUnknown {
public:
  // One item per call here; the caller frees it with CoTaskMemFree.
  virtual HRESULT Next(uint32_t ACount, ITEMIDLIST** AItems, uint32_t* AFetched) = 0;
};

class IShellFolder : public IUnknown {
public:
  virtual HRESULT EnumObjects(HWND AOwner, DWORD AFlags, IEnumIDList** AEnum) = 0;
  virtual HRESULT BindToObject(PCIDLIST AItem, IBindCtx* ABindCtx, const TGUID& AIID, void** AObj) = 0;
  virtual HRESULT GetAttributesOf(uint32_t ACount, const PItemID* AItems, DWORD* AAttributes) = 0;
  virtual HRESULT GetDisplayNameOf(PItemID AItem, DWORD AFlags, STRRET* AName) = 0;
};

class IShellFolder2 : public IShellFolder {
public:
  virtual HRESULT GetDetailsEx(PItemID AItem, const PROPERTYKEY& AKey, PROPVARIANT* AValue) = 0;
};

class IEnumShellItems : public IUnknown {
public:
  virtual HRESULT Next(uint32_t ACount, IShellItem** AItems, uint32_t* AFetched) = 0;
};

class IShellItemArray : public IUnknown {
public:
  virtual HRESULT GetCount(DWORD* ACount) = 0;
  virtual HRESULT GetItemAt(DWORD AIndex, IShellItem** AItem) = 0;
};

// There is no shell namespace here: always E_NOTIMPL and null.
HRESULT SHGetDesktopFolder(IShellFolder** AFolder);

// The length in bytes of an ID list including its terminator; 0 for null. At
// most AMaxSize bytes are looked at (an unterminated list gives 0).
size_t ILGetSize(PCIDLIST AList, size_t AMaxSize = SIZE_MAX);

// The file-type name the desktop shows for a file name (SHGetFileInfoW with
// SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES): Qt's MIME description of the
// name's extension; false when it knows none.
bool SHGetFileTypeName(const QString& AFileName, QString& ATypeName);

// The folder browser.
using BFFCALLBACK = int (*)(HWND, UINT, intptr_t, intptr_t);
struct BROWSEINFOW {
  HWND hwndOwner;
  PCIDLIST pidlRoot;
  char16_t* pszDisplayName;
  const char16_t* lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  intptr_t lParam;
  int iImage;
};
// Qt's folder dialog; the chosen folder as an ID list of one item holding its
// path (free it with CoTaskMemFree), null when cancelled. The callback is not
// called: Qt's dialog has no messages to send it.
PIDLIST_ABSOLUTE SHBrowseForFolderW(const BROWSEINFOW* AInfo);
// The path of an ID list made by SHBrowseForFolderW.
bool SHGetPathFromIDListW(PCIDLIST AList, QString& APath);

struct SHSTOCKICONINFO {
  DWORD cbSize;
  void* hIcon;
  int iSysImageIndex;
  int iIcon;
  char16_t szPath[260];
};

// Dropped-file lists in global memory (the DROPFILES layout with wide names).
HGLOBAL CreateDropFiles(const QStringList& AFiles);
// AIndex 0xFFFFFFFF: the number of names; else the length of name AIndex, which
// is copied (at most ABufferSize - 1 characters and a NUL) when ABuffer is given.
UINT DragQueryFileW(HGLOBAL ADrop, UINT AIndex, char16_t* ABuffer, UINT ABufferSize);

// Long path names: this file system has no short names, so an existing path
// comes back unchanged; 0 (and last error 2) when it does not exist. Returns
// the length needed including the NUL when ABuffer is too small, else the
// length copied.
DWORD GetLongPathNameW(const QString& APath, char16_t* ABuffer, DWORD ABufferSize);

// The file search over a folder (a last component with wildcards, matched
// ignoring case; "*.*" matches every name, as it does on Windows) or a single
// path. Listings include "." and "..".
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  QString cFileName;
};
struct TFindSearch;
using HFIND = TFindSearch*;
// Null and the last error (2, 3) when nothing matches or the folder is missing.
HFIND FindFirstFileW(const QString& APattern, WIN32_FIND_DATAW& AData);
bool FindNextFileW(HFIND AFind, WIN32_FIND_DATAW& AData);
bool FindClose(HFIND AFind);
