/*
 * Paints the windows' small pictures with QPainter, so no image files have to be loaded. The logo
 * covers its whole ground with a colour, while the other three start from a transparent pixmap and
 * let the window show around their shapes. Within a picture later shapes cover earlier ones, so
 * the drawing order matters.
 */
#include "ui/sysinfo/sysinfo_pictures.h"

#include <QPainter>
#include <QPolygon>

namespace quarvelin {
namespace {

// A new QPixmap has undefined contents, so it is filled before anything is painted on it.
QPixmap Transparent(int width, int height) {
  QPixmap picture(width, height);
  picture.fill(Qt::transparent);
  return picture;
}

}  // namespace

QPixmap LogoPicture() {
  QPixmap picture(32, 32);
  picture.fill(QColor(96, 112, 140));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPolygon diamond({QPoint(16, 3), QPoint(29, 16), QPoint(16, 29), QPoint(3, 16)});
  painter.setPen(QPen(QColor(32, 36, 48), 2));
  painter.setBrush(QColor(208, 210, 214));
  painter.drawPolygon(diamond);
  painter.setPen(QPen(QColor(240, 240, 242), 1));
  painter.drawLine(QPoint(16, 7), QPoint(8, 15));
  return picture;
}

QPixmap HardDiskPicture() {
  QPixmap picture = Transparent(16, 16);
  QPainter painter(&picture);
  painter.setPen(QColor(48, 48, 56));
  painter.setBrush(QColor(176, 180, 188));
  // With a one-pixel pen drawRect covers one pixel more each way: this body spans x 1 to 14 and y
  // 5 to 12.
  painter.drawRect(1, 5, 13, 7);
  painter.setBrush(QColor(120, 124, 132));
  painter.drawRect(1, 10, 13, 2);
  // Without a pen the rectangle covers exactly its 2 x 2 pixels.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(32, 192, 48));
  painter.drawRect(11, 7, 2, 2);
  return picture;
}

QPixmap MemoryChipPicture() {
  QPixmap picture = Transparent(16, 16);
  QPainter painter(&picture);
  painter.setPen(QColor(32, 80, 40));
  painter.setBrush(QColor(48, 128, 64));
  painter.drawRect(0, 4, 15, 7);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(24, 24, 28));
  for (int left : {2, 6, 10}) painter.drawRect(left, 6, 3, 3);
  painter.setBrush(QColor(212, 176, 64));
  // Seven contacts at x 1, 3, up to 13, directly below the board, whose outline ends at y 11.
  for (int left = 1; left < 15; left += 2) painter.drawRect(left, 12, 1, 2);
  return picture;
}

QPixmap SwapFilePicture() {
  QPixmap picture = Transparent(16, 13);
  QPainter painter(&picture);
  painter.setPen(QColor(64, 64, 72));
  painter.setBrush(Qt::white);
  painter.drawRect(1, 0, 8, 12);
  painter.setPen(QColor(0, 0, 128));
  // Each arrow is a shaft with half a head: the upper one points right, the lower one left.
  painter.drawLine(11, 3, 15, 3);
  painter.drawLine(13, 1, 15, 3);
  painter.drawLine(11, 9, 15, 9);
  painter.drawLine(11, 9, 13, 11);
  return picture;
}

}  // namespace quarvelin
