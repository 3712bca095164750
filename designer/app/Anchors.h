// Anchors keeps child widgets placed as a form designer placed them: each
// child has its geometry in the parent's design size, and the sides named
// by its anchors keep their distance to the parent's sides when the parent
// is resized (left and top when none are named; left and right together
// stretch the child).
#ifndef POSBRIDGE_DESIGNER_APP_ANCHORS_H_
#define POSBRIDGE_DESIGNER_APP_ANCHORS_H_

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

class Anchors : public QObject {
 public:
  enum Side { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

  // parent's layout was designed at designSize.
  Anchors(QWidget* parent, QSize designSize);

  // Places child at geometry (in the design size) with anchors.
  void Place(QWidget* child, QRect geometry, int sides = kLeft | kTop);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QWidget* child;
    QRect geometry;
    int sides;
  };
  void Apply(const Entry& entry) const;

  QWidget* parent_;
  QSize design_;
  std::vector<Entry> entries_;
};

#endif  // POSBRIDGE_DESIGNER_APP_ANCHORS_H_
