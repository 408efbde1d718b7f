/*
 * Builds a stats page, for people or for repositories, and the popover that explains its columns.
 * The numbers arrive through setMetrics; the sync state, the last error and the chosen window are
 * read from the store and the preferences when needed. Signals of both, as well as new numbers,
 * lead to refresh, which asks state for one of four views and brings it to the front of a stack.
 * Row clicks, menu choices and retries leave the page through the callbacks and stores in m_in.
 */
#include "stats/StatsPages.h"

#include "metrics/MetricsStore.h"
#include "metrics/MetricsSyncIndicator.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "stats/StatsTable.h"
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/ScreenFit.h"
#include "ui/Spinner.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

ColumnGuideButton::ColumnGuideButton(ColumnGuide guide, QWidget *parent)
    : QToolButton(parent)
    , m_guide(std::move(guide))
{
    // A drawn symbol: the circled letter is missing from many fonts.
    setIcon(Symbols::icon(u"info.circle", theme::color(ThemeColor::TextSecondary)));
    setAutoRaise(true);
    setToolTip(QStringLiteral("What the columns mean"));
    connect(this, &QToolButton::clicked, this, &ColumnGuideButton::toggle);
}

bool ColumnGuideButton::isShowing() const
{
    // A closed popover is kept until the next opening, so the pointer alone does not tell whether
    // the guide is on screen.
    return m_popover && m_popover->isVisible();
}

void ColumnGuideButton::toggle()
{
    if (isShowing()) {
        m_popover->close();
        return;
    }
    // The popover closed last time goes before a new one is built; on the first opening there is
    // none, and deleting null does nothing.
    delete m_popover;
    m_popover = new QFrame(this, Qt::Popup);
    m_popover->setAttribute(Qt::WA_DeleteOnClose, false);
    m_popover->setFrameShape(QFrame::StyledPanel);
    // Set before the height is worked out, because the wrapped meanings need a known width. The
    // margins of 14 leave 372 points for the grid.
    m_popover->setFixedWidth(400);
    kit::setTextStyle(m_popover, TextStyle::Callout, ThemeColor::TextPrimary);
    auto *column = new QVBoxLayout(m_popover);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    // One grid for every group, so that the groups' meanings start on one line.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    // The next free grid row, counted across all groups. A first group with a title and two
    // entries takes rows 0 to 2, the 7-point gap row 3, and the next group starts at row 4.
    int row = 0;
    for (const ColumnGuide::Group &group : m_guide.groups) {
        if (row > 0)
            grid->setRowMinimumHeight(row++, 7);
        if (group.title) {
            auto *title = kit::label(group.title->toUpper(), TextStyle::Caption, ThemeColor::TextSecondary, m_popover);
            title->setObjectName(QStringLiteral("groupTitle"));
            title->setFont(theme::font(TextStyle::Caption, QFont::DemiBold));
            grid->addWidget(title, row++, 0, 1, 2);
        }
        for (const auto &[term, meaning] : group.entries) {
            auto *name = kit::label(term, TextStyle::Callout, ThemeColor::TextPrimary, m_popover);
            name->setFont(theme::font(TextStyle::Callout, QFont::Medium));
            // Term and meaning share one row, so `row` moves on only when the meaning is added.
            grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
            // A meaning longer than the guide's width takes another line rather than being cut.
            grid->addWidget(kit::label(meaning, TextStyle::Callout, ThemeColor::TextSecondary, m_popover)->wrapping(), row++, 1);
        }
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    if (m_guide.footnote)
        column->addWidget(kit::label(*m_guide.footnote, TextStyle::Caption, ThemeColor::TextSecondary, m_popover)->wrapping());
    // As tall as its wrapped meanings need at its width.
    kit::fitHeight(m_popover);
    m_popover->move(mapToGlobal(QPoint(width() / 2 - m_popover->width() / 2, height())));
    m_popover->show();
    // Under the button, but kept inside the window (the button stands at its trailing edge); its
    // frame is known once shown.
    const QRect frame = window()->frameGeometry();
    QPoint at = m_popover->pos();
    // With a window from x = 0 to 999 and a popover 410 wide, a wanted x of 700 becomes 1000 - 410
    // = 590. The + 1 is there because QRect::right() is the last pixel inside. The left edge is
    // applied last, so it wins when the window is narrower than the popover.
    at.setX(std::max(frame.left(), std::min(at.x(), frame.right() + 1 - m_popover->frameGeometry().width())));
    m_popover->move(at);
    screenfit::keepOnScreen(m_popover);
}

StatsPage::StatsPage(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    const bool people = m_in.kind == Kind::People;
    // The table is as tall as its rows: the page scrolls it with the rest, so a large organisation's
    // last row is reached in any window and the table never makes the window taller.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    m_scroll = PageScrollArea::around(body, this);
    page->addWidget(m_scroll);
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(20, 6, 20, 28);
    outer->setSpacing(14);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addStretch();
    m_updating = new MetricsSyncIndicator(m_in.store, m_in.org, this);
    top->addWidget(m_updating);
    m_guide = new ColumnGuideButton(people ? peoplestats::columnGuide() : repostats::columnGuide(), this);
    top->addWidget(m_guide);
    outer->addLayout(top);

    m_caption = kit::label(QStringLiteral("Scoped to the selected team."), TextStyle::Callout, ThemeColor::TextSecondary, this);
    outer->addWidget(m_caption);

    // The order of adding matters: the progress row has no member of its own, and refresh reaches
    // it as index 1, right after the table.
    m_stack = new QStackedLayout;
    outer->addLayout(m_stack);
    m_table = new StatsTable(this);
    m_stack->addWidget(m_table);
    auto *progressRow = new QWidget(this);
    auto *progress = new QHBoxLayout(progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    progress->addWidget(new Spinner(16, progressRow));
    m_progress = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, progressRow);
    progress->addWidget(m_progress);
    progress->addStretch();
    m_stack->addWidget(progressRow);
    m_bannerHolder = new QWidget(this);
    // Stays empty until a sync error is shown; refresh puts the banner into this layout.
    new QVBoxLayout(m_bannerHolder);
    m_bannerHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_bannerHolder);
    m_empty = kit::label(QStringLiteral("No metrics yet."), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_stack->addWidget(m_empty);
    outer->addStretch();

    connect(m_table, &StatsTable::rowClicked, this, [this](const QString &id) {
        // The row stays marked while its drill is the one it opened.
        m_table->setSelectedID(id);
        if (m_in.open)
            m_in.open(id);
    });
    // Remembered here so that setMetrics can apply the reader's sort again after it hands the
    // table new content.
    connect(m_table, &StatsTable::sortChanged, this, [this](const StatsSort &sort) { m_sort = sort; });
    m_table->setContextMenu([this, people](QMenu &menu, const QString &id) {
        if (m_in.openElsewhere)
            m_in.openElsewhere(menu, id);
        menu.addAction(QStringLiteral("Exclude ") + id + QStringLiteral(" from Stats"), this, [this, people, id] {
            if (people)
                m_in.configs.toggleExcludedPerson(m_in.org, id);
            else
                m_in.configs.toggleExcludedRepo(m_in.org, id);
        });
    });
    connect(&m_in.store, &MetricsStore::syncingChanged, this, &StatsPage::refresh);
    connect(&m_in.store, &MetricsStore::errorsChanged, this, &StatsPage::refresh);
    connect(&m_in.preferences, &Preferences::changed, this, &StatsPage::refresh);
    // Puts the page into a definite state before any signal arrives. There are no metrics yet, so
    // it starts with progress, an error or the empty text.
    refresh();
}

// Takes the numbers to show, or null when there are none. Null leaves the table's content as it
// was, but state then no longer answers "table", so the stack shows another view in its place.
void StatsPage::setMetrics(std::shared_ptr<const OrgMetrics> metrics)
{
    m_metrics = std::move(metrics);
    if (m_metrics) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_table->setContent(m_in.kind == Kind::People ? peoplestats::content(*m_metrics, now)
                                                      : repostats::content(*m_metrics, now));
        m_table->setSort(m_sort);
    }
    refresh();
}

void StatsPage::setSelectedID(std::optional<QString> id)
{
    m_table->setSelectedID(std::move(id));
}

// Names the view to show, the first that applies. Metrics come first, so a sync or a failure while
// numbers are there leaves the table in place. Progress comes before an error, so a retry under
// way replaces the banner of the failure before it. An error is reported for the people page only;
// the repositories page answers "empty" then.
QString StatsPage::state() const
{
    if (m_metrics)
        return QStringLiteral("table");
    if (m_in.store.syncing().contains(m_in.org))
        return QStringLiteral("progress");
    if (m_in.kind == Kind::People && m_in.store.error(m_in.org))
        return QStringLiteral("error");
    return QStringLiteral("empty");
}

QString StatsPage::progressText() const
{
    const MetricsWindow window = chosenMetricsWindow(m_in.preferences, m_in.windowId);
    const QString title = window.title().toLower();
    // A rolling window's title needs an article to read as a phrase: "Last 30 days" would become
    // "the last 30 days", while other titles are only put in lower case.
    const QString phrase = window.kind().isRolling() ? QStringLiteral("the ") + title : title;
    return QStringLiteral("Fetching merged PRs for ") + phrase
           + (m_in.kind == Kind::People ? QStringLiteral(". The first sync of a large org can take a minute.")
                                        : QStringLiteral("."));
}

bool StatsPage::showsScopeCaption() const
{
    // Asks for the caption's own hidden flag, as isVisible would also be false while the page
    // itself is not on screen.
    return !m_caption->isHidden();
}

bool StatsPage::showsUpdating() const
{
    return m_updating->isShowingSync();
}

double StatsPage::tableOpacity() const
{
    return m_table->opacity();
}

// Brings every part that depends on the sync, the preferences or the metrics up to date. It works
// from their current values and not from what changed, so any signal may call it, and repeated
// calls are harmless.
void StatsPage::refresh()
{
    const bool syncing = m_in.store.syncing().contains(m_in.org);
    // Without metrics it is not known whether a team narrows them, so the caption stays hidden.
    m_caption->setVisible(m_in.kind == Kind::People && m_metrics && m_metrics->isTeamScoped);
    m_progress->setText(progressText());
    // A refresh dims the numbers gently rather than blinking them.
    m_table->setFaded(syncing, StatsTable::Fade::Eased);
    const QString now = state();
    if (now == QStringLiteral("table")) {
        m_stack->setCurrentWidget(m_table);
    } else if (now == QStringLiteral("progress")) {
        m_stack->setCurrentIndex(1);
    } else if (now == QStringLiteral("error")) {
        // The banner's own retry may lead here: it goes once its click is done.
        if (m_banner) {
            // Hidden at once because deleteLater acts only back in the event loop; until then the
            // old banner would stand beside the new one.
            m_banner->hide();
            m_banner->deleteLater();
        }
        m_banner = new Banner(QStringLiteral("Metrics sync failed: ") + m_in.store.error(m_in.org).value_or(QString()),
                              QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Red),
                              [this] {
                                  if (m_in.retry) {
                                      // Read at the click and not when the banner is made, so a
                                      // retry fetches the days of the window chosen by then.
                                      const MetricsWindow window = chosenMetricsWindow(m_in.preferences, m_in.windowId);
                                      m_in.retry(m_in.org, window.fetchDays(QDateTime::currentDateTimeUtc()));
                                  }
                              },
                              m_bannerHolder);
        m_bannerHolder->layout()->addWidget(m_banner);
        m_stack->setCurrentWidget(m_bannerHolder);
    } else {
        m_stack->setCurrentWidget(m_empty);
    }
}
