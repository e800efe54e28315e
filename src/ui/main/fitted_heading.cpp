/*
 * Measures a heading and, where it is too wide, elides the bracketed label, or the right end
 * without one.
 */
#include "ui/main/fitted_heading.h"

#include <algorithm>

namespace quarvelin {

QString FittedHeading(const QString& base, const QString& suffix, const QFontMetrics& metrics, int width) {
  const QString whole = base + suffix;
  if (metrics.horizontalAdvance(whole) <= width) return whole;
  const qsizetype open = base.indexOf(QStringLiteral(" ("));
  if (open < 0 || !base.endsWith(QLatin1Char(')'))) return metrics.elidedText(whole, Qt::ElideRight, width);
  const QString head = base.left(open + 2);
  // For "C: (DATA)" open is 2, giving mid(4, 4), "DATA".
  const QString label = base.mid(open + 2, base.size() - open - 3);
  const QString tail = QLatin1Char(')') + suffix;
  // At 0 the result can still exceed width.
  const int room = std::max(0, width - metrics.horizontalAdvance(head) - metrics.horizontalAdvance(tail));
  return head + metrics.elidedText(label, Qt::ElideMiddle, room) + tail;
}

}  // namespace quarvelin
