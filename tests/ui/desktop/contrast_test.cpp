// On a dark desktop, and under any style a user forces, every text the windows show reads as well
// as on a light one: grabbed from the screen, each text contrasts at least 4.5:1 with what is
// behind it, and the main window looks the same under every style.
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QProcess>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../sysinfo/modal_helpers.h"
#include "desktop_fixture.h"
#include "ui/sysinfo/open_windows.h"

namespace quarvelin::testing {
namespace {

double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(QRgb colour) {
  return 0.2126 * Linear(qRed(colour)) + 0.7152 * Linear(qGreen(colour)) + 0.0722 * Linear(qBlue(colour));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text in `area` of a grabbed window: its background is the area's most common
// colour, its ink the pixel that stands out most from that. An area without text measures 1.
double TextContrast(const QImage& window, QRect area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) ++counts[window.pixel(x, y) | 0xFF000000u];
  }
  QRgb background = 0;
  int most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) std::tie(background, most) = std::pair{colour, count};
  }
  double best = 1.0;
  for (const auto& entry : counts) best = std::max(best, Contrast(entry.first, background));
  return best;
}

struct TextPlace {
  std::string what;
  QRect area;  // in the window's coordinates
};

QRect InWindow(const QWidget& widget, QRect area) {
  return QRect(widget.mapTo(widget.window(), area.topLeft()), area.size());
}

void ExpectReadable(QWidget& window, const std::vector<TextPlace>& places) {
  const QImage shot = window.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  for (const TextPlace& place : places) {
    const QRect area = place.area.intersected(shot.rect());
    ASSERT_FALSE(area.isEmpty()) << place.what << " " << place.area.x() << "," << place.area.y() << " "
                                 << place.area.width() << "x" << place.area.height() << " in " << shot.width() << "x"
                                 << shot.height();
    EXPECT_GE(TextContrast(shot, area), 4.5) << place.what << " at " << area.x() << "," << area.y();
  }
}

// Places of the texts of labels, buttons, a check box and lists.
TextPlace OfLabel(const QWidget& label, const char* what) { return {what, InWindow(label, label.rect())}; }

TextPlace OfButton(const QWidget& button, const char* what) {
  return {what, InWindow(button, button.rect().adjusted(4, 4, -4, -4))};
}

TextPlace OfCheckBoxText(const QCheckBox& box) {
  QStyleOptionButton option;
  option.initFrom(&box);
  option.text = box.text();
  const QRect text = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
  return {"check box caption", InWindow(box, text.intersected(box.rect()))};
}

TextPlace OfGroupTitle(const QGroupBox& group) {
  // The title sits at the top left, above where the frame's line begins.
  const QFontMetrics metrics(group.font());
  const QRect title(group.contentsRect().left(), 0, metrics.horizontalAdvance(group.title()), metrics.height());
  return {"group box title", InWindow(group, title)};
}

void AddListTexts(std::vector<TextPlace>& places, ReportList& list, const std::string& name, int rows) {
  if (!list.isHeaderHidden()) {
    QHeaderView& header = *list.header();
    for (int column = 0; column < list.columnCount(); ++column) {
      const QRect section(header.sectionViewportPosition(column) + 2, 1, header.sectionSize(column) - 5,
                          header.height() - 3);
      places.push_back({name + " header " + std::to_string(column), InWindow(header, section)});
    }
  }
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < list.columnCount(); ++column) {
      const QModelIndex cell = list.model()->index(row, column);
      if (list.model()->data(cell).toString().trimmed().isEmpty()) continue;
      QRect text = list.visualRect(cell).adjusted(1, 0, -1, -1);
      if (column == 0 && list.HasSmallImages()) text.setLeft(text.left() + 20);  // past the picture
      places.push_back({name + " row " + std::to_string(row) + " column " + std::to_string(column),
                        InWindow(*list.viewport(), text)});
    }
  }
}

// Every text of the main window with its details pane open.
std::vector<TextPlace> MainWindowTexts(TForm1& f) {
  std::vector<TextPlace> places;
  for (QAction* menu : f.MainMenu1->actions()) {
    places.push_back({"menu " + menu->text().toStdString(),
                      InWindow(*f.MainMenu1, f.MainMenu1->actionGeometry(menu).adjusted(2, 2, -2, -2))});
  }
  places.push_back(OfLabel(*f.Label12, "Label12"));
  places.push_back(OfLabel(*f.Label13, "Label13"));
  places.push_back(OfButton(*f.Button_Close, "Button_Close"));
  places.push_back(OfButton(*f.Button_Details, "Button_Details"));
  places.push_back(OfButton(*f.Save_Button, "Save_Button"));
  places.push_back(OfCheckBoxText(*f.CheckBox1));
  AddListTexts(places, *f.ListView1, "ListView1", f.ListView1->RowCount());  // row 0 selected
  AddListTexts(places, *f.ListView2, "ListView2", 1);
  places.push_back(OfGroupTitle(*f.GroupBox1));
  for (Label* label : {f.Label1, f.Label2, f.Label3, f.Label4, f.Label5, f.Label6, f.Label7, f.Label8, f.Label9,
                       f.Label10, f.Label11, f.Label14, f.Label15, f.Label16, f.Label17}) {
    EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
    places.push_back({label->objectName().toStdString(), InWindow(*label, label->rect())});
  }
  places.push_back({"Gauge1", InWindow(*f.Gauge1, f.Gauge1->rect().adjusted(1, 1, -1, -1))});
  if (!f.DriveNote->isHidden()) places.push_back(OfLabel(*f.DriveNote, "DriveNote"));
  return places;
}

class ContrastTest : public DesktopTest {
 protected:
  // The main window shown with its details pane open, its texts checked; its picture.
  QImage ShownMainWindow(const std::string& style) {
    Start();
    Form1().Preferences().SetOwnLevel({"", "/"}, 95);  // the pane's note shows C:'s own level
    ShowMainWindowOpen();
    EXPECT_FALSE(Form1().DriveNote->isHidden());
    SCOPED_TRACE(style + " style");
    ExpectReadable(Form1(), MainWindowTexts(Form1()));
    const QImage shot = Form1().grab().toImage();
    application.reset();
    return shot;
  }
};

TEST_F(ContrastTest, TheMeasureTellsUnreadableTextFromReadable) {
  QImage pink(20, 10, QImage::Format_RGB32);
  pink.fill(QColor(234, 213, 229));
  QImage pale = pink;
  for (int x = 4; x < 12; ++x) pale.setPixel(x, 5, QColor(238, 238, 236).rgb());  // a dark theme's text colour
  EXPECT_LT(TextContrast(pale, pale.rect()), 1.5);
  QImage black = pink;
  for (int x = 4; x < 12; ++x) black.setPixel(x, 5, qRgb(0, 0, 0));
  EXPECT_GT(TextContrast(black, black.rect()), 10.0);
  EXPECT_DOUBLE_EQ(TextContrast(pink, pink.rect()), 1.0) << "no text, no contrast";
}

TEST_F(ContrastTest, MainWindowTextsReadOnADarkDesktop) { ShownMainWindow("the desktop's"); }

// A style forced when the program starts (-style, QT_STYLE_OVERRIDE) is known to Qt only from its
// start, so each is tried in a run of this test program of its own, which saves its picture of the
// main window where kForcedStyleShot says. The desktop is dark in every run, so Fusion forced here
// is Fusion with a dark palette, as a dark forced style gives it.
constexpr char kForcedStyleShot[] = "QUARVELIN_FORCED_STYLE_SHOT";

TEST_F(ContrastTest, TheMainWindowLooksTheSameUnderAStyleForcedAtStart) {
  const QString shotPath = qEnvironmentVariable(kForcedStyleShot);
  if (!shotPath.isEmpty()) {  // the run under a forced style
    ASSERT_TRUE(ShownMainWindow(qEnvironmentVariable("QT_STYLE_OVERRIDE").toStdString()).save(shotPath, "PNG"));
    return;
  }
  const QImage unforced = ShownMainWindow("the desktop's").convertToFormat(QImage::Format_ARGB32);
  const QTemporaryDir folder;
  for (const QString& style : {QStringLiteral("Windows"), QStringLiteral("Fusion")}) {
    const QString shot = folder.filePath(style + QStringLiteral(".png"));
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_STYLE_OVERRIDE"), style);
    environment.insert(QString::fromLatin1(kForcedStyleShot), shot);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2")
                   .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
    ASSERT_TRUE(run.waitForFinished(120000)) << style.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << style.toStdString();
    const QImage forced(shot, "PNG");
    ASSERT_FALSE(forced.isNull()) << style.toStdString();
    EXPECT_EQ(forced.convertToFormat(QImage::Format_ARGB32), unforced) << style.toStdString();
  }
}

TEST_F(ContrastTest, TheSelectedTotalRowAndTheGreyedCaptionsReadToo) {
  Start();
  ShowMainWindowOpen();
  ClickRow(*Form1().ListView2, 0);
  ASSERT_TRUE(Form1().ListView2->Selected(0));
  std::vector<TextPlace> places;
  AddListTexts(places, *Form1().ListView2, "ListView2 selected", 1);
  AddListTexts(places, *Form1().ListView1, "ListView1 without selection", Form1().ListView1->RowCount());
  ASSERT_FALSE(Form1().Label14->isEnabled());
  places.push_back(OfLabel(*Form1().Label14, "greyed Label14"));
  places.push_back(OfLabel(*Form1().Label16, "greyed Label16"));
  ExpectReadable(Form1(), places);
}

TEST_F(ContrastTest, SystemInformationTextsReadOnADarkDesktop) {
  Start();
  Form1().show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  TForm3& f = Form3();
  WhenModalLoopRuns(f, [&] {
    ASSERT_TRUE(WaitForExposed(f));
    std::vector<TextPlace> places;
    for (Label* label : {f.Label1, f.Label2, f.Label3, f.Label4, f.Label5, f.Label6, f.Label7}) {
      places.push_back({label->objectName().toStdString(), InWindow(*label, label->rect())});
    }
    places.push_back(OfButton(*f.Button1, "Button1"));
    AddListTexts(places, *f.ListView1, "ListView1", f.ListView1->RowCount());
    AddListTexts(places, *f.ListView2, "ListView2", f.ListView2->RowCount());
    for (Gauge* gauge : {f.Gauge1, f.Gauge2, f.Gauge3}) {
      places.push_back({gauge->objectName().toStdString(), InWindow(*gauge, gauge->rect().adjusted(1, 1, -1, -1))});
    }
    ExpectReadable(f, places);
    f.accept();
  });
  Form1().SystemInformation1Click(Form1().SystemInformation1);
}

TEST_F(ContrastTest, AboutTextsReadOnADarkDesktop) {
  Start();
  Form1().show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  TForm2& f = Form2();
  WhenModalLoopRuns(f, [&] {
    ASSERT_TRUE(WaitForExposed(f));
    std::vector<TextPlace> places{OfLabel(*f.Label1, "Label1"), OfLabel(*f.Label2, "Label2"),
                                  OfButton(*f.Button1, "Button1")};
    // Each non-empty line of the memo.
    const QFontMetrics metrics(f.Memo1->font());
    const QStringList lines = f.Memo1->Lines();
    QTextCursor cursor(f.Memo1->document());
    for (int line = 0; line < lines.size(); ++line) {
      if (lines[line].isEmpty()) continue;
      cursor.setPosition(f.Memo1->document()->findBlockByNumber(line).position());
      const QRect at = f.Memo1->cursorRect(cursor);
      places.push_back({"Memo1 line " + std::to_string(line + 1),
                        InWindow(*f.Memo1->viewport(), QRect(0, at.top(), f.Memo1->viewport()->width(), at.height()))});
    }
    ExpectReadable(f, places);
    f.accept();
  });
  Form1().AboutQuarvelin1Click(Form1().AboutQuarvelin1);
}

}  // namespace
}  // namespace quarvelin::testing
