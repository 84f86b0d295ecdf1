#pragma once
// The flicker map of two-frame dithering: for every pixel already placed,
// the brightness it shows in frame 0 and in frame 1. A pixel whose pair has
// two different colours gets its brighter colour in the frame that is darker
// around it, so the two frames stay balanced and the flicker looks like fine
// noise instead of pulsing areas.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TCvFlickMap {
public:
  // Offsets within radius 20 of positions visited before the current one.
  static constexpr int32_t NeighbourCapacity = 840;

  struct TNeighbour {
    int32_t DX, DY, D2;
  };
  struct TCell {
    double W0, W1;
  };

  TCvFlickMap(int32_t AWidth, int32_t AHeight);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  bool Mirrored() const { return FMirrored; }
  void SetMirrored(bool AValue) { FMirrored = AValue; }

  int32_t NeighbourCount() const { return FNeighbourCount; }
  const TNeighbour& Neighbour(int32_t AIndex) const { return FNeighbours[static_cast<size_t>(AIndex)]; }

  // The cell at loop column X, row Y, or null outside the picture.
  const TCell* GetCell(int32_t X, int32_t Y) const {
    if (static_cast<uint32_t>(X) >= static_cast<uint32_t>(FWidth) ||
        static_cast<uint32_t>(Y) >= static_cast<uint32_t>(FHeight))
      return nullptr;
    return &FCells[static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(MapX(X))];
  }
  // Stores both brightnesses; a position outside the picture is an internal error.
  void SetCell(int32_t X, int32_t Y, double AWeight0, double AWeight1);

  // True when the brighter colour of the pixel at (X, Y) goes into frame 0.
  bool ChooseFrame(int32_t X, int32_t Y) const;
  // True when the physical X + Y is even.
  bool Parity(int32_t X, int32_t Y) const { return ((MapX(X) + Y) & 1) == 0; }

private:
  int32_t MapX(int32_t X) const { return FMirrored ? FWidth - 1 - X : X; }

  std::array<TNeighbour, NeighbourCapacity> FNeighbours{};
  int32_t FNeighbourCount = 0;
  int32_t FWidth;
  int32_t FHeight;
  std::vector<TCell> FCells;
  bool FMirrored = false;
};
