/*
 * Runs a drag with mouse events alone, not Qt drag and drop. A press records the point; moving
 * past startDragDistance starts dragging under an override cursor; release or Esc calls Finish,
 * which clears the state, restores the cursor and emits EndDrag. The target is the nearest widget,
 * walking up from the one under the mouse, marked with acceptsDrop.
 */
#include "designer/app/DragListBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
constexpr const char* kAcceptsDrop = "acceptsDrop";
}  // namespace

DragListBox::DragListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(false);
}

void DragListBox::AcceptDrops(QWidget* widget) { widget->setProperty(kAcceptsDrop, true); }

QWidget* DragListBox::TargetAt(QPoint global) const {
  QWidget* top = window();
  // Walks from the deepest child under the point up through its parents, stopping at the window; a
  // point outside the window finds no child and so no target.
  for (QWidget* w = top->childAt(top->mapFromGlobal(global)); w; w = w->parentWidget()) {
    if (w->property(kAcceptsDrop).toBool()) return w;
    if (w == top) break;
  }
  return nullptr;
}

void DragListBox::mousePressEvent(QMouseEvent* event) {
  // The base handler runs first so the pressed item is selected before any drag starts.
  QListWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  press_ = event->position().toPoint();
}

void DragListBox::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) {
    QListWidget::mouseMoveEvent(event);
    return;
  }
  if (!dragging_ &&
      (event->position().toPoint() - press_).manhattanLength() >= QApplication::startDragDistance()) {
    dragging_ = true;
    QGuiApplication::setOverrideCursor(Qt::DragCopyCursor);
  }
  // While the button is held, moves never reach the list's own handler, even before the drag
  // starts.
  if (!dragging_) return;
  const bool accepts = TargetAt(event->globalPosition().toPoint()) != nullptr;
  QGuiApplication::changeOverrideCursor(accepts ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
}

void DragListBox::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) {
    pressed_ = false;
    QListWidget::mouseReleaseEvent(event);
    return;
  }
  Finish(TargetAt(event->globalPosition().toPoint()));
}

void DragListBox::keyPressEvent(QKeyEvent* event) {
  if (dragging_ && event->key() == Qt::Key_Escape) {
    Finish(nullptr);
    return;
  }
  QListWidget::keyPressEvent(event);
}

void DragListBox::Finish(QWidget* target) {
  pressed_ = false;
  dragging_ = false;
  // Pops the cursor pushed when the drag started; changeOverrideCursor only replaced it, so one
  // restore balances it.
  QGuiApplication::restoreOverrideCursor();
  emit EndDrag(target);
}
