/*
 * Keeps one title for the whole process, empty until it is first set.
 */
#include "ui/controls/application_title.h"

namespace quarvelin {
namespace {

QString& Title() {
  static QString title;
  return title;
}

}  // namespace

void SetApplicationTitle(const QString& title) { Title() = title; }

QString ApplicationTitle() { return Title(); }

}  // namespace quarvelin
