#include "ui/PinnedSections.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

PinnedSections::PinnedSections(QScrollArea *area)
    : QObject(area)
    , m_area(area)
{
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &PinnedSections::update);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &PinnedSections::update);
    area->viewport()->installEventFilter(this);
}

QWidget *PinnedSections::add(QWidget *header, QVBoxLayout *layout)
{
    auto *place = new QWidget(layout->parentWidget());
    place->setObjectName(QStringLiteral("pinnedPlace"));
    auto *holder = new QVBoxLayout(place);
    holder->setContentsMargins(0, 0, 0, 0);
    header->setParent(place);
    holder->addWidget(header);
    place->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(place);
    m_sections.append(Section{place, header});
    place->installEventFilter(this);
    return place;
}

void PinnedSections::clear()
{
    putBack();
    for (const Section &section : std::as_const(m_sections))
        if (section.place)
            section.place->removeEventFilter(this);
    m_sections.clear();
}

QWidget *PinnedSections::pinned() const
{
    return m_lifted >= 0 ? m_sections[m_lifted].header.data() : nullptr;
}

bool PinnedSections::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move)
        QTimer::singleShot(0, this, &PinnedSections::update);
    return QObject::eventFilter(watched, event);
}

void PinnedSections::putBack()
{
    if (m_lifted < 0)
        return;
    const Section &section = m_sections[m_lifted];
    m_lifted = -1;
    if (!section.place || !section.header)
        return;
    section.header->setParent(section.place);
    section.place->layout()->addWidget(section.header);
    section.place->setMinimumHeight(0);
    section.place->setMaximumHeight(QWIDGETSIZE_MAX);
    section.header->show();
}

void PinnedSections::lift(qsizetype index)
{
    const Section &section = m_sections[index];
    // The place keeps the header's height, so nothing below moves.
    section.place->setFixedHeight(section.place->height());
    section.place->layout()->removeWidget(section.header);
    // Over the column, not over the viewport: a widget standing over the viewport would keep the
    // column from being moved in the window's backing store as it scrolls, and every step of the
    // wheel would draw the whole viewport again. In the column it moves with the rest, then takes
    // its place at the top edge again, which draws only what it uncovered.
    section.header->setParent(m_area->widget());
    section.header->show();
    m_lifted = index;
}

void PinnedSections::update()
{
    QWidget *column = m_area->widget();
    if (!column)
        return;
    const int top = m_area->verticalScrollBar()->value();
    qsizetype chosen = -1;
    QList<int> tops(m_sections.size(), -1);
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        const Section &section = m_sections[i];
        if (!section.place || !section.header || !section.place->isVisibleTo(column))
            continue;
        tops[i] = section.place->mapTo(column, QPoint(0, 0)).y();
        if (tops[i] < top)
            chosen = i;
    }
    if (chosen != m_lifted) {
        putBack();
        if (chosen >= 0)
            lift(chosen);
    }
    if (m_lifted < 0)
        return;
    const Section &section = m_sections[m_lifted];
    const int height = section.place->height();
    int y = 0;
    for (qsizetype i = m_lifted + 1; i < m_sections.size(); ++i)
        if (tops[i] >= 0) {
            y = std::min(0, tops[i] - top - height);
            break;
        }
    const QPoint at = section.place->mapTo(column, QPoint(0, 0));
    section.header->setGeometry(at.x(), top + y, section.place->width(), height);
    section.header->raise();
}
