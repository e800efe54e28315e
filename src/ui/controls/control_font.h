#pragma once

#include <QFont>

namespace quarvelin {

// The windows' font: Tahoma where it is installed, else a sans-serif of nearly the same width
// (DejaVu Sans Condensed measures within a pixel or two of Tahoma at these sizes).
QFont ControlFont(int pixelHeight, bool bold);

}  // namespace quarvelin
