// The reference for start-up: a bare Qt window showing one label, built like the program.
#include <QApplication>
#include <QLabel>

#include "first_paint.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QLabel window(QStringLiteral("Quarvelin"));
  const quarvelin::bench::FirstPaint firstPaint(&window, [] { return true; });
  window.show();
  return QApplication::exec();
}
