// Opening the System Information and About windows, and filling the former.
#include "ui/main/form1.h"
#include "ui/sysinfo/open_windows.h"
#include "ui/sysinfo/refresh_si.h"

namespace quarvelin {

void TForm1::AttachWindows(TForm2& about, TForm3& systemInformation) {
  form2_ = &about;
  form3_ = &systemInformation;
}

// Fills the System Information window from FixedTotals as the latest refresh left them, WindowsName
// and the system. Before that window exists (during this window's creation) there is nothing to fill.
void TForm1::RefreshSI() {
  if (form3_ == nullptr) return;
  quarvelin::RefreshSI(*form3_, fixedTotals_, windowsName_, machine_);
}

void TForm1::SystemInformation1Click(QObject*) {
  CompleteCreation();
  if (form3_ != nullptr) OpenSystemInformation(*form3_, *this);
}

void TForm1::AboutQuarvelin1Click(QObject*) {
  CompleteCreation();
  if (form2_ != nullptr) OpenAbout(*form2_, *this);
}

}  // namespace quarvelin
