#pragma once
// One-shot inflate of zlib-wrapped deflate data into a buffer of known size,
// for the compressed blocks of snapshot files.
#include <cstdint>

// Inflates AInSize bytes at AIn into the AOutSize bytes at AOut in one call
// and answers True exactly when all AOutSize bytes were produced. Data left
// over after AOutSize bytes does not count against it (a 16384-byte memory
// page yields its first 6912 bytes); a stream that is damaged or ends early
// answers False. Never reads or writes outside the two buffers.
bool ZDecompressBuffer(const void* AIn, void* AOut, int32_t AInSize, int32_t AOutSize);
