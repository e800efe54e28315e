#include <QApplication>

#include "app/application.h"
#include "platform/linux/linux_machine.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  quarvelin::LinuxMachine machine;
  quarvelin::Application application(machine.Services());
  application.Initialize();
  application.CreateForms();
  return application.Run();
}
