#include "ui/program_icon.h"

#include <QCoreApplication>

// The icon's pictures are compiled into a static library, so nothing would pull them into the
// program by itself; registering them here does. Qt's macro must run outside any namespace.
static void RegisterProgramPictures() { Q_INIT_RESOURCE(quarvelin); }

namespace quarvelin {
namespace {

// Each picture is decoded as it is added, so the icon is made once for the application and its
// windows, and let go with the application object.
QIcon& MadeIcon() {
  static QIcon icon;
  return icon;
}

void LetIconGo() { MadeIcon() = QIcon(); }

QIcon MakeProgramIcon() {
  static const bool registered = (RegisterProgramPictures(), true);
  (void)registered;
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/quarvelin-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon& icon = MadeIcon();
  if (icon.isNull()) {
    icon = MakeProgramIcon();
    if (QCoreApplication::instance()) qAddPostRoutine(LetIconGo);
  }
  return icon;
}

}  // namespace quarvelin
