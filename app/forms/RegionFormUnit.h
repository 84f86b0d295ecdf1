#pragma once
// The window in which the user chooses the part of the source picture that
// is converted: the whole picture in a region view that fills the window.
// Enter and Escape both close it and keep the region as edited; there is no
// way to discard an edit other than dragging it back.
#include "app/controls/CvRegionView.h"
#include "shell/velShellFormEx.h"

class TCvDestEngineOptions;
class TCvSource;

class TRegionForm : public TvelShellUIForm {
 public:
  // Made through ShellCreateForm<TRegionForm>(ASource).
  explicit TRegionForm(TCvSource* ASource);

  // Shows the window modally with ARegion shaped and constrained by the
  // mode of AOptions (its native size, pixel aspect, position rule and cell
  // size); ARegion takes the region as the user left it.
  void Execute(TRect& ARegion, const TCvDestEngineOptions& AOptions);

  TCvSource* Source() const { return FView->Source(); }
  TCvSourceImage* View() const { return FView; }

  // The picture plus the dialog margins on every side.
  TSize GetContentSize() override;
  void ArrangeControls() override;

 protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

 private:
  TCvSourceImage* FView;
};
