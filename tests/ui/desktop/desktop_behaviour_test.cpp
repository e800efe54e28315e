// The program among the desktop's other programs: its icon on every window, Esc closing its
// dialogs, its error box titled like the program, and a drive's folder opened by a double click.
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <string>

#include "../sysinfo/modal_helpers.h"
#include "desktop_fixture.h"
#include "ui/controls/application_title.h"
#include "ui/controls/handler_guard.h"

namespace quarvelin::testing {
namespace {

// Runs the real windows on a scripted machine and checks them from outside. Each test calls
// Start() first, then sends mouse or key events or calls a window's handler, and reads the outcome
// from widget state or from scripted.fileManager.opened, which gathers the opened folders in
// order. Drive settings made before Start() are in the first listing; later ones need
// RefreshData(). The list tests also need ShowMainWindowOpen(), so that the rows are laid out
// before a click position is taken from them.
class DesktopBehaviourTest : public DesktopTest {
 protected:
  // Searches the process's memory map for a library under an "imageformats" folder, where Qt keeps
  // its image plug-ins. If the map cannot be opened, the loop does not run and the answer is
  // false.
  static bool ImagePlugInLoaded() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
      if (line.find("/imageformats/") != std::string::npos) return true;
    return false;
  }

  // The row must exist, since its rectangle gives the click position in viewport coordinates.
  // After the ordinary click, the double-click event stands in for the second press, as Qt
  // delivers it, and the release follows with no button held.
  void DoubleClickRow(ReportList& list, int row) {
    const QPoint at = list.visualItemRect(list.topLevelItem(row)).center();
    MouseClick(list.viewport(), at);
    SendMouse(list.viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    SendMouse(list.viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
  }
};

TEST_F(DesktopBehaviourTest, TheApplicationAndEachWindowCarryTheIconWithTransparencyInEverySize) {
  Start();
  for (const QIcon& icon :
       {QApplication::windowIcon(), Form1().windowIcon(), Form2().windowIcon(), Form3().windowIcon()}) {
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
      // availableSizes() lists the sizes the icon really holds. The pixmap alone would not show a
      // missing one: without a 24 picture, the 32 one would be scaled down to 24.
      EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
      const QImage picture = icon.pixmap(size).toImage();
      EXPECT_EQ(picture.size(), QSize(size, size));
      EXPECT_TRUE(picture.hasAlphaChannel()) << size;
      // An alpha channel may still be opaque throughout, so one corner pixel is checked as well.
      EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "a transparent corner at " << size;
    }
  }
}

// Sizes between the pictures come from the next larger one scaled down; none is scaled up; every
// mode gives a picture of the size asked for.
TEST_F(DesktopBehaviourTest, TheIconFitsSizesBetweenAndBeyondItsPictures) {
  Start();
  const QIcon icon = QApplication::windowIcon();
  // 20 is made from the 22 picture and 100 from the 128 one; 512 stops at the largest, 256. The
  // pictures are square, so 40x20 is limited by its shorter side and gives 20x20.
  const struct {
    QSize asked;
    QSize given;
  } cases[] = {{{20, 20}, {20, 20}}, {{100, 100}, {100, 100}}, {{512, 512}, {256, 256}}, {{40, 20}, {20, 20}}};
  for (const auto& c : cases) {
    EXPECT_EQ(icon.actualSize(c.asked), c.given) << c.asked.width() << "x" << c.asked.height();
    EXPECT_EQ(icon.pixmap(c.asked).size(), c.given) << c.asked.width() << "x" << c.asked.height();
  }
  for (const QIcon::Mode mode : {QIcon::Disabled, QIcon::Active, QIcon::Selected})
    EXPECT_EQ(icon.pixmap(QSize(32, 32), mode).size(), QSize(32, 32)) << mode;
}

// The desktop's style stays in charge, and building the windows loads no image plug-in: the menu
// bar's overflow button gets the style's own picture only when it is drawn.
TEST_F(DesktopBehaviourTest, TheDesktopsStyleDrawsAndNoImagePlugInIsLoadedAtStartUp) {
  if (ImagePlugInLoaded()) GTEST_SKIP() << "an earlier test in this process loaded an image plug-in";
  // Read before Start(), after which the application's style is expected to be a proxy around this
  // one.
  const QString desktopStyle = QApplication::style()->name();
  Start();
  EXPECT_FALSE(ImagePlugInLoaded());

  const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->baseStyle()->name(), desktopStyle);
  const auto* overflow = Form1().findChild<QMenuBar*>()->findChild<QToolButton*>();
  ASSERT_NE(overflow, nullptr);
  // QIcon has no equality operator, so both icons are rendered at 16 and their pixels compared.
  // This comes after the plug-in check because rendering may itself load a plug-in.
  const QIcon stylesOwn = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  EXPECT_EQ(overflow->icon().pixmap(16).toImage(), stylesOwn.pixmap(16).toImage());
}

TEST_F(DesktopBehaviourTest, EscClosesSystemInformationAndAboutAsCancel) {
  Start();
  Form1().show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  for (Form* dialog : std::vector<Form*>{&Form3(), &Form2()}) {
    // Arranged before the handler is called, because the dialog's modal loop holds the handler
    // until the dialog closes.
    WhenModalLoopRuns(*dialog, [dialog] {
      // With no focused child the key goes to the dialog itself; otherwise an Esc the child leaves
      // unhandled travels up to it.
      QWidget* focused = dialog->focusWidget() ? dialog->focusWidget() : dialog;
      KeyClick(focused, Qt::Key_Escape);
    });
    if (dialog == &Form3()) {
      Form1().SystemInformation1Click(Form1().SystemInformation1);
      EXPECT_FALSE(Form3().Timer1->Enabled()) << "closing stops the window's timer";
    } else {
      Form1().AboutQuarvelin1Click(Form1().AboutQuarvelin1);
    }
    EXPECT_FALSE(dialog->isVisible()) << dialog->objectName().toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
  }
  EXPECT_TRUE(Form1().isVisible()) << "Esc in a dialog leaves the main window open";
}

TEST_F(DesktopBehaviourTest, TheErrorBoxIsTitledWithTheApplicationsTitle) {
  Start();
  ASSERT_EQ(ApplicationTitle(), QStringLiteral("Quarvelin XP 2.32"));
  QString title;
  QString text;
  // Fires inside the message box's own event loop, while RunHandler is still waiting. The box must
  // be accepted here for RunHandler to return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    box->accept();
  });
  QTimer::singleShot(5000, [] {
    if (QWidget* left = QApplication::activeModalWidget()) left->close();  // never hangs
  });
  RunHandler([] { throw std::runtime_error("The settings file cannot be written."); });
  EXPECT_EQ(title, QStringLiteral("Quarvelin XP 2.32"));
  EXPECT_EQ(text, QStringLiteral("The settings file cannot be written."));
}

TEST_F(DesktopBehaviourTest, ADoubleClickOpensTheDrivesMountPointInTheFileManager) {
  Start();
  ShowMainWindowOpen();
  DoubleClickRow(*Form1().ListView1, 1);
  // Comparing the whole list also shows that the two clicks opened the folder once, not twice.
  ASSERT_EQ(scripted.fileManager.opened, std::vector<std::string>{"/srv/data"});
  EXPECT_TRUE(Form1().ListView1->Selected(1));
  DoubleClickRow(*Form1().ListView1, 0);
  EXPECT_EQ(scripted.fileManager.opened, (std::vector<std::string>{"/srv/data", "/"}));
  EXPECT_TRUE(Form1().isVisible());
}

TEST_F(DesktopBehaviourTest, AnUnreachableDriveOrOneWhoseFolderIsGoneIsNotOpened) {
  scripted.drives.Drive('E').reachCode = kBadNetPath;
  scripted.drives.Drive('D').type = kDriveNoRootDir;
  Start();
  ShowMainWindowOpen();
  // Makes sure row 2 is E:, so that an empty result below cannot come from clicking some other
  // drive.
  ASSERT_EQ(Form1().ListView1->Caption(2).left(2), QStringLiteral("E:"));
  DoubleClickRow(*Form1().ListView1, 2);
  DoubleClickRow(*Form1().ListView1, 1);
  EXPECT_TRUE(scripted.fileManager.opened.empty());

  // Reachable again: the next refresh lets it open.
  scripted.drives.Drive('E').reachCode = kEntryFound;
  // The window goes by what its last refresh found, so the changed reach code counts only from
  // here on.
  Form1().RefreshData();
  DoubleClickRow(*Form1().ListView1, 2);
  EXPECT_EQ(scripted.fileManager.opened, std::vector<std::string>{"/net/share"});
}

TEST_F(DesktopBehaviourTest, AnUnreachableDriveOfUnknownKindIsNotOpenedEither) {
  // Its record's type code is "-0": the "-" alone says that it cannot be reached.
  scripted.drives.Drive('E').reachCode = kBadNetPath;
  // As an integer, -0 equals 0, so a check for a value below zero would let this drive through.
  scripted.drives.Drive('E').type = kDriveUnknown;
  Start();
  ShowMainWindowOpen();
  ASSERT_EQ(Form1().ListView1->Caption(2).left(2), QStringLiteral("E:"));
  DoubleClickRow(*Form1().ListView1, 2);
  EXPECT_TRUE(scripted.fileManager.opened.empty());
}

TEST_F(DesktopBehaviourTest, EnterInTheDriveListStillPressesCloseAndOpensNothing) {
  Start();
  ShowMainWindowOpen();
  Form1().ListView1->setFocus();
  SignalCount closeClicks(Form1().Button_Close, &QPushButton::clicked);
  KeyClick(Form1().ListView1, Qt::Key_Return);
  EXPECT_EQ(closeClicks.count(), 1);
  // Qt's item views can treat Enter as activating the row, so opening folders on activation
  // instead of on a double click would fail here.
  EXPECT_TRUE(scripted.fileManager.opened.empty());
}

}  // namespace
}  // namespace quarvelin::testing
