/*
 * Asks for one drive's samples and puts the answer into the plot and into words. Reload hands the
 * request to the keeper and remembers its ticket, HistoryLink signals Came, TakeSeries collects
 * the answer for that ticket, and Show works out the edges, the texts and the plot data. A new
 * span, from the combo box or from ShowSpan, goes through Reload again. The ticket and the span
 * asked for are set before the link is followed, because the answer can arrive during that call.
 */
#include "ui/history/drive_history_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "drives/drive_history_key.h"
#include "drives/fill_forecast.h"
#include "ui/controls/classic_colours.h"
#include "ui/history/drive_history_plot.h"

namespace quarvelin {
namespace {

// Both lists are indexed by the value of HistorySpan, and a row of the combo box is an index into
// kHistorySpans, so all of these must keep the same order.
const char* const kSpanNames[] = {"Last 6 hours", "Last day", "Last week", "Last month", "Last year"};
const char* const kSpanStarts[] = {"6 hours ago", "a day ago", "a week ago", "a month ago", "a year ago"};

int IndexOf(HistorySpan span) { return static_cast<int>(span); }

// The right edge: beyond now by the forecast's time to full where that fits in one more span.
std::int64_t RightEdge(std::int64_t now, std::int64_t span, const FillForecast& forecast) {
  // Without a forecast the plot ends at now.
  if (!forecast.fullInSeconds) return now;
  const std::int64_t ahead = std::min(*forecast.fullInSeconds, span);
  // The extra fiftieth keeps the full mark off the frame. With a span of 604800 seconds and the
  // drive full in 259200, the edge is now + 259200 + 12096. If it is full in 2592000, the edge is
  // now + 604800 + 12096 and the mark falls outside.
  return now + ahead + span / 50;
}

}  // namespace

DriveHistoryWindow::DriveHistoryWindow(HistoryLink& history, DriveHistoryTarget target, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), target_(std::move(target)) {
  setObjectName(QStringLiteral("DriveHistory"));
  setWindowTitle(QStringLiteral("Drive History - ") + target_.driveName);
  setPalette(ClassicPalette(QColor(212, 208, 200)));
  setAutoFillBackground(true);

  spans_ = new QComboBox(this);
  spans_->setObjectName(QStringLiteral("Spans"));
  for (const char* name : kSpanNames) spans_->addItem(QString::fromUtf8(name));
  spans_->setAccessibleName(QStringLiteral("Span"));
  auto* spanCaption = new QLabel(QStringLiteral("&Show:"), this);
  spanCaption->setBuddy(spans_);
  plot_ = new DriveHistoryPlot(this);
  plot_->setObjectName(QStringLiteral("Plot"));
  plot_->setAccessibleName(QStringLiteral("Used space of ") + target_.driveName);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("Summary"));
  summary_->setWordWrap(true);
  reading_ = new QLabel(this);
  reading_->setObjectName(QStringLiteral("Reading"));
  reading_->setAccessibleName(QStringLiteral("Reading"));
  reading_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // An empty reading, sent when the cursor goes away, clears the label.
  plot_->onReading = [this](const QString& reading) { reading_->setText(reading); };
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);

  auto* top = new QHBoxLayout;
  top->addWidget(spanCaption);
  top->addWidget(spans_);
  top->addWidget(reading_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(summary_, 1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(plot_, 1);
  layout->addLayout(bottom);
  resize(600, 360);

  // With no span chosen yet, the year stands in until the samples come and Show picks one that
  // fits.
  fitting_ = !history_.ChosenSpan().has_value();
  span_ = history_.ChosenSpan().value_or(HistorySpan::kYear);
  ShowSpanChoice(span_);
  connect(spans_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // A combo box without a current entry reports -1.
    if (index < 0 || index >= static_cast<int>(std::size(kHistorySpans))) return;
    history_.ChooseSpan(kHistorySpans[index]);
    ShowSpan(kHistorySpans[index]);
  });
  // Connected before Reload, whose call to Follow emits Came at once.
  connect(&history_, &HistoryLink::Came, this, [this] { TakeSeries(); });
  Reload();
}

void DriveHistoryWindow::ShowSpan(HistorySpan span) {
  span_ = span;
  // A span set here is final: the answer must not be fitted to the history's length any more.
  fitting_ = false;
  ShowSpanChoice(span);
  Reload();
}

// The combo box shows the span without taking it for the user's choice.
void DriveHistoryWindow::ShowSpanChoice(HistorySpan span) {
  // Otherwise the change would run the constructor's handler, which records the span as chosen and
  // loads again.
  const QSignalBlocker quiet(spans_);
  spans_->setCurrentIndex(IndexOf(span));
}

// A new ticket replaces the old one, so an answer to an earlier request is no longer taken.
void DriveHistoryWindow::Reload() {
  asked_ = history_.Keeper().AskSeries(target_.key, SpanSeconds(fitting_ ? HistorySpan::kYear : span_));
  askedSpan_ = span_;
  history_.Follow();
  // Follow may already have brought the answer and shown it through TakeSeries, which sets the
  // ticket to 0; the waiting text must not overwrite that summary.
  if (asked_ != 0) summary_->setText(QStringLiteral("Reading the drive history..."));
}

void DriveHistoryWindow::TakeSeries() {
  HistorySeries series;
  // Came does not say whose answer arrived, so the keeper is asked for this window's ticket and
  // the wait goes on if it has nothing.
  if (asked_ == 0 || !history_.Keeper().TakeSeries(asked_, series)) return;
  asked_ = 0;
  Show(std::move(series));
}

void DriveHistoryWindow::Show(HistorySeries series) {
  const std::int64_t now = series.now;
  if (fitting_) {
    fitting_ = false;
    // The age of the oldest sample decides the span; no samples count as an age of 0.
    span_ = askedSpan_ = SpanShowing(series.samples.empty() ? 0 : now - series.samples.front().time);
    ShowSpanChoice(span_);
  }
  const std::int64_t span = SpanSeconds(askedSpan_);
  HistoryPlotData shown;
  shown.samples = std::move(series.samples);
  // Needed after fitting, when a whole year was asked for but a shorter span is shown. A sample
  // exactly on the left edge stays.
  std::erase_if(shown.samples, [&](const SpaceSample& sample) { return sample.time < now - span; });
  const FillForecast& forecast = series.forecast;
  shown.spanSeconds = span;
  shown.from = now - span;
  shown.now = now;
  shown.to = RightEdge(now, span, forecast);
  shown.warningLevel = target_.warningLevel;
  if (forecast.fullInSeconds) shown.fullAt = now + *forecast.fullInSeconds;
  shown.spanStart = kSpanStarts[IndexOf(askedSpan_)];
  // Has to come before the samples are moved into the plot below.
  QString text = QString::fromStdString(HistorySummary(shown.samples, askedSpan_, now, forecast));
  // A status from the history takes the place of the summary, while the plot still gets whatever
  // samples came.
  if (!series.status.empty()) text = QStringLiteral("The drive history is ") + QString::fromStdString(series.status);
  plot_->SetData(std::move(shown));
  summary_->setText(text);
  // Screen readers get the summary for the plot until a cursor reading replaces it.
  plot_->setAccessibleDescription(text);
}

// Esc closes the window, as in the other windows, wherever the focus is.
void DriveHistoryWindow::keyPressEvent(QKeyEvent* event) {
  // Only a plain Esc closes; with a modifier held down the key goes on to QWidget.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

QString DriveHistoryWindow::Summary() const { return summary_->text(); }

DriveHistoryTarget HistoryTargetOf(const Drive& drive, int warningLevel) {
  return {DriveHistoryKey(drive), QString::fromStdString(drive.Caption()), warningLevel};
}

// The window deletes itself when closed, so the returned pointer must not be used after that.
DriveHistoryWindow* OpenDriveHistory(QWidget* owner, HistoryLink& history, DriveHistoryTarget target) {
  auto* window = new DriveHistoryWindow(history, std::move(target), owner);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  return window;
}

QString DriveForecastPaneText(DriveHistory& history, const std::string& key) {
  return QString::fromStdString(FillForecastText(ForecastOfDrive(history, key)));
}

}  // namespace quarvelin
