/*
 * Shows plain text that can shrink or grow its own box, and tells screen readers how labels belong
 * together. Place sets the box and alignment that later SetText calls refit from. SetReadAs links
 * a value label to its caption and to a continuation; Reading joins the texts, and LabelAccessible
 * turns the links into names and relations.
 */
#include "ui/controls/label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>

namespace quarvelin {
namespace {

// A static text as assistive tools see it; a value label is labelled by its caption alone (not
// by the group around it), and a caption names the labels whose values it labels.
class LabelAccessible : public QAccessibleWidget {
 public:
  explicit LabelAccessible(Label* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return Shown().Reading();
    return QAccessibleWidget::text(kind);
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found;
    if (Shown().Caption() == nullptr) found = QAccessibleWidget::relations(match);
    if ((match & QAccessible::Label) && Shown().Caption() != nullptr) {
      found.append({QAccessible::queryAccessibleInterface(Shown().Caption()), QAccessible::Label});
    }
    // A caption keeps no list of its values, so they are searched for among the direct children of
    // its own parent. A value label under another parent is not found here.
    if ((match & QAccessible::Labelled) && Shown().parentWidget() != nullptr) {
      for (Label* value : Shown().parentWidget()->findChildren<Label*>(Qt::FindDirectChildrenOnly)) {
        if (value->Caption() == &Shown())
          found.append({QAccessible::queryAccessibleInterface(value), QAccessible::Labelled});
      }
    }
    return found;
  }

 private:
  const Label& Shown() const { return *static_cast<const Label*>(widget()); }
};

QAccessibleInterface* MakeLabelAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(Label::staticMetaObject.className())) return nullptr;
  return new LabelAccessible(static_cast<Label*>(object));  // owned by Qt's accessibility cache
}

}  // namespace

Label::Label(const QString& text, QWidget* parent) : QLabel(parent) {
  static const bool accessibleKnown = (QAccessible::installFactory(MakeLabelAccessible), true);
  (void)accessibleKnown;
  // Plain text turns off Qt's detection of rich text, so markup characters appear as typed.
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
  setMargin(0);
  setIndent(0);
  setText(text);
}

void Label::Place(int left, int top, int width, int height, bool autoSize, Qt::Alignment alignment) {
  autoSize_ = autoSize;
  setAlignment(alignment | Qt::AlignVCenter);
  setGeometry(left, top, width, height);
  // Fitting needs the geometry and alignment set above, since they decide which edge stays in
  // place.
  if (autoSize_) FitToText();
}

void Label::SetText(const QString& text) {
  if (text == this->text()) return;
  setText(text);
  if (autoSize_) FitToText();
  // The label that this one continues includes this text in its Reading, so its name has changed
  // too although its own text has not.
  if (continues_ && QAccessible::isActive()) {
    QAccessibleEvent changed(continues_.data(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

void Label::SetReadAs(Label* caption, Label* continuation) {
  caption_ = caption;
  continuation_ = continuation;
  // The back link lets the continuation's SetText announce the change on this label. Links are
  // QPointers and turn null when a label is destroyed.
  if (continuation != nullptr) continuation->continues_ = this;
}

// Runs of blanks that align the visible text ("1 024  bytes") are read as one.
QString Label::Reading() const {
  if (!accessibleName().isEmpty()) return accessibleName();
  if (continuation_.isNull() || continuation_->text().isEmpty()) return text().simplified();
  return text().simplified() + QStringLiteral(", ") + continuation_->text().simplified();
}

void Label::SetOwnBackground(const QColor& color) {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, color);
  setPalette(colours);
  setAutoFillBackground(true);
}

void Label::FitToText() {
  const QFontMetrics metrics(font());
  const int width = metrics.horizontalAdvance(text());
  const int height = metrics.height();
  QRect place = geometry();
  if (alignment() & Qt::AlignRight) {
    // The right edge must be read before the width changes. A box at 100 with width 50 has right()
    // 149; for a text 30 wide the left becomes 120, and setWidth then ends it at 149 again.
    place.setLeft(place.right() + 1 - width);
  } else if (alignment() & Qt::AlignHCenter) {
    place.setLeft(place.center().x() - width / 2);
  }
  place.setWidth(width);
  place.setHeight(height);
  setGeometry(place);
}

}  // namespace quarvelin
