#pragma once
// File kinds by signature, and the pieces of palette-file reading shared with
// the palette methods (TCvPalette::SaveToFile, TCvPalette256::LoadFromFile,
// LoadFromStream and the Read* readers, declared with the palette classes).
//
// Every palette reader builds the new colours aside and puts them into the
// palette only when the whole file was read: a damaged file raises and leaves
// the palette, and its change handler, untouched.
#include <cstdint>
#include <string>

#include "core/CvInputStream.h"

enum class TCvFileKind : uint8_t { fkUnknown, fkBmp, fkJpeg, fkPng, fkGif, fkJascPal, fkGimpPal, fkRiff };

// The kind by the 8 bytes at the position, which is restored; fewer than 8
// bytes left raise EReadError.
TCvFileKind DetectFileKind(TCvInputStream& AStream);

// The next non-empty line of a text palette (CR and LF end lines), as the
// file's bytes; False at the end of the stream. A line of 1,600 bytes or
// more raises "Invalid palette".
bool ReadPaletteLine(TCvInputStream& AStream, std::string& ALine);
