#include "ui/program_style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>

namespace quarvelin {
namespace {

// Asks the style for its picture the first time the icon is drawn or measured.
class DeferredStandardIcon final : public QIconEngine {
 public:
  // The widget is only watched (QPointer holds no pointer to const) and passed on as const.
  DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
      : style_(style), widget_(const_cast<QWidget*>(widget)), which_(which) {}

  QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }
  // Not null without asking: the styles always have a picture for the overflow buttons.
  bool isNull() override { return false; }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Made().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Made().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Made().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Made().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Made().availableSizes(mode, state);
  }

 private:
  const QIcon& Made() {
    if (!made_ && style_) icon_ = style_->standardIcon(which_, nullptr, widget_);
    made_ = true;
    return icon_;
  }

  QPointer<QStyle> style_;
  QPointer<QWidget> widget_;
  QStyle::StandardPixmap which_;
  QIcon icon_;
  bool made_ = false;
};

}  // namespace

// Fusion is built into Qt's widgets module, so it is always there.
ProgramStyle::ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon ProgramStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
  const bool overflowButton =
      which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton;
  // With an option the picture may depend on it, and the option does not outlive this call.
  if (!overflowButton || option) return QProxyStyle::standardIcon(which, option, widget);
  return QIcon(new DeferredStandardIcon(baseStyle(), which, widget));  // the icon owns its engine
}

}  // namespace quarvelin
