// File streams, streams over COM streams, and the COM stream servers.
#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fixture that gives each test its own temporary folder and helpers that write and read whole
// files there.
class Streams : public ::testing::Test {
protected:
  QTemporaryDir Dir;
  QString Path(const char* AName) const { return Dir.filePath(QString::fromLatin1(AName)); }
  void WriteFile(const QString& APath, const QByteArray& AData) {
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AData);
  }
  QByteArray ReadFile(const QString& APath) {
    QFile file(APath);
    // An unreadable file comes back as empty bytes instead of failing the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// Returns the message of the Exception thrown by the action, or "no error", so an action that does
// not throw fails the comparison.
std::string ErrorOf(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "no error";
}

// An adapter over a memory stream holding the given bytes.
struct TAdapter {
  // Memory is kept here so tests can inspect the bytes behind the adapter; it is passed to the
  // adapter with soOwned.
  TMemoryStream* Memory = new TMemoryStream;
  TComPtr<IStream> Stream;
  TAdapter(const QByteArray& AData, DWORD AMode) {
    Memory->WriteBuffer(AData.constData(), AData.size());
    // Rewinds so that reads through the adapter start at the first byte.
    Memory->SetPosition(0);
    // The adapter is converted through IStreamAsync, which must derive from IStream for this
    // construction to compile.
    Stream = TComPtr<IStream>(static_cast<IStreamAsync*>(new TvelStreamAdapter(Memory, AMode, TStreamOwnership::soOwned)));
  }
};

}  // namespace

TEST_F(Streams, OpenModes) {
  const QString existing = Path("a.bin");
  WriteFile(existing, "hello");
  {
    TvelFileStream stream(existing, 0);
    char text[5];
    stream.ReadBuffer(text, 5);
    EXPECT_EQ(QByteArray(text, 5), "hello");
    // On a read-only stream, Write reports 0 bytes instead of throwing.
    EXPECT_EQ(stream.Write("x", 1), 0);  // read only
  }
  {
    TvelFileStream stream(existing, 0x1012);  // create, read and write, exclusive
    // Opening with the create flag empties the existing five-byte file, so the size is 0 before
    // anything is written.
    EXPECT_EQ(stream.GetSize(), 0);
    stream.WriteBuffer("abc", 3);
    stream.SetPosition(0);
    char text[3];
    stream.ReadBuffer(text, 3);
    EXPECT_EQ(QByteArray(text, 3), "abc");
  }
  // Once the second stream is gone, the file on disk holds abc instead of hello.
  EXPECT_EQ(ReadFile(existing), "abc");
  const std::string name = existing.toStdString();
  // Each rejected mode throws a message that starts with the file name.
  EXPECT_EQ(ErrorOf([&] { TvelFileStream(existing, 3); }), name + ": Invalid access mode");
  EXPECT_EQ(ErrorOf([&] { TvelFileStream(existing, 0x50); }), name + ": Invalid share mode");
  EXPECT_EQ(ErrorOf([&] { TvelFileStream(existing, 0xFF00); }), name + ": Invalid create mode");
  EXPECT_EQ(ReadFile(existing), "abc");  // nothing was opened
}

TEST_F(Streams, MissingFileAndFolderAreOSErrors) {
  try {
    TvelFileStream stream(Path("missing"), 0);
    FAIL();
  } catch (const EOSError& E) {
    // A missing file gives code 2 with the system's text, and a folder opened as a file gives code
    // 5.
    EXPECT_EQ(E.ErrorCode(), 2u);
    EXPECT_EQ(E.Message(), "The system cannot find the file specified.");
  }
  try {
    TvelFileStream stream(Dir.path(), 0);
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode(), 5u);
  }
}

// 150000 bytes from a source that cannot seek to its end, so the size cannot be learned up front
// and the stream is copied into memory.
TEST(OleStream, UnsizedStreamIsCopiedIntoMemoryInBlocks) {
  std::vector<uint8_t> data(150000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  TComPtr<TFakeStream> source(new TFakeStream(data));
  source->CanSeekEnd = false;
  TvelOleStream stream(source.Get(), true, -1);
  EXPECT_TRUE(stream.HasMemoryCopy());
  EXPECT_EQ(stream.GetSize(), 150000);
  // Each read from the source asks for at most 61440 bytes.
  for (uint32_t size : source->ReadSizes) EXPECT_LE(size, 61440u);
  std::vector<uint8_t> copy(data.size());
  stream.ReadBuffer(copy.data(), int64_t(copy.size()));
  EXPECT_EQ(copy, data);
  // The COM stream is not touched again.
  const size_t reads = source->ReadSizes.size();
  // After the copy, seeking works on memory alone: the source's read count stays the same.
  stream.SetPosition(10);
  EXPECT_EQ(source->ReadSizes.size(), reads);
}

TEST(OleStream, StreamReportingSizeZeroIsCopiedToo) {
  // An empty source reports size 0 and is still copied, so size 0 is handled like an unknown size.
  TComPtr<TFakeStream> source(new TFakeStream({}));
  TvelOleStream stream(source.Get(), true, -1);
  EXPECT_TRUE(stream.HasMemoryCopy());
  EXPECT_EQ(stream.GetSize(), 0);
}

TEST(OleStream, SizedStreamIsReadDirectly) {
  TComPtr<TFakeStream> source(new TFakeStream({1, 2, 3, 4, 5}));
  // A source that can seek to its end is read in place with no copy, so a seek to 3 reads the
  // fourth byte, 4.
  TvelOleStream stream(source.Get(), true, -1);
  EXPECT_FALSE(stream.HasMemoryCopy());
  EXPECT_EQ(stream.GetSize(), 5);
  uint8_t byte = 0;
  stream.SetPosition(3);
  EXPECT_EQ(stream.Read(&byte, 1), 1);
  EXPECT_EQ(byte, 4);
}

// With end-seeking off, the given size caps the copy: 1000 over 3 bytes gives 3, and 2 over 5
// bytes gives 2.
TEST(OleStream, KnownSizeLimitsTheCopyToWhatWasRead) {
  TComPtr<TFakeStream> source(new TFakeStream({1, 2, 3}));
  source->CanSeekEnd = false;
  TvelOleStream stream(source.Get(), true, 1000);
  EXPECT_EQ(stream.GetSize(), 3);
  TComPtr<TFakeStream> longer(new TFakeStream({1, 2, 3, 4, 5}));
  longer->CanSeekEnd = false;
  TvelOleStream limited(longer.Get(), true, 2);
  EXPECT_EQ(limited.GetSize(), 2);
}

TEST(OleStream, UnbufferedStreamKeepsItsKnownSizeAndSeekOffsets) {
  TComPtr<TFakeStream> source(new TFakeStream({1, 2, 3}));
  // Unbuffered with a known size of 0, GetSize answers from that value without seeking the source.
  TvelOleStream stream(source.Get(), false, 0);
  const int seeks = source->SeekCalls;
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(source->SeekCalls, seeks);
  stream.SetPosition(2);
  // Seek32 hands the offset -1 to the source unchanged instead of adding it to position 2, and the
  // fake's refusal surfaces as EOleSysError.
  EXPECT_THROW(stream.Seek32(-1, 0), EOleSysError);  // the fake refuses a negative position
  EXPECT_EQ(source->SeekMoves.back(), -1);
}

TEST(StreamAdapter, InterfacesAndInvalidArguments) {
  TAdapter adapter("0123456789", STGM_READ);
  // object starts out pointing at itself, so the test can see a failed QueryInterface set it to
  // null.
  void* object = &object;
  EXPECT_EQ(adapter.Stream->QueryInterface(IID_IStreamAsync, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // Each supported interface comes back with a reference, released here to keep the count
  // balanced.
  for (const TGUID& iid : {IID_IStream, IID_ISequentialStream, IID_IUnknown, IID_IObjectWithSite}) {
    ASSERT_EQ(adapter.Stream->QueryInterface(iid, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
  }
  uint64_t position = 77;
  // Origin 3 is not a valid seek origin: the call fails and leaves the output position at 77.
  EXPECT_EQ(adapter.Stream->Seek(0, 3, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(position, 77u);
  STATSTG stat;
  // Filling with 0xAB first shows that a rejected Stat clears the size and name fields.
  std::memset(static_cast<void*>(&stat), 0xAB, sizeof(stat));
  EXPECT_EQ(adapter.Stream->Stat(&stat, 2), STG_E_INVALIDFLAG);
  EXPECT_EQ(stat.cbSize, 0u);
  EXPECT_EQ(stat.pwcsName, nullptr);
  EXPECT_EQ(adapter.Stream->Stat(nullptr, 0), E_POINTER);
  // Output counts start non-zero to show that failing calls reset them to 0.
  uint32_t read = 5;
  EXPECT_EQ(adapter.Stream->Read(nullptr, 1, &read), E_POINTER);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(adapter.Stream->CopyTo(nullptr, 1, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(adapter.Stream->Commit(0), S_OK);
  EXPECT_EQ(adapter.Stream->Revert(), STG_E_REVERTED);
  EXPECT_EQ(adapter.Stream->LockRegion(0, 1, 0), E_NOTIMPL);
  EXPECT_EQ(adapter.Stream->UnlockRegion(0, 1, 0), E_NOTIMPL);
  // clone starts non-null so the test can see Clone set it to null.
  IStream* clone = adapter.Stream.Get();
  EXPECT_EQ(adapter.Stream->Clone(&clone), E_NOTIMPL);
  EXPECT_EQ(clone, nullptr);
  EXPECT_EQ(adapter.Stream->Clone(nullptr), E_POINTER);
}

TEST(StreamAdapter, ShortReadsAreNoErrors) {
  TAdapter adapter("0123456789", STGM_READ);
  char buffer[10];
  uint32_t read = 0;
  ASSERT_EQ(adapter.Stream->Seek(6, STREAM_SEEK_SET, nullptr), S_OK);
  // A read that ends early returns S_FALSE with the count read: 4 bytes from position 6 of 10,
  // then 0 at the end.
  EXPECT_EQ(adapter.Stream->Read(buffer, 10, &read), S_FALSE);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(QByteArray(buffer, 4), "6789");
  EXPECT_EQ(adapter.Stream->Read(buffer, 10, &read), S_FALSE);
  EXPECT_EQ(read, 0u);
  ASSERT_EQ(adapter.Stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(adapter.Stream->Read(buffer, 10, &read), S_OK);
  EXPECT_EQ(read, 10u);
}

TEST(StreamAdapter, AccessModeGuardsReadsWritesAndSize) {
  TAdapter reader("abc", STGM_READ);
  uint32_t written = 9;
  EXPECT_EQ(reader.Stream->Write("x", 1, &written), E_ACCESSDENIED);
  EXPECT_EQ(written, 0u);
  // A read-only adapter refuses SetSize as well as Write; a write-only one refuses reads, and its
  // writes overwrite from position 0, turning abc into xyc.
  EXPECT_EQ(reader.Stream->SetSize(1), E_ACCESSDENIED);
  TAdapter writer("abc", STGM_WRITE);
  char buffer[3];
  uint32_t read = 9;
  EXPECT_EQ(writer.Stream->Read(buffer, 3, &read), E_ACCESSDENIED);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(writer.Stream->Write("xy", 2, &written), S_OK);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(writer.Memory->GetMemory()), 3), "xyc");
}

TEST(StreamAdapter, SetSizeBelowThePositionMovesItToTheEnd) {
  TAdapter adapter("0123456789", STGM_READWRITE);
  ASSERT_EQ(adapter.Stream->Seek(8, STREAM_SEEK_SET, nullptr), S_OK);
  // Shrinking to 4 while the position is 8 moves the position to the new end, 4.
  EXPECT_EQ(adapter.Stream->SetSize(4), S_OK);
  uint64_t position = 0;
  EXPECT_EQ(adapter.Stream->Seek(0, STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(adapter.Memory->GetSize(), 4);
}

TEST(StreamAdapter, CopyTo) {
  TAdapter adapter("0123456789", STGM_READ);
  TComPtr<TFakeStream> target(new TFakeStream({}));
  uint64_t read = 9, written = 9;
  // A count of 0 copies nothing and reports 0 read.
  EXPECT_EQ(adapter.Stream->CopyTo(target.Get(), 0, &read, &written), S_OK);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(target->Data.size(), 0u);
  EXPECT_EQ(adapter.Stream->CopyTo(target.Get(), 100, &read, &written), S_OK);
  EXPECT_EQ(read, 10u);
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(target->Data.data()), 10), "0123456789");
  // A count meaning "everything" copies everything.
  adapter.Stream->Seek(0, STREAM_SEEK_SET, nullptr);
  TComPtr<TFakeStream> all(new TFakeStream({}));
  EXPECT_EQ(adapter.Stream->CopyTo(all.Get(), ~uint64_t(0), &read, &written), S_OK);
  EXPECT_EQ(all->Data.size(), 10u);
  // A destination that takes fewer bytes than offered.
  adapter.Stream->Seek(0, STREAM_SEEK_SET, nullptr);
  TComPtr<TFakeStream> limited(new TFakeStream({}));
  limited->WriteLimit = 3;
  // When the target accepts 3 of 10 bytes, all 10 still count as read and 3 as written, and the
  // call returns E_FAIL.
  EXPECT_EQ(adapter.Stream->CopyTo(limited.Get(), 10, &read, &written), E_FAIL);
  EXPECT_EQ(read, 10u);
  EXPECT_EQ(written, 3u);
}

TEST_F(Streams, FileAdapterStatAndHandle) {
  const QString path = Path("stat.bin");
  WriteFile(path, "12345");
  TComPtr<IStream> stream = OpenFileIStream(path, STGM_READ | STGM_SHARE_DENY_WRITE);
  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.pwcsName, nullptr);
  EXPECT_EQ(stat.cbSize, 5u);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  // grfMode reports only STGM_READ, without the share flag given when opening.
  EXPECT_EQ(stat.grfMode, STGM_READ);
  EXPECT_NE(FileTimeToUInt64(stat.mtime), 0u);
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  ASSERT_NE(stat.pwcsName, nullptr);
  EXPECT_EQ(QString::fromUtf16(stat.pwcsName), QStringLiteral("stat.bin"));
  // With STATFLAG_DEFAULT the name is allocated for the caller, who frees it with CoTaskMemFree.
  CoTaskMemFree(stat.pwcsName);
  // The file stream also exposes IFileHandle, whose handle is non-negative.
  auto handle = QueryInterfaceAs<IFileHandle>(stream.Get(), IID_IFileHandle);
  ASSERT_TRUE(handle);
  EXPECT_GE(handle->GetFileHandle(), 0);
  EXPECT_THROW(OpenFileIStream(Path("missing"), STGM_READ), EOSError);
}
