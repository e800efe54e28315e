/*
 * Paints small icons with QPainter, each on its own transparent pixmap. The pictures that contain
 * a drive share one box routine, which takes a top row and a light colour, and add their own
 * shapes over or below it. Later shapes cover earlier ones, and pen and brush carry over from
 * shape to shape, so the order of the calls matters.
 */
#include "ui/main/drive_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quarvelin {
namespace {

QPixmap Blank(int width, int height) {
  // A new pixmap's pixels are uninitialised, so the fill must come before any painting.
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A drive box seen from the front, lower part of the picture, with a coloured light.
void DrawDriveBox(QPainter& painter, int top, const QColor& light) {
  painter.setPen(QColor(64, 64, 64));
  painter.setBrush(QColor(192, 192, 192));
  // With a one-pixel pen the outline adds a column and a row: columns 1 to 14, rows top to top +
  // 5.
  painter.drawRect(1, top, 13, 5);
  painter.setPen(QColor(240, 240, 240));
  painter.drawLine(2, top + 1, 13, top + 1);
  painter.setPen(QColor(128, 128, 128));
  painter.drawLine(3, top + 3, 8, top + 3);
  // Without a pen the light fills exactly 2 x 1 pixels. The painter is left with no pen, so
  // callers set their own afterwards.
  painter.setPen(Qt::NoPen);
  painter.setBrush(light);
  painter.drawRect(11, top + 3, 2, 1);
}

QPixmap DriveWithLight(const QColor& light) {
  QPixmap pixmap = Blank(16, 16);
  QPainter painter(&pixmap);
  DrawDriveBox(painter, 7, light);
  return pixmap;
}

QPixmap CdRomDrive() {
  QPixmap pixmap = Blank(16, 16);
  QPainter painter(&pixmap);
  DrawDriveBox(painter, 9, QColor(0, 160, 0));
  // Switched on only after the box, whose straight edges thus stay sharp.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(96, 96, 96));
  QRadialGradient shine(QPointF(6, 5), 6);
  shine.setColorAt(0, QColor(250, 250, 255));
  shine.setColorAt(0.5, QColor(190, 220, 250));
  shine.setColorAt(1, QColor(220, 190, 240));
  painter.setBrush(shine);
  painter.drawEllipse(QRectF(1.5, 0.5, 10, 10));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(5, 4, 3, 3));
  return pixmap;
}

QPixmap NetworkDrive() {
  QPixmap pixmap = Blank(16, 16);
  QPainter painter(&pixmap);
  // Top 3 ends the box at row 8, so the cable can start at row 9.
  DrawDriveBox(painter, 3, QColor(0, 200, 0));
  painter.setPen(QColor(0, 0, 160));
  painter.drawLine(7, 9, 7, 13);
  painter.drawLine(1, 13, 14, 13);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 160));
  painter.drawRect(6, 12, 3, 3);
  return pixmap;
}

QPixmap MemoryModule() {
  QPixmap pixmap = Blank(16, 16);
  QPainter painter(&pixmap);
  painter.setPen(QColor(0, 80, 0));
  painter.setBrush(QColor(0, 140, 60));
  painter.drawRect(0, 5, 15, 6);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(30, 30, 30));
  // Four chips, at x = 2, 5, 8 and 11.
  for (int x = 2; x <= 11; x += 3) painter.drawRect(x, 6, 2, 3);
  painter.setBrush(QColor(220, 180, 40));
  for (int x = 1; x <= 14; x += 2) painter.drawRect(x, 11, 1, 2);
  return pixmap;
}

}  // namespace

std::vector<QIcon> DrivePictures() {
  // The order is the picture index that IconIndexOfType returns.
  return {QIcon(CdRomDrive()), QIcon(DriveWithLight(QColor(0, 200, 0))), QIcon(NetworkDrive()),
          QIcon(DriveWithLight(QColor(230, 0, 0))), QIcon(MemoryModule())};
}

QIcon InformationSignPicture() {
  QPixmap pixmap = Blank(15, 14);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(0, 0, 96));
  painter.setBrush(QColor(0, 40, 160));
  painter.drawEllipse(QRectF(0.5, 0.5, 13.5, 12.5));
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(6.2, 2.5, 2.2, 2.2));
  painter.drawRect(QRectF(6.3, 5.5, 2, 5));
  painter.drawRect(QRectF(5.3, 9.8, 4, 1));
  return QIcon(pixmap);
}

QIcon OpenDoorPicture() {
  QPixmap pixmap = Blank(13, 18);
  QPainter painter(&pixmap);
  painter.setPen(QColor(60, 40, 20));
  painter.setBrush(QColor(250, 250, 230));
  painter.drawRect(0, 0, 11, 17);  // the door frame with light behind it
  QPainterPath door;
  // The free edge starts 2 pixels lower than the hinge edge at x = 0, so the door looks swung
  // open.
  door.moveTo(0, 0);
  door.lineTo(6, 2);
  door.lineTo(6, 17);
  door.lineTo(0, 17);
  door.closeSubpath();
  painter.setBrush(QColor(150, 90, 40));
  painter.drawPath(door);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(240, 200, 60));
  painter.drawRect(4, 9, 1, 2);
  return QIcon(pixmap);
}

}  // namespace quarvelin
