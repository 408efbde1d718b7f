/*
 * Builds the list of one organisation's review requests from the watcher and the session store and
 * keeps it in step with both. Change signals from either go through one coalesced call to refresh,
 * which turns each request into a Shown value and compares these with the values behind the
 * present rows. Rows whose value is unchanged are kept, others are built by makeRow, and the
 * layout is then refilled in the watcher's order. Clicks leave through the Actions callbacks or
 * the watcher's dismiss; none of them edits the rows directly.
 */
#include "reviews/views/ReviewRequestsSection.h"

#include "platform/Symbols.h"
#include "pullrequests/ReviewWatcher.h"
#include "sessions/SessionStore.h"
#include "ui/Kit.h"
#include "ui/RelativeDateText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

namespace reviews {

namespace {

// A request's row, on the control background.
class RequestRow final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, theme::color(ThemeColor::ControlBackground));
    }
};

// The title as a link on one line: cut with "…" to the width it is given and whole on hover. It
// asks for no more than an ellipsis, so a long title never widens the page.
class TitleLink final : public QLabel
{
public:
    TitleLink(QString title, QUrl url, QWidget *parent)
        : QLabel(parent)
        , m_title(std::move(title))
        , m_url(std::move(url))
    {
        kit::setTextStyle(this, TextStyle::Body, ThemeColor::TextPrimary);
        setTextFormat(Qt::RichText);
        setWordWrap(false);
        // Sets a first text; the width is not final until a layout places the label, and
        // resizeEvent then fits it again.
        fit();
    }

    // Measured on the full title, not on the shown text: once cut, the label's own hint would ask
    // only for the cut width, and the title could not grow back when room returns.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_title) + 1, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(QStringLiteral("…")), fontMetrics().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // A cut measured in the old font may be too wide or too short in the new one.
        if (event->type() == QEvent::FontChange)
            fit();
    }

private:
    // Cuts the plain title first and escapes it afterwards, so the cut cannot fall inside an
    // entity and the width counts "&" as the one character shown, not as its escaped form of five.
    void fit()
    {
        const QString shown = fontMetrics().elidedText(m_title, Qt::ElideRight, contentsRect().width());
        const QString text = QStringLiteral("<a href=\"%1\">%2</a>").arg(m_url.toString().toHtmlEscaped(), shown.toHtmlEscaped());
        // Setting a text makes the label announce new geometry to its layout, so an unchanged one
        // is skipped; a resize then sets off no further layout pass for the same text.
        if (text != this->text())
            setText(text);
        setToolTip(shown == m_title ? QString() : m_title);
    }

    QString m_title;
    QUrl m_url;
};

} // namespace

ReviewRequestsSection::ReviewRequestsSection(ReviewWatcher &watcher, SessionStore &store, QString org, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_watcher(watcher)
    , m_store(store)
    , m_org(std::move(org))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("reviewRequests"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    const auto later = m_refreshSoon.requester();
    connect(&m_watcher, &ReviewWatcher::changed, this, later);
    connect(&m_store, &SessionStore::sessionsChanged, this, later);
    // Direct, not coalesced: the rows and the visibility are settled before the constructor
    // returns.
    refresh();
}

// Collects what a row depends on, so that two equal values mean the row can stay. Anything new
// that makeRow displays has to be added here too, or a kept row would go on showing the old state.
ReviewRequestsSection::Shown ReviewRequestsSection::shownOf(const WatchPullRequest &pull, const QDateTime &now) const
{
    Shown shown;
    shown.id = pull.id;
    // Only compared, not displayed: makeRow gives TitleLink the plain title and the URL. With both
    // in one string, a change of either rebuilds the row.
    shown.title = QStringLiteral("<a href=\"%1\">%2</a>").arg(pull.url.toString().toHtmlEscaped(), pull.title.toHtmlEscaped());
    // Repo "app", number 42 and author "dev" give "app#42 · dev · updated " and the relative date;
    // without an author the middle part is left out.
    shown.caption = pull.repo + u'#' + QString::number(pull.number);
    if (pull.author)
        shown.caption += QStringLiteral(" · ") + *pull.author;
    // This text ages: once it reads differently at a refresh, the row no longer compares equal and
    // is built anew.
    shown.caption += QStringLiteral(" · updated ") + relative::dateText(pull.updatedAt, now, QTimeZone::systemTimeZone());
    // A session that appears or goes changes the value, which is how a row swaps "Review with
    // Claude" for "Open Review".
    if (const std::optional<CodeSession> session = m_store.reviewSession(pull.id))
        shown.session = session->id;
    return shown;
}

void ReviewRequestsSection::refresh()
{
    QList<WatchPullRequest> items;
    for (const WatchPullRequest &pull : m_watcher.visibleReviewRequests())
        if (pull.org() == m_org)
            items.append(pull);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Shown> wanted;
    wanted.reserve(items.size());
    for (const WatchPullRequest &pull : std::as_const(items))
        wanted.append(shownOf(pull, now));
    // The watcher and the sessions change often and mostly elsewhere: rows that show the same
    // stay as they are, and a refresh that changes nothing touches nothing.
    if (m_refreshed && wanted == m_shown)
        return;
    // Without this flag the first refresh with no requests would compare two empty lists as equal
    // and return before setVisible hides the section.
    m_refreshed = true;

    QHash<QString, QWidget *> kept;
    // m_shown and m_rows run in parallel, index by index, and are replaced together below.
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        kept.insert(m_shown.at(i).id, m_rows.at(i));
    QList<QWidget *> rows;
    rows.reserve(wanted.size());
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        // Looks for full equality, not just the id. With rows A, B and wanted B, C, the row of B
        // is taken over, C is built and A stays in kept to be removed; a B with a new caption
        // would be built anew and its old row removed.
        const qsizetype was = m_shown.indexOf(wanted.at(i));
        QWidget *row = was >= 0 ? kept.take(wanted.at(i).id) : nullptr;
        rows.append(row ? row : makeRow(items.at(i), wanted.at(i)));
    }
    // takeAt hands over the layout item, not the widget in it, so the heading and the kept rows
    // live on as children of the section and can be added again in the new order.
    while (QLayoutItem *item = m_column->takeAt(0))
        delete item;
    for (QWidget *gone : std::as_const(kept)) {
        // Out of the section at once; deleted once the events under way are over.
        gone->hide();
        gone->setParent(nullptr);
        gone->deleteLater();
    }
    m_shown = std::move(wanted);
    m_rows = std::move(rows);
    // Comes before the early return, so that a section that lost its last row is hidden and not
    // left with a bare heading.
    setVisible(!m_rows.isEmpty());
    if (m_rows.isEmpty())
        return;
    if (!m_heading)
        m_heading = kit::label(QStringLiteral("Reviews asked of you"), TextStyle::Headline, ThemeColor::TextPrimary, this);
    m_column->addWidget(m_heading);
    for (QWidget *row : std::as_const(m_rows))
        m_column->addWidget(row);
}

// The click handlers capture copies of the id, the reference and the session id, because pull
// belongs to a list local to refresh and is gone by the time of a click.
QWidget *ReviewRequestsSection::makeRow(const WatchPullRequest &pull, const Shown &shown)
{
    auto *row = new RequestRow(this);
    row->setObjectName(QStringLiteral("reviewRequestRow"));
    row->setProperty("pullRequestId", pull.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(10);
    auto *eye = new QLabel(row);
    eye->setObjectName(QStringLiteral("requestSymbol"));
    eye->setPixmap(Symbols::pixmap(u"eye", theme::color(ThemeColor::Accent), QSize(16, 16), devicePixelRatioF()));
    line->addWidget(eye);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *title = new TitleLink(pull.title, pull.url, row);
    title->setObjectName(QStringLiteral("requestTitle"));
    connect(title, &QLabel::linkActivated, this, [this](const QString &link) {
        if (m_actions.openUrl)
            m_actions.openUrl(QUrl(link));
    });
    text->addWidget(title);
    QLabel *under = kit::label(shown.caption, TextStyle::Caption, ThemeColor::TextSecondary, row);
    under->setObjectName(QStringLiteral("requestCaption"));
    text->addWidget(under);
    // The stretch gives spare width to the text and keeps the buttons at the end of the row.
    line->addLayout(text, 1);
    if (shown.session) {
        auto *open = new QPushButton(QStringLiteral("Open Review"), row);
        connect(open, &QPushButton::clicked, this, [this, id = *shown.session] {
            if (m_actions.openSession)
                m_actions.openSession(id);
        });
        line->addWidget(open);
    } else {
        auto *start = new QPushButton(QStringLiteral("Review with Claude"), row);
        kit::prominent(start);
        connect(start, &QPushButton::clicked, this, [this, reference = pull.reference()] {
            if (m_actions.startReview)
                m_actions.startReview(reference);
        });
        line->addWidget(start);
    }
    auto *dismiss = new QPushButton(QStringLiteral("Dismiss"), row);
    // Removes no row here: the row goes when a refresh no longer finds its request among the
    // visible ones.
    connect(dismiss, &QPushButton::clicked, this, [this, id = pull.id] { m_watcher.dismiss(id); });
    line->addWidget(dismiss);
    return row;
}

} // namespace reviews
