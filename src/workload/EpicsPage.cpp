#include "workload/EpicsPage.h"

#include "issues/ItemSelections.h"
#include "harness/HarnessStore.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "platform/Theme.h"
#include "ui/CentredColumn.h"
#include "ui/Kit.h"
#include "ui/RelativeDateText.h"
#include "ui/Spinner.h"
#include "ui/ScrollBars.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

enum Page
{
    LoadingPage,
    FailedPage,
    EmptyPage,
    ListPage,
};

} // namespace

RowContent EpicRowDelegate::content(const QModelIndex &index) const
{
    RowContent row;
    const auto *model = qobject_cast<const EpicsModel *>(index.model());
    const EpicRow *epic = model ? model->rowAt(index) : nullptr;
    if (!epic)
        return row;
    if (epic->kind == EpicRow::Kind::SubIssue) {
        row.title = (epic->closed ? QStringLiteral("      ✓ ") : QStringLiteral("      ○ ")) + epic->reference.title;
        QStringList detail;
        if (!epic->status.isEmpty())
            detail.append(epic->status);
        detail.append(u'#' + QString::number(epic->reference.number));
        row.detail = QStringLiteral("      ") + detail.join(QStringLiteral(" · "));
        return row;
    }
    row.leading = RowControl::button(EpicsModel::ExpandedRole, !epic->expanded,
                                     epic->expanded ? QStringLiteral("▾") : QStringLiteral("▸"));
    row.leading->flat = true;
    row.title = epic->reference.title;
    if (epic->closed) {
        row.pill = QStringLiteral("Closed");
        row.pillColor = theme::color(ThemeColor::Purple);
    }
    const QDateTime now = relative::now();
    QString detail = epic->detailPrefix + relative::dateText(epic->lastMoved, now, QTimeZone::systemTimeZone());
    // Quiet is judged when the row is drawn: nothing caches the clock.
    if (!epic->closed && epic->lastMoved.secsTo(now) > epics::quietSeconds)
        detail += QStringLiteral(" · Quiet");
    if (epic->plans > 0)
        detail += QStringLiteral(" · %1 plans").arg(epic->plans);
    if (!epic->pullRequestLine.isEmpty())
        detail += QStringLiteral(" · ") + epic->pullRequestLine;
    if (epic->inProgress > 0)
        detail += QStringLiteral(" · %1 in progress").arg(epic->inProgress);
    detail += QStringLiteral(" · %1 of %2 closed").arg(epic->closedCount).arg(epic->childCount);
    row.detail = detail;
    return row;
}

EpicsPage::EpicsPage(IssueStore &issues, OrgConfigStore &configs, HarnessStore *harnesses, Preferences &preferences,
                     AvatarCache &avatars, const QString &org, QString windowId, Navigate navigate,
                     StartSync startSync, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_harnesses(harnesses)
    , m_preferences(preferences)
    , m_windowId(std::move(windowId))
    , m_org(org)
    , m_navigate(std::move(navigate))
    , m_startSync(std::move(startSync))
{
    m_model = new EpicsModel(issues, configs, org, {}, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 8, 16, 8);
    toolbar->setSpacing(10);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search epics"));
    m_search->setMaximumWidth(280);
    m_search->setClearButtonEnabled(true);
    toolbar->addWidget(m_search);
    m_closed = new QCheckBox(QStringLiteral("Closed too"), this);
    toolbar->addWidget(m_closed);
    toolbar->addStretch(1);
    m_count = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    toolbar->addWidget(m_count);
    column->addLayout(toolbar);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    m_content = new QStackedWidget(this);
    m_content->insertWidget(LoadingPage, kit::centredColumn(m_content, {new Spinner(24)}));
    m_error = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary)->wrapping();
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"));
    m_content->insertWidget(FailedPage,
                            kit::centredColumn(m_content, {kit::label(QStringLiteral("Couldn't load issues"), TextStyle::Headline),
                                                m_error, m_tryAgain}));
    m_content->insertWidget(
        EmptyPage, kit::centredColumn(m_content, {kit::label(QStringLiteral("No epics"), TextStyle::Headline),
                                       kit::label(QStringLiteral("Issues with sub-issues show here."), TextStyle::Body,
                                                  ThemeColor::TextSecondary)}));
    m_list = new QListView(m_content);
    kit::flatScrollBars(m_list);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setModel(m_model);
    m_delegate = new EpicRowDelegate(m_list, avatars);
    m_delegate->setHorizontalInset(14);
    m_list->setItemDelegate(m_delegate);
    m_list->viewport()->installEventFilter(this);
    m_content->insertWidget(ListPage, m_list);
    column->addWidget(m_content, 1);

    connect(m_search, &QLineEdit::textChanged, m_model, &EpicsModel::setSearch);
    connect(m_closed, &QCheckBox::toggled, m_model, &EpicsModel::setShowsClosed);
    connect(m_tryAgain, &QPushButton::clicked, this, &EpicsPage::startSync);
    connect(m_model, &EpicsModel::summaryChanged, this, &EpicsPage::summaryChanged);
    connect(m_list, &QListView::clicked, this, &EpicsPage::open);
    connect(m_list, &QListView::activated, this, &EpicsPage::open);
    if (m_harnesses) {
        connect(m_harnesses, &HarnessStore::indexChanged, this, [this](const QString &changed) {
            if (changed.isEmpty() || changed == m_org)
                followHarnesses();
        });
        connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
            if (changed == m_org)
                followHarnesses();
        });
        followHarnesses();
    }
    summaryChanged();
}

void EpicsPage::followHarnesses()
{
    std::shared_ptr<const HarnessLookups> lookups
        = m_harnesses->combinedLookups(m_org, harness::configured(m_configs, m_org));
    if (lookups == m_lookups)
        return;
    m_lookups = lookups;
    epics::PlanCount plans;
    if (lookups)
        // Only documents with a summary that make the epic their subject: a mention is no plan.
        plans = [lookups](const IssueRecord &issue) {
            int count = 0;
            for (const HarnessMatch &match : lookups->matches(issue.repo, issue.number))
                if (match.isSubject && match.document.hasFrontMatter.value_or(false) && match.document.summary)
                    ++count;
            return count;
        };
    m_model->setPlans(std::move(plans));
}

EpicsPage::~EpicsPage()
{
    m_sync.cancel();
}

EpicsModel::Content EpicsPage::shownContent() const
{
    switch (m_content->currentIndex()) {
    case LoadingPage:
        return EpicsModel::Content::Loading;
    case FailedPage:
        return EpicsModel::Content::Failed;
    case EmptyPage:
        return EpicsModel::Content::Empty;
    default:
        return EpicsModel::Content::List;
    }
}

QString EpicsPage::countText() const
{
    return m_count->text();
}

QString EpicsPage::errorText() const
{
    return m_error->text();
}

void EpicsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per page: a page is made again for another organisation.
    if (m_syncStarted)
        return;
    m_syncStarted = true;
    startSync();
}

void EpicsPage::summaryChanged()
{
    m_count->setText(m_model->countText());
    m_error->setText(m_model->errorText());
    switch (m_model->content()) {
    case EpicsModel::Content::Loading:
        m_content->setCurrentIndex(LoadingPage);
        break;
    case EpicsModel::Content::Failed:
        m_content->setCurrentIndex(FailedPage);
        break;
    case EpicsModel::Content::Empty:
        m_content->setCurrentIndex(EmptyPage);
        break;
    case EpicsModel::Content::List:
        m_content->setCurrentIndex(ListPage);
        break;
    }
}

bool EpicsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease)
        m_lastRelease = static_cast<QMouseEvent *>(event)->position().toPoint();
    return QWidget::eventFilter(watched, event);
}

void EpicsPage::open(const QModelIndex &index)
{
    const EpicRow *row = m_model->rowAt(index);
    if (!row || !m_navigate)
        return;
    // The fold button is the row's own control: its click folds and opens nothing.
    if (m_delegate->controlRect(m_list->visualRect(index), index, EpicsModel::ExpandedRole).contains(m_lastRelease))
        return;
    m_navigate(IssueReferenceSelection{row->reference});
}

void EpicsPage::startSync()
{
    if (!m_startSync)
        return;
    // A retry comes after the failed sync has ended; the store ignores a sync already under way.
    // The window is read now: a later change of it does not start another.
    const MetricsWindow window = chosenMetricsWindow(m_preferences, m_windowId);
    m_startSync(m_org, int(window.fetchDays(QDateTime::currentDateTimeUtc())), m_sync);
}
