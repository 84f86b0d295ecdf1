/*
 * Implements the shell and file calls on Qt and POSIX: item ID lists that carry one UTF-8 path,
 * DROPFILES blocks of UTF-16 names in global memory for CF_HDROP, a folder picker, file type names
 * from Qt's MIME database, and a find-file search over opendir and readdir. A handle from
 * FindFirstFileW already holds the first match. FindNextFileW continues the same directory stream,
 * and FindClose frees the handle even when no directory was opened.
 */
#include "platform/qt/WinShell.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>

const PROPERTYKEY PKEY_Size{{0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}}, 12};
const PROPERTYKEY PKEY_DateCreated{{0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}}, 15};
const PROPERTYKEY PKEY_DateModified{{0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}}, 14};
const PROPERTYKEY PKEY_DateAccessed{{0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}}, 16};

const TGUID IID_IShellItem{0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}};
const TGUID IID_IShellItem2{0x7E9FB0D3, 0x919F, 0x4307, {0xAB, 0x2E, 0x9B, 0x18, 0x60, 0x31, 0x0C, 0x93}};
const TGUID IID_IShellFolder{0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const TGUID IID_IShellFolder2{0x93F2F68C, 0x1D1B, 0x11D3, {0xA3, 0x0E, 0x00, 0xC0, 0x4F, 0x79, 0xAB, 0xD1}};
const TGUID IID_IEnumIDList{0x000214F2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const TGUID IID_IEnumShellItems{0x70629033, 0xE363, 0x4A28, {0xA5, 0x67, 0x0D, 0xB7, 0x80, 0x06, 0xE6, 0xD7}};
const TGUID IID_IShellItemArray{0xB63EA76D, 0x1F85, 0x456F, {0xA1, 0x9C, 0x48, 0x15, 0x9E, 0xFA, 0x85, 0x8B}};
const TGUID BHID_Stream{0x1CEBB3AB, 0x7C10, 0x499A, {0xA4, 0x17, 0x92, 0xCA, 0x16, 0xC4, 0xCB, 0x83}};
const TGUID BHID_EnumItems{0x94F60519, 0x2850, 0x4924, {0xAA, 0x5A, 0xD1, 0x5E, 0x84, 0x86, 0x80, 0x39}};

bool VariantDateToFileTime(double ADate, FILETIME& AResult) {
  // 1601-01-01 is 109,205 days before 1899-12-30.
  const double intervals = (ADate + 109205.0) * 864000000000.0;
  // The negated test also rejects NaN, and the upper bound stays below 2^64 (about 1.845e19), so
  // the conversion to uint64_t is defined.
  if (!(intervals >= 0) || intervals >= 1.8e19) return false;
  AResult = UInt64ToFileTime(uint64_t(intervals));
  return true;
}

HRESULT SHGetDesktopFolder(IShellFolder** AFolder) {
  // No desktop folder is offered here; the out pointer is still cleared, so callers never release
  // an unset pointer.
  if (AFolder) *AFolder = nullptr;
  return E_NOTIMPL;
}

size_t ILGetSize(PCIDLIST AList, size_t AMaxSize) {
  if (!AList) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(AList);
  size_t offset = 0;
  // Each item starts with its 2-byte total size, and the walk stops at a zero size, which is
  // counted in the result; e.g. one 10-byte item and then the terminator give 12, and no
  // terminator within AMaxSize gives 0.
  while (offset + 2 <= AMaxSize) {
    uint16_t size;
    // memcpy is used because items need not be aligned.
    std::memcpy(&size, bytes + offset, 2);
    if (size == 0) return offset + 2;
    offset += size;
  }
  return 0;
}

bool SHGetFileTypeName(const QString& AFileName, QString& ATypeName) {
  static const QMimeDatabase database;
  // Matches by extension only, so the file need not exist; when false is returned, ATypeName is
  // left untouched.
  const QMimeType type = database.mimeTypeForFile(AFileName, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault() || type.comment().isEmpty()) return false;
  ATypeName = type.comment();
  return true;
}

namespace {

PIDLIST_ABSOLUTE PathIDList(const QString& APath) {
  const QByteArray path = APath.toUtf8();
  // The layout is a 2-byte size, the UTF-8 path, a NUL, then a zero-size terminator; e.g. "/a"
  // gives a 5-byte item in a 7-byte block.
  const size_t itemSize = 2 + size_t(path.size()) + 1;
  auto* bytes = static_cast<uint8_t*>(CoTaskMemAlloc(itemSize + 2));
  const uint16_t size = uint16_t(itemSize);
  std::memcpy(bytes, &size, 2);
  std::memcpy(bytes + 2, path.constData(), size_t(path.size()));
  bytes[2 + path.size()] = 0;
  bytes[itemSize] = bytes[itemSize + 1] = 0;
  return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderW(const BROWSEINFOW* AInfo) {
  if (!AInfo) return nullptr;
  const QString title = AInfo->lpszTitle ? QString::fromUtf16(AInfo->lpszTitle) : QString();
  const QString folder = QFileDialog::getExistingDirectory(AInfo->hwndOwner, title);
  // A cancelled dialog gives an empty folder and so a null list; a chosen folder comes back in
  // memory from CoTaskMemAlloc.
  return folder.isEmpty() ? nullptr : PathIDList(folder);
}

bool SHGetPathFromIDListW(PCIDLIST AList, QString& APath) {
  // A size under 3 holds no path byte. strnlen is bounded by the item size less its 2-byte header,
  // so a missing NUL cannot run past the item; e.g. size 5 reads at most 3 bytes.
  if (!AList || AList->mkid.cb < 3) return false;
  const auto* bytes = reinterpret_cast<const char*>(AList) + 2;
  APath = QString::fromUtf8(bytes, qsizetype(strnlen(bytes, AList->mkid.cb - 2)));
  return true;
}

namespace {
struct DROPFILES {
  DWORD pFiles;
  int32_t ptX, ptY;
  int32_t fNC;
  // A non-zero fWide marks the names as UTF-16; pFiles is the offset of the name list from the
  // start of the block.
  int32_t fWide;
};
static_assert(sizeof(DROPFILES) == 20);
}  // namespace

HGLOBAL CreateDropFiles(const QStringList& AFiles) {
  // Each name is appended with its NUL, and the list ends with one more NUL; e.g. "a" and "bc"
  // give 6 units, 12 bytes after the 20-byte header.
  std::u16string names;
  for (const QString& file : AFiles) {
    names += reinterpret_cast<const char16_t*>(file.utf16());
    names += u'\0';
  }
  names += u'\0';
  HGLOBAL memory = GlobalAlloc(sizeof(DROPFILES) + names.size() * 2);
  // pFiles points just past the header, and the drop point is zero.
  DROPFILES header{sizeof(DROPFILES), 0, 0, 0, 1};
  std::memcpy(memory->Data.data(), &header, sizeof(header));
  std::memcpy(memory->Data.data() + sizeof(header), names.data(), names.size() * 2);
  return memory;
}

UINT DragQueryFileW(HGLOBAL ADrop, UINT AIndex, char16_t* ABuffer, UINT ABufferSize) {
  if (!ADrop || ADrop->Data.size() < sizeof(DROPFILES)) return 0;
  DROPFILES header;
  std::memcpy(&header, ADrop->Data.data(), sizeof(header));
  // Only UTF-16 lists whose offset lies inside the block are read.
  if (!header.fWide || header.pFiles > ADrop->Data.size()) return 0;
  // Names are read within the block whatever its contents.
  const size_t count = (ADrop->Data.size() - header.pFiles) / 2;
  std::u16string names(count, u'\0');
  std::memcpy(names.data(), ADrop->Data.data() + header.pFiles, count * 2);
  UINT index = 0;
  size_t position = 0;
  // An empty name (the double NUL) ends the list; a list without its terminators ends at the end
  // of the block.
  while (position < names.size() && names[position] != 0) {
    size_t end = names.find(u'\0', position);
    if (end == std::u16string::npos) end = names.size();
    if (index == AIndex) {
      const UINT length = UINT(end - position);
      if (ABuffer && ABufferSize > 0) {
        // The name is truncated to fit along with its NUL, and the characters copied are returned;
        // a null or zero-size buffer returns the full length instead.
        const UINT copied = std::min(length, ABufferSize - 1);
        std::memcpy(ABuffer, names.data() + position, copied * 2);
        ABuffer[copied] = 0;
        return copied;
      }
      return length;
    }
    ++index;
    position = end + 1;
  }
  // Index 0xFFFFFFFF asks for the number of names; any other index past the end gives 0.
  return AIndex == 0xFFFFFFFFu ? index : 0;
}

DWORD GetLongPathNameW(const QString& APath, char16_t* ABuffer, DWORD ABufferSize) {
  struct stat info;
  // The path must exist for stat, and it is returned unchanged.
  if (APath.isEmpty() || ::stat(QFile::encodeName(APath).constData(), &info) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const DWORD length = DWORD(APath.size());
  // Too small a buffer returns the size needed, NUL included, while success returns the length
  // without it; e.g. for "/tmp", size 4 gives 5, and size 5 copies the path and gives 4.
  if (!ABuffer || ABufferSize <= length) return length + 1;
  std::memcpy(ABuffer, APath.utf16(), size_t(length) * 2);
  ABuffer[length] = 0;
  return length;
}

struct TFindSearch {
  // Null for a lookup without wildcards, which has no further entries.
  DIR* Dir = nullptr;
  QString Folder;
  QRegularExpression Pattern;
  // "*" and "*.*" skip the pattern, so names without a dot match too.
  bool MatchAll = false;
};

namespace {

bool FillFindData(const QString& APath, const QString& AName, WIN32_FIND_DATAW& AData) {
  struct stat info;
  // stat follows symbolic links; when it fails, e.g. for an entry removed since readdir, the
  // caller skips that entry.
  if (::stat(QFile::encodeName(APath).constData(), &info) != 0) return false;
  AData = WIN32_FIND_DATAW{};
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  // Dot files are marked hidden, except the . and .. entries.
  if (AName.startsWith(u'.') && AName != u"." && AName != u"..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL is used only when no other attribute applies.
  AData.dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  // POSIX keeps no creation time; the last status change stands in for it.
  AData.ftCreationTime = UnixTimeToFileTime(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
  AData.ftLastAccessTime = UnixTimeToFileTime(info.st_atim.tv_sec, info.st_atim.tv_nsec);
  AData.ftLastWriteTime = UnixTimeToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  // Folders report size 0, and the 64-bit size is split into two 32-bit halves.
  const uint64_t size = S_ISDIR(info.st_mode) ? 0 : uint64_t(info.st_size);
  AData.nFileSizeHigh = DWORD(size >> 32);
  AData.nFileSizeLow = DWORD(size);
  AData.cFileName = AName;
  return true;
}

bool NextEntry(HFIND AFind, WIN32_FIND_DATAW& AData) {
  while (dirent* entry = ::readdir(AFind->Dir)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (!AFind->MatchAll && !AFind->Pattern.match(name).hasMatch()) continue;
    // Folder is either empty or ends in '/', so the concatenation is a valid path, relative to the
    // working folder when Folder is empty.
    if (FillFindData(AFind->Folder + name, name, AData)) return true;
  }
  return false;
}

}  // namespace

HFIND FindFirstFileW(const QString& APattern, WIN32_FIND_DATAW& AData) {
  const qsizetype slash = APattern.lastIndexOf(u'/');
  const QString folder = APattern.left(slash + 1);
  const QString last = APattern.mid(slash + 1);
  if (!last.contains(u'*') && !last.contains(u'?')) {
    // Without wildcards the path is checked directly, and the handle returned has no directory.
    if (!last.isEmpty() && FillFindData(APattern, last, AData)) return new TFindSearch;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  DIR* dir = ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
  if (!dir) {
    // A missing folder maps to ERROR_PATH_NOT_FOUND; other errno values go through ErrnoToWin32.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno));
    return nullptr;
  }
  auto* find = new TFindSearch;
  find->Dir = dir;
  find->Folder = folder;
  find->MatchAll = last == u"*" || last == u"*.*";
  if (!find->MatchAll)
    find->Pattern = QRegularExpression(QRegularExpression::wildcardToRegularExpression(last),
                                       QRegularExpression::CaseInsensitiveOption);
  // The first match is delivered now; when there is none, the handle is freed and null is
  // returned.
  if (!NextEntry(find, AData)) {
    FindClose(find);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return find;
}

bool FindNextFileW(HFIND AFind, WIN32_FIND_DATAW& AData) {
  if (!AFind || !AFind->Dir || !NextEntry(AFind, AData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
  }
  return true;
}

bool FindClose(HFIND AFind) {
  if (!AFind) return false;
  // Dir is null for a single-file lookup.
  if (AFind->Dir) ::closedir(AFind->Dir);
  delete AFind;
  return true;
}
