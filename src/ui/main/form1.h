#pragma once

#include <QIcon>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive.h"
#include "drives/fill_alerts.h"
#include "drives/fixed_totals.h"
#include "drives/full_drive_alerts.h"
#include "platform/machine.h"
#include "settings/drive_preferences.h"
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

class HistoryLink;
class TForm2;
class TForm3;

// The main window: the drive list with its TOTAL row, the buttons and sliders, the details pane
// and the main menu. Its parts live in files by concern: form1_layout.cpp (the controls),
// form1_refresh.cpp (the drive list refresh), form1_panel.cpp (the details panel),
// form1_pane.cpp (details slide, fades, closing), form1_commands.cpp (settings commands),
// form1_startup.cpp (creation), form1_dialogs.cpp (About and System Information),
// form1_settings.cpp (the settings file's view of the window), form1_full_drives.cpp (telling the
// desktop when a drive fills up), form1_notification_actions.cpp (what the notifications' actions do).
// Controls carry their designer names as members and as Qt object names.
class TForm1 : public Form, public SettingsTarget {
  Q_OBJECT

 public:
  explicit TForm1(Machine& machine);

  static constexpr int kClientWidth = 346;
  static constexpr int kClosedClientHeight = 168;  // details pane closed
  static constexpr int kOpenClientHeight = 304;    // details pane open
  static constexpr int kFadeIntervalMs = 1;        // Timer2 and Timer3 tick as often as they can

  ProgramFlags& Flags() { return flags_; }
  // The user's choices for single drives, as the next Save writes them.
  DrivePreferences& Preferences() { return drivePreferences_; }
  const FixedTotals& Totals() const { return fixedTotals_; }
  // The running system's name, set once during creation.
  const std::string& WindowsName() const { return windowsName_; }

  // The About and System Information windows, created after this one.
  void AttachWindows(TForm2& about, TForm3& systemInformation);
  // Makes what the first paint does not show, once: the menus' drive entries and pictures, the
  // drive list's menu, then what WhenCreationCompletes was given (the other windows). It runs by
  // itself just after the first paint; a caller that needs these parts sooner calls it.
  void CompleteCreation();
  void WhenCreationCompletes(std::function<void()> work);
  // Writes the System Information window's figures.
  void RefreshSI();

  // One pass over the drives: the drive list, FixedTotals, the TOTAL row and the details panel.
  void RefreshData();
  void FillDrivePanel(const QString& headingBase, int typeCode, std::string_view fileSystem,
                      std::string_view serialNumber, std::int64_t totalKB, std::int64_t freeKB, int warningLevel,
                      int filesUsedPercent = -1);
  void FillTotalsPanel();
  // The drive of the selected row as the latest refresh found it; nullptr when no drive row is
  // selected (the TOTAL row, or none).
  const Drive* SelectedDrive() const;
  const std::vector<Drive>& Drives() const { return drives_; }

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
  void WhatFillsClick();
  void DriveHistoryClick();
  void DriveLevelClick();
  void HideDriveClick();
  // Hands a sample of every listed drive to the history; the forecasts follow when it has stored it.
  void RecordHistorySample();
  // Asks the history for the forecasts it holds, once the window is first shown.
  void AskStartForecasts();
  // Takes what the history has answered: its notices, and the forecasts of the latest sample.
  void TakeHistoryNews();
  // The drive entries of the menus made available for the selected drive (made first where they
  // are not yet).
  void EnableDriveEntries();
  // The user chose an action on a notification about a drive: what fills it, or its folder. Does
  // nothing for a drive no longer listed or that cannot be opened now.
  void NotificationActionChosen(const ChosenAction& chosen);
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
  bool PlaceKnown() override;
  int WindowTop() override;
  int WindowLeft() override;
  void SetWindowTop(int top) override;
  void SetWindowLeft(int left) override;
  int OuterWidth() override;
  int OuterHeight() override;
  int TitleBarHeight() override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  void CentreOnFirstShow() override;

  // Controls on the window, in creation order.
  Label* Label12;              // "Refresh (ms)", above TrackBar1
  Label* Label13;              // "Warning Level", above TrackBar2
  Slider* TrackBar2;           // the warning level, 20..100 %: the gauge turns red from here on
  Slider* TrackBar1;           // the refresh period, 1000..10000 ms (RefreshSpeed)
  ReportList* ListView1;       // the drive list: one row per drive, with size and free space
  PushButton* Button_Close;    // "&Close": closes the window (fading out where chosen)
  PushButton* Button_Details;  // "&Details >>": opens or closes the details pane
  QGroupBox* GroupBox1;        // the details pane " Disk Information "
  CheckBox* CheckBox1;         // "On Top": holds the stay-on-top state
  ReportList* ListView2;       // the TOTAL row: all fixed drives together, with a hint
  PushButton* Save_Button;     // "Save": writes the settings file
  // Inside GroupBox1, in creation order.
  Bevel* Bevel2;   // the box around the heading Label11
  Label* Label1;   // "Total Space:"
  Label* Label2;   // "Used Space:"
  Label* Label3;   // "Free Space:"
  Label* Label4;   // "Utilization:"
  Label* Label5;   // total size in bytes
  Label* Label6;   // used size in bytes
  Label* Label7;   // free size in bytes
  Label* Label8;   // total size in MB (or KB)
  Label* Label9;   // used size in MB (or KB)
  Label* Label10;  // free size in MB (or KB)
  Gauge* Gauge1;   // the share in use; red from the warning level on
  Label* Label11;  // the heading: drive and label with its kind, or "ALL FIXED DRIVES"
  Label* Label14;  // "Type:"
  Label* Label15;  // the file system
  Label* Label16;  // "Serial Number:"
  Label* Label17;  // the volume serial, XXXX-XXXX
  Bevel* Bevel1;   // the line above Type and Serial Number
  // In the pane's title row, right of the title: the drive's forecast or its own warning level.
  Label* DriveNote;
  // Main menu.
  QMenuBar* MainMenu1;            // the menu bar above the client area
  QMenu* File1;                   // "&File"
  MenuEntry* SystemInformation1;  // opens the System Information window
  MenuEntry* WhatFills1;          // what fills the selected drive
  MenuEntry* DriveHistory1;       // the selected drive's history
  QAction* N2;                    // separator
  MenuEntry* Exit1;               // closes the window, as Button_Close
  QMenu* Options1;                // "&Settings"
  MenuEntry* AlwaysOnTop1;        // toggles CheckBox1, the stay-on-top state
  MenuEntry* ShowDetails1;        // opens or closes the details pane, as Button_Details
  MenuEntry* Abenabled1;          // the Alpha Blend entry: fading in and out on or off
  MenuEntry* SmoothMovement1;     // the pane slides (on) or jumps (off)
  MenuEntry* ShowHidden1;         // drives the user hid are listed again, greyed
  QAction* N1;                    // separator
  MenuEntry* SaveSettings;        // writes the settings file, as Save_Button
  QMenu* CDControl1;              // "CD Control"
  MenuEntry* Open1;               // opens the CD tray
  MenuEntry* Close2;              // closes the CD tray
  QMenu* About1;                  // "&About"
  MenuEntry* AboutQuarvelin1;     // opens the About window
  // The drive list's context menu, for the selected drive; made by CompleteCreation.
  QMenu* DriveMenu = nullptr;
  MenuEntry* OpenDrive1 = nullptr;     // its folder in the file manager, as a double click
  MenuEntry* WhatFills2 = nullptr;     // what fills it
  MenuEntry* DriveHistory2 = nullptr;  // its history
  MenuEntry* DriveLevel1 = nullptr;    // its own warning level
  MenuEntry* HideDrive1 = nullptr;     // hides it, or shows a hidden one again
  // Timers.
  Timer* Timer_Refresh;  // the drive list refresh, every TrackBar1 milliseconds
  Timer* Timer1;         // slides the details pane, one step per tick
  Timer* Timer2;         // fades the window out before it closes
  Timer* Timer3;         // fades the window in after start-up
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
  bool RowsFollowDrives() const;
  void RebuildRows();
  void SettleSelection();
  void RefreshRow(int row, const Drive& drive);
  void RefreshTotalsRow();
  void ReportMeasuringFailure();
  QMargins WindowFrame();
  void TellFullDrives();
  void TellAboutDrive(DesktopNotification notice, const Drive* drive);
  void HoldNotice(DesktopNotification notice);
  void ListenToNotificationActions();
  void BringToFront();
  const Drive* ListedDrive(std::string_view identity) const;
  void OpenWhatFills(const Drive& drive);
  void OpenDriveFolder(const Drive& drive);
  void ListenForDriveMenu();
  void CreateDriveMenu();
  void ShowMenuPictures();
  // The link to the history, made at its first use; nullptr where the machine keeps no history.
  HistoryLink* History();
  void ShowDriveMenu(const QPoint& at);
  void ShowDriveMenuAtSelection();
  void LeaveOutHiddenDrives();
  void ShowDriveNotes(const Drive& drive);
  void ShowPaneNote(const QString& note);
  // The drive's forecast where it says when the drive will be full; empty otherwise.
  std::string_view FillingForecastOf(const Drive& drive) const;
  int LevelOf(const Drive& drive) const;
  bool HiddenByUser(const Drive& drive) const;
  void ShowPaneTexts(bool open);
  void ShowRefreshHint();
  void ShowWarningHint();
  void ApplyWindowsEdition();
  void ShowDesktopLimits();
  std::string SettingsPath();

  Machine& machine_;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  ProgramFlags flags_;
  FixedTotals fixedTotals_;
  std::string windowsName_;
  bool centreOnFirstShow_ = false;
  bool shownBefore_ = false;
  bool creationCompleted_ = false;
  std::vector<std::function<void()>> completions_;  // what CompleteCreation runs after its own parts
  std::vector<DesktopNotification> heldNotices_;    // told before CompleteCreation, sent by it
  // The stored On Top choice where the desktop cannot keep windows on top: kept for the next save,
  // never shown or applied.
  bool keptOnTop_ = false;
  // The drives of the latest refresh, one per row of ListView1 in the same order, and the identity
  // of the drive each row was made for.
  std::vector<Drive> drives_;
  std::vector<std::string> rowIdentities_;
  // Which drives the user has been told are full.
  FullDriveAlerts fullDriveAlerts_;
  std::vector<int> driveLevels_;  // each listed drive's warning level, in the order of drives_
  // The user's choices for single drives (own warning level, hidden), kept in the settings file.
  DrivePreferences drivePreferences_;
  bool showHidden_ = false;
  // Once a minute: a sample of every drive into the history, and the forecasts it gives.
  Timer* historyTimer_ = nullptr;
  HistoryLink* madeHistoryLink_ = nullptr;  // the answers of machine_.history, once History() made it
  // The drives of the sample handed over last, as they were then, and its ticket.
  struct SampledDrive {
    DriveSpace space;
    std::string identity;
    std::string caption;
    std::int64_t freeKb = 0;
  };
  std::vector<SampledDrive> sampledDrives_;
  std::vector<DriveSpace> SampledSpaces();  // fills sampledDrives_
  std::uint64_t sampleTicket_ = 0;
  std::vector<FillForecast> sampleForecasts_;
  // A drive's forecast as the pane and the row's reading give it.
  struct ForecastNote {
    bool filling = false;  // it says when the drive will be full
    std::string text;
  };
  std::map<std::string, ForecastNote, std::less<>> forecasts_;  // by drive identity
  std::uint64_t forecastsMade_ = 0;                             // how often forecasts_ was made anew
  bool anyFilling_ = false;                                     // some forecast says when a drive is full
  // What the pane's notes were last made from, so that an unchanged drive makes them not again.
  struct NotesSource {
    std::optional<int> ownLevel;
    const ForecastNote* forecast = nullptr;
    std::uint64_t forecastsMade = 0;
    std::int64_t files = -1;  // the drive's files (inodes) in all and free; -1 where not counted
    std::int64_t filesFree = -1;
    int warningLevel = 0;
    bool operator==(const NotesSource&) const = default;
  };
  std::optional<NotesSource> notesShown_;  // none: the pane shows no drive's notes
  FillAlerts fillAlerts_;
  // The drives could not be measured at all, and the user has been told.
  bool measuringFailureShown_ = false;
};

// Runs one refresh with the refresh timer stopped; the timer then counts a full period afresh.
void RefreshNow(TForm1& form);

// Gives the window the style, the check mark of AlwaysOnTop1 and the caption of the On Top state
// that CheckBox1 holds.
void ApplyStayOnTop(TForm1& form);

}  // namespace quarvelin
