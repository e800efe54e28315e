// The program's three windows on a scripted machine (two drives, no mount table, no probe helper)
// up to the same first paint as the program: what the windows cost at start-up apart from the
// machine and its survey.
#include <QApplication>
#include <cstdint>

#include "app/application.h"
#include "first_paint.h"
#include "scripted_machine.h"
#include "ui/controls/report_list.h"
#include "ui/main/form1.h"

int main(int argc, char** argv) {
  constexpr std::int64_t kGiB = std::int64_t{1} << 30;
  QApplication qt(argc, argv);
  quarvelin::testing::ScriptedMachine machine;
  machine.drives.Add({'C', quarvelin::kDriveFixed, quarvelin::kEntryFound, 100 * kGiB, 25 * kGiB, "", "ext4"});
  machine.drives.Add({'D', quarvelin::kDriveFixed, quarvelin::kEntryFound, 500 * kGiB, 300 * kGiB, "DATA", "ext4"});
  quarvelin::Application application(machine.services);
  application.Initialize();
  application.CreateForms();
  auto* list = application.Form1()->ListView1;
  const quarvelin::bench::FirstPaint firstPaint(list->viewport(), [list] { return list->RowCount() > 0; });
  return application.Run();
}
