#pragma once

#include <QIcon>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drives/fixed_totals.h"
#include "platform/machine.h"
#include "settings/settings_target.h"
#include "ui/controls/bevel.h"
#include "ui/controls/check_box.h"
#include "ui/controls/form.h"
#include "ui/controls/gauge.h"
#include "ui/controls/label.h"
#include "ui/controls/menu_entry.h"
#include "ui/controls/push_button.h"
#include "ui/controls/report_list.h"
#include "ui/controls/slider.h"
#include "ui/controls/timer.h"
#include "ui/main/program_flags.h"

class QGroupBox;
class QMenu;
class QMenuBar;

namespace quarvelin {

class TForm2;
class TForm3;

// The main window: the drive list with its TOTAL row, the buttons and sliders, the details pane
// and the main menu. Its parts live in files by concern: form1_layout.cpp (the controls),
// form1_refresh.cpp (the drive list refresh), form1_panel.cpp (the details panel),
// form1_pane.cpp (details slide, fades, closing), form1_commands.cpp (settings commands),
// form1_startup.cpp (creation), form1_dialogs.cpp (About and System Information),
// form1_settings.cpp (the settings file's view of the window).
// Controls carry their designer names as members and as Qt object names.
class TForm1 : public Form, public SettingsTarget {
  Q_OBJECT

 public:
  explicit TForm1(Machine& machine);

  static constexpr int kClientWidth = 346;
  static constexpr int kClosedClientHeight = 168;  // details pane closed
  static constexpr int kOpenClientHeight = 304;    // details pane open

  ProgramFlags& Flags() { return flags_; }
  const FixedTotals& Totals() const { return fixedTotals_; }
  // The running system's name, set once during creation.
  const std::string& WindowsName() const { return windowsName_; }

  // The About and System Information windows, created after this one.
  void AttachWindows(TForm2& about, TForm3& systemInformation);
  // Writes the System Information window's figures.
  void RefreshSI();

  // One pass over the drives: the drive list, FixedTotals, the TOTAL row and the details panel.
  void RefreshData();
  void FillDrivePanel(const QString& headingBase, int typeCode, std::string_view fileSystem,
                      std::string_view serialNumber, std::int64_t totalKB, std::int64_t freeKB);
  void FillTotalsPanel();

  // Event handlers, named after the control and its event.
  void FormCreate(QObject* sender);
  void FormShow(QObject* sender);
  void FormKeyPress(QObject* sender, char& key);
  void Exit1Click(QObject* sender);
  void Button_DetailsClick(QObject* sender);
  void Timer1Timer(QObject* sender);
  void Timer2Timer(QObject* sender);
  void Timer3Timer(QObject* sender);
  void CheckBox1Click(QObject* sender);
  void AlwaysOnTop1Click(QObject* sender);
  void Abenabled1Click(QObject* sender);
  void SmoothMovement1Click(QObject* sender);
  void SaveSettingsClick(QObject* sender);
  void Save_ButtonClick(QObject* sender);
  void Open1Click(QObject* sender);
  void Close2Click(QObject* sender);
  void TrackBar1Change(QObject* sender);
  void TrackBar2Change(QObject* sender);
  void Timer_RefreshTimer(QObject* sender);
  void ListView1Click(QObject* sender);
  void ListView2Click(QObject* sender);
  void ListView1KeyUp(QObject* sender, int key);
  void ListView1DblClick(QObject* sender);
  void SystemInformation1Click(QObject* sender);
  void AboutQuarvelin1Click(QObject* sender);

  // The settings file's view of the window: sliders, flags, the On Top check mark and the place.
  int RefreshSpeed() override;
  void SetRefreshSpeed(int milliseconds) override;
  int WarningLevel() override;
  void SetWarningLevel(int percent) override;
  bool DetailsShown() override;
  void SetDetailsShown(bool shown) override;
  bool SmoothMovement() override;
  void SetSmoothMovement(bool on) override;
  bool OnTop() override;
  void SetOnTop(bool on) override;
  bool AlphaBlendOn() override;
  void SetAlphaBlendOn(bool on) override;
  int WindowTop() override;
  int WindowLeft() override;
  void SetWindowTop(int top) override;
  void SetWindowLeft(int left) override;
  int OuterWidth() override;
  int OuterHeight() override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  void CentreOnFirstShow() override;

  // Controls on the window, in creation order.
  Label* Label12;
  Label* Label13;
  Slider* TrackBar2;
  Slider* TrackBar1;
  ReportList* ListView1;
  PushButton* Button_Close;
  PushButton* Button_Details;
  QGroupBox* GroupBox1;
  CheckBox* CheckBox1;
  ReportList* ListView2;
  PushButton* Save_Button;
  // Inside GroupBox1, in creation order.
  Bevel* Bevel2;
  Label* Label1;
  Label* Label2;
  Label* Label3;
  Label* Label4;
  Label* Label5;
  Label* Label6;
  Label* Label7;
  Label* Label8;
  Label* Label9;
  Label* Label10;
  Gauge* Gauge1;
  Label* Label11;
  Label* Label14;
  Label* Label15;
  Label* Label16;
  Label* Label17;
  Bevel* Bevel1;
  // Main menu.
  QMenuBar* MainMenu1;
  QMenu* File1;
  MenuEntry* SystemInformation1;
  QAction* N2;
  MenuEntry* Exit1;
  QMenu* Options1;
  MenuEntry* AlwaysOnTop1;
  MenuEntry* ShowDetails1;
  MenuEntry* Abenabled1;
  MenuEntry* SmoothMovement1;
  QAction* N1;
  MenuEntry* SaveSettings;
  QMenu* CDControl1;
  MenuEntry* Open1;
  MenuEntry* Close2;
  QMenu* About1;
  MenuEntry* AboutQuarvelin1;
  // Timers.
  Timer* Timer_Refresh;
  Timer* Timer1;
  Timer* Timer2;
  Timer* Timer3;
  // Drive pictures by index: CD-ROM, fixed, network, removable, RAM disk.
  std::vector<QIcon> ImageList_Icons;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateWindowSettings();
  void CreateControls();
  void CreateDetailsPane();
  void CreateMainMenu();
  void CreateTimers();
  void SetTabOrder();
  void ConnectHandlers();
  void ConnectMenuHandlers();
  void RefreshRecord(int position, std::string_view record, bool rebuilding);
  void RefreshTotalsRow();
  void NoteOpenable(std::string_view drive, std::string_view typeCode);
  void ShowPaneTexts(bool open);
  void ShowRefreshHint();
  void ShowWarningHint();
  void ApplyWindowsEdition();
  std::string SettingsPath();

  Machine& machine_;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  ProgramFlags flags_;
  FixedTotals fixedTotals_;
  std::string windowsName_;
  bool centreOnFirstShow_ = false;
  bool shownBefore_ = false;
  // Drives the latest refresh found unreachable or without their folder, one bit per letter (bit 0 is A:).
  std::uint32_t unopenableDrives_ = 0;
};

// Runs one refresh with the refresh timer stopped; the timer then counts a full period afresh.
void RefreshNow(TForm1& form);

// Gives the window the style, the check mark of AlwaysOnTop1 and the caption of the On Top state
// that CheckBox1 holds.
void ApplyStayOnTop(TForm1& form);

}  // namespace quarvelin
