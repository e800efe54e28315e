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

  Picture* Image1;      // the logo, with the title and maker as its hint
  Bevel* Bevel1;        // the line under the heading
  Label* Label1;        // the program's title
  Label* Label2;        // the build line
  PushButton* Button1;  // "Close": closes the window
  Memo* Memo1;          // the fixed text (AboutLines)

 private:
  void CreateHeading();
  void CreateMemo();
  void FormCreate();
};

// The memo's twelve lines, as designed.
QStringList AboutLines();

}  // namespace quarvelin
