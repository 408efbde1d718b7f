/*
 * Builds a button out of a chevron and the caller's label, both transparent to the mouse so that
 * clicks land on the button. A click does not turn the chevron by itself: the owner calls setOpen,
 * also once at the start, as the chevron has no picture until then.
 */
#include "ui/DisclosureRow.h"

#include "platform/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTransform>

#include <algorithm>

DisclosureRow::DisclosureRow(QLabel *label, int chevronColumn, int chevronSize, const QColor &chevronColor,
    int labelLineHeight, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_chevron(new QLabel)
    , m_size(chevronSize)
    , m_color(chevronColor)
{
    setCheckable(false);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    // At least one text line tall, so the chevron centres on the label's first line: 10 in a line
    // of 20 leaves 5 above.
    m_chevron->setFixedSize(chevronColumn, std::max(labelLineHeight, chevronSize));
    m_chevron->setAlignment(Qt::AlignCenter);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_chevron, 0, Qt::AlignTop);
    layout->addWidget(m_label, 1);
}

void DisclosureRow::setOpen(bool open)
{
    QPixmap chevron = Symbols::pixmap(u"chevron.right", m_color, QSize(m_size, m_size), devicePixelRatioF());
    if (open)
        chevron = chevron.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    m_chevron->setPixmap(chevron);
    m_open = open;
}
