#include "ui/program_icon.h"

// The icon's pictures are compiled into a static library, so nothing would pull them into the
// program by itself; registering them here does. Qt's macro must run outside any namespace.
static void RegisterProgramPictures() { Q_INIT_RESOURCE(quarvelin); }

namespace quarvelin {

QIcon ProgramIcon() {
  static const bool registered = (RegisterProgramPictures(), true);
  (void)registered;
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/quarvelin-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace quarvelin
