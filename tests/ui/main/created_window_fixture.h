#pragma once
// A main window created by the test after it has set the machine: the settings file, the screen and
// whether the system offers fading. Timer ticks are driven by calling the handlers (one call, one tick).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "main_window_fixture.h"
#include "scripted_machine.h"
#include "ui/main/form1.h"
#include "ui/sysinfo/windows_naming.h"
#include "ui_events.h"

namespace quarvelin::testing {

// The settings file beside the scripted executable /opt/quarvelin/quarvelin.
inline const std::string kIniPath = "/opt/quarvelin/quarvelin.ini";

class CreatedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { AddUsualDrives(scripted.drives); }

  // Keys of section "Options", one "Key=value" a line.
  void StoreSettings(const std::string& lines) { scripted.files.files[kIniPath] = "[Options]\n" + lines; }
  // A system on which fading may be offered (Windows XP by its registry).
  void AllowFading() { scripted.registry.Set(std::string(kNtVersionKey), std::string(kNtVersionValue), "5.1"); }

  TForm1& Create() {
    form = std::make_unique<TForm1>(scripted.services);
    return *form;
  }
  TForm1& Form1() { return *form; }

  // Shows the window without running the event loop, so that no real timer ticks in between.
  void Show() { form->show(); }

  // Runs the fade-in to its end.
  void CompleteFadeIn() {
    for (int tick = 0; tick < 26; ++tick) form->Timer3Timer(form->Timer3);
  }

  ScriptedMachine scripted;
  std::unique_ptr<TForm1> form;
};

}  // namespace quarvelin::testing
