/*
 * Shows one pull request as a scrolling column: the header with its pill, an optional work-log
 * block, then the description. The constructor builds the lasting widgets once from the reference,
 * and two store signals drive the refreshes after that. Each refresh looks the pull request up
 * again by the reference's org and id, so no pointer into a snapshot or history is kept between
 * calls. The pill draws on both stores, the summary and activity on the work log alone. Texts and
 * choices come from the pullrequestwindow functions; loading the detail waits for the first show
 * event.
 */
#include "pullrequests/PullRequestWindow.h"

#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "org/OrgStore.h"
#include "platform/Theme.h"
#include "pullrequests/PullRequestWindowFacts.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "ui/Pill.h"
#include "ui/RelativeDateText.h"
#include "worklog/WorkLogStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimeZone>

#include <QScrollArea>
#include <QVBoxLayout>

PullRequestWindow::PullRequestWindow(OrgStore &orgs, DetailStore &details, AvatarCache &avatars,
                                     PullRequestReference reference, bool isEmbedded, WorkLogStore *workLog, QWidget *parent)
    : QWidget(parent)
    , m_orgs(orgs)
    , m_details(details)
    , m_reference(std::move(reference))
    , m_embedded(isEmbedded)
    , m_workLog(workLog)
{
    setObjectName(QStringLiteral("pullRequestWindow"));
    // Embedded, title() gives nothing, so neither the window title nor the subtitle property is
    // set.
    if (const std::optional<QString> title = pullrequestwindow::title(m_reference, m_embedded)) {
        setWindowTitle(*title + QStringLiteral(" \u2014 ") + kit::outsideName(pullrequestwindow::subtitle(m_reference)));
        setProperty("windowSubtitle", pullrequestwindow::subtitle(m_reference));
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    m_column = column;
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // record() already works here because m_workLog is set in the initialiser list. Without a
    // record the second argument is false.
    const PullRequestPill pill = pullrequestwindow::pill(pullrequestwindow::find(m_orgs.snapshot(m_reference.org), m_reference.id),
                                                         record() && record()->mergedAt);
    m_header = new ItemHeader(m_reference.title, m_reference.displayText(), m_reference.url,
                              new Pill(pill.text, theme::color(pill.color)), content);
    column->addWidget(m_header);
    m_description = new DescriptionSections(m_details, m_reference.id, m_reference.url, avatars, content);
    column->addWidget(m_description);
    // Takes up the spare height, so the sections stay at the top of a tall window.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // With `this` as context the connection ends with the window. Logins are compared without
    // regard to case, so "Acme" matches "acme".
    connect(&m_orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
        if (login.compare(m_reference.org, Qt::CaseInsensitive) == 0)
            refreshPill();
    });
    // A new history can change both parts: a record that gains a merge time may turn the pill, and
    // its events change the list.
    if (m_workLog)
        connect(m_workLog, &WorkLogStore::historyChanged, this, [this](const QString &login) {
            if (login.compare(m_reference.org, Qt::CaseInsensitive) == 0) {
                refreshPill();
                refreshWorkLog();
            }
        });
    // Must come after the description is in the column, because the block is inserted at the
    // description's index.
    refreshWorkLog();
}

// Gives null without a store, without a history for the org, or without an entry for the id. The
// pointer aims into the store's history, so callers use it at once and don't keep it.
const WorkLogPullRequest *PullRequestWindow::record() const
{
    if (!m_workLog)
        return nullptr;
    const WorkLogHistory *history = m_workLog->history(m_reference.org);
    if (!history)
        return nullptr;
    const auto found = history->pullRequests.constFind(m_reference.id);
    return found == history->pullRequests.cend() ? nullptr : &*found;
}

void PullRequestWindow::refreshWorkLog()
{
    // The block is rebuilt whole. Deleting the widget also takes it out of the column, and the
    // pointer is cleared because the return below may leave no block.
    delete m_workLogSections;
    m_workLogSections = nullptr;
    const WorkLogPullRequest *found = record();
    if (!found)
        return;
    const auto format = [](const QDateTime &date) { return relative::helpText(date, QTimeZone::systemTimeZone(), QLocale()); };
    // Made without a parent; inserting it into the column at the end gives it one.
    m_workLogSections = new QWidget;
    m_workLogSections->setObjectName(QStringLiteral("workLogSections"));
    auto *column = new QVBoxLayout(m_workLogSections);
    column->setContentsMargins(0, 4, 0, 4);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    int row = 0;
    for (const pullrequestwindow::SummaryRow &line : pullrequestwindow::summary(*found, format)) {
        grid->addWidget(kit::label(line.label, TextStyle::Body, ThemeColor::TextSecondary, m_workLogSections), row, 0);
        grid->addWidget(kit::label(line.value, TextStyle::Body, ThemeColor::TextPrimary, m_workLogSections), row, 1);
        ++row;
    }
    // Column 2 is empty and takes the spare width, which keeps labels and values together on the
    // left.
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    const QList<WorkLogEvent> events = pullrequestwindow::activity(*found);
    column->addWidget(new SectionHeader(QStringLiteral("Activity"), events.size(), m_workLogSections));
    for (const WorkLogEvent &event : events) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *dot = new QLabel(m_workLogSections);
        QPixmap circle(8, 8);
        // A new pixmap's pixels are undefined, so it is cleared first; the corners around the
        // circle stay transparent.
        circle.fill(Qt::transparent);
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(chart::paletteColor(int(event.kind)));
        painter.drawEllipse(circle.rect());
        // Painting has to end before the pixmap is handed to the label.
        painter.end();
        dot->setPixmap(circle);
        line->addWidget(dot);
        line->addWidget(kit::label(WorkLogEvent::kindText(event.kind), TextStyle::Body, ThemeColor::TextPrimary, m_workLogSections));
        line->addWidget(kit::label(event.login, TextStyle::Body, ThemeColor::TextSecondary, m_workLogSections));
        if (event.kind == WorkLogEvent::Kind::Commit)
            line->addWidget(kit::label(QString::number(event.lines) + QStringLiteral(" lines"), TextStyle::Body, ThemeColor::TextSecondary,
                                       m_workLogSections));
        // Pushes the date to the right edge, whatever the length of the texts before it.
        line->addStretch(1);
        // Digits of one width, so the dates down the list line up.
        auto *date = kit::label(format(event.at), TextStyle::Caption, ThemeColor::TextSecondary, m_workLogSections);
        kit::useMonospacedDigits(date);
        date->setObjectName(QStringLiteral("activityDate"));
        line->addWidget(date);
        column->addLayout(line);
    }
    // Right above the description: the header and its toolbar button stay at the top.
    m_column->insertWidget(m_column->indexOf(m_description), m_workLogSections);
}

void PullRequestWindow::addAccessory(QWidget *accessory)
{
    auto *row = new QHBoxLayout;
    row->addWidget(accessory);
    row->addStretch(1);
    // Goes directly under the header, so above the work-log block, which is placed against the
    // description. A second accessory would land above the first.
    m_column->insertLayout(m_column->indexOf(m_header) + 1, row);
}

QString PullRequestWindow::pillText() const
{
    return m_header->pill()->text();
}

void PullRequestWindow::refreshPill()
{
    const PullRequestPill pill = pullrequestwindow::pill(pullrequestwindow::find(m_orgs.snapshot(m_reference.org), m_reference.id),
                                                         record() && record()->mergedAt);
    // Changes the existing pill in place, so the header and its layout stay as they are.
    m_header->pill()->setText(pill.text);
    m_header->pill()->setColor(theme::color(pill.color));
}

void PullRequestWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    // Set before the load starts, so hiding and showing the window meanwhile doesn't start a
    // second one. It is not reset if the load fails.
    m_loaded = true;
    const PullRequest *pull = pullrequestwindow::find(m_orgs.snapshot(m_reference.org), m_reference.id);
    // A pull request that isn't in the snapshot is still loaded by its id, just without a known
    // update time.
    const std::optional<QDateTime> updated = pull ? std::optional(pull->updatedAt) : std::nullopt;
    async::detach(m_details.load(m_reference.id, updated, false), lcApp(), QStringLiteral("loading a pull request's detail"));
}
