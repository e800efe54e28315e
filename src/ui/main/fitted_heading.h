#pragma once

#include <QFontMetrics>
#include <QString>

namespace quarvelin {

// The details heading as it fits in `width` pixels: the whole of base + suffix where it fits; else
// the volume label between the base's " (" and its closing ")" is shortened in its middle, so that
// the drive letter in front, the label's both ends and the kind after it stay readable.
QString FittedHeading(const QString& base, const QString& suffix, const QFontMetrics& metrics, int width);

}  // namespace quarvelin
