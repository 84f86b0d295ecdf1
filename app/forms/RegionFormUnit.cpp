/*
 * Runs the region dialog. The constructor puts a source image view in the window, and Execute
 * loads the region and the mode's constraints into that view, shows the window modally and copies
 * the view's region back. The window sizes itself to the picture plus the margins, and all three
 * closing keys keep the edit.
 */
#include "app/forms/RegionFormUnit.h"

#include "app/controls/CvSource.h"
#include "core/CvDestEngineOptions.h"

#include <QKeyEvent>

TRegionForm::TRegionForm(TCvSource* ASource) {
  setWindowTitle(QStringLiteral("Region"));
  FView = new TCvSourceImage(this);
  FView->SetSource(ASource);
}

void TRegionForm::Execute(TRect& ARegion, const TCvDestEngineOptions& AOptions) {
  FView->SetRegion(ARegion);
  FView->SetDestSize(AOptions.GetDefaultSize());
  FView->SetPixelAspect(AOptions.GetPixelAspect());
  FView->SetPosition(AOptions.Position());
  FView->SetCellSize(AOptions.GetCellWidth(), AOptions.GetCellHeight());
  FView->setFocus();
  ShowModal();
  // This is read after ShowModal returns, so ARegion gets whatever the view holds when the window
  // closes.
  ARegion = FView->Region();
}

TSize TRegionForm::GetContentSize() {
  const TBitmap32* picture = FView->Picture();
  // Without a picture the base form's size is used.
  if (!picture) return TvelShellUIForm::GetContentSize();
  TvelShellUI* ui = GetUI();
  return MakeSize(picture->Width() + 2 * ui->MarginX(), picture->Height() + 2 * ui->MarginY());
}

void TRegionForm::ArrangeControls() { FView->setGeometry(rect()); }

void TRegionForm::keyPressEvent(QKeyEvent* AEvent) {
  // The base handler runs first, then Return, Enter and Escape all set the same modal result.
  TvelShellUIForm::keyPressEvent(AEvent);
  switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      SetModalResult(1);
      AEvent->accept();
      break;
    default:
      break;
  }
}
