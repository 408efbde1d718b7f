/*
 * Edits a field view in a dialog, working on its own draft until Save hands a cleaned copy to the
 * caller. The controls write into m_draft, and the grouping and filter rows are thrown away and
 * built again from it when its lists, the board or the project cache change. A change made from
 * inside a row that leads to such a rebuild is queued, since the rebuild deletes the control that
 * is still sending its signal. Boards load in the background, and the project store's signals then
 * refill the pickers. Save is held back while the organisation's stored views can't be read.
 */
#include "fieldviews/views/FieldViewEditor.h"

#include "boards/BoardModel.h"
#include "boards/ProjectItems.h"
#include "boards/ProjectStore.h"
#include "fieldviews/FieldViewEditing.h"
#include "fieldviews/FieldViewSettings.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfigStore.h"
#include "org/UnreadableTeamFilesNotice.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keeps a field key beside an item's text, one role above Qt::UserRole, which combo box items use
// for their data by default.
constexpr int keyRole = Qt::UserRole + 1;

// Turns a key into JSON text so that it fits in an item's data as a plain string; keyFromText
// reads it back.
QString keyText(const FieldKey &key)
{
    return QString::fromUtf8(json::encode(key));
}

FieldKey keyFromText(const QString &text)
{
    return json::decode<FieldKey>(text.toUtf8());
}

QToolButton *iconButton(const QString &symbol, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbol, theme::color(ThemeColor::TextSecondary)));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

//! A key picker that cuts its current choice with "…" when it is narrower than the name, as the
//! style alone would clip it mid-letter.
class KeyPicker final : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Draws frame and text separately so that the text can be shortened in between. Only the style
    // option is changed, so the picker's real current text stays whole.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // The style says how wide the text area is, without frame and arrow. At 100 px wide the
        // name is cut to fit 98.
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// Adds a title row that can't be chosen. It still takes up an index, so positions in the picker
// are not positions in the key list.
void addHeading(QComboBox *picker, const QString &title)
{
    picker->addItem(title);
    auto *model = qobject_cast<QStandardItemModel *>(picker->model());
    // Without flags the item is neither enabled nor selectable. With a model of another type the
    // title would stay an ordinary entry.
    if (QStandardItem *item = model ? model->item(picker->count() - 1) : nullptr)
        item->setFlags(Qt::NoItemFlags);
}

} // namespace

// Builds the controls from the draft, then connects the stores and starts loading. The first
// rebuild and refreshSave come at the end, because they use layouts, labels and the Save button
// created on the way.
FieldViewEditor::FieldViewEditor(Stores stores, QString org, FieldView draft, std::function<void(const FieldView &)> onSave,
                                 std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent)
    , m_stores(stores)
    , m_org(std::move(org))
    , m_draft(std::move(draft))
    , m_onSave(std::move(onSave))
    , m_onCancel(std::move(onCancel))
{
    setFixedSize(560, 620);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Shown once a save is refused: the draft stays here to be saved again once the views read.
    m_refused = new QWidget(this);
    m_refused->setObjectName(QStringLiteral("refusedSave"));
    auto *refused = new QVBoxLayout(m_refused);
    refused->setContentsMargins(0, 0, 0, 0);
    refused->setSpacing(0);
    m_teamFile = new UnreadableTeamFilesNotice(m_stores.configs, m_org, fieldviews::teamFile, m_refused);
    refused->addWidget(m_teamFile);
    m_readFailure = kit::label({}, TextStyle::Body, ThemeColor::Red, m_refused)->wrapping();
    m_readFailure->setContentsMargins(20, 10, 20, 10);
    refused->addWidget(m_readFailure);
    m_refused->hide();
    outer->addWidget(m_refused);
    connect(&m_stores.configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        // After a refusal, each change to this organisation's settings checks again, so the notice
        // goes away by itself once the views read. Before any refusal, changes don't bring it up.
        if (changed == m_org && !m_refused->isHidden())
            refuseSave();
    });

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *form = new QFormLayout;
    m_name = new QLineEdit(m_draft.name, content);
    form->addRow(QStringLiteral("Name"), m_name);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.name = text;
        refreshSave();
    });

    m_board = new QComboBox(content);
    form->addRow(QStringLiteral("Board"), m_board);

    auto *states = new QWidget(content);
    auto *stateRow = new QHBoxLayout(states);
    stateRow->setContentsMargins(0, 0, 0, 0);
    stateRow->setSpacing(0);
    m_state = new QButtonGroup(this);
    for (const FieldViewState state : fieldview::allStates) {
        auto *button = new QPushButton(fieldview::rawText(state), states);
        button->setCheckable(true);
        button->setChecked(state == m_draft.state);
        // The state's number serves as the button's id, which lets idClicked turn it straight back
        // into a state.
        m_state->addButton(button, int(state));
        stateRow->addWidget(button);
    }
    stateRow->addStretch();
    connect(m_state, &QButtonGroup::idClicked, this, [this](int id) { m_draft.state = FieldViewState(id); });
    form->addRow(QStringLiteral("Issues"), states);

    m_layout = new QComboBox(content);
    for (const FieldViewLayout layout : fieldview::allLayouts)
        m_layout->addItem(Symbols::icon(fieldview::systemImage(layout), theme::color(ThemeColor::TextPrimary)),
                          fieldview::rawText(layout), int(layout));
    m_layout->setCurrentIndex(m_layout->findData(int(m_draft.layout)));
    // activated comes only from the user's choice, so setting the index in code above doesn't
    // write to the draft. The other pickers rely on this as well.
    connect(m_layout, &QComboBox::activated, this, [this] { m_draft.layout = FieldViewLayout(m_layout->currentData().toInt()); });
    form->addRow(QStringLiteral("Layout"), m_layout);

    m_measure = new QComboBox(content);
    for (const FieldMeasure measure : fieldview::allMeasures)
        m_measure->addItem(fieldview::rawText(measure), int(measure));
    m_measure->setCurrentIndex(m_measure->findData(int(m_draft.measure)));
    connect(m_measure, &QComboBox::activated, this, [this] { m_draft.measure = FieldMeasure(m_measure->currentData().toInt()); });
    form->addRow(QStringLiteral("Measure"), m_measure);
    column->addLayout(form);
    column->addWidget(kit::label(QStringLiteral("The board's columns are the first grouping and its swimlanes the second; the "
                                                "grid needs two; Aging places each issue in the first by how long it's been there."),
                                 TextStyle::Footnote, ThemeColor::TextSecondary, content)
                          ->wrapping());

    column->addSpacing(12);
    column->addWidget(kit::label(QStringLiteral("Group by"), TextStyle::Headline, ThemeColor::TextPrimary, content));
    m_groupings = new QVBoxLayout;
    column->addLayout(m_groupings);
    m_addGrouping = new kit::MenuButton(QStringLiteral("Add Grouping"), content);
    m_addGrouping->setMenu(new QMenu(m_addGrouping));
    // The menu is filled each time it opens, so it follows the current board and the groupings
    // already taken.
    connect(m_addGrouping->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu *menu = m_addGrouping->menu();
        const auto add = [this, menu](const QString &title, const QList<FieldKey> &keys, bool keepEmpty) {
            QList<FieldKey> offered;
            for (const FieldKey &key : keys) {
                if (!m_draft.dimensions.contains(key))
                    offered.append(key);
            }
            // The board section disappears when it has nothing to offer, while the other two keep
            // their title even when all their fields are in use.
            if (offered.isEmpty() && !keepEmpty)
                return;
            menu->addSection(title);
            for (const FieldKey &key : std::as_const(offered))
                menu->addAction(kit::buttonText(key.label()), this, [this, key] { addGrouping(key); });
        };
        menu->clear();
        add(QStringLiteral("Board fields"), currentBoardKeys(), false);
        add(QStringLiteral("Issue"), fieldviewediting::issueKeys(), true);
        add(QStringLiteral("Worked out"), fieldviewediting::workedOutKeys(), true);
    });
    column->addWidget(m_addGrouping, 0, Qt::AlignLeft);

    column->addSpacing(12);
    column->addWidget(kit::label(QStringLiteral("Only issues where"), TextStyle::Headline, ThemeColor::TextPrimary, content));
    m_noFilters = kit::label(QStringLiteral("Every issue on the board, in the state above."), TextStyle::Body,
                             ThemeColor::TextSecondary, content);
    column->addWidget(m_noFilters);
    m_filters = new QVBoxLayout;
    column->addLayout(m_filters);
    m_addFilter = new kit::MenuButton(QStringLiteral("Add Filter"), content);
    m_addFilter->setMenu(new QMenu(m_addFilter));
    // Unlike the grouping menu, this one offers fields already in use, so one field can have
    // several filters.
    connect(m_addFilter->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu *menu = m_addFilter->menu();
        menu->clear();
        const QList<FieldKey> board = currentBoardKeys();
        if (!board.isEmpty()) {
            menu->addSection(QStringLiteral("Board fields"));
            for (const FieldKey &key : board)
                menu->addAction(kit::buttonText(key.label()), this, [this, key] { addFilter(key); });
        }
        menu->addSection(QStringLiteral("Issue"));
        for (const FieldKey &key : fieldviewediting::issueKeys())
            menu->addAction(kit::buttonText(key.label()), this, [this, key] { addFilter(key); });
        menu->addSection(QStringLiteral("Worked out"));
        for (const FieldKey &key : fieldviewediting::workedOutKeys())
            menu->addAction(kit::buttonText(key.label()), this, [this, key] { addFilter(key); });
    });
    column->addWidget(m_addFilter, 0, Qt::AlignLeft);
    column->addStretch();

    outer->addWidget(kit::divider(Qt::Horizontal, this));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &FieldViewEditor::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Stored over views that did not read, the view would be dropped without a word.
        if (fieldviewediting::canSave(m_draft) && m_onSave && !refuseSave())
            m_onSave(fieldviewediting::cleaned(m_draft));
    });

    // Fills the board list again and selects the draft's board. It runs at the start and whenever
    // this organisation's list changes, and it captures nothing but this, so the copy held by the
    // connection outlives the constructor.
    const auto fillBoards = [this] {
        const QSignalBlocker blocker(m_board);
        m_board->clear();
        // An invalid value stands for "no board", which the handler below turns into an empty
        // project number.
        m_board->addItem(QStringLiteral("None: every issue"), QVariant());
        m_board->insertSeparator(1);
        if (const QList<OrgProject> *list = m_stores.projects.boardList(m_org)) {
            for (const OrgProject &project : *list)
                m_board->addItem(kit::outsideName(project.title), project.number);
        }
        int at = 0;
        if (m_draft.projectNumber) {
            at = m_board->findData(*m_draft.projectNumber);
            // The draft's board may not be in the list, for instance before it has loaded. With
            // board 7 chosen and only 3 and 5 listed, a "Board 7" entry is added, so the choice
            // isn't lost.
            if (at < 0) {
                m_board->addItem(QStringLiteral("Board %1").arg(*m_draft.projectNumber), *m_draft.projectNumber);
                at = m_board->count() - 1;
            }
        }
        m_board->setCurrentIndex(at);
    };
    fillBoards();
    connect(m_board, &QComboBox::activated, this, [this] {
        const QVariant number = m_board->currentData();
        const std::optional<qint64> chosen = number.isValid() ? std::optional<qint64>(number.toLongLong()) : std::nullopt;
        // activated also fires when the current entry is picked again, and then nothing needs to
        // be rebuilt or loaded.
        if (chosen == m_draft.projectNumber)
            return;
        m_draft.projectNumber = chosen;
        // The fields on offer depend on the board, so both sets of rows are rebuilt. Groupings and
        // filters on the old board's fields stay in the draft.
        rebuildGroupings();
        rebuildFilters();
        loadBoards();
    });
    connect(&m_stores.projects, &ProjectStore::boardListChanged, this, [this, fillBoards](const QString &login) {
        if (login == m_org)
            fillBoards();
    });
    // A newly loaded board can bring new fields and values, so the rows are built again from the
    // unchanged draft.
    connect(&m_stores.projects, &ProjectStore::cacheChanged, this, [this] {
        rebuildGroupings();
        rebuildFilters();
    });

    rebuildGroupings();
    rebuildFilters();
    refreshSave();
    loadBoards();
}

// Without a chosen board, or with one that isn't cached yet, boardKeys gets a null board.
QList<FieldKey> FieldViewEditor::currentBoardKeys() const
{
    const BoardCache *cache = m_draft.projectNumber ? m_stores.projects.cache(m_org, *m_draft.projectNumber) : nullptr;
    return fieldviewediting::boardKeys(m_draft.projectNumber, cache ? &cache->board : nullptr,
                                       m_stores.issues.history(m_org));
}

// Fills a picker with the three groups of keys and selects the given one. Signals are blocked
// meanwhile, so refilling looks like no choice to anyone listening.
void FieldViewEditor::fillKeyPicker(QComboBox *picker, const FieldKey &current) const
{
    const QSignalBlocker blocker(picker);
    picker->clear();
    int selected = -1;
    const auto add = [&](const QString &title, const QList<FieldKey> &keys) {
        if (keys.isEmpty())
            return;
        addHeading(picker, title);
        for (const FieldKey &key : keys) {
            picker->addItem(kit::outsideName(key.label()));
            picker->setItemData(picker->count() - 1, keyText(key), keyRole);
            // The first match wins if a key turns up in more than one group.
            if (key == current && selected < 0)
                selected = picker->count() - 1;
        }
    };
    add(QStringLiteral("Board fields"), currentBoardKeys());
    add(QStringLiteral("Issue"), fieldviewediting::issueKeys());
    add(QStringLiteral("Worked out"), fieldviewediting::workedOutKeys());
    if (selected < 0) {
        // A field of another board, or of one not loaded: its choice still shows.
        picker->addItem(kit::outsideName(current.label()));
        picker->setItemData(picker->count() - 1, keyText(current), keyRole);
        selected = picker->count() - 1;
    }
    picker->setCurrentIndex(selected);
    // Compares the natural width with the limit set by fitsRow, so fitsRow has to be called first.
    // A name that fits gets no tooltip.
    picker->setToolTip(picker->sizeHint().width() > picker->maximumWidth() ? current.label() : QString());
}

void FieldViewEditor::fitsRow(QComboBox *picker, int widest)
{
    // At its natural size up to what the row has room for; a longer field name is cut there and
    // shows whole on hover, rather than pushing the row past the sheet's edge.
    picker->setMaximumWidth(widest);
    picker->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// The labels the add menus would offer, in the same order but without section titles.
QStringList FieldViewEditor::menuEntries(const QList<FieldKey> &leftOut) const
{
    QStringList entries;
    for (const FieldKey &key : currentBoardKeys() + fieldviewediting::issueKeys() + fieldviewediting::workedOutKeys()) {
        if (!leftOut.contains(key))
            entries.append(key.label());
    }
    return entries;
}

QStringList FieldViewEditor::addGroupingEntries() const
{
    return menuEntries(m_draft.dimensions);
}

QStringList FieldViewEditor::addFilterEntries() const
{
    // Nothing is left out, since a field may be filtered more than once.
    return menuEntries({});
}

// A key already grouped by is ignored. The rebuild can run at once here, as the menu that calls
// this belongs to a button outside the rows.
void FieldViewEditor::addGrouping(const FieldKey &key)
{
    if (m_draft.dimensions.contains(key))
        return;
    m_draft.dimensions.append(key);
    rebuildGroupings();
    refreshSave();
}

void FieldViewEditor::moveGrouping(int row, int step)
{
    // With three groupings, row 0 and step 1 swaps the first two, while row 0 and step -1 gives -1
    // and does nothing. The range is checked here because the call is queued and the rows may have
    // changed since the click.
    const int to = row + step;
    if (row < 0 || row >= m_draft.dimensions.size() || to < 0 || to >= m_draft.dimensions.size())
        return;
    m_draft.dimensions.swapItemsAt(row, to);
    rebuildGroupings();
}

void FieldViewEditor::removeGrouping(int row)
{
    if (row < 0 || row >= m_draft.dimensions.size())
        return;
    m_draft.dimensions.removeAt(row);
    rebuildGroupings();
    refreshSave();
}

QList<QComboBox *> FieldViewEditor::groupingPickers() const
{
    return m_groupingPickers;
}

// Whether the up and down buttons can be used, one pair for each grouping from the top.
QList<std::pair<bool, bool>> FieldViewEditor::groupingArrows() const
{
    QList<std::pair<bool, bool>> arrows;
    for (const auto &[up, down] : m_groupingArrows)
        arrows.append({up->isEnabled(), down->isEnabled()});
    return arrows;
}

// Deletes the grouping rows and builds them again from the draft. The handlers capture row
// numbers, which hold only until the list changes, so whatever adds, moves or removes a grouping
// must call this.
void FieldViewEditor::rebuildGroupings()
{
    // takeAt gives back the layout item but doesn't delete the widget in it, so both are deleted
    // here.
    while (QLayoutItem *item = m_groupings->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These lists point at widgets just deleted, so they are emptied before being filled with the
    // new ones.
    m_groupingPickers.clear();
    m_groupingArrows.clear();
    for (int row = 0; row < m_draft.dimensions.size(); ++row) {
        // Made without a parent; adding it to the layout further down gives it one.
        auto *line = new QWidget;
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *position = kit::label(QString::number(row + 1), TextStyle::Monospaced, ThemeColor::TextSecondary, line);
        position->setFixedWidth(18);
        layout->addWidget(position);
        auto *picker = new KeyPicker(line);
        picker->setObjectName(QStringLiteral("groupingKey"));
        fitsRow(picker, maxGroupingKeyWidth);
        fillKeyPicker(picker, m_draft.dimensions.at(row));
        connect(picker, &QComboBox::activated, this, [this, row, picker] {
            // Written directly, without queueing: this changes one entry in place and rebuilds
            // nothing, so the picker lives on.
            m_draft.dimensions[row] = keyFromText(picker->currentData(keyRole).toString());
        });
        layout->addWidget(picker);
        layout->addStretch();
        auto *up = iconButton(QStringLiteral("chevron.up"), QStringLiteral("Group by this sooner"), line);
        auto *down = iconButton(QStringLiteral("chevron.down"), QStringLiteral("Group by this later"), line);
        auto *remove = iconButton(QStringLiteral("minus.circle"), QStringLiteral("Stop grouping by this"), line);
        // The ends can't move outwards. Of three rows, row 0 has no way up, and row 2 has no way
        // down because 2 + 1 is not below 3.
        up->setEnabled(row > 0);
        down->setEnabled(row + 1 < m_draft.dimensions.size());
        // Rows are rebuilt by these, so they run once the click has been handled.
        connect(up, &QToolButton::clicked, this, [this, row] { QMetaObject::invokeMethod(this, [this, row] { moveGrouping(row, -1); }, Qt::QueuedConnection); });
        connect(down, &QToolButton::clicked, this, [this, row] { QMetaObject::invokeMethod(this, [this, row] { moveGrouping(row, 1); }, Qt::QueuedConnection); });
        connect(remove, &QToolButton::clicked, this, [this, row] { QMetaObject::invokeMethod(this, [this, row] { removeGrouping(row); }, Qt::QueuedConnection); });
        layout->addWidget(up);
        layout->addWidget(down);
        layout->addWidget(remove);
        m_groupings->addWidget(line);
        m_groupingPickers.append(picker);
        m_groupingArrows.append(std::pair<QWidget *, QWidget *>(up, down));
    }
}

// Gathers what the stores know at this moment and asks for the values a field can take. The
// context is made anew on each call, so its clock and the loaded data are current.
QList<FieldValue> FieldViewEditor::candidatesFor(const FieldKey &key) const
{
    const OrgConfig config = m_stores.configs.config(m_org);
    const IssueWorkflow workflow = config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{});
    // The context gets only a plain pointer to this index, so the shared pointer has to stay alive
    // in this scope until the candidates are worked out.
    const std::shared_ptr<const HarnessIndex> index =
        m_stores.harness.combinedIndex(m_org, config.get<HarnessSettings>().harnesses());
    const IssueHistory *history = m_stores.issues.history(m_org);
    FieldContext context(m_draft.projectNumber, workflow, QDateTime::currentDateTimeUtc(), history, index.get());
    const BoardCache *cache = m_draft.projectNumber ? m_stores.projects.cache(m_org, *m_draft.projectNumber) : nullptr;
    context.setBoardRecord(cache ? &cache->board : nullptr);
    return fieldviewediting::candidates(m_draft, key, history, context);
}

QString FieldViewEditor::filterLabel(int row) const
{
    if (row < 0 || row >= m_draft.filters.size())
        return {};
    const FieldFilter &filter = m_draft.filters.at(row);
    return fieldviewediting::valuesLabel(candidatesFor(filter.key), filter.values);
}

// Each value on offer with whether the filter includes it, in the same order as the row's menu. A
// row out of range gives an empty list.
QList<std::pair<QString, bool>> FieldViewEditor::filterChoices(int row) const
{
    QList<std::pair<QString, bool>> choices;
    if (row < 0 || row >= m_draft.filters.size())
        return choices;
    const FieldFilter &filter = m_draft.filters.at(row);
    for (const FieldValue &value : candidatesFor(filter.key))
        choices.append({value.name.value_or(QStringLiteral("No value")), filter.values.contains(value.name)});
    return choices;
}

// An empty name stands for the "No value" choice. Turning a choice on takes either kind through
// insert; turning it off has to tell them apart, because names and the no-value flag are held
// separately.
void FieldViewEditor::setFilterChoice(int row, const std::optional<QString> &name, bool on)
{
    if (row < 0 || row >= m_draft.filters.size())
        return;
    FieldValueNames &values = m_draft.filters[row].values;
    if (on) {
        values.insert(name);
    } else if (name) {
        values.names.remove(*name);
    } else {
        values.includesNoValue = false;
    }
    // Builds all filter rows again, including the menu the choice came from, so that menu queues
    // its call instead of making it directly.
    rebuildFilters();
}

void FieldViewEditor::setFilterKey(int row, const FieldKey &key)
{
    if (row < 0 || row >= m_draft.filters.size())
        return;
    m_draft.filters[row].key = key;
    // The chosen values belong to the old field, so they are dropped along with it.
    m_draft.filters[row].values = {};
    rebuildFilters();
}

void FieldViewEditor::addFilter(const FieldKey &key)
{
    // A new id keeps two filters on the same field apart, which removeFilter depends on. The
    // filter starts with no values chosen.
    m_draft.filters.append(FieldFilter{QUuid::createUuid(), key, {}});
    rebuildFilters();
}

void FieldViewEditor::removeFilter(int row)
{
    if (row < 0 || row >= m_draft.filters.size())
        return;
    // Copied, not referenced: a reference into the list would not survive the removal on the next
    // line.
    const QUuid id = m_draft.filters.at(row).id;
    m_draft.filters.removeIf([&id](const FieldFilter &filter) { return filter.id == id; });
    rebuildFilters();
}

bool FieldViewEditor::showsNoFilterLine() const
{
    // Asks whether the line would show within the editor, so the answer holds even while the
    // dialog itself isn't on screen.
    return m_noFilters->isVisibleTo(this);
}

// Builds the filter rows again from the draft, as rebuildGroupings does for its own. Anything that
// changes the filters calls this, since the handlers find their filter by row number.
void FieldViewEditor::rebuildFilters()
{
    while (QLayoutItem *item = m_filters->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_noFilters->setVisible(m_draft.filters.isEmpty());
    for (int row = 0; row < m_draft.filters.size(); ++row) {
        const FieldFilter &filter = m_draft.filters.at(row);
        auto *line = new QWidget;
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *picker = new KeyPicker(line);
        picker->setObjectName(QStringLiteral("filterKey"));
        fitsRow(picker, maxFilterKeyWidth);
        fillKeyPicker(picker, filter.key);
        connect(picker, &QComboBox::activated, this, [this, row, picker] {
            // The key is read now and passed along by value, because the picker is gone by the
            // time the queued call has rebuilt the rows.
            const FieldKey key = keyFromText(picker->currentData(keyRole).toString());
            QMetaObject::invokeMethod(this, [this, row, key] { setFilterKey(row, key); }, Qt::QueuedConnection);
        });
        layout->addWidget(picker);
        layout->addWidget(kit::label(QStringLiteral("is"), TextStyle::Body, ThemeColor::TextSecondary, line));
        auto *values = new kit::MenuButton({}, line);
        values->setObjectName(QStringLiteral("filterValues"));
        showValuesLabel(values, filterLabel(row));
        auto *menu = new QMenu(values);
        const QList<FieldValue> offered = candidatesFor(filter.key);
        for (const FieldValue &value : offered) {
            QAction *toggle = menu->addAction(value.name ? kit::outsideName(*value.name) : QStringLiteral("No value"));
            toggle->setCheckable(true);
            // Checked before toggled is connected, so that building the menu doesn't change the
            // filter.
            toggle->setChecked(filter.values.contains(value.name));
            const std::optional<QString> name = value.name;
            connect(toggle, &QAction::toggled, this, [this, row, name](bool on) {
                QMetaObject::invokeMethod(this, [this, row, name, on] { setFilterChoice(row, name, on); }, Qt::QueuedConnection);
            });
        }
        values->setMenu(menu);
        layout->addWidget(values);
        layout->addStretch();
        auto *remove = iconButton(QStringLiteral("minus.circle"), QStringLiteral("Remove this filter"), line);
        connect(remove, &QToolButton::clicked, this, [this, row] { QMetaObject::invokeMethod(this, [this, row] { removeFilter(row); }, Qt::QueuedConnection); });
        layout->addWidget(remove);
        m_filters->addWidget(line);
    }
}

void FieldViewEditor::showValuesLabel(QToolButton *values, const QString &label)
{
    // The label stays on one line within the row's room; cut short, it shows whole on hover.
    values->setText(QStringLiteral("x"));
    const int frame = values->sizeHint().width() - values->fontMetrics().horizontalAdvance(QStringLiteral("x"));
    const int room = maxValuesWidth - frame;
    const QString shown = values->fontMetrics().elidedText(label, Qt::ElideRight, room);
    values->setText(kit::buttonText(shown));
    // Compared before buttonText is applied, so the tooltip depends only on whether the label was
    // cut.
    values->setToolTip(shown == label ? QString() : label);
    values->setMaximumWidth(maxValuesWidth);
}

// To be called after a change that can affect whether the draft may be saved, such as a new name
// or an added or removed grouping.
void FieldViewEditor::refreshSave()
{
    m_save->setEnabled(fieldviewediting::canSave(m_draft));
}

// Checks whether the organisation's views could be read, brings the notice in line with the answer
// and returns true if there is a problem. It also hides the notice again, which is why the
// settings handler can call it and ignore the result.
bool FieldViewEditor::refuseSave()
{
    const std::optional<QString> problem = fieldviews::readProblem(m_stores.configs, m_org);
    // The team file's notice carries its way out; a stored record that did not read has its own
    // in the organisation's settings.
    m_teamFile->refresh();
    const QString failure = m_stores.configs.readFailure(m_org);
    m_readFailure->setText(failure);
    m_readFailure->setHidden(failure.isEmpty());
    m_refused->setHidden(!problem);
    return problem.has_value();
}

// The text of the refusal as shown, one part per line, or empty when there is none. isHidden looks
// at each widget's own state, so this works before the dialog is on screen too.
QString FieldViewEditor::refusedText() const
{
    if (m_refused->isHidden())
        return {};
    QStringList shown;
    if (!m_teamFile->isHidden())
        shown.append(m_teamFile->message()->text());
    if (!m_readFailure->isHidden())
        shown.append(m_readFailure->text());
    return shown.join(u'\n');
}

// Loads the board list and then the chosen board in the background. Nothing is handed back here:
// the controls are refilled when the project store signals a change.
void FieldViewEditor::loadBoards()
{
    // Each call takes a new number, and a running load that finds a higher one stops before
    // fetching a board. Switching boards quickly thus ends in the last choice.
    const quint64 load = ++m_load;
    const QPointer<FieldViewEditor> self(this);
    async::detach(
        [](QPointer<FieldViewEditor> editor, ProjectStore &projects, QString org, quint64 asked) -> QCoro::Task<> {
            // Each task is made apart from its co_await: GCC 12 mishandles temporaries inside one.
            auto list = projects.loadBoardList(org);
            co_await std::move(list);
            // The editor may have been deleted during the wait, so the pointer is tested before
            // anything is read through it. With no board chosen there is nothing more to load.
            if (!editor || editor->m_load != asked || !editor->m_draft.projectNumber)
                co_return;
            auto board = projects.loadBoard(org, *editor->m_draft.projectNumber, false);
            co_await std::move(board);
        }(self, m_stores.projects, m_org, load),
        lcApp(), QStringLiteral("loading the boards of the view editor"));
}

// Reached by Cancel, and by Escape or closing the window as well, since QDialog sends both here.
// The callback comes last, so no member is used after it has run.
void FieldViewEditor::reject()
{
    // Hiding alone would leave the opener holding an editor nobody sees, and it opens no other.
    QDialog::reject();
    if (m_onCancel)
        m_onCancel();
}
