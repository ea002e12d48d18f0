#include "res/builder_ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <limits>
#include <vector>

#include "serial/ports.h"

namespace tarnel::res {

// ---- registry ----------------------------------------------------------------------------------

void ControlRegistry::Add(int dlg, int id, QWidget* widget) {
    m_controls.insert({dlg, id}, widget);
}

QWidget* ControlRegistry::Find(int dlg, int id) const {
    return m_controls.value({dlg, id}).data();
}

void ControlRegistry::AddDialog(int dlg, QWidget* widget) {
    m_dialogs.insert(dlg, widget);
}

QWidget* ControlRegistry::Dialog(int dlg) const {
    return m_dialogs.value(dlg).data();
}

// ---- tab control -------------------------------------------------------------------------------

TabControl::TabControl(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)) {
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setUsesScrollButtons(true);
    m_bar->move(0, 0);
}

void TabControl::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
}

QRect TabControl::PageRect() const {
    const int top = m_bar->sizeHint().height();
    return QRect(1, top, width() - 4, height() - top - 2);
}

void TabControl::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    const int barHeight = m_bar->sizeHint().height();
    opt.rect = QRect(0, barHeight - 1, width(), height() - barHeight + 1);
    opt.tabBarSize = m_bar->sizeHint();
    opt.shape = m_bar->shape();
    opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
}

// ---- spin arrows -------------------------------------------------------------------------------

SpinButtons::SpinButtons(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    auto arrow = [this](Qt::ArrowType type, const char* name, int direction) {
        auto* b = new QToolButton(this);
        b->setArrowType(type);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);  // the keys go to the buddy or to the arrows as a whole
        b->setText(QString::fromLatin1(name));
        b->setAccessibleName(QString::fromLatin1(name));
        connect(b, &QToolButton::clicked, this, [this, direction] {
            if (isEnabled()) emit stepped(direction);
        });
        return b;
    };
    m_up = arrow(Qt::UpArrow, "Up", +1);
    m_down = arrow(Qt::DownArrow, "Down", -1);
}

void SpinButtons::SetBuddy(QWidget* edit) {
    if (m_buddy) m_buddy->removeEventFilter(this);
    m_buddy = edit;
    if (m_buddy) {
        m_buddy->installEventFilter(this);
        setFocusPolicy(Qt::NoFocus);
    } else {
        setFocusPolicy(Qt::StrongFocus);
    }
}

bool SpinButtons::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            emit stepped(key == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SpinButtons::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        emit stepped(event->key() == Qt::Key_Up ? +1 : -1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void SpinButtons::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

void SpinButtons::SetName(const QString& name) {
    setAccessibleName(name);
    // Each arrow reads as "<spin> up" / "<spin> down" to assistive technology.
    m_up->setAccessibleName(name.isEmpty() ? QStringLiteral("Up") : name + QStringLiteral(" up"));
    m_down->setAccessibleName(name.isEmpty() ? QStringLiteral("Down")
                                             : name + QStringLiteral(" down"));
}

// ---- controls ----------------------------------------------------------------------------------

namespace {

Qt::Alignment TextAlignment(unsigned style) {
    if (style & AlignRight) return Qt::AlignRight | Qt::AlignVCenter;
    if (style & AlignCenter) return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QWidget* NewWidget(const ControlTemplate& c, const QString& text, QWidget* parent) {
    switch (c.kind) {
        case Kind::Label: {
            auto* w = new QLabel(text, parent);
            w->setTextFormat(Qt::PlainText);
            Qt::Alignment a = TextAlignment(c.style);
            if (c.style & WordWrap) {
                w->setWordWrap(true);
                a = (a & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
            }
            w->setAlignment(a);
            return w;
        }
        case Kind::Icon: {
            auto* w = new QLabel(parent);
            w->setPixmap(AppIcon().pixmap(32, 32));
            return w;
        }
        case Kind::Edit: {
            auto* w = new QLineEdit(text, parent);
            if (c.style & Password) w->setEchoMode(QLineEdit::Password);
            if (c.style & ReadOnly) w->setReadOnly(true);
            if (c.style & NoBorder) w->setFrame(false);
            if (c.style & Digits)
                w->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), w));
            w->setAlignment(TextAlignment(c.style));
            return w;
        }
        case Kind::RichEdit: {
            auto* w = new QPlainTextEdit(parent);
            w->setReadOnly(c.style & ReadOnly);
            w->setUndoRedoEnabled(false);
            w->setLineWrapMode(QPlainTextEdit::NoWrap);
            w->setVerticalScrollBarPolicy((c.style & VScroll) ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAsNeeded);
            w->setHorizontalScrollBarPolicy((c.style & HScroll) ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAsNeeded);
            w->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            return w;
        }
        case Kind::Button:
        case Kind::DefButton: {
            auto* w = new QPushButton(text, parent);
            // Enter is never a click in this tool's main window; only a modal box has a default.
            w->setAutoDefault(c.kind == Kind::DefButton);
            w->setDefault(c.kind == Kind::DefButton);
            return w;
        }
        case Kind::Check:
            return new QCheckBox(text, parent);
        case Kind::Radio: {
            auto* w = new QRadioButton(text, parent);
            // Radio buttons are exclusive per group (from one GroupStart to the next), not per
            // parent: a button in a QButtonGroup follows the group alone. autoExclusive stays on,
            // as assistive technology reads a checkable button without it as a check box.
            auto* group = parent->property("tarnelRadioGroup").value<QButtonGroup*>();
            if (!group || (c.style & GroupStart)) {
                group = new QButtonGroup(parent);
                parent->setProperty("tarnelRadioGroup", QVariant::fromValue(group));
            }
            group->addButton(w);
            return w;
        }
        case Kind::Group:
            return new QGroupBox(text, parent);
        case Kind::DropList: {
            auto* w = new QComboBox(parent);
            w->setProperty("sorted", bool(c.style & Sorted));
            return w;
        }
        case Kind::ListBox: {
            auto* w = new QListWidget(parent);
            w->setSelectionMode(QAbstractItemView::SingleSelection);
            return w;
        }
        case Kind::Slider: {
            auto* w = new QSlider(Qt::Horizontal, parent);
            w->setRange(0, 100);
            if (c.style & Ticks) w->setTickPosition(QSlider::TicksBelow);
            return w;
        }
        case Kind::UpDown:
            return new SpinButtons(parent);
        case Kind::Tab:
            return new TabControl(parent);
    }
    return new QWidget(parent);
}

}  // namespace

QWidget* CreateControl(const ControlTemplate& c, QWidget* parent) {
    const QString text = c.text ? QString::fromUtf8(c.text) : QString();
    QWidget* w = NewWidget(c, text, parent);
    if (c.id != kNoId) w->setObjectName(QString::number(c.id));
    w->setProperty("ctrlId", c.id);
    if (c.name) {
        if (auto* spin = qobject_cast<SpinButtons*>(w))
            spin->SetName(QString::fromUtf8(c.name));
        else
            w->setAccessibleName(QString::fromUtf8(c.name));
    }

    PixelRect r = ToPixels(c);
    // A drop-down list's template height is its open height; closed it is one row high.
    if (c.kind == Kind::DropList) r.h = w->sizeHint().height();
    w->setGeometry(r.x, r.y, r.w, r.h);
    if (c.style & Hidden) w->hide();
    if (c.style & Disabled) w->setEnabled(false);
    return w;
}

namespace {

// ---- focus order -------------------------------------------------------------------------------
// Tab follows the reading order of the dialog: top to bottom, left to right, one group box at a
// time. A recursive cut: the controls are split into bands that no control spans (read top to
// bottom); a band that cannot be split so is split into columns (left to right); what cannot be
// split either keeps the table's order. A group box is read as one block, its controls inside.

struct Unit {
    QRect rect;
    int row = 0;              // table order
    QList<QWidget*> stops;    // what Tab visits for a control
    std::vector<Unit> inner;  // a group box's contents, or the parts of a cut
};

// The widgets Tab visits for a control: the control itself, or its focusable parts (the tab
// control's bar). Spin arrows with a buddy are stepped from the buddy and have none.
QList<QWidget*> TabStops(QWidget* w) {
    if (w->focusPolicy() & Qt::TabFocus) return {w};
    QList<QWidget*> stops;
    for (QWidget* child : w->findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::TabFocus) stops << child;
    return stops;
}

qint64 Area(const QRect& r) {
    return qint64(r.width()) * r.height();
}

// Controls that overlap by a pixel or two (dialog units rounded to pixels) still read as
// separate rows or columns.
constexpr int kOverlapSlack = 2;

// Splits into bands (vertical) or columns that no unit spans, in reading order.
std::vector<Unit> Split(std::vector<Unit> units, bool vertical) {
    std::stable_sort(units.begin(), units.end(), [vertical](const Unit& a, const Unit& b) {
        return vertical ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    std::vector<Unit> parts;
    int end = std::numeric_limits<int>::min();
    for (Unit& u : units) {
        const int from = vertical ? u.rect.top() : u.rect.left();
        const int to = vertical ? u.rect.top() + u.rect.height() : u.rect.left() + u.rect.width();
        if (parts.empty() || from >= end - kOverlapSlack) parts.push_back(Unit{});
        end = std::max(end, to);
        parts.back().inner.push_back(std::move(u));
    }
    return parts;
}

void Flatten(std::vector<Unit> units, QList<QWidget*>& out) {
    if (units.size() > 1) {
        std::vector<Unit> parts = Split(std::move(units), true);
        if (parts.size() == 1) parts = Split(std::move(parts.front().inner), false);
        if (parts.size() > 1) {
            for (Unit& part : parts) Flatten(std::move(part.inner), out);
            return;
        }
        units = std::move(parts.front().inner);
        std::stable_sort(units.begin(), units.end(),
                         [](const Unit& a, const Unit& b) { return a.row < b.row; });
    }
    for (Unit& u : units) {
        out += u.stops;
        Flatten(std::move(u.inner), out);
    }
}

// The controls of one dialog (in table order) in the order Tab should visit them.
QList<QWidget*> ReadingOrder(const QList<QWidget*>& controls) {
    std::vector<Unit> units;
    std::vector<std::size_t> groups;
    for (int row = 0; row < controls.size(); ++row) {
        QWidget* w = controls[row];
        const bool group = qobject_cast<QGroupBox*>(w) != nullptr;
        Unit u{w->geometry(), row, group ? QList<QWidget*>() : TabStops(w), {}};
        if (!group && u.stops.isEmpty()) continue;
        if (group) groups.push_back(units.size());
        units.push_back(std::move(u));
    }
    // Each control or box belongs to the smallest larger box around its centre (boxes nest).
    std::vector<std::ptrdiff_t> owner(units.size(), -1);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const QPoint centre = units[i].rect.center();
        for (std::size_t g : groups) {
            if (g == i || !units[g].rect.contains(centre)) continue;
            if (Area(units[g].rect) <= Area(units[i].rect)) continue;
            if (owner[i] < 0 || Area(units[g].rect) < Area(units[owner[i]].rect))
                owner[i] = std::ptrdiff_t(g);
        }
    }
    // Smallest first: a box's own contents are in place before it moves into its owner.
    std::vector<std::size_t> bySize(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) bySize[i] = i;
    std::stable_sort(bySize.begin(), bySize.end(), [&units](std::size_t a, std::size_t b) {
        return Area(units[a].rect) < Area(units[b].rect);
    });
    std::vector<bool> moved(units.size(), false);
    for (std::size_t i : bySize) {
        if (owner[i] < 0) continue;
        units[owner[i]].inner.push_back(std::move(units[i]));
        moved[i] = true;
    }
    std::vector<Unit> top;
    for (std::size_t i = 0; i < units.size(); ++i)
        if (!moved[i]) top.push_back(std::move(units[i]));
    QList<QWidget*> order;
    Flatten(std::move(top), order);
    return order;
}

void ChainFocus(QWidget* after, const QList<QWidget*>& order) {
    for (QWidget* w : order) {
        if (after) QWidget::setTabOrder(after, w);
        after = w;
    }
}

// Creates the controls and returns them in the order Tab visits them.
QList<QWidget*> CreateControls(const DialogTemplate& t, QWidget* dialog,
                               ControlRegistry* registry) {
    if (registry) registry->AddDialog(t.id, dialog);
    dialog->setProperty("dlgId", t.id);
    QList<QWidget*> created;
    QWidget* previous = nullptr;
    for (const ControlTemplate& c : t.controls) {
        QWidget* w = CreateControl(c, dialog);
        created << w;
        if (registry && c.id != kNoId) registry->Add(t.id, c.id, w);
        if (auto* spin = qobject_cast<SpinButtons*>(w); spin && (c.style & Buddy)) {
            spin->SetBuddy(previous);
            // The arrows take the right end of the buddy's rectangle; the edit gives way.
            if (previous) {
                const QRect edit = previous->geometry();
                spin->setGeometry(edit.right() + 1 - spin->width(), edit.y(), spin->width(),
                                  edit.height());
                previous->resize(edit.width() - spin->width(), edit.height());
            }
        }
        previous = w;
    }
    dialog->setProperty("tarnelRadioGroup", QVariant());
    return ReadingOrder(created);
}

}  // namespace

void BuildControls(const DialogTemplate& t, QWidget* dialog, ControlRegistry* registry) {
    ChainFocus(nullptr, CreateControls(t, dialog, registry));
}

void BuildPage(const DialogTemplate& t, QWidget* page, ControlRegistry* registry) {
    page->setObjectName(QString::number(t.id));
    page->resize(DluX(t.w), DluY(t.h));
    // A page in the tab control is read right after the tab bar.
    auto* tabs = qobject_cast<TabControl*>(page->parentWidget());
    ChainFocus(tabs ? tabs->Bar() : nullptr, CreateControls(t, page, registry));
}

DialogBase BaseOf(const QFont& font) {
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters + 26) / 52, fm.height()};
}

void UseDialogFont(int pointSize) {
    QFont f = QApplication::font();
    f.setPointSize(pointSize);
    QApplication::setFont(f);
    // Never below the reference: the region preview and the scale marks are drawn in fixed
    // pixels, and a font measured smaller (Tahoma under Wine at 150 %) would pull the controls
    // onto them.
    const DialogBase base = BaseOf(f);
    SetCurrentBase({std::max(base.x, kReferenceBase.x), std::max(base.y, kReferenceBase.y)});
}

int AddSortedRow(QComboBox* box, const QString& text) {
    int row = box->count();
    if (box->property("sorted").toBool()) {
        row = 0;
        while (row < box->count() && !tarnel::SortedBefore(text, box->itemText(row))) ++row;
    }
    box->insertItem(row, text);
    return row;
}

// ---- icon --------------------------------------------------------------------------------------

namespace {
QPixmap DrawIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A camera body with a lens, in the product's blue.
    QPainterPath body;
    body.addRoundedRect(QRectF(s * 0.06, s * 0.22, s * 0.88, s * 0.62), s * 0.1, s * 0.1);
    p.fillPath(body, QColor(30, 60, 140));
    p.fillRect(QRectF(s * 0.62, s * 0.12, s * 0.22, s * 0.12), QColor(30, 60, 140));
    p.setBrush(QColor(220, 230, 245));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(s * 0.45, s * 0.53), s * 0.24, s * 0.24);
    p.setBrush(QColor(20, 30, 60));
    p.drawEllipse(QPointF(s * 0.45, s * 0.53), s * 0.14, s * 0.14);
    p.setBrush(QColor(128, 0, 255));
    p.drawEllipse(QPointF(s * 0.82, s * 0.34), s * 0.05, s * 0.05);
    return pm;
}
}  // namespace

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) icon.addPixmap(DrawIcon(size));
    return icon;
}

}  // namespace tarnel::res
