#include "ui/program_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <array>
#include <memory>

// The icon's pictures are compiled into a static library, so nothing would pull them into the
// program by itself; registering them here does. Qt's macro must run outside any namespace.
static void RegisterProgramPictures() { Q_INIT_RESOURCE(quarvelin); }

namespace quarvelin {
namespace {

constexpr std::array<int, 8> kPictureSizes{16, 22, 24, 32, 48, 64, 128, 256};

// The pictures decoded so far, one slot per size, shared by every copy of the icon.
using DecodedPictures = std::array<QPixmap, kPictureSizes.size()>;

// Decodes a picture only when a size of it is first asked for: a window icon that is never drawn
// (no window manager asks for it, or only for one size) costs no decoding at start-up.
class ProgramIconEngine final : public QIconEngine {
 public:
  ProgramIconEngine() : decoded_(std::make_shared<DecodedPictures>()) {}

  QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
  QString key() const override { return QStringLiteral("QuarvelinProgramIcon"); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const int size : kPictureSizes) sizes.append(QSize(size, size));
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = kPictureSizes[PictureFor(size)];
    return QSize(side, side).scaled(size, Qt::KeepAspectRatio).boundedTo(QSize(side, side));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap picture = Decoded(PictureFor(size));
    const QSize fitted = actualSize(size, mode, state);
    if (!picture.isNull() && picture.size() != fitted) {
      picture = picture.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return InMode(picture, mode);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap picture = pixmap(rect.size() * ratio, mode, state);
    picture.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, picture);
  }

 private:
  // The smallest picture at least as large as asked for, else the largest.
  static std::size_t PictureFor(const QSize& size) {
    const int wanted = qMax(size.width(), size.height());
    for (std::size_t i = 0; i < kPictureSizes.size(); ++i) {
      if (kPictureSizes[i] >= wanted) return i;
    }
    return kPictureSizes.size() - 1;
  }

  QPixmap Decoded(std::size_t index) const {
    QPixmap& picture = (*decoded_)[index];
    if (picture.isNull()) {
      // Read as PNG without guessing: guessing would load and ask every image plug-in first.
      QImageReader reader(QStringLiteral(":/icons/quarvelin-%1.png").arg(kPictureSizes[index]), "png");
      reader.setAutoDetectImageFormat(false);
      picture = QPixmap::fromImage(reader.read());
    }
    return picture;
  }

  // Disabled, active and selected forms as the style draws them for any icon.
  static QPixmap InMode(const QPixmap& picture, QIcon::Mode mode) {
    if (mode == QIcon::Normal || picture.isNull() || !QApplication::style()) return picture;
    QStyleOption option;
    option.palette = QApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, picture, &option);
  }

  std::shared_ptr<DecodedPictures> decoded_;
};

// The icon is made once for the application and its windows, and let go with the application
// object, before the pictures' backing would be gone.
QIcon& MadeIcon() {
  static QIcon icon;
  return icon;
}

void LetIconGo() { MadeIcon() = QIcon(); }

}  // namespace

QIcon ProgramIcon() {
  static const bool registered = (RegisterProgramPictures(), true);
  (void)registered;
  QIcon& icon = MadeIcon();
  if (icon.isNull()) {
    icon = QIcon(new ProgramIconEngine);  // the icon owns its engine
    if (QCoreApplication::instance()) qAddPostRoutine(LetIconGo);
  }
  return icon;
}

}  // namespace quarvelin
