#pragma once

#include <QSlider>

namespace quarvelin {

// A horizontal slider (track bar) with the change rule the windows rely on:
// - SetPosition from code clamps into the range and raises Change only when the position differs;
// - a user's drag or key press raises Change for every movement it makes and once more when the
//   drag or key press ends (repeating the last position).
// Position, range and hint (tool tip) are readable Qt properties.
class Slider : public QSlider {
  Q_OBJECT
  Q_PROPERTY(int position READ Position WRITE SetPosition NOTIFY Change)

 public:
  explicit Slider(QWidget* parent = nullptr);

  int Position() const { return value(); }
  void SetPosition(int position);
  // Sets range and tick spacing; the position is clamped into the new range silently.
  void SetRange(int minimum, int maximum, int tickFrequency);
  // How far one arrow key and one Page key move the slider (a drag still moves it freely).
  void SetKeySteps(int arrow, int page);

 signals:
  void Change();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  static bool IsMovementKey(int key);

  bool silent_ = false;
  bool tracking_ = false;
};

}  // namespace quarvelin
