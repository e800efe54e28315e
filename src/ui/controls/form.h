#pragma once

#include <QColor>
#include <QDialog>
#include <QMargins>
#include <QPointer>

class QMenuBar;

namespace quarvelin {

enum class FormBorder {
  kSingle,      // fixed size; title bar with system menu, minimize and close, no maximize
  kToolWindow,  // fixed size; small caption with a close button only
};

// A window of the program, with the behaviour the windows rely on:
// - a client area below the main menu (Client() is the parent of the controls, its origin the
//   client area's top left) whose size the window keeps fixed;
// - an outer place (Left, Top, Width, Height of the frame); the frame's thickness comes from the
//   window system where it is known (after the window has been shown), else it counts as zero;
// - caption, enabled state (a disabled window takes no mouse or keyboard input but its controls
//   are drawn as they are), key preview (KeyPress sees each character before the focused
//   control and swallows it when the handler sets it to 0), opacity 0..255 in force while
//   AlphaBlend is on, and a normal or stay-on-top style whose change keeps place, size, opacity,
//   visibility and contents;
// - a modal show (ShowModal) whose nested loop keeps every other timer running; Enter presses
//   the default button unless another button has the focus; Esc closes the window (result cancel)
//   only where SetEscapeCloses allows it, as a dialog's Esc does.
// Shown is raised each time the window becomes visible, Closed when it has been closed.
class Form : public QDialog {
  Q_OBJECT
  Q_PROPERTY(int clientWidth READ ClientWidth WRITE SetClientWidth)
  Q_PROPERTY(int clientHeight READ ClientHeight WRITE SetClientHeight)
  Q_PROPERTY(int left READ Left WRITE SetLeft)
  Q_PROPERTY(int top READ Top WRITE SetTop)
  Q_PROPERTY(int outerWidth READ Width)
  Q_PROPERTY(int outerHeight READ Height)
  Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool formEnabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool keyPreview READ KeyPreview WRITE SetKeyPreview)
  Q_PROPERTY(bool alphaBlend READ AlphaBlend WRITE SetAlphaBlend)
  Q_PROPERTY(int alphaBlendValue READ AlphaBlendValue WRITE SetAlphaBlendValue)
  Q_PROPERTY(bool stayOnTop READ StayOnTop WRITE SetStayOnTop)

 public:
  explicit Form(FormBorder border, QWidget* parent = nullptr);
  ~Form() override;

  QWidget* Client() const { return client_; }
  void SetMainMenu(QMenuBar* menu);
  QMenuBar* MainMenu() const { return menu_; }
  void SetBackground(const QColor& color);

  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientSize(int width, int height);
  void SetClientWidth(int width) { SetClientSize(width, clientHeight_); }
  void SetClientHeight(int height) { SetClientSize(clientWidth_, height); }

  QMargins FrameMargins() const;
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetPlace(int left, int top);

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool on);
  bool AlphaBlend() const { return alphaBlend_; }
  void SetAlphaBlend(bool on);
  int AlphaBlendValue() const { return alphaBlendValue_; }
  void SetAlphaBlendValue(int value);
  bool StayOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
  void SetStayOnTop(bool on);
  void SetEscapeCloses(bool on) { escapeCloses_ = on; }

  // Shows the window modally; returns QDialog::Accepted (OK) or QDialog::Rejected (cancel).
  int ShowModal() { return exec(); }

 signals:
  void Shown();
  void KeyPress(char& key);
  void Closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LayOut();
  void ApplyOpacity();
  void UpdateAppFilter();
  bool Owns(QObject* object) const;
  bool PreviewKey(QWidget* receiver, QEvent* event);

  QWidget* client_;
  QMenuBar* menu_ = nullptr;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  bool enabled_ = true;
  bool keyPreview_ = false;
  bool alphaBlend_ = false;
  int alphaBlendValue_ = 255;
  bool appFilterInstalled_ = false;
  bool escapeCloses_ = false;
  // The key event seen last, to tell a key press handed on to a parent from a new one.
  const QEvent* lastKeyEvent_ = nullptr;
  int lastKeyType_ = 0;
  QPointer<QWidget> lastKeyReceiver_;
};

}  // namespace quarvelin
