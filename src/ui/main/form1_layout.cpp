// The main window's controls, menu and timers as designed, and the wiring of their events.
#include <QEvent>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <utility>

#include "settings/setting_declarations.h"
#include "ui/controls/after_first_paint.h"
#include "ui/controls/connect_handler.h"
#include "ui/controls/control_font.h"
#include "ui/history/history_link.h"
#include "ui/main/drive_pictures.h"
#include "ui/main/form1.h"
#include "ui/program_icon.h"

namespace quarvelin {
namespace {

// The stated number is 229 * 65536 + 213 * 256 + 234: blue in the high byte, red in the low one.
// The form's background and the details pane both take this colour, so the pane blends into the
// window.
const QColor kWindowColour(234, 213, 229);  // 15062506 in the 0x00BBGGRR form
const QColor kGaugeNavy(0, 0, 128);

// Hands back the same pointer with its own type, so a control can be made, named and stored in its
// field in one expression.
template <typename Control>
Control* Named(Control* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

Label* MakeLabel(QWidget* parent, const char* name, const char* text, QRect place, bool autoSize,
                 Qt::Alignment alignment = Qt::AlignLeft, const QFont& font = QFont()) {
  auto* label = Named(new Label(QString::fromLatin1(text), parent), name);
  // A default-constructed font stands for "none given": the label then keeps the font it inherits
  // from its parent, as most labels of the details pane do.
  if (font != QFont()) label->setFont(font);
  label->Place(place.x(), place.y(), place.width(), place.height(), autoSize, alignment);
  return label;
}

PushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect place, const char* hint) {
  auto* button = Named(new PushButton(QString::fromLatin1(caption), parent), name);
  button->setGeometry(place);
  button->setFont(ControlFont(11, false));
  button->SetHint(QString::fromLatin1(hint));
  return button;
}

// The limits, start position and key steps come from the setting's declaration. The position is
// set while no handler is connected yet, because the constructor runs ConnectHandlers later, so
// making a slider does not run its Change handler.
Slider* MakeSlider(QWidget* parent, const char* name, QRect place, const settings::SliderSetting& setting) {
  auto* slider = Named(new Slider(parent), name);
  slider->setGeometry(place);
  slider->SetRange(setting.minimum, setting.maximum, setting.tick);
  slider->SetPosition(setting.initial);
  slider->SetKeySteps(setting.step, setting.page);
  return slider;
}

// Both lists are made here and differ in the width of the drive column only. With 128 the columns
// take 128 + 71 + 69 = 268 of the list's 274 pixels, with 111 they take 251.
ReportList* MakeList(QWidget* parent, const char* name, QRect place, int driveColumnWidth,
                     const std::vector<QIcon>& images) {
  auto* list = Named(new ReportList(parent), name);
  list->setGeometry(place);
  list->setFont(ControlFont(11, false));
  list->SetColumns({{QStringLiteral("Drive"), driveColumnWidth, Qt::AlignLeft},
                    {QStringLiteral("Total Space"), 71, Qt::AlignRight},
                    {QStringLiteral("Free Space"), 69, Qt::AlignRight}});
  list->SetSmallImages(images);
  QPalette colours = list->palette();
  colours.setColor(QPalette::Base, Qt::white);
  list->setPalette(colours);
  return list;
}

// Shows the details pane only while the client area is taller than with the pane closed, so that
// assistive tools never reach a pane the user cannot see.
class PaneExposure : public QObject {
 public:
  // The pane is the QObject parent, so the filter goes when the pane does, and Qt then drops it
  // from the client by itself. The pane's state is settled here once, without waiting for a first
  // resize.
  PaneExposure(QWidget& client, QWidget& pane, int closedHeight)
      : QObject(&pane), pane_(pane), closedHeight_(closedHeight) {
    client.installEventFilter(this);
    Expose(client.height());
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The new height is taken from the event. Returning false below lets the client handle the
    // resize itself as usual.
    if (event->type() == QEvent::Resize) Expose(static_cast<QResizeEvent*>(event)->size().height());
    return false;
  }

 private:
  void Expose(int clientHeight) {
    const bool shown = clientHeight > closedHeight_;
    // Acts only when the state has to change: hidden and to be shown, or not hidden and to be
    // closed. isHidden gives the pane's own state, where isVisible would be false for as long as
    // the window itself is not on the screen. A height equal to closedHeight_ counts as closed.
    if (pane_.isHidden() == shown) pane_.setVisible(shown);
  }

  QWidget& pane_;
  int closedHeight_;
};

// The menu is the entry's parent and owns it. Entries are appended, so the order of the calls is
// the order in the menu.
MenuEntry* MakeEntry(QMenu* menu, const char* name, const char* caption) {
  auto* entry = Named(new MenuEntry(QString::fromLatin1(caption), menu), name);
  menu->addAction(entry);
  return entry;
}

MenuEntry* MakeCheckEntry(QMenu* menu, const char* name, const char* caption, bool checked) {
  MenuEntry* entry = MakeEntry(menu, name, caption);
  // Must come before SetChecked: an action that is not checkable does not report itself as
  // checked.
  entry->SetCheckable(true);
  entry->SetChecked(checked);
  return entry;
}

QAction* MakeSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(QString::fromLatin1(name));
  return separator;
}

QMenu* MakeMenu(QMenuBar* bar, const char* name, const char* caption) {
  auto* menu = Named(new QMenu(QString::fromLatin1(caption), bar), name);
  bar->addMenu(menu);
  return menu;
}

}  // namespace

// The order matters. The pictures come first because the lists take them; controls, menus and
// timers must exist before the tab order and the connections use their pointers. FormCreate runs
// after all wiring, so what it changes already reaches the handlers.
TForm1::TForm1(Machine& machine) : Form(FormBorder::kSingle), machine_(machine) {
  ImageList_Icons = DrivePictures();
  CreateWindowSettings();
  CreateMainMenu();
  CreateControls();
  CreateTimers();
  SetTabOrder();
  ConnectHandlers();
  ConnectMenuHandlers();
  ListenForDriveMenu();
  ListenToNotificationActions();
  RunHandler([this] { FormCreate(this); });
  // The rest of the creation waits for the first paint. EnableDriveEntries calls CompleteCreation
  // too, so a drive menu asked for earlier finds its entries made.
  new AfterFirstPaint(*this, [this] { CompleteCreation(); });  // owned by the window
}

void TForm1::CreateWindowSettings() {
  setObjectName(QStringLiteral("Form1"));
  setFont(ControlFont(11, true));
  SetBackground(kWindowColour);
  SetCaption(QStringLiteral("Quarvelin x.xx"));
  setWindowIcon(ProgramIcon());
  // High enough for the open details pane, which ends at 168 + 133 = 301.
  SetClientSize(345, 305);
  SetPlace(420, 340);
  // Full opacity is set before blending is turned on, so blending starts with an opaque window.
  SetAlphaBlendValue(255);
  SetAlphaBlend(true);
}

// Positions are in pixels of the client area. Labels 12 and 13 are made before the sliders because
// the sliders take their accessible names from the label texts.
void TForm1::CreateControls() {
  QWidget* client = Client();
  Label12 = MakeLabel(client, "Label12", "Refresh (ms)", {284, 93, 52, 11}, true, Qt::AlignLeft, ControlFont(9, false));
  Label13 =
      MakeLabel(client, "Label13", "Warning Level", {279, 129, 58, 11}, true, Qt::AlignLeft, ControlFont(9, false));
  TrackBar2 = MakeSlider(client, "TrackBar2", {275, 140, 71, 25}, settings::kWarningLevel);
  TrackBar1 = MakeSlider(client, "TrackBar1", {275, 104, 70, 25}, settings::kRefreshSpeed);
  // Screen readers name each control by its caption, or the caption beside it.
  TrackBar2->setAccessibleName(Label13->text());
  TrackBar1->setAccessibleName(Label12->text());
  ListView1 = MakeList(client, "ListView1", {2, 2, 274, 143}, 128, ImageList_Icons);
  ListView1->setAccessibleName(QStringLiteral("Drives"));
  Button_Close = MakeButton(client, "Button_Close", "&Close", {279, 20, 63, 21}, "Close Program");
  Button_Close->setDefault(true);
  Button_Details = MakeButton(client, "Button_Details", "&Details >>", {279, 69, 63, 21}, "Show Details");
  CreateDetailsPane();
  CheckBox1 = Named(new CheckBox(QStringLiteral("On Top"), client), "CheckBox1");
  CheckBox1->setGeometry(282, 3, 65, 14);
  CheckBox1->setFont(ControlFont(11, false));
  CheckBox1->setToolTip(QStringLiteral("Program Stay On Top"));
  // ListView1 ends at 2 + 143 = 145 and this list starts at 143, so the two overlap by 2 pixels.
  // Being made later, this one lies on top. It ends at 166, just above the details pane at 168.
  ListView2 = MakeList(client, "ListView2", {2, 143, 274, 23}, 111, ImageList_Icons);
  ListView2->SetHeadersVisible(false);
  ListView2->setFocusPolicy(Qt::ClickFocus);  // the Tab key passes it by
  ListView2->setAccessibleName(QStringLiteral("Total of all fixed drives"));
  // The list's single row. Its own text fills the Drive column, so sub-item 0 below is Total Space
  // and sub-item 1 is Free Space.
  ListView2->AddRow(QStringLiteral("     TOTAL"));
  ListView2->SetIconIndex(0, 1);
  ListView2->SetSubItem(0, 0, QStringLiteral("0 MB"));
  ListView2->SetSubItem(0, 1, QStringLiteral("0 MB"));
  Save_Button = MakeButton(client, "Save_Button", "Save", {279, 45, 63, 21}, "Save Settings");
}

// Everything in the pane is placed relative to the group box, not to the client area. The texts
// and the gauge value given here are only what shows before a drive's details are written over
// them.
void TForm1::CreateDetailsPane() {
  GroupBox1 = Named(new QGroupBox(QStringLiteral(" Disk Information "), Client()), "GroupBox1");
  GroupBox1->setGeometry(3, 168, 339, 133);
  GroupBox1->setFont(ControlFont(11, true));
  GroupBox1->setFocusPolicy(Qt::NoFocus);
  QPalette colours = GroupBox1->palette();
  colours.setColor(QPalette::Window, kWindowColour);
  GroupBox1->setPalette(colours);
  GroupBox1->setAutoFillBackground(true);
  // The title has a space on each side for the look of the frame; the name for screen readers goes
  // without them.
  GroupBox1->setAccessibleName(GroupBox1->title().trimmed());

  QWidget* pane = GroupBox1;
  Bevel2 = Named(new Bevel(Bevel::Shape::kBox, pane), "Bevel2");
  Bevel2->setGeometry(11, 16, 320, 17);
  Label1 = MakeLabel(pane, "Label1", "Total Space:", {12, 36, 69, 13}, true);
  Label2 = MakeLabel(pane, "Label2", "Used Space:", {12, 54, 68, 13}, true);
  Label3 = MakeLabel(pane, "Label3", "Free Space:", {12, 72, 65, 13}, true);
  Label4 = MakeLabel(pane, "Label4", "Utilization:", {12, 112, 60, 13}, true);
  // The value labels have a fixed width and are aligned right, so numbers of any length end in one
  // line: the bytes at 88 + 145 = 233, the megabytes at 250 + 74 = 324.
  Label5 = MakeLabel(pane, "Label5", "? ??? ??? ??? ??? bytes", {88, 36, 145, 13}, false, Qt::AlignRight);
  Label6 = MakeLabel(pane, "Label6", "? ??? ??? ??? ??? bytes", {88, 54, 145, 13}, false, Qt::AlignRight);
  Label7 = MakeLabel(pane, "Label7", "? ??? ??? ??? ??? bytes", {88, 72, 145, 13}, false, Qt::AlignRight);
  Label8 = MakeLabel(pane, "Label8", "? ??? ??? MB", {250, 36, 74, 13}, false, Qt::AlignRight);
  Label9 = MakeLabel(pane, "Label9", "? ??? ??? MB", {250, 54, 74, 13}, false, Qt::AlignRight);
  Label10 = MakeLabel(pane, "Label10", "? ??? ??? MB", {250, 72, 74, 13}, false, Qt::AlignRight);
  Gauge1 = Named(new Gauge(pane), "Gauge1");
  Gauge1->setGeometry(107, 112, 219, 13);
  Gauge1->SetColor(kGaugeNavy);
  Gauge1->SetValue(70);
  Gauge1->setAccessibleName(QStringLiteral("Utilization"));
  // Lies one pixel inside the left, top and right edges of Bevel2 (11 to 331 across, from 16
  // down), so its white background leaves the frame visible there.
  Label11 = MakeLabel(pane, "Label11", "C: [VOLUME]", {12, 17, 318, 14}, false, Qt::AlignHCenter);
  Label11->SetOwnBackground(Qt::white);
  Label14 = MakeLabel(pane, "Label14", "Type:", {12, 94, 31, 13}, true);
  Label15 = MakeLabel(pane, "Label15", "Unknown", {54, 94, 52, 13}, true);
  Label16 = MakeLabel(pane, "Label16", "Serial Number:", {152, 94, 82, 13}, true);
  // The text is split on purpose. Written as one literal it would hold two question marks followed
  // by a hyphen, a trigraph that compilers honouring trigraphs turn into a tilde. Adjacent
  // literals are joined only after trigraphs are replaced, so the label reads as intended.
  Label17 = MakeLabel(pane, "Label17",
                      "????"
                      "-"
                      "????",
                      {273, 94, 53, 13}, true, Qt::AlignRight);
  Bevel1 = Named(new Bevel(Bevel::Shape::kTopLine, pane), "Bevel1");
  Bevel1->setGeometry(9, 88, 320, 2);
  // The title row's room right of the title, above the frame's line; shown only with a note.
  DriveNote = MakeLabel(pane, "DriveNote", "", {120, 0, 210, 15}, false, Qt::AlignRight, ControlFont(11, false));
  DriveNote->hide();
  // Screen readers read each value with its caption: "Total Space:" "270 553 174 016 bytes, 258 019 MB".
  Label5->SetReadAs(Label1, Label8);
  Label6->SetReadAs(Label2, Label9);
  Label7->SetReadAs(Label3, Label10);
  // The megabyte values share the captions of the byte values in their rows, so Label8 is read
  // with "Total Space:" just as Label5 is. The pointers are copied here, so all these labels must
  // have been made above.
  const std::pair<Label*, Label*> valuesAndCaptions[] = {
      {Label8, Label1}, {Label9, Label2}, {Label10, Label3}, {Label15, Label14}, {Label17, Label16}};
  for (const auto& [value, caption] : valuesAndCaptions) value->SetReadAs(caption);
  // Decides at once from the client's present height; later resizes, such as the steps of
  // Timer1Timer, show or hide the pane as they cross the closed height.
  new PaneExposure(*Client(), *GroupBox1, kClosedClientHeight);  // owned by the pane
}

void TForm1::CreateMainMenu() {
  // Made without a parent and handed to the form by SetMainMenu once it is filled. Turning the
  // native menu bar off keeps it inside the window on desktops that would show it elsewhere.
  MainMenu1 = Named(new QMenuBar(), "MainMenu1");
  MainMenu1->setNativeMenuBar(false);
  MainMenu1->setAccessibleName(QStringLiteral("Menu"));

  // The drive entries come between System Information and N2, made by CreateDriveMenu.
  WhatFills1 = DriveHistory1 = nullptr;
  File1 = MakeMenu(MainMenu1, "File1", "&File");
  SystemInformation1 = MakeEntry(File1, "SystemInformation1", "&System Information");
  SystemInformation1->SetOpensModalWindow(true);
  // Kept in a field because CreateDriveMenu inserts its entries before it: they land after System
  // Information and above this line, with Exit below.
  N2 = MakeSeparator(File1, "N2");
  Exit1 = MakeEntry(File1, "Exit1", "&Exit");

  Options1 = MakeMenu(MainMenu1, "Options1", "&Settings");
  AlwaysOnTop1 = MakeCheckEntry(Options1, "AlwaysOnTop1", "&Always On Top", false);
  ShowDetails1 = MakeCheckEntry(Options1, "ShowDetails1", "Show &Details", false);
  Abenabled1 = MakeCheckEntry(Options1, "Abenabled1", "Alpha &Blend Enabled", false);
  SmoothMovement1 = MakeCheckEntry(Options1, "SmoothMovement1", "Smooth &Movement", true);
  // Its Click is connected in ListenForDriveMenu, not with the other entries in
  // ConnectMenuHandlers.
  ShowHidden1 = MakeCheckEntry(Options1, "ShowHidden1", "Show &Hidden Drives", false);
  N1 = MakeSeparator(Options1, "N1");
  SaveSettings = MakeEntry(Options1, "SaveSettings", "&Save Settings");

  CDControl1 = MakeMenu(MainMenu1, "CDControl1", "CD Control");
  Open1 = MakeEntry(CDControl1, "Open1", "&Open");
  Close2 = MakeEntry(CDControl1, "Close2", "&Close");

  About1 = MakeMenu(MainMenu1, "About1", "&About");
  AboutQuarvelin1 = MakeEntry(About1, "AboutQuarvelin1", "&About Quarvelin");
  AboutQuarvelin1->SetOpensModalWindow(true);

  SetMainMenu(MainMenu1);
}

// The entries' pictures show only in the open menus.
void TForm1::ShowMenuPictures() {
  const QIcon information = InformationSignPicture();
  SystemInformation1->setIcon(information);
  AboutQuarvelin1->setIcon(information);
  Exit1->setIcon(OpenDoorPicture());
}

// The second argument says whether the timer runs from the start. Timer1 does: it steps the client
// height toward the state in flags_.detailsShown and stops itself there. Timer2 waits for
// Exit1Click, which also replaces its 200 ms by kFadeIntervalMs.
void TForm1::CreateTimers() {
  Timer_Refresh = Named(new Timer(500, true, this), "Timer_Refresh");
  Timer1 = Named(new Timer(1, true, this), "Timer1");
  Timer2 = Named(new Timer(200, false, this), "Timer2");
  Timer3 = Named(new Timer(1, false, this), "Timer3");
  // The first sample is taken a minute after start-up, long after the first paint.
  historyTimer_ = Named(new Timer(60 * 1000, machine_.history != nullptr, this), "historyTimer");
  // On a machine without a history the timer is made but does not run, and RecordHistorySample
  // would return at once anyway.
  connect(historyTimer_, &Timer::Tick, this, [this] { RecordHistorySample(); });
}

// Makes the link on the first call and returns the same one afterwards. The result is null when
// the machine has no history, so callers must test it; TakeHistoryNews need not, since it is run
// by the link's own signal. Connecting inside the branch keeps it to one connection, so each
// signal is handled once.
HistoryLink* TForm1::History() {
  if (madeHistoryLink_ == nullptr && machine_.history != nullptr) {
    madeHistoryLink_ = new HistoryLink(*machine_.history, this);
    connect(madeHistoryLink_, &HistoryLink::Came, this, [this] { TakeHistoryNews(); });
  }
  return madeHistoryLink_;
}

void TForm1::SetTabOrder() {
  QWidget* const order[] = {ListView1, CheckBox1, Button_Close, Button_Details, TrackBar1, TrackBar2, Save_Button};
  // Each call links one neighbouring pair, hence the start at 1: seven controls make six links,
  // from ListView1 to Save_Button. The pairs must be set in this order to form one chain.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::ConnectHandlers() {
  connect(this, &Form::Shown, this, [this] { RunHandler([this] { FormShow(this); }); });
  // The character is passed by reference all the way, so FormKeyPress works on the sender's own
  // variable. The call must therefore stay direct; a queued one would outlive that variable.
  connect(this, &Form::KeyPress, this, [this](char& key) { RunHandler([&] { FormKeyPress(this, key); }); });
  ConnectHandler(TrackBar2, &Slider::Change, this, &TForm1::TrackBar2Change);
  ConnectHandler(TrackBar1, &Slider::Change, this, &TForm1::TrackBar1Change);
  ConnectHandler(ListView1, &ReportList::Click, this, &TForm1::ListView1Click);
  ConnectHandler(ListView1, &ReportList::DblClick, this, &TForm1::ListView1DblClick);
  // The signal carries only the key, so the lambda supplies the list as the sender the handler
  // expects.
  connect(ListView1, &ReportList::KeyUp, this,
          [this](int key) { RunHandler([&] { ListView1KeyUp(ListView1, key); }); });
  ConnectHandler(Button_Close, &QPushButton::clicked, this, &TForm1::Exit1Click);
  ConnectHandler(Button_Details, &QPushButton::clicked, this, &TForm1::Button_DetailsClick);
  ConnectHandler(CheckBox1, &CheckBox::Click, this, &TForm1::CheckBox1Click);
  ConnectHandler(ListView2, &ReportList::Click, this, &TForm1::ListView2Click);
  ConnectHandler(Save_Button, &QPushButton::clicked, this, &TForm1::Save_ButtonClick);
  ConnectHandler(Timer_Refresh, &Timer::Tick, this, &TForm1::Timer_RefreshTimer);
  ConnectHandler(Timer1, &Timer::Tick, this, &TForm1::Timer1Timer);
  ConnectHandler(Timer2, &Timer::Tick, this, &TForm1::Timer2Timer);
  ConnectHandler(Timer3, &Timer::Tick, this, &TForm1::Timer3Timer);
}

// Exit1 and Button_Close share Exit1Click, and ShowDetails1 and Button_Details share
// Button_DetailsClick. Both ways therefore toggle the same flags_.detailsShown, and the handler
// sets the check mark and the button's caption together.
void TForm1::ConnectMenuHandlers() {
  ConnectHandler(SystemInformation1, &MenuEntry::Click, this, &TForm1::SystemInformation1Click);
  ConnectHandler(Exit1, &MenuEntry::Click, this, &TForm1::Exit1Click);
  ConnectHandler(AlwaysOnTop1, &MenuEntry::Click, this, &TForm1::AlwaysOnTop1Click);
  ConnectHandler(ShowDetails1, &MenuEntry::Click, this, &TForm1::Button_DetailsClick);
  ConnectHandler(Abenabled1, &MenuEntry::Click, this, &TForm1::Abenabled1Click);
  ConnectHandler(SmoothMovement1, &MenuEntry::Click, this, &TForm1::SmoothMovement1Click);
  ConnectHandler(SaveSettings, &MenuEntry::Click, this, &TForm1::SaveSettingsClick);
  ConnectHandler(Open1, &MenuEntry::Click, this, &TForm1::Open1Click);
  ConnectHandler(Close2, &MenuEntry::Click, this, &TForm1::Close2Click);
  ConnectHandler(AboutQuarvelin1, &MenuEntry::Click, this, &TForm1::AboutQuarvelin1Click);
}

}  // namespace quarvelin
