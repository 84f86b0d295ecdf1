// Icon loading: the choice of image, ICO and PNG parsing, locations, module
// resources and resizing. Icon files are made in the tests.
#include "shell/velShellBaseExtension.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// ICO and DIB fields are little-endian, so each value is written byte by byte in that order
// whatever the host's byte order.
void Put16(QByteArray& AData, uint16_t AValue) {
  char bytes[2];
  qToLittleEndian(AValue, bytes);
  AData.append(bytes, 2);
}
void Put32(QByteArray& AData, uint32_t AValue) {
  char bytes[4];
  qToLittleEndian(AValue, bytes);
  AData.append(bytes, 4);
}

// A bitmap icon image whose visual row y has every colour byte y + AFill.
QByteArray DibImage(int32_t AWidth, int32_t AHeight, int32_t ABitCount, uint8_t AFill, bool ATopDown = false) {
  QByteArray data;
  // Size of the 40-byte BITMAPINFOHEADER.
  Put32(data, 40);
  Put32(data, uint32_t(AWidth));
  // An icon's height counts both the colour image and the AND mask, hence twice the height; it is
  // negative for top-down rows.
  Put32(data, uint32_t(ATopDown ? -2 * AHeight : 2 * AHeight));
  Put16(data, 1);
  Put16(data, uint16_t(ABitCount));
  // Compression, image size, both resolutions and both colour counts, all zero.
  for (int i = 0; i < 6; ++i) Put32(data, 0);
  // A grey palette for depths that use one; DibColorCount gives the number of entries.
  for (int i = 0; i < DibColorCount(ABitCount); ++i) Put32(data, uint32_t(i * 0x010101));
  const int32_t stride = DibBytesPerLine(AWidth, ABitCount);
  for (int32_t stored = 0; stored < AHeight; ++stored) {
    // Bottom-up storage writes the last visual row first, so visual row y holds y + AFill either
    // way. With height 4 and fill 5, stored row 0 is visual row 3 and holds 8.
    const int32_t row = ATopDown ? stored : AHeight - 1 - stored;
    data.append(QByteArray(stride, char(row + AFill)));
  }
  // The all-zero 1-bit AND mask follows the colour rows, at DibBytesPerLine(AWidth, 1) bytes per
  // row.
  data.append(QByteArray(DibBytesPerLine(AWidth, 1) * AHeight, '\0'));
  return data;
}

QByteArray PngImage(int32_t AWidth, int32_t AHeight, QImage::Format AFormat = QImage::Format_ARGB32) {
  // The image is drawn as ARGB32 and converted only afterwards, so an indexed request yields a
  // palette PNG of the same colour.
  QImage image(AWidth, AHeight, QImage::Format_ARGB32);
  image.fill(qRgba(10, 20, 30, 200));
  if (AFormat == QImage::Format_Indexed8) image = image.convertToFormat(AFormat);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return data;
}

// Builds an ICONDIR (reserved 0, type, count) and one 16-byte entry per image. Each entry's width,
// height, colour count, planes and bit count are zero, so a loader must read the sizes from the
// images themselves. Offsets start after the 6 + 16n header bytes, 54 for three images, and grow
// by each image's size.
QByteArray Ico(const std::vector<QByteArray>& AImages, uint16_t AType = 1) {
  QByteArray data;
  Put16(data, 0);
  Put16(data, AType);
  Put16(data, uint16_t(AImages.size()));
  uint32_t offset = uint32_t(6 + 16 * AImages.size());
  for (const QByteArray& image : AImages) {
    data.append(QByteArray(8, '\0'));
    Put32(data, uint32_t(image.size()));
    Put32(data, offset);
    offset += uint32_t(image.size());
  }
  for (const QByteArray& image : AImages) data.append(image);
  return data;
}

// Rewound to 0 so that readers start at the header.
std::unique_ptr<TMemoryStream> Stream(const QByteArray& AData) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(AData.constData(), AData.size());
  stream->SetPosition(0);
  return stream;
}

// Owns the handle and destroys it at the end of its scope; Depth and ColorBits read the icon's
// colour bitmap.
struct TIcon {
  HICON Handle;
  explicit TIcon(HICON AHandle) : Handle(AHandle) {}
  ~TIcon() { DestroyIcon(Handle); }
  int32_t Width() const { return SizeWidth(GetIconSize(Handle)); }
  int32_t Height() const { return SizeHeight(GetIconSize(Handle)); }
  int32_t Depth() const { return GetBitmapBitsPerPixel(Handle->Info.hbmColor); }
  std::vector<uint8_t> ColorBits() const {
    HBITMAP color = Handle->Info.hbmColor;
    std::vector<uint8_t> bits(size_t(GetBitmapImageSize(color)));
    ReadDibBits(color, bits.data(), nullptr, 0, -1);
    return bits;
  }
};

TIconSizes Sizes(std::initializer_list<TIconSize> ASizes) { return TIconSizes(ASizes); }

}  // namespace

// Returns an index into the list. An exact size wins wherever it stands; for a wanted 32 between
// 16 and 48 the larger is taken; a lone entry is taken whatever its size. Among equal sizes, the
// deepest depth not above the wanted one wins, or else the shallowest. The first of two duplicates
// wins, and an empty list gives -1.
TEST(IconChoice, SizeAndDepthRules) {
  EXPECT_EQ(ChooseIconSize(32, 32, 32, Sizes({{16, 16, 32}, {32, 32, 32}, {48, 48, 32}})), 1);
  EXPECT_EQ(ChooseIconSize(32, 32, 32, Sizes({{16, 16, 32}, {48, 48, 32}})), 1);
  EXPECT_EQ(ChooseIconSize(32, 32, 32, Sizes({{16, 16, 32}})), 0);
  EXPECT_EQ(ChooseIconSize(32, 32, 32, Sizes({{48, 48, 32}, {16, 16, 32}, {32, 32, 32}})), 2);
  const TIconSizes depths = Sizes({{32, 32, 4}, {32, 32, 8}, {32, 32, 32}});
  EXPECT_EQ(ChooseIconSize(32, 32, 8, depths), 1);
  EXPECT_EQ(ChooseIconSize(32, 32, 24, depths), 1);  // deepest not deeper than wanted
  EXPECT_EQ(ChooseIconSize(32, 32, 1, depths), 0);   // the shallowest
  EXPECT_EQ(ChooseIconSize(32, 32, 32, Sizes({{32, 32, 8}, {32, 32, 8}})), 0);
  EXPECT_EQ(ChooseIconSize(32, 32, 32, TIconSizes()), -1);
}

// Each image's fill equals its position, so a first byte of 2 shows that the 32-pixel image was
// used.
TEST(IconFile, LoadsTheBestImage) {
  auto stream = Stream(Ico({DibImage(16, 16, 32, 1), DibImage(32, 32, 32, 2), DibImage(48, 48, 32, 3)}));
  TIcon icon(IconFromIcoStream(*stream, 32, 32, 32));
  ASSERT_NE(icon.Handle, nullptr);
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_EQ(icon.Height(), 32);
  EXPECT_EQ(icon.ColorBits()[0], 2);  // visual row 0 of the 32-pixel image
}

// No 24-pixel image exists, and the result is still scaled to 24 by 24.
TEST(IconFile, LargerImageIsResizedToTheWantedSize) {
  auto stream = Stream(Ico({DibImage(16, 16, 8, 0), DibImage(48, 48, 8, 0)}));
  TIcon icon(IconFromIcoStream(*stream, 24, 24, 8));
  EXPECT_EQ(icon.Width(), 24);
  EXPECT_EQ(icon.Height(), 24);
}

TEST(IconFile, BottomUpAndTopDownImagesAreTheSame) {
  auto bottomUp = Stream(Ico({DibImage(8, 4, 24, 5, false)}));
  auto topDown = Stream(Ico({DibImage(8, 4, 24, 5, true)}));
  TIcon a(IconFromIcoStream(*bottomUp, 0, 0, 24));
  TIcon b(IconFromIcoStream(*topDown, 0, 0, 24));
  EXPECT_EQ(a.ColorBits(), b.ColorBits());
  EXPECT_EQ(a.ColorBits()[0], 5);
  // 8 pixels of 24 bits make 24 bytes per row, so byte 72 starts visual row 3, whose fill is 3 + 5
  // = 8.
  EXPECT_EQ(a.ColorBits()[3 * 24], 8);
}

// The PNG entry's directory fields are zero as well; its header gives 32 bits, which beats the
// 8-bit DIB. Bytes run blue, green, red, alpha, and red stays 10 under an alpha of 200, so colours
// are not premultiplied.
TEST(IconFile, PngImagesTakePartByTheirHeader) {
  auto stream = Stream(Ico({DibImage(32, 32, 8, 0), PngImage(32, 32)}));
  TIcon icon(IconFromIcoStream(*stream, 32, 32, 32));
  EXPECT_EQ(icon.Depth(), 32);
  EXPECT_EQ(icon.ColorBits()[3], 200);  // the PNG's alpha
  EXPECT_EQ(icon.ColorBits()[2], 10);   // red
  EXPECT_EQ(icon.ColorBits()[0], 30);   // blue
}

// ReadPngDim splits the depth into colour bits and alpha bits; only their sums are checked, 32 for
// RGBA and 8 for a palette image.
TEST(IconFile, PngHeaderDepths) {
  TvelPngDim dim;
  auto rgba = Stream(PngImage(5, 3));
  ReadPngDim(dim, *rgba);
  EXPECT_EQ(dim.Width, 5);
  EXPECT_EQ(dim.Height, 3);
  EXPECT_EQ(dim.ColorBits + dim.AlphaBits, 32);
  auto indexed = Stream(PngImage(5, 3, QImage::Format_Indexed8));
  ReadPngDim(dim, *indexed);
  EXPECT_EQ(dim.ColorBits + dim.AlphaBits, 8);
  TMemoryStream empty;
  // An empty stream gives a null icon rather than an exception.
  EXPECT_EQ(IconFromPngStream(empty, 16, 16), nullptr);
}

// Type 2 (cursor) files load like icons, while type 3 and an empty directory give null.
TEST(IconFile, OtherFilesAndDamagedFilesGiveNoIconOrAnError) {
  auto cursor = Stream(Ico({DibImage(16, 16, 4, 0)}, 2));
  TIcon fromCursor(IconFromIcoStream(*cursor, 16, 16, 4));
  EXPECT_NE(fromCursor.Handle, nullptr);
  auto other = Stream(Ico({DibImage(16, 16, 4, 0)}, 3));
  EXPECT_EQ(IconFromIcoStream(*other, 16, 16, 4), nullptr);
  auto none = Stream(Ico({}));
  EXPECT_EQ(IconFromIcoStream(*none, 16, 16, 4), nullptr);

  const QByteArray good = Ico({DibImage(16, 16, 8, 0), PngImage(16, 16)});
  // png is the offset of the PNG image: the file's length minus the PNG's. The cuts fall in the
  // header, the directory, the DIB header, the palette, and inside the PNG signature and IHDR, and
  // each must throw.
  const int png = int(good.size() - PngImage(16, 16).size());
  for (int cut : {3, 10, 22, 40, 60, 500, png + 4, png + 20}) {
    auto damaged = Stream(good.left(cut));
    // DestroyIcon wraps the call so that an icon returned despite the cut is still freed.
    EXPECT_THROW(DestroyIcon(IconFromIcoStream(*damaged, 16, 16, 32)), Exception) << cut;
  }
  QByteArray huge = Ico({DibImage(16, 16, 8, 0)});
  // Byte 22 is where the only image starts (the 6-byte header plus one 16-byte entry), so +4 and
  // +8 are the DIB's width and height fields.
  qToLittleEndian<uint32_t>(0x7FFFFFFF, huge.data() + 22 + 4);      // width
  qToLittleEndian<uint32_t>(0x80000000u, huge.data() + 22 + 8);     // height
  auto absurd = Stream(huge);
  EXPECT_THROW(IconFromIcoStream(*absurd, 16, 16, 8), Exception);
  QByteArray farOffset = Ico({DibImage(16, 16, 8, 0)});
  // 6 + 12 is the first entry's offset field, here moved far past the end of the data.
  qToLittleEndian<uint32_t>(0xFFFFFFF0u, farOffset.data() + 6 + 12);
  auto offset = Stream(farOffset);
  EXPECT_THROW(IconFromIcoStream(*offset, 16, 16, 8), Exception);
  QByteArray garbledPng = good;
  // The PNG keeps its first 40 bytes, so its header still parses, and its last 12, the IEND chunk;
  // everything between is overwritten. This failure is expected as EOleSysError, not the plain
  // Exception of the cuts.
  for (int i = png + 40; i < garbledPng.size() - 12; ++i) garbledPng[i] = char(0x5A);
  auto garbled = Stream(garbledPng);
  EXPECT_THROW(IconFromIcoStream(*garbled, 16, 16, 32), EOleSysError);
}

// The folder name holds a comma, which must not be taken as the separator before a resource
// number.
TEST(IconLocation, FilesFoldersAndNumbers) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("a,b"));
  const QString path = dir.path() + QStringLiteral("/a,b/app.ico");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Ico({DibImage(16, 16, 32, 0), DibImage(32, 32, 32, 0)}));
  file.close();
  TIcon icon(IconFromLocation(path, 32, 32, 32));
  ASSERT_NE(icon.Handle, nullptr);
  EXPECT_EQ(icon.Width(), 32);
  // A number after the extension is a resource number, which an icon file ignores.
  TIcon numbered(IconFromLocation(path + QStringLiteral(" ,3"), 16, 16, 32));
  ASSERT_NE(numbered.Handle, nullptr);
  EXPECT_EQ(numbered.Width(), 16);
  EXPECT_EQ(IconFromLocation(QString(), 16, 16, 32), nullptr);
  EXPECT_EQ(IconFromLocation(dir.path() + QStringLiteral("/missing.ico"), 16, 16, 32), nullptr);
  // An unknown module gives null rather than an exception.
  EXPECT_EQ(IconFromLocation(QStringLiteral("nosuchmodule.dll,-3"), 16, 16, 32), nullptr);
}

// The group resource is a header (reserved 0, type 1, count 2) followed by two 14-byte entries,
// each 12 zero bytes plus the RT_ICON id.
TEST(IconLocation, ModuleIconGroupByNumber) {
  auto module = std::make_shared<TSystemModule>();
  module->Name = QStringLiteral("iconlib.dll");
  QByteArray group;
  Put16(group, 0);
  Put16(group, 1);
  Put16(group, 2);
  for (uint16_t id : {1, 2}) {
    group.append(QByteArray(12, '\0'));
    Put16(group, id);
  }
  module->Resources = {{RT_GROUP_ICON, TResourceName::FromID(5), 0, group},
                       {RT_ICON, TResourceName::FromID(1), 0, DibImage(16, 16, 32, 1)},
                       {RT_ICON, TResourceName::FromID(2), 0, DibImage(32, 32, 32, 2)}};
  auto modules = DefaultSystemModules();
  modules.push_back(module);
  SetSystemModules(modules);
  {
    // A negative number selects the group by its resource id, here 5; a non-negative number
    // selects by position, so 7 finds nothing.
    TIcon byNumber(IconFromLocation(QStringLiteral("iconlib.dll,-5"), 32, 32, 32));
    ASSERT_NE(byNumber.Handle, nullptr);
    EXPECT_EQ(byNumber.Width(), 32);
    TIcon first(IconFromLocation(QStringLiteral("iconlib.dll,0"), 16, 16, 32));
    ASSERT_NE(first.Handle, nullptr);
    EXPECT_EQ(first.Width(), 16);
    EXPECT_EQ(IconFromLocation(QStringLiteral("iconlib.dll,7"), 16, 16, 32), nullptr);
  }
  // Restores the module list so that later tests do not see iconlib.dll.
  SetSystemModules(DefaultSystemModules());
}

// At the same size, ResizeIcon still returns a new handle with equal bits. ResizeIconTo can change
// the aspect ratio, and a 4-bit paletted icon keeps its depth when enlarged.
TEST(IconResize, SameSizeCopiesOtherSizesRescale) {
  auto stream = Stream(Ico({DibImage(16, 16, 32, 0)}));
  TIcon icon(IconFromIcoStream(*stream, 0, 0, 32));
  TIcon copy(ResizeIcon(icon.Handle, MakeSize(16, 16)));
  EXPECT_NE(copy.Handle, icon.Handle);
  EXPECT_EQ(copy.ColorBits(), icon.ColorBits());
  TIcon taller(ResizeIconTo(icon.Handle, 16, 20));
  EXPECT_EQ(taller.Width(), 16);
  EXPECT_EQ(taller.Height(), 20);
  auto paletted = Stream(Ico({DibImage(8, 8, 4, 0)}));
  TIcon small(IconFromIcoStream(*paletted, 0, 0, 4));
  TIcon bigger(ResizeIconTo(small.Handle, 16, 16));
  EXPECT_EQ(bigger.Width(), 16);
  EXPECT_EQ(bigger.Depth(), 4);
}
