#include "reviews/views/PostReviewSheet.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "reviews/ReviewRecords.h"
#include "github/APIError.h"
#include "sessions/SessionStore.h"
#include "ui/Kit.h"
#include "ui/ClampedText.h"
#include "ui/CodeFont.h"
#include "ui/SegmentedPicker.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace reviews {

namespace {

const QList<std::pair<QString, QString>> events{{QStringLiteral("Comment"), QStringLiteral("COMMENT")},
                                                {QStringLiteral("Approve"), QStringLiteral("APPROVE")},
                                                {QStringLiteral("Request Changes"), QStringLiteral("REQUEST_CHANGES")}};

constexpr int bodyLines = 4;

// The post runs on after the sheet closes: its outcome goes to the store, and to the sheet while
// it is there.
QCoro::Task<> runPost(QPointer<PostReviewSheet> sheet, SessionStore *store, QUuid session, GitHubAPI api, PostRequest request,
                      std::function<void(const QUrl &)> done, std::function<void(const APIError &)> failed)
{
    try {
        auto posting = postReview(std::move(api), request);
        const QUrl posted = co_await std::move(posting);
        if (store->session(session))
            recordPosted(*store, session, posted, QDateTime::currentDateTimeUtc(), request.event);
        if (sheet)
            done(posted);
    } catch (const APIError &error) {
        // Once an answer went missing the review may be on GitHub: every later attempt, from this
        // sheet or one opened later, looks for it first.
        if (answerMayBeLost(error) && store->session(session))
            recordAnswerLost(*store, session, QDateTime::currentDateTimeUtc());
        if (sheet)
            failed(error);
    }
}

} // namespace

PostReviewSheet::PostReviewSheet(Inputs inputs, CodeSession session, ReviewedPullRequest pullRequest,
                                 std::optional<SessionTranscript::ReviewResult> review, QWidget *parent)
    : QDialog(parent)
    , m_inputs(std::move(inputs))
    , m_session(std::move(session))
    , m_pullRequest(std::move(pullRequest))
    , m_review(std::move(review))
{
    setObjectName(QStringLiteral("postReviewSheet"));
    setWindowTitle(QStringLiteral("Post Review"));
    resize(620, 600);
    auto *column = new QVBoxLayout(this);
    const PullRequestReference reference = m_session.reviewOf.value_or(m_session.issue);

    auto *eventBox = new QGroupBox(reference.repo + u'#' + QString::number(reference.number), this);
    auto *eventRow = new QHBoxLayout(eventBox);
    eventRow->addWidget(kit::label(QStringLiteral("Review"), TextStyle::Body, ThemeColor::TextPrimary, eventBox));
    m_events = new SegmentedPicker(QStringLiteral("Review"), eventBox);
    m_events->setObjectName(QStringLiteral("reviewEvent"));
    QStringList labels;
    for (const auto &[label, event] : events)
        labels.append(label);
    m_events->setLabels(labels);
    eventRow->addWidget(m_events);
    eventRow->addStretch(1);
    column->addWidget(eventBox);
    connect(m_events, &SegmentedPicker::chosen, this, [this](int index) { setEvent(events[index].second); });

    auto *bodyBox = new QGroupBox(QStringLiteral("Body"), this);
    auto *bodyColumn = new QVBoxLayout(bodyBox);
    m_body = new QPlainTextEdit(bodyBox);
    m_body->setMinimumHeight(160);
    bodyColumn->addWidget(m_body);
    m_footer = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, bodyBox)->wrapping();
    bodyColumn->addWidget(m_footer);
    column->addWidget(bodyBox, 1);

    m_inlineBox = new QGroupBox(this);
    auto *inlineColumn = new QVBoxLayout(m_inlineBox);
    m_inlineHeader = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, m_inlineBox);
    inlineColumn->addWidget(m_inlineHeader);
    auto *scroll = new QScrollArea(m_inlineBox);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *listHolder = new QWidget(scroll);
    m_inlineList = new QVBoxLayout(listHolder);
    m_inlineList->addStretch(1);
    scroll->setWidget(listHolder);
    inlineColumn->addWidget(scroll);
    column->addWidget(m_inlineBox, 1);

    m_error = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, this)->wrapping()->selectable();
    m_error->setObjectName(QStringLiteral("postError"));
    m_error->hide();
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_post = new QPushButton(QStringLiteral("Post to GitHub"), this);
    m_post->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_post);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_post, &QPushButton::clicked, this, &PostReviewSheet::post);
    connect(m_body, &QPlainTextEdit::textChanged, this, &PostReviewSheet::refresh);
    connect(&m_inputs.store, &SessionStore::reviewDraftsChanged, this, &PostReviewSheet::refresh);

    // Filled once, when the sheet is shown; afterwards only the user changes them.
    const Partition parts = partition();
    setEvent(prefillEvent(m_review));
    m_body->setPlainText(prefillBody(m_review, parts.bodyFindings));
    refresh();
}

QAbstractButton *PostReviewSheet::choice(const QString &event) const
{
    for (qsizetype i = 0; i < events.size(); ++i)
        if (events[i].second == event)
            return m_events->segment(int(i));
    return nullptr;
}

void PostReviewSheet::setEvent(const QString &event)
{
    m_event = event;
    if (QAbstractButton *button = choice(event))
        button->setChecked(true);
    refresh();
}

Partition PostReviewSheet::partition() const
{
    return reviews::partition(m_review, m_pullRequest, draftOf(m_inputs.store, m_session.id));
}

void PostReviewSheet::refresh()
{
    if (!m_post)
        return;
    const Partition parts = partition();
    m_footer->setText(reviews::bodyFooter(parts.bodyFindings.size()));
    m_inlineHeader->setText(reviews::inlineHeader(parts.lineComments.size()));
    // The last item is the stretch; each row's layout item goes with its widget.
    while (m_inlineList->count() > 1) {
        QLayoutItem *item = m_inlineList->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < parts.lineComments.size(); ++i) {
        const LineComment &comment = parts.lineComments[i];
        auto *entry = new QWidget;
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        QLabel *where = kit::label(comment.path + u':' + QString::number(comment.line), TextStyle::Caption,
                                   ThemeColor::TextSecondary, entry);
        where->setObjectName(QStringLiteral("lineCommentLocation"));
        where->setFont(theme::codeFont(TextStyle::Caption));
        lines->addWidget(where);
        // Cut at the end of its fourth line rather than through its first.
        auto *body = new ClampedText(comment.body, bodyLines, entry);
        body->setObjectName(QStringLiteral("lineCommentBody"));
        body->setFont(theme::font(TextStyle::Callout));
        kit::setTextColor(body, ThemeColor::TextPrimary);
        lines->addWidget(body);
        m_inlineList->insertWidget(int(i), entry);
    }
    m_post->setText(m_sending ? QStringLiteral("Posting") : QStringLiteral("Post to GitHub"));
    m_post->setEnabled(!m_sending && canPost(m_event, m_body->toPlainText(), parts.lineComments.size()));
}

void PostReviewSheet::post()
{
    const std::optional<GitHubAPI> api = m_inputs.api ? m_inputs.api() : std::nullopt;
    if (!api || m_sending)
        return;
    m_sending = true;
    m_error->clear();
    m_error->hide();
    refresh();
    const PullRequestReference reference = m_session.reviewOf.value_or(m_session.issue);
    PostRequest request{reference, m_pullRequest.headSHA, m_event, m_body->toPlainText(), partition().lineComments,
                        m_inputs.login ? m_inputs.login() : QString(), earlierAnswerLost(m_inputs.store, m_session.id)};
    const QPointer<PostReviewSheet> self(this);
    async::detach(runPost(
                      self, &m_inputs.store, m_session.id, *api, std::move(request),
                      [this](const QUrl &) {
                          accept();
                          m_sending = false;
                      },
                      [this](const APIError &error) {
                          m_error->setText(QStringLiteral("GitHub didn't take it: ") + refusalText(error));
                          m_error->show();
                          m_sending = false;
                          refresh();
                      }),
                  lcGitHub(), QStringLiteral("posting a review"));
}

} // namespace reviews
