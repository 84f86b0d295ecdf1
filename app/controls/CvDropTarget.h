#pragma once
// The drop-target side that every drop area of the program shares (the main
// window, the palette strip, the custom palette grid): how a drag and a drop
// are answered, and the file lists the palette areas take.
#include <QString>
#include <Qt>

#include <functional>

class QDropEvent;
class QMimeData;
class QWidget;

// Asks a drop area about the data and the actions its source allows.
using TCvDropQuery = std::function<bool(const QMimeData* AData, Qt::DropActions AActions)>;

// A drag entering or moving over the area is taken as a copy while ACanDrop
// allows it; an error there is shown over AOwner and refuses the drag.
void CvAnswerDrag(QDropEvent* AEvent, QWidget* AOwner, const TCvDropQuery& ACanDrop);
// ADrop takes the dropped data and tells whether it did; an error is shown
// over AOwner and reported back to the source as a drop not done.
void CvAnswerDrop(QDropEvent* AEvent, QWidget* AOwner, const TCvDropQuery& ADrop);

// A list of files offered for copying.
bool CvCanDropFiles(const QMimeData* AData, Qt::DropActions AActions);
// The first file of a dropped file list; empty without one.
QString CvFirstDroppedFile(const QMimeData* AData);
