// The IFF records and chunk tests shared by the Amiga writers and readers,
// and the ByteRun1 packer, on hand-made bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platforms/amiga-atari/CvPlatformAmiga.h"

using namespace CvPlatformAmiga;

namespace {

using TBytes = std::vector<uint8_t>;

// A packer that is new and reset, so the output holds only this row's items.
TBytes Pack(const TBytes& ARow) {
  TCvByteRun1Packer packer;
  packer.Reset();
  TBytes out;
  packer.PackRow(ARow.data(), int32_t(ARow.size()), out);
  return out;
}

TBytes IffRepeat(size_t ACount, uint8_t AByte) { return TBytes(ACount, AByte); }

TBytes IffConcat(std::initializer_list<TBytes> AParts) {
  TBytes out;
  for (const TBytes& p : AParts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Takes exactly four characters and no terminator.
TBytes IffId(const char* AId) { return TBytes(AId, AId + 4); }
TBytes IffBE32(uint32_t A) { return {uint8_t(A >> 24), uint8_t(A >> 16), uint8_t(A >> 8), uint8_t(A)}; }
TBytes IffBE16(uint16_t A) { return {uint8_t(A >> 8), uint8_t(A)}; }

// A chunk: identifier, length field and the data bytes given.
TBytes IffChunk(const char* AId, uint32_t ALength, const TBytes& AData) { return IffConcat({IffId(AId), IffBE32(ALength), AData}); }

// The temporaries passed to View live until the end of the full expression, so the view stays
// valid through the call it is given to.
TCvByteView View(const TBytes& A) { return TCvByteView(A.data(), int64_t(A.size())); }

template <class T>
TBytes Bytes(const T& ARecord) {
  // Copies the record as it lies in memory, so the tests check its layout and byte order exactly,
  // padding included.
  TBytes out(sizeof(T));
  std::memcpy(out.data(), &ARecord, sizeof(T));
  return out;
}

// A BMHD of the given size, planes and compression.
TBytes IffBMHD(uint16_t AWidth, uint16_t AHeight, uint8_t APlanes, uint8_t ACompression, uint32_t ALength = 20) {
  // Builds width, height, 4 zero bytes, planes, masking 0, compression, pad 0 and 8 zero bytes: 20
  // data bytes. ALength may disagree with them, e.g. 21 over the same 20 bytes.
  return IffChunk("BMHD", ALength,
               IffConcat({IffBE16(AWidth), IffBE16(AHeight), TBytes(4, 0), {APlanes, 0, ACompression, 0}, TBytes(8, 0)}));
}

}  // namespace

// Items read as the unpacker below reads them: a control c below 128 copies c + 1 bytes, a control
// above 128 repeats the next byte 257 - c times. 16 zeros give $F1 (257 - 241 = 16). 129 bytes of
// $AB give a run of 128 ($81) and one literal. In the shown cases a pair at the start of a row, or
// after a run, is packed as a run, while a pair between literal bytes stays literal.
TEST(AmigaByteRun1, PacksAsTheWriterDoes) {
  TBytes literal130;
  for (int i = 0; i < 130; ++i) literal130.push_back(uint8_t(i));
  const std::vector<std::pair<TBytes, TBytes>> cases = {
      {{0x01, 0x02, 0x03, 0x04}, {0x03, 0x01, 0x02, 0x03, 0x04}},
      {IffRepeat(16, 0), {0xF1, 0x00}},
      {IffRepeat(128, 0xAB), {0x81, 0xAB}},
      {IffRepeat(129, 0xAB), {0x81, 0xAB, 0x00, 0xAB}},
      {{0x05, 0x05, 0x07, 0x08}, {0xFF, 0x05, 0x01, 0x07, 0x08}},
      {{0x07, 0x05, 0x05, 0x09}, {0x03, 0x07, 0x05, 0x05, 0x09}},
      {{0x07, 0x05, 0x05, 0x05}, {0x00, 0x07, 0xFE, 0x05}},
      {{0x07, 0x08, 0x05, 0x05, 0x05, 0x05}, {0x01, 0x07, 0x08, 0xFD, 0x05}},
      {{0x01, 0x01, 0x01, 0x01, 0x02, 0x02}, {0xFD, 0x01, 0xFF, 0x02}},
      {literal130, IffConcat({{0x7F}, TBytes(literal130.begin(), literal130.begin() + 128), {0x01, 128, 129}})},
  };
  // The row size is printed to tell the cases apart.
  for (const auto& [row, packed] : cases) EXPECT_EQ(Pack(row), packed) << row.size();
}

TEST(AmigaByteRun1, NeverWritesControl128AndResetForgetsTheOpenItem) {
  // Long runs and literals of every length up to 300 round-trip with no control byte 128.
  for (size_t n = 1; n <= 300; n += 7) {
    TBytes row = IffRepeat(n, 0x11);
    for (size_t i = 0; i < n; ++i) row.push_back(uint8_t(i * 37));
    const TBytes packed = Pack(row);
    size_t i = 0;
    TBytes unpacked;
    while (i < packed.size()) {
      const uint8_t c = packed[i++];
      // The unpacker's else branch would read 128 as a repeat of 129; the assertion requires that
      // it never appears.
      ASSERT_NE(c, 128);
      if (c < 128) {
        unpacked.insert(unpacked.end(), packed.begin() + long(i), packed.begin() + long(i) + c + 1);
        i += size_t(c) + 1;
      } else {
        unpacked.insert(unpacked.end(), size_t(257 - c), packed[i++]);
      }
    }
    EXPECT_EQ(unpacked, row) << n;
  }
  // PackRow appends to out. With Reset between two packings of the same pair, the result is two
  // runs and not one merged run of four.
  TCvByteRun1Packer packer;
  TBytes out;
  const TBytes a = {9, 9};
  packer.PackRow(a.data(), 2, out);
  packer.Reset();
  packer.PackRow(a.data(), 2, out);
  EXPECT_EQ(out, (TBytes{0xFF, 9, 0xFF, 9}));
}

// Each record's bytes must equal big-endian file order: an ILBM FORM header with length 0, a BMHD
// of length 20 with 20 zero bytes, the CAMG value, and a length of $01020304 stored as 1, 2, 3, 4.
TEST(AmigaRecords, BuildersWriteTheFileByteOrder) {
  TCvIFFFormHeader form;
  InitIFFFormHeader(form);
  EXPECT_EQ(Bytes(form), IffConcat({IffId("FORM"), IffBE32(0), IffId("ILBM")}));
  TCvBMHDChunk bmhd;
  InitBMHDChunk(bmhd);
  EXPECT_EQ(Bytes(bmhd), IffConcat({IffId("BMHD"), IffBE32(20), TBytes(20, 0)}));
  TCvCAMGChunk camg;
  InitCAMGChunk(camg, 0x00021800);
  EXPECT_EQ(Bytes(camg), IffConcat({IffId("CAMG"), IffBE32(4), IffBE32(0x00021800)}));
  TCvIFFChunkHeader header;
  InitIFFChunkHeader(header, IFFId("ANNO"), 0x01020304);
  EXPECT_EQ(Bytes(header), IffConcat({IffId("ANNO"), {1, 2, 3, 4}}));
}

// Each tuple holds the chunk, then the expected results of the ILBM, RGB8, RGBN and PBM checks.
// Rejected by all four: compression 3 with 5 planes, zero planes, zero width, height 2049 and a
// length of 21; a height of 2048 passes.
TEST(AmigaChunkTests, BitmapHeaders) {
  // chunk, ILBM, RGB8, RGBN, PBM
  const std::vector<std::tuple<TBytes, bool, bool, bool, bool>> cases = {
      {IffBMHD(320, 200, 5, 1), true, false, false, false},
      {IffBMHD(1, 2048, 1, 2), true, false, false, false},
      {IffBMHD(320, 200, 5, 3), false, false, false, false},
      {IffBMHD(320, 200, 0, 0), false, false, false, false},
      {IffBMHD(0, 200, 5, 0), false, false, false, false},
      {IffBMHD(320, 2049, 5, 0), false, false, false, false},
      {IffBMHD(320, 200, 5, 0, 21), false, false, false, false},
      {IffBMHD(320, 200, 25, 3), false, true, false, false},
      {IffBMHD(320, 200, 25, 1), true, false, false, false},
      {IffBMHD(320, 200, 13, 4), false, false, true, false},
      {IffBMHD(320, 200, 8, 1), true, false, false, true},
      {IffBMHD(320, 200, 8, 2), true, false, false, false},
  };
  for (const auto& [chunk, ilbm, rgb8, rgbn, pbm] : cases) {
    EXPECT_EQ(IsValidILBMBMHD(View(chunk)), ilbm);
    EXPECT_EQ(IsValidRGB8BMHD(View(chunk)), rgb8);
    EXPECT_EQ(IsValidRGBNBMHD(View(chunk)), rgbn);
    EXPECT_EQ(IsValidPBMBMHD(View(chunk)), pbm);
  }
  // A cut-off header is never valid, and nothing outside the view is read.
  const TBytes good = IffBMHD(320, 200, 5, 1);
  // Every prefix, from 0 up to one byte short of the 28-byte chunk, must be rejected.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(IsValidILBMBMHD(View(TBytes(good.begin(), good.begin() + long(n)))));
}

TEST(AmigaChunkTests, FormCamgAndCmap) {
  // A length of 999999 far past the bytes is accepted, so only the tag and the type are compared;
  // a type of three bytes fails.
  EXPECT_TRUE(IsIFFForm(View(IffConcat({IffId("FORM"), IffBE32(999999), IffId("ILBM")})), IFFId("ILBM")));
  EXPECT_FALSE(IsIFFForm(View(IffConcat({IffId("FORM"), IffBE32(4), IffId("ACBM")})), IFFId("ILBM")));
  EXPECT_FALSE(IsIFFForm(View(IffConcat({IffId("FORM"), IffBE32(4), {'I', 'L', 'B'}})), IFFId("ILBM")));
  EXPECT_TRUE(IsValidCAMGChunk(View(IffChunk("CAMG", 4, IffBE32(0x800)))));
  EXPECT_FALSE(IsValidCAMGChunk(View(IffChunk("CAMG", 8, TBytes(8, 0)))));
  // Only the length is checked: 96 passes with no colour bytes present, and 97 is not a multiple
  // of 3.
  EXPECT_TRUE(IsValidCMAPChunk(View(IffChunk("CMAP", 96, {}))));
  EXPECT_FALSE(IsValidCMAPChunk(View(IffChunk("CMAP", 97, {}))));
  // The length is unsigned: $FFFFFFFF is a multiple of 3, as a negative number would not be.
  EXPECT_TRUE(IsValidCMAPChunk(View(IffChunk("CMAP", 0xFFFFFFFFu, {}))));
}

TEST(AmigaChunkTests, VerticalRunBodies) {
  const TBytes vdat3 = IffChunk("VDAT", 3, {1, 2, 3});
  const TBytes vdat2 = IffChunk("VDAT", 2, {4, 5});
  // The second VDAT follows the odd first one without a pad byte.
  const TBytes body = IffChunk("BODY", uint32_t(vdat3.size() + vdat2.size()), IffConcat({vdat3, vdat2}));
  // Two VDAT chunks are present: the check passes when asked for 0 or 2 and fails for 3.
  EXPECT_TRUE(HasVDATChunks(View(body), 0));
  EXPECT_TRUE(HasVDATChunks(View(body), 2));
  EXPECT_FALSE(HasVDATChunks(View(body), 3));
  // A BODY length that ends inside the second VDAT.
  const TBytes shortBody = IffChunk("BODY", uint32_t(vdat3.size() + 9), IffConcat({vdat3, vdat2}));
  EXPECT_FALSE(HasVDATChunks(View(shortBody), 2));
  // A VDAT length past the BODY, and a wrong identifier.
  EXPECT_FALSE(HasVDATChunks(View(IffChunk("BODY", 12, IffChunk("VDAT", 0xFFFFFFF0u, {1, 2, 3, 4}))), 1));
  EXPECT_FALSE(HasVDATChunks(View(IffChunk("BODY", 8, IffChunk("VDAX", 0, {}))), 1));
  // A stated length beyond the bytes present reads nothing past them.
  EXPECT_FALSE(HasVDATChunks(View(IffChunk("BODY", 1000, vdat3)), 2));
}

TEST(AmigaChunkTests, PerLinePaletteChunks) {
  // CTBL: 16 words per line of 10 lines with 4 planes.
  EXPECT_TRUE(IsValidCTBLChunk(View(IffChunk("CTBL", 320, {})), 10, 4));
  EXPECT_FALSE(IsValidCTBLChunk(View(IffChunk("CTBL", 320, {})), 10, 3));
  EXPECT_FALSE(IsValidCTBLChunk(View(IffChunk("CTBL", 321, {})), 10, 4));
  EXPECT_FALSE(IsValidCTBLChunk(View(IffChunk("CTBL", 322, {})), 10, 4));
  EXPECT_FALSE(IsValidCTBLChunk(View(IffChunk("CTBL", 320, {})), 0, 4));
  // SHAM needs 2 bytes more than that table: 322 passes and 320 fails.
  EXPECT_TRUE(IsValidSHAMChunk(View(IffChunk("SHAM", 322, {})), 10, 4));
  EXPECT_FALSE(IsValidSHAMChunk(View(IffChunk("SHAM", 320, {})), 10, 4));
  EXPECT_FALSE(IsValidSHAMChunk(View(IffChunk("SHAM", 0, {})), 1, 4));
  // RAST is 34 bytes a line, exactly: one line short or one byte more fails.
  EXPECT_TRUE(IsValidRASTChunk(View(IffChunk("RAST", 34 * 200, {})), 200));
  EXPECT_FALSE(IsValidRASTChunk(View(IffChunk("RAST", 34 * 199, {})), 200));
  EXPECT_FALSE(IsValidRASTChunk(View(IffChunk("RAST", 34 * 200 + 1, {})), 200));
  // PCHG: the 20-byte header must be there for both compressions.
  EXPECT_TRUE(IsValidPCHGChunk(View(IffChunk("PCHG", 21, IffBE16(0)))));
  EXPECT_FALSE(IsValidPCHGChunk(View(IffChunk("PCHG", 20, IffBE16(0)))));
  EXPECT_TRUE(IsValidPCHGChunk(View(IffChunk("PCHG", 20, IffBE16(1)))));
  EXPECT_FALSE(IsValidPCHGChunk(View(IffChunk("PCHG", 19, IffBE16(1)))));
  EXPECT_FALSE(IsValidPCHGChunk(View(IffChunk("PCHG", 0, IffBE16(1)))));
  EXPECT_FALSE(IsValidPCHGChunk(View(IffChunk("PCHG", 40, IffBE16(2)))));
  EXPECT_FALSE(IsValidPCHGChunk(View(IffChunk("PCHG", 40, {}))));
}

TEST(AmigaChunkTests, DeepAndTVPaintChunks) {
  const TBytes dgbl = IffChunk("DGBL", 8, IffConcat({IffBE16(320), IffBE16(200), IffBE16(5), {1, 1}}));
  // Compression 5 passes and 2 fails; width 2001 fails, as does a chunk one byte short.
  EXPECT_TRUE(IsValidDGBLChunk(View(dgbl)));
  EXPECT_FALSE(IsValidDGBLChunk(View(IffChunk("DGBL", 8, IffConcat({IffBE16(320), IffBE16(200), IffBE16(2), {1, 1}})))));
  EXPECT_FALSE(IsValidDGBLChunk(View(IffChunk("DGBL", 8, IffConcat({IffBE16(2001), IffBE16(200), IffBE16(0), {1, 1}})))));
  EXPECT_FALSE(IsValidDGBLChunk(View(TBytes(dgbl.begin(), dgbl.end() - 1))));

  // Three (type, depth) word pairs after the count; the getters index from 0, so element 2 has
  // type 3 and element 1 has depth 8.
  const TBytes dpel = IffChunk("DPEL", 16, IffConcat({IffBE32(3), IffBE16(1), IffBE16(8), IffBE16(2), IffBE16(8), IffBE16(3), IffBE16(8)}));
  EXPECT_TRUE(IsValidDPELChunk(View(dpel)));
  EXPECT_EQ(GetDPELElementCount(View(dpel)), 3u);
  EXPECT_EQ(GetDPELElementType(View(dpel), 2), 3);
  EXPECT_EQ(GetDPELElementDepth(View(dpel), 1), 8);
  // Rejected: a depth of 5, a length of 20 for three elements, a count of 0, and a chunk cut by
  // two bytes.
  EXPECT_FALSE(IsValidDPELChunk(View(IffChunk("DPEL", 16, IffConcat({IffBE32(3), IffBE16(1), IffBE16(8), IffBE16(2), IffBE16(5),
                                                                 IffBE16(3), IffBE16(8)})))));
  EXPECT_FALSE(IsValidDPELChunk(View(IffChunk("DPEL", 20, IffConcat({IffBE32(3), TBytes(16, 0)})))));
  EXPECT_FALSE(IsValidDPELChunk(View(IffChunk("DPEL", 4, IffBE32(0)))));
  EXPECT_FALSE(IsValidDPELChunk(View(TBytes(dpel.begin(), dpel.end() - 2))));

  EXPECT_TRUE(IsValidDLOCChunk(View(IffChunk("DLOC", 8, IffConcat({IffBE16(64), IffBE16(48), TBytes(4, 0)})))));
  EXPECT_FALSE(IsValidDLOCChunk(View(IffChunk("DLOC", 8, IffConcat({IffBE16(64), IffBE16(0), TBytes(4, 0)})))));
  EXPECT_TRUE(IsValidTVDCChunk(View(IffChunk("TVDC", 32, {}))));
  EXPECT_FALSE(IsValidTVDCChunk(View(IffChunk("TVDC", 30, {}))));
}

TEST(AmigaChunkTests, AmosBanks) {
  const TBytes name = {'P', 'a', 'c', '.', 'P', 'i', 'c', '.'};
  // 12 header bytes, an 8-byte name and 80 zero bytes make 100 bytes, which matches the stated 88
  // plus 12; a total of 101 fails. Byte 19 is the last character of the name.
  const TBytes bank = IffConcat({IffId("AmBk"), IffBE16(10), IffBE16(0), IffBE32(0xF0000000u | 88), name, TBytes(80, 0)});
  EXPECT_TRUE(IsAmosPictureBank(View(bank), 100));  // flag bits ignored
  EXPECT_FALSE(IsAmosPictureBank(View(bank), 101));
  TBytes other = bank;
  other[19] = 'x';
  EXPECT_FALSE(IsAmosPictureBank(View(other), 100));

  // 4 fixed bytes and 86 zero bytes; only the value at byte 25 differs between the passing and the
  // failing case.
  TBytes screen = IffConcat({{0x12, 0x03, 0x19, 0x90}, TBytes(86, 0)});
  screen[25] = 6;
  EXPECT_TRUE(IsValidAmosScreenHeader(View(screen)));
  screen[25] = 7;
  EXPECT_FALSE(IsValidAmosScreenHeader(View(screen)));

  const auto picture = [&](uint32_t AFirst, uint32_t ASecond) {
    return IffConcat({{0x06, 0x07, 0x19, 0x63}, TBytes(4, 0), IffBE16(40), IffBE16(25), IffBE16(8), IffBE16(5), IffBE32(AFirst),
                   IffBE32(ASecond)});
  };
  // Passes with offsets 25 and 300, size 301 and 5 planes; each single change below fails.
  EXPECT_TRUE(IsValidAmosPictureHeader(View(picture(25, 300)), 301, 5));
  EXPECT_FALSE(IsValidAmosPictureHeader(View(picture(25, 300)), 300, 5));
  EXPECT_FALSE(IsValidAmosPictureHeader(View(picture(24, 300)), 301, 5));
  EXPECT_FALSE(IsValidAmosPictureHeader(View(picture(300, 300)), 301, 5));
  EXPECT_FALSE(IsValidAmosPictureHeader(View(picture(25, 300)), 301, 4));
  // Offsets are unsigned: $FFFFFFFF is far past the data, not below it.
  EXPECT_FALSE(IsValidAmosPictureHeader(View(picture(25, 0xFFFFFFFFu)), 301, 5));

  // The identifier must be followed by a non-zero count word; the identifier alone fails.
  EXPECT_TRUE(IsAmosSpriteBank(View(IffConcat({IffId("AmSp"), IffBE16(1)}))));
  EXPECT_TRUE(IsAmosSpriteBank(View(IffConcat({IffId("AmIc"), IffBE16(3)}))));
  EXPECT_FALSE(IsAmosSpriteBank(View(IffConcat({IffId("AmIc"), IffBE16(0)}))));
  EXPECT_FALSE(IsAmosSpriteBank(View(IffId("AmSp"))));

  const auto sprite = [](uint16_t W, uint16_t H, uint16_t P) {
    // A 10-byte header: three words, then 4 zero bytes.
    return IffConcat({IffBE16(W), IffBE16(H), IffBE16(P), TBytes(4, 0)});
  };
  EXPECT_TRUE(IsValidAmosSpriteHeader(View(sprite(0, 0, 0))));
  EXPECT_TRUE(IsEmptyAmosSprite(View(sprite(0, 0, 0))));
  EXPECT_TRUE(IsValidAmosSpriteHeader(View(sprite(2, 16, 4))));
  EXPECT_FALSE(IsValidAmosSpriteHeader(View(sprite(2, 0, 4))));
  EXPECT_FALSE(IsValidAmosSpriteHeader(View(sprite(2, 16, 7))));
  EXPECT_FALSE(IsValidAmosSpriteHeader(View(TBytes(9, 0))));
  // 10 + W x 2 x H x P: 2, 16, 4 give 10 + 256 = 266.
  EXPECT_EQ(GetAmosSpriteSize(View(sprite(2, 16, 4))), 10 + 2 * 2 * 16 * 4);
  // The largest fields give a size far beyond 32 bits instead of a wrapped small one.
  EXPECT_EQ(GetAmosSpriteSize(View(sprite(65535, 65535, 65535))), 10 + int64_t(65535) * 2 * 65535 * 65535);
  // A view of 6 bytes, shorter than the header, throws rather than returning a size.
  EXPECT_THROW(GetAmosSpriteSize(View(TBytes(6, 0))), ETruncatedData);
}
