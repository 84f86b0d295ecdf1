#include "app/sources/CvZLib.h"

#include <zlib.h>

bool ZDecompressBuffer(const void* AIn, void* AOut, int32_t AInSize, int32_t AOutSize) {
  if (!AIn || !AOut || AInSize < 0 || AOutSize < 0) return false;
  z_stream stream{};  // zeroed, so inflateEnd is safe even when initialisation failed
  bool result = false;
  if (inflateInit2(&stream, 15) == Z_OK) {
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(AIn));
    stream.avail_in = uInt(AInSize);
    stream.next_out = static_cast<Bytef*>(AOut);
    stream.avail_out = uInt(AOutSize);
    // With no flush inflate goes on until the output is full, the input is
    // used up or the stream ends, so one call tells whether the data suffice.
    inflate(&stream, Z_NO_FLUSH);
    result = stream.avail_out == 0;
  }
  inflateEnd(&stream);
  return result;
}
