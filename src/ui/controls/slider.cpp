/*
 * Gathers slider movement into one Change signal. Value changes raise it through the constructor's
 * connection unless silent_ is set. The release handlers raise it again, after Qt has handled the
 * event.
 */
#include "ui/controls/slider.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quarvelin {

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setTickPosition(QSlider::TicksBelow);
  setFocusPolicy(Qt::StrongFocus);
  setSingleStep(1);
  setPageStep(2);
  // QAbstractSlider reports only real changes of the value, user or code alike.
  connect(this, &QSlider::valueChanged, this, [this] {
    if (!silent_) emit Change();
  });
}

void Slider::SetPosition(int position) { setValue(position); }

void Slider::SetRange(int minimum, int maximum, int tickFrequency) {
  // setRange may clamp the value and report that as a change: position 80 becomes 50 in a range
  // ending at 50, and silent_ keeps this from raising Change.
  silent_ = true;
  setRange(minimum, maximum);
  silent_ = false;
  setTickInterval(tickFrequency);
}

void Slider::SetKeySteps(int arrow, int page) {
  setSingleStep(arrow);
  setPageStep(page);
}

void Slider::mousePressEvent(QMouseEvent* event) {
  tracking_ = event->button() == Qt::LeftButton;
  QSlider::mousePressEvent(event);
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (tracking_ && event->button() == Qt::LeftButton) {
    tracking_ = false;
    emit Change();  // the end of the drag or click repeats the last position
  }
}

void Slider::keyReleaseEvent(QKeyEvent* event) {
  QSlider::keyReleaseEvent(event);
  // A held key can send repeated releases; they are skipped so that the closing Change comes with
  // the real one.
  if (!event->isAutoRepeat() && IsMovementKey(event->key())) emit Change();
}

bool Slider::IsMovementKey(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

}  // namespace quarvelin
