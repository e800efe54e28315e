#pragma once

#include "ui/controls/bevel.h"
#include "ui/controls/form.h"
#include "ui/controls/label.h"
#include "ui/controls/push_button.h"
#include "ui/sysinfo/memo.h"
#include "ui/sysinfo/picture.h"

namespace quarvelin {

// The About window: name, version, build date and a short fixed text. Created hidden at start-up,
// shown modally and hidden again, never destroyed before exit.
class TForm2 : public Form {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  Picture* Image1;
  Bevel* Bevel1;
  Label* Label1;
  Label* Label2;
  PushButton* Button1;
  Memo* Memo1;

 private:
  void CreateHeading();
  void CreateMemo();
  void FormCreate();
};

// The memo's twelve lines, as designed.
QStringList AboutLines();

}  // namespace quarvelin
