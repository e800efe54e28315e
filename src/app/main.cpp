#include <QApplication>

#include "app/application.h"
#include "platform/linux/linux_machine.h"
#include "platform/linux/quit_signals_linux.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  quarvelin::LinuxQuitSignals quitSignals;
  quarvelin::LinuxMachine machine(&quitSignals);
  quarvelin::Application application(machine.Services());
  application.Initialize();
  application.CreateForms();
  application.EndOnRequests(quitSignals);
  return application.Run();
}
