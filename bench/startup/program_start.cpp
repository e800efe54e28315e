// The program's own start-up (as its main does it) up to the first paint of the main window's
// drive list with its rows filled.
#include <QApplication>

#include "app/application.h"
#include "desktop/linux_machine.h"
#include "first_paint.h"
#include "linux/quit_signals_linux.h"
#include "ui/controls/report_list.h"
#include "ui/main/form1.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  quarvelin::LinuxQuitSignals quitSignals;
  quarvelin::LinuxMachine machine(&quitSignals);
  quarvelin::Application application(machine.Services());
  application.Initialize();
  application.CreateForms();
  application.EndOnRequests(quitSignals);
  auto* list = application.Form1()->ListView1;
  const quarvelin::bench::FirstPaint firstPaint(list->viewport(), [list] { return list->RowCount() > 0; });
  return application.Run();
}
