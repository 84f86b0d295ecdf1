/*
 * Provides two COM objects for the shell tests that keep their state in public fields, so a test
 * can set behaviour before a call and inspect it afterwards. TFakeStream reads, writes and seeks
 * over a byte vector, records each read size and each seek move, and can refuse seeks from the end
 * or cut writes short. TFakeDataObject answers format queries from its map of blocks, handing out
 * a copy in new global memory, and for one chosen format number it hands out a new read-only
 * stream for each index.
 */
#pragma once
// Small COM objects for the shell tests: a byte stream with switchable
// abilities and a data object that serves given formats.
#include "shell/velShellBaseExtension.h"

#include <functional>
#include <map>
#include <vector>

// A stream over bytes that can refuse to report its end and counts its calls.
class TFakeStream final : public TStandInObject<IStream> {
public:
  // Position starts at 0, so the first read or write begins at the first byte.
  explicit TFakeStream(std::vector<uint8_t> AData) : Data(std::move(AData)) {}

  std::vector<uint8_t> Data;
  uint64_t Position = 0;
  bool CanSeekEnd = true;
  uint32_t WriteLimit = 0;  // 0: every write is taken whole
  int SeekCalls = 0;
  // Holds the cb that each Read asked for, not the count it delivered.
  std::vector<uint32_t> ReadSizes;
  std::vector<int64_t> SeekMoves;

  // All three interfaces are answered with the same pointer, with a reference added for the
  // caller.
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override {
    if (AIID == IID_IUnknown || AIID == IID_IStream || AIID == IID_ISequentialStream) {
      *AObj = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *AObj = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT Read(void* pv, uint32_t cb, uint32_t* pcbRead) override {
    ReadSizes.push_back(cb);
    // A read at or past the end copies nothing. For example, with 10 bytes, Position 8 and cb 4,
    // it copies 2, sets *pcbRead to 2 and returns S_FALSE.
    const uint64_t count = Position < Data.size() ? std::min<uint64_t>(cb, Data.size() - Position) : 0;
    std::copy_n(Data.begin() + int64_t(Position), count, static_cast<uint8_t*>(pv));
    Position += count;
    if (pcbRead) *pcbRead = uint32_t(count);
    return count == cb ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) override {
    const auto* bytes = static_cast<const uint8_t*>(pv);
    // With WriteLimit 3, a 10-byte write stores and reports 3 but still returns S_OK, so the
    // caller must check the count and write again.
    if (WriteLimit) cb = std::min(cb, WriteLimit);
    // A write past the end grows Data. Any gap left by an earlier seek beyond the end is filled
    // with zero bytes by the resize.
    if (Position + cb > Data.size()) Data.resize(Position + cb);
    std::copy_n(bytes, cb, Data.begin() + int64_t(Position));
    Position += cb;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }
  HRESULT Seek(int64_t dlibMove, DWORD dwOrigin, uint64_t* plibNewPosition) override {
    ++SeekCalls;
    SeekMoves.push_back(dlibMove);
    // The call has already been counted and its move recorded, so refused seeks show up in
    // SeekCalls and SeekMoves too.
    if (dwOrigin == STREAM_SEEK_END && !CanSeekEnd) return E_NOTIMPL;
    const int64_t base = dwOrigin == STREAM_SEEK_SET ? 0 : dwOrigin == STREAM_SEEK_CUR ? int64_t(Position) : int64_t(Data.size());
    // Only a negative result is rejected, so Position may end up beyond the end of Data.
    if (base + dlibMove < 0) return STG_E_INVALIDFUNCTION;
    Position = uint64_t(base + dlibMove);
    if (plibNewPosition) *plibNewPosition = Position;
    return S_OK;
  }
  HRESULT SetSize(uint64_t) override { return E_NOTIMPL; }
  HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(uint64_t, uint64_t, DWORD) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(uint64_t, uint64_t, DWORD) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }
};

// A data object that serves byte blocks in global memory by format number,
// and streams (one per index) for one format on TYMED_ISTREAM.
class TFakeDataObject final : public TStandInObject<IDataObject> {
public:
  std::map<UINT, QByteArray> Blocks;
  UINT StreamFormat = 0;
  std::vector<QByteArray> Streams;

  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override {
    if (AIID == IID_IUnknown || AIID == IID_IDataObject) {
      *AObj = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *AObj = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT QueryGetData(const FORMATETC& AFormat) override {
    // A StreamFormat of 0 means there is no stream format. Because the stream format is checked
    // before Blocks, it wins when a block has the same number.
    if (AFormat.cfFormat == StreamFormat && StreamFormat) return (AFormat.tymed & TYMED_ISTREAM) ? S_OK : DV_E_TYMED;
    if (!Blocks.count(AFormat.cfFormat)) return DV_E_FORMATETC;
    return (AFormat.tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
  }
  HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) override {
    // The medium is cleared first, so every failing return leaves it empty.
    AMedium = STGMEDIUM{};
    const HRESULT query = QueryGetData(AFormat);
    if (query != S_OK) return query;
    if (AFormat.cfFormat == StreamFormat) {
      // lindex picks the stream; a negative or out-of-range index returns DV_E_FORMATETC.
      if (AFormat.lindex < 0 || size_t(AFormat.lindex) >= Streams.size()) return DV_E_FORMATETC;
      auto* stream = new TMemoryStream;
      const QByteArray& bytes = Streams[size_t(AFormat.lindex)];
      stream->WriteBuffer(bytes.constData(), bytes.size());
      stream->SetPosition(0);
      AMedium.tymed = TYMED_ISTREAM;
      // The adapter is given the memory stream with soOwned. The AddRef leaves the caller holding
      // the reference it must release.
      AMedium.pstm = static_cast<IStreamAsync*>(new TvelStreamAdapter(stream, STGM_READ, TStreamOwnership::soOwned));
      AMedium.pstm->AddRef();
      return S_OK;
    }
    const QByteArray& bytes = Blocks[AFormat.cfFormat];
    AMedium.tymed = TYMED_HGLOBAL;
    // Each call gets its own global-memory copy of the block.
    AMedium.hGlobal = GlobalAllocCopy(bytes.constData(), size_t(bytes.size()));
    return S_OK;
  }
};
