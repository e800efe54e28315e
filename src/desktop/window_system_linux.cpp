/*
 * Answers questions about screen, style and platform through Qt's application object, and lends an
 * activation token to a window being raised. What the platform can do is decided by its name:
 * "xcb" is taken as X11 and names beginning with "wayland" as Wayland, so the offscreen platform
 * counts as neither.
 */
#include "desktop/window_system_linux.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace quarvelin {
namespace {

QSize PrimaryScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the size is Qt's invalid QSize, so width and height both read -1, not 0.
  return screen != nullptr ? screen->size() : QSize();
}

// Qt's Wayland platforms are "wayland" and its variants ("wayland-egl", ...).
bool OnWayland() { return QGuiApplication::platformName().startsWith(QStringLiteral("wayland")); }

constexpr char kActivationTokenVariable[] = "XDG_ACTIVATION_TOKEN";

}  // namespace

int QtWindowSystem::ScreenWidth() { return PrimaryScreenSize().width(); }

int QtWindowSystem::ScreenHeight() { return PrimaryScreenSize().height(); }

int QtWindowSystem::VerticalScrollBarWidth() {
  const QStyle* style = QApplication::style();
  return style != nullptr ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
}

bool QtWindowSystem::SupportsTranslucency() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

bool QtWindowSystem::KnowsWindowPlaces() { return !OnWayland(); }

bool QtWindowSystem::KeepsWindowsOnTop() { return !OnWayland(); }

WindowSystem::Frame QtWindowSystem::ExpectedWindowFrame() {
  const QStyle* style = QApplication::style();
  if (style == nullptr || QGuiApplication::platformName() != QStringLiteral("xcb")) return {};
  const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
  return {border, style->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border};
}

void QtWindowSystem::ActivateWithToken(const std::string& token, const std::function<void()>& activate) {
  if (token.empty() || !OnWayland()) {
    activate();
    return;
  }
  // qgetenv gives an empty array both for an unset and for an empty variable, so this flag is
  // needed to restore the right state.
  const bool hadOne = qEnvironmentVariableIsSet(kActivationTokenVariable);
  const QByteArray before = qgetenv(kActivationTokenVariable);
  qputenv(kActivationTokenVariable, QByteArray::fromStdString(token));
  // activate must use the token before it returns: the variable is put back right after.
  activate();
  if (hadOne) {
    qputenv(kActivationTokenVariable, before);
  } else {
    qunsetenv(kActivationTokenVariable);
  }
}

}  // namespace quarvelin
