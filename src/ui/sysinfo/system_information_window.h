#pragma once

#include <functional>

#include "ui/controls/bevel.h"
#include "ui/controls/form.h"
#include "ui/controls/gauge.h"
#include "ui/controls/label.h"
#include "ui/controls/push_button.h"
#include "ui/controls/report_list.h"
#include "ui/controls/timer.h"
#include "ui/sysinfo/picture.h"

namespace quarvelin {

// What the System Information window needs of the main window.
struct SystemInformationHooks {
  std::function<void()> refreshSI;     // the main window's RefreshSI
  std::function<int()> refreshPeriod;  // the refresh slider's position, in milliseconds
};

// Rows of the two lists that are empty separators and never written.
inline constexpr int kLeftSeparatorRows[] = {2, 4, 7};
inline constexpr int kRightSeparatorRows[] = {4, 9};

// The System Information window: two lists of twelve rows, three percentage bars and the edition's
// name, refreshed by the main window's RefreshSI while it is shown. Created hidden at start-up,
// shown modally and hidden again, never destroyed before exit.
class TForm3 : public Form {
  Q_OBJECT

 public:
  explicit TForm3(SystemInformationHooks hooks, QWidget* parent = nullptr);

  // Runs the main window's RefreshSI.
  void RunRefreshSI();

  Label* Label1;          // the build line
  Label* Label2;          // the program's title
  Picture* Image1;        // the logo, with the title and maker as its hint
  Bevel* Bevel1;          // the line under the heading
  Gauge* Gauge1;          // disk utilization of all fixed drives
  Gauge* Gauge2;          // physical memory in use
  Gauge* Gauge3;          // swap in use
  Label* Label3;          // "Disk Utilization:"
  Label* Label4;          // "RAM Usage:"
  Label* Label5;          // "Swap File Usage:"
  Label* Label6;          // the operating system's name
  Label* Label7;          // "Powered by:", above Label6
  Bevel* Bevel2;          // the line between Label7 and Label6
  Picture* Image2;        // hard disk picture, beside Gauge1
  Picture* Image3;        // memory module picture, beside Gauge2
  Picture* Image4;        // swap file picture, beside Gauge3
  ReportList* ListView1;  // system, screen, names and disk totals
  PushButton* Button1;    // "Close": closes the window
  ReportList* ListView2;  // physical memory, swap and user address space
  Timer* Timer1;          // refreshes the figures every refresh period while the window is shown

 private:
  void CreateHeading();
  void CreateGauges();
  void CreateLists();
  void ConnectHandlers();

  void FormCreate();
  void FormShow(QObject* sender);
  void FormClose(QObject* sender);
  void Timer1Timer(QObject* sender);

  SystemInformationHooks hooks_;
};

}  // namespace quarvelin
