#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quarvelin {

// Where a window of outer size `self` stands when centred over a window with the outer place
// `owner`: owner's left + (owner's width - own width) div 2, likewise for top; neither below 0.
QPoint CenteredOver(const QRect& owner, const QSize& self);

// Integer division truncating toward zero, as the window placement rules use it.
constexpr int HalfOf(int value) { return value / 2; }

}  // namespace quarvelin
