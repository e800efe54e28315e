#pragma once

#include <QString>

#include "base/program_version.h"

// The texts by which the program names itself in its windows.
namespace quarvelin {

inline const QString kProgramTitle = QStringLiteral("Quarvelin XP " QUARVELIN_VERSION);
inline const QString kBuildLine = QStringLiteral("Build on 2005.08.21.");
inline const QString kMakerNotice = QStringLiteral("A native Linux build by the Quarvelin project");

// The logo's hint: the title with its date, then the maker's notice on a second line.
inline QString LogoHint() {
  return QStringLiteral("Quarvelin XP " QUARVELIN_VERSION " (2005.08.21.)") + QStringLiteral("\r\n") + kMakerNotice;
}

}  // namespace quarvelin
