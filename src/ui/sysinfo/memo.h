#pragma once

#include <QStringList>
#include <QTextEdit>

namespace quarvelin {

// A read-only multi-line text box: its lines can be selected and copied but not changed. Every
// line is centred and long lines wrap; it shows no scroll bars.
class Memo : public QTextEdit {
  Q_OBJECT

 public:
  explicit Memo(QWidget* parent = nullptr);

  void SetLines(const QStringList& lines);
  QStringList Lines() const;
};

}  // namespace quarvelin
