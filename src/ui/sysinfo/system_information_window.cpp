/*
 * Builds the System Information window in code and keeps its figures fresh while it is shown. The
 * constructor creates the controls, connects the handlers and then writes the fixed texts. The
 * window works out no figures itself: the timer's tick calls the refreshSI hook, and the code
 * behind that hook writes into the public lists, bars and labels. Showing the window starts the
 * timer and closing it stops the timer, so refreshing follows the window's visibility.
 */
#include "ui/sysinfo/system_information_window.h"

#include <QHeaderView>
#include <utility>

#include "ui/controls/connect_handler.h"
#include "ui/controls/control_font.h"
#include "ui/controls/handler_guard.h"
#include "ui/program_icon.h"
#include "ui/sysinfo/program_identity.h"
#include "ui/sysinfo/sysinfo_pictures.h"

namespace quarvelin {
namespace {

const QColor kBackground(234, 213, 229);  // 15062506 in the 0x00BBGGRR form
// The interval the timer is created with; FormShow replaces it when there is a refreshPeriod hook.
constexpr int kDesignInterval = 3333;

// Passes the parent as the last constructor argument, so a control made this way has to take its
// parent last. The parent owns the control, which is why the window can hold plain pointers and
// delete none of them.
template <typename Control, typename... Args>
Control* Make(const char* name, QWidget* parent, Args&&... args) {
  auto* control = new Control(std::forward<Args>(args)..., parent);
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

// Callers that ask for autoSize pass a width of 0; the fixed labels pass their real width.
Label* MakeLabel(const char* name, QWidget* parent, const QString& text, QRect place, bool autoSize, const QFont& font,
                 Qt::Alignment alignment = Qt::AlignLeft) {
  auto* label = Make<Label>(name, parent, text);
  label->setFont(font);
  label->Place(place.left(), place.top(), place.width(), place.height(), autoSize, alignment);
  return label;
}

Picture* MakePicture(const char* name, QWidget* parent, QRect place, const QPixmap& picture) {
  auto* image = Make<Picture>(name, parent);
  image->setGeometry(place);
  image->SetPicture(picture);
  return image;
}

// The three bars share their left edge and size and differ only in top. Their tops are 16 pixels
// apart and each bar is 13 high, which leaves gaps of 3.
Gauge* MakeGauge(const char* name, QWidget* parent, int top) {
  auto* gauge = Make<Gauge>(name, parent);
  gauge->setGeometry(136, top, 177, 13);
  return gauge;
}

// A report list of descriptions and values, headers hidden, with grid lines; the value column
// takes the rest of the width. Separator rows have neither description nor value.
ReportList* MakeInfoList(const char* name, QWidget* parent, QRect place, int descriptionWidth,
                         const QStringList& descriptions) {
  auto* list = Make<ReportList>(name, parent);
  list->setGeometry(place);
  // The two widths add up to the list's width: 245 with a description column of 105 leaves 140 for
  // the values.
  list->SetColumns({{QString(), descriptionWidth}, {QString(), place.width() - descriptionWidth}});
  list->header()->setStretchLastSection(true);
  list->SetHeadersVisible(false);
  list->SetGridLines(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette colours = list->palette();
  colours.setColor(QPalette::Base, Qt::white);
  list->setPalette(colours);
  for (const QString& description : descriptions) {
    const int row = list->AddRow(description);
    // "Unknown" stands in each value cell until the first refresh overwrites it. An empty
    // description marks a separator row, which gets no value.
    if (!description.isEmpty()) list->SetSubItem(row, 0, QStringLiteral("Unknown"));
  }
  return list;
}

}  // namespace

// The order matters: ConnectHandlers uses Button1 and Timer1, and FormCreate writes to the
// heading's labels and logo, so the controls have to exist before either runs.
TForm3::TForm3(SystemInformationHooks hooks, QWidget* parent)
    : Form(FormBorder::kToolWindow, parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("Form3"));
  SetCaption(QStringLiteral("System Information"));
  setWindowIcon(ProgramIcon());
  SetEscapeCloses(true);
  SetClientSize(471, 286);
  SetBackground(kBackground);
  setFont(ControlFont(11, false));
  CreateHeading();
  CreateGauges();
  CreateLists();
  Timer1 = Make<Timer>("Timer1", this, kDesignInterval, false);
  // Qt's default tab order follows creation, which would put ListView1 before Button1. These calls
  // make the order Button1, ListView1, ListView2.
  setTabOrder(Button1, ListView1);
  setTabOrder(ListView1, ListView2);
  ConnectHandlers();
  RunHandler([this] { FormCreate(); });
}

void TForm3::CreateHeading() {
  QWidget* client = Client();
  const QFont bold = ControlFont(11, true);
  // Both labels start empty; FormCreate fills them at the end of construction.
  Label1 = MakeLabel("Label1", client, QString(), {50, 25, 0, 13}, true, bold);
  Label2 = MakeLabel("Label2", client, QString(), {50, 9, 127, 13}, false, bold);
  Image1 = MakePicture("Image1", client, {8, 8, 32, 32}, LogoPicture());
  Image1->setAccessibleName(QStringLiteral("Quarvelin logo"));
  Bevel1 = Make<Bevel>("Bevel1", client, Bevel::Shape::kTopLine);
  Bevel1->setGeometry(0, 48, 472, 2);
}

void TForm3::CreateGauges() {
  QWidget* client = Client();
  const QFont bold = ControlFont(11, true);
  Gauge1 = MakeGauge("Gauge1", client, 237);
  Gauge2 = MakeGauge("Gauge2", client, 253);
  Gauge3 = MakeGauge("Gauge3", client, 269);
  Label3 = MakeLabel("Label3", client, QStringLiteral("Disk Utilization:"), {8, 237, 0, 13}, true, bold);
  Label4 = MakeLabel("Label4", client, QStringLiteral("RAM Usage:"), {8, 253, 0, 13}, true, bold);
  Label5 = MakeLabel("Label5", client, QStringLiteral("Swap File Usage:"), {8, 269, 0, 13}, true, bold);
  // Empty until RefreshSI writes the system's name. The fixed width of 148 is what the name is
  // shortened to fit.
  Label6 = MakeLabel("Label6", client, QString(), {318, 258, 148, 19}, false, ControlFont(13, true), Qt::AlignHCenter);
  Label7 = MakeLabel("Label7", client, QStringLiteral("Powered by:"), {334, 242, 124, 13}, false,
                     ControlFont(11, false), Qt::AlignHCenter);
  Bevel2 = Make<Bevel>("Bevel2", client, Bevel::Shape::kTopLine);
  Bevel2->setGeometry(318, 257, 148, 1);
  // Each picture box has the size of its pixmap, 16 x 16 here and 16 x 13 for the swap file, so
  // the stretching in Picture leaves the pixels unscaled.
  Image2 = MakePicture("Image2", client, {110, 234, 16, 16}, HardDiskPicture());
  Image3 = MakePicture("Image3", client, {110, 250, 16, 16}, MemoryChipPicture());
  Image4 = MakePicture("Image4", client, {110, 268, 16, 13}, SwapFilePicture());
  // Screen readers name each bar and picture by the caption beside it.
  for (auto [gauge, caption] : {std::pair{Gauge1, Label3}, std::pair{Gauge2, Label4}, std::pair{Gauge3, Label5}}) {
    gauge->setAccessibleName(caption->text().chopped(1));  // without the colon
  }
  Image2->setAccessibleName(QStringLiteral("Hard disk"));
  Image3->setAccessibleName(QStringLiteral("Memory chip"));
  Image4->setAccessibleName(QStringLiteral("Swap file"));
}

void TForm3::CreateLists() {
  QWidget* client = Client();
  // The position of each description is its row number in WriteSystemAndDisks. The empty strings
  // fall on rows 2, 4 and 7, as in kLeftSeparatorRows, so adding or moving a row means changing
  // all three places.
  ListView1 = MakeInfoList(
      "ListView1", client, {2, 54, 245, 176}, 105,
      {QStringLiteral("Operating System:"), QStringLiteral("OS Version:"), QString(), QStringLiteral("Screen Size:"),
       QString(), QStringLiteral("Computer Name:"), QStringLiteral("User Name:"), QString(),
       QStringLiteral("Total Disk Space:"), QStringLiteral("Total Disk Used:"), QStringLiteral("Total Disk Free:"),
       QStringLiteral("Disk Utilization:")});
  Button1 = Make<PushButton>("Button1", client, QStringLiteral("Close"));
  Button1->setFont(ControlFont(11, true));
  Button1->setGeometry(393, 12, 67, 24);
  Button1->SetHint(QStringLiteral("Close System Information Window"));
  // As the dialog's default button it is also pressed by Enter.
  Button1->setDefault(true);
  // Starts at x 247, where the left list ends (2 + 245). Its order is tied in the same way to
  // WriteMemory and kRightSeparatorRows, with separators on rows 4 and 9.
  ListView2 = MakeInfoList(
      "ListView2", client, {247, 54, 222, 176}, 130,
      {QStringLiteral("Total RAM Space:"), QStringLiteral("Total RAM Used:"), QStringLiteral("Total RAM Free:"),
       QStringLiteral("Physical Memory Usage:"), QString(), QStringLiteral("Total Swap Space:"),
       QStringLiteral("Total Swap Used:"), QStringLiteral("Total Swap Free:"), QStringLiteral("Swap File Usage:"),
       QString(), QStringLiteral("User Space:"), QStringLiteral("Free User Space:")});
  ListView1->setAccessibleName(QStringLiteral("System and disks"));
  ListView2->setAccessibleName(QStringLiteral("Memory"));
}

void TForm3::ConnectHandlers() {
  // Button1 closes the window with the result OK.
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  ConnectHandler(this, &Form::Shown, this, &TForm3::FormShow);
  ConnectHandler(this, &Form::Closed, this, &TForm3::FormClose);
  ConnectHandler(Timer1, &Timer::Tick, this, &TForm3::Timer1Timer);
}

void TForm3::RunRefreshSI() {
  // Calling an empty std::function throws, so a window made without this hook simply does not
  // refresh.
  if (hooks_.refreshSI) hooks_.refreshSI();
}

void TForm3::FormCreate() {
  Label2->SetText(kProgramTitle);
  Label1->SetText(kBuildLine);
  Image1->SetHint(LogoHint());
}

// Does not refresh by itself: OpenSystemInformation fills the window before showing it, and the
// timer takes over from there. The period is read again at each showing, so a change made while
// the window was hidden takes effect here.
void TForm3::FormShow(QObject*) {
  Timer1->Start();
  if (hooks_.refreshPeriod) Timer1->SetInterval(hooks_.refreshPeriod());
}

// The window is hidden on closing, not destroyed, so without this the timer would go on refreshing
// figures nobody sees.
void TForm3::FormClose(QObject*) { Timer1->Stop(); }

void TForm3::Timer1Timer(QObject*) { RunRefreshSI(); }

}  // namespace quarvelin
