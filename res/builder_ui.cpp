#include "res/builder_ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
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
            // parent.
            w->setAutoExclusive(false);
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

void BuildControls(const DialogTemplate& t, QWidget* dialog, ControlRegistry* registry) {
    if (registry) registry->AddDialog(t.id, dialog);
    dialog->setProperty("dlgId", t.id);
    QWidget* previous = nullptr;
    for (const ControlTemplate& c : t.controls) {
        QWidget* w = CreateControl(c, dialog);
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
}

void BuildPage(const DialogTemplate& t, QWidget* page, ControlRegistry* registry) {
    page->setObjectName(QString::number(t.id));
    page->resize(DluX(t.w), DluY(t.h));
    BuildControls(t, page, registry);
}

void UseDialogFont() {
    QFont f = QApplication::font();
    f.setPointSize(8);
    QApplication::setFont(f);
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
