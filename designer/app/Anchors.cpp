/*
 * Places each child at its design geometry shifted or stretched by the parent's growth since the
 * design size. Every entry is reapplied on each parent resize, which the constructor hooks by
 * filtering the parent's events.
 */
#include "designer/app/Anchors.h"

#include <QEvent>
#include <QWidget>

Anchors::Anchors(QWidget* parent, QSize designSize)
    : QObject(parent), parent_(parent), design_(designSize) {
  parent->installEventFilter(this);
}

void Anchors::Place(QWidget* child, QRect geometry, int sides) {
  entries_.push_back({child, geometry, sides});
  Apply(entries_.back());
}

void Anchors::Apply(const Entry& e) const {
  // Growth is measured from the design size, not the last size, so resizes never accumulate.
  // Example: design width 400, parent 500, right anchor only: the child moves 100 right.
  const int dx = parent_->width() - design_.width();
  const int dy = parent_->height() - design_.height();
  QRect r = e.geometry;
  if (e.sides & kRight) {
    if (e.sides & kLeft) {
      r.setWidth(r.width() + dx);
    } else {
      r.translate(dx, 0);
    }
  }
  if (e.sides & kBottom) {
    if (e.sides & kTop) {
      r.setHeight(r.height() + dy);
    } else {
      r.translate(0, dy);
    }
  }
  e.child->setGeometry(r);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent_ && event->type() == QEvent::Resize) {
    for (const Entry& e : entries_) Apply(e);
  }
  return QObject::eventFilter(watched, event);
}
