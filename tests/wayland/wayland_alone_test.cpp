// The main window on a Wayland desktop without X11: what the desktop keeps to itself (the window's
// place, staying on top, translucency) is neither claimed nor saved over what the file holds.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>
#include <string>
#include <utility>

#include "desktop/window_system_linux.h"
#include "fake_file_manager.h"
#include "fake_media_command.h"
#include "memory_program_files.h"
#include "scripted_drive_system.h"
#include "scripted_registry.h"
#include "scripted_system_facts.h"
#include "ui/main/form1.h"
#include "ui_events.h"
#include "wayland_desktop.h"

namespace quarvelin::testing {
namespace {

const std::string kIniPath = "/opt/quarvelin/quarvelin.ini";

// A scripted machine shown through the real window system.
struct WaylandMachine {
  ScriptedDriveSystem drives;
  ScriptedRegistry registry;
  ScriptedVersionQuery version;
  ScriptedSystemFacts system;
  QtWindowSystem windows;
  FakeMediaCommand media;
  MemoryProgramFiles files;
  FakeFileManager fileManager;
  Machine services{drives, registry, version, system, windows, media, files, files, &fileManager};
};

class WaylandAloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const WaylandDesktop& desktop = SharedWaylandDesktop();
    if (!desktop.weston.Failure().empty()) GTEST_SKIP() << "no Wayland compositor: " << desktop.weston.Failure();
    ASSERT_TRUE(QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        << QGuiApplication::platformName().toStdString();
    machine.drives.Add({'C', kDriveFixed, kEntryFound, 40LL << 30, 10LL << 30, "SYSTEM", "ext4", 0x1234ABCD});
  }

  // Starts the window on the stored settings and shows it on the compositor.
  TForm1& StartWith(const std::string& stored) {
    machine.files.files[kIniPath] = stored;
    form = std::make_unique<TForm1>(machine.services);
    placeAtStart = {form->Left(), form->Top()};
    form->show();
    EXPECT_TRUE(WaitForExposed(*form));
    form->Timer_Refresh->Stop();
    return *form;
  }
  const std::string& Stored() { return machine.files.files[kIniPath]; }

  WaylandMachine machine;
  std::unique_ptr<TForm1> form;
  std::pair<int, int> placeAtStart;  // left and top once start-up is done, before the window is shown
};

TEST_F(WaylandAloneTest, SaveKeepsTheStoredPlaceOnTopAndAlphaBlendByteForByte) {
  const std::string stored =
      "[Options]\nWarning Level=90\nRefresh Speed=2000\nDetails=0\nSmooth Movement=1\nOn Top=1\nTop=120\n"
      "Left=150\nAlphaBlend=1\n";
  TForm1& window = StartWith(stored);
  EXPECT_NE(std::make_pair(150, 120), placeAtStart);  // the stored place is not applied

  window.TrackBar2->SetPosition(60);
  window.Save_Button->click();
  std::string expected = stored;
  expected.replace(expected.find("Warning Level=90"), 16, "Warning Level=60");
  EXPECT_EQ(expected, Stored());
}

TEST_F(WaylandAloneTest, SaveWritesNoPlaceIntoAFileWithoutOne) {
  TForm1& window = StartWith("[Options]\nDetails=1\n");
  window.SaveSettings->trigger();
  EXPECT_EQ("[Options]\nDetails=1\nWarning Level=90\nRefresh Speed=2000\nSmooth Movement=1\nOn Top=1\nAlphaBlend=0\n",
            Stored());
}

TEST_F(WaylandAloneTest, OnTopIsUnavailableAndNeverInTheCaption) {
  TForm1& window = StartWith("[Options]\nOn Top=1\nAlphaBlend=1\n");
  EXPECT_FALSE(window.CheckBox1->isEnabled());
  EXPECT_FALSE(window.CheckBox1->Checked());
  EXPECT_EQ("This desktop cannot keep windows on top", window.CheckBox1->toolTip().toStdString());
  EXPECT_FALSE(window.AlwaysOnTop1->isEnabled());
  EXPECT_FALSE(window.AlwaysOnTop1->Checked());
  EXPECT_EQ(window.CheckBox1->toolTip().toStdString(), window.AlwaysOnTop1->toolTip().toStdString());
  EXPECT_FALSE(window.Abenabled1->isEnabled());  // no translucency, so no fading either

  // A click on the greyed check box changes nothing.
  MouseClick(window.CheckBox1, window.CheckBox1->rect().center());
  EXPECT_FALSE(window.CheckBox1->Checked());
  EXPECT_EQ("Quarvelin XP 2.32", window.windowTitle().toStdString());
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(1.0, window.windowOpacity());  // shown at once, not faded in
}

// A notification's activation token: lent to Qt's Wayland platform (and to a program started
// meanwhile) for the activation only, so no program started later inherits it.
TEST_F(WaylandAloneTest, AnActivationTokenIsLentForTheActivationOnly) {
  TForm1& window = StartWith("[Options]\n");
  window.showMinimized();
  QByteArray during;
  machine.windows.ActivateWithToken("token-1", [&] {
    during = qgetenv("XDG_ACTIVATION_TOKEN");
    window.showNormal();
    window.raise();
    window.activateWindow();
  });
  EXPECT_EQ(during, QByteArray("token-1"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
  qputenv("XDG_ACTIVATION_TOKEN", "from-the-launcher");
  machine.windows.ActivateWithToken("token-2", [] {});
  EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("from-the-launcher")) << "the one before is put back";
  qunsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace
}  // namespace quarvelin::testing
