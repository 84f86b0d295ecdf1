// Clipboard and drop readers, and the shell file lists.
#include "shell/velShellBaseExtension.h"

#include <cstring>

namespace {

constexpr DWORD ShellFolderEnumFlags = 0x000100E0;  // folders, non-folders, hidden, super-hidden
// Attribute bits asked of a shell folder or item before they are turned into file attributes.
// FillFromShellFolder passes it in as the in/out mask. FillFromShellItem passes it as the request
// mask.
constexpr DWORD ShellAttributeMask = 0x740C3000;

// Builds a request for the content aspect with no target device. The index defaults to -1, which
// asks for all of the data; only the file-contents request passes a real item index.
FORMATETC Request(UINT AFormat, DWORD ATymed, int32_t AIndex = -1) {
  return FORMATETC{CLIPFORMAT(AFormat), nullptr, DVASPECT_CONTENT, AIndex, ATymed};
}

// Releases a storage medium when it leaves scope.
struct TMediumGuard {
  // Zero-initialised by guard{}, so releasing it frees nothing when GetData fails before filling
  // it.
  STGMEDIUM Medium;
  ~TMediumGuard() { ReleaseStgMedium(Medium); }
};

// Runs AAction with the global memory of a format offered by the data object
// (its handle, its locked bytes and their size); the memory is unlocked and
// the medium released on every way out.
template <class TAction>
auto WithGlobalData(IDataObject* ADataObject, UINT AFormat, TAction&& AAction) {
  CheckPointer(ADataObject);
  TMediumGuard guard{};
  // GetData fills the guard's medium, so the guard releases it even when a check below throws.
  OleCheck(ADataObject->GetData(Request(AFormat, TYMED_HGLOBAL), guard.Medium));
  // The medium is rejected unless it is global memory with a handle, because the action reads
  // locked bytes from it.
  if (!(guard.Medium.tymed & TYMED_HGLOBAL) || !guard.Medium.hGlobal) RaiseInvalidMedium();
  void* memory = GlobalLock(guard.Medium.hGlobal);
  if (!memory) RaiseLastOSError();
  // Declared after the guard, so it is destroyed first: the memory is unlocked before the medium
  // is released.
  struct TUnlock {
    HGLOBAL Memory;
    ~TUnlock() { GlobalUnlock(Memory); }
  } unlock{guard.Medium.hGlobal};
  // GlobalSize can be larger than the data put into the block, so the actions stop at terminators
  // or counts as well as at the size.
  return AAction(guard.Medium.hGlobal, static_cast<const uint8_t*>(memory), GlobalSize(guard.Medium.hGlobal));
}

// Copies four bytes instead of casting, so offsets inside the block that aren't 4-byte aligned are
// read without an unaligned access. The value keeps the machine's byte order.
uint32_t ReadNativeDWord(const uint8_t* AData) {
  uint32_t value;
  std::memcpy(&value, AData, 4);
  return value;
}

// The ANSI text of the system's records (Windows-1252), up to a NUL.
QString AnsiText(const uint8_t* AText, size_t AMaxLength) {
  // Thirty-two entries, one for each byte from 0x80 to 0x9F.
  static constexpr char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString result;
  // Stops at the first NUL or after AMaxLength bytes, whichever comes first. Only bytes 0x80 to
  // 0x9F go through the table, at index byte minus 0x80; for example, byte 0x41 gives U+0041 and
  // byte 0x85 gives high[5].
  for (size_t i = 0; i < AMaxLength && AText[i]; ++i)
    result += QChar(AText[i] >= 0x80 && AText[i] < 0xA0 ? high[AText[i] - 0x80] : char16_t(AText[i]));
  return result;
}

// Reads little-endian UTF-16 units two bytes at a time, up to AMaxLength units or the first zero
// unit. Surrogate pairs are appended unit by unit.
QString WideText(const uint8_t* AText, size_t AMaxLength) {
  QString result;
  for (size_t i = 0; i < AMaxLength; ++i) {
    const char16_t c = char16_t(AText[2 * i] | (AText[2 * i + 1] << 8));
    if (!c) break;
    result += QChar(c);
  }
  return result;
}

// A FILETIME is two 32-bit words with the low word first, so the low part comes from AData and the
// high part from AData + 4.
FILETIME ReadFileTime(const uint8_t* AData) { return FILETIME{ReadNativeDWord(AData), ReadNativeDWord(AData + 4)}; }

// Fills from a FILEDESCRIPTORW (wide) or FILEDESCRIPTORA record.
void FillFromFileDescriptor(TvelSearchRec& ARec, const uint8_t* ADescriptor, bool AWide) {
  // Flag bits of the record's first word. Each field below is read only when its bit is set and
  // stays cleared otherwise.
  constexpr DWORD FD_ATTRIBUTES = 0x04, FD_CREATETIME = 0x08, FD_ACCESSTIME = 0x10, FD_WRITESTIME = 0x20,
                  FD_FILESIZE = 0x40;
  ClearSearchRec(ARec);
  const DWORD flags = ReadNativeDWord(ADescriptor);
  // The name starts at byte 72 in both layouts and is read for at most 260 characters, as UTF-16
  // or as Windows-1252 text depending on the width.
  ARec.Name = AWide ? WideText(ADescriptor + 72, 260) : AnsiText(ADescriptor + 72, 260);
  ARec.Attributes = (flags & FD_ATTRIBUTES) ? ReadNativeDWord(ADescriptor + 36) : 0;
  // Shell attributes are derived before the virtual-item bit is added, so that bit never reaches
  // them.
  ARec.ShellAttributes = FileAttributesToShellAttributes(ARec.Attributes);
  // Every descriptor record is marked virtual, which makes GetNames report that not all names are
  // file-system paths.
  ARec.Attributes |= FILE_ATTRIBUTE_VIRTUAL_ITEM;
  if (flags & FD_CREATETIME) ARec.CreationTime = ReadFileTime(ADescriptor + 40);
  if (flags & FD_ACCESSTIME) ARec.LastAccessTime = ReadFileTime(ADescriptor + 48);
  if (flags & FD_WRITESTIME) ARec.LastWriteTime = ReadFileTime(ADescriptor + 56);
  // The size is stored high word first at offset 64 and low word at offset 68, the reverse of
  // FILETIME. For example, high 1 and low 5 give 4294967301.
  if (flags & FD_FILESIZE) ARec.Size = int64_t((uint64_t(ReadNativeDWord(ADescriptor + 64)) << 32) | ReadNativeDWord(ADescriptor + 68));
}

// Takes an OLE date, converting it and zeroing the result if conversion fails, or takes a FILETIME
// directly. Any other variant type gives a zero time.
FILETIME PropertyTime(const PROPVARIANT& AValue) {
  FILETIME result{};
  if (AValue.vt == VT_DATE) {
    if (!VariantDateToFileTime(AValue.date, result)) result = FILETIME{};
  } else if (AValue.vt == VT_FILETIME) {
    result = AValue.filetime;
  }
  return result;
}

// An item ID list joined to its parent and split again into its folder and
// last item.
struct TBoundItem {
  TComPtr<IShellFolder> Folder;
  PItemID Last = nullptr;
};
// Joins parent and item into one absolute list and binds to the folder that holds its last item.
// The joined list is freed on every exit, including when the bind throws.
TBoundItem BindItem(PCIDLIST AParent, PCIDLIST AItem) {
  PIDLIST_ABSOLUTE full = ShellILCombine(AParent, AItem);
  if (!full) RaiseLastOSError();
  struct TFree {
    PIDLIST_ABSOLUTE List;
    ~TFree() { CoTaskMemFree(List); }
  } release{full};
  TBoundItem bound;
  OleCheck(ShellBindToParent(full, IID_IShellFolder, bound.Folder.PutVoid(), &bound.Last));
  return bound;
}

// Binds AList relative to the desktop folder, so AList is taken as an absolute list. Callers use
// this when binding through the joined list throws.
TComPtr<IShellFolder> BindBelowDesktop(PCIDLIST AList) {
  TComPtr<IShellFolder> desktop;
  OleCheck(SHGetDesktopFolder(desktop.Put()));
  TComPtr<IShellFolder> folder;
  OleCheck(desktop->BindToObject(AList, nullptr, IID_IShellFolder, folder.PutVoid()));
  return folder;
}

// Directory enumeration returns these self and parent entries. They are skipped so that sub-lists
// don't walk back into the same or the parent folder.
bool IsDotEntry(const QString& AName) { return AName == u"." || AName == u".."; }

// Handle for lists that track only whether enumeration has run past the last item. Their
// OpenStream and CreateSubList refuse to act once Ended is set.
struct TEndedHandle : TvelFindHandle {
  bool Ended = false;
};
// Handle for indexed lists: Index is the item last put in the search record, and Count is the
// number of items the source last reported.
struct TCountedHandle : TvelFindHandle {
  int32_t Count = 0;
  int32_t Index = 0;
};

// A list read item by item: AReadItem (i, rec) fills rec with item i when it
// exists and answers the number of items, which may change between calls.
template <class TRead>
TvelFindHandle* CountedFindFirst(TvelSearchRec& ARec, TRead AReadItem) {
  // Reads item 0 and the count in one call. For an empty source no handle is returned, so callers
  // must test for nullptr before FindNext or FindClose.
  ClearSearchRec(ARec);
  const int32_t count = AReadItem(0, ARec);
  if (count == 0) return nullptr;
  auto* handle = new TCountedHandle;
  handle->Count = count;
  return handle;
}

template <class TRead>
bool CountedFindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec, TRead AReadItem) {
  auto* handle = static_cast<TCountedHandle*>(AHandle);
  // Fails without rereading once the last known item is reached, for example Count 3 and Index 2.
  if (handle->Index + 1 >= handle->Count) return false;
  ClearSearchRec(ARec);
  // The count is reread with each item because the source can change. With Count 3 and Index 1,
  // item 2 is read; if 3 is still reported, Index becomes 2. If the count shrank so that item 2 is
  // gone, the record stays cleared and the call fails.
  handle->Count = AReadItem(handle->Index + 1, ARec);
  if (handle->Index + 1 >= handle->Count) return false;
  ++handle->Index;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Clipboard and drop readers

bool TvelShellDataObjectHDropFormatHelper::CanRead(IDataObject* ADataObject) {
  // Only asks whether the format could be supplied; nothing is read here.
  return CanGetData(ADataObject, CF_HDROP, TYMED_HGLOBAL, DVASPECT_CONTENT, -1);
}

// Creates the list on first use.
QStringList& TvelShellDataObjectHDropFormatHelper::GetFiles() {
  if (!FFiles) FFiles = std::make_unique<QStringList>();
  return *FFiles;
}

void TvelShellDataObjectHDropFormatHelper::Read(IDataObject* ADataObject) {
  CheckPointer(ADataObject);
  TMediumGuard guard{};
  OleCheck(ADataObject->GetData(Request(CF_HDROP, TYMED_HGLOBAL), guard.Medium));
  if (!(guard.Medium.tymed & TYMED_HGLOBAL) || !guard.Medium.hGlobal) RaiseInvalidMedium();
  HGLOBAL drop = guard.Medium.hGlobal;
  // An index of 0xFFFFFFFF makes DragQueryFileW return the number of files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // With a null buffer the call returns the length without the terminator, so the buffer gets
    // one extra character. Entries of length 0 are skipped.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0) continue;
    std::u16string name(size_t(length) + 1, u'\0');
    const UINT copied = DragQueryFileW(drop, i, name.data(), length + 1);
    // Each name is expanded to its long form. Names from successive reads are appended to the same
    // list, which is not cleared here.
    GetFiles() << LongPathName(QString::fromUtf16(name.data(), qsizetype(copied)));
  }
}

// Deletes the bitmap still owned; after ExtractBitmap the member is null.
TvelShellDataObjectBitmapFormatHelper::~TvelShellDataObjectBitmapFormatHelper() { DeleteObject(FBitmap); }

bool TvelShellDataObjectBitmapFormatHelper::CanRead(IDataObject* ADataObject) {
  return CanGetData(ADataObject, CF_BITMAP, TYMED_GDI, DVASPECT_CONTENT, -1);
}

void TvelShellDataObjectBitmapFormatHelper::Read(IDataObject* ADataObject) {
  CheckPointer(ADataObject);
  // Drops the bitmap of a previous read before fetching, so a failed read leaves no bitmap behind.
  DeleteObject(std::exchange(FBitmap, nullptr));
  TMediumGuard guard{};
  OleCheck(ADataObject->GetData(Request(CF_BITMAP, TYMED_GDI), guard.Medium));
  if (!(guard.Medium.tymed & TYMED_GDI) || !guard.Medium.hBitmap) RaiseInvalidMedium();
  // Takes the bitmap out of the medium and nulls it there, so the guard's release doesn't delete
  // the bitmap this helper now owns.
  FBitmap = std::exchange(guard.Medium.hBitmap, nullptr);
}

// Hands ownership to the caller and leaves the helper empty, so a second call returns null.
HBITMAP TvelShellDataObjectBitmapFormatHelper::ExtractBitmap() { return std::exchange(FBitmap, nullptr); }

QString LongPathName(const QString& AFileName) {
  // The first call reports the buffer length including the terminator, or 0 on failure. A result
  // of 0 or 1 returns the name unchanged.
  const DWORD length = GetLongPathNameW(AFileName, nullptr, 0);
  if (length <= 1) return AFileName;
  std::u16string buffer(length, u'\0');
  const DWORD copied = GetLongPathNameW(AFileName, buffer.data(), length);
  // On success the call returns the length without the terminator, so the QString gets no trailing
  // NUL. A second failure also returns the name unchanged.
  return copied ? QString::fromUtf16(buffer.data(), qsizetype(copied)) : AFileName;
}

// ---------------------------------------------------------------------------
// Records and the base list

void ClearSearchRec(TvelSearchRec& ARec) { ARec = TvelSearchRec{}; }

// Thrown by OpenStream and CreateSubList when the handle no longer stands on an item.
void RaiseOutOfFileList() { throw Exception("Out of file list"); }

// APrefix is put before the bare file name. With a folder prefix ending in '/', "a.txt" becomes
// "folder/a.txt".
void FillFromFindData(TvelSearchRec& ARec, const QString& APrefix, const WIN32_FIND_DATAW& AFindData) {
  ClearSearchRec(ARec);
  ARec.Name = APrefix + AFindData.cFileName;
  ARec.Attributes = AFindData.dwFileAttributes;
  ARec.ShellAttributes = FileAttributesToShellAttributes(ARec.Attributes);
  ARec.CreationTime = AFindData.ftCreationTime;
  ARec.LastAccessTime = AFindData.ftLastAccessTime;
  ARec.LastWriteTime = AFindData.ftLastWriteTime;
  // Joins the two 32-bit halves, with the high half shifted up 32 bits.
  ARec.Size = int64_t((uint64_t(AFindData.nFileSizeHigh) << 32) | AFindData.nFileSizeLow);
}

// Fills the details from the file system when the path is found, then always sets Name to the
// whole path, because the find data holds only the last component. A missing path leaves only the
// name set.
void FillFromPath(TvelSearchRec& ARec, const QString& APath) {
  ClearSearchRec(ARec);
  WIN32_FIND_DATAW found;
  if (HFIND find = FindFirstFileW(APath, found)) {
    FindClose(find);
    FillFromFindData(ARec, QString(), found);
  }
  ARec.Name = APath;
}

// The name is the shell's name for the item. The attribute mask goes in as the set of bits wanted
// and comes back holding the answer, and file attributes are derived from that answer.
void FillFromShellFolder(TvelSearchRec& ARec, IShellFolder* AFolder, PItemID AItem) {
  ClearSearchRec(ARec);
  ARec.Name = ShellFolderGetChildName(AFolder, AItem, false);
  DWORD attributes = ShellAttributeMask;
  OleCheck(AFolder->GetAttributesOf(1, &AItem, &attributes));
  ARec.ShellAttributes = attributes;
  ARec.Attributes = ShellAttributesToFileAttributes(attributes);
  // Size and times are read only from folders that offer IShellFolder2. Each property is read
  // separately, and a failed read leaves its field cleared.
  if (auto folder2 = QueryInterfaceAs<IShellFolder2>(AFolder, IID_IShellFolder2)) {
    PROPVARIANT value;
    if (folder2->GetDetailsEx(AItem, PKEY_Size, &value) >= 0) ARec.Size = int64_t(value.uhVal);
    // The variant is reset before each read so every call starts from an empty value.
    if (value = PROPVARIANT{}; folder2->GetDetailsEx(AItem, PKEY_DateCreated, &value) >= 0)
      ARec.CreationTime = PropertyTime(value);
    if (value = PROPVARIANT{}; folder2->GetDetailsEx(AItem, PKEY_DateModified, &value) >= 0)
      ARec.LastWriteTime = PropertyTime(value);
    if (value = PROPVARIANT{}; folder2->GetDetailsEx(AItem, PKEY_DateAccessed, &value) >= 0)
      ARec.LastAccessTime = PropertyTime(value);
  }
}

// Binds the parent list below the desktop and reads the item as a child of that folder, so
// AItemIDList must be relative to AParentIDList.
void FillFromIDLists(TvelSearchRec& ARec, PCIDLIST AParentIDList, PCIDLIST AItemIDList) {
  TComPtr<IShellFolder> folder = BindBelowDesktop(AParentIDList);
  FillFromShellFolder(ARec, folder.Get(), AItemIDList);
}

// Fills the same fields as FillFromShellFolder, but through IShellItem. Times and size are read
// only when IShellItem2 is offered, and each failed read leaves its field cleared.
void FillFromShellItem(TvelSearchRec& ARec, IShellItem* AItem) {
  ClearSearchRec(ARec);
  ARec.Name = ShellItemGetName(AItem, false);
  DWORD attributes = 0;
  OleCheck(AItem->GetAttributes(ShellAttributeMask, &attributes));
  ARec.ShellAttributes = attributes;
  ARec.Attributes = ShellAttributesToFileAttributes(attributes);
  if (auto item2 = QueryInterfaceAs<IShellItem2>(AItem, IID_IShellItem2)) {
    FILETIME time{};
    if (item2->GetFileTime(PKEY_DateCreated, &time) >= 0) ARec.CreationTime = time;
    if (time = FILETIME{}; item2->GetFileTime(PKEY_DateAccessed, &time) >= 0) ARec.LastAccessTime = time;
    if (time = FILETIME{}; item2->GetFileTime(PKEY_DateModified, &time) >= 0) ARec.LastWriteTime = time;
    uint64_t size = 0;
    if (item2->GetUInt64(PKEY_Size, &size) >= 0) ARec.Size = int64_t(size);
  }
}

// The base list is empty: FindFirst returns no handle, so GetNames gives no names and IsSingleFile
// gives false. The descriptor list returns this list as every item's sub-list.
TvelFindHandle* TvelShellFileList::FindFirst(TvelSearchRec&) { return nullptr; }
bool TvelShellFileList::FindNext(TvelFindHandle*, TvelSearchRec&) { return false; }
void TvelShellFileList::FindClose(TvelFindHandle*) {}
std::unique_ptr<TStream> TvelShellFileList::OpenStream(TvelFindHandle*, const TvelSearchRec&, DWORD, bool) {
  return nullptr;
}
std::unique_ptr<TvelShellFileList> TvelShellFileList::CreateSubList(TvelFindHandle*, const TvelSearchRec&) {
  return nullptr;
}

// Collects every name through the virtual FindFirst and FindNext. AAllFileSystem starts true and
// turns false when any record carries the virtual-item bit, as descriptor records do.
QStringList TvelShellFileList::GetNames(bool& AAllFileSystem) {
  AAllFileSystem = true;
  QStringList names;
  TvelFindHandle* handle = nullptr;
  try {
    TvelSearchRec rec;
    handle = FindFirst(rec);
    if (handle) {
      do {
        names << rec.Name;
        if (rec.Attributes & FILE_ATTRIBUTE_VIRTUAL_ITEM) AAllFileSystem = false;
      } while (FindNext(handle, rec));
      // The handle is nulled before closing, so a throw from FindClose isn't followed by a second
      // close in the handler.
      FindClose(std::exchange(handle, nullptr));
    }
  } catch (...) {
    if (handle) FindClose(handle);
    throw;
  }
  return names;
}

// True only when the first record is not a folder and no second record exists. An empty list gives
// false.
bool TvelShellFileList::IsSingleFile() {
  TvelSearchRec rec;
  TvelFindHandle* handle = FindFirst(rec);
  if (!handle) return false;
  bool result = false;
  try {
    // FindNext is called only when the first record is not a directory, because && short-circuits.
    result = !(rec.Attributes & FILE_ATTRIBUTE_DIRECTORY) && !FindNext(handle, rec);
  } catch (...) {
    FindClose(handle);
    throw;
  }
  FindClose(handle);
  return result;
}

// ---------------------------------------------------------------------------
// A folder of the file system

namespace {
// Holds the open find. Ended is set once FindNextFileW fails, whether at the end of the folder or
// on an error.
struct TDirectoryHandle : TEndedHandle {
  HFIND Find = nullptr;
};
}  // namespace

// Folders end in this platform's separator, '/'.
TvelDirectoryFileList::TvelDirectoryFileList(const QString& AFolder) : FFolder(AFolder) {
  // Adds the separator so names can be joined by plain concatenation. An empty folder string stays
  // empty, so the pattern becomes "*.*" alone.
  if (!FFolder.isEmpty() && !FFolder.endsWith(u'/')) FFolder += u'/';
}

TvelFindHandle* TvelDirectoryFileList::FindFirst(TvelSearchRec& ARec) {
  ClearSearchRec(ARec);
  WIN32_FIND_DATAW found;
  // The pattern matches every entry. A null find handle is raised as an OS error.
  HFIND find = FindFirstFileW(FFolder + QStringLiteral("*.*"), found);
  if (!find) RaiseLastOSError();
  // Skips '.' and '..'. A folder holding nothing else closes the find and returns no handle, just
  // like an empty list.
  while (IsDotEntry(found.cFileName)) {
    if (!FindNextFileW(find, found)) {
      ::FindClose(find);
      return nullptr;
    }
  }
  auto handle = std::make_unique<TDirectoryHandle>();
  handle->Find = find;
  try {
    // If filling throws, the find is closed and the record cleared before the handle is dropped.
    FillFromFindData(ARec, FFolder, found);
  } catch (...) {
    ::FindClose(find);
    ClearSearchRec(ARec);
    throw;
  }
  return handle.release();
}

bool TvelDirectoryFileList::FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) {
  auto* handle = static_cast<TDirectoryHandle*>(AHandle);
  ClearSearchRec(ARec);
  WIN32_FIND_DATAW found;
  // Loops past dot entries. The first failing call marks the handle ended and leaves the record
  // cleared.
  do {
    if (!FindNextFileW(handle->Find, found)) {
      handle->Ended = true;
      return false;
    }
  } while (IsDotEntry(found.cFileName));
  FillFromFindData(ARec, FFolder, found);
  return true;
}

void TvelDirectoryFileList::FindClose(TvelFindHandle* AHandle) {
  auto* handle = static_cast<TDirectoryHandle*>(AHandle);
  // A null handle, as FindFirst returns for an empty folder, is ignored.
  if (!handle) return;
  ::FindClose(handle->Find);
  delete handle;
}

std::unique_ptr<TStream> TvelDirectoryFileList::OpenStream(TvelFindHandle* AHandle, const TvelSearchRec& ARec,
                                                           DWORD AMode, bool) {
  // After the end is reached the record no longer names an item, so opening it is refused.
  if (static_cast<TDirectoryHandle*>(AHandle)->Ended) RaiseOutOfFileList();
  // The stream is opened on the whole path held in the record, with AMode passed on as an integer.
  return std::make_unique<TvelFileStream>(ARec.Name, int32_t(AMode));
}

std::unique_ptr<TvelShellFileList> TvelDirectoryFileList::CreateSubList(TvelFindHandle* AHandle,
                                                                        const TvelSearchRec& ARec) {
  if (static_cast<TDirectoryHandle*>(AHandle)->Ended) RaiseOutOfFileList();
  // A sub-folder becomes a new directory list over the record's whole path.
  return std::make_unique<TvelDirectoryFileList>(ARec.Name);
}

// ---------------------------------------------------------------------------
// CF_FILENAME

bool TvelDataObjectCF_FILENAMEFileList::CanRead(IDataObject* ADataObject) {
  // Either the wide or the ANSI file-name format is enough.
  return CanGetData(ADataObject, WORD(CF_FILENAMEW), TYMED_HGLOBAL, DVASPECT_CONTENT, -1) ||
         CanGetData(ADataObject, WORD(CF_FILENAME), TYMED_HGLOBAL, DVASPECT_CONTENT, -1);
}

// Prefers the wide name. If reading it throws an Exception, the ANSI name is read instead, and a
// failure there propagates.
TvelFindHandle* TvelDataObjectCF_FILENAMEFileList::FindFirst(TvelSearchRec& ARec) {
  QString path;
  try {
    path = WithGlobalData(FDataObject.Get(), CF_FILENAMEW,
                          [](HGLOBAL, const uint8_t* AData, size_t ASize) { return WideText(AData, ASize / 2); });
  } catch (const Exception&) {
    path = WithGlobalData(FDataObject.Get(), CF_FILENAME,
                          [](HGLOBAL, const uint8_t* AData, size_t ASize) { return AnsiText(AData, ASize); });
  }
  // A single path makes a one-item list. The handle is returned even when the path isn't found on
  // disk.
  FillFromPath(ARec, path);
  return new TEndedHandle;
}

bool TvelDataObjectCF_FILENAMEFileList::FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) {
  ClearSearchRec(ARec);
  // There is never a second item, so the first FindNext ends the list, and later OpenStream or
  // CreateSubList calls throw.
  static_cast<TEndedHandle*>(AHandle)->Ended = true;
  return false;
}

void TvelDataObjectCF_FILENAMEFileList::FindClose(TvelFindHandle* AHandle) { delete AHandle; }

std::unique_ptr<TStream> TvelDataObjectCF_FILENAMEFileList::OpenStream(TvelFindHandle* AHandle,
                                                                       const TvelSearchRec& ARec, DWORD AMode, bool) {
  if (static_cast<TEndedHandle*>(AHandle)->Ended) RaiseOutOfFileList();
  return std::make_unique<TvelFileStream>(ARec.Name, int32_t(AMode));
}

std::unique_ptr<TvelShellFileList> TvelDataObjectCF_FILENAMEFileList::CreateSubList(TvelFindHandle* AHandle,
                                                                                    const TvelSearchRec& ARec) {
  if (static_cast<TEndedHandle*>(AHandle)->Ended) RaiseOutOfFileList();
  // The one item is treated as a folder of the file system for its sub-list.
  return std::make_unique<TvelDirectoryFileList>(ARec.Name);
}

// ---------------------------------------------------------------------------
// CF_FILEDESCRIPTOR

bool TvelDataObjectCF_FILEDESCRIPTORFileList::CanRead(IDataObject* ADataObject) {
  return CanGetData(ADataObject, WORD(CF_FILEDESCRIPTORW), TYMED_HGLOBAL, DVASPECT_CONTENT, -1) ||
         CanGetData(ADataObject, WORD(CF_FILEDESCRIPTOR), TYMED_HGLOBAL, DVASPECT_CONTENT, -1);
}

// Returns the record count and fills the record for AIndex. It tries the wide descriptor format
// first and falls back to the ANSI format if that throws.
int32_t TvelDataObjectCF_FILEDESCRIPTORFileList::ReadItem(int32_t AIndex, TvelSearchRec& ARec) {
  auto read = [&](bool AWide) {
    // Records follow one another after the 4-byte count: 592 bytes each in the wide format and 332
    // in the ANSI one.
    const size_t recordSize = AWide ? 592 : 332;
    return WithGlobalData(FDataObject.Get(), AWide ? CF_FILEDESCRIPTORW : CF_FILEDESCRIPTOR,
                          [&](HGLOBAL, const uint8_t* AData, size_t ASize) {
                            if (ASize < 4) RaiseInvalidMedium();
                            const uint32_t count = ReadNativeDWord(AData);
                            // A block with a count of 0 gives an empty list before the size check.
                            if (count == 0) return int32_t(0);
                            // Every record read lies inside the block.
                            if (count > (ASize - 4) / recordSize) RaiseInvalidMedium();
                            // An index at or past the count leaves the record untouched and only
                            // the count is returned. For example, count 2 in a wide block of 1188
                            // bytes passes the check, and index 1 is read at byte 4 + 592.
                            if (uint32_t(AIndex) < count)
                              FillFromFileDescriptor(ARec, AData + 4 + size_t(AIndex) * recordSize, AWide);
                            return int32_t(count);
                          });
  };
  try {
    // Any Exception from the wide read, not only a missing format, falls back to the ANSI read.
    return read(true);
  } catch (const Exception&) {
    return read(false);
  }
}

TvelFindHandle* TvelDataObjectCF_FILEDESCRIPTORFileList::FindFirst(TvelSearchRec& ARec) {
  // FindFirst and FindNext both read through ReadItem, so the block is fetched again for each
  // item.
  return CountedFindFirst(ARec, [this](int32_t AIndex, TvelSearchRec& ARec2) { return ReadItem(AIndex, ARec2); });
}

bool TvelDataObjectCF_FILEDESCRIPTORFileList::FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) {
  return CountedFindNext(AHandle, ARec,
                         [this](int32_t AIndex, TvelSearchRec& ARec2) { return ReadItem(AIndex, ARec2); });
}

void TvelDataObjectCF_FILEDESCRIPTORFileList::FindClose(TvelFindHandle* AHandle) { delete AHandle; }

std::unique_ptr<TStream> TvelDataObjectCF_FILEDESCRIPTORFileList::OpenStream(TvelFindHandle* AHandle,
                                                                             const TvelSearchRec& ARec, DWORD,
                                                                             bool ABuffered) {
  auto* handle = static_cast<TCountedHandle*>(AHandle);
  // Index reaches Count only when a rereading FindNext found the source shrunk to or below the
  // current item. In that case no contents are asked for.
  if (handle->Index >= handle->Count) RaiseOutOfFileList();
  TMediumGuard guard{};
  // The contents of the current item are asked for as a stream, by item index.
  OleCheck(FDataObject->GetData(Request(CF_FILECONTENTS, TYMED_ISTREAM, handle->Index), guard.Medium));
  if (!(guard.Medium.tymed & TYMED_ISTREAM) || !guard.Medium.pstm) RaiseInvalidMedium();
  // A size of 0 is what a descriptor without a size gives: the stream's own
  // size is asked for then, rather than taking the contents to be empty.
  return std::make_unique<TvelOleStream>(guard.Medium.pstm, ABuffered, ARec.Size > 0 ? ARec.Size : -1);
}

std::unique_ptr<TvelShellFileList> TvelDataObjectCF_FILEDESCRIPTORFileList::CreateSubList(TvelFindHandle*,
                                                                                          const TvelSearchRec&) {
  // Descriptor items have no children to list, so the sub-list is the empty base list.
  return std::make_unique<TvelShellFileList>();
}

// ---------------------------------------------------------------------------
// CF_HDROP

bool TvelDataObjectCF_HDROPFileList::CanRead(IDataObject* ADataObject) {
  return CanGetData(ADataObject, CF_HDROP, TYMED_HGLOBAL, DVASPECT_CONTENT, -1);
}

// Fetches the drop again on every call and returns the current file count. When AIndex is in range
// it fills the record from that path. Only the drop handle is used, not the raw bytes.
int32_t TvelDataObjectCF_HDROPFileList::ReadItem(int32_t AIndex, TvelSearchRec& ARec) {
  return WithGlobalData(FDataObject.Get(), CF_HDROP, [&](HGLOBAL ADrop, const uint8_t*, size_t) {
    const UINT count = DragQueryFileW(ADrop, 0xFFFFFFFFu, nullptr, 0);
    if (uint32_t(AIndex) < count) {
      const UINT length = DragQueryFileW(ADrop, UINT(AIndex), nullptr, 0);
      std::u16string name(size_t(length) + 1, u'\0');
      const UINT copied = DragQueryFileW(ADrop, UINT(AIndex), name.data(), length + 1);
      // The path is used as given, without the long-name expansion of the HDROP helper's Read.
      FillFromPath(ARec, QString::fromUtf16(name.data(), qsizetype(copied)));
    }
    return int32_t(count);
  });
}

TvelFindHandle* TvelDataObjectCF_HDROPFileList::FindFirst(TvelSearchRec& ARec) {
  return CountedFindFirst(ARec, [this](int32_t AIndex, TvelSearchRec& ARec2) { return ReadItem(AIndex, ARec2); });
}

bool TvelDataObjectCF_HDROPFileList::FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) {
  return CountedFindNext(AHandle, ARec,
                         [this](int32_t AIndex, TvelSearchRec& ARec2) { return ReadItem(AIndex, ARec2); });
}

void TvelDataObjectCF_HDROPFileList::FindClose(TvelFindHandle* AHandle) { delete AHandle; }

std::unique_ptr<TStream> TvelDataObjectCF_HDROPFileList::OpenStream(TvelFindHandle* AHandle,
                                                                    const TvelSearchRec& ARec, DWORD AMode, bool) {
  auto* handle = static_cast<TCountedHandle*>(AHandle);
  // Refused once a reread count fell to or below the current index.
  if (handle->Index >= handle->Count) RaiseOutOfFileList();
  return std::make_unique<TvelFileStream>(ARec.Name, int32_t(AMode));
}

std::unique_ptr<TvelShellFileList> TvelDataObjectCF_HDROPFileList::CreateSubList(TvelFindHandle* AHandle,
                                                                                 const TvelSearchRec& ARec) {
  auto* handle = static_cast<TCountedHandle*>(AHandle);
  if (handle->Index >= handle->Count) RaiseOutOfFileList();
  // Each dropped path is treated as a folder of the file system for its sub-list.
  return std::make_unique<TvelDirectoryFileList>(ARec.Name);
}

// ---------------------------------------------------------------------------
// The shell ID-list array

UINT TvelDataObjectCF_IDLISTFileList::GetIDListFormat() { return CF_IDLIST; }

bool TvelDataObjectCF_IDLISTFileList::CanRead(IDataObject* ADataObject) {
  // Advertising the format isn't taken as enough: the data is fetched once, and the guard releases
  // it straight away.
  if (!CanGetData(ADataObject, WORD(GetIDListFormat()), TYMED_HGLOBAL, DVASPECT_CONTENT, -1)) return false;
  TMediumGuard guard{};
  return ADataObject->GetData(Request(GetIDListFormat(), TYMED_HGLOBAL), guard.Medium) >= 0;
}

// Calls AAction with the parent list and the list of item AIndex, then returns the count. Both
// lists point into the locked block, so they are valid only inside AAction.
template <class TAction>
int32_t TvelDataObjectCF_IDLISTFileList::WithItem(int32_t AIndex, TAction&& AAction) {
  return WithGlobalData(FDataObject.Get(), GetIDListFormat(), [&](HGLOBAL, const uint8_t* AData, size_t ASize) {
    if (ASize < 4) RaiseInvalidMedium();
    const uint32_t count = ReadNativeDWord(AData);
    if (count == 0) return int32_t(0);
    // The offsets of the parent and of every item lie inside the block.
    if (uint64_t(count) + 1 > (ASize - 4) / 4) RaiseInvalidMedium();
    // An ID list must start inside the block and end within it.
    auto list = [&](uint32_t ANumber) {
      // Entry 0 of the offset table is the parent and entries 1 to count are the items. Each
      // offset is measured from the start of the block.
      const uint32_t offset = ReadNativeDWord(AData + 4 + 4 * size_t(ANumber));
      if (offset >= ASize) RaiseInvalidMedium();
      auto* result = reinterpret_cast<PCIDLIST>(AData + offset);
      if (ILGetSize(result, ASize - offset) == 0) RaiseInvalidMedium();
      return result;
    };
    // Item AIndex is entry AIndex + 1 because entry 0 is the parent. With count 2, index 1 reads
    // entry 2 at byte 4 + 8 = 12.
    if (uint32_t(AIndex) < count) AAction(list(0), list(uint32_t(AIndex) + 1));
    return int32_t(count);
  });
}

TvelFindHandle* TvelDataObjectCF_IDLISTFileList::FindFirst(TvelSearchRec& ARec) {
  ClearSearchRec(ARec);
  // Binding through the joined list is tried first. If that throws, the parent is bound below the
  // desktop and the item is read as its child.
  auto fill = [&](PCIDLIST AParent, PCIDLIST AItem) {
    try {
      TBoundItem bound = BindItem(AParent, AItem);
      FillFromShellFolder(ARec, bound.Folder.Get(), bound.Last);
    } catch (const Exception&) {
      FillFromIDLists(ARec, AParent, AItem);
    }
  };
  const int32_t count = WithItem(0, fill);
  if (count == 0) return nullptr;
  auto* handle = new TCountedHandle;
  handle->Count = count;
  return handle;
}

bool TvelDataObjectCF_IDLISTFileList::FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) {
  auto* handle = static_cast<TCountedHandle*>(AHandle);
  if (handle->Index + 1 >= handle->Count) return false;
  ClearSearchRec(ARec);
  // Rereads like CountedFindNext: the count is taken again, and Index moves on only if the next
  // item still exists.
  handle->Count = WithItem(handle->Index + 1, [&](PCIDLIST AParent, PCIDLIST AItem) {
    try {
      TBoundItem bound = BindItem(AParent, AItem);
      FillFromShellFolder(ARec, bound.Folder.Get(), bound.Last);
    } catch (const Exception&) {
      FillFromIDLists(ARec, AParent, AItem);
    }
  });
  if (handle->Index + 1 >= handle->Count) return false;
  ++handle->Index;
  return true;
}

void TvelDataObjectCF_IDLISTFileList::FindClose(TvelFindHandle* AHandle) { delete AHandle; }

std::unique_ptr<TStream> TvelDataObjectCF_IDLISTFileList::OpenStream(TvelFindHandle* AHandle, const TvelSearchRec&,
                                                                     DWORD, bool) {
  auto* handle = static_cast<TCountedHandle*>(AHandle);
  if (handle->Index >= handle->Count) RaiseOutOfFileList();
  std::unique_ptr<TStream> result;
  // The stream is opened inside WithItem because the lists are valid only while the block is
  // locked. It uses the same bind-then-fallback order as the records.
  WithItem(handle->Index, [&](PCIDLIST AParent, PCIDLIST AItem) {
    try {
      TBoundItem bound = BindItem(AParent, AItem);
      result = ShellFolderOpenStream(bound.Folder.Get(), bound.Last, 0);
    } catch (const Exception&) {
      result = IDListOpenStream(AParent, AItem, 0);
    }
  });
  return result;
}

std::unique_ptr<TvelShellFileList> TvelDataObjectCF_IDLISTFileList::CreateSubList(TvelFindHandle* AHandle,
                                                                                  const TvelSearchRec&) {
  auto* handle = static_cast<TCountedHandle*>(AHandle);
  if (handle->Index >= handle->Count) RaiseOutOfFileList();
  std::unique_ptr<TvelShellFileList> result;
  WithItem(handle->Index, [&](PCIDLIST AParent, PCIDLIST AItem) {
    try {
      TBoundItem bound = BindItem(AParent, AItem);
      // The sub-list is the item bound as a folder, first through the joined list's parent and, if
      // that throws, below the desktop.
      result = std::make_unique<TvelIShellFolderFileList>(bound.Folder.Get(), bound.Last);
    } catch (const Exception&) {
      result = std::make_unique<TvelIShellFolderFileList>(AParent, AItem);
    }
  });
  return result;
}

// ---------------------------------------------------------------------------
// The shell-item array of a data object

TvelDataObjectShellItemArrayFileList::TvelDataObjectShellItemArrayFileList(IDataObject* ADataObject)
    : TvelShellDataObjectFileList(ADataObject) {
  // The array is built once here and used by every later call. The constructor throws if the data
  // object can't supply one.
  OleCheck(ShellCreateShellItemArrayFromDataObject(ADataObject, IID_IShellItemArray, FItems.PutVoid()));
}

bool TvelDataObjectShellItemArrayFileList::CanRead(IDataObject* ADataObject) {
  TComPtr<IShellItemArray> items;
  // Only S_OK counts as readable; any other success code is refused.
  return ShellCreateShellItemArrayFromDataObject(ADataObject, IID_IShellItemArray, items.PutVoid()) == S_OK;
}

TvelFindHandle* TvelDataObjectShellItemArrayFileList::FindFirst(TvelSearchRec& ARec) {
  ClearSearchRec(ARec);
  DWORD count = 0;
  // Unlike the rereading lists, the count is taken once, from the array built at construction.
  OleCheck(FItems->GetCount(&count));
  if (count == 0) return nullptr;
  TComPtr<IShellItem> item;
  OleCheck(FItems->GetItemAt(0, item.Put()));
  FillFromShellItem(ARec, item.Get());
  auto* handle = new TCountedHandle;
  handle->Count = int32_t(count);
  return handle;
}

bool TvelDataObjectShellItemArrayFileList::FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) {
  auto* handle = static_cast<TCountedHandle*>(AHandle);
  // Count is fixed, so the end comes after Count items without asking the array again.
  if (handle->Index + 1 >= handle->Count) return false;
  ClearSearchRec(ARec);
  TComPtr<IShellItem> item;
  OleCheck(FItems->GetItemAt(DWORD(handle->Index + 1), item.Put()));
  FillFromShellItem(ARec, item.Get());
  ++handle->Index;
  return true;
}

void TvelDataObjectShellItemArrayFileList::FindClose(TvelFindHandle* AHandle) { delete AHandle; }

std::unique_ptr<TStream> TvelDataObjectShellItemArrayFileList::OpenStream(TvelFindHandle* AHandle,
                                                                          const TvelSearchRec&, DWORD, bool) {
  auto* handle = static_cast<TCountedHandle*>(AHandle);
  if (handle->Index >= handle->Count) RaiseOutOfFileList();
  TComPtr<IShellItem> item;
  OleCheck(FItems->GetItemAt(DWORD(handle->Index), item.Put()));
  return ShellItemOpenStream(item.Get(), 0);
}

std::unique_ptr<TvelShellFileList> TvelDataObjectShellItemArrayFileList::CreateSubList(TvelFindHandle* AHandle,
                                                                                       const TvelSearchRec&) {
  auto* handle = static_cast<TCountedHandle*>(AHandle);
  if (handle->Index >= handle->Count) RaiseOutOfFileList();
  TComPtr<IShellItem> item;
  OleCheck(FItems->GetItemAt(DWORD(handle->Index), item.Put()));
  // The current item is enumerated as a container for its sub-list.
  return std::make_unique<TvelIEnumShellItemsFileList>(item.Get());
}

// ---------------------------------------------------------------------------
// A shell folder

namespace {
struct TShellFolderHandle : TEndedHandle {
  TComPtr<IEnumIDList> Enum;
  // The item list of the record last filled, owned by the handle. It is freed when the handle is
  // destroyed or when the next item replaces it.
  ITEMIDLIST* Current = nullptr;
  ~TShellFolderHandle() override { CoTaskMemFree(Current); }
};
}  // namespace

TvelIShellFolderFileList::TvelIShellFolderFileList(IShellFolder* AFolder) : FShellFolder(AFolder) {}

// Binds AItem as a child of AParent.
TvelIShellFolderFileList::TvelIShellFolderFileList(IShellFolder* AParent, PCIDLIST AItem) {
  CheckPointer(AParent);
  OleCheck(AParent->BindToObject(AItem, nullptr, IID_IShellFolder, FShellFolder.PutVoid()));
}

// Binds the parent below the desktop first, then binds the item below that parent.
TvelIShellFolderFileList::TvelIShellFolderFileList(PCIDLIST AParentIDList, PCIDLIST AItemIDList) {
  TComPtr<IShellFolder> parent = BindBelowDesktop(AParentIDList);
  OleCheck(parent->BindToObject(AItemIDList, nullptr, IID_IShellFolder, FShellFolder.PutVoid()));
}

TvelFindHandle* TvelIShellFolderFileList::FindFirst(TvelSearchRec& ARec) {
  ClearSearchRec(ARec);
  auto handle = std::make_unique<TShellFolderHandle>();
  // EnumObjects can succeed and still give no enumerator; that case is treated as an empty folder.
  OleCheck(FShellFolder->EnumObjects(nullptr, ShellFolderEnumFlags, handle->Enum.Put()));
  if (!handle->Enum) return nullptr;
  uint32_t fetched = 0;
  // Success is judged by the fetched count and the returned list, not by the call's result.
  handle->Enum->Next(1, &handle->Current, &fetched);
  if (fetched != 1 || !handle->Current) return nullptr;
  FillFromShellFolder(ARec, FShellFolder.Get(), handle->Current);
  return handle.release();
}

bool TvelIShellFolderFileList::FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) {
  auto* handle = static_cast<TShellFolderHandle*>(AHandle);
  ClearSearchRec(ARec);
  ITEMIDLIST* next = nullptr;
  uint32_t fetched = 0;
  handle->Enum->Next(1, &next, &fetched);
  // At the end, any returned list is freed, Current is kept for the destructor, and the handle is
  // marked ended.
  if (fetched != 1 || !next) {
    CoTaskMemFree(next);
    handle->Ended = true;
    return false;
  }
  // The previous list is freed only after a new one has been fetched, so Current always matches
  // the record.
  CoTaskMemFree(std::exchange(handle->Current, next));
  FillFromShellFolder(ARec, FShellFolder.Get(), handle->Current);
  return true;
}

void TvelIShellFolderFileList::FindClose(TvelFindHandle* AHandle) { delete AHandle; }

std::unique_ptr<TStream> TvelIShellFolderFileList::OpenStream(TvelFindHandle* AHandle, const TvelSearchRec&, DWORD,
                                                              bool) {
  auto* handle = static_cast<TShellFolderHandle*>(AHandle);
  if (handle->Ended) RaiseOutOfFileList();
  return ShellFolderOpenStream(FShellFolder.Get(), handle->Current, 0);
}

std::unique_ptr<TvelShellFileList> TvelIShellFolderFileList::CreateSubList(TvelFindHandle* AHandle,
                                                                           const TvelSearchRec&) {
  auto* handle = static_cast<TShellFolderHandle*>(AHandle);
  if (handle->Ended) RaiseOutOfFileList();
  TComPtr<IShellFolder> folder;
  // The current item is bound as a sub-folder; this throws when the item can't be bound as a
  // folder.
  OleCheck(FShellFolder->BindToObject(handle->Current, nullptr, IID_IShellFolder, folder.PutVoid()));
  return std::make_unique<TvelIShellFolderFileList>(folder.Get());
}

// ---------------------------------------------------------------------------
// A shell-item enumeration

namespace {
struct TShellItemsHandle : TEndedHandle {
  TComPtr<IEnumShellItems> Enum;
  // The item of the record last filled. It is cleared, and the handle marked ended, when the
  // enumeration runs out.
  TComPtr<IShellItem> Current;
};
}  // namespace

TvelFindHandle* TvelIEnumShellItemsFileList::FindFirst(TvelSearchRec& ARec) {
  ClearSearchRec(ARec);
  CheckPointer(FShellItem.Get());
  auto handle = std::make_unique<TShellItemsHandle>();
  // The item's children are enumerated through the BHID_EnumItems handler.
  OleCheck(FShellItem->BindToHandler(nullptr, BHID_EnumItems, IID_IEnumShellItems, handle->Enum.PutVoid()));
  // No enumerator, or anything but S_OK from the first Next, means an empty list and no handle.
  if (!handle->Enum || handle->Enum->Next(1, handle->Current.Put(), nullptr) != S_OK) return nullptr;
  FillFromShellItem(ARec, handle->Current.Get());
  return handle.release();
}

bool TvelIEnumShellItemsFileList::FindNext(TvelFindHandle* AHandle, TvelSearchRec& ARec) {
  auto* handle = static_cast<TShellItemsHandle*>(AHandle);
  ClearSearchRec(ARec);
  // Anything but S_OK ends the list and leaves the record cleared.
  if (handle->Enum->Next(1, handle->Current.Put(), nullptr) != S_OK) {
    handle->Current.Clear();
    handle->Ended = true;
    return false;
  }
  FillFromShellItem(ARec, handle->Current.Get());
  return true;
}

void TvelIEnumShellItemsFileList::FindClose(TvelFindHandle* AHandle) { delete AHandle; }

std::unique_ptr<TStream> TvelIEnumShellItemsFileList::OpenStream(TvelFindHandle* AHandle, const TvelSearchRec&,
                                                                 DWORD, bool) {
  auto* handle = static_cast<TShellItemsHandle*>(AHandle);
  if (handle->Ended) RaiseOutOfFileList();
  return ShellItemOpenStream(handle->Current.Get(), 0);
}

std::unique_ptr<TvelShellFileList> TvelIEnumShellItemsFileList::CreateSubList(TvelFindHandle* AHandle,
                                                                              const TvelSearchRec&) {
  auto* handle = static_cast<TShellItemsHandle*>(AHandle);
  if (handle->Ended) RaiseOutOfFileList();
  // The current item becomes the container of a new enumeration list.
  return std::make_unique<TvelIEnumShellItemsFileList>(handle->Current.Get());
}
