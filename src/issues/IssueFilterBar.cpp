/*
 * Runs the row of filter controls as a loop with whoever owns the filters. A control builds a
 * changed set of filters and hands it to IssueFilterBar::edit(), which drops an unchanged value
 * and otherwise keeps it, redraws the row and emits filtersEdited. Values set from outside go down
 * through refresh() to the search field and the menus, and those setters emit no edit, so the loop
 * ends there. A FilterMenu does not change its own picked set on a tick: it emits pickedEdited and
 * waits for setContent(). Menu entries and counts are made late, with m_menuStale and m_count
 * marking what is still to be done.
 */
#include "issues/IssueFilterBar.h"

#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/ScrollBars.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <utility>

// --- FilterSearchField ------------------------------------------------------------------------

FilterSearchField::FilterSearchField(const QString &prompt, QWidget *parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_clear(new QToolButton(this))
{
    kit::searchRow(this, m_field, m_clear, prompt, QMargins(8, 3, 8, 3), 4);
    m_field->setAccessibleName(QStringLiteral("Search"));
    m_field->setFixedWidth(200);

    // The line edit raises textEdited for typing but not for setText() or clear(), so text pushed
    // in by the bar is not reported back. With a settle timer each key restarts the wait: keys at
    // 0, 30 and 60 ms give one report, about 100 ms in.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_settle) {
            m_settle->start();
            return;
        }
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textEdited(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // Stopped first: left running, the timer would report the same empty text a second time.
        // clear() raises no textEdited of the line edit, so the button has to report the change
        // itself.
        if (m_settle)
            m_settle->stop();
        m_field->clear();
        m_clear->setVisible(false);
        Q_EMIT textEdited(QString());
    });
}

QString FilterSearchField::text() const
{
    return m_field->text();
}

void FilterSearchField::setText(const QString &text)
{
    if (editPending())
        return;
    // Setting an equal text would still move the cursor to the end and drop the undo history while
    // the user types, since the bar comes back here after a reported key.
    if (m_field->text() != text)
        m_field->setText(text);
    m_clear->setVisible(!text.isEmpty());
}

void FilterSearchField::followKeysSoon()
{
    if (m_settle)
        return;
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(keysSettle);
    // What the field holds when the run of keys ends, whatever each key made of it. The clear
    // button comes with it.
    connect(m_settle, &QTimer::timeout, this, [this] {
        // A single-shot timer is already inactive when its timeout arrives, so editPending() is
        // false here and a setText() made in answer to this report takes effect.
        const QString text = m_field->text();
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textEdited(text);
    });
}

bool FilterSearchField::editPending() const
{
    return m_settle && m_settle->isActive();
}

void FilterSearchField::paintEvent(QPaintEvent *)
{
    kit::paintSearchCapsule(this);
}

// --- FilterMenu -------------------------------------------------------------------------------

FilterMenu::FilterMenu(QWidget *parent)
    : QToolButton(parent)
    , m_menu(new QMenu(this))
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMenu(m_menu);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The entries are made when the menu opens: the counts change with every keystroke, the menu
    // is read far less often.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        if (m_menuStale)
            rebuildMenu();
    });
}

QSize FilterMenu::sizeHint() const
{
    return kit::clearOfMenuMark(*this, QToolButton::sizeHint());
}

QRect FilterMenu::menuMarkRect() const
{
    return kit::menuMarkRect(*this);
}

void FilterMenu::setContent(const QString &title, const FilterOptions &options, const QSet<QString> &picked)
{
    // Options still to be counted cannot be compared, hence the test of m_count. Returning early
    // keeps the built entries, which matters because the bar's refresh() sends content to all its
    // menus even when one of them changed.
    if (!m_count && title == m_title && options == m_options && picked == m_picked)
        return;
    m_title = title;
    m_options = options;
    // Drops a count not read yet; otherwise options() would run it and overwrite the options just
    // given.
    m_count = nullptr;
    m_picked = picked;
    // Marked and not rebuilt here: a tick in the open long list leads back to this method through
    // the bar while that list is still sending its signal, and a rebuild would delete it.
    m_menuStale = true;
    refreshButton();
}

// Two counts cannot be compared, so this form makes the entries stale at each call. While nothing
// is picked, the count stays unread until the menu is built or options() is asked for.
void FilterMenu::setContent(const QString &title, Count count, const QSet<QString> &picked)
{
    m_title = title;
    m_count = std::move(count);
    m_picked = picked;
    m_menuStale = true;
    refreshButton();
}

// Runs a pending count and keeps its result in m_options, so later reads cost nothing. The
// reference is to the member itself: its content changes with the next setContent().
const FilterOptions &FilterMenu::options() const
{
    if (m_count) {
        // Cleared first: the count is used once, whatever it reads.
        const Count count = std::exchange(m_count, nullptr);
        m_options = count();
        ++m_countings;
    }
    return m_options;
}

void FilterMenu::refreshButton()
{
    // Only the picking branches call summary(), so a menu without picks gets its text without
    // running a pending count. With ann, bob and cy picked under Assignee the button reads
    // "Assignee: ann, bob and 1 more", while the tool tip names up to ten.
    const bool picking = !m_picked.isEmpty();
    const QString text = picking ? m_title + QStringLiteral(": ") + summary(2) : m_title;
    const QString help = picking ? QStringLiteral("Only where ") + m_title + QStringLiteral(" is ") + summary(10)
                                 : QStringLiteral("Only some values of ") + m_title;
    // Set only when they change: a new text lays the bar out again.
    if (text != this->text())
        setText(text);
    if (help != toolTip())
        setToolTip(help);
    const ThemeColor color = picking ? ThemeColor::Accent : ThemeColor::TextPrimary;
    if (palette().color(QPalette::ButtonText) != theme::color(color))
        kit::setTextColor(this, color);
}

QString FilterMenu::summary(int limit) const
{
    const FilterOptions &counted = options();
    return filterMenuSummary(counted.leading, counted.others, m_picked, limit);
}

QList<QAction *> FilterMenu::entries()
{
    if (m_menuStale)
        rebuildMenu();
    return m_menu->actions();
}

// Replaces all entries from the current options and picks. clear() deletes the old actions, which
// the menu owns, so pointers got from entries() or longList() do not outlive a rebuild.
void FilterMenu::rebuildMenu()
{
    m_menuStale = false;
    m_menu->clear();
    const FilterOptions &counted = options();
    for (const FilterOption &option : counted.leading)
        addToggle(option);
    if (!counted.leading.isEmpty() && !counted.others.isEmpty())
        m_menu->addSeparator();
    // 20 other options still become menu toggles, 21 go to the scrolling list. The leading options
    // are toggles in both cases.
    if (counted.others.size() > longListAfter)
        addLongList(counted.others);
    else
        for (const FilterOption &option : counted.others)
            addToggle(option);
    if (!m_picked.isEmpty()) {
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("Clear"), this, [this] { Q_EMIT pickedEdited({}); });
    }
}

void FilterMenu::addToggle(const FilterOption &option)
{
    QAction *toggle = m_menu->addAction(kit::buttonText(option.title + QStringLiteral(" (") + QString::number(option.count) + u')'));
    toggle->setCheckable(true);
    // Set before the connection below, so that showing the present tick is not reported as an
    // edit.
    toggle->setChecked(m_picked.contains(option.value));
    const QString value = option.value;
    connect(toggle, &QAction::toggled, this, [this, value](bool on) {
        // Starts from the set as it is at the moment of the tick, not as it was when the entry was
        // built.
        QSet<QString> next = m_picked;
        if (on)
            next.insert(value);
        else
            next.remove(value);
        Q_EMIT pickedEdited(next);
    });
}

void FilterMenu::addLongList(const QList<FilterOption> &options)
{
    // A large organisation's people or repositories: a menu of them opened screen-high in several
    // columns. They tick in a short list that scrolls, under a field that narrows it.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(4);
    auto *search = new QLineEdit(box);
    search->setObjectName(QStringLiteral("longListSearch"));
    search->setPlaceholderText(QStringLiteral("Search"));
    search->setClearButtonEnabled(true);
    column->addWidget(search);
    auto *list = new QListWidget(box);
    list->setObjectName(QStringLiteral("longList"));
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    kit::flatScrollBars(list);
    int widest = 0;
    for (const FilterOption &option : options) {
        auto *item = new QListWidgetItem(option.title + QStringLiteral(" (") + QString::number(option.count) + u')', list);
        item->setData(Qt::UserRole, option.value);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_picked.contains(option.value) ? Qt::Checked : Qt::Unchecked);
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(item->text()));
    }
    const int rows = std::min<int>(longListRows, int(options.size()));
    // Rows are of uniform height, so row 0 speaks for all of them. It exists because rebuildMenu()
    // comes here only with more than longListAfter options, which also means that 15 rows show.
    list->setFixedHeight(rows * list->sizeHintForRow(0) + 2 * list->frameWidth());
    // A widest row of 200 pixels gives a minimum of 260; one of 320 would give 380 and is held at
    // 360.
    list->setMinimumWidth(std::min(widest + 60, 360));
    column->addWidget(list);
    // Connected after the rows are filled, because setting their data and check state raises
    // itemChanged too. The comparison with m_picked lets through only changes that alter the
    // picked set.
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        QSet<QString> next = m_picked;
        if (item->checkState() == Qt::Checked)
            next.insert(item->data(Qt::UserRole).toString());
        else
            next.remove(item->data(Qt::UserRole).toString());
        if (next != m_picked)
            Q_EMIT pickedEdited(next);
    });
    // Rows are hidden rather than removed, so ticks on rows outside the search are kept. A search
    // of blanks trims to nothing and shows all rows again.
    connect(search, &QLineEdit::textChanged, list, [list](const QString &text) {
        const QString wanted = text.trimmed();
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setHidden(!wanted.isEmpty() && !list->item(row)->text().contains(wanted, Qt::CaseInsensitive));
    });
    auto *action = new QWidgetAction(m_menu);
    // The action takes ownership of the box. Adding the action makes the menu the box's parent,
    // which is how longList() finds the list by its object name.
    action->setDefaultWidget(box);
    m_menu->addAction(action);
}

QListWidget *FilterMenu::longList()
{
    if (m_menuStale)
        rebuildMenu();
    return m_menu->findChild<QListWidget *>(QStringLiteral("longList"));
}

// --- IssueFilterBar ---------------------------------------------------------------------------

IssueFilterBar::IssueFilterBar(bool showsState, QWidget *leading, QWidget *parent)
    : QWidget(parent)
    , m_search(new FilterSearchField(QStringLiteral("Title, number, person or label"), this))
    , m_clearAll(new kit::LinkButton(QStringLiteral("Clear All"), this))
{
    // The bar is a row of small controls: everything in it, the caller's leading content too,
    // takes the callout size from here.
    const QFont callout = theme::font(TextStyle::Callout);
    setFont(callout);
    // Widgets with a style sheet of their own do not inherit their parent's font.
    m_search->field()->setFont(callout);
    m_clearAll->setFont(callout);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    if (leading)
        row->addWidget(leading);
    row->addWidget(m_search);
    for (IssueFilters::Key key : IssueFilters::allKeys) {
        auto *menu = new FilterMenu(this);
        m_menus[size_t(key)] = menu;
        row->addWidget(menu);
        connect(menu, &FilterMenu::pickedEdited, this, [this, key](const QSet<QString> &picked) {
            IssueFilters next = m_filters;
            next.setValues(key, picked);
            edit(next);
        });
    }
    row->addStretch(1);
    row->addWidget(m_clearAll);
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        // Starts from fresh filters and carries the state over, because isFiltering() does not
        // count the state as narrowing the list.
        IssueFilters next;
        next.state = m_filters.state;
        edit(next);
    });
    connect(m_search, &FilterSearchField::textEdited, this, [this](const QString &text) {
        // Copies the filters held when the report arrives, so a typed edit that waited keeps a
        // menu pick made in the meantime.
        IssueFilters next = m_filters;
        next.search = text;
        edit(next);
    });

    if (showsState) {
        m_states = new QButtonGroup(this);
        m_states->setExclusive(true);
        auto *segments = new QWidget(this);
        segments->setAccessibleName(QStringLiteral("State"));
        auto *segmentRow = new QHBoxLayout(segments);
        segmentRow->setContentsMargins(0, 0, 0, 0);
        segmentRow->setSpacing(0);
        for (IssueFilters::State state : IssueFilters::allStates) {
            auto *button = new QToolButton(segments);
            button->setText(rawValue(state));
            button->setCheckable(true);
            m_states->addButton(button, int(state));
            segmentRow->addWidget(button);
        }
        segments->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(segments);
        // idClicked comes from clicks and not from the setChecked() in refresh(), so showing a
        // state does not report one. The button ids are the State values, which makes the cast
        // back valid.
        connect(m_states, &QButtonGroup::idClicked, this, [this](int id) {
            IssueFilters next = m_filters;
            next.state = IssueFilters::State(id);
            edit(next);
        });
    }
    refresh();
}

QAbstractButton *IssueFilterBar::stateButton(IssueFilters::State state) const
{
    return m_states ? m_states->button(int(state)) : nullptr;
}

void IssueFilterBar::setFilters(const IssueFilters &filters)
{
    m_filters = filters;
    refresh();
}

void IssueFilterBar::setOptions(const std::array<FilterOptions, 3> &options)
{
    m_options = options;
    refresh();
}

void IssueFilterBar::showFilters(const IssueFilters &filters, const IssueFilterResult &result)
{
    m_filters = filters;
    m_options = result.options;
    refresh();
}

void IssueFilterBar::edit(const IssueFilters &filters)
{
    if (filters == m_filters)
        return;
    // The new value is stored and shown before the signal goes out, so a slot that reads filters()
    // or answers at once with showFilters() meets it. Until new options arrive, the menus keep the
    // earlier counts.
    m_filters = filters;
    refresh();
    Q_EMIT filtersEdited(m_filters);
}

// Pushes m_filters and m_options into the controls. Key values index both m_menus and m_options,
// so a further Key needs both arrays to grow.
void IssueFilterBar::refresh()
{
    m_search->setText(m_filters.search);
    for (IssueFilters::Key key : IssueFilters::allKeys)
        m_menus[size_t(key)]->setContent(rawValue(key), m_options[size_t(key)], m_filters.values(key));
    m_clearAll->setVisible(m_filters.isFiltering());
    if (m_states) {
        if (QAbstractButton *button = m_states->button(int(m_filters.state)))
            button->setChecked(true);
    }
}
