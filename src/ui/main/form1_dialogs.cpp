// Opening the System Information and About windows.
#include "ui/main/form1.h"

namespace quarvelin {

void TForm1::AttachWindows(TForm2& about, TForm3& systemInformation) {
  form2_ = &about;
  form3_ = &systemInformation;
}

// Fills the System Information window from FixedTotals and the system. (Not built yet.)
void TForm1::RefreshSI() {}

// Opens the System Information window. (Not built yet.)
void TForm1::SystemInformation1Click(QObject*) {}

// Opens the About window. (Not built yet.)
void TForm1::AboutQuarvelin1Click(QObject*) {}

}  // namespace quarvelin
