// Interfaced objects, clipboard formats, paste and drop readers, and the
// shell file lists over folders and over clipboard and drop data.
#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Logs each site that SiteChanged reports into a vector owned by the test, so the test can count
// notifications and check their order.
class TSiteWatcher final : public TvelShellInterfacedObject {
public:
  explicit TSiteWatcher(std::vector<IUnknown*>* ALog) : FLog(ALog) {}

protected:
  void SiteChanged(IUnknown* ASite) override { FLog->push_back(ASite); }

private:
  std::vector<IUnknown*>* FLog;
};

}  // namespace

TEST(InterfacedObject, SiteChangesAndReferenceCounts) {
  std::vector<IUnknown*> log;
  auto* object = new TSiteWatcher(&log);
  // A new object starts with no references, so the first _AddRef returns 1.
  EXPECT_EQ(object->_AddRef(), 1);
  TComPtr<TFakeStream> site(new TFakeStream({}));
  EXPECT_EQ(object->SetSite(site.Get()), S_OK);
  EXPECT_EQ(object->SetSite(site.Get()), S_OK);  // the same site again: nothing
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], site.Get());
  void* found = nullptr;
  // The test releases the returned interface, balancing the reference GetSite added to it.
  EXPECT_EQ(object->GetSite(&IID_IStream, &found), S_OK);
  EXPECT_EQ(found, static_cast<IStream*>(site.Get()));
  static_cast<IStream*>(found)->Release();
  // A null interface id is refused with E_INVALIDARG, and a null out pointer with E_POINTER.
  EXPECT_EQ(object->GetSite(nullptr, &found), E_INVALIDARG);
  EXPECT_EQ(object->GetSite(&IID_IStream, nullptr), E_POINTER);
  // Clearing the site is logged as a nullptr notice.
  EXPECT_EQ(object->SetSite(nullptr), S_OK);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], nullptr);
  // Seeding found with a non-null value shows that a failed GetSite still clears the out pointer.
  found = &found;
  EXPECT_EQ(object->GetSite(&IID_IStream, &found), E_FAIL);
  EXPECT_EQ(found, nullptr);
  // Destroying an object that holds a site tells it so.
  object->SetSite(site.Get());
  // SetSite leaves the object's own count alone, so it is still 1 here.
  EXPECT_EQ(object->_AddRef(), 2);
  EXPECT_EQ(object->_Release(), 1);
  // Dropping to zero destroys the object, which drops its site and logs nullptr as the fourth
  // entry, after site, nullptr, site.
  EXPECT_EQ(object->_Release(), 0);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3], nullptr);
}

TEST(ClipboardFormats, RegisteredInOrderWithSharedNames) {
  EXPECT_NE(CF_FILENAMEW, 0u);
  // The two URL formats share one registration, while the wide URL format is registered
  // separately.
  EXPECT_EQ(CF_INETURL, CF_SHELLURL);
  EXPECT_NE(CF_INETURL, CF_INETURLW);
  EXPECT_EQ(GetClipboardFormatName(CF_IDLIST), QStringLiteral("Shell IDList Array"));
  EXPECT_EQ(GetClipboardFormatName(CF_FILEDESCRIPTORW), QStringLiteral("FileGroupDescriptorW"));
  // The file-list classes form a fixed list of five, with CF_FILENAME first and the shell item
  // array last.
  const auto& classes = DataObjectFileListClasses();
  ASSERT_EQ(classes.size(), 5u);
  EXPECT_STREQ(classes[0].ClassName, "TvelDataObjectCF_FILENAMEFileList");
  EXPECT_STREQ(classes[4].ClassName, "TvelDataObjectShellItemArrayFileList");
}

namespace {

// Gives each test a temporary folder that is removed with the fixture; Make writes a file with the
// given bytes and returns its full path, and MakeFolder creates a subfolder.
class Drops : public ::testing::Test {
protected:
  QTemporaryDir Dir;
  QString Make(const char* AName, const QByteArray& AData = "data") {
    const QString path = Dir.filePath(QString::fromUtf8(AName));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(AData);
    return path;
  }
  QString MakeFolder(const char* AName) {
    QDir(Dir.path()).mkdir(QString::fromUtf8(AName));
    return Dir.filePath(QString::fromUtf8(AName));
  }
  // Builds mime data holding the paths as local file URLs, in the given order.
  static std::unique_ptr<QMimeData> Urls(const QStringList& APaths) {
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : APaths) urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    return mime;
  }
};

// Packs items as a wide file descriptor block: a 4-byte count, then one 592-byte record per item,
// with flags at 0, attributes at 36, the size's high and low halves at 64 and 68, and the UTF-16
// name from 72; the zero-filled buffer leaves each name terminated.
QByteArray WideDescriptors(const std::vector<std::tuple<QString, DWORD, DWORD, uint64_t>>& AItems) {
  QByteArray data(4 + 592 * int(AItems.size()), '\0');
  const uint32_t count = uint32_t(AItems.size());
  std::memcpy(data.data(), &count, 4);
  for (size_t i = 0; i < AItems.size(); ++i) {
    char* record = data.data() + 4 + 592 * i;
    const auto& [name, flags, attributes, size] = AItems[i];
    std::memcpy(record, &flags, 4);
    std::memcpy(record + 36, &attributes, 4);
    const uint32_t high = uint32_t(size >> 32), low = uint32_t(size);
    std::memcpy(record + 64, &high, 4);
    std::memcpy(record + 68, &low, 4);
    std::memcpy(record + 72, name.utf16(), size_t(name.size()) * 2);
  }
  return data;
}

}  // namespace

TEST_F(Drops, FileNamesOfADropInOrder) {
  const QStringList files{Make("c.png"), Make("a.bmp"), Make("Ёж.gif")};
  const QString gone = Dir.filePath(QStringLiteral("deleted.png"));
  // The drop includes a name outside ASCII and a path with no file behind it; both come back
  // unchanged and in drop order.
  auto mime = Urls(files + QStringList{gone});
  TComPtr<IDataObject> data = CreateMimeDataObject(mime.get());
  ASSERT_TRUE(TvelShellDataObjectHDropFormatHelper::CanRead(data.Get()));
  EXPECT_FALSE(TvelShellDataObjectBitmapFormatHelper::CanRead(data.Get()));
  TvelShellDataObjectHDropFormatHelper reader;
  // A reader holds no files until Read is called.
  EXPECT_TRUE(reader.GetFiles().isEmpty());
  reader.Read(data.Get());
  EXPECT_EQ(reader.GetFiles(), files + QStringList{gone});
  reader.Read(data.Get());
  // A second Read appends rather than replaces, so four names read twice make 8.
  EXPECT_EQ(reader.GetFiles().size(), 8);
}

TEST_F(Drops, ABitmapIsTakenOutOfPastedData) {
  QMimeData mime;
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  mime.setImageData(image);
  TComPtr<IDataObject> data = CreateMimeDataObject(&mime);
  ASSERT_TRUE(TvelShellDataObjectBitmapFormatHelper::CanRead(data.Get()));
  EXPECT_FALSE(TvelShellDataObjectHDropFormatHelper::CanRead(data.Get()));
  TvelShellDataObjectBitmapFormatHelper reader;
  reader.Read(data.Get());
  ASSERT_NE(reader.Bitmap(), nullptr);
  EXPECT_EQ(GetBitmapBitsPerPixel(reader.Bitmap()), 32);
  EXPECT_EQ(SizeWidth(GetBitmapSize(reader.Bitmap())), 3);
  // ExtractBitmap hands the handle to the caller and clears the reader, so a second call returns
  // nullptr and the caller must delete the bitmap.
  HBITMAP bitmap = reader.ExtractBitmap();
  EXPECT_EQ(reader.Bitmap(), nullptr);
  EXPECT_EQ(reader.ExtractBitmap(), nullptr);
  DeleteObject(bitmap);
  // A data object without a bitmap: the reader raises and holds nothing.
  auto urls = Urls({Make("x.png")});
  TComPtr<IDataObject> noBitmap = CreateMimeDataObject(urls.get());
  EXPECT_THROW(reader.Read(noBitmap.Get()), EOleSysError);
  EXPECT_EQ(reader.Bitmap(), nullptr);
}

// Qt decodes offered pictures into several pixel formats, each made into a
// 32-bit bitmap (in bands of rows, so the picture is taller than one band):
// every pixel keeps its colour and its alpha, opaque or not, unpremultiplied
// as in Qt's ARGB32, the one form whose bytes are the bitmap's.
TEST_F(Drops, PastedPicturesOfEveryPixelFormatKeepTheirColours) {
  // Red follows the row (0 to 149), green alternates 0 and 200 by column, blue runs down from 255,
  // and column 2 is half transparent, so every channel and both alpha cases vary.
  QImage picture(5, 150, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgba(y, x % 2 * 200, 255 - y, x == 2 ? 128 : 255));
  for (const QImage::Format format :
       {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_Indexed8, QImage::Format_RGBX64,
        QImage::Format_RGBA8888, QImage::Format_ARGB32_Premultiplied}) {
    SCOPED_TRACE(int(format));
    const QImage offered = picture.convertToFormat(format);
    // The expected picture is Qt's own ARGB32 conversion of what was offered, so a format that
    // loses detail, such as Indexed8, is compared against its decoded values rather than the
    // original.
    const QImage expected = offered.convertToFormat(QImage::Format_ARGB32);
    QMimeData mime;
    mime.setImageData(offered);
    TComPtr<IDataObject> data = CreateMimeDataObject(&mime);
    TvelShellDataObjectBitmapFormatHelper reader;
    reader.Read(data.Get());
    const TGdiBitmap& bitmap = *reader.Bitmap();
    ASSERT_EQ(bitmap.Width, picture.width());
    ASSERT_EQ(bitmap.Height, picture.height());
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        // Rows are Stride bytes apart, top row first, with each pixel stored as blue, green, red,
        // alpha.
        const uint8_t* pixel = bitmap.Bits.data() + size_t(y) * size_t(bitmap.Stride) + 4 * size_t(x);
        ASSERT_EQ(qRgba(pixel[2], pixel[1], pixel[0], pixel[3]), expected.pixel(x, y)) << x << ", " << y;
      }
  }
}

TEST_F(Drops, FolderList) {
  const QString first = Make("one.png", "12345");
  Make("two.bmp");
  const QString sub = MakeFolder("sub");
  TvelDirectoryFileList list(Dir.path());
  bool allFileSystem = false;
  // GetNames gives no fixed order, so the names are sorted before comparing; folders are listed
  // alongside files, and allFileSystem becomes true.
  QStringList names = list.GetNames(allFileSystem);
  names.sort();
  EXPECT_TRUE(allFileSystem);
  EXPECT_EQ(names, (QStringList{first, sub, Dir.filePath(QStringLiteral("two.bmp"))}));

  TvelSearchRec rec;
  // FindFirst opens a handle on the first item; the loop below then steps FindNext until the
  // handle stands on the file written with five bytes.
  TvelFindHandle* handle = list.FindFirst(rec);
  ASSERT_NE(handle, nullptr);
  while (rec.Name != first) ASSERT_TRUE(list.FindNext(handle, rec));
  EXPECT_EQ(rec.Size, 5);
  EXPECT_EQ(rec.ShellAttributes & SFGAO_STREAM, SFGAO_STREAM);
  auto stream = list.OpenStream(handle, rec, 0, false);
  char bytes[5];
  stream->ReadBuffer(bytes, 5);
  EXPECT_EQ(QByteArray(bytes, 5), "12345");
  // A file item has no folder to list.
  auto subList = list.CreateSubList(handle, rec);
  TvelSearchRec subRec;
  // Listing the sublist of a file raises EOSError rather than reporting an empty folder.
  EXPECT_THROW(subList->FindFirst(subRec), EOSError);
  // Once FindNext has returned false the handle no longer stands on an item, so OpenStream raises
  // "Out of file list"; the descriptor list further down behaves differently.
  while (list.FindNext(handle, rec)) {
  }
  try {
    list.OpenStream(handle, rec, 0, false);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Out of file list");
  }
  list.FindClose(handle);

  TvelDirectoryFileList empty(sub);
  // An empty folder gives nullptr from FindFirst, which leaves no handle to close.
  EXPECT_EQ(empty.FindFirst(rec), nullptr);
  EXPECT_FALSE(empty.IsSingleFile());
  TvelDirectoryFileList missing(Dir.filePath(QStringLiteral("missing")));
  // A missing folder raises EOSError carrying code 3.
  try {
    missing.FindFirst(rec);
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode(), 3u);
  }
}

TEST_F(Drops, DroppedFileListAndSingleFiles) {
  const QString file = Make("one.png");
  const QString folder = MakeFolder("dir");
  auto both = Urls({file, folder});
  TvelDataObjectCF_HDROPFileList list(CreateMimeDataObject(both.get()).Get());
  bool allFileSystem = false;
  // Names keep the drop order and include folders; in these cases the list counts as a single file
  // only when it holds one item that is not a folder.
  EXPECT_EQ(list.GetNames(allFileSystem), (QStringList{file, folder}));
  EXPECT_TRUE(allFileSystem);
  EXPECT_FALSE(list.IsSingleFile());
  auto one = Urls({file});
  EXPECT_TRUE(TvelDataObjectCF_HDROPFileList(CreateMimeDataObject(one.get()).Get()).IsSingleFile());
  auto dir = Urls({folder});
  TvelDataObjectCF_HDROPFileList folderList(CreateMimeDataObject(dir.get()).Get());
  EXPECT_FALSE(folderList.IsSingleFile());
  TvelSearchRec rec;
  TvelFindHandle* handle = folderList.FindFirst(rec);
  EXPECT_EQ(rec.Attributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  // The sublist of a dropped folder enumerates that folder on disk, which is empty here, so
  // FindFirst returns nullptr.
  auto inside = folderList.CreateSubList(handle, rec);
  TvelSearchRec insideRec;
  EXPECT_EQ(inside->FindFirst(insideRec), nullptr);
  folderList.FindClose(handle);
}

TEST_F(Drops, FileNameFormatsPreferTheWideName) {
  const QString wide = Make("wide.png");
  const QString ansi = Make("ansi.png");
  QMimeData mime;
  // The wide name is UTF-16 with its terminator, (size + 1) × 2 bytes; the narrow one is Latin-1
  // with a trailing zero byte.
  QByteArray wideName(reinterpret_cast<const char*>(wide.utf16()), (wide.size() + 1) * 2);
  mime.setData(WindowsMimeType(QStringLiteral("FileNameW")), wideName);
  mime.setData(WindowsMimeType(QStringLiteral("FileName")), ansi.toLatin1() + '\0');
  TComPtr<IDataObject> both = CreateMimeDataObject(&mime);
  ASSERT_TRUE(TvelDataObjectCF_FILENAMEFileList::CanRead(both.Get()));
  bool allFileSystem = false;
  // With both formats present only the wide name is returned, even though the two formats name
  // different files.
  EXPECT_EQ(TvelDataObjectCF_FILENAMEFileList(both.Get()).GetNames(allFileSystem), QStringList{wide});
  QMimeData ansiOnly;
  ansiOnly.setData(WindowsMimeType(QStringLiteral("FileName")), ansi.toLatin1() + '\0');
  TComPtr<IDataObject> narrow = CreateMimeDataObject(&ansiOnly);
  EXPECT_EQ(TvelDataObjectCF_FILENAMEFileList(narrow.Get()).GetNames(allFileSystem), QStringList{ansi});
  EXPECT_TRUE(TvelDataObjectCF_FILENAMEFileList(narrow.Get()).IsSingleFile());
}

TEST_F(Drops, VirtualFilesFromDescriptors) {
  // FD_FILESIZE makes the size count and FD_ATTRIBUTES the attributes; a field whose flag is
  // missing is ignored.
  constexpr DWORD FD_ATTRIBUTES = 0x04, FD_FILESIZE = 0x40;
  TComPtr<TFakeDataObject> data(new TFakeDataObject);
  data->Blocks[CF_FILEDESCRIPTORW] = WideDescriptors(
      {{QStringLiteral("first.png"), FD_FILESIZE, 0x20, 3}, {QStringLiteral("second.bmp"), FD_ATTRIBUTES, 0x1, 99}});
  data->StreamFormat = CF_FILECONTENTS;
  data->Streams = {"abc", "defgh"};
  ASSERT_TRUE(TvelDataObjectCF_FILEDESCRIPTORFileList::CanRead(data.Get()));
  TvelDataObjectCF_FILEDESCRIPTORFileList list(data.Get());
  // allFileSystem starts true to show that GetNames clears it for virtual items.
  bool allFileSystem = true;
  EXPECT_EQ(list.GetNames(allFileSystem), (QStringList{QStringLiteral("first.png"), QStringLiteral("second.bmp")}));
  EXPECT_FALSE(allFileSystem);

  TvelSearchRec rec;
  TvelFindHandle* handle = list.FindFirst(rec);
  EXPECT_EQ(rec.Attributes, FILE_ATTRIBUTE_VIRTUAL_ITEM);  // no attributes given
  EXPECT_EQ(rec.Size, 3);
  ASSERT_TRUE(list.FindNext(handle, rec));
  // The second item's attributes are taken and marked virtual, while its size of 99 is dropped for
  // lack of its flag.
  EXPECT_EQ(rec.Attributes, FILE_ATTRIBUTE_VIRTUAL_ITEM | 0x1);
  EXPECT_EQ(rec.Size, 0);  // no size given
  EXPECT_FALSE(list.FindNext(handle, rec));
  // The list still stands on its last item and opens its contents.
  auto stream = list.OpenStream(handle, rec, 0, true);
  // The second item opens the second stream, the five bytes "defgh".
  EXPECT_EQ(stream->GetSize(), 5);
  char bytes[5];
  stream->ReadBuffer(bytes, 5);
  EXPECT_EQ(QByteArray(bytes, 5), "defgh");
  list.FindClose(handle);

  // A count larger than the block is refused, not read past.
  QByteArray damaged = WideDescriptors({{QStringLiteral("x"), 0, 0, 0}});
  // The block holds 4 + 592 bytes, room for one record, yet now claims 1000.
  const uint32_t count = 1000;
  std::memcpy(damaged.data(), &count, 4);
  data->Blocks[CF_FILEDESCRIPTORW] = damaged;
  TvelDataObjectCF_FILEDESCRIPTORFileList broken(data.Get());
  EXPECT_THROW(broken.FindFirst(rec), EOleSysError);
}

TEST_F(Drops, ShellSourcesNeedTheShellNamespace) {
  TComPtr<TFakeDataObject> data(new TFakeDataObject);
  // An empty fake data object offers no shell item array, and constructing the list anyway raises
  // E_NOTIMPL.
  EXPECT_FALSE(TvelDataObjectShellItemArrayFileList::CanRead(data.Get()));
  try {
    TvelDataObjectShellItemArrayFileList list(data.Get());
    FAIL();
  } catch (const EOleSysError& E) {
    EXPECT_EQ(E.ErrorCode(), E_NOTIMPL);
  }
  // An ID-list array can be read, but its items cannot be bound here.
  QByteArray cida;
  // An ID-list array header: the count 1, then the offsets of the parent, 12, and of the item, 14,
  // both measured from the start of the block.
  const uint32_t header[] = {1, 12, 14};
  cida.append(reinterpret_cast<const char*>(header), sizeof(header));
  cida.append(QByteArray(2, '\0'));            // the parent: an empty list
  cida.append(QByteArray("\x04\x00\x41\x00\x00\x00", 6));  // one item
  data->Blocks[CF_IDLIST] = cida;
  ASSERT_TRUE(TvelDataObjectCF_IDLISTFileList::CanRead(data.Get()));
  TvelDataObjectCF_IDLISTFileList list(data.Get());
  TvelSearchRec rec;
  EXPECT_THROW(list.FindFirst(rec), EOleSysError);
  // Damaged arrays: offsets outside the block, a count without offsets.
  for (const QByteArray& damaged : {cida.left(6), cida.left(12), cida.left(16)}) {
    // Cut at 6 bytes the header ends inside its offsets, at 12 the parent offset points at the
    // block's end, and at 16 the item is cut short; each must raise E_INVALIDARG.
    data->Blocks[CF_IDLIST] = damaged;
    try {
      TvelDataObjectCF_IDLISTFileList(data.Get()).FindFirst(rec);
      ADD_FAILURE() << damaged.size();
    } catch (const EOleSysError& E) {
      EXPECT_EQ(E.ErrorCode(), E_INVALIDARG) << damaged.size();
    }
  }
}
