/*
 * Computes where a centred window stands: owner left 100 and width 300 with own width 401 give
 * left 50.
 */
#include "ui/controls/window_place.h"

#include <algorithm>

namespace quarvelin {

QPoint CenteredOver(const QRect& owner, const QSize& self) {
  const int left = owner.left() + HalfOf(owner.width() - self.width());
  const int top = owner.top() + HalfOf(owner.height() - self.height());
  return {std::max(left, 0), std::max(top, 0)};
}

}  // namespace quarvelin
