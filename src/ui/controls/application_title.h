#pragma once

#include <QString>

namespace quarvelin {

// The application's title: the name the task bar shows for the program. Start-up gives it
// "Quarvelin"; the main window's creation replaces it with its caption.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

}  // namespace quarvelin
