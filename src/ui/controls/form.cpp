/*
 * A fixed-size dialog that stacks an optional menu bar above a client area and adds window
 * behaviour of its own. Size and menu changes meet in LayOut, opacity changes in ApplyOpacity.
 * While the form is disabled or previews keys, it filters the whole application's events, picks
 * out those for its own widgets, and either swallows them or shows key presses to KeyPress before
 * the focused control gets them. Setters for either state go through UpdateAppFilter, which keeps
 * the filter installed just as long as it is needed.
 */
#include "ui/controls/form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>
#include <algorithm>

#include "ui/controls/classic_colours.h"

namespace quarvelin {
namespace {

// CustomizeWindowHint drops the default title bar buttons, so only those listed appear; neither
// border gets a maximise button, as the size is fixed.
Qt::WindowFlags FlagsOf(FormBorder border) {
  if (border == FormBorder::kToolWindow) {
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  }
  return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

// The events a disabled form withholds from its widgets. Painting, timers and the like are not
// among them, so the form goes on drawing itself.
bool IsInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

Form::Form(FormBorder border, QWidget* parent) : QDialog(parent, FlagsOf(border)), client_(new QWidget(this)) {
  setSizeGripEnabled(false);
  setModal(false);
  connect(this, &QDialog::finished, this, &Form::Closed);
}

Form::~Form() {
  if (appFilterInstalled_) qApp->removeEventFilter(this);
}

void Form::SetMainMenu(QMenuBar* menu) {
  menu_ = menu;
  menu_->setParent(this);
  // setParent hides a widget, so the bar has to be shown again.
  menu_->show();
  // The menus' pop-ups are windows of their own, which a window's colours do not reach by themselves.
  for (QMenu* popup : menu_->findChildren<QMenu*>()) popup->setPalette(palette());
  LayOut();
}

void Form::SetBackground(const QColor& color) {
  // The text colours go with the forced background (the controls inherit both), so the window
  // reads the same on every desktop colour scheme.
  setPalette(ClassicPalette(color));
  for (QWidget* widget : {static_cast<QWidget*>(this), client_}) widget->setAutoFillBackground(true);
}

void Form::SetClientSize(int width, int height) {
  if (width == clientWidth_ && height == clientHeight_) return;
  clientWidth_ = width;
  clientHeight_ = height;
  LayOut();
}

// The client size leaves out the menu: a client of 400 by 300 under a menu 22 high makes a window
// of 400 by 322. The menu's height is asked for the current width, since a narrow bar may wrap
// onto more rows.
void Form::LayOut() {
  const int menuHeight = menu_ ? menu_->heightForWidth(clientWidth_) : 0;
  if (menu_) menu_->setGeometry(0, 0, clientWidth_, menuHeight);
  client_->setGeometry(0, menuHeight, clientWidth_, clientHeight_);
  setFixedSize(clientWidth_, menuHeight + clientHeight_);
}

QMargins Form::FrameMargins() const {
  const QRect inner = geometry();
  const QRect outer = frameGeometry();
  // QRect's right and bottom lie one pixel inside the true edge; both rectangles share that
  // offset, so it cancels out.
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

int Form::Left() const { return frameGeometry().left(); }
int Form::Top() const { return frameGeometry().top(); }
int Form::Width() const { return frameGeometry().width(); }
int Form::Height() const { return frameGeometry().height(); }

// QWidget::move places a window by the top left corner of its frame.
void Form::SetLeft(int left) { move(left, Top()); }
void Form::SetTop(int top) { move(Left(), top); }
void Form::SetPlace(int left, int top) { move(left, top); }

void Form::SetCaption(const QString& caption) {
  if (caption != windowTitle()) setWindowTitle(caption);
}

void Form::SetEnabled(bool enabled) {
  // QWidget's own enabled state is left alone, so the controls do not turn grey; input is held
  // back in eventFilter instead.
  enabled_ = enabled;
  UpdateAppFilter();
}

void Form::SetKeyPreview(bool on) {
  keyPreview_ = on;
  UpdateAppFilter();
}

void Form::SetAlphaBlend(bool on) {
  if (on == alphaBlend_) return;
  alphaBlend_ = on;
  ApplyOpacity();
  if (!on) update();
}

void Form::SetAlphaBlendValue(int value) {
  const int limited = std::clamp(value, 0, 255);
  if (limited == alphaBlendValue_) return;
  alphaBlendValue_ = limited;
  ApplyOpacity();
}

void Form::ApplyOpacity() {
  // The value runs from 0 to 255: 128 gives about 0.5. With blending off the window is opaque, and
  // the value is kept for the next time.
  const qreal opacity = alphaBlend_ ? alphaBlendValue_ / 255.0 : 1.0;
  if (!qFuzzyCompare(windowOpacity(), opacity)) setWindowOpacity(opacity);
}

void Form::SetStayOnTop(bool on) {
  if (on == StayOnTop()) return;
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* native = windowHandle()) {
    // Change the native window in place: re-creating it would hide it and lose its place.
    overrideWindowFlags(flags);
    native->setFlags(flags);
  } else {
    // Without a native window there is no place on the screen to lose, so the ordinary call will
    // do.
    setWindowFlags(flags);
  }
  ApplyOpacity();
}

void Form::UpdateAppFilter() {
  const bool needed = !enabled_ || keyPreview_;
  // Two reasons share one filter: it is removed only when the form is enabled and key preview is
  // off.
  if (needed == appFilterInstalled_) return;
  if (needed) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
  appFilterInstalled_ = needed;
}

bool Form::Owns(QObject* object) const {
  if (object == this) return true;
  auto* widget = qobject_cast<QWidget*>(object);
  // A pop-up menu is a window of its own, so its events do not count as the form's.
  return widget && widget->window() == this;
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!IsInputEvent(type) && type != QEvent::Close) return false;
  if (!Owns(watched)) return false;
  // A disabled form swallows all input, but a close only when it is spontaneous, that is, when it
  // comes from the window system.
  if (!enabled_) return IsInputEvent(type) || event->spontaneous();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    return PreviewKey(static_cast<QWidget*>(watched), event);
  }
  return false;
}

bool Form::PreviewKey(QWidget* receiver, QEvent* event) {
  // A key press the focused control ignored travels on to its parents as the same event;
  // the window has seen it already.
  const bool handedOn = event == lastKeyEvent_ && event->type() == lastKeyType_ && lastKeyReceiver_ &&
                        receiver->isAncestorOf(lastKeyReceiver_);
  // Recorded for every key event, before the decision below, so that the next receiver up the
  // parent chain can be compared with this one.
  lastKeyEvent_ = event;
  lastKeyType_ = event->type();
  lastKeyReceiver_ = receiver;
  if (handedOn || event->type() != QEvent::KeyPress || !keyPreview_) return false;
  const QString text = static_cast<QKeyEvent*>(event)->text();
  // Only a single character up to 0xFF fits the handler's char: "é" (0xE9) is previewed, "€"
  // (0x20AC) is not, and arrow keys have no text at all.
  if (text.size() != 1 || text.at(0).unicode() > 0xFF) return false;
  char key = static_cast<char>(text.at(0).unicode());
  emit KeyPress(key);
  // A handler that sets key to 0 swallows the press. Any other change has no effect on the
  // control, which still gets the original event.
  return key == 0;
}

void Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, such as restoring a minimised window, and
  // does not raise Shown again.
  if (!event->spontaneous()) emit Shown();
}

void Form::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !escapeCloses_) {
    event->ignore();  // Esc is the window's own business (key preview), never an implicit close
    return;
  }
  // QDialog closes on Esc, which is why that case is taken out above; other keys, Enter for the
  // default button among them, keep its handling.
  QDialog::keyPressEvent(event);
}

}  // namespace quarvelin
