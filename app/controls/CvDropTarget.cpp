/*
 * Answers drag and drop events for the program's drop areas. Each answer runs the area's query
 * inside the shell's guarded call, then either accepts the event as a copy or ignores it. If the
 * query fails, taken stays false and the event is ignored. Dropped file lists are read by wrapping
 * the Qt mime data as a shell data object and reading its drop-file format.
 */
#include "app/controls/CvDropTarget.h"

#include <QDropEvent>
#include <QMimeData>

#include "shell/velShellBaseExtension.h"
#include "shell/velShellForm.h"

namespace {

void Answer(QDropEvent* AEvent, bool ATaken) {
  if (ATaken) {
    // Setting the copy action before accepting tells the source that its data was copied, not
    // moved.
    AEvent->setDropAction(Qt::CopyAction);
    AEvent->accept();
  } else {
    AEvent->ignore();
  }
}

}  // namespace

void CvAnswerDrag(QDropEvent* AEvent, QWidget* AOwner, const TCvDropQuery& ACanDrop) {
  bool taken = false;
  ShellGuardedCall(AOwner, [&] { taken = ACanDrop(AEvent->mimeData(), AEvent->possibleActions()); });
  Answer(AEvent, taken);
}

void CvAnswerDrop(QDropEvent* AEvent, QWidget* AOwner, const TCvDropQuery& ADrop) {
  bool taken = false;
  ShellGuardedCall(AOwner, [&] { taken = ADrop(AEvent->mimeData(), AEvent->possibleActions()); });
  Answer(AEvent, taken);
}

bool CvCanDropFiles(const QMimeData* AData, Qt::DropActions AActions) {
  if (!AData || !(AActions & Qt::CopyAction)) return false;
  const TComPtr<IDataObject> data = CreateMimeDataObject(AData);
  return TvelShellDataObjectHDropFormatHelper::CanRead(data.Get());
}

QString CvFirstDroppedFile(const QMimeData* AData) {
  const TComPtr<IDataObject> data = CreateMimeDataObject(AData);
  TvelShellDataObjectHDropFormatHelper helper;
  helper.Read(data.Get());
  const QStringList& files = helper.GetFiles();
  return files.isEmpty() ? QString() : files.first();
}
