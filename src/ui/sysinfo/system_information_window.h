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

  Label* Label1;
  Label* Label2;
  Picture* Image1;
  Bevel* Bevel1;
  Gauge* Gauge1;
  Gauge* Gauge2;
  Gauge* Gauge3;
  Label* Label3;
  Label* Label4;
  Label* Label5;
  Label* Label6;
  Label* Label7;
  Bevel* Bevel2;
  Picture* Image2;
  Picture* Image3;
  Picture* Image4;
  ReportList* ListView1;
  PushButton* Button1;
  ReportList* ListView2;
  Timer* Timer1;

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
