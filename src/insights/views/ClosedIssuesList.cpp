/*
 * Shows a period's closed issues as one flat list of headings, issue rows or a single message. The
 * model flattens groups of issues into entries with their texts ready made. The delegate turns an
 * entry into rectangles, and the same rectangles serve the row's height, painting, clicks,
 * tooltips and the view's cursor, so what is drawn and what reacts agree. Layouts are kept per row
 * and dropped when the model resets or the inset changes. Clicks travel from the delegate as
 * signals to the view, which navigates or opens a URL. The view can scroll by itself or grow to
 * the height of its rows for a page that scrolls around it.
 */
#include "insights/views/ClosedIssuesList.h"
#include "foundation/Dates.h"
#include "github/GitHubHosts.h"

#include "ui/OpaqueViewport.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"
#include "ui/TextLines.h"

#include "insights/DeliveryInsights.h"
#include "issues/ItemSelections.h"
#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/ChartPalette.h"
#include "ui/KeptText.h"
#include "ui/Kit.h"
#include "ui/RowList.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>
#include <QToolTip>

namespace {

constexpr int kInset = 20;
constexpr int kIconWidth = 18;
constexpr int kSpacing = 10;
constexpr int kAvatar = 18;
// Less than the width of a picture, so neighbouring avatars overlap by 4 pixels.
constexpr int kAvatarStep = 14;
constexpr int kMaxAvatars = 4;
constexpr int kRowPadding = 6;
constexpr int kCaptionGap = 6;

// Both measuring (geometry) and drawing (paint) take their fonts from these helpers. A font
// changed on one side only would move the texts away from their click areas.
QFont rowFont()
{
    return theme::font(TextStyle::Callout);
}

QFont captionFont()
{
    return theme::font(TextStyle::Caption);
}

QFont headingFont()
{
    return theme::font(TextStyle::Headline);
}

// A block's count and a row's closing time: digits of one width, so the times down a list line up.
QFont countFont()
{
    return kit::withMonospacedDigits(theme::font(TextStyle::Body));
}

QFont whenFont()
{
    return kit::withMonospacedDigits(rowFont());
}

int lineHeight(const QFont &font)
{
    return QFontMetrics(font).height();
}

//! `text` broken into lines of `width`, at most `most` of them, the last cut with an ellipsis.
QStringList wrapped(const QString &text, const QFont &font, int width, int most)
{
    return textlines::wrapped(text, font, width, most);
}

//! The time column's width: as wide as the locale's latest time, which may carry a day period
//! ("22:58", "10:58 PM").
int timeWidth(const QFont &font)
{
    return std::max(44, keptext::advance(font, dates::shortTime(QTime(22, 58))) + 1);
}

QString displayName(const Person &person)
{
    // An empty name counts as no name, so a tooltip built from this falls back to the login.
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

//! The local days of instants, each day's bounds worked out once: turning an instant into local
//! time asks the C library for the zone every time, and a period's hundreds of closings fall on a
//! few days.
class LocalDays
{
public:
    // Searches the days met so far and converts only when none of them holds the instant. The
    // search is linear, which suits a period whose closings fall on few days.
    QDate of(const QDateTime &instant)
    {
        const qint64 ms = instant.toMSecsSinceEpoch();
        for (const Span &span : std::as_const(m_spans))
            if (ms >= span.start && ms < span.end)
                return span.day;
        const QDate day = instant.toLocalTime().date();
        // Both bounds come from the starts of real local days, not from adding 24 hours, so a day
        // of 23 or 25 hours at a clock change still gets the right span.
        m_spans.append({day.startOfDay().toMSecsSinceEpoch(), day.addDays(1).startOfDay().toMSecsSinceEpoch(), day});
        return day;
    }

private:
    // Milliseconds since the epoch: `start` belongs to the day, `end` is already the next day's
    // first instant.
    struct Span
    {
        qint64 start = 0;
        qint64 end = 0;
        QDate day;
    };
    QList<Span> m_spans;
};

} // namespace

// --- The model ---------------------------------------------------------------------------------

ClosedIssuesModel::ClosedIssuesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Replaces the whole content in one model reset: each group's heading and issues in the order
// given, then the issues closed as not planned. `showsDay` decides whether rows carry the closing
// day or the time of day, and also how wide the delegate makes that column.
void ClosedIssuesModel::setIssues(const QList<recap::Group> &groups, const QList<IssueRecord> &notPlanned,
                                  const QString &emptyText, bool showsDay, bool swatches, const QList<Person> &members,
                                  const QUrl &webRoot)
{
    beginResetModel();
    m_entries.clear();
    m_showsDay = showsDay;
    const QLocale locale;
    // A large organisation has thousands of members and a period hundreds of assignees: each login
    // is looked up once.
    QHash<QString, Person> people;
    people.reserve(members.size());
    for (const Person &member : members)
        people.insert(member.login, member);
    // The reference points into the hash and may dangle after the next insertion, so callers copy
    // the person at once, as the append to `entry.people` does.
    const auto person = [&](const QString &login) -> const Person & {
        auto it = people.find(login);
        if (it == people.end()) // Not a member: the picture GitHub keeps for every login.
            it = people.insert(login, Person{login, std::nullopt, github::loginAvatarUrl(webRoot, login)});
        return *it;
    };
    // Many issues close on the same day: each day's text is made once.
    LocalDays days;
    QHash<QDate, QString> dayTexts;
    // Like `person`, this returns a reference into a hash that the next new day may rehash; use it
    // before asking for another day.
    const auto dayText = [&](const QDate &day) -> const QString & {
        auto it = dayTexts.find(day);
        if (it == dayTexts.end())
            it = dayTexts.insert(day, insights::abbreviatedDate(day, locale, false, true));
        return *it;
    };
    const auto row = [&](const IssueRecord &issue) {
        Entry entry;
        entry.kind = Entry::Kind::Issue;
        entry.text = issue.title;
        entry.issue = issue;
        entry.completed = issue.isCompleted();
        // An issue without a closing time keeps an empty `when`; its column is still laid out, so
        // the title stays aligned with its neighbours.
        if (issue.closedAt)
            entry.when = showsDay ? dayText(days.of(*issue.closedAt))
                                  : dates::shortTime(issue.closedAt->toLocalTime().time(), locale);
        // The caption is kept in parts rather than as one string, because the delegate measures
        // and draws them one after another and has to know where the pull request links begin.
        entry.caption.append(recap::shortReference(issue.repo, issue.number));
        if (issue.issueType)
            entry.caption.append(QStringLiteral("· ") + *issue.issueType);
        if (issue.author)
            entry.caption.append(QStringLiteral("· opened by ") + *issue.author);
        // Pull requests that were not merged are left out. The order of `merged` matters: the
        // delegate's link rectangles are matched to it by index.
        for (const IssueLinkedPullRequest &pr : issue.linkedPullRequests)
            if (pr.mergedAt)
                entry.merged.append({pr.number, pr.url});
        for (const QString &login : issue.assignees)
            entry.people.append(person(login));
        m_entries.append(std::move(entry));
    };
    const auto heading = [&](const QString &name, qint64 count, std::optional<QColor> swatch) {
        Entry entry;
        entry.kind = Entry::Kind::Heading;
        entry.text = name;
        entry.count = count;
        entry.swatch = swatch;
        // Read before the append, so only the list's first heading sees an empty list and gets 14
        // pixels; later ones get 22 to set the blocks apart.
        entry.gapAbove = m_entries.isEmpty() ? 14 : 22;
        m_entries.append(std::move(entry));
    };
    for (const recap::Group &group : groups) {
        // A slot outside the palette, and "Uncategorised" without one, take the grey.
        std::optional<QColor> swatch;
        if (swatches)
            swatch = group.slot ? chart::paletteColor(*group.slot) : chart::neutralColor();
        heading(group.name, group.issues.size(), swatch);
        for (const IssueRecord &issue : group.issues)
            row(issue);
    }
    if (!notPlanned.isEmpty()) {
        heading(QStringLiteral("Closed as not planned"), notPlanned.size(), std::nullopt);
        for (const IssueRecord &issue : notPlanned)
            row(issue);
    }
    // Reached with no entries only when there are neither groups nor not-planned issues: a group
    // without issues still leaves its heading, with a count of 0.
    if (m_entries.isEmpty()) {
        Entry empty;
        empty.kind = Entry::Kind::Empty;
        empty.text = emptyText;
        empty.gapAbove = 14;
        m_entries.append(std::move(empty));
    }
    // Needs at least one entry, which the message row above guarantees. Set last, because only now
    // is it known which row ends the list.
    m_entries.last().gapBelow = 28;
    endResetModel();
}

int ClosedIssuesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only under the invalid root index, and an item has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ClosedIssuesModel::data(const QModelIndex &index, int role) const
{
    const Entry *entry = entryAt(index.row());
    if (!index.isValid() || !entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A heading reads as its name and count, for example "Bugs 3", the same form `headings`
        // returns.
        return entry->kind == Entry::Kind::Heading ? entry->text + u' ' + QString::number(entry->count) : entry->text;
    case IsHeadingRole: return entry->kind == Entry::Kind::Heading;
    default: return {};
    }
}

const ClosedIssuesModel::Entry *ClosedIssuesModel::entryAt(int row) const
{
    // Accepts any row number, including the -1 of an invalid index, and answers null outside the
    // list. The pointer goes into `m_entries`, so it must not be held across a call of
    // `setIssues`.
    return row >= 0 && row < m_entries.size() ? &m_entries[row] : nullptr;
}

const IssueRecord *ClosedIssuesModel::issueAt(int row) const
{
    const Entry *entry = entryAt(row);
    // Null for headings and the message row too, since only issue rows fill `issue`.
    return entry && entry->issue ? &*entry->issue : nullptr;
}

QStringList ClosedIssuesModel::headings() const
{
    QStringList out;
    for (const Entry &entry : m_entries)
        if (entry.kind == Entry::Kind::Heading)
            out.append(entry.text + u' ' + QString::number(entry.count));
    return out;
}

// --- The delegate ------------------------------------------------------------------------------

ClosedIssuesDelegate::ClosedIssuesDelegate(QListView *view, AvatarCache *avatars)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_inset(kInset)
{
    // Without a cache there is no picture source, and paint hands the avatar painter a null image
    // instead.
    if (avatars)
        m_pictures = new RowPictures(view, *avatars, this);
}

int ClosedIssuesDelegate::rowWidth() const
{
    // The viewport's width, not the view's, so the room a scroll bar or frame takes is not
    // counted.
    return m_view->viewport()->width();
}

// Places everything a row of this kind shows and leaves the other rectangles null. Only the left,
// right and top of `rowRect` are read; its height has no effect, which lets `sizeHint` ask before
// the height is known.
ClosedIssuesDelegate::Geometry ClosedIssuesDelegate::geometry(const QRect &rowRect, const ClosedIssuesModel::Entry &entry,
                                                              bool showsDay) const
{
    using Kind = ClosedIssuesModel::Entry::Kind;
    Geometry g;
    const int left = rowRect.left() + m_inset;
    const int right = rowRect.right() - m_inset;
    const int top = rowRect.top() + entry.gapAbove;
    if (entry.kind == Kind::Heading) {
        const QFont font = headingFont();
        const int height = lineHeight(font);
        int x = left;
        if (entry.swatch) {
            g.swatch = QRect(x, top + (height - 12) / 2, 12, 12);
            x += 12 + 8;
        }
        g.name = QRect(x, top, keptext::advance(font, entry.text) + 1, height);
        // `QRect::right()` is the last pixel inside the rectangle, so 1 is added to step past it
        // before the gap of 8. The same correction recurs wherever `right()` or `bottom()` is used
        // here.
        x = g.name.right() + 1 + 8;
        g.count = QRect(x, top, keptext::advance(countFont(), QString::number(entry.count)) + 1, height);
        return g;
    }
    if (entry.kind == Kind::Empty) {
        g.title = QRect(left, top, right - left, lineHeight(rowFont()));
        g.titleLines = {entry.text};
        return g;
    }
    const QFont font = rowFont();
    const int line = lineHeight(font);
    const int y = top + kRowPadding;
    int x = left;
    g.icon = QRect(x, y, kIconWidth, line);
    x += kIconWidth + kSpacing;
    g.when = QRect(x, y, showsDay ? 84 : timeWidth(whenFont()), line);
    x = g.when.right() + 1 + kSpacing;
    // Assignees beyond the fourth get no rectangle, so they are neither painted nor named in a
    // tooltip.
    const int shown = int(std::min<qsizetype>(entry.people.size(), kMaxAvatars));
    int textRight = right;
    if (shown > 0) {
        // Three avatars take 18 + 2 * 14 = 46 pixels. The first then starts 45 pixels left of
        // `right`, and the last one ends exactly on it.
        const int width = kAvatar + (shown - 1) * kAvatarStep;
        const int avatarsLeft = right - width + 1;
        for (int i = 0; i < shown; ++i)
            g.avatars.append(QRect(avatarsLeft + i * kAvatarStep, y + (line - kAvatar) / 2, kAvatar, kAvatar));
        textRight = avatarsLeft - 8;
    }
    // In a very narrow list the columns could leave nothing or less than nothing for the title; 40
    // keeps the wrapping width positive, at the price of text running under the avatars.
    const int width = std::max(40, textRight - x);
    g.titleLines = wrapped(entry.text, font, width, 2);
    // Each text measured once and kept: the paint measures and draws the same texts again.
    int titleWidth = 0;
    for (const QString &text : g.titleLines)
        titleWidth = std::max(titleWidth, keptext::advance(font, text));
    // As wide as the longest line rather than the column, so that the blank space beside a short
    // title neither navigates nor shows the hand.
    g.title = QRect(x, y, std::min(width, titleWidth + 1), line * int(g.titleLines.size()));
    const QFont small = captionFont();
    g.caption = QRect(x, g.title.bottom() + 1 + 2, width, lineHeight(small));
    // Walks the caption exactly as paint does: each part's advance, then the gap. The two walks
    // must change together, or the link rectangles no longer lie over the drawn numbers.
    int cx = x;
    for (const QString &part : entry.caption)
        cx += keptext::advance(small, part) + kCaptionGap;
    if (!entry.merged.isEmpty()) {
        cx += keptext::advance(small, QStringLiteral("· via")) + kCaptionGap;
        for (const ClosedIssuesModel::PullLink &link : entry.merged) {
            const int w = keptext::advance(small, u'#' + QString::number(link.number));
            // One rectangle for each entry of `merged`, in the same order, so that index i in one
            // is index i in the other.
            g.links.append(QRect(cx, g.caption.top(), w + 1, g.caption.height()));
            cx += w + kCaptionGap;
        }
    }
    return g;
}

// The row's geometry in the coordinates of `rowRect`, taken from the kept layouts. Empty when the
// index has no entry.
ClosedIssuesDelegate::Geometry ClosedIssuesDelegate::geometryAt(const QRect &rowRect, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ClosedIssuesModel *>(index.model());
    const ClosedIssuesModel::Entry *entry = model ? model->entryAt(index.row()) : nullptr;
    if (!entry)
        return {};
    // Wrapping a title is the costly part of a row, and the list asks for a row's geometry at every
    // layout, paint, hover and click: it is worked out once per width and kept.
    if (rowRect.width() != m_laidWidth || m_laid.size() != model->rowCount()) {
        // All rows are dropped together, since a new width can wrap every title differently. The
        // empty slots are then filled one by one as rows are asked for.
        m_laid.clear();
        m_laid.resize(model->rowCount());
        m_laidWidth = rowRect.width();
    }
    std::optional<Geometry> &kept = m_laid[index.row()];
    if (!kept) {
        // Laid out at the origin, so the kept result does not depend on where the row is scrolled
        // to.
        kept = geometry(QRect(0, 0, rowRect.width(), rowRect.height()), *entry, model->showsDay());
        ++m_layouts;
    }
    // A copy is moved to the row's place; moving the kept one would shift it further at every
    // call.
    Geometry g = *kept;
    const QPoint by = rowRect.topLeft();
    for (QRect *rect : {&g.swatch, &g.name, &g.count, &g.icon, &g.when, &g.title, &g.caption})
        if (!rect->isNull())
            rect->translate(by);
    for (QRect &rect : g.links)
        rect.translate(by);
    for (QRect &rect : g.avatars)
        rect.translate(by);
    return g;
}

void ClosedIssuesDelegate::forgetLayouts()
{
    // Leaves the list at size 0, so the next `geometryAt` finds it different from the row count
    // and sizes it again.
    m_laid.clear();
}

void ClosedIssuesDelegate::setInset(int inset)
{
    if (inset == m_inset)
        return;
    m_inset = inset;
    // The inset is not part of what `geometryAt` compares, so the kept layouts have to go by hand.
    // The signal after it makes the view ask for the row heights again.
    forgetLayouts();
    Q_EMIT sizeHintChanged({});
}

QSize ClosedIssuesDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ClosedIssuesModel *>(index.model());
    const ClosedIssuesModel::Entry *entry = model ? model->entryAt(index.row()) : nullptr;
    if (!entry)
        return QStyledItemDelegate::sizeHint(option, index);
    const int width = rowWidth();
    // The height of 1000 is a placeholder that `geometry` does not read. The layout made here is
    // kept and serves the later paint of the same width.
    const Geometry g = geometryAt(QRect(0, 0, width, 1000), index);
    int bottom = 0;
    switch (entry->kind) {
    case ClosedIssuesModel::Entry::Kind::Heading: bottom = g.name.bottom() + 1 + 8; break;
    case ClosedIssuesModel::Entry::Kind::Empty: bottom = g.title.bottom() + 1; break;
    case ClosedIssuesModel::Entry::Kind::Issue: bottom = g.caption.bottom() + 1 + kRowPadding; break;
    }
    return {width, bottom + entry->gapBelow};
}

void ClosedIssuesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ClosedIssuesModel *>(index.model());
    const ClosedIssuesModel::Entry *entry = model ? model->entryAt(index.row()) : nullptr;
    if (!entry)
        return;
    // `option.rect` is the row's place in the viewport, so the rectangles can be drawn to
    // directly.
    const Geometry g = geometryAt(option.rect, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor primary = theme::color(ThemeColor::TextPrimary);
    const QColor secondary = theme::color(ThemeColor::TextSecondary);
    switch (entry->kind) {
    case ClosedIssuesModel::Entry::Kind::Heading: {
        if (entry->swatch) {
            QPainterPath path;
            path.addRoundedRect(QRectF(g.swatch), 3, 3);
            painter->fillPath(path, *entry->swatch);
        }
        // Every text from a line kept for it: a row painted again (a scroll back, Home, End)
        // shapes nothing.
        painter->setFont(headingFont());
        painter->setPen(primary);
        keptext::draw(*painter, g.name, Qt::AlignLeft | Qt::AlignVCenter, entry->text, Qt::ElideNone);
        painter->setFont(countFont());
        painter->setPen(secondary);
        keptext::draw(*painter, g.count, Qt::AlignLeft | Qt::AlignVCenter, QString::number(entry->count), Qt::ElideNone);
        break;
    }
    case ClosedIssuesModel::Entry::Kind::Empty:
        painter->setFont(rowFont());
        painter->setPen(secondary);
        keptext::draw(*painter, g.title, Qt::AlignLeft | Qt::AlignVCenter, entry->text, Qt::ElideNone);
        break;
    case ClosedIssuesModel::Entry::Kind::Issue: {
        const QString symbol = entry->completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("slash.circle");
        const QColor tint = entry->completed ? theme::color(ThemeColor::Purple) : secondary;
        const int side = 14;
        painter->drawPixmap(QPoint(g.icon.left() + (g.icon.width() - side) / 2, g.icon.top() + (g.icon.height() - side) / 2),
                            Symbols::pixmap(symbol, tint, QSize(side, side), m_view->devicePixelRatioF()));
        painter->setFont(whenFont());
        painter->setPen(secondary);
        keptext::draw(*painter, g.when, Qt::AlignLeft | Qt::AlignVCenter, entry->when, Qt::ElideNone);
        painter->setFont(rowFont());
        painter->setPen(primary);
        // The same line height `geometry` multiplied by the number of lines, so the drawn lines
        // fill the title's rectangle exactly.
        const int line = lineHeight(rowFont());
        for (qsizetype i = 0; i < g.titleLines.size(); ++i)
            keptext::draw(*painter, QRect(g.title.left(), g.title.top() + int(i) * line, g.title.width() + 40, line),
                          Qt::AlignLeft | Qt::AlignVCenter, g.titleLines[i], Qt::ElideNone);
        const QFont caption = captionFont();
        painter->setFont(caption);
        // A caption is not shortened with an ellipsis; the clip cuts whatever runs past the text
        // column before it reaches the avatars.
        painter->setClipRect(g.caption);
        int x = g.caption.left();
        // Draws one part and moves `x` on for the next, so the order of the calls is the order on
        // screen and must match the walk in `geometry`.
        const auto part = [&](const QString &text, const QColor &color) {
            const int advance = keptext::advance(caption, text);
            painter->setPen(color);
            keptext::draw(*painter, QRect(x, g.caption.top(), advance + 1, g.caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          text, Qt::ElideNone);
            x += advance + kCaptionGap;
        };
        for (const QString &text : entry->caption)
            part(text, secondary);
        if (!entry->merged.isEmpty()) {
            part(QStringLiteral("· via"), secondary);
            for (const ClosedIssuesModel::PullLink &link : entry->merged)
                part(u'#' + QString::number(link.number), theme::color(ThemeColor::Link));
        }
        painter->setClipping(false);
        // Counts the rectangles, not the people, as there may be more assignees than places.
        // Painted left to right, each picture covers the edge of the one before it.
        for (qsizetype i = 0; i < g.avatars.size(); ++i) {
            const Person &person = entry->people[i];
            const QImage image = m_pictures && person.avatarUrl ? m_pictures->picture(*person.avatarUrl) : QImage();
            Avatar::paintPicture(*painter, QRectF(g.avatars[i]), image, m_view->devicePixelRatioF());
        }
        break;
    }
    }
    painter->restore();
}

// Acts when the left button is released over an issue row. Returning true marks the event as
// handled; a release beside the links and the title returns false.
bool ClosedIssuesDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const auto *closed = qobject_cast<const ClosedIssuesModel *>(model);
    const ClosedIssuesModel::Entry *entry = closed ? closed->entryAt(index.row()) : nullptr;
    if (mouse->button() != Qt::LeftButton || !entry || entry->kind != ClosedIssuesModel::Entry::Kind::Issue)
        return false;
    // The rectangles are made from the same row rectangle as in paint, so the mouse position can
    // be compared without conversion.
    const Geometry g = geometryAt(option.rect, index);
    const QPoint at = mouse->position().toPoint();
    for (qsizetype i = 0; i < g.links.size(); ++i) {
        if (g.links[i].contains(at)) {
            Q_EMIT linkClicked(entry->merged[i].url);
            return true;
        }
    }
    if (g.title.contains(at)) {
        Q_EMIT titleClicked(index.row());
        return true;
    }
    return false;
}

// Names what the pointer is over: the pull request a link opens, or the assignee behind an avatar.
bool ClosedIssuesDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    const auto *closed = qobject_cast<const ClosedIssuesModel *>(index.model());
    const ClosedIssuesModel::Entry *entry = closed ? closed->entryAt(index.row()) : nullptr;
    if (!entry || entry->kind != ClosedIssuesModel::Entry::Kind::Issue)
        return false;
    const Geometry g = geometryAt(option.rect, index);
    QString help;
    for (qsizetype i = 0; i < g.links.size(); ++i)
        if (g.links[i].contains(event->pos()))
            help = QStringLiteral("Open PR #") + QString::number(entry->merged[i].number) + QStringLiteral(" on GitHub");
    // The loop does not stop at the first hit: where two avatars overlap, the later one wins,
    // which is also the one painted on top.
    for (qsizetype i = 0; i < g.avatars.size(); ++i)
        if (g.avatars[i].contains(event->pos()))
            help = displayName(entry->people[i]);
    if (help.isEmpty()) {
        // Takes away a tooltip left from another spot when the pointer now rests on nothing that
        // has one.
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), help, view);
    return true;
}

// --- The list ----------------------------------------------------------------------------------

ClosedIssuesList::ClosedIssuesList(QString org, AvatarCache *avatars, QWidget *parent, Sizing sizing)
    : QListView(parent)
    , m_org(std::move(org))
    , m_sizing(sizing)
    , m_model(new ClosedIssuesModel(this))
    , m_delegate(new ClosedIssuesDelegate(this, avatars))
{
    pagescroll::reachEndsByKey(this);
    setObjectName(QStringLiteral("closedIssues"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    // New issues may have the same number of rows at the same width, which `geometryAt` cannot
    // tell from the old ones; without this the old titles and links would stay in place.
    connect(m_model, &QAbstractItemModel::modelReset, m_delegate, &ClosedIssuesDelegate::forgetLayouts);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    // A long period's issues are laid out forty at a time (a title that wraps is laid out as text),
    // a turn of the event loop each, so the first rows show at once and the window never waits for
    // the last.
    setLayoutMode(QListView::Batched);
    setBatchSize(40);
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Filled with the page's background instead, so that a scroll moves the rows already drawn.
    kit::opaqueViewport(this);
    if (m_sizing == Sizing::FitsContent) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The fixed vertical policy makes the height from `sizeHint` binding, so a layout neither
        // stretches nor squeezes a list that has no scroll bars.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    } else {
        // The page's own scroll bar, drawn as the other pages draw theirs.
        kit::flatScrollBars(this);
    }
    m_openUrl = [](const QUrl &url) { desktop::openUrl(url); };
    connect(m_delegate, &ClosedIssuesDelegate::titleClicked, this, [this](int row) {
        // Nothing happens on a title click until a navigation function has been set.
        const std::optional<DetailSelection> to = destination(row);
        if (to && m_navigate)
            m_navigate(*to);
    });
    connect(m_delegate, &ClosedIssuesDelegate::linkClicked, this, [this](const QUrl &url) {
        if (m_openUrl)
            m_openUrl(url);
    });
}

std::optional<DetailSelection> ClosedIssuesList::destination(int row) const
{
    // Headings, the message row and rows outside the list have no issue and so lead nowhere.
    const IssueRecord *issue = m_model->issueAt(row);
    if (!issue)
        return std::nullopt;
    return DetailSelection(IssueReferenceSelection{
        IssueReference{m_org, issue->id, issue->number, issue->title, issue->repo, issue->url.toUrl()}});
}

void ClosedIssuesList::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // A click below the last row gives an invalid index with row -1, for which the model returns
    // null.
    const ClosedIssuesModel::Entry *entry = m_model->entryAt(index.row());
    if (!entry || entry->kind != ClosedIssuesModel::Entry::Kind::Issue || !m_openElsewhere)
        return;
    const ClosedIssuesDelegate::Geometry g = m_delegate->geometryAt(visualRect(index), index);
    const std::optional<DetailSelection> to = destination(index.row());
    // The menu belongs to the title alone; a right click elsewhere in the row opens none.
    if (!g.title.contains(event->pos()) || !to)
        return;
    QMenu menu(this);
    m_openElsewhere(menu, *to);
    // The callback decides what the menu offers and may add nothing, in which case no empty menu
    // pops up.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

void ClosedIssuesList::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    // A hand over what opens something: a title that navigates, a pull request's link.
    const QModelIndex index = indexAt(event->position().toPoint());
    const ClosedIssuesModel::Entry *entry = m_model->entryAt(index.row());
    bool link = false;
    if (entry && entry->kind == ClosedIssuesModel::Entry::Kind::Issue) {
        const ClosedIssuesDelegate::Geometry g = m_delegate->geometryAt(visualRect(index), index);
        const QPoint at = event->position().toPoint();
        // The title counts only when navigation is set, while pull request links always count.
        link = (m_navigate && g.title.contains(at))
            || std::any_of(g.links.cbegin(), g.links.cend(), [&at](const QRect &r) { return r.contains(at); });
    }
    viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ClosedIssuesList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Titles wrap to the new width; a new height alone changes no row (and a list that fits its
    // rows grows a batch at a time).
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

QSize ClosedIssuesList::sizeHint() const
{
    if (m_sizing == Sizing::Scrolls)
        return QListView::sizeHint();
    // The height is the one `updateGeometries` last recorded, so it grows as batches of rows are
    // laid out.
    return {QListView::sizeHint().width(), m_contentHeight + 2 * frameWidth()};
}

QSize ClosedIssuesList::minimumSizeHint() const
{
    if (m_sizing == Sizing::Scrolls)
        return QListView::minimumSizeHint();
    // The minimum height equals the wanted one: with the scroll bars off, a smaller list would
    // hide its last rows.
    return {QListView::minimumSizeHint().width(), sizeHint().height()};
}

// Laid out afresh after every change of rows or width (a batch at a time): a list that fits its
// rows asks for its new height.
void ClosedIssuesList::updateGeometries()
{
    QListView::updateGeometries();
    if (m_sizing != Sizing::FitsContent)
        return;
    // An empty model counts as 0 rather than relying on the contents size.
    const int height = m_model->rowCount() > 0 ? contentsSize().height() : 0;
    // Asking for a new height leads to a resize, which brings control back here; stopping when the
    // height is unchanged ends that circle.
    if (height != m_contentHeight) {
        m_contentHeight = height;
        updateGeometry();
    }
}
