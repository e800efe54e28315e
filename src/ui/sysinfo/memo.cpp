/*
 * Sets up a text box that shows plain text and cannot be edited, and converts between a list of
 * lines and the box's single newline-separated text.
 */
#include "ui/sysinfo/memo.h"

#include <QTextOption>

namespace quarvelin {

Memo::Memo(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setAcceptRichText(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Starts from the document's current option, so only the alignment changes and the wrap mode set
  // above stays.
  QTextOption centred = document()->defaultTextOption();
  centred.setAlignment(Qt::AlignHCenter);
  document()->setDefaultTextOption(centred);
}

void Memo::SetLines(const QStringList& lines) { setPlainText(lines.join(QLatin1Char('\n'))); }

// An empty box gives a list holding one empty string, not an empty list.
QStringList Memo::Lines() const { return toPlainText().split(QLatin1Char('\n')); }

}  // namespace quarvelin
