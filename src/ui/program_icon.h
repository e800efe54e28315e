#pragma once

#include <QIcon>

namespace quarvelin {

// The program's icon in every size it is drawn in (16 to 256 pixels, with transparency), for the
// application and each of its windows.
QIcon ProgramIcon();

}  // namespace quarvelin
