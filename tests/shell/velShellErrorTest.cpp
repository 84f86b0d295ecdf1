// Exceptions as HRESULTs, cancellation, OS errors and registry strings.
#include "ShellTestSupport.h"

#include <QMimeData>
#include <QSettings>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {
// An Exception subclass with no HRESULT of its own, used to show that such exceptions map to
// E_UNEXPECTED.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};
}  // namespace

TEST(ErrorBridge, ExceptionsBecomeHResults) {
  struct TCase {
    std::function<void()> Raise;
    HRESULT Expected;
    bool Cancel;
  };
  // Each row raises one exception and gives the HRESULT it must map to and whether it counts as a
  // cancellation.
  const TCase cases[] = {
      {[] { throw EAbort(); }, HResult(0x800704C7), true},
      {[] { throw EOleSysError(QString(), E_ABORT); }, E_ABORT, true},
      {[] { throw EOleSysError(QString(), E_FAIL); }, E_FAIL, false},
      {[] { throw EOleSysError(QString(), HResult(0x800704D3)); }, HResult(0x800704D3), true},
      {[] { throw EOleSysError(QString(), 1223); }, 1223, false},
      {[] { throw EAccessDenied(); }, E_ACCESSDENIED, false},
      {[] { throw EOutOfResources("OutOfResources"); }, E_OUTOFMEMORY, false},
      {[] { throw EOSError(0, ""); }, S_OK, false},
      {[] { throw EOSError(5, ""); }, HResult(0x80070005), false},
      {[] { throw EOSError(0x12345, ""); }, HResult(0x80072345), false},
      {[] { throw EOSError(1223, ""); }, HResult(0x800704C7), true},
      {[] { throw EOSError(1235, ""); }, HResult(0x800704D3), true},
      {[] { CheckArgument(false); }, E_INVALIDARG, false},
      {[] { CheckPointer(nullptr); }, E_POINTER, false},
      {[] { throw EUninitializedObject(); }, OLE_E_BLANK, false},
      {[] { throw EConvertError("x"); }, E_UNEXPECTED, false},
      {[] { throw EWarning("x"); }, E_UNEXPECTED, false},
  };
  int row = 0;
  for (const auto& c : cases) {
    try {
      c.Raise();
      ADD_FAILURE() << "row " << row << " raised nothing";
    } catch (const Exception& E) {
      // EOleSysError codes pass through unchanged, so a bare 1223 stays 1223 and is no cancel;
      // EOSError codes become 0x8007 plus their low 16 bits, so 0x12345 gives 0x80072345, 1223
      // gives 0x800704C7 and counts as a cancel, and 0 stays S_OK.
      EXPECT_EQ(ExceptionToHResult(E), c.Expected) << "row " << row;
      EXPECT_EQ(IsCancelException(E), c.Cancel) << "row " << row;
    }
    ++row;
  }
  // ComCall runs the function and returns S_OK, or the HRESULT of the exception it raised.
  EXPECT_EQ(ComCall([] {}), S_OK);
  EXPECT_EQ(ComCall([] { throw EAbort(); }), HResult(0x800704C7));
}

TEST(ErrorBridge, AccessDeniedCarriesTheSystemText) {
  EAccessDenied error;
  EXPECT_EQ(error.ErrorCode(), E_ACCESSDENIED);
  EXPECT_EQ(error.Message(), "Access is denied.");
  EXPECT_EQ(error.HelpContext(), 0);
}

TEST(ErrorBridge, CheckErrorCodeRaisesTheOSError) {
  // Zero is success; code 2 raises EOSError with the system message and also leaves 2 as the
  // thread's last error.
  EXPECT_NO_THROW(CheckErrorCode(0));
  try {
    CheckErrorCode(2);
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode(), 2u);
    EXPECT_EQ(E.Message(), "The system cannot find the file specified.");
    EXPECT_EQ(GetLastError(), 2u);
  }
}

TEST(ErrorBridge, InvalidMedium) {
  try {
    RaiseInvalidMedium();
    FAIL();
  } catch (const EOleSysError& E) {
    EXPECT_EQ(E.Message(), "Invalid medium");
    EXPECT_EQ(E.ErrorCode(), E_INVALIDARG);
  }
}

TEST(ErrorBridge, CanGetDataAsksForTheMedium) {
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp"))});
  TComPtr<IDataObject> data = CreateMimeDataObject(&mime);
  // CanGetData checks the medium as well as the format: the file drop is offered in global memory,
  // not as a stream, and data holding only URLs has no bitmap.
  EXPECT_TRUE(CanGetData(data.Get(), CF_HDROP, TYMED_HGLOBAL, DVASPECT_CONTENT, -1));
  EXPECT_FALSE(CanGetData(data.Get(), CF_HDROP, TYMED_ISTREAM, DVASPECT_CONTENT, -1));
  EXPECT_FALSE(CanGetData(data.Get(), CF_BITMAP, TYMED_GDI, DVASPECT_CONTENT, -1));
}

namespace {

// Path of the test key, the same key that TearDown clears through QSettings.
const QString Key = QStringLiteral("Software\\Velmont Software\\Chromavert Test");

class Registry : public ::testing::Test {
protected:
  // QSettings in native user scope addresses the same registry key as Key, so clearing it removes
  // the values the tests wrote.
  void TearDown() override {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmont Software"),
              QStringLiteral("Chromavert Test"))
        .clear();
  }
  // Writes a value of any type from raw bytes, so reads of non-string values can be tested; it
  // asserts that both the key creation and the write succeed.
  static void WriteRaw(const QString& AName, DWORD AType, const void* AData, DWORD ASize) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Key, 0, KEY_WRITE_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, AName, AType, AData, ASize), ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

}  // namespace

TEST_F(Registry, StringsRoundTrip) {
  RegWriteString(HKEY_CURRENT_USER, Key, QStringLiteral("LastMode"), QStringLiteral("256x192 Ярко"));
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, Key, QStringLiteral("LastMode")), QStringLiteral("256x192 Ярко"));
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, Key, QStringLiteral("Missing")), QString());
  // The overloads without a root key round-trip as well.
  RegWriteString(Key, QStringLiteral("LastPlatform"), QStringLiteral("MSX"));
  EXPECT_EQ(RegReadString(Key, QStringLiteral("LastPlatform")), QStringLiteral("MSX"));
}

TEST_F(Registry, EmptyStringStoresItsTerminator) {
  // An empty string is still stored as REG_SZ, holding only its 2-byte UTF-16 terminator, and
  // reads back empty.
  RegWriteString(HKEY_CURRENT_USER, Key, QStringLiteral("Path"), QString());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Key, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, QStringLiteral("Path"), &type, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, Key, QStringLiteral("Path")), QString());
}

TEST_F(Registry, ValuesReadUpToTheirFirstNul) {
  // RegReadString takes the bytes of any value type as UTF-16 up to the first NUL: the binary text
  // stops at "abc", the little-endian DWORD 0x00420041 reads as "AB", and a single byte is too
  // short for one character.
  const char16_t text[] = u"abc\0def";
  WriteRaw(QStringLiteral("Text"), REG_BINARY, text, sizeof(text));
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, Key, QStringLiteral("Text")), QStringLiteral("abc"));
  const uint32_t number = 0x00420041;
  WriteRaw(QStringLiteral("Number"), REG_DWORD, &number, 4);
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, Key, QStringLiteral("Number")), QStringLiteral("AB"));
  const char one = 'q';
  WriteRaw(QStringLiteral("One"), REG_BINARY, &one, 1);
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, Key, QStringLiteral("One")), QString());
}

TEST_F(Registry, ReadingCreatesNothingAndWritingCreatesThePath) {
  const QString deep = Key + QStringLiteral("\\Batch\\Options");
  // Reading from a missing deep key creates nothing; writing creates every missing key on the
  // path, and the key in between holds no value.
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, deep, QStringLiteral("Format")), QString());
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, deep, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  RegWriteString(HKEY_CURRENT_USER, deep, QStringLiteral("Format"), QStringLiteral("PNG"));
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, deep, QStringLiteral("Format")), QStringLiteral("PNG"));
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, Key + QStringLiteral("\\Batch"), QStringLiteral("Format")), QString());
}

TEST_F(Registry, KeyOutsideTheProgramsRaises) {
  // Writing directly under Software raises EOSError instead of returning.
  EXPECT_THROW(RegWriteString(HKEY_CURRENT_USER, QStringLiteral("Software"), QStringLiteral("A"), QStringLiteral("B")),
               EOSError);
}
