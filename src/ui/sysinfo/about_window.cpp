/*
 * Builds the About window, a fixed layout of logo, two heading lines, a Close button and a text
 * box. The constructor sets up the window first, then has CreateHeading and CreateMemo make the
 * controls, and lastly runs FormCreate, which fills in the heading texts and the logo's hint. That
 * order matters, because each step uses pointers set by the one before.
 */
#include "ui/sysinfo/about_window.h"

#include <utility>

#include "ui/controls/control_font.h"
#include "ui/controls/handler_guard.h"
#include "ui/program_icon.h"
#include "ui/sysinfo/program_identity.h"
#include "ui/sysinfo/sysinfo_pictures.h"

namespace quarvelin {
namespace {

// In that form blue is the high byte: 15062506 is 0xE5D5EA, so blue 0xE5 = 229, green 0xD5 = 213,
// red 0xEA = 234.
const QColor kBackground(234, 213, 229);  // 15062506 in the 0x00BBGGRR form

// The parent goes last, after the control's own arguments, so a Control needs a constructor in
// that order. The Qt parent owns the result and deletes it; callers must not.
template <typename Control, typename... Args>
Control* Make(const char* name, QWidget* parent, Args&&... args) {
  auto* control = new Control(std::forward<Args>(args)..., parent);
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

}  // namespace

QStringList AboutLines() {
  return {QString(),
          QString(),
          QString(),
          QStringLiteral("Tested on"),
          QStringLiteral("Microsoft(R) Windows(R) 95 / 98,"),
          QStringLiteral("Microsoft(R) Windows(R) Millenium Edition,"),
          QStringLiteral("Microsoft(R) Windows(R) NT / 2000 / XP"),
          QString(),
          QStringLiteral("Reports: the Quarvelin project's issue tracker"),
          QString(),
          QStringLiteral("Quarvelin, native on Linux and Qt."),
          QStringLiteral("Provided as is, without any warranty.")};
}

TForm2::TForm2(QWidget* parent) : Form(FormBorder::kToolWindow, parent) {
  setObjectName(QStringLiteral("Form2"));
  SetCaption(QStringLiteral("About"));
  setWindowIcon(ProgramIcon());
  SetEscapeCloses(true);
  SetClientSize(274, 238);
  SetBackground(kBackground);
  setFont(ControlFont(11, false));
  CreateHeading();
  CreateMemo();
  // Both controls must exist by now, so this follows the two Create calls.
  setTabOrder(Button1, Memo1);
  // Button1 closes the window with the result OK.
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  RunHandler([this] { FormCreate(); });
}

void TForm2::CreateHeading() {
  QWidget* client = Client();
  const QFont bold = ControlFont(11, true);
  Image1 = Make<Picture>("Image1", client);
  Image1->setGeometry(8, 8, 32, 32);
  Image1->SetPicture(LogoPicture());
  Image1->setAccessibleName(QStringLiteral("Quarvelin logo"));
  Bevel1 = Make<Bevel>("Bevel1", client, Bevel::Shape::kTopLine);
  // Starts one pixel left of the 274-wide client area and ends one past it, so the line shows no
  // ends.
  Bevel1->setGeometry(-1, 46, 276, 2);
  Label1 = Make<Label>("Label1", client, QString());
  Label1->setFont(bold);
  Label1->Place(48, 9, 137, 13, false, Qt::AlignLeft);
  Label2 = Make<Label>("Label2", client, QString());
  Label2->setFont(bold);
  Label2->Place(48, 25, 137, 13, false, Qt::AlignLeft);
  Button1 = Make<PushButton>("Button1", client, QStringLiteral("Close"));
  Button1->setFont(bold);
  Button1->setGeometry(196, 12, 67, 24);
  Button1->SetHint(QStringLiteral("Close About Window"));
  Button1->setDefault(true);
}

void TForm2::CreateMemo() {
  Memo1 = Make<Memo>("Memo1", Client());
  // Leaves a 2-pixel margin: 2 + 270 = 272 of 274 across, 54 + 182 = 236 of 238 down.
  Memo1->setGeometry(2, 54, 270, 182);
  Memo1->setFont(ControlFont(11, false));
  QPalette colours = Memo1->palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  Memo1->setPalette(colours);
  Memo1->SetLines(AboutLines());
  Memo1->setAccessibleName(QStringLiteral("About Quarvelin"));
}

void TForm2::FormCreate() {
  Label1->SetText(kProgramTitle);
  Label2->SetText(kBuildLine);
  Image1->SetHint(LogoHint());
}

}  // namespace quarvelin
