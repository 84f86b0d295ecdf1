#pragma once
// Turns a decoded picture into the uniform 32-bit form every later step works
// on, plus on request the palette stored in the file and the palette of the
// colours the picture uses.
//
// By the picture's depth (see CvPictureCodec.h for what each file becomes):
//   1, 4, 8 bits: the file palette is the picture's palette. A pixel whose
//     index lies beyond it becomes opaque black and counts for no colour.
//     The used palette of a 1-bit picture is the whole file palette; of a
//     4- or 8-bit picture, each colour met, in order of first appearance.
//   24, 32 and 16 bits: both palettes are the colours met, in order of
//     first appearance; a palette that would pass 729 colours is dropped
//     (left null) without an error, the rest of the import goes on.
// The used palette's entries count the further pixels of their colour in
// UsageCount. Every pixel of the result is opaque; alpha in the file is
// ignored.
#include <cstdint>
#include <memory>

#include "core/CvPalette.h"
#include "core/CvPictureCodec.h"
#include "platform/CvBitmap32.h"

// The parts an import makes (a set of the flags below).
using TCvImportParts = uint8_t;
constexpr TCvImportParts ipBitmap = 1;       // the 32-bit picture
constexpr TCvImportParts ipFilePalette = 2;  // the file's palette
constexpr TCvImportParts ipUsedPalette = 4;  // the colours used

// Every output is reset first and only the requested parts are made (a
// palette may still come back null, see above). With AParts empty nothing is
// read. Raises "Invalid palette" for an indexed picture without a palette of
// 1..256 colours, and refuses a picture over CvMaxPicturePixels before
// allocating; on any exception all outputs are null.
void BitmapToBitmap32(const TCvPicture& ABitmap, std::unique_ptr<TBitmap32>& ABitmap32,
                      std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette,
                      TCvImportParts AParts);

// The same for a decoded PNG and a decoded GIF: the codec already gives them
// the form of a bitmap, so they take the same road.
void PngToBitmap32(const TCvPicture& AImage, std::unique_ptr<TBitmap32>& ABitmap32,
                   std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette,
                   TCvImportParts AParts);
void GifToBitmap32(const TCvPicture& AImage, std::unique_ptr<TBitmap32>& ABitmap32,
                   std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette,
                   TCvImportParts AParts);
