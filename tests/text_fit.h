// Whether a control's text fits the control in the font it is drawn with: the text plus the
// indicator of a check or radio box, or a button's frame. A text wider than its control is
// cut on screen.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <optional>

namespace tarnel::test {

struct Fit {
    QString text;
    int needed;
    int available;
};

// The room a control's text takes and has; nothing for controls without a text of their own.
inline std::optional<Fit> TextFit(QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    QStyle* style = w->style();
    if (auto* l = qobject_cast<QLabel*>(w))
        return Fit{l->text(), fm.horizontalAdvance(l->text()), l->contentsRect().width()};
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return Fit{c->text(),
                   fm.horizontalAdvance(c->text()) + style->pixelMetric(QStyle::PM_IndicatorWidth) +
                       style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
                   c->width()};
    if (auto* r = qobject_cast<QRadioButton*>(w))
        return Fit{r->text(),
                   fm.horizontalAdvance(r->text()) +
                       style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                       style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing),
                   r->width()};
    if (auto* b = qobject_cast<QPushButton*>(w))
        return Fit{
            b->text(),
            fm.horizontalAdvance(b->text()) + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth),
            b->width()};
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return Fit{g->title(), fm.horizontalAdvance(g->title()), g->width()};
    return std::nullopt;
}

// "name "text": needed in available" for every shown child of `dialog` whose text is cut.
inline QStringList Misfits(QWidget* dialog, int* checked = nullptr) {
    QStringList out;
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isHidden()) continue;
        const std::optional<Fit> fit = TextFit(w);
        if (!fit) continue;
        if (checked) ++*checked;
        if (fit->needed > fit->available)
            out << QStringLiteral("%1 \"%2\": %3 pixels in %4")
                       .arg(w->objectName(), fit->text)
                       .arg(fit->needed)
                       .arg(fit->available);
    }
    return out;
}

}  // namespace tarnel::test
