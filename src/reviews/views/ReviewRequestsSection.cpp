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
    refresh();
}

QList<QWidget *> ReviewRequestsSection::rows() const
{
    QList<QWidget *> out;
    for (QWidget *row : findChildren<QWidget *>(QStringLiteral("reviewRequestRow"), Qt::FindDirectChildrenOnly))
        out.append(row);
    return out;
}

void ReviewRequestsSection::refresh()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the section at once; deleted once the events under way are over.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    QList<WatchPullRequest> items;
    for (const WatchPullRequest &pull : m_watcher.visibleReviewRequests())
        if (pull.org() == m_org)
            items.append(pull);
    setVisible(!items.isEmpty());
    if (items.isEmpty())
        return;
    m_column->addWidget(kit::label(QStringLiteral("Reviews asked of you"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const WatchPullRequest &pull : items) {
        auto *row = new RequestRow(this);
        row->setObjectName(QStringLiteral("reviewRequestRow"));
        row->setProperty("pullRequestId", pull.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 10, 10, 10);
        line->setSpacing(10);
        auto *eye = new QLabel(row);
        eye->setPixmap(Symbols::icon(u"eye").pixmap(16, 16));
        line->addWidget(eye);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        QLabel *title = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, row);
        title->setObjectName(QStringLiteral("requestTitle"));
        title->setTextFormat(Qt::RichText);
        title->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(pull.url.toString().toHtmlEscaped(), pull.title.toHtmlEscaped()));
        connect(title, &QLabel::linkActivated, this, [this](const QString &link) {
            if (m_actions.openUrl)
                m_actions.openUrl(QUrl(link));
        });
        text->addWidget(title);
        QString caption = pull.repo + u'#' + QString::number(pull.number);
        if (pull.author)
            caption += QStringLiteral(" · ") + *pull.author;
        caption += QStringLiteral(" · updated ") + relative::dateText(pull.updatedAt, now, QTimeZone::systemTimeZone());
        QLabel *under = kit::label(caption, TextStyle::Caption, ThemeColor::TextSecondary, row);
        under->setObjectName(QStringLiteral("requestCaption"));
        text->addWidget(under);
        line->addLayout(text, 1);
        const std::optional<CodeSession> session = m_store.reviewSession(pull.id);
        if (session) {
            auto *open = new QPushButton(QStringLiteral("Open Review"), row);
            connect(open, &QPushButton::clicked, this, [this, id = session->id] {
                if (m_actions.openSession)
                    m_actions.openSession(id);
            });
            line->addWidget(open);
        } else {
            auto *start = new QPushButton(QStringLiteral("Review with Claude"), row);
            start->setDefault(true);
            connect(start, &QPushButton::clicked, this, [this, reference = pull.reference()] {
                if (m_actions.startReview)
                    m_actions.startReview(reference);
            });
            line->addWidget(start);
        }
        auto *dismiss = new QPushButton(QStringLiteral("Dismiss"), row);
        connect(dismiss, &QPushButton::clicked, this, [this, id = pull.id] { m_watcher.dismiss(id); });
        line->addWidget(dismiss);
        m_column->addWidget(row);
    }
}

} // namespace reviews
