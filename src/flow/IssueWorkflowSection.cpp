/*
 * Lets the user edit one organisation's issue workflow, with the config store as the one place the
 * choices live. A control's change is written to the store through update or setInProgressStatus,
 * and the store's change signal leads to rebuild, which fills the controls again from what is
 * stored. New issue history, board lists and cached boards lead to rebuild as well. Boards are
 * fetched by load when the section is shown, and by rebuild when the chosen board is no longer the
 * one last asked for.
 */
#include "flow/IssueWorkflowSection.h"

#include "boards/ProjectStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflowSettings.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "ui/Kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The filled circle before a status's name: the option's colour, or a faint secondary one.
class Dot final : public QWidget
{
public:
    Dot(std::optional<ThemeColor> color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {
        setFixedSize(9, 9);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor color = theme::color(m_color.value_or(ThemeColor::TextSecondary));
        // Scales the theme colour's own alpha instead of replacing it: 0.5 becomes 0.2.
        if (!m_color)
            color.setAlphaF(color.alphaF() * 0.4f);
        painter.setBrush(color);
        painter.drawEllipse(rect());
    }

private:
    std::optional<ThemeColor> m_color;
};

// A status row: the dot, the name and the moves are the toggle's label, so a click on them
// switches it as a click on a check box's own text does.
class StatusRowWidget final : public QWidget
{
public:
    // The toggle is needed here before it is in the row; rebuild then makes it the row's child, so
    // the two are deleted together.
    StatusRowWidget(QCheckBox *toggle, QWidget *parent)
        : QWidget(parent)
        , m_toggle(toggle)
    {
    }

    // The parts must come in layout order: the right edge of the last one is taken as the end of
    // the label.
    void setLabel(QList<QWidget *> parts) { m_label = std::move(parts); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The empty room after the label is no part of it.
        const QPoint at = event->position().toPoint();
        // A button held down and dragged away is still released here, so the point must also lie
        // inside the row. The left side is not limited: the gap between the box and the dot counts
        // as label.
        const bool onLabel = !m_label.isEmpty() && at.x() <= m_label.last()->geometry().right() && rect().contains(at);
        // click() acts like a real click, so toggled is emitted and the handler connected in
        // rebuild stores the status.
        if (event->button() == Qt::LeftButton && onLabel && m_toggle)
            m_toggle->click();
        // The click above may already have rebuilt the rows and scheduled this one for deletion.
        // It is still alive here because rebuild uses deleteLater.
        QWidget::mouseReleaseEvent(event);
    }

private:
    QCheckBox *m_toggle;
    QList<QWidget *> m_label;
};

} // namespace

// The four stores are held by reference and must outlive the section. The widgets are made once
// here, except for the status rows; rebuild comes last because it writes to nearly all of them.
IssueWorkflowSection::IssueWorkflowSection(OrgConfigStore &configs, IssueStore &issues, ProjectStore &projects,
                                           Preferences &preferences, QString org, QString windowId, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_issues(issues)
    , m_projects(projects)
    , m_preferences(preferences)
    , m_org(std::move(org))
    , m_windowId(std::move(windowId))
{
    auto *column = new QVBoxLayout(this);
    auto *first = new QGroupBox(QStringLiteral("Issue workflow"), this);
    auto *form = new QFormLayout(first);
    m_board = new QComboBox(first);
    form->addRow(QStringLiteral("Board"), m_board);
    m_fallBack = new QCheckBox(QStringLiteral("Otherwise, start at the first linked PR"), first);
    form->addRow(m_fallBack);
    form->addRow(kit::label(QStringLiteral("Cycle time is the time an issue spends in the statuses below on the board. The "
                                           "clock stops when it moves to any other status (Done, or back to Backlog) or is "
                                           "closed, and starts again if it comes back. Issues that never reach one fall "
                                           "back to their first linked PR, if that's on."),
                            TextStyle::Footnote, ThemeColor::TextSecondary, first)
                     ->wrapping());
    column->addWidget(first);

    auto *second = new QGroupBox(QStringLiteral("In progress when the status is"), this);
    auto *statuses = new QVBoxLayout(second);
    m_explanation = kit::label(QStringLiteral("Statuses appear here once issues have synced (open the Issues page), or pick a "
                                              "board. Reading boards needs the project permission, so sign out and back in "
                                              "once if none show up."),
                               TextStyle::Footnote, ThemeColor::TextSecondary, second)
                        ->wrapping();
    statuses->addWidget(m_explanation);
    m_rowsLayout = new QVBoxLayout;
    statuses->addLayout(m_rowsLayout);
    m_addRow = new QWidget(second);
    auto *add = new QHBoxLayout(m_addRow);
    add->setContentsMargins(0, 0, 0, 0);
    m_newStatus = new QLineEdit(m_addRow);
    m_newStatus->setPlaceholderText(QStringLiteral("Add a status by name"));
    m_newStatus->setAccessibleName(QStringLiteral("Status"));
    m_add = new QPushButton(QStringLiteral("Add"), m_addRow);
    add->addWidget(m_newStatus, 1);
    add->addWidget(m_add);
    statuses->addWidget(m_addRow);
    column->addWidget(second);
    column->addStretch();

    // Uses the same trimming as addStatus, so the button is enabled just when there is a name to
    // add. Return in the field does not pass through the button, which is why addStatus checks
    // again.
    connect(m_newStatus, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_add->setEnabled(workflowrows::typedStatus(text).has_value()); });
    connect(m_newStatus, &QLineEdit::returnPressed, this, &IssueWorkflowSection::addStatus);
    connect(m_add, &QPushButton::clicked, this, &IssueWorkflowSection::addStatus);
    // activated is emitted for the user's choice and not for setCurrentIndex, so rebuild can
    // select an entry without writing it back. "Any board" carries no data and is stored as no
    // project number.
    connect(m_board, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_board->itemData(index);
        update([&data](IssueWorkflow &w) {
            w.projectNumber = data.isValid() ? std::optional<int>(data.toInt()) : std::nullopt;
        });
    });
    // toggled is also emitted when rebuild calls setChecked. Comparing with the stored value keeps
    // that from being written back and starting another round.
    connect(m_fallBack, &QCheckBox::toggled, this, [this](bool on) {
        if (on != workflow().fallBackToPullRequests)
            update([on](IssueWorkflow &w) { w.fallBackToPullRequests = on; });
    });
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &login) {
        if (login == m_org)
            rebuild();
    });
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login == m_org)
            rebuild();
    });
    // These two signals are not filtered by organisation, so a change to another one's boards
    // rebuilds the section too.
    connect(&m_projects, &ProjectStore::boardListChanged, this, &IssueWorkflowSection::rebuild);
    connect(&m_projects, &ProjectStore::cacheChanged, this, &IssueWorkflowSection::rebuild);
    // The field starts empty and has emitted no textChanged yet, so the button's first state is
    // set by hand.
    m_add->setEnabled(false);
    rebuild();
}

// Read from the store at every call, so there is no copy here that could go stale.
IssueWorkflow IssueWorkflowSection::workflow() const
{
    return effectiveWorkflow(m_configs.config(m_org));
}

void IssueWorkflowSection::update(const std::function<void(IssueWorkflow &)> &change)
{
    m_configs.updateSlice<IssueWorkflowSettings>(m_org, [&change](IssueWorkflowSettings &settings) {
        // With nothing stored yet the change is made to a default workflow, and the whole of it is
        // stored, not just the changed field.
        IssueWorkflow workflow = settings.issueWorkflow.value_or(IssueWorkflow{});
        change(workflow);
        settings.issueWorkflow = workflow;
    });
}

// Asks for the label's own hidden flag rather than isVisible(), which would be false whenever the
// section itself is off screen. showsAddRow does the same.
bool IssueWorkflowSection::showsExplanation() const
{
    return !m_explanation->isHidden();
}

bool IssueWorkflowSection::showsAddRow() const
{
    return !m_addRow->isHidden();
}

void IssueWorkflowSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    load();
}

void IssueWorkflowSection::load()
{
    // Each time the section shows, and again for another board.
    const std::optional<int> board = workflow().projectNumber;
    // Both loads run detached and nothing here waits for them; the project store's signals bring
    // their results in through rebuild.
    async::detach(m_projects.loadBoardList(m_org), lcApp(), QStringLiteral("loading the boards of the issue workflow"));
    if (board)
        async::detach(m_projects.loadBoard(m_org, *board, false), lcApp(), QStringLiteral("loading the workflow's board"));
    // Notes which board was asked for, not which one arrived. Rebuilds that happen while the load
    // is still running therefore find no difference and do not start it again.
    m_loadedBoard = board;
    m_loaded = true;
}

void IssueWorkflowSection::addStatus()
{
    const std::optional<QString> name = workflowrows::typedStatus(m_newStatus->text());
    if (!name)
        return;
    issueworkflow::setInProgressStatus(m_configs, m_org, *name, true);
    // Clearing the field emits textChanged, which disables the Add button again.
    m_newStatus->clear();
}

void IssueWorkflowSection::rebuild()
{
    const IssueWorkflow current = workflow();
    // m_loaded stays false until the section is first shown, so the rebuild in the constructor
    // fetches nothing.
    if (m_loaded && current.projectNumber != m_loadedBoard)
        load();
    std::optional<IssueMetrics> metrics;
    // Without a history there are no metrics, and the code below falls back to a null pointer and
    // an empty list of seen statuses.
    if (const IssueHistory *history = m_issues.history(m_org))
        metrics.emplace(history->issues, chosenMetricsWindow(m_preferences, m_windowId), std::nullopt, m_configs.config(m_org),
                        QDateTime::currentDateTimeUtc());

    m_board->clear();
    m_board->addItem(QStringLiteral("Any board"));
    const QList<IssueMetrics::Board> choices = workflowrows::boardChoices(
        metrics ? &*metrics : nullptr, m_projects.boardList(m_org),
        current.projectNumber ? std::optional<qint64>(*current.projectNumber) : std::nullopt);
    // The number is stored as an int because findData below looks for the int in the workflow.
    for (const IssueMetrics::Board &board : choices)
        m_board->addItem(board.title, QVariant::fromValue(int(board.number)));
    // findData gives -1 for a number that is not in the list; max turns that into entry 0, "Any
    // board".
    m_board->setCurrentIndex(current.projectNumber ? std::max(0, m_board->findData(*current.projectNumber)) : 0);
    m_fallBack->setChecked(current.fallBackToPullRequests);

    QList<BoardOption> options;
    // The options stay empty when the board is not cached yet or has no field named "Status", and
    // statusRows then offers the seen statuses.
    if (current.projectNumber) {
        if (const BoardCache *cache = m_projects.cache(m_org, *current.projectNumber)) {
            if (const BoardField *status = cache->board.field(u"Status"))
                options = status->options;
        }
    }
    m_rows = workflowrows::statusRows(options, metrics ? metrics->statusesSeen : QList<IssueMetrics::StatusCount>{},
                                      current.inProgressStatuses);
    // A toggle's own click leads here: its row goes once the click is done with it.
    QLayoutItem *item;
    while ((item = m_rowsLayout->takeAt(0))) {
        if (QWidget *widget = item->widget()) {
            // deleteLater waits for the event loop, so the old row is hidden at once to keep it
            // from showing beside its replacement.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These pointers lead to toggles that are about to be deleted with their rows.
    m_toggles.clear();
    for (const workflowrows::StatusRow &row : m_rows) {
        auto *toggle = new QCheckBox;
        auto *line = new StatusRowWidget(toggle, this);
        toggle->setParent(line);
        // Found by its status's name, by tests and by screen readers alike.
        toggle->setObjectName(row.name);
        toggle->setAccessibleName(row.name);
        auto *box = new QHBoxLayout(line);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        // Set before toggled is connected, so showing the stored state does not write it again.
        toggle->setChecked(current.isInProgressStatus(row.name));
        box->addWidget(toggle);
        QList<QWidget *> label{new Dot(row.color, line),
                               kit::label(row.name, TextStyle::Body, ThemeColor::TextPrimary, line)};
        if (const auto moves = workflowrows::movesText(row))
            label.append(kit::label(*moves, TextStyle::Body, ThemeColor::TextSecondary, line));
        for (QWidget *part : label) {
            // The mouse passes through the dot and the labels to the row, whose release handler
            // works the toggle.
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->addWidget(part);
        }
        line->setLabel(label);
        box->addStretch();
        // The handler takes its own copy of the name, since the loop's row belongs to m_rows,
        // which the next rebuild replaces.
        const QString name = row.name;
        connect(toggle, &QCheckBox::toggled, this, [this, name](bool on) {
            issueworkflow::setInProgressStatus(m_configs, m_org, name, on);
        });
        m_toggles.append(toggle);
        m_rowsLayout->addWidget(line);
    }
    m_explanation->setVisible(m_rows.isEmpty());
    // Typing a name is offered only for "Any board"; with a board chosen the rows come from its
    // options where they are known.
    m_addRow->setVisible(!current.projectNumber);
}
