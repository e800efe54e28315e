#pragma once
// The program's three windows as start-up makes them, on a scripted machine, created while the
// desktop runs a dark colour scheme (as Adwaita-Dark or a dark Fusion palette sets it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <memory>

#include "../main/main_window_fixture.h"
#include "app/application.h"
#include "scripted_machine.h"
#include "ui/main/form1.h"
#include "ui/sysinfo/about_window.h"
#include "ui/sysinfo/system_information_window.h"
#include "ui_events.h"

namespace quarvelin::testing {

inline QPalette DarkDesktopPalette() {
  QPalette dark(QColor(238, 238, 236), QColor(53, 53, 53), QColor(90, 90, 90), QColor(25, 25, 25), QColor(40, 40, 40),
                QColor(238, 238, 236), Qt::white, QColor(36, 36, 36), QColor(48, 48, 48));
  dark.setColor(QPalette::Highlight, QColor(53, 132, 228));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::ToolTipBase, QColor(30, 30, 30));
  dark.setColor(QPalette::ToolTipText, QColor(238, 238, 236));
  return dark;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddUsualDrives(scripted.drives);
    scripted.drives.Drive('C').rootFolder = "/";
    scripted.drives.Drive('D').rootFolder = "/srv/data";
    scripted.drives.Drive('E').rootFolder = "/net/share";
    lightPalette_ = QApplication::palette();
    QApplication::setPalette(DarkDesktopPalette());
  }
  void TearDown() override {
    application.reset();
    QApplication::setPalette(lightPalette_);
  }

  // Start-up up to the message loop: the title, the icon and the three windows in order (the other
  // two made at once, as the main window's first paint would have them made).
  void Start() {
    application = std::make_unique<Application>(scripted.services);
    application->Initialize();
    application->CreateForms();
    Form1().CompleteCreation();
    Form1().Timer1->Stop();
    Form1().Timer_Refresh->Stop();
  }
  // The main window shown with its details pane open and one refresh done.
  void ShowMainWindowOpen() {
    Form1().Flags().detailsShown = true;
    Form1().SetClientHeight(TForm1::kOpenClientHeight);
    Form1().show();
    ASSERT_TRUE(WaitForExposed(Form1()));
    Form1().Timer_Refresh->Stop();
    Form1().RefreshData();
  }

  void ClickRow(ReportList& list, int row) {
    MouseClick(list.viewport(), list.visualItemRect(list.topLevelItem(row)).center());
  }

  TForm1& Form1() { return *application->Form1(); }
  TForm2& Form2() { return *application->Form2(); }
  TForm3& Form3() { return *application->Form3(); }

  ScriptedMachine scripted;
  std::unique_ptr<Application> application;

 private:
  QPalette lightPalette_;
};

}  // namespace quarvelin::testing
