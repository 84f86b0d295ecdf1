// Late-bound system entry points: the fallbacks this platform takes, and the
// binding logic exercised with injected system libraries.
#include "ShellTestSupport.h"

#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Restarts the unit over a given table of system libraries, and puts the
// platform's own table back afterwards.
class LateBinding : public ::testing::Test {
protected:
  // The order matters: the table is set first, and finalizing and initializing again makes the
  // unit look its entry points up in that table.
  void Rebind(TSystemModules AModules) {
    SetSystemModules(std::move(AModules));
    velShellBaseExtensionFinalize();
    velShellBaseExtensionInitialize();
  }
  // The platform's table is put back after every test, so no test sees another test's libraries.
  void TearDown() override { Rebind(DefaultSystemModules()); }

  // Builds one library from a name and its exports. Each export is given as a name, an ordinal and
  // an address, as the tests below use them.
  static std::shared_ptr<TSystemModule> Module(const char* AName, std::vector<TSystemExport> AExports) {
    auto module = std::make_shared<TSystemModule>();
    module->Name = QString::fromLatin1(AName);
    module->Exports = std::move(AExports);
    return module;
  }
};

// Keeps the arguments of the last call, so a test can check that both pointers arrived in order.
ITEMIDLIST GCombined{};
PCIDLIST GCombinedA = nullptr;
PCIDLIST GCombinedB = nullptr;
PIDLIST_ABSOLUTE FakeILCombine(PCIDLIST A, PCIDLIST B) {
  GCombinedA = A;
  GCombinedB = B;
  return &GCombined;
}
UINT FakeGetDpiForWindow(HWND) { return 144; }
// The result encodes both arguments: index 2 at 120 DPI gives 2 * 1000 + 120 = 2120, which shows
// the call reached this function with both values.
int FakeGetSystemMetricsForDpi(int AIndex, UINT ADpi) { return AIndex * 1000 + int(ADpi); }
int GSetContextCalls = 0;
// Counts calls, so a test can show that the wrapper never called it.
DPI_AWARENESS_CONTEXT FakeSetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT AContext) {
  ++GSetContextCalls;
  return AContext;
}

}  // namespace

TEST_F(LateBinding, WithoutTheEntryPointsTheWrappersFallBack) {
  QWidget neverShown;
  // A window without a native window has no device context: 96 DPI.
  EXPECT_EQ(ShellGetDpiForWindow(&neverShown), 96u);
  // Without GetSystemMetricsForDpi the DPI argument is ignored and the plain metric is returned.
  EXPECT_EQ(ShellGetSystemMetricsForDpi(SM_CXVSCROLL, 192), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
  EXPECT_EQ(ShellGetThreadDpiAwarenessContext(), nullptr);
  EXPECT_EQ(ShellSetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE), nullptr);
  EXPECT_FALSE(ShellAreDpiAwarenessContextsEqual(nullptr, nullptr));
  EXPECT_EQ(ShellILCombine(nullptr, nullptr), nullptr);

  // object points at itself and last points at object, so the asserts show that the failing
  // wrapper wrote null into both outputs.
  void* object = &object;
  PItemID last = reinterpret_cast<PItemID>(&object);
  EXPECT_EQ(ShellBindToParent(nullptr, IID_IShellFolder, &object, &last), E_NOTIMPL);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(last, nullptr);
  object = &object;
  EXPECT_EQ(ShellCreateItemFromParsingName(u"/tmp", nullptr, IID_IShellItem, &object), E_NOTIMPL);
  EXPECT_EQ(object, nullptr);
  SHSTOCKICONINFO info{};
  info.iIcon = 7;
  // iIcon keeps its 7, so the failing wrapper leaves info untouched.
  EXPECT_EQ(ShellGetStockIconInfo(0, 0, &info), E_NOTIMPL);
  EXPECT_EQ(info.iIcon, 7);
}

TEST_F(LateBinding, ShownWindowReportsItsScreensDpi) {
  QWidget window;
  window.show();
  const UINT dpi = ShellGetDpiForWindow(&window);
  // The expected value is the rounded logical DPI of the screen that the shown window is on.
  EXPECT_EQ(dpi, UINT(std::lround(window.screen()->logicalDotsPerInchY())));
}

TEST_F(LateBinding, EntryPointExportedOnlyByOrdinalIsFound) {
  auto modules = DefaultSystemModules();
  // This export has an empty name and only ordinal 25, so it can be found only by that number.
  modules.push_back(Module("shell32.dll", {{QString(), 25, reinterpret_cast<void*>(&FakeILCombine)}}));
  // The later shell32.dll hides nothing: remove the platform's own first.
  std::erase_if(modules, [](const auto& AModule) { return AModule->Name == u"shell32.dll" && AModule->Exports.empty(); });
  Rebind(modules);
  ITEMIDLIST a{}, b{};
  // The wrapper passes both arguments through and returns exactly what the bound function
  // returned.
  EXPECT_EQ(ShellILCombine(&a, &b), &GCombined);
  EXPECT_EQ(GCombinedA, &a);
  EXPECT_EQ(GCombinedB, &b);
}

TEST_F(LateBinding, BoundEntryPointsAnswerUnchanged) {
  Rebind({Module("user32.dll", {{QStringLiteral("GetDpiForWindow"), 0, reinterpret_cast<void*>(&FakeGetDpiForWindow)},
                                {QStringLiteral("GetSystemMetricsForDpi"), 0,
                                 reinterpret_cast<void*>(&FakeGetSystemMetricsForDpi)}})});
  // Even a null window goes to the bound GetDpiForWindow, which answers 144.
  EXPECT_EQ(ShellGetDpiForWindow(nullptr), 144u);
  EXPECT_EQ(ShellGetSystemMetricsForDpi(2, 120), 2120);
}

TEST_F(LateBinding, LibraryIsBoundOnceAndNeverTriedAgain) {
  // The first call binds against the default table. Here it finds no GetSystemMetricsForDpi and
  // falls back to plain GetSystemMetrics.
  EXPECT_EQ(ShellGetSystemMetricsForDpi(2, 120), GetSystemMetrics(2));
  // A table that arrives after the first binding is not looked at.
  SetSystemModules({Module("user32.dll", {{QStringLiteral("GetSystemMetricsForDpi"), 0,
                                           reinterpret_cast<void*>(&FakeGetSystemMetricsForDpi)}})});
  // Without a Rebind the unit is not initialized again, so the newly offered export stays unused.
  EXPECT_EQ(ShellGetSystemMetricsForDpi(2, 120), GetSystemMetrics(2));
}

TEST_F(LateBinding, ExecutableNeverSwitchesItsDpiContext) {
  Rebind({Module("user32.dll", {{QStringLiteral("SetThreadDpiAwarenessContext"), 0,
                                 reinterpret_cast<void*>(&FakeSetThreadDpiAwarenessContext)}})});
  GSetContextCalls = 0;
  // Even with SetThreadDpiAwarenessContext bound, entering returns null, and leaving with that
  // null calls nothing. The counter is zeroed after Rebind, so only these two calls are measured.
  DPI_AWARENESS_CONTEXT context = ShellEnterThreadDpiContext(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
  EXPECT_EQ(context, nullptr);
  ShellLeaveThreadDpiContext(context);
  EXPECT_EQ(GSetContextCalls, 0);
}

TEST_F(LateBinding, FailedVersionQueryMeansWindowsXP) {
  // With the query made to fail, ReadOSVersion reports 5.1 build 2600, which counts as earlier
  // than Vista.
  SetSystemVersion(0, 0, 0, true);
  ReadOSVersion();
  EXPECT_EQ(OSMajorVersion, 5u);
  EXPECT_EQ(OSMinorVersion, 1u);
  EXPECT_EQ(OSBuildNumber, 2600u);
  EXPECT_FALSE(IsWindowsVistaOrLater());
  // A successful query is taken as given: 10.0 build 19045 is Vista or later.
  SetSystemVersion(10, 0, 19045);
  ReadOSVersion();
  EXPECT_EQ(OSMajorVersion, 10u);
  EXPECT_TRUE(IsWindowsVistaOrLater());
}

TEST(ShellAttributes, FileAttributesMapToShellAttributes) {
  struct TCase {
    DWORD File, Shell;
  };
  // Each file attribute maps to its shell bit, with SFGAO_STREAM added for anything that is not a
  // directory. A directory maps to a mask of its own, given here as a number.
  const TCase cases[] = {
      {FILE_ATTRIBUTE_NORMAL, SFGAO_STREAM},
      {FILE_ATTRIBUTE_READONLY, SFGAO_READONLY | SFGAO_STREAM},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, SFGAO_HIDDEN | SFGAO_SYSTEM | SFGAO_STREAM},
      {FILE_ATTRIBUTE_DIRECTORY, 0xA8000000},
      {FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED, SFGAO_COMPRESSED | SFGAO_ENCRYPTED | SFGAO_STREAM},
  };
  for (const auto& c : cases) EXPECT_EQ(FileAttributesToShellAttributes(c.File), c.Shell) << std::hex << c.File;
}

TEST(ShellAttributes, ShellAttributesMapToFileAttributes) {
  struct TCase {
    DWORD Shell, File;
  };
  // No bits give FILE_ATTRIBUTE_NORMAL. SFGAO_STREAM outweighs SFGAO_FOLDER, so both together give
  // a normal file rather than a directory.
  const TCase cases[] = {
      {0, FILE_ATTRIBUTE_NORMAL},
      {SFGAO_ENCRYPTED, FILE_ATTRIBUTE_ENCRYPTED},
      {SFGAO_FOLDER, FILE_ATTRIBUTE_DIRECTORY},
      {SFGAO_FOLDER | SFGAO_STREAM, FILE_ATTRIBUTE_NORMAL},
      {SFGAO_READONLY | SFGAO_HIDDEN | SFGAO_SYSTEM | SFGAO_COMPRESSED,
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_COMPRESSED},
      // Bits of no meaning here are dropped.
      {SFGAO_HASSUBFOLDER | SFGAO_BROWSABLE, FILE_ATTRIBUTE_NORMAL},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellAttributesToFileAttributes(c.Shell), c.File) << std::hex << c.Shell;
  // A folder survives the round trip.
  EXPECT_EQ(ShellAttributesToFileAttributes(FileAttributesToShellAttributes(FILE_ATTRIBUTE_DIRECTORY)),
            FILE_ATTRIBUTE_DIRECTORY);
}

TEST(ShellStrings, TaskMemoryStringOfEmptyTextHoldsOneNul) {
  // An empty QString still gets an allocation holding one zero character, so empty text never
  // comes back as null.
  char16_t* text = CoTaskMemAllocString(QString());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[0], 0);
  CoTaskMemFree(text);
  text = CoTaskMemAllocString(QStringLiteral("Ab"));
  EXPECT_EQ(QString::fromUtf16(text), QStringLiteral("Ab"));
  CoTaskMemFree(text);
}

TEST(ShellStrings, StrRetOfEveryType) {
  STRRET wide{};
  wide.uType = STRRET_WSTR;
  wide.pOleStr = CoTaskMemAllocString(QStringLiteral("wide"));
  char16_t* memory = wide.pOleStr;
  // With false the string is only read and its memory is left to the caller. With true it is freed
  // and pOleStr is set to null.
  EXPECT_EQ(StrRetToString(nullptr, wide, false), QStringLiteral("wide"));
  EXPECT_EQ(wide.pOleStr, memory);  // left to the caller
  EXPECT_EQ(StrRetToString(nullptr, wide, true), QStringLiteral("wide"));
  EXPECT_EQ(wide.pOleStr, nullptr);

  STRRET offset{};
  offset.uType = STRRET_OFFSET;
  offset.uOffset = 2;
  // STRRET_OFFSET without an item list yields empty text.
  EXPECT_EQ(StrRetToString(nullptr, offset, true), QString());
  // One item holding "Name" (ANSI) after its size word, then the terminator.
  const uint8_t list[] = {7, 0, 'N', 'a', 'm', 'e', 0, 0, 0};
  // uOffset 2 skips the two-byte size word and lands on the name.
  EXPECT_EQ(StrRetToString(reinterpret_cast<PItemID>(list), offset, true), QStringLiteral("Name"));
  offset.uOffset = 200;  // outside the list
  // An offset past the nine bytes of the list gives empty text instead of reading outside it.
  EXPECT_EQ(StrRetToString(reinterpret_cast<PItemID>(list), offset, true), QString());

  STRRET ansi{};
  ansi.uType = STRRET_CSTR;
  // The expected "€ 5" shows that byte 0x80 is decoded through a code page, not as Latin-1.
  std::strcpy(ansi.cStr, "\x80 5");
  EXPECT_EQ(StrRetToString(nullptr, ansi, true), QStringLiteral("€ 5"));

  STRRET other{};
  // A uType that none of the cases handle, here 9, gives empty text.
  other.uType = 9;
  EXPECT_EQ(StrRetToString(nullptr, other, true), QString());
}

namespace {
class TFakeShellItem final : public TStandInObject<IShellItem> {
public:
  bool FileSystem = true;
  HRESULT NameResult = S_OK;
  DWORD AskedSigdn = 0;
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override {
    *AObj = nullptr;
    if (!(AIID == IID_IUnknown || AIID == IID_IShellItem)) return E_NOINTERFACE;
    *AObj = static_cast<IShellItem*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT BindToHandler(IBindCtx*, const TGUID&, const TGUID&, void** AObj) override {
    *AObj = nullptr;
    return E_NOTIMPL;
  }
  // Remembers the kind of name asked for, and returns the file-system path only for
  // SIGDN_FILESYSPATH.
  HRESULT GetDisplayName(DWORD ASigdn, char16_t** AName) override {
    AskedSigdn = ASigdn;
    if (NameResult != S_OK) return NameResult;
    *AName = CoTaskMemAllocString(ASigdn == SIGDN_FILESYSPATH ? QStringLiteral("/data/a.png") : QStringLiteral("A"));
    return S_OK;
  }
  HRESULT GetAttributes(DWORD AMask, DWORD* AAttributes) override {
    *AAttributes = FileSystem ? (AMask & SFGAO_FILESYSTEM) : 0;
    return S_OK;
  }
};
}  // namespace

TEST(ShellStrings, ShellItemNameByKindAndFailure) {
  TComPtr<TFakeShellItem> item(new TFakeShellItem);
  // While the item is in the file system, the name asked for with true is its path.
  EXPECT_EQ(ShellItemGetName(item.Get(), true), QStringLiteral("/data/a.png"));
  item->FileSystem = false;
  // Once the item is not in the file system, the normal display name is asked for instead.
  EXPECT_EQ(ShellItemGetName(item.Get(), true), QStringLiteral("A"));
  EXPECT_EQ(item->AskedSigdn, SIGDN_NORMALDISPLAY);
  item->NameResult = E_FAIL;
  // When asking for the name fails, false returns the error's message text, while true throws an
  // EOleSysError carrying the HRESULT.
  EXPECT_EQ(ShellItemGetName(item.Get(), false), QStringLiteral("Unspecified error"));
  try {
    ShellItemGetName(item.Get(), true);
    FAIL() << "no exception";
  } catch (const EOleSysError& E) {
    EXPECT_EQ(E.ErrorCode(), E_FAIL);
  }
}
