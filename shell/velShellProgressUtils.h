#pragma once
// A progress bar painted into any painter without a progress-bar window:
// themed where the visual style has the "PROGRESS" class, otherwise as a
// sunken frame with blocks.
#include "shell/velShellThemes.h"

class QPainter;

class TvelShellDrawProgressBar {
public:
  TvelShellDrawProgressBar() = default;
  ~TvelShellDrawProgressBar();
  TvelShellDrawProgressBar(const TvelShellDrawProgressBar&) = delete;
  TvelShellDrawProgressBar& operator=(const TvelShellDrawProgressBar&) = delete;

  void OpenTheme(HWND AWnd) { LoadTheme(AWnd); }
  void LoadTheme(HWND AWnd);
  void CloseTheme();
  // AState: 0 normal, 1 error (red), 2 paused (yellow), 3 partial (blue).
  void Draw(QPainter* APainter, TRect ARect, int32_t AMin, int32_t AMax, int32_t APosition, uint8_t AState = 0,
            bool AHorizontal = true, bool ABuffered = false, bool ATransparent = false);

  HTHEME Theme() const { return FTheme; }
  int32_t ChunkSize() const { return FChunkSize; }
  int32_t SpaceSize() const { return FSpaceSize; }
  int32_t ChunkSizeVert() const { return FChunkSizeVert; }
  int32_t SpaceSizeVert() const { return FSpaceSizeVert; }

private:
  void DrawClassic(QPainter* APainter, const TRect& ARect, int32_t AMin, int32_t AMax, int32_t APosition,
                   uint8_t AState, bool AHorizontal);
  void DrawThemed(QPainter* APainter, const TRect& ARect, int32_t AMin, int32_t AMax, int32_t APosition,
                  uint8_t AState, bool AHorizontal, bool ATransparent);

  HTHEME FTheme = nullptr;
  int32_t FChunkSize = 0;
  int32_t FSpaceSize = 0;
  int32_t FChunkSizeVert = 0;
  int32_t FSpaceSizeVert = 0;
};

// The fill rectangle of a bar area at a position (Pos between AMin and AMax).
TRect ProgressFillRect(const TRect& ABar, int32_t AMin, int32_t AMax, int32_t APosition, bool AHorizontal);
