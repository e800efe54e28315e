/*
 * Runs the dialog that picks a drive's warning level. Slider and number both report to ShowLevel,
 * which brings the other into line, and the check box reports to UseCommonLevelClick, which
 * switches between the common level and the drive's own. ownLevel_ keeps the drive's own level
 * while the common one is shown. AskDriveLevel opens the dialog and returns the result.
 */
#include "ui/drive_level/drive_level_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "settings/setting_declarations.h"
#include "ui/controls/check_box.h"
#include "ui/controls/slider.h"

namespace quarvelin {
namespace {

using settings::kDriveWarningLevel;

Slider* MakeLevelSlider(QWidget* parent) {
  auto* slider = new Slider(parent);
  slider->setObjectName("LevelSlider");
  // The number field takes the same limits; with different ones, a level held by one control could
  // be clamped by the other.
  slider->SetRange(kDriveWarningLevel.minimum, kDriveWarningLevel.maximum, kDriveWarningLevel.tick);
  slider->SetKeySteps(kDriveWarningLevel.step, kDriveWarningLevel.page);
  slider->setAccessibleName("Warning level");
  return slider;
}

QSpinBox* MakeLevelNumber(QWidget* parent) {
  auto* number = new QSpinBox(parent);
  number->setObjectName("LevelNumber");
  number->setRange(kDriveWarningLevel.minimum, kDriveWarningLevel.maximum);
  number->setSuffix(" %");
  number->setAccessibleName("Warning level in percent");
  return number;
}

}  // namespace

DriveLevelDialog::DriveLevelDialog(const QString& driveName, std::optional<int> ownLevel, int commonLevel,
                                   QWidget* parent)
    : QDialog(parent),
      slider_(MakeLevelSlider(this)),
      number_(MakeLevelNumber(this)),
      useCommon_(new CheckBox("Use the common level", this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      commonLevel_(kDriveWarningLevel.Clamp(commonLevel)),
      ownLevel_(kDriveWarningLevel.Clamp(ownLevel.value_or(commonLevel))) {
  setObjectName("DriveLevelDialog");
  setWindowTitle("Warning Level for This Drive");
  useCommon_->setObjectName("UseCommonLevel");
  auto* heading = new QLabel(driveName, this);
  auto* levels = new QGridLayout;
  levels->addWidget(slider_, 0, 0);
  levels->addWidget(number_, 0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(levels);
  layout->addWidget(useCommon_);
  layout->addWidget(buttons_);

  connect(slider_, &Slider::Change, this, [this] { ShowLevel(slider_->Position()); });
  connect(number_, &QSpinBox::valueChanged, this, [this](int level) { ShowLevel(level); });
  connect(useCommon_, &CheckBox::Click, this, &DriveLevelDialog::UseCommonLevelClick);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Has to come before the box is set: with the box ticked, UseCommonLevelClick saves the position
  // of the still enabled slider as the own level, and would otherwise save the slider's starting
  // value.
  ShowLevel(ownLevel_);
  useCommon_->SetChecked(!ownLevel.has_value());
  UseCommonLevelClick();
}

// Slider and number follow each other; each change of one sets the other once.
void DriveLevelDialog::ShowLevel(int level) {
  if (slider_->Position() != level) slider_->SetPosition(level);
  // Setting the number calls this method again through its signal; both controls then hold the
  // level, so the exchange ends there.
  if (number_->value() != level) number_->setValue(level);
}

void DriveLevelDialog::UseCommonLevelClick() {
  const bool common = useCommon_->Checked();
  // With own level 70 and common level 90, ticking the box saves 70 and shows 90, and unticking
  // shows 70 again. The enabled test keeps a repeated call from saving the 90.
  if (common && slider_->isEnabled()) ownLevel_ = slider_->Position();
  slider_->setEnabled(!common);
  number_->setEnabled(!common);
  ShowLevel(common ? commonLevel_ : ownLevel_);
}

std::optional<int> DriveLevelDialog::ChosenLevel() const {
  if (useCommon_->Checked()) return std::nullopt;
  return slider_->Position();
}

DriveLevelChoice AskDriveLevel(QWidget* parent, const QString& driveName, std::optional<int> ownLevel,
                               int commonLevel) {
  DriveLevelDialog dialog(driveName, ownLevel, commonLevel, parent);
  // A cancelled dialog also leaves warningLevel empty, which after OK means the common level, so
  // callers must look at accepted first.
  if (dialog.exec() != QDialog::Accepted) return {};
  return {true, dialog.ChosenLevel()};
}

QString OwnLevelPaneLine(int level) { return QString("Warning level of this drive: %1 %").arg(level); }

}  // namespace quarvelin
