// The details heading shortened to its bar: the drive letter, both ends of the label and the kind stay.
#include "ui/main/fitted_heading.h"

#include <gtest/gtest.h>

#include "ui/controls/control_font.h"

namespace quarvelin {
namespace {

const QChar kEllipsis(0x2026);

TEST(FittedHeadingTest, ShortensOnlyTheLabelInItsMiddle) {
  const QFontMetrics metrics(ControlFont(11, true));
  struct Case {
    QString base;
    QString suffix;
    QString head;  // what the shown text begins with
    QString tail;  // and ends with
    bool shortened;
  };
  const QString deep = QStringLiteral("/mnt/some/deep/folder/of/a/tool/with/many/levels/below/it/scratch");
  const Case cases[] = {
      {QStringLiteral("C: (SYSTEM)"), QStringLiteral(" - Fixed"), QStringLiteral("C: (SYSTEM) - Fixed"),
       QStringLiteral("C: (SYSTEM) - Fixed"), false},
      {QStringLiteral("C: (") + deep + QLatin1Char(')'), QStringLiteral(" - RAM Disk"), QStringLiteral("C: (/mnt/"),
       QStringLiteral("/scratch) - RAM Disk"), true},
      {QStringLiteral("Z: (") + deep + QLatin1Char(')'), QString(), QStringLiteral("Z: (/mnt/"),
       QStringLiteral("scratch)"), true},
      // Labels with brackets of their own: only the outer pair frames the label.
      {QStringLiteral("D: (") + deep + QStringLiteral(" (copy))"), QStringLiteral(" - Remote / Network"),
       QStringLiteral("D: (/mnt/"), QStringLiteral("(copy)) - Remote / Network"), true},
  };
  for (const Case& c : cases) {
    const QString shown = FittedHeading(c.base, c.suffix, metrics, 318);
    EXPECT_TRUE(shown.startsWith(c.head)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.tail)) << shown.toStdString();
    EXPECT_EQ(shown.contains(kEllipsis), c.shortened) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), 318) << shown.toStdString();
  }
}

TEST(FittedHeadingTest, AHeadingWithoutLabelIsShortenedAtItsEnd) {
  const QFontMetrics metrics(ControlFont(11, true));
  const QString shown = FittedHeading(QStringLiteral("ALL FIXED DRIVES AND A VERY LONG TEXT"), QString(), metrics, 60);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("ALL"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(kEllipsis));
}

}  // namespace
}  // namespace quarvelin
