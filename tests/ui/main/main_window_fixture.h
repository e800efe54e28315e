#pragma once
// A main window on a scripted machine, for the window tests: the drive table is the test's own.
#include <gtest/gtest.h>

#include <memory>

#include "scripted_machine.h"
#include "ui/main/form1.h"
#include "ui_events.h"

namespace quarvelin::testing {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kGiB = 1024 * kMiB;

// Three drives of the usual kinds: C: fixed, D: fixed with a label, E: a network drive.
inline void AddUsualDrives(ScriptedDriveSystem& drives) {
  drives.Add({'C', kDriveFixed, kEntryFound, 40 * kGiB, 10 * kGiB, "SYSTEM", "ext4", 0x1234ABCD});
  drives.Add({'D', kDriveFixed, kEntryFound, 100 * kGiB, 75 * kGiB, "", "vfat", 0x0A0B0C0D});
  drives.Add({'E', kDriveRemote, kEntryFound, 2 * kGiB, 1 * kGiB, "share", "nfs4", 0x11112222});
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddUsualDrives(scripted.drives);
    form = std::make_unique<TForm1>(scripted.services);
    // As the user meets it: with what its first paint has it make (menus' drive entries, pictures).
    form->CompleteCreation();
    // The slide timer is stopped in working state; the refresh timer is left to the test's passes.
    form->Timer1->Stop();
    form->Timer_Refresh->Stop();
  }

  TForm1& Form1() { return *form; }
  ReportList& Drives() { return *form->ListView1; }
  ReportList& Totals() { return *form->ListView2; }
  QString Row(int row) const {
    const ReportList& list = *form->ListView1;
    return list.Caption(row) + '|' + list.SubItem(row, 0) + '|' + list.SubItem(row, 1);
  }
  void ClickRow(ReportList& list, int row) {
    MouseClick(list.viewport(), list.visualItemRect(list.topLevelItem(row)).center());
  }
  void ShowWindow() {
    form->show();
    ASSERT_TRUE(WaitForExposed(*form));
  }

  ScriptedMachine scripted;
  std::unique_ptr<TForm1> form;
};

}  // namespace quarvelin::testing
