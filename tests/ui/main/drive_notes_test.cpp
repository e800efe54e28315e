// The details pane's note in its title row (the drive's forecast or its own warning level), the
// gauge's hint with both, and the forecast in the drive row's reading, on a scripted machine with a
// scripted history.
#include <QEvent>
#include <QGroupBox>
#include <memory>
#include <optional>
#include <string>

#include "main_window_fixture.h"

namespace quarvelin::testing {
namespace {

// D: (/data) holds 4 GiB free of 100 GiB; its history as each case scripts it.
enum class History {
  kNone,      // no minute sample taken yet: no forecast at all
  kFilling,   // six hours losing 1 GiB an hour: full in about 4 hours
  kSteady,    // six hours without change
  kTooShort,  // half an hour only
};

constexpr char kDataKey[] = "mount: on /data";
constexpr char kFillingText[] = "At this rate full in about 4 hours";

// Counts the hint changes of a control: a pass that changes nothing sets no hint.
class HintChanges : public QObject {
 public:
  explicit HintChanges(QWidget& watched) { watched.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ToolTipChange) ++count;
    return false;
  }
};

// A window of its own on a machine of its own, so that each case starts without forecasts.
class DriveNotesTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  void Restart() {
    form.reset();
    machine = std::make_unique<ScriptedMachine>();
    AddUsualDrives(machine->drives);
    machine->drives.Drive('C').rootFolder = "/";
    machine->drives.Drive('D').rootFolder = "/data";
    machine->drives.Drive('D').freeBytes = 4 * kGiB;
    machine->drives.Drive('E').rootFolder = "/mnt/share";
    form = std::make_unique<TForm1>(machine->services);
    form->Timer1->Stop();
    form->Timer_Refresh->Stop();
    form->RefreshData();
  }
  TForm1& Form1() { return *form; }
  MemoryDriveHistory& Past() { return machine->history; }
  void ScriptHistory(History history) {
    const int minutes = history == History::kTooShort ? 30 : 360;
    for (int minute = minutes; minute > 0; minute -= 5) {
      Past().now = kNow - minute * 60;
      const std::int64_t lost = history == History::kFilling ? minute * kGiB / 60 : 0;
      const DriveSpace space{kDataKey, static_cast<std::uint64_t>(100 * kGiB),
                             static_cast<std::uint64_t>(4 * kGiB + lost)};
      Past().Record(std::span<const DriveSpace>(&space, 1));
    }
    Past().now = kNow;
  }
  void SelectRow(int row) {
    Form1().ListView2->SetSelected(0, false);
    Form1().ListView1->SetSelected(row, true);
    Form1().RefreshData();
  }
  QString Note() { return Form1().DriveNote->isHidden() ? QString() : Form1().DriveNote->text(); }
  QString RowReading(int row) { return Form1().ListView1->RowReading(row); }

  static constexpr std::int64_t kNow = 1'800'000'000;
  std::unique_ptr<ScriptedMachine> machine;
  std::unique_ptr<TForm1> form;
};

TEST_F(DriveNotesTest, TheNoteShowsTheMostPressingLineAndTheHintBoth) {
  struct Case {
    const char* name;
    std::optional<int> ownLevel;
    History history;
    const char* note;
    const char* hint;
  };
  const Case cases[] = {
      {"nothing known", std::nullopt, History::kNone, "", ""},
      {"own level only", 95, History::kNone, "Warning level of this drive: 95 %", "Warning level of this drive: 95 %"},
      {"filling", std::nullopt, History::kFilling, kFillingText, kFillingText},
      {"filling before the own level", 95, History::kFilling, kFillingText,
       "Warning level of this drive: 95 %\nAt this rate full in about 4 hours"},
      {"own level before a steady drive", 80, History::kSteady, "Warning level of this drive: 80 %",
       "Warning level of this drive: 80 %\nNot filling up"},
      {"steady", std::nullopt, History::kSteady, "Not filling up", "Not filling up"},
      {"own level before a short history", 60, History::kTooShort, "Warning level of this drive: 60 %",
       "Warning level of this drive: 60 %\nToo little history yet"},
      {"short history", std::nullopt, History::kTooShort, "Too little history yet", "Too little history yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    ScriptHistory(c.history);
    Form1().Preferences().SetOwnLevel({"", "/data"}, c.ownLevel);
    if (c.history != History::kNone) Form1().RecordHistorySample();
    SelectRow(1);
    EXPECT_EQ(Note(), QString::fromUtf8(c.note));
    EXPECT_EQ(Form1().Gauge1->toolTip(), QString::fromUtf8(c.hint));
    // Shown whole to the hint and to screen readers, as the note it is.
    EXPECT_EQ(Form1().DriveNote->toolTip(), QString::fromUtf8(c.note));
    EXPECT_EQ(Form1().DriveNote->accessibleName(), QString::fromUtf8(c.note));
    EXPECT_EQ(Form1().DriveNote->accessibleDescription(), QString::fromUtf8(c.note));
  }
}

TEST_F(DriveNotesTest, TheTotalRowHasNoNoteAndADriveRowGetsItsNoteBack) {
  Form1().Preferences().SetOwnLevel({"", "/data"}, 95);
  SelectRow(1);
  ASSERT_EQ(Note(), QStringLiteral("Warning level of this drive: 95 %"));
  Form1().ListView1->SetSelected(1, false);
  Form1().ListView2->SetSelected(0, true);
  Form1().RefreshData();
  EXPECT_TRUE(Form1().DriveNote->isHidden());
  EXPECT_EQ(Form1().DriveNote->text(), QString());
  EXPECT_EQ(Form1().DriveNote->toolTip(), QString());
  EXPECT_EQ(Form1().Gauge1->toolTip(), QString());
  SelectRow(1);
  EXPECT_EQ(Note(), QStringLiteral("Warning level of this drive: 95 %"));
}

TEST_F(DriveNotesTest, TheRowReadingTellsWhenTheDriveWillBeFullAndNothingOfOtherForecasts) {
  ScriptHistory(History::kFilling);
  const DriveSpace steady{"mount: on /", static_cast<std::uint64_t>(40 * kGiB), static_cast<std::uint64_t>(10 * kGiB)};
  for (int minute = 360; minute >= 0; minute -= 30) {
    Past().now = kNow - minute * 60;
    Past().Record(std::span<const DriveSpace>(&steady, 1));
  }
  Past().now = kNow;
  const QString before = RowReading(1);
  Form1().RecordHistorySample();
  Form1().RefreshData();
  EXPECT_EQ(RowReading(1), before + QStringLiteral(". At this rate full in about 4 hours"));
  EXPECT_EQ(
      RowReading(1),
      QStringLiteral("D:, Fixed, 102 400 MB total, 4 096 MB free, 96 % used. At this rate full in about 4 hours"));
  EXPECT_EQ(RowReading(0), QStringLiteral("C: (SYSTEM), Fixed, 40 960 MB total, 10 240 MB free, 75 % used"))
      << "not filling up: nothing said";

  // The drive stops filling: the next minute's forecast leaves the reading without it.
  Past().samples.clear();
  ScriptHistory(History::kSteady);
  Form1().RecordHistorySample();
  Form1().RefreshData();
  EXPECT_EQ(RowReading(1), before);
}

TEST_F(DriveNotesTest, APassThatChangesNothingSetsNoNoteOrHintAgain) {
  ScriptHistory(History::kFilling);
  Form1().Preferences().SetOwnLevel({"", "/data"}, 95);
  SelectRow(1);
  Form1().RecordHistorySample();
  Form1().RefreshData();
  ASSERT_EQ(Note(), QString::fromUtf8(kFillingText));
  HintChanges noteHints(*Form1().DriveNote);
  HintChanges gaugeHints(*Form1().Gauge1);
  for (int pass = 0; pass < 3; ++pass) Form1().RefreshData();
  EXPECT_EQ(noteHints.count, 0);
  EXPECT_EQ(gaugeHints.count, 0);

  Form1().Preferences().SetOwnLevel({"", "/data"}, std::nullopt);  // a change is shown at the next pass
  Form1().RefreshData();
  EXPECT_EQ(gaugeHints.count, 1);
  EXPECT_EQ(Form1().Gauge1->toolTip(), QString::fromUtf8(kFillingText));
}

// A note longer than its room ends in an ellipsis; hint and screen readers keep it whole.
TEST_F(DriveNotesTest, ANoteTooLongForItsRoomIsShortenedAndGivenWholeElsewhere) {
  Form1().DriveNote->resize(60, Form1().DriveNote->height());
  Form1().Preferences().SetOwnLevel({"", "/data"}, 95);
  SelectRow(1);
  const QString whole = QStringLiteral("Warning level of this drive: 95 %");
  EXPECT_NE(Note(), whole);
  EXPECT_TRUE(Note().endsWith(QChar(0x2026))) << Note().toStdString();
  EXPECT_LE(Form1().DriveNote->fontMetrics().horizontalAdvance(Note()), 60);
  EXPECT_EQ(Form1().DriveNote->toolTip(), whole);
  EXPECT_EQ(Form1().DriveNote->Reading(), whole);
}

// The note lies in the title row right of the title and paints nothing outside its place: the
// group box's frame stays whole.
TEST_F(DriveNotesTest, TheNoteSitsRightOfTheTitleAndLeavesTheFrameWhole) {
  Form1().Flags().detailsShown = true;
  Form1().SetClientHeight(TForm1::kOpenClientHeight);
  Form1().show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  SelectRow(0);
  QGroupBox& box = *Form1().GroupBox1;
  const QImage without = box.grab().toImage();
  ASSERT_TRUE(Form1().DriveNote->isHidden());

  Form1().Preferences().SetOwnLevel({"", "/"}, 95);
  Form1().RefreshData();
  ASSERT_EQ(Note(), QStringLiteral("Warning level of this drive: 95 %"));
  const QImage with = box.grab().toImage();
  const QRect place = Form1().DriveNote->geometry();
  const QRect title(box.contentsRect().left(), 0, box.fontMetrics().horizontalAdvance(box.title()),
                    box.fontMetrics().height());
  EXPECT_GT(place.left(), title.right());
  EXPECT_LE(place.bottom(), box.contentsRect().top()) << "above the frame's contents";
  int changedInside = 0;
  for (int y = 0; y < with.height(); ++y) {
    for (int x = 0; x < with.width(); ++x) {
      if (with.pixel(x, y) == without.pixel(x, y)) continue;
      ASSERT_TRUE(place.contains(x, y)) << x << "," << y;
      ++changedInside;
    }
  }
  EXPECT_GT(changedInside, 0) << "the note is drawn";
  EXPECT_FALSE(Form1().DriveNote->font().bold());
  EXPECT_EQ(Form1().DriveNote->font().pixelSize(), 11);
  EXPECT_TRUE(Form1().DriveNote->alignment() & Qt::AlignRight);
}

}  // namespace
}  // namespace quarvelin::testing
