// DragListBox is a list whose items the user drags onto other controls of
// the same window: pressing the mouse on an item selects it, moving the
// mouse past the drag distance starts the drag, and releasing it ends the
// drag with the control under the mouse as the target, when that control
// accepts drops (the property "acceptsDrop"), else with none. Esc during a
// drag cancels it (no target).
#ifndef POSBRIDGE_DESIGNER_APP_DRAGLISTBOX_H_
#define POSBRIDGE_DESIGNER_APP_DRAGLISTBOX_H_

#include <QListWidget>
#include <QPoint>

class DragListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit DragListBox(QWidget* parent = nullptr);

  // Marks widget as a control that accepts drops.
  static void AcceptDrops(QWidget* widget);

 signals:
  // The drag ended on target (nullptr: dropped where nothing accepts it, or
  // cancelled).
  void EndDrag(QWidget* target);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* TargetAt(QPoint global) const;
  void Finish(QWidget* target);

  bool pressed_ = false;
  bool dragging_ = false;
  QPoint press_;
};

#endif  // POSBRIDGE_DESIGNER_APP_DRAGLISTBOX_H_
