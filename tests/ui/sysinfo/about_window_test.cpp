// The About window: layout, its fixed text, and opening centred over the main window.
#include "ui/sysinfo/about_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "modal_helpers.h"
#include "ui/sysinfo/open_windows.h"

namespace quarvelin {
namespace {

// The first tests build the window and examine its controls and memo directly; the later ones open
// it through OpenAbout over a plain form that plays the main window. OpenAbout runs a modal loop
// and returns only when the window is closed, so the user's part has to be handed to
// WhenModalLoopRuns beforehand. That callback records the place or moves the window and then
// closes it, and the checks on result and place follow after the return.
std::unique_ptr<Form> MainWindowAt(int left, int top) {
  auto main = std::make_unique<Form>(FormBorder::kSingle);
  main->SetClientSize(346, 304);
  main->SetPlace(left, top);
  return main;
}

TEST(AboutWindow, IsLaidOutAsDesigned) {
  TForm2 form;
  EXPECT_EQ(form.objectName(), "Form2");
  EXPECT_EQ(form.Caption(), "About");
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::Tool));
  EXPECT_EQ(form.ClientWidth(), 274);
  EXPECT_EQ(form.ClientHeight(), 238);
  EXPECT_EQ(form.Client()->palette().color(QPalette::Window), QColor(234, 213, 229));
  EXPECT_FALSE(form.isVisible());

  struct Place {
    const char* name;
    QRect rect;
  };
  // The memo leaves a margin of 2 at the sides and the bottom: 2 + 270 + 2 = 274 and 54 + 182 + 2
  // = 238. The bevel runs from -1 to 275, one pixel past both edges.
  for (const Place& p :
       {Place{"Image1", {8, 8, 32, 32}}, Place{"Bevel1", {-1, 46, 276, 2}}, Place{"Label1", {48, 9, 137, 13}},
        Place{"Label2", {48, 25, 137, 13}}, Place{"Button1", {196, 12, 67, 24}}, Place{"Memo1", {2, 54, 270, 182}}}) {
    auto* control = form.findChild<QWidget*>(QString::fromLatin1(p.name));
    // Ends the test on a missing control, since the next line uses the pointer.
    ASSERT_NE(control, nullptr) << p.name;
    EXPECT_EQ(control->geometry(), p.rect) << p.name;
  }
  EXPECT_EQ(form.Label1->text(), "Quarvelin XP 2.32");
  EXPECT_EQ(form.Label2->text(), "Build on 2005.08.21.");
  for (QWidget* bold : std::initializer_list<QWidget*>{form.Label1, form.Label2, form.Button1}) {
    EXPECT_TRUE(bold->font().bold()) << bold->objectName().toStdString();
    EXPECT_EQ(bold->font().pixelSize(), 11);
  }
  EXPECT_FALSE(form.Label1->AutoSize());
  EXPECT_EQ(form.Button1->text(), "Close");
  EXPECT_TRUE(form.Button1->isDefault());
  EXPECT_EQ(form.Button1->toolTip(), "Close About Window");
  EXPECT_FALSE(form.Image1->pixmap().isNull());
  const QStringList hint = form.Image1->Hint().split(QStringLiteral("\r\n"));
  // Has to hold before the first line is taken by index.
  ASSERT_EQ(hint.size(), 2);
  EXPECT_EQ(hint[0], "Quarvelin XP 2.32 (2005.08.21.)");
}

TEST(AboutWindow, TheMemoHoldsTwelveCentredWrappingReadOnlyLines) {
  TForm2 form;
  Memo* memo = form.Memo1;
  const QStringList lines = memo->Lines();
  ASSERT_EQ(lines.size(), 12);
  EXPECT_EQ(lines, AboutLines());
  for (int empty : {0, 1, 2, 7, 9}) EXPECT_EQ(lines[empty], "") << empty;
  EXPECT_EQ(lines[3], "Tested on");
  EXPECT_EQ(lines[4], "Microsoft(R) Windows(R) 95 / 98,");
  EXPECT_EQ(lines[5], "Microsoft(R) Windows(R) Millenium Edition,");
  EXPECT_EQ(lines[6], "Microsoft(R) Windows(R) NT / 2000 / XP");
  // These lines are checked only for having some text and no mail address, not for their wording.
  for (int own : {8, 10, 11}) {
    EXPECT_FALSE(lines[own].isEmpty()) << own;
    EXPECT_FALSE(lines[own].contains('@')) << own;
  }

  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->lineWrapMode(), QTextEdit::WidgetWidth);
  EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_FALSE(memo->font().bold());
  // The centring has to come from the document's default: a block with an alignment of its own
  // would override it.
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    EXPECT_TRUE(memo->document()->defaultTextOption().alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(block.blockFormat().hasProperty(QTextFormat::BlockAlignment)) << block.text().toStdString();
  }
}

TEST(AboutWindow, TheMemosTextCanBeSelectedButNotChanged) {
  TForm2 form;
  form.show();
  Memo* memo = form.Memo1;
  const QString before = memo->toPlainText();
  memo->setFocus();
  // With everything selected, a single accepted key would delete or replace the whole text.
  memo->selectAll();
  EXPECT_TRUE(memo->textCursor().hasSelection());
  for (int key : {Qt::Key_A, Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return}) {
    // Only the letter key carries text; the other three act by their key code. sendEvent delivers
    // each press before it returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? QStringLiteral("a") : QString());
    QApplication::sendEvent(memo, &press);
  }
  EXPECT_EQ(memo->toPlainText(), before);
  form.hide();
}

// Opens the same window twice. The first round moves it to (5, 5) before closing, so the second
// shows that the place is worked out anew.
TEST(AboutWindow, ComesUpCentredOverTheMainWindowAtEveryOpening) {
  TForm2 form;
  auto main = MainWindowAt(600, 350);
  QPoint shownAt;
  testing::WhenModalLoopRuns(form, [&] {
    form.SetPlace(5, 5);  // moved away by the user
    form.Button1->click();
  });
  OpenAbout(form, *main);
  EXPECT_EQ(form.result(), QDialog::Accepted);

  testing::WhenModalLoopRuns(form, [&] {
    // Read while the window is open, before close ends the loop.
    shownAt = QPoint(form.Left(), form.Top());
    form.close();
  });
  OpenAbout(form, *main);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  // By the client sizes alone this is 600 + (346 - 274) / 2 = 636 and 350 + (304 - 238) / 2 = 383.
  EXPECT_EQ(shownAt, QPoint(600 + (main->Width() - form.Width()) / 2, 350 + (main->Height() - form.Height()) / 2));
  EXPECT_FALSE(form.isVisible());
}

// Each coordinate is limited by itself: one case for both, one for the left alone and one for the
// top alone.
TEST(AboutWindow, ACentredPlaceLeftOfOrAboveTheScreenBecomesZero) {
  TForm2 form;
  struct Case {
    QPoint mainAt;
    bool leftClamped, topClamped;
  };
  auto main = std::make_unique<Form>(FormBorder::kSingle);
  // By the client sizes the offsets are (100 - 274) / 2 = -87 and (60 - 238) / 2 = -89, so a main
  // window at 10 gives a negative place and one at 400 does not.
  main->SetClientSize(100, 60);  // smaller than the About window
  for (const Case& c : {Case{{0, 0}, true, true}, Case{{10, 400}, true, false}, Case{{400, 10}, false, true}}) {
    main->SetPlace(c.mainAt.x(), c.mainAt.y());
    QPoint shownAt;
    testing::WhenModalLoopRuns(form, [&] {
      shownAt = QPoint(form.Left(), form.Top());
      form.accept();
    });
    OpenAbout(form, *main);
    const int left = c.mainAt.x() + (main->Width() - form.Width()) / 2;
    const int top = c.mainAt.y() + (main->Height() - form.Height()) / 2;
    EXPECT_EQ(shownAt.x(), c.leftClamped ? 0 : left);
    EXPECT_EQ(shownAt.y(), c.topClamped ? 0 : top);
    // Confirms that the case really is what its flags say, should a window size ever change.
    EXPECT_EQ(c.leftClamped, left < 0);
    EXPECT_EQ(c.topClamped, top < 0);
  }
}

}  // namespace
}  // namespace quarvelin
