#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace quarvelin {

class CheckBox;
class Slider;

// "Warning Level for This Drive...": a drive's own warning level (a slider and a number, 1-100 %),
// or "Use the common level" (the main window's warning slider), which is where it starts for a drive
// without a level of its own. While the common level is used, the slider and the number show it greyed.
class DriveLevelDialog : public QDialog {
  Q_OBJECT

 public:
  // driveName: the drive as the list names it ("D: (/boot)").
  DriveLevelDialog(const QString& driveName, std::optional<int> ownLevel, int commonLevel, QWidget* parent = nullptr);

  // The choice as the dialog stands: the drive's own level, or nothing for the common level.
  std::optional<int> ChosenLevel() const;

  Slider* LevelSlider() const { return slider_; }
  QSpinBox* LevelNumber() const { return number_; }
  CheckBox* UseCommonLevel() const { return useCommon_; }
  QDialogButtonBox* Buttons() const { return buttons_; }

 private:
  void ShowLevel(int level);
  void UseCommonLevelClick();

  Slider* slider_;
  QSpinBox* number_;
  CheckBox* useCommon_;
  QDialogButtonBox* buttons_;
  int commonLevel_;
  int ownLevel_;  // the level shown again when the common one is given up
};

// What the user chose in the dialog.
struct DriveLevelChoice {
  bool accepted = false;            // OK; false: cancelled, nothing to change
  std::optional<int> warningLevel;  // the drive's own level; nothing: the common level

  bool operator==(const DriveLevelChoice&) const = default;
};

// Opens the dialog modally over parent and tells what the user chose.
DriveLevelChoice AskDriveLevel(QWidget* parent, const QString& driveName, std::optional<int> ownLevel, int commonLevel);

// The details pane's line for a drive with a level of its own: "Warning level of this drive: 95 %".
QString OwnLevelPaneLine(int level);

}  // namespace quarvelin
