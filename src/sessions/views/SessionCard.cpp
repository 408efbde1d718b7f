/*
 * Builds one overview cell in a single pass: the constructor reads the session's state, transcript
 * and pull requests from the environment and lays out labels that are not updated afterwards. The
 * functions in sessioncard decide the wording, symbols, tones and percentages from plain values,
 * while the constructor turns their results into widgets. It also settles whether the session is
 * waiting and which border colour follows from that, and paintEvent() draws from those two fields
 * without asking the store again. A left click ends in open(), which goes back to the store to
 * leave the overview and open the tab.
 */
#include "sessions/views/SessionCard.h"

#include "foundation/CurrencyText.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"
#include "ui/ChartPalette.h"
#include "ui/ClampedText.h"
#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace sessioncard {

// The sources are tried in order of urgency: an open question, then the last reply, then a
// placeholder. A null transcript goes straight to the placeholder, and only there does
// terminalRunning matter.
Message message(std::optional<SessionState> state, const SessionTranscript *transcript, bool terminalRunning)
{
    // A question counts only while the state is needsYou. With a question still in the transcript
    // but another state, or no state at all, the card falls through to the last reply. Of several
    // items only the first is shown, and the isEmpty() test guards first(), which must not be
    // called on an empty list.
    if (transcript && state == SessionState::needsYou && transcript->question && !transcript->question->items.isEmpty())
        return {Message::Kind::question, transcript->question->items.first().question};
    if (transcript && transcript->lastReply)
        return {Message::Kind::reply, *transcript->lastReply};
    return {Message::Kind::placeholder,
            terminalRunning ? QStringLiteral("Starting.") : QStringLiteral("Not running. Open it to resume.")};
}

// The order of the branches is the rule: failing checks win over draft and open, and merged or
// closed win over draft. A draft numbered 12 in acme/api with a failed check gets the failing
// symbol and tone, the text "#12" and the tooltip "acme/api#12: Draft, checks failing".
Badge badge(const SessionPullRequest &pullRequest)
{
    // Failed checks count only while the pull request is open, so a merged one with an old failure
    // still shows as merged.
    const bool failing = pullRequest.isOpen() && !pullRequest.failedChecks().isEmpty();
    Badge made;
    made.text = u'#' + QString::number(pullRequest.number);
    QString status;
    if (failing) {
        made.symbol = QStringLiteral("xmark.circle.fill");
        made.tone = Badge::Tone::failing;
        status = pullRequest.isDraft ? QStringLiteral("Draft") : QStringLiteral("Open");
    } else if (pullRequest.state == u"MERGED") {
        made.symbol = QStringLiteral("arrow.triangle.merge");
        made.tone = Badge::Tone::merged;
        status = QStringLiteral("Merged");
    } else if (pullRequest.state == u"CLOSED") {
        made.symbol = QStringLiteral("arrow.triangle.pull");
        made.tone = Badge::Tone::closed;
        status = QStringLiteral("Closed");
    } else if (pullRequest.isDraft) {
        made.symbol = QStringLiteral("arrow.triangle.pull");
        made.tone = Badge::Tone::draft;
        status = QStringLiteral("Draft");
    } else {
        // Reached by whatever state is neither "MERGED" nor "CLOSED" and not a draft, so an
        // unfamiliar state text also shows as open.
        made.symbol = QStringLiteral("arrow.triangle.pull");
        made.tone = Badge::Tone::open;
        status = QStringLiteral("Open");
    }
    made.tooltip = pullRequest.repo + u'#' + QString::number(pullRequest.number) + QStringLiteral(": ") + status
                   + (failing ? QStringLiteral(", checks failing") : QString());
    return made;
}

// The switch has no default, which lets a compiler warn when a tone is added. The open tone leaves
// the switch for the return at the end, which also covers a value outside the enumeration.
QColor badgeColor(Badge::Tone tone)
{
    switch (tone) {
    case Badge::Tone::failing:
        return chart::red();
    case Badge::Tone::merged:
        return theme::color(ThemeColor::Purple);
    case Badge::Tone::closed:
    case Badge::Tone::draft:
        return theme::color(ThemeColor::TextSecondary);
    case Badge::Tone::open:
        break;
    }
    return theme::color(ThemeColor::Green);
}

// 25,000 tokens of 200,000 are 12.5 and give 13. The result is not capped: 250,000 of 200,000 give
// 125.
int contextPercent(qint64 tokens, qint64 limit)
{
    // A limit is never below one; a broken one shows as an empty share rather than a division by it.
    if (limit <= 0)
        return 0;
    return int(std::round(double(tokens) / double(limit) * 100));
}

// Judged on the unrounded share, so the colour can differ between two cards that both read "80%
// context": 160,000 of 200,000 is not above 0.8 and stays plain, 161,000 is 80.5 percent and turns
// orange. The limit is tested first, so a limit of zero is never divided by.
bool contextIsHigh(qint64 tokens, qint64 limit)
{
    return limit > 0 && double(tokens) / double(limit) > 0.8;
}

QString title(const CodeSession &session)
{
    return session.numberedTitle();
}

QString costText(double dollars)
{
    return currency::amount(dollars, QStringLiteral("USD"), 2);
}

} // namespace sessioncard

using namespace sessioncard;

namespace {

constexpr int titleLines = 2;
constexpr int messageLines = 3;

// Makes one symbol-and-text pair for the bottom row. The holder belongs to the given parent, and
// the caller still has to add it to a layout. The tooltip sits on the holder, so it covers the
// icon and the text alike.
QWidget *fact(const QString &symbol, const QColor &tint, const QString &text, const QColor &textColour,
              const QString &tooltip, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    auto *icon = new QLabel(holder);
    icon->setPixmap(Symbols::pixmap(symbol, tint, QSize(11, 11), holder->devicePixelRatioF()));
    row->addWidget(icon);
    QLabel *label = kit::label(text, TextStyle::Caption, ThemeColor::TextSecondary, holder);
    label->setObjectName(QStringLiteral("factText"));
    // kit::label() takes a theme colour, while the caller passes a finished QColor, so the colour
    // is set over it through WindowText, the role a QLabel draws its text with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, textColour);
    label->setPalette(palette);
    row->addWidget(label);
    holder->setToolTip(tooltip);
    return holder;
}

} // namespace

SessionCard::SessionCard(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent)
    : QFrame(parent)
    , m_environment(environment)
    , m_session(session)
{
    setObjectName(QStringLiteral("sessionCard"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(150);
    const SessionStore &store = m_environment.store;
    const std::optional<SessionState> state = store.state(session.id);
    const auto found = store.transcripts().constFind(session.id);
    // Null when the session has no transcript yet; each use below tests for that. The pointer
    // reaches into the store's data, so it is used only during construction and not kept.
    const SessionTranscript *transcript = found != store.transcripts().cend() ? &*found : nullptr;
    const bool running = store.isTerminalRunning(session.id);
    // Staleness is judged against the clock at this moment. No timer runs here, so a card turns
    // stale only when it is built again.
    const bool stale = sessionviews::isStale(session, running, transcript ? transcript->lastActivity : std::nullopt,
                                             QDateTime::currentDateTimeUtc());
    m_waiting = store.attention().contains(session.id);
    const QColor stateColour = sessionviews::stateColor(state);
    m_border = m_waiting ? stateColour : theme::color(ThemeColor::Separator);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *stateRow = new QHBoxLayout;
    stateRow->setSpacing(6);
    auto *dot = new QLabel(this);
    // The pixmap is made in device pixels and then told its ratio, so the painter below works in
    // logical units. At a ratio of 2 it is 16 by 16 pixels, and the 8 by 8 ellipse still fills it
    // sharply.
    QPixmap circle(QSize(8, 8) * devicePixelRatioF());
    circle.setDevicePixelRatio(devicePixelRatioF());
    // A new QPixmap holds undefined pixels, so it is cleared before the circle is drawn on it.
    circle.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while it is being painted on.
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(stateColour);
        painter.drawEllipse(QRectF(0, 0, 8, 8));
    }
    dot->setPixmap(circle);
    stateRow->addWidget(dot);
    QLabel *stateWord = kit::label(sessionStateLabel(state), TextStyle::Caption, ThemeColor::TextSecondary, this);
    stateWord->setObjectName(QStringLiteral("stateLabel"));
    stateRow->addWidget(stateWord);
    if (stale) {
        QLabel *staleWord = kit::label(QStringLiteral("Stale"), TextStyle::Caption, ThemeColor::Orange, this);
        staleWord->setObjectName(QStringLiteral("staleLabel"));
        stateRow->addWidget(staleWord);
    }
    stateRow->addStretch(1);
    if (transcript && transcript->costUSD > 0) {
        QLabel *cost = kit::label(costText(transcript->costUSD), TextStyle::Caption, ThemeColor::TextSecondary, this);
        cost->setObjectName(QStringLiteral("cost"));
        kit::useMonospacedDigits(cost);
        stateRow->addWidget(cost);
    }
    column->addLayout(stateRow);

    // Two lines of title and three of message, each cut at a line's end with "…", never through
    // the middle of a line.
    auto *heading = new ClampedText(title(session), titleLines, this);
    heading->setObjectName(QStringLiteral("cardTitle"));
    heading->setFont(theme::font(TextStyle::Headline));
    kit::setTextColor(heading, ThemeColor::TextPrimary);
    column->addWidget(heading);

    const Message said = message(state, transcript, running);
    auto *messageRow = new QHBoxLayout;
    messageRow->setSpacing(4);
    if (said.kind == Message::Kind::question) {
        auto *icon = new QLabel(this);
        icon->setPixmap(Symbols::pixmap(u"questionmark.bubble", theme::color(ThemeColor::Orange), QSize(12, 12),
                                        devicePixelRatioF()));
        // Aligned to the top, so the symbol stays beside the first line when the question wraps.
        messageRow->addWidget(icon, 0, Qt::AlignTop);
    }
    const ThemeColor tone = said.kind == Message::Kind::question ? ThemeColor::Orange
                            : said.kind == Message::Kind::reply  ? ThemeColor::TextSecondary
                                                                 : ThemeColor::TextTertiary;
    auto *text = new ClampedText(said.text, messageLines, this);
    text->setObjectName(QStringLiteral("cardMessage"));
    text->setFont(theme::font(TextStyle::Callout));
    kit::setTextColor(text, tone);
    messageRow->addWidget(text, 1);
    column->addLayout(messageRow);
    // Takes up the spare height, so the facts row sits at the bottom edge of the card however
    // short the title and message are.
    column->addStretch(1);

    auto *facts = new QHBoxLayout;
    facts->setSpacing(10);
    const QColor secondary = theme::color(ThemeColor::TextSecondary);
    if (transcript && !transcript->filesEdited.isEmpty())
        facts->addWidget(fact(QStringLiteral("pencil"), secondary, QString::number(transcript->filesEdited.size()), secondary,
                              QStringLiteral("Files edited"), this));
    if (transcript && transcript->lastCheck) {
        const bool passed = transcript->lastCheck->passed;
        facts->addWidget(fact(passed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"),
                              passed ? chart::green() : chart::red(), QStringLiteral("Tests"), secondary,
                              transcript->lastCheck->command, this));
    }
    // The pull request source may be null, and it may have no answer for this session. Both give
    // an empty list, and the card then shows no badges.
    const QList<SessionPullRequest> pullRequests = m_environment.pullRequests
                                                       ? m_environment.pullRequests->info(session.id).value_or(QList<SessionPullRequest>())
                                                       : QList<SessionPullRequest>();
    for (const SessionPullRequest &pullRequest : pullRequests) {
        const Badge shown = badge(pullRequest);
        QWidget *item = fact(shown.symbol, badgeColor(shown.tone), shown.text, secondary, shown.tooltip, this);
        item->setObjectName(QStringLiteral("pullRequestBadge"));
        facts->addWidget(item);
    }
    facts->addStretch(1);
    // An unknown token count shows nothing, whereas a known count of zero shows "0% context".
    if (transcript && transcript->contextTokens) {
        const qint64 tokens = *transcript->contextTokens;
        QLabel *share = kit::label(QString::number(contextPercent(tokens, transcript->contextLimit)) + QStringLiteral("% context"),
                                   TextStyle::Caption,
                                   contextIsHigh(tokens, transcript->contextLimit) ? ThemeColor::Orange : ThemeColor::TextSecondary,
                                   this);
        share->setObjectName(QStringLiteral("contextShare"));
        facts->addWidget(share);
    }
    column->addLayout(facts);
}

void SessionCard::open()
{
    m_environment.store.setShowingOverview(false);
    m_environment.store.openTab(m_session.id);
}

// The click counts on release and only inside the card, so pressing and then dragging off it
// cancels.
void SessionCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

void SessionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = m_waiting ? 2 : 1;
    QPainterPath path;
    // A pen is centred on its path, so the path is inset by half the pen's width to keep the
    // border from being clipped. With a 2-pixel border on a 200 by 150 card the path runs from 1,1
    // to 199,149 and the stroke reaches exactly to the edges.
    path.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
    painter.fillPath(path, theme::color(ThemeColor::ControlBackground));
    painter.setPen(QPen(m_border, width));
    painter.drawPath(path);
}
