#include "worklog/views/StandupViews.h"

#include "dates/DayOffColors.h"
#include "overview/FlowLayout.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "ui/Pill.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

QColor standupToneColor(standupstrip::Tone tone)
{
    switch (tone) {
    case standupstrip::Tone::Commit:
        return chart::paletteColor(0);
    case standupstrip::Tone::Review:
        return chart::paletteColor(1);
    case standupstrip::Tone::Opened:
        return chart::paletteColor(2);
    case standupstrip::Tone::Merged:
        return chart::paletteColor(3);
    case standupstrip::Tone::Issue:
        return chart::paletteColor(4);
    case standupstrip::Tone::Fallback:
        return chart::neutralColor();
    }
    return chart::neutralColor();
}

namespace {

QLabel *legendSymbol(const QString &name, const QColor &color, QWidget *parent)
{
    auto *symbol = new QLabel(parent);
    symbol->setObjectName(QStringLiteral("legendSymbol"));
    symbol->setProperty("symbol", name);
    symbol->setPixmap(Symbols::icon(name, color).pixmap(11, 11));
    symbol->setFixedWidth(16);
    symbol->setAlignment(Qt::AlignCenter);
    return symbol;
}

QLabel *coloured(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(theme::font(TextStyle::Callout));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QHBoxLayout *legendLine(QWidget *row)
{
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    return line;
}

} // namespace

StandupLegend::StandupLegend(const QList<StandupEntry> &entries, bool horizontal, QWidget *parent)
    : QWidget(parent)
    , m_rows(standupstrip::legend(entries))
{
    QLayout *layout = nullptr;
    if (horizontal) {
        layout = new FlowLayout(16, this);
    } else {
        auto *column = new QVBoxLayout(this);
        column->setSpacing(3);
        layout = column;
    }
    layout->setContentsMargins(0, 0, 0, 0);
    for (const standupstrip::LegendRow &row : std::as_const(m_rows)) {
        auto *shown = new QWidget(this);
        QHBoxLayout *line = legendLine(shown);
        line->addWidget(legendSymbol(row.icon, standupToneColor(row.tone), shown));
        QLabel *text = kit::label(row.text, TextStyle::Callout, ThemeColor::TextSecondary, shown);
        text->setObjectName(QStringLiteral("legendText"));
        line->addWidget(text);
        layout->addWidget(shown);
    }
    if (const auto lines = standupstrip::lineTotals(entries)) {
        m_lineTotal = new QWidget(this);
        m_lineTotal->setObjectName(QStringLiteral("lineTotal"));
        m_lineTotal->setToolTip(QStringLiteral("Lines added and removed across the day's commits"));
        QHBoxLayout *line = legendLine(m_lineTotal);
        line->addWidget(legendSymbol(QStringLiteral("plusminus"), theme::color(ThemeColor::TextSecondary), m_lineTotal));
        QLabel *added = coloured(u'+' + QLocale().toString(lines->first), chart::green(), m_lineTotal);
        added->setObjectName(QStringLiteral("linesAdded"));
        QLabel *removed = coloured(u'-' + QLocale().toString(lines->second), chart::red(), m_lineTotal);
        removed->setObjectName(QStringLiteral("linesRemoved"));
        line->addWidget(added);
        line->addWidget(removed);
        layout->addWidget(m_lineTotal);
    }
}

PersonLink::PersonLink(Person person, Style style, QString note, AvatarCache *avatars, PersonLinkActions actions,
                       QWidget *parent)
    : QAbstractButton(parent)
    , m_person(std::move(person))
    , m_style(style)
    , m_note(std::move(note))
    , m_actions(std::move(actions))
{
    setObjectName(m_style == Style::Header ? QStringLiteral("standupPerson") : QStringLiteral("standupChip"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(standup::displayName(m_person));
    m_pictures.attach(this, avatars);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_actions.open)
            m_actions.open(m_person);
    });
}

QFont PersonLink::nameFont() const
{
    return m_style == Style::Header ? theme::font(TextStyle::Headline) : theme::font(TextStyle::Callout);
}

QSize PersonLink::sizeHint() const
{
    const QFontMetrics name(nameFont());
    if (m_style == Style::Header) {
        // A long name takes a second line within the header's column, never a third.
        const int room = StandupRowView::headerWidth - pictureSize() - 8;
        const QRect text = name.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, this->text());
        return {pictureSize() + 8 + std::min(room, text.width()) + 1,
                std::max(pictureSize(), std::min(text.height(), 2 * name.lineSpacing()))};
    }
    const int gap = 5;
    int width = pictureSize() + gap + name.horizontalAdvance(text());
    if (!m_note.isEmpty())
        width += gap + name.horizontalAdvance(m_note);
    int height = std::max(pictureSize(), name.height());
    if (m_style == Style::Chip) {
        width += 16;
        height += 8;
    }
    return {width + 1, height};
}

void PersonLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF inner = rect();
    if (m_style == Style::Chip) {
        QColor fill = theme::color(ThemeColor::TextQuaternary);
        fill.setAlphaF(fill.alphaF() * 0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        inner.adjust(8, 4, -8, -4);
    }
    const int size = pictureSize();
    const int gap = m_style == Style::Header ? 8 : 5;
    m_pictures.paint(painter, QRectF(inner.left(), inner.center().y() - size / 2.0, size, size), m_person);
    painter.setFont(nameFont());
    painter.setPen(theme::color(ThemeColor::TextPrimary));
    const QFontMetricsF metrics(painter.font());
    QRectF text(inner.left() + size + gap, inner.top(), inner.width() - size - gap, inner.height());
    if (m_style == Style::Header) {
        painter.setClipRect(text);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, this->text());
        return;
    }
    const QString name = metrics.elidedText(this->text(), Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!m_note.isEmpty()) {
        text.setLeft(text.left() + metrics.horizontalAdvance(name) + gap);
        painter.setPen(theme::color(ThemeColor::TextSecondary));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_note);
    }
}

std::unique_ptr<QMenu> PersonLink::menu()
{
    if (!m_actions.menu)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    m_actions.menu(*menu, m_person);
    if (menu->isEmpty())
        return nullptr;
    return menu;
}

void PersonLink::contextMenuEvent(QContextMenuEvent *event)
{
    if (std::unique_ptr<QMenu> shown = menu())
        shown->exec(event->globalPos());
}

FlowPeople::FlowPeople(const QList<StandupEntry> &entries, std::function<std::optional<QString>(const StandupEntry &)> note,
                       AvatarCache *avatars, PersonLinkActions actions, QWidget *parent)
    : QWidget(parent)
{
    auto *flow = new FlowLayout(6, this);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const StandupEntry &entry : entries) {
        auto *chip = new PersonLink(entry.person, PersonLink::Style::Chip, note ? note(entry).value_or(QString()) : QString(),
                                    avatars, actions, this);
        flow->addWidget(chip);
        m_chips.append(chip);
    }
}

DayStripView::DayStripView(QDateTime dayStart, QList<standupstrip::Tick> ticks, std::optional<WorkWeek::Hours> hours,
                           std::pair<double, double> range, QWidget *parent)
    : QWidget(parent)
    , m_dayStart(std::move(dayStart))
    , m_ticks(std::move(ticks))
    , m_hours(hours)
    , m_range(range)
{
    setObjectName(QStringLiteral("dayStrip"));
    setMinimumHeight(34);
    setAccessibleName(QStringLiteral("%1 events").arg(m_ticks.size()));
}

double DayStripView::position(double hour) const
{
    const double span = std::max(1.0, m_range.second - m_range.first);
    return width() * (hour - m_range.first) / span;
}

const standupstrip::Tick *DayStripView::tickAt(QPointF point) const
{
    if (point.y() > 18)
        return nullptr;
    for (const standupstrip::Tick &tick : m_ticks)
        if (std::abs(position(standupstrip::tickHour(tick.at, m_dayStart, m_range)) - point.x()) <= 3)
            return &tick;
    return nullptr;
}

void DayStripView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    QColor track = colors.color(QPalette::Mid);
    track.setAlphaF(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(0, 0, width(), 16), 8, 8);
    if (m_hours) {
        const double left = position(m_hours->start);
        painter.fillRect(QRectF(left, 0, std::max(0.0, position(m_hours->end) - left), 16), colors.color(QPalette::Mid));
    }
    for (const standupstrip::Tick &tick : m_ticks) {
        painter.setBrush(standupToneColor(tick.tone));
        painter.drawRoundedRect(QRectF(position(standupstrip::tickHour(tick.at, m_dayStart, m_range)) - 1.5, 2, 3, 12), 1, 1);
    }
    painter.setPen(colors.color(QPalette::PlaceholderText));
    painter.setFont(theme::font(TextStyle::Caption2));
    for (const auto &[hour, label] : standupstrip::hourLabels(m_range)) {
        const double x = std::clamp(position(hour), 16.0, std::max(16.0, width() - 16.0));
        painter.drawText(QRectF(x - 24, 19, 48, 14), Qt::AlignHCenter | Qt::AlignTop, label);
    }
}

bool DayStripView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const standupstrip::Tick *tick = tickAt(help->pos()))
            QToolTip::showText(help->globalPos(),
                               QLocale().toString(tick->at.toLocalTime().time(), QLocale::ShortFormat) + u' ' + tick->label, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

StandupRowView::StandupRowView(const StandupEntry &entry, DayStripView *strip, QWidget *timeline, AvatarCache *avatars,
                               PersonLinkActions actions, QWidget *parent)
    : QWidget(parent)
    , m_strip(strip)
    , m_timeline(timeline)
{
    setObjectName(QStringLiteral("standupRow"));
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("standupHeader"));
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_person = new PersonLink(entry.person, PersonLink::Style::Header, QString(), avatars, std::move(actions), m_header);
    header->addWidget(m_person);
    if (entry.mark) {
        auto *pill = new Pill(entry.mark->label,
                              entry.mark->tint ? dayOffColor(*entry.mark->tint) : theme::color(ThemeColor::TextSecondary), m_header);
        pill->setObjectName(QStringLiteral("standupMark"));
        header->addWidget(pill, 0, Qt::AlignLeft);
    }
    auto *legend = new StandupLegend({entry}, false, m_header);
    legend->setObjectName(QStringLiteral("standupCounts"));
    header->addWidget(legend);
    header->addStretch();
    m_strip->setParent(this);
    m_timeline->setParent(this);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 16, 0, 16);
    arrange();
}

void StandupRowView::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    arrange();
}

void StandupRowView::arrange()
{
    for (QWidget *part : {m_header, static_cast<QWidget *>(m_strip), m_timeline})
        m_grid->removeWidget(part);
    for (int i = 0; i < 3; ++i) {
        m_grid->setColumnStretch(i, 0);
        m_grid->setColumnMinimumWidth(i, 0);
        m_grid->setRowStretch(i, 0);
    }
    if (m_wide) {
        // The header in its column beside the strip over the timeline.
        m_grid->setHorizontalSpacing(24);
        m_grid->setVerticalSpacing(14);
        m_header->setFixedWidth(headerWidth);
        m_grid->addWidget(m_header, 0, 0, 2, 1, Qt::AlignTop | Qt::AlignLeft);
        m_grid->addWidget(m_strip, 0, 1);
        m_grid->addWidget(m_timeline, 1, 1);
        m_grid->setColumnStretch(1, 1);
        m_grid->setRowStretch(1, 1);
    } else {
        m_grid->setVerticalSpacing(14);
        m_header->setMinimumWidth(0);
        m_header->setMaximumWidth(QWIDGETSIZE_MAX);
        m_grid->addWidget(m_header, 0, 0, Qt::AlignTop | Qt::AlignLeft);
        m_grid->addWidget(m_strip, 1, 0);
        m_grid->addWidget(m_timeline, 2, 0);
        m_grid->setColumnStretch(0, 1);
    }
}

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace

StandupRowsView::StandupRowsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("standupRows"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(divider(this));
}

void StandupRowsView::addRow(StandupRowView *row)
{
    row->setParent(this);
    row->setWide(m_width >= wideFrom);
    m_layout->addWidget(row);
    m_layout->addWidget(divider(this));
    m_rows.append(row);
}

void StandupRowsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_width = width();
    for (StandupRowView *row : std::as_const(m_rows))
        row->setWide(m_width >= wideFrom);
}
