#pragma once

#include "ui/controls/form.h"
#include "ui/sysinfo/about_window.h"
#include "ui/sysinfo/system_information_window.h"

namespace quarvelin {

// Places the window centred over the main window by their outer sizes, neither coordinate below 0.
void CentreOverMainWindow(Form& window, const Form& mainWindow);

// SystemInformation1Click: RefreshSI first, then centred over the main window and shown modally.
// Returns when the window is closed.
void OpenSystemInformation(TForm3& window, const Form& mainWindow);

// AboutQuarvelin1Click: centred over the main window and shown modally.
void OpenAbout(TForm2& window, const Form& mainWindow);

}  // namespace quarvelin
