#include "pullrequests/PullRequestWindow.h"

#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "org/OrgStore.h"
#include "pullrequests/PullRequestWindowFacts.h"
#include "ui/Pill.h"

#include <QScrollArea>
#include <QVBoxLayout>

PullRequestWindow::PullRequestWindow(OrgStore &orgs, DetailStore &details, AvatarCache &avatars,
                                     PullRequestReference reference, bool isEmbedded, QWidget *parent)
    : QWidget(parent)
    , m_orgs(orgs)
    , m_details(details)
    , m_reference(std::move(reference))
    , m_embedded(isEmbedded)
{
    setObjectName(QStringLiteral("pullRequestWindow"));
    if (const std::optional<QString> title = pullrequestwindow::title(m_reference, m_embedded)) {
        setWindowTitle(*title + QStringLiteral(" \u2014 ") + pullrequestwindow::subtitle(m_reference));
        setProperty("windowSubtitle", pullrequestwindow::subtitle(m_reference));
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    const PullRequestPill pill = pullrequestwindow::pill(pullrequestwindow::find(m_orgs.snapshot(m_reference.org), m_reference.id));
    m_header = new ItemHeader(m_reference.title, m_reference.displayText(), m_reference.url,
                              new Pill(pill.text, theme::color(pill.color)), content);
    column->addWidget(m_header);
    // The summary and activity come from the work log, which this build does not keep: they are
    // left out, as for a pull request the work log has no record of.
    m_description = new DescriptionSections(m_details, m_reference.id, m_reference.url, avatars, content);
    column->addWidget(m_description);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    connect(&m_orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
        if (login.compare(m_reference.org, Qt::CaseInsensitive) == 0)
            refreshPill();
    });
}

QString PullRequestWindow::pillText() const
{
    return m_header->pill()->text();
}

void PullRequestWindow::refreshPill()
{
    const PullRequestPill pill = pullrequestwindow::pill(pullrequestwindow::find(m_orgs.snapshot(m_reference.org), m_reference.id));
    m_header->pill()->setText(pill.text);
    m_header->pill()->setColor(theme::color(pill.color));
}

void PullRequestWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    const PullRequest *pull = pullrequestwindow::find(m_orgs.snapshot(m_reference.org), m_reference.id);
    const std::optional<QDateTime> updated = pull ? std::optional(pull->updatedAt) : std::nullopt;
    async::detach(m_details.load(m_reference.id, updated, false), lcApp(), QStringLiteral("loading a pull request's detail"));
}
