// Whether a control's text fits the control in the font it is drawn with: each line of the text
// plus the indicator of a check or radio box, or a button's frame; an edit's contents inside its
// frame. A word-wrapped label needs its widest word and the height of the wrapped text. A text
// larger than its control is cut on screen.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <optional>

namespace tarnel::test {

struct Fit {
    QString text;
    int needed;
    int available;
    int neededHeight = 0;
    int availableHeight = 0;
};

inline int WidestLine(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

inline int LinesHeight(const QFontMetrics& fm, const QString& text) {
    return fm.boundingRect(QRect(0, 0, 10000, 10000), 0, text).height();
}

// The room a text takes in an edit and the room the edit shows it in: the contents rectangle
// of its frame, less its text margins and the margin the edit keeps on either side of the text.
// A text wider than that scrolls: part of it is out of view.
inline Fit EditFit(QLineEdit* e, const QString& text) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth =
        e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (e->isReadOnly()) opt.state |= QStyle::State_ReadOnly;
    constexpr int kTextMargin = 2;  // QLineEdit's own, each side
    const QRect r = e->style()
                        ->subElementRect(QStyle::SE_LineEditContents, &opt, e)
                        .marginsRemoved(e->textMargins());
    return Fit{text, e->fontMetrics().horizontalAdvance(text), r.width() - 2 * kTextMargin};
}

// The room a control's text takes and has; nothing for controls without a text of their own.
// An edit's text is its contents.
inline std::optional<Fit> TextFit(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().isEmpty() || e->echoMode() != QLineEdit::Normal
                   ? std::nullopt
                   : std::optional<Fit>(EditFit(e, e->text()));
    // An arrow pad's button shows no text, so nothing of it can be cut.
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text().isEmpty()) return std::nullopt;
    const QFontMetrics fm = w->fontMetrics();
    QStyle* style = w->style();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QRect r = l->contentsRect();
        if (l->wordWrap()) {
            int widestWord = 0;
            for (const QString& word : l->text().split(QRegularExpression("\\s+")))
                widestWord = std::max(widestWord, fm.horizontalAdvance(word));
            return Fit{l->text(), widestWord, r.width(),
                       fm.boundingRect(QRect(0, 0, r.width(), 10000), Qt::TextWordWrap, l->text())
                           .height(),
                       r.height()};
        }
        return Fit{l->text(), WidestLine(fm, l->text()), r.width(), LinesHeight(fm, l->text()),
                   r.height()};
    }
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return Fit{c->text(),
                   WidestLine(fm, c->text()) + style->pixelMetric(QStyle::PM_IndicatorWidth) +
                       style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
                   c->width(), LinesHeight(fm, c->text()), c->height()};
    if (auto* r = qobject_cast<QRadioButton*>(w))
        return Fit{r->text(),
                   WidestLine(fm, r->text()) +
                       style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                       style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing),
                   r->width(), LinesHeight(fm, r->text()), r->height()};
    if (auto* b = qobject_cast<QPushButton*>(w))
        return Fit{b->text(),
                   WidestLine(fm, b->text()) + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth),
                   b->width(), LinesHeight(fm, b->text()), b->height()};
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return Fit{g->title(), fm.horizontalAdvance(g->title()), g->width()};
    return std::nullopt;
}

inline bool Fits(const Fit& f) {
    return f.needed <= f.available && f.neededHeight <= f.availableHeight;
}

// "name "text": WxH pixels in WxH" for every shown child of `dialog` whose text is cut.
inline QStringList Misfits(QWidget* dialog, int* checked = nullptr) {
    QStringList out;
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isHidden()) continue;
        const std::optional<Fit> fit = TextFit(w);
        if (!fit) continue;
        if (checked) ++*checked;
        if (!Fits(*fit))
            out << QStringLiteral("%1 \"%2\": %3x%4 pixels in %5x%6")
                       .arg(w->objectName(), fit->text)
                       .arg(fit->needed)
                       .arg(fit->neededHeight)
                       .arg(fit->available)
                       .arg(fit->availableHeight);
    }
    return out;
}

}  // namespace tarnel::test
