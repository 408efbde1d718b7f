/*
 * Builds the widgets that show what people did in a day: a row pairs a header (person, mark,
 * counts) with a strip of event ticks and a timeline. The list receives a day in setDay, keeps the
 * rows whose login comes back, and lets advance fill the other slots a batch per timer turn,
 * refilling rows of people who left before it builds new ones. Rows are stacked by hand in place,
 * which answers posted layout requests and ends in reveal. Reveal shows rows near the scrolled
 * area at once, while tidy hides distant ones later; hidden rows keep their geometry, so scrolling
 * stays steady.
 */
#include "worklog/views/StandupViews.h"

#include "foundation/Dates.h"
#include "dates/DayOffColors.h"
#include "issues/StandupTimelineList.h"
#include "overview/FlowLayout.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "ui/Pill.h"
#include "worklog/StandupNotes.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

// Legend symbols and strip ticks both take their colour from here, so a tick can be matched to its
// legend row. The switch has no default, which lets a compiler warn about an enumerator left out;
// the return after it covers a value outside the enumeration.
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
    // The label holds just a picture, so the symbol's name is kept as a property that can be read
    // back from the widget.
    symbol->setProperty("symbol", name);
    symbol->setPixmap(Symbols::icon(name, color).pixmap(11, 11));
    // An 11-point picture centred in a fixed 16-point label makes the texts beside the symbols
    // start at the same x, whatever shape each symbol has.
    symbol->setFixedWidth(16);
    symbol->setAlignment(Qt::AlignCenter);
    return symbol;
}

QLabel *coloured(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(kit::withMonospacedDigits(theme::font(TextStyle::Callout)));
    // The palette is copied, changed in one role and set back, so the label's other colours stay
    // as they were.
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

// The counts are worked out once, here. For a changed entry StandupRowView deletes its header and
// makes a new legend with it.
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
        // Counts in digits of one width, so that the rows' numbers line up down the column.
        kit::useMonospacedDigits(text);
        line->addWidget(text);
        layout->addWidget(shown);
    }
    // Without totals no line is made at all, instead of one with empty numbers.
    if (const auto lines = standupstrip::lineTotals(entries)) {
        m_lineTotal = new QWidget(this);
        m_lineTotal->setObjectName(QStringLiteral("lineTotal"));
        m_lineTotal->setToolTip(QStringLiteral("Lines added and removed across the day's commits"));
        QHBoxLayout *line = legendLine(m_lineTotal);
        line->addWidget(legendSymbol(QStringLiteral("plusminus"), theme::color(ThemeColor::TextSecondary), m_lineTotal));
        // The locale groups the digits, so 1234 reads "+1,234" in US English. The sign is put in
        // front by hand because toString writes none for a positive number.
        QLabel *added = coloured(u'+' + QLocale().toString(lines->first), chart::green(), m_lineTotal);
        added->setObjectName(QStringLiteral("linesAdded"));
        QLabel *removed = coloured(u'-' + QLocale().toString(lines->second), chart::red(), m_lineTotal);
        removed->setObjectName(QStringLiteral("linesRemoved"));
        line->addWidget(added);
        line->addWidget(removed);
        // The numbers keep 6 points apart however wide the header's column is.
        line->addStretch(1);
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
    // The name is stored as the button's own text, which sizeHint measures and draw paints.
    setText(standup::displayName(m_person));
    m_pictures.attach(this, avatars);
    // The finished drawing is dropped when this person's picture arrives, so the next paint draws
    // it again; other people's pictures leave it alone. The check for a URL also covers the
    // dereference inside the slot, which has none of its own.
    if (avatars && m_person.avatarUrl)
        connect(avatars, &AvatarCache::loaded, this, [this](const QUrl &url) {
            if (url == m_person.avatarUrl->toUrl())
                m_drawn = QPixmap();
        });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_actions.open)
            m_actions.open(m_person);
    });
}

// Used for measuring as well as painting, so the space asked for in sizeHint fits the text that
// draw puts there.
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
        // The height is capped at two line spacings, or the picture's height if that is larger. A
        // name that would wrap further is cut off by the clip in draw.
        return {pictureSize() + 8 + std::min(room, text.width()) + 1,
                std::max(pictureSize(), std::min(text.height(), 2 * name.lineSpacing()))};
    }
    // The gap and the chip's padding must match those in draw. With a 16-point picture, a 60-point
    // name and a 20-point note, a chip asks for 16 + 5 + 60 + 5 + 20 + 16 + 1 = 123 points.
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

// Fonts and theme colours are baked into the stored drawing, so a change in either makes it stale.
void PersonLink::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        m_drawn = QPixmap();
    QAbstractButton::changeEvent(event);
}

void PersonLink::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // Repaints copy a stored drawing, made again if it was dropped, the screen's pixel ratio
    // changed or the button was resized. Sizes are compared after rounding because a fractional
    // ratio doesn't divide back evenly: 121 by 25 at 1.5 gives a pixmap of 182 by 38, which comes
    // back as 121.33 by 25.33 and rounds to 121 by 25. An exact comparison would draw again on
    // each paint.
    if (m_drawn.isNull() || m_drawn.devicePixelRatio() != ratio || m_drawn.deviceIndependentSize().toSize() != size()) {
        m_drawn = QPixmap(size() * ratio);
        m_drawn.setDevicePixelRatio(ratio);
        m_drawn.fill(Qt::transparent);
        QPainter into(&m_drawn);
        draw(into);
        // Counts actual drawings, not paints served from the stored pixmap.
        ++m_drawings;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_drawn);
}

void PersonLink::draw(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF inner = rect();
    if (m_style == Style::Chip) {
        QColor fill = theme::color(ThemeColor::TextQuaternary);
        fill.setAlphaF(fill.alphaF() * 0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // A radius of half the height turns the rectangle into a capsule. The inset after it is
        // the padding sizeHint added: 8 points on each side, 4 above and below.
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
    // The name is elided against the whole text width, and the note starts after the name as
    // drawn, so the note gets whatever width the name leaves.
    const QString name = metrics.elidedText(this->text(), Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!m_note.isEmpty()) {
        text.setLeft(text.left() + metrics.horizontalAdvance(name) + gap);
        painter.setPen(theme::color(ThemeColor::TextSecondary));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_note);
    }
}

// Gives null both when there is no menu action and when the action added nothing, so the caller
// has one test and no empty menu pops up. The menu also has this button as its parent; deleting it
// through the unique_ptr first takes it off the parent's list of children, so it isn't deleted
// twice.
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
    // exec returns once the menu is closed, so the unique_ptr keeps the menu alive for as long as
    // it is on screen.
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
        // A missing callback and a callback that returns nothing both become an empty string,
        // which PersonLink treats as no note.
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

void DayStripView::setContent(QDateTime dayStart, QList<standupstrip::Tick> ticks, std::optional<WorkWeek::Hours> hours,
                              std::pair<double, double> range)
{
    // Setting the same content again costs no repaint, so a refresh can call this for a strip that
    // hasn't changed.
    if (dayStart == m_dayStart && ticks == m_ticks && hours == m_hours && range == m_range)
        return;
    m_dayStart = std::move(dayStart);
    m_ticks = std::move(ticks);
    m_hours = hours;
    m_range = range;
    setAccessibleName(QStringLiteral("%1 events").arg(m_ticks.size()));
    update();
}

QFont DayStripView::hourLabelFont()
{
    return kit::withMonospacedDigits(theme::font(TextStyle::Caption2));
}

// Maps an hour to an x coordinate. On a strip 600 points wide with the range 8 to 20, hour 11
// falls at 600 * 3 / 12 = 150. The span is held to at least one hour, so an empty range doesn't
// divide by zero. Hours outside the range land outside the widget.
double DayStripView::position(double hour) const
{
    const double span = std::max(1.0, m_range.second - m_range.first);
    return width() * (hour - m_range.first) / span;
}

// A hit needs the pointer within 3 points of a tick's centre and no lower than 18, just under the
// 16-point bar. Where ticks overlap, the first in list order wins. The pointer refers into
// m_ticks, so it must not be kept across setContent.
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
    // The bar is a capsule: the track, the working hours and the ticks are all cut to it.
    const QRectF bar(0, 0, width(), 16);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, 8, 8);
    painter.save();
    painter.setClipPath(capsule);
    const QColor quaternary = theme::color(ThemeColor::TextQuaternary);
    QColor track = quaternary;
    track.setAlphaF(quaternary.alphaF() * 0.5);
    painter.setPen(Qt::NoPen);
    painter.fillPath(capsule, track);
    if (m_hours) {
        const double left = position(m_hours->start);
        // The width is kept from going negative when the end falls before the start. Painted after
        // the track and before the ticks, so the hours darken the track without covering any tick.
        painter.fillRect(QRectF(left, 0, std::max(0.0, position(m_hours->end) - left), 16), quaternary);
    }
    for (const standupstrip::Tick &tick : m_ticks) {
        painter.setBrush(standupToneColor(tick.tone));
        // A tick is 3 points wide, so it starts 1.5 left of its hour. It runs from 2 to 14,
        // leaving 2 points of the bar above and below.
        painter.drawRoundedRect(QRectF(position(standupstrip::tickHour(tick.at, m_dayStart, m_range)) - 1.5, 2, 3, 12), 1, 1);
    }
    // Drops the capsule clip before the labels are drawn: they start at 19, below the 16-point
    // bar, and would be cut away entirely.
    painter.restore();
    painter.setPen(theme::color(ThemeColor::TextTertiary));
    painter.setFont(hourLabelFont());
    for (const auto &[hour, label] : standupstrip::hourLabels(m_range)) {
        // Label centres stay 16 points off both edges: on a strip 600 wide, an hour at 0 moves to
        // 16 and one at 600 moves to 584. The inner max matters on strips narrower than 32 points,
        // where the upper bound would fall below the lower and std::clamp would be undefined.
        const double x = std::clamp(position(hour), 16.0, std::max(16.0, width() - 16.0));
        painter.drawText(QRectF(x - 24, 19, 48, 14), Qt::AlignHCenter | Qt::AlignTop, label);
    }
}

bool DayStripView::event(QEvent *event)
{
    // The tooltip depends on the tick under the pointer, so it is handled here and not through a
    // fixed text. Away from a tick, one still showing is taken down.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const standupstrip::Tick *tick = tickAt(help->pos()))
            QToolTip::showText(help->globalPos(),
                               dates::shortTime(tick->at.toLocalTime().time()) + u' ' + tick->label, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

StandupRowView::StandupRowView(const StandupEntry &entry, DayStripView *strip, QWidget *timeline, AvatarCache *avatars,
                               PersonLinkActions actions, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_avatars(avatars)
    , m_actions(std::move(actions))
    , m_strip(strip)
    , m_timeline(timeline)
{
    setObjectName(QStringLiteral("standupRow"));
    makeHeader();
    // The caller makes the strip and the timeline; from here on the row owns them as its children.
    // All three parts and the grid must exist before arrange runs, since it uses them without
    // checks.
    m_strip->setParent(this);
    m_timeline->setParent(this);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 16, 0, 16);
    arrange();
}

void StandupRowView::makeHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("standupHeader"));
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_person = new PersonLink(m_entry.person, PersonLink::Style::Header, QString(), m_avatars, m_actions, m_header);
    header->addWidget(m_person);
    if (m_entry.mark) {
        auto *pill = new Pill(m_entry.mark->label,
                              m_entry.mark->tint ? dayOffColor(*m_entry.mark->tint) : theme::color(ThemeColor::TextSecondary), m_header);
        pill->setObjectName(QStringLiteral("standupMark"));
        header->addWidget(pill, 0, Qt::AlignLeft);
    }
    auto *legend = new StandupLegend({m_entry}, false, m_header);
    legend->setObjectName(QStringLiteral("standupCounts"));
    header->addWidget(legend);
    // Takes any spare height, so the person, mark and counts stay packed at the top.
    header->addStretch();
}

void StandupRowView::setEntry(const StandupEntry &entry)
{
    if (entry == m_entry)
        return;
    // Stored before the header is made again, because makeHeader reads m_entry.
    m_entry = entry;
    // The person, their mark and their counts: made again, as they are few widgets.
    delete m_header;
    makeHeader();
    // A child made under a parent already on screen starts hidden, so it has to be shown
    // explicitly. In a row that isn't visible it appears together with the row.
    if (isVisible())
        m_header->show();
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
    // The grid remembers stretches of columns and rows even after their widgets are removed. Going
    // from wide to narrow, column 1 would keep its stretch of 1 and take width from column 0 with
    // nothing in it.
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
        // The header spans both rows. Row 1 has the stretch, so when the header is taller than the
        // strip and timeline together, the extra height goes to the timeline's row and the strip
        // keeps its own.
        m_grid->addWidget(m_header, 0, 0, 2, 1, Qt::AlignTop | Qt::AlignLeft);
        m_grid->addWidget(m_strip, 0, 1);
        m_grid->addWidget(m_timeline, 1, 1);
        m_grid->setColumnStretch(1, 1);
        m_grid->setRowStretch(1, 1);
    } else {
        m_grid->setVerticalSpacing(14);
        // setFixedWidth in the wide arrangement set both the minimum and the maximum width, so
        // both are undone here.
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

namespace {

// Escaped because the result goes into a rich text label: a title holding < or & shows as typed
// and isn't read as markup.
QString reference(const QString &repo, qint64 number, const QString &title)
{
    return (standupnotes::shortReference(repo, number) + u' ' + title).toHtmlEscaped();
}

//! The lines of one person's day, as a row without pictures shows them.
QString workText(const StandupEntry &entry)
{
    QStringList lines;
    for (const StandupEntry::PullRequestWork &work : entry.pullRequests) {
        const QString item = reference(work.pr.repo, work.pr.number, work.pr.title);
        // One verb for each pull request, the first that applies: one opened and merged on the
        // same day reads "Merged".
        QString verb = work.merged ? QStringLiteral("Merged") : work.opened ? QStringLiteral("Opened")
                     : work.closedUnmerged ? QStringLiteral("Closed without merging") : QStringLiteral("Worked on");
        QString line = verb + u' ' + item;
        if (!work.commits.isEmpty())
            line += QStringLiteral(" · %1 commit%2").arg(work.commits.size()).arg(work.commits.size() == 1 ? "" : "s");
        lines.append(line);
    }
    for (const StandupEntry::ReviewWork &work : entry.reviews)
        lines.append(QStringLiteral("Reviewed ") + reference(work.pr.repo, work.pr.number, work.pr.title));
    for (const StandupEntry::IssueWork &work : entry.issues) {
        const QString item = reference(work.record.repo, work.record.number, work.record.title);
        // An issue gives one line at most. Closing outranks moving and moving outranks opening, so
        // one opened and moved twice reads "Moved" with its last status. An issue with none of the
        // three is left out.
        if (work.closed)
            lines.append(QStringLiteral("Closed ") + item);
        else if (!work.moves.isEmpty())
            lines.append(QStringLiteral("Moved ") + item + QStringLiteral(" to ") + work.moves.last().status.toHtmlEscaped());
        else if (work.opened)
            lines.append(QStringLiteral("Opened ") + item);
    }
    return lines.join(QStringLiteral("<br>"));
}

} // namespace

StandupRowsView::StandupRowsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("standupRows"));
    // Rows added while the list is shown make it taller at once (its least height is its rows'):
    // laid out in its old height first, every row would be squeezed and then stretched back.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Rows come at the end: growing repaints only what it uncovers, not the rows in sight.
    setAttribute(Qt::WA_StaticContents);
    m_top = divider(this);
    placeLater();
    m_turn.setSingleShot(true);
    // With an interval of 0 the timer fires once the event loop comes round again, so input and
    // painting get their turn between batches of rows.
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, [this] { advance(m_rowsPerTurn); });
    m_tidy.setSingleShot(true);
    m_tidy.setInterval(0);
    connect(&m_tidy, &QTimer::timeout, this, &StandupRowsView::tidy);
}

void StandupRowsView::addRow(StandupRowView *row)
{
    // The slot has no record of what it shows, so a later setDay that keeps this row finds it
    // different from the day's entry and refreshes it.
    m_slots.append(Slot{row, nullptr, std::nullopt});
    insertSlot(m_slots.size() - 1, m_slots.last());
}

// While advance is still working through a day, slots without a row are skipped, so the result can
// be shorter than the day's entries.
QList<StandupRowView *> StandupRowsView::rows() const
{
    QList<StandupRowView *> out;
    out.reserve(m_slots.size());
    for (const Slot &slot : m_slots)
        if (slot.row)
            out.append(slot.row);
    return out;
}

// The index must already exist in m_slots. The slot comes by value because addRow passes an
// element of that same list, which is overwritten here. The arrangement is set before the row is
// shown, so it isn't laid out twice.
void StandupRowsView::insertSlot(qsizetype at, Slot slot)
{
    if (slot.row->parentWidget() != this)
        slot.row->setParent(this);
    slot.row->setWide(m_width >= wideFrom);
    if (!slot.divider)
        slot.divider = divider(this);
    m_slots[at] = slot;
    // Shown where it will stand, under the row made before it: placed again with the others once
    // this turn's rows are made.
    QWidget *above = m_top;
    for (qsizetype i = at - 1; i >= 0; --i)
        if (m_slots.at(i).divider) {
            above = m_slots.at(i).divider;
            break;
        }
    slot.row->setGeometry(0, above->geometry().bottom() + 1, width(), slot.row->height());
    // Shown to be laid out at the list's width, which gives it its height; hidden later when it
    // is far from sight.
    slot.row->show();
    slot.divider->show();
    placeLater();
}

// A snapshot of what a row shows. advance compares it with the one stored in the slot to tell
// whether the row needs refreshing, so something new that a row displays has to be added here as
// well, or a change in it goes unnoticed.
StandupRowsView::Slot::Shown StandupRowsView::shownFor(const StandupEntry &entry) const
{
    return {entry, m_day.hours.value(entry.person.login), m_day.start, m_day.range, m_day.showCommits};
}

void StandupRowsView::setDay(QList<StandupEntry> entries, Day day)
{
    m_day = std::move(day);
    QHash<QString, Slot> kept;
    for (const Slot &slot : std::as_const(m_slots))
        if (slot.row)
            kept.insert(slot.row->entry().person.login, slot);
    QList<Slot> slots;
    slots.reserve(entries.size());
    // take hands over the row and removes it from the hash, or gives an empty slot for a new
    // login. Going from a, b, c to c, d, a, the slots hold c's row, nothing and a's row; b's is
    // left in the hash and becomes a spare, which advance then turns into d's.
    for (const StandupEntry &entry : std::as_const(entries))
        slots.append(kept.take(entry.person.login));
    for (const Slot &gone : std::as_const(kept)) {
        gone.row->hide();
        gone.divider->hide();
        m_spare.append(gone);
    }
    m_slots = std::move(slots);
    m_entries = std::move(entries);
    // The kept rows in the day's order; the new ones take their places as they are made.
    placeLater();
    // Starts again from the first entry even if the day before wasn't finished. The first batch is
    // made right here, so some rows are there before the timer fires.
    m_next = 0;
    advance(m_rowsPerTurn);
}

void StandupRowsView::update(Slot &slot, const StandupEntry &entry, const Slot::Shown &shown)
{
    slot.row->setEntry(entry);
    slot.row->strip()->setContent(shown.start, standupstrip::ticks(entry), shown.hours, shown.range);
    // The timeline is one of two kinds, chosen in advance when the row is built: a list when there
    // is an avatar cache, otherwise a plain text label.
    if (auto *items = qobject_cast<StandupTimelineList *>(slot.row->timeline()))
        items->setContent(standup::entryItems(entry), {shown.showCommits, false});
    else if (auto *label = qobject_cast<QLabel *>(slot.row->timeline()))
        label->setText(workText(entry));
}

void StandupRowsView::advance(qsizetype budget)
{
    // The budget is spent on rows built, refilled or refreshed. Rows that already show the right
    // content cost nothing, so one turn can pass over a long run of them.
    while (m_next < m_entries.size() && budget > 0) {
        const StandupEntry &entry = m_entries.at(m_next);
        Slot::Shown shown = shownFor(entry);
        if (!m_slots.at(m_next).row && !m_spare.isEmpty()) {
            // Someone's row from before, made this person's in place.
            Slot spare = m_spare.takeLast();
            // Refilled before insertSlot shows it, so the previous person's work doesn't appear
            // under the new slot.
            update(spare, entry, shown);
            insertSlot(m_next, spare);
            --budget;
        } else if (!m_slots.at(m_next).row) {
            auto *strip = new DayStripView(shown.start, standupstrip::ticks(entry), shown.hours, shown.range);
            QWidget *timeline = nullptr;
            if (m_links.avatars) {
                auto *items = new StandupTimelineList(m_day.org, standup::entryItems(entry), {shown.showCommits, false}, *m_links.avatars);
                items->setNavigate(m_links.navigate);
                items->setOpenElsewhere(m_links.addOpenElsewhere);
                timeline = items;
            } else {
                auto *label = new QLabel(workText(entry));
                label->setTextFormat(Qt::RichText);
                label->setWordWrap(true);
                timeline = label;
            }
            insertSlot(m_next, Slot{new StandupRowView(entry, strip, timeline, m_links.avatars, m_links.actions), nullptr, std::nullopt});
            --budget;
        } else if (m_slots.at(m_next).shown != shown) {
            update(m_slots[m_next], entry, shown);
            --budget;
        }
        // Recorded last, since the steps above still read it. It also replaces the snapshot a
        // spare row brought along from its former person.
        m_slots[m_next].shown = std::move(shown);
        ++m_next;
    }
    // Rows out of sight take the list's arrangement after a resize, several a turn.
    const bool wide = m_width >= wideFrom;
    // Has its own limit, four times the row budget, and searches from the start each turn; rows
    // already in the right arrangement don't count.
    for (qsizetype i = 0, arranged = 0; i < m_slots.size() && arranged < 4 * m_rowsPerTurn; ++i)
        if (StandupRowView *row = m_slots.at(i).row; row && row->isWide() != wide) {
            row->setWide(wide);
            ++arranged;
        }
    // Once every row is made, the rows left over go, a turn's worth at a time.
    if (rowsMade())
        for (; budget > 0 && !m_spare.isEmpty(); --budget) {
            const Slot gone = m_spare.takeLast();
            delete gone.row;
            delete gone.divider;
        }
    // The timer is single shot, so it is started again each turn until the day is complete and the
    // rows share the list's arrangement.
    if (isComplete() && arranged())
        m_turn.stop();
    else
        m_turn.start();
}

// Folds many requests in one turn into a single event. Place clears the flag before it moves
// anything, so a request made during placing posts a new event and isn't lost.
void StandupRowsView::placeLater()
{
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool StandupRowsView::event(QEvent *event)
{
    // A row that asks for another height, or is shown or hidden, posts this.
    if (event->type() == QEvent::LayoutRequest) {
        place();
        return true;
    }
    // Shown again after another layout: the rows near sight now, which may not be those before.
    if (event->type() == QEvent::Show)
        reveal();
    return QWidget::event(event);
}

void StandupRowsView::place()
{
    m_placeQueued = false;
    const int width = this->width();
    int y = 0;
    int widest = 0;
    // The rows out of sight are hidden but keep their places.
    const auto stack = [&](QWidget *part) {
        if (!part)
            return;
        // Rows whose height depends on their width are asked for the height at the list's width.
        // The larger of that and the minimum size hint is then held within the widget's own
        // limits: a hint of 90 with a minimum size hint of 110 gives 110.
        const int hint = part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height();
        const int height = std::clamp(std::max(hint, part->minimumSizeHint().height()), part->minimumHeight(), part->maximumHeight());
        widest = std::max({widest, part->minimumSizeHint().width(), part->minimumWidth()});
        const QRect where(0, y, std::min(width, part->maximumWidth()), height);
        if (part->geometry() != where)
            part->setGeometry(where);
        y += height;
    };
    stack(m_top);
    for (const Slot &slot : std::as_const(m_slots))
        if (slot.row) {
            stack(slot.row);
            stack(slot.divider);
        }
    const QSize hint(widest, y);
    if (hint != m_hint) {
        // Stored before setMinimumSize, which can resize the list and lead back here through
        // resizeEvent. The nested call then finds the same hint and stops there.
        m_hint = hint;
        // Its least size, as a layout of its rows would set it: taller at once.
        setMinimumSize(hint);
        updateGeometry();
    }
    // Comes last because nearness to sight is judged by the geometry just set.
    reveal();
}

// Gives the visible part in the list's own coordinates: scrolled 500 down in a viewport of 800 by
// 600, it is 800 by 600 starting at y 500. The scroll area is looked up once and kept, which also
// keeps the scroll bar connected a single time. Outside a scroll area the whole list counts as in
// sight.
QRect StandupRowsView::sight()
{
    if (!m_area)
        for (QWidget *up = parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(up)) {
                m_area = area;
                // A scroll shows the rows it brings near before the paint that shows them.
                connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &StandupRowsView::reveal);
                break;
            }
    if (!m_area || !m_area->viewport()->isAncestorOf(this))
        return rect();
    return QRect(mapFrom(m_area->viewport(), QPoint(0, 0)), m_area->viewport()->size());
}

QList<QRect> StandupRowsView::nearSight()
{
    const QRect seen = sight();
    const int screen = seen.height();
    // A screen either side of what is in sight, and the first and last two screens, which Home
    // and End show.
    return {seen.adjusted(0, -screen, 0, screen), QRect(0, 0, width(), 2 * screen), QRect(0, height() - 2 * screen, width(), 2 * screen)};
}

// Row and divider are shown and hidden together, so either one being near is enough. The slot must
// have a row; callers skip empty ones first.
bool StandupRowsView::isNear(const Slot &slot, const QList<QRect> &near)
{
    return std::any_of(near.cbegin(), near.cend(), [&slot](const QRect &part) {
        return slot.row->geometry().intersects(part) || slot.divider->geometry().intersects(part);
    });
}

void StandupRowsView::reveal()
{
    if (!isVisible())
        return;
    const QList<QRect> near = nearSight();
    bool far = false;
    for (const Slot &slot : std::as_const(m_slots)) {
        if (!slot.row)
            continue;
        const bool close = isNear(slot, near);
        // isHidden tells whether the row itself was hidden, whatever its parents' state, which is
        // what has to be undone here.
        if (close && slot.row->isHidden()) {
            slot.row->show();
            slot.divider->show();
        }
        far = far || (!close && !slot.row->isHidden());
    }
    // The rows left far from sight are hidden a few a turn once the day's rows are all made and
    // laid out: hidden in the turns that make them or follow End, they cost those turns.
    if (far)
        m_tidy.start();
}

void StandupRowsView::tidy()
{
    // A list that isn't visible gives up, and the next Show starts this again through reveal if
    // distant rows remain. A visible list whose day is unfinished waits another turn.
    if (!isVisible() || !isComplete()) {
        if (isVisible())
            m_tidy.start();
        return;
    }
    // Worked out afresh, as the list may have been scrolled since reveal started the timer.
    const QList<QRect> near = nearSight();
    int hidden = 0;
    for (const Slot &slot : std::as_const(m_slots)) {
        if (!slot.row || slot.row->isHidden() || isNear(slot, near))
            continue;
        // Checked only on finding one more row to hide, so the timer isn't started again when
        // nothing is left.
        if (hidden == tidiedPerTurn) {
            m_tidy.start();
            return;
        }
        slot.row->hide();
        slot.divider->hide();
        ++hidden;
    }
}

QSize StandupRowsView::sizeHint() const
{
    return m_hint;
}

bool StandupRowsView::arranged() const
{
    // Empty slots count as arranged, because insertSlot sets the arrangement when it fills them.
    return std::all_of(m_slots.cbegin(), m_slots.cend(),
                       [wide = m_width >= wideFrom](const Slot &slot) { return !slot.row || slot.row->isWide() == wide; });
}

void StandupRowsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Updated before anything else here, since insertSlot, advance and arranged choose the
    // arrangement by this width.
    m_width = width();
    // The rows in sight take their arrangement at once, the others a few a turn: out of sight,
    // two hundred rows arranged again in one turn held the window for a resize.
    const bool wide = m_width >= wideFrom;
    bool later = false;
    for (const Slot &slot : std::as_const(m_slots)) {
        if (!slot.row || slot.row->isWide() == wide)
            continue;
        // In a list that isn't visible no row has a visible region to go by, so they are all
        // arranged right away.
        if (!isVisible() || !slot.row->visibleRegion().isEmpty())
            slot.row->setWide(wide);
        else
            later = true;
    }
    if (later)
        m_turn.start();
    // The rows at the new width, and their heights there.
    if (event->size().width() != event->oldSize().width())
        place();
}
