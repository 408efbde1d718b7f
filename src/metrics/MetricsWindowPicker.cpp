/*
 * Offers the window codes in a menu and keeps the button's text, the check marks and m_code in
 * step. A menu choice and setCode() both go through show(), which changes all three together, but
 * only a menu choice emits codeChanged. Each entry carries its code as data, which is how show()
 * finds the one to check.
 */
#include "metrics/MetricsWindowPicker.h"

#include "ui/Kit.h"

#include <QActionGroup>
#include <QMenu>

QSize MetricsWindowPicker::sizeHint() const
{
    return kit::clearOfMenuMark(*this, QToolButton::sizeHint());
}

MetricsWindowPicker::MetricsWindowPicker(QWidget *parent)
    : QToolButton(parent)
    , m_group(new QActionGroup(this))
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAccessibleName(QStringLiteral("Window"));
    setToolTip(MetricsWindow::pickerHelp());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_group->setExclusive(true);

    auto *menu = new QMenu(this);
    const auto addSection = [this, menu](const QString &title, const QList<qint64> &codes) {
        menu->addSection(title);
        for (const qint64 code : codes) {
            QAction *entry = menu->addAction(MetricsWindow{code}.title());
            entry->setCheckable(true);
            entry->setData(code);
            m_group->addAction(entry);
            connect(entry, &QAction::triggered, this, [this, code] {
                // Choosing the current window again is no change and emits nothing. Otherwise
                // show() runs before the signal, so a slot that reads code() gets the new value.
                if (code == m_code)
                    return;
                show(code);
                Q_EMIT codeChanged(code);
            });
        }
    };
    addSection(QStringLiteral("Rolling"), MetricsWindow::rollingChoices());
    addSection(QStringLiteral("Calendar"), MetricsWindow::calendarChoices());
    setMenu(menu);
    // Called directly because setCode() would return early for the code already held, leaving the
    // button without text. The entries must exist by now for one to be checked.
    show(m_code);
}

void MetricsWindowPicker::setCode(qint64 code)
{
    if (code != m_code)
        show(code);
}

QList<QAction *> MetricsWindowPicker::entries() const
{
    return m_group->actions();
}

void MetricsWindowPicker::show(qint64 code)
{
    m_code = code;
    setText(MetricsWindow{code}.title());
    // A code the menu does not offer checks nothing.
    if (QAction *checked = m_group->checkedAction())
        checked->setChecked(false);
    // Checking an entry from code emits toggled, not triggered, so this loop never announces a
    // change.
    for (QAction *entry : m_group->actions()) {
        if (entry->data().toLongLong() == code)
            entry->setChecked(true);
    }
}
