#include "timeoff/TimeOffCalendarView.h"

#include "dates/DatesLogging.h"
#include "dates/DayOffColors.h"
#include "dates/PeopleDatesStore.h"
#include "dates/WorkWeek.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Dates.h"
#include "leave/LeaveModel.h"
#include "leave/LeavePolicy.h"
#include "leave/LeaveSections.h"
#include "org/OrgConfigStore.h"
#include "org/RepoProject.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "ui/PinnedHeader.h"
#include "ui/ShownRebuild.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QToolButton>
#include <QToolTip>

namespace {

constexpr double kHeader = 22;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor kindColor(Absence::Kind kind)
{
    return dayOffColor(kind == Absence::Kind::Sick ? TimelineMark::Tint::Sick : TimelineMark::Tint::Holiday);
}

QColor bankColor()
{
    return dayOffColor(TimelineMark::Tint::BankHoliday);
}

QColor heatColor(DayHeat::Tint tint)
{
    switch (tint) {
    case DayHeat::Tint::Holiday:
        return kindColor(Absence::Kind::Holiday);
    case DayHeat::Tint::Sick:
        return kindColor(Absence::Kind::Sick);
    case DayHeat::Tint::BankHoliday:
        break;
    }
    return bankColor();
}

QDate dayOf(const QDateTime &instant, const QTimeZone &zone)
{
    return dates::localDate(instant, zone);
}

bool isOffDay(const WorkingCalendar &calendar, QDate day)
{
    return !calendar.week.days.contains(bankholidays::weekdayNumber(day)) || calendar.holidays.contains(dates::dayKey(day));
}

QPainterPath barShape(const QRectF &rect, bool squareLeft, bool squareRight)
{
    const double r = 5;
    QPainterPath path;
    const double left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    path.moveTo(left + (squareLeft ? 0 : r), top);
    path.lineTo(right - (squareRight ? 0 : r), top);
    if (squareRight)
        path.lineTo(right, top);
    else
        path.quadTo(right, top, right, top + r);
    path.lineTo(right, bottom - (squareRight ? 0 : r));
    if (squareRight)
        path.lineTo(right, bottom);
    else
        path.quadTo(right, bottom, right - r, bottom);
    path.lineTo(left + (squareLeft ? 0 : r), bottom);
    if (squareLeft)
        path.lineTo(left, bottom);
    else
        path.quadTo(left, bottom, left, bottom - r);
    path.lineTo(left, top + (squareLeft ? 0 : r));
    if (!squareLeft)
        path.quadTo(left, top, left + r, top);
    path.closeSubpath();
    return path;
}

void paintBar(QPainter &painter, const TimeOffSpan &span, const QRectF &slot, const QTimeZone &zone,
              const std::optional<QImage> &avatar)
{
    const QFontMetricsF metrics(theme::font(TextStyle::Caption));
    const double height = std::min(slot.height(), avatar ? 20.0 : metrics.height() + 4);
    const QRectF rect(slot.left(), slot.center().y() - height / 2, slot.width(), height);
    const QPainterPath shape = barShape(rect, span.continuesBefore, span.continuesAfter);
    const QColor color = kindColor(span.absence.kind);
    const bool halfDay = peopledates::isOneDay(span.absence, zone) && span.absence.half;
    painter.save();
    if (halfDay) {
        painter.fillPath(shape, withAlpha(color, 0.10));
        painter.setClipPath(shape);
        const bool morning = *span.absence.half == Absence::HalfDay::Morning;
        painter.fillRect(QRectF(morning ? rect.left() : rect.center().x(), rect.top(), rect.width() / 2, rect.height()),
                         withAlpha(color, 0.4));
        painter.setClipping(false);
        painter.setPen(QPen(withAlpha(color, 0.6), 1));
        painter.drawPath(shape);
    } else if (span.absence.approval) {
        painter.fillPath(shape, withAlpha(color, 0.12));
        QPen dashed(withAlpha(color, 0.7), 1);
        dashed.setDashPattern({3, 2});
        painter.setPen(dashed);
        painter.drawPath(shape);
    } else {
        painter.fillPath(shape, withAlpha(color, 0.35));
    }
    painter.setPen(theme::color(ThemeColor::TextPrimary));
    painter.setFont(theme::font(TextStyle::Caption));
    QRectF text = rect.adjusted(5, 0, -5, 0);
    QString label = teamcalendar::barText(span.absence, zone);
    if (avatar) {
        Avatar::paintPicture(painter, QRectF(text.left(), rect.center().y() - 10, 20, 20), *avatar,
                             painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        text.setLeft(text.left() + 24);
    } else if (!leave::displayName(span.person).isEmpty()) {
        // Without pictures the bar names whose it is.
        label = leave::displayName(span.person) + QStringLiteral(" \u00B7 ") + label;
    }
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(label, Qt::ElideRight, text.width()));
    painter.restore();
}

void paintChip(QPainter &painter, const QString &text, const QRectF &slot)
{
    const QFontMetricsF metrics(theme::font(TextStyle::Caption));
    const double height = std::min(slot.height(), metrics.height() + 4);
    const QRectF rect(slot.left(), slot.center().y() - height / 2, slot.width(), height);
    QPainterPath shape;
    shape.addRoundedRect(rect, 5, 5);
    painter.fillPath(shape, withAlpha(bankColor(), 0.35));
    painter.setPen(theme::color(ThemeColor::TextPrimary));
    painter.setFont(theme::font(TextStyle::Caption));
    const QRectF inner = rect.adjusted(5, 0, -5, 0);
    painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(QStringLiteral("\u2691 ") + text, Qt::ElideRight, inner.width()));
}

} // namespace

// --- Canvas --------------------------------------------------------------------------------------

CalendarCanvas::CalendarCanvas(TimeOffCalendarView &view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("timeOffCanvas"));
    setMouseTracking(true);
    // Clicking a day takes the focus, so Escape reaches the calendar and clears the pick.
    setFocusPolicy(Qt::ClickFocus);
    m_clickTimer.setSingleShot(true);
    if (AvatarCache *avatars = view.avatars())
        connect(avatars, &AvatarCache::loaded, this, qOverload<>(&QWidget::update));
    connect(&m_clickTimer, &QTimer::timeout, this, [this] {
        if (auto click = std::exchange(m_pendingClick, {}))
            click();
    });
}

QSize CalendarCanvas::sizeHint() const
{
    return QSize(700, m_height);
}

void CalendarCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CalendarCanvas::relayout()
{
    const CalendarFrame &frame = m_view.frame();
    const QTimeZone zone = m_view.zone();
    m_hits.clear();
    m_spans.clear();
    const double width = std::max(280, this->width());
    double y = 0;
    const auto holidaysOf = [&frame](QDate day) { return frame.entries.holidays.value(dates::dayKey(day)); };
    switch (frame.scale) {
    case CalendarScale::Month: {
        const double w = width / 7;
        y = kHeader;
        const QDate month = dayOf(m_view.anchor(), zone);
        for (const auto &[weekStart, spans] : frame.weeks) {
            const QDate first = dayOf(weekStart, zone);
            int holidayLines = 0;
            for (int i = 0; i < 7; ++i)
                holidayLines = std::max(holidayLines, int(holidaysOf(first.addDays(i)).size()));
            const int height = calendarlayout::weekRowHeight(holidayLines, spans.lanes);
            for (int i = 0; i < 7; ++i) {
                const QDate d = first.addDays(i);
                Hit hit;
                hit.kind = Hit::Kind::Day;
                hit.rect = QRectF(i * w, y, w, height);
                hit.day = dates::startOfDay(d, zone);
                hit.inMonth = d.month() == month.month() && d.year() == month.year();
                m_hits.append(hit);
                const QList<TimeOffHoliday> holidays = holidaysOf(d);
                for (qsizetype j = 0; j < holidays.size(); ++j) {
                    Hit chip;
                    chip.kind = Hit::Kind::Chip;
                    chip.rect = calendarlayout::slot(i, i, int(j), w, 0, y + calendarlayout::monthFirstLine);
                    chip.day = hit.day;
                    chip.holiday = holidays[j];
                    m_hits.append(chip);
                }
            }
            for (const TimeOffSpan &span : spans.spans) {
                Hit bar;
                bar.kind = Hit::Kind::Bar;
                bar.rect = calendarlayout::slot(span.first, span.last, holidayLines + span.lane, w, 0,
                                                y + calendarlayout::monthFirstLine);
                bar.span = m_spans.size();
                bar.person = span.person;
                m_spans.append(span);
                m_hits.append(bar);
            }
            y += height;
        }
        break;
    }
    case CalendarScale::Year: {
        const int columns = std::max(1, int((width + 20) / 250));
        const double cardWidth = (width - 20.0 * (columns - 1)) / columns;
        const double cell = cardWidth / 7;
        const int year = dayOf(frame.range.first, zone).year();
        double rowTop = 0;
        double rowHeight = 0;
        for (int m = 0; m < 12; ++m) {
            const int col = m % columns;
            if (col == 0 && m > 0) {
                rowTop += rowHeight + 20;
                rowHeight = 0;
            }
            const double left = col * (cardWidth + 20);
            const teamcalendar::MonthGrid grid = teamcalendar::monthGrid(dates::startOfDay(QDate(year, m + 1, 1), zone), zone);
            const double top = rowTop + kHeader + 16;
            const QDate gridFirst = dayOf(grid.start, zone);
            for (int index = 0; index < grid.weeks * 7; ++index) {
                const QDate d = gridFirst.addDays(index);
                Hit hit;
                hit.kind = Hit::Kind::Day;
                hit.rect = QRectF(left + (index % 7) * cell, top + (index / 7) * 26, cell - 2, 24);
                hit.day = dates::startOfDay(d, zone);
                hit.inMonth = d.month() == m + 1;
                hit.login = QString::number(m); // the card the cell belongs to
                m_hits.append(hit);
            }
            rowHeight = std::max(rowHeight, kHeader + 16 + grid.weeks * 26.0);
        }
        y = rowTop + rowHeight;
        break;
    }
    case CalendarScale::Week: {
        const double name = calendarlayout::nameColumn;
        const double w = (width - name) / 7;
        const QDate first = dayOf(frame.range.first, zone);
        y = 40;
        int holidayLines = 0;
        for (int i = 0; i < 7; ++i)
            holidayLines = std::max(holidayLines, int(holidaysOf(first.addDays(i)).size()));
        if (holidayLines > 0) {
            Hit label;
            label.kind = Hit::Kind::Name;
            label.rect = QRectF(0, y, name, calendarlayout::holidayRowHeight(holidayLines));
            label.person = Person{QString(), QStringLiteral("\u2691 Bank holidays"), {}};
            m_hits.append(label);
            for (int i = 0; i < 7; ++i) {
                const QList<TimeOffHoliday> holidays = holidaysOf(first.addDays(i));
                for (qsizetype j = 0; j < holidays.size(); ++j) {
                    Hit chip;
                    chip.kind = Hit::Kind::Chip;
                    chip.rect = QRectF(name + i * w + 2, y + 4 + j * calendarlayout::pitch, w - 4, 24);
                    chip.day = dates::startOfDay(first.addDays(i), zone);
                    chip.holiday = holidays[j];
                    m_hits.append(chip);
                }
            }
            y += calendarlayout::holidayRowHeight(holidayLines);
        }
        for (const auto &[person, spans] : frame.rows) {
            const int height = calendarlayout::personRowHeight(spans.lanes);
            Hit nameHit;
            nameHit.kind = Hit::Kind::Name;
            nameHit.rect = QRectF(0, y, name, height);
            nameHit.person = person;
            nameHit.login = person.login;
            m_hits.append(nameHit);
            for (int i = 0; i < 7; ++i) {
                Hit hit;
                hit.kind = Hit::Kind::Day;
                hit.rect = QRectF(name + i * w, y, w, height);
                hit.day = dates::startOfDay(first.addDays(i), zone);
                hit.login = person.login;
                hit.person = person;
                m_hits.append(hit);
            }
            for (const TimeOffSpan &span : spans.spans) {
                Hit bar;
                bar.kind = Hit::Kind::Bar;
                bar.rect = calendarlayout::slot(span.first, span.last, span.lane, w, name, y + 12);
                bar.span = m_spans.size();
                bar.person = span.person;
                m_spans.append(span);
                m_hits.append(bar);
            }
            y += height;
        }
        break;
    }
    }
    const int height = int(std::ceil(y)) + 2;
    if (height != m_height) {
        m_height = height;
        setMinimumHeight(height);
        updateGeometry();
    }
    update();
}

QRectF CalendarCanvas::dayRect(const QDateTime &day, const std::optional<QString> &login) const
{
    const QTimeZone zone = m_view.zone();
    const QDate d = dayOf(day, zone);
    for (const Hit &hit : m_hits) {
        if (hit.kind != Hit::Kind::Day || dayOf(hit.day, zone) != d)
            continue;
        if (m_view.frame().scale == CalendarScale::Week ? hit.login == login : (hit.inMonth || !login))
            if (m_view.frame().scale != CalendarScale::Year || hit.inMonth)
                return hit.rect;
    }
    return {};
}

QRectF CalendarCanvas::barRect(const QString &spanID) const
{
    for (const Hit &hit : m_hits)
        if (hit.kind == Hit::Kind::Bar && m_spans[hit.span].id() == spanID)
            return hit.rect;
    return {};
}

QRectF CalendarCanvas::chipRect(const QString &dayKey, int line) const
{
    int seen = 0;
    for (const Hit &hit : m_hits)
        if (hit.kind == Hit::Kind::Chip && dates::dayKey(hit.day, m_view.zone()) == dayKey && seen++ == line)
            return hit.rect;
    return {};
}

QList<std::pair<TimeOffSpan, QRectF>> CalendarCanvas::bars() const
{
    QList<std::pair<TimeOffSpan, QRectF>> list;
    for (const Hit &hit : m_hits)
        if (hit.kind == Hit::Kind::Bar)
            list.append({m_spans[hit.span], hit.rect});
    return list;
}

const CalendarCanvas::Hit *CalendarCanvas::hitAt(const QPointF &point) const
{
    // Bars and chips lie over the days: the last drawn wins.
    const Hit *found = nullptr;
    for (const Hit &hit : m_hits)
        if (hit.rect.contains(point) && (!found || hit.kind != Hit::Kind::Day))
            found = &hit;
    return found;
}

void CalendarCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const CalendarFrame &frame = m_view.frame();
    const QTimeZone zone = m_view.zone();
    const QDate today = dayOf(QDateTime::currentDateTimeUtc(), zone);
    const DayPick &pick = m_view.pick();
    const QColor separator = theme::color(ThemeColor::Separator);
    const QColor accent = theme::color(ThemeColor::Accent);
    const QLocale locale;
    painter.setFont(theme::font(TextStyle::Caption2, QFont::DemiBold));
    painter.setPen(theme::color(ThemeColor::TextSecondary));
    if (frame.scale == CalendarScale::Month) {
        const double w = width() / 7.0;
        for (int i = 0; i < 7; ++i)
            painter.drawText(QRectF(i * w, 0, w, kHeader - 6), Qt::AlignCenter,
                             locale.dayName(i + 1, QLocale::ShortFormat).toUpper());
    } else if (frame.scale == CalendarScale::Week) {
        const double w = (width() - calendarlayout::nameColumn) / 7.0;
        const QDate first = dayOf(frame.range.first, zone);
        for (int i = 0; i < 7; ++i) {
            const QDate d = first.addDays(i);
            painter.setPen(theme::color(ThemeColor::TextPrimary));
            painter.setFont(theme::font(TextStyle::Title3, QFont::Medium));
            const QRectF column(calendarlayout::nameColumn + i * w, 4, w, 32);
            painter.drawText(column, Qt::AlignCenter,
                             QString::number(d.day()) + u' ' + locale.dayName(d.dayOfWeek(), QLocale::ShortFormat).toUpper());
        }
    } else {
        const int columns = std::max(1, int((std::max(280, width()) + 20) / 250));
        const double cardWidth = (std::max(280, width()) - 20.0 * (columns - 1)) / columns;
        painter.setFont(theme::font(TextStyle::Headline));
        painter.setPen(theme::color(ThemeColor::TextPrimary));
        // Month names over each card's first day cell of the month.
        for (const Hit &hit : m_hits)
            if (hit.kind == Hit::Kind::Day && hit.inMonth && dayOf(hit.day, zone).day() == 1) {
                const int m = dayOf(hit.day, zone).month() - 1;
                const double left = (m % columns) * (cardWidth + 20);
                const double top = hit.rect.top() - 16 - (hit.rect.top() - 16 - kHeader >= 0 ? 0 : 0);
                (void)top;
                double cardTop = 0;
                for (const Hit &other : m_hits)
                    if (other.kind == Hit::Kind::Day && other.login == hit.login) {
                        cardTop = other.rect.top() - 16 - kHeader;
                        break;
                    }
                painter.drawText(QRectF(left, cardTop, cardWidth, kHeader), Qt::AlignLeft | Qt::AlignVCenter,
                                 locale.standaloneMonthName(m + 1, QLocale::LongFormat));
                painter.save();
                painter.setFont(theme::font(TextStyle::Caption2, QFont::DemiBold));
                painter.setPen(theme::color(ThemeColor::TextSecondary));
                for (int i = 0; i < 7; ++i)
                    painter.drawText(QRectF(left + i * cardWidth / 7, cardTop + kHeader, cardWidth / 7, 16),
                                     Qt::AlignCenter, locale.dayName(i + 1, QLocale::ShortFormat).left(1));
                painter.restore();
            }
    }

    for (const Hit &hit : m_hits) {
        const QDate d = dayOf(hit.day, zone);
        switch (hit.kind) {
        case Hit::Kind::Day: {
            if (frame.scale == CalendarScale::Year) {
                const QList<TimeOffEntry> entries = frame.entries.entries(hit.day, zone);
                const QList<TimeOffHoliday> holidays = frame.entries.holidays.value(dates::dayKey(d));
                const DayHeat heat = teamcalendar::dayHeat(
                    entries, holidays.isEmpty() ? std::nullopt : std::optional(teamcalendar::holidaysText(holidays)));
                QPainterPath shape;
                shape.addRoundedRect(hit.rect, 4, 4);
                if (hit.inMonth && heat.tint) {
                    const QColor fill = withAlpha(heatColor(*heat.tint), heat.opacity);
                    const bool sameHalf = !entries.isEmpty() && entries.first().half
                        && std::all_of(entries.cbegin(), entries.cend(),
                                       [&](const TimeOffEntry &e) { return e.half == entries.first().half; });
                    if (sameHalf) {
                        painter.save();
                        painter.setClipPath(shape);
                        const bool morning = *entries.first().half == Absence::HalfDay::Morning;
                        painter.fillRect(QRectF(morning ? hit.rect.left() : hit.rect.center().x(), hit.rect.top(),
                                                hit.rect.width() / 2, hit.rect.height()),
                                         fill);
                        painter.restore();
                        painter.setPen(QPen(fill, 1));
                        painter.drawPath(shape);
                    } else {
                        painter.fillPath(shape, fill);
                    }
                }
                if (d == today) {
                    painter.setPen(QPen(withAlpha(theme::color(ThemeColor::TextPrimary), 0.6), 1));
                    painter.drawPath(shape);
                }
                if (pick.isSelected(hit.day, std::nullopt)) {
                    painter.setPen(QPen(accent, 2));
                    painter.drawRoundedRect(hit.rect.adjusted(1, 1, -1, -1), 4, 4);
                }
                painter.setFont(theme::font(TextStyle::Caption2));
                painter.setPen(theme::color(!hit.inMonth                          ? ThemeColor::TextQuaternary
                                            : isOffDay(frame.orgCalendar, d)      ? ThemeColor::TextSecondary
                                                                                  : ThemeColor::TextPrimary));
                painter.drawText(hit.rect, Qt::AlignCenter, QString::number(d.day()));
                break;
            }
            const WorkingCalendar &calendar = frame.scale == CalendarScale::Week && hit.login
                ? frame.calendars.value(*hit.login, frame.orgCalendar)
                : frame.orgCalendar;
            if (pick.isSelected(hit.day, hit.login))
                painter.fillRect(hit.rect, withAlpha(accent, frame.scale == CalendarScale::Week ? 0.18 : 0.15));
            else if (frame.scale == CalendarScale::Week && isOffDay(calendar, d))
                painter.fillRect(hit.rect, withAlpha(theme::color(ThemeColor::TextQuaternary), 0.35));
            else if (hit.inMonth && isOffDay(calendar, d))
                painter.fillRect(hit.rect, withAlpha(theme::color(ThemeColor::TextSecondary), 0.08));
            painter.setPen(QPen(withAlpha(separator, 0.5), 0.5));
            painter.drawRect(hit.rect.adjusted(0.25, 0.25, -0.25, -0.25));
            if (frame.scale == CalendarScale::Month) {
                QFont font = theme::font(TextStyle::Callout, d == today ? QFont::Bold : QFont::Medium);
                painter.setFont(font);
                painter.setPen(theme::color(d == today     ? ThemeColor::Accent
                                            : hit.inMonth ? ThemeColor::TextPrimary
                                                          : ThemeColor::TextTertiary));
                painter.drawText(hit.rect.adjusted(6, 6, -6, -6), Qt::AlignLeft | Qt::AlignTop, QString::number(d.day()));
            } else if (hit.login) {
                // A person's day: "Not started", "Left" or a bank holiday of their own region.
                const PersonDates dates = m_view.store().personDates(m_view.org(), *hit.login);
                const std::optional<DayStatus> status = peopledates::dayStatus(dates, hit.day, zone);
                QString mark;
                QColor color = theme::color(ThemeColor::TextSecondary);
                if (status && status->kind == DayStatus::Kind::NotStarted)
                    mark = QStringLiteral("Not started");
                else if (status && status->kind == DayStatus::Kind::Left)
                    mark = QStringLiteral("Left");
                else if (!status && calendar.holidays.contains(dates::dayKey(d))) {
                    mark = calendar.holidays.value(dates::dayKey(d));
                    color = bankColor();
                }
                if (!mark.isEmpty()) {
                    painter.setFont(theme::font(TextStyle::Caption2, QFont::DemiBold));
                    painter.setPen(color);
                    painter.drawText(hit.rect.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                                     QFontMetricsF(painter.font()).elidedText(mark, Qt::ElideRight, hit.rect.width() - 4));
                }
            }
            break;
        }
        case Hit::Kind::Chip:
            paintChip(painter, teamcalendar::chipText(hit.holiday, frame.shownRegions), hit.rect);
            break;
        case Hit::Kind::Bar: {
            TimeOffSpan span = m_spans[hit.span];
            std::optional<QImage> picture;
            if (frame.scale == CalendarScale::Week)
                span.person = Person{QString(), QString(), {}}; // the row names the person already
            else if (m_view.avatars())
                picture = avatar(span.person);
            paintBar(painter, span, hit.rect, zone, picture);
            break;
        }
        case Hit::Kind::Name: {
            QRectF text = hit.rect.adjusted(4, 0, -4, 0);
            const bool holidaysRow = hit.person.login.isEmpty();
            if (m_view.avatars() && !holidaysRow) {
                Avatar::paintPicture(painter, QRectF(text.left(), hit.rect.center().y() - 11, 22, 22),
                                     avatar(hit.person), devicePixelRatioF());
                text.setLeft(text.left() + 30);
            }
            painter.setFont(theme::font(TextStyle::Body));
            painter.setPen(theme::color(holidaysRow ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
            painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                             QFontMetricsF(painter.font()).elidedText(leave::displayName(hit.person), Qt::ElideRight,
                                                                      text.width()));
            painter.setPen(QPen(separator, 0.5));
            painter.drawLine(QPointF(0, hit.rect.bottom()), QPointF(width(), hit.rect.bottom()));
            break;
        }
        }
    }
}

QImage CalendarCanvas::avatar(const Person &person) const
{
    AvatarCache *avatars = m_view.avatars();
    if (!avatars || !person.avatarUrl)
        return {};
    const QUrl url(*person.avatarUrl);
    if (const std::optional<QImage> image = avatars->cached(url))
        return *image;
    if (!avatars->isLoading(url))
        avatars->load(url);
    return {};
}

QString CalendarCanvas::helpAt(const QPointF &point) const
{
    const Hit *hit = hitAt(point);
    if (!hit)
        return {};
    const CalendarFrame &frame = m_view.frame();
    const QTimeZone zone = m_view.zone();
    switch (hit->kind) {
    case Hit::Kind::Bar:
        return teamcalendar::barHelp(m_spans[hit->span], zone);
    case Hit::Kind::Chip:
        return QStringLiteral("Bank holiday: ") + hit->holiday.name + u'\n' + hit->holiday.regions.join(QStringLiteral(", "));
    case Hit::Kind::Name:
        return leave::displayName(hit->person);
    case Hit::Kind::Day:
        break;
    }
    if (!hit->inMonth && frame.scale == CalendarScale::Year)
        return {};
    QList<TimeOffEntry> entries = frame.entries.entries(hit->day, zone);
    std::optional<QString> holidayText;
    if (frame.scale == CalendarScale::Week && hit->login) {
        entries.removeIf([&](const TimeOffEntry &e) { return e.person.login != *hit->login; });
        const WorkingCalendar calendar = frame.calendars.value(*hit->login, frame.orgCalendar);
        if (const auto name = calendar.holidayOn(hit->day, zone))
            holidayText = *name;
    } else {
        const QList<TimeOffHoliday> holidays = frame.entries.holidays.value(dates::dayKey(hit->day, zone));
        if (!holidays.isEmpty())
            holidayText = teamcalendar::holidaysText(holidays);
    }
    return teamcalendar::dayHelp(hit->day, entries, holidayText, zone);
}

bool CalendarCanvas::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = helpAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void CalendarCanvas::singleClick(const Hit &hit, bool shift)
{
    switch (hit.kind) {
    case Hit::Kind::Bar:
        m_view.editAbsence(m_spans[hit.span].person, m_spans[hit.span].absence);
        break;
    case Hit::Kind::Day:
        // A month card's days of the months around it take no picks.
        if (!hit.inMonth && m_view.frame().scale == CalendarScale::Year)
            return;
        m_view.pickDay(hit.day, m_view.frame().scale == CalendarScale::Week ? hit.login : std::nullopt, shift);
        break;
    case Hit::Kind::Chip:
    case Hit::Kind::Name:
        break;
    }
}

void CalendarCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const Hit *hit = hitAt(event->position());
    if (!hit)
        return;
    // A single click waits out the double-click interval, so that a double click inside a picked
    // run keeps the run; Shift is read from this click.
    const Hit copy = *hit;
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    m_pendingClick = [this, copy, shift] { singleClick(copy, shift); };
    m_clickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void CalendarCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_clickTimer.stop();
    m_pendingClick = {};
    const Hit *hit = hitAt(event->position());
    if (!hit)
        return;
    if (hit->kind == Hit::Kind::Name) {
        if (!hit->person.login.isEmpty())
            m_view.showDates(hit->person);
    } else if (hit->kind == Hit::Kind::Day) {
        if (m_view.frame().scale == CalendarScale::Week && hit->login)
            m_view.addTimeOff(hit->day, hit->login);
        else
            m_view.openWeek(hit->day);
    } else if (hit->kind == Hit::Kind::Bar) {
        m_view.editAbsence(m_spans[hit->span].person, m_spans[hit->span].absence);
    }
}

std::unique_ptr<QMenu> CalendarCanvas::menuAt(const QPointF &point)
{
    const Hit *found = hitAt(point);
    if (!found)
        return nullptr;
    const Hit hit = *found;
    auto menu = std::make_unique<QMenu>(this);
    const QTimeZone zone = m_view.zone();
    if (hit.kind == Hit::Kind::Bar) {
        const TimeOffSpan span = m_spans[hit.span];
        menu->addAction(QStringLiteral("Edit"), this, [this, span] { m_view.editAbsence(span.person, span.absence); });
        if (span.absence.approval)
            menu->addAction(QStringLiteral("Approve"), this,
                            [this, span] { m_view.approveAbsence(span.person, span.absence); });
        menu->addAction(QStringLiteral("Remove"), this, [this, span] { m_view.removeAbsence(span.person, span.absence); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Dates and Time Off"), this, [this, span] { m_view.showDates(span.person); });
    } else if (hit.kind == Hit::Kind::Name && !hit.person.login.isEmpty()) {
        menu->addAction(QStringLiteral("Dates and Time Off"), this, [this, hit] { m_view.showDates(hit.person); });
    } else if (hit.kind == Hit::Kind::Day && m_view.frame().scale == CalendarScale::Week && hit.login) {
        menu->addAction(kit::buttonText(teamcalendar::personDayMenuTitle(m_view.pick(), hit.day, hit.person, zone)), this,
                        [this, hit] { m_view.addTimeOff(hit.day, hit.login); });
        menu->addAction(QStringLiteral("Dates and Time Off"), this, [this, hit] { m_view.showDates(hit.person); });
    } else if (hit.kind == Hit::Kind::Day) {
        menu->addAction(teamcalendar::dayMenuTitle(m_view.pick(), hit.day, zone), this,
                        [this, hit] { m_view.addTimeOff(hit.day, std::nullopt); });
        if (m_view.pick().range())
            menu->addAction(QStringLiteral("Clear Selection"), this, [this] { m_view.clearSelection(); });
    } else {
        return nullptr;
    }
    return menu;
}

void CalendarCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    if (std::unique_ptr<QMenu> menu = menuAt(event->pos()))
        menu->exec(event->globalPos());
}

// --- The view ------------------------------------------------------------------------------------

TimeOffCalendarView::TimeOffCalendarView(CalendarEnvironment environment, QString org, QList<Person> people,
                                         std::optional<Person> fixedPerson, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
    , m_org(std::move(org))
    , m_people(fixedPerson ? QList<Person>{*fixedPerson} : leave::sortedByName(std::move(people)))
    , m_fixed(std::move(fixedPerson))
{
    setObjectName(QStringLiteral("timeOffCalendar"));
    setFocusPolicy(Qt::StrongFocus);
    m_anchor = teamcalendar::startOfDay(QDateTime::currentDateTimeUtc(), m_zone);
    readPreferences();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The header controls, in one group: the people page puts them in its toolbar, a person's
    // calendar in its pinned header.
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("calendarControls"));
    m_controls->setFont(theme::font(TextStyle::Body));
    auto *header = new QHBoxLayout(m_controls);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    m_title = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_title->setObjectName(QStringLiteral("rangeTitle"));
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_add = new QPushButton(m_controls);
    m_add->setToolTip(QStringLiteral("Click a day to pick it, Shift-click to pick a run of days"));
    connect(m_add, &QPushButton::clicked, this, [this] { addTimeOff(std::nullopt, std::nullopt); });
    header->addWidget(m_add);
    m_holidaysButton = new QToolButton(m_controls);
    m_holidaysButton->setIcon(Symbols::icon(QStringLiteral("flag")));
    m_holidaysButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_holidaysButton->setText(QStringLiteral("Bank Holidays"));
    m_holidaysButton->setPopupMode(QToolButton::InstantPopup);
    m_holidaysMenu = new QMenu(m_holidaysButton);
    m_holidaysButton->setMenu(m_holidaysMenu);
    connect(m_holidaysMenu, &QMenu::aboutToShow, this, &TimeOffCalendarView::fillHolidaysMenu);
    header->addWidget(m_holidaysButton);
    if (!m_fixed) {
        m_personPicker = new QComboBox(m_controls);
        m_personPicker->setAccessibleName(QStringLiteral("Person"));
        m_personPicker->addItem(QStringLiteral("Everyone"));
        // It may narrow to "Everyone" when room runs short: the longest name would otherwise set
        // the least width of the toolbar, and a long one widened the window.
        m_personPicker->setMinimumWidth(m_personPicker->sizeHint().width());
        m_personPicker->insertSeparator(1);
        for (const Person &person : m_people)
            m_personPicker->addItem(leave::displayName(person), person.login);
        connect(m_personPicker, &QComboBox::activated, this, [this](int index) {
            const QVariant login = m_personPicker->itemData(index);
            setFocusedPerson(login.isValid() ? std::optional(login.toString()) : std::nullopt);
        });
        header->addWidget(m_personPicker);
    }
    auto *scales = new QHBoxLayout;
    scales->setSpacing(0);
    m_scales = new QButtonGroup(this);
    for (CalendarScale s : {CalendarScale::Year, CalendarScale::Month, CalendarScale::Week}) {
        auto *button = new QPushButton(teamcalendar::scaleName(s), m_controls);
        button->setCheckable(true);
        kit::narrowsToText(button);
        m_scales->addButton(button, int(s));
        scales->addWidget(button);
    }
    connect(m_scales, &QButtonGroup::idClicked, this, [this](int id) { setScale(CalendarScale(id)); });
    header->addLayout(scales);
    auto *navigation = new QHBoxLayout;
    navigation->setSpacing(0);
    m_earlier = new QPushButton(Symbols::icon(QStringLiteral("chevron.left")), QString(), m_controls);
    m_earlier->setToolTip(QStringLiteral("Earlier"));
    m_today = new QPushButton(QStringLiteral("Today"), m_controls);
    kit::narrowsToText(m_today);
    m_later = new QPushButton(Symbols::icon(QStringLiteral("chevron.right")), QString(), m_controls);
    m_later->setToolTip(QStringLiteral("Later"));
    connect(m_earlier, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_today, &QPushButton::clicked, this,
            [this] { setAnchor(teamcalendar::startOfDay(QDateTime::currentDateTimeUtc(), m_zone)); });
    connect(m_later, &QPushButton::clicked, this, [this] { step(1); });
    navigation->addWidget(m_earlier);
    navigation->addWidget(m_today);
    navigation->addWidget(m_later);
    header->addLayout(navigation);
    if (m_fixed) {
        auto *row = new QWidget(this);
        auto *items = new QHBoxLayout(row);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(12);
        items->addWidget(kit::label(QStringLiteral("Time off"), TextStyle::Title3, ThemeColor::TextPrimary, row));
        m_title->setParent(row);
        items->addWidget(m_title);
        items->addStretch(1);
        items->addSpacing(8);
        m_controls->setParent(row);
        items->addWidget(m_controls);
        m_header = new PinnedHeader(row, this);
        outer->addWidget(m_header);
    } else {
        // Standing alone until a page takes the title and controls into its toolbar.
        m_header = new QWidget(this);
        auto *items = new QHBoxLayout(m_header);
        items->setContentsMargins(20, 8, 20, 8);
        items->setSpacing(12);
        m_title->setParent(m_header);
        items->addWidget(m_title);
        items->addStretch(1);
        m_controls->setParent(m_header);
        items->addWidget(m_controls);
        outer->addWidget(m_header);
    }

    m_undo = new QWidget(this);
    auto *undoRow = new QHBoxLayout(m_undo);
    undoRow->setContentsMargins(20, 6, 20, 0);
    m_undoText = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, m_undo);
    undoRow->addWidget(m_undoText);
    m_undoButton = new QPushButton(QStringLiteral("Undo"), m_undo);
    undoRow->addWidget(m_undoButton);
    undoRow->addStretch(1);
    connect(m_undoButton, &QPushButton::clicked, this, &TimeOffCalendarView::undoRemove);
    m_undo->hide();
    outer->addWidget(m_undo);
    m_notice = new HolidayNotice(m_env.holidays, this);
    m_notice->setContentsMargins(20, 6, 20, 0);
    outer->addWidget(m_notice);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 14, 20, 28);
    column->setSpacing(16);
    m_canvas = new CalendarCanvas(*this, body);
    column->addWidget(m_canvas);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(16);
    const auto swatch = [this, legend](const QColor &color, const QString &text) {
        auto *item = new QHBoxLayout;
        item->setSpacing(6);
        auto *box = new QWidget(this);
        box->setFixedSize(14, 10);
        box->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(withAlpha(color, 0.5).name(QColor::HexArgb)));
        item->addWidget(box);
        item->addWidget(kit::label(text, TextStyle::Callout, ThemeColor::TextPrimary, this));
        legend->addLayout(item);
    };
    swatch(kindColor(Absence::Kind::Holiday), QStringLiteral("Holiday"));
    swatch(kindColor(Absence::Kind::Sick), QStringLiteral("Sick"));
    swatch(bankColor(), QStringLiteral("Bank holiday"));
    m_hint = kit::label(QString(), TextStyle::Callout, ThemeColor::TextTertiary, this)->wrapping();
    legend->addWidget(m_hint, 1);
    column->addLayout(legend);
    column->addStretch(1);
    if (m_fixed) {
        // One person's calendar stands in their column, which scrolls it.
        outer->addWidget(body, 1);
    } else {
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setWidget(body);
        outer->addWidget(m_scroll, 1);
    }

    // The stores change mostly while another page is in front: hidden, the page waits until it is
    // shown; shown, it reads each change at once (what the user just did on it shows at once).
    auto *soon = new ShownRebuild(this, [this] { rebuild(); }, ShownRebuild::WhileShown::atOnce);
    connect(&m_env.store, &PeopleDatesStore::datesChanged, soon, &ShownRebuild::request);
    connect(&m_env.holidays, &BankHolidayStore::holidaysChanged, soon, &ShownRebuild::request);
    connect(&m_env.holidays, &BankHolidayStore::countriesChanged, soon, &ShownRebuild::request);
    m_env.configs.follow<RepoProjectSettings, LeaveSettings, WorkWeekSettings>(
        soon, [this, soon](const QString &changed) {
            if (changed == m_org)
                soon->request();
        });
    connect(&m_env.preferences, &Preferences::changed, soon, [this, soon](const QString &key) {
        if (key != teamcalendar::scaleKey && key != teamcalendar::hiddenRegionsKey)
            return;
        const CalendarScale before = m_scale;
        readPreferences();
        if (before != m_scale)
            m_pick.clear();
        soon->request();
    });
    rebuild();
}

void TimeOffCalendarView::readPreferences()
{
    m_scale = teamcalendar::readScale(m_env.preferences.get<QString>(teamcalendar::scaleKey)).value_or(CalendarScale::Month);
    m_hidden = m_env.preferences.get<QString>(teamcalendar::hiddenRegionsKey);
}

void TimeOffCalendarView::setScale(CalendarScale scale)
{
    // Every change of scale clears the pick; the stored scale is shared by every calendar.
    m_pick.clear();
    if (scale == m_scale) {
        rebuild();
        return;
    }
    m_scale = scale;
    m_env.preferences.setValue(teamcalendar::scaleKey, teamcalendar::scaleName(scale));
    rebuild();
}

void TimeOffCalendarView::setAnchor(const QDateTime &anchor)
{
    m_anchor = anchor;
    rebuild();
}

void TimeOffCalendarView::setFocusedPerson(const std::optional<QString> &login)
{
    m_focus = login;
    rebuild();
}

void TimeOffCalendarView::pickDay(const QDateTime &day, const std::optional<QString> &login, bool shift)
{
    m_pick.pick(day, login, shift);
    refreshHeader();
    m_canvas->update();
}

void TimeOffCalendarView::clearSelection()
{
    m_pick.clear();
    refreshHeader();
    m_canvas->update();
}

void TimeOffCalendarView::step(int periods)
{
    setAnchor(teamcalendar::step(m_scale, m_anchor, periods, m_zone));
}

void TimeOffCalendarView::openWeek(const QDateTime &day)
{
    m_anchor = day;
    setScale(CalendarScale::Week);
}

void TimeOffCalendarView::setPeople(QList<Person> people)
{
    if (m_fixed)
        return;
    people = leave::sortedByName(std::move(people));
    if (people == m_people)
        return;
    m_people = std::move(people);
    if (m_personPicker) {
        const QSignalBlocker blocker(m_personPicker);
        while (m_personPicker->count() > 2)
            m_personPicker->removeItem(2);
        for (const Person &person : std::as_const(m_people))
            m_personPicker->addItem(leave::displayName(person), person.login);
    }
    rebuild();
}

QList<Person> TimeOffCalendarView::shownPeople() const
{
    if (!m_focus)
        return m_people;
    QList<Person> shown;
    for (const Person &person : m_people)
        if (person.login == *m_focus)
            shown.append(person);
    return shown;
}

QList<BankHolidayRegion> TimeOffCalendarView::holidayRegions() const
{
    return teamcalendar::holidayRegions(m_people, m_org, m_env.store, m_env.configs);
}

QSet<QString> TimeOffCalendarView::hiddenRegions() const
{
    return teamcalendar::hiddenRegions(m_hidden);
}

bool TimeOffCalendarView::isRegionShown(const BankHolidayRegion &region) const
{
    return !hiddenRegions().contains(teamcalendar::regionKey(region));
}

void TimeOffCalendarView::setRegionShown(const BankHolidayRegion &region, bool shown)
{
    m_env.preferences.setValue(teamcalendar::hiddenRegionsKey, teamcalendar::setRegionShown(m_hidden, region, shown));
}

void TimeOffCalendarView::fillHolidaysMenu()
{
    m_holidaysMenu->clear();
    const QList<BankHolidayRegion> regions = teamcalendar::sortedRegions(holidayRegions(), m_env.holidays);
    for (const BankHolidayRegion &region : regions) {
        QAction *toggle = m_holidaysMenu->addAction(m_env.holidays.regionName(region));
        toggle->setCheckable(true);
        toggle->setChecked(isRegionShown(region));
        connect(toggle, &QAction::toggled, this, [this, region](bool on) { setRegionShown(region, on); });
    }
    m_holidaysMenu->addSeparator();
    m_holidaysMenu->addAction(QStringLiteral("Show All"), this,
                              [this] { m_env.preferences.setValue(teamcalendar::hiddenRegionsKey, QString()); });
    m_holidaysMenu->addAction(QStringLiteral("Show None"), this, [this, regions] {
        m_env.preferences.setValue(teamcalendar::hiddenRegionsKey, teamcalendar::hideAll(regions));
    });
}

void TimeOffCalendarView::loadHolidays()
{
    const auto years = teamcalendar::visibleYears(m_frame.range.first, m_frame.range.second, m_zone);
    const QList<BankHolidayRegion> regions = holidayRegions();
    m_notice->setNeeds(regions, years);
    const auto key = std::pair{years, regions};
    if (m_loadKey == key)
        return;
    m_loadKey = key;
    if (!regions.isEmpty())
        async::detach(m_env.holidays.ensureLoaded(regions, years.first, years.second), lcDates(),
                      QStringLiteral("loading bank holidays for the time-off calendar"));
}

void TimeOffCalendarView::rebuild()
{
    CalendarFrame frame;
    frame.scale = m_scale;
    frame.range = teamcalendar::visibleRange(m_scale, m_anchor, m_zone);
    const auto years = teamcalendar::visibleYears(frame.range.first, frame.range.second, m_zone);
    const QList<Person> shown = shownPeople();
    frame.calendars = teamcalendar::workingCalendars(m_people, m_org, years, m_env.store, m_env.configs, m_env.holidays);
    const QList<BankHolidayRegion> regions = holidayRegions();
    const QSet<QString> hidden = hiddenRegions();
    frame.shownRegions = int(std::count_if(regions.cbegin(), regions.cend(), [&hidden](const BankHolidayRegion &r) {
        return !hidden.contains(teamcalendar::regionKey(r));
    }));
    frame.entries = teamcalendar::buildEntries(
        shown, m_org, frame.range.first, frame.range.second, m_env.store, frame.calendars,
        teamcalendar::bankHolidays(m_org, regions, hidden, years, m_env.configs, m_env.holidays), m_zone);
    frame.orgCalendar = teamcalendar::orgCalendar(m_org, years, m_env.configs, m_env.holidays);
    if (m_scale == CalendarScale::Month) {
        for (QDateTime week = frame.range.first; week < frame.range.second; week = teamcalendar::addDays(week, 7, m_zone))
            frame.weeks.append({week, teamcalendar::buildSpans(shown, m_org, week, m_env.store, m_zone)});
    } else if (m_scale == CalendarScale::Week) {
        for (const Person &person : shown)
            frame.rows.append({person, teamcalendar::buildSpans({person}, m_org, frame.range.first, m_env.store, m_zone)});
    }
    m_frame = std::move(frame);
    loadHolidays();
    refreshHeader();
    m_canvas->relayout();
    Q_EMIT frameChanged();
}

void TimeOffCalendarView::refreshHeader()
{
    m_title->setText(teamcalendar::rangeTitle(m_scale, m_anchor, m_zone));
    m_add->setText(QStringLiteral("+ ") + teamcalendar::addTitle(m_pick, m_zone));
    m_add->setEnabled(!m_people.isEmpty());
    const bool anyRegion = !holidayRegions().isEmpty();
    m_holidaysButton->setEnabled(anyRegion);
    m_holidaysButton->setToolTip(anyRegion ? QStringLiteral("Which regions' bank holidays to show")
                                           : QStringLiteral("Set a bank holiday region in Settings > Working week"));
    if (QAbstractButton *button = m_scales->button(int(m_scale)))
        button->setChecked(true);
    if (m_personPicker) {
        const int index = m_focus ? m_personPicker->findData(*m_focus) : 0;
        m_personPicker->setCurrentIndex(std::max(0, index));
    }
    m_hint->setText(m_scale == CalendarScale::Year
                        ? QStringLiteral("Darker days have more people off. Hover a day for who; click to pick, "
                                         "Shift-click for a run, double-click to open its week.")
                        : QStringLiteral("Bars run from first to last day; only working days count towards totals. "
                                         "Click a bar to edit it, click days to pick them (Shift-click for a run), "
                                         "then Add Time Off."));
}

QPushButton *TimeOffCalendarView::scaleButton(CalendarScale scale) const
{
    return qobject_cast<QPushButton *>(m_scales->button(int(scale)));
}

bool TimeOffCalendarView::addTimeOff(const std::optional<QDateTime> &day, const std::optional<QString> &login)
{
    std::optional<teamcalendar::NewTimeOff> made = teamcalendar::addTimeOff(
        m_pick, day, login, m_focus, m_people, shownPeople(), QDateTime::currentDateTimeUtc(), m_zone);
    if (!made)
        return false;
    m_adding = made;
    if (m_env.openAbsence)
        m_sheet = m_env.openAbsence(m_org, made->absence, made->person, m_people, this);
    return true;
}

void TimeOffCalendarView::editAbsence(const Person &person, const Absence &absence)
{
    m_adding = teamcalendar::NewTimeOff{QUuid::createUuid(), person, absence, false};
    if (m_env.openAbsence)
        m_sheet = m_env.openAbsence(m_org, absence, person, {}, this);
}

void TimeOffCalendarView::approveAbsence(const Person &person, const Absence &absence)
{
    m_env.store.update(m_org, person.login, [&](PersonDates &dates) { leave::approveAbsence(dates, absence.id); });
}

void TimeOffCalendarView::removeAbsence(const Person &person, const Absence &absence)
{
    const qsizetype at = m_env.store.personDates(m_org, person.login).absences.indexOf(absence);
    m_env.store.update(m_org, person.login, [&](PersonDates &dates) { leave::removeAbsence(dates, absence.id); });
    // Removing is written to the team's files at once: Undo puts it back where it was.
    m_removed = std::tuple{person.login, at, absence};
    m_undoText->setText(QStringLiteral("Removed ") + leave::displayName(person) + QStringLiteral("'s ")
                        + peopledates::kindLabel(absence.kind).toLower() + QStringLiteral(", ")
                        + peopledates::datesText(absence, m_zone) + u'.');
    m_undo->show();
}

void TimeOffCalendarView::undoRemove()
{
    if (!m_removed)
        return;
    const auto [login, at, absence] = *m_removed;
    m_removed.reset();
    m_undo->hide();
    m_env.store.update(m_org, login, [&](PersonDates &dates) {
        for (const Absence &existing : dates.absences)
            if (existing.id == absence.id)
                return;
        dates.absences.insert(std::clamp<qsizetype>(at, 0, dates.absences.size()), absence);
    });
}

void TimeOffCalendarView::showDates(const Person &person)
{
    if (m_env.showDates)
        m_env.showDates(m_org, person, this);
}

bool TimeOffCalendarView::event(QEvent *event)
{
    // The page stack's Escape (close a drawer, go back) is a window shortcut, which would take the
    // key before it reached the calendar: while days are picked, Escape is the calendar's.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && !(m_pick == DayPick{})) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TimeOffCalendarView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        clearSelection();
        return;
    }
    QWidget::keyPressEvent(event);
}
