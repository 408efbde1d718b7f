/*
 * Shows a date as words and re-arms a single-shot timer at each refresh while visible, so the
 * interval can change with the date's distance from now.
 */
#include "ui/RelativeDate.h"

#include "ui/RelativeDateText.h"

#include <QLocale>
#include <QTimeZone>
#include <QTimer>

RelativeDate::RelativeDate(QDateTime date, QWidget *parent)
    : QLabel(parent)
    , m_date(std::move(date))
    , m_timer(new QTimer(this))
{
    setTextFormat(Qt::PlainText);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &RelativeDate::refresh);
    refresh();
}

void RelativeDate::setDate(QDateTime date)
{
    m_date = std::move(date);
    refresh();
}

void RelativeDate::refresh()
{
    // Read once, so the words and the next interval are worked out from the same moment.
    const QDateTime now = relative::now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QLocale locale;
    setText(relative::dateText(m_date, now, zone, locale.firstDayOfWeek()));
    setToolTip(relative::helpText(m_date, zone, locale));
    // A hidden label or an invalid date starts no timer; showEvent() refreshes again and so
    // restarts the chain.
    if (isVisible() && m_date.isValid())
        m_timer->start(relative::refreshInterval(m_date, now));
}

void RelativeDate::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    refresh();
}

void RelativeDate::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    m_timer->stop();
}
