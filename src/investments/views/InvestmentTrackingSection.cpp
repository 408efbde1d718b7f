/*
 * Lets the user choose where an organisation's investment categories are kept, and stores each
 * choice at once. The free functions work out what a choice stores and which entries a picker
 * shows; the widget connects them to the stores. The stored configuration is the single source of
 * truth: a picker's signal computes a new tracking, store() writes it, and render() reads it back
 * and rebuilds the pickers. Changes in the configuration or the boards lead to the same render()
 * through the event loop. That method also starts the loading of boards and fields, so it
 * remembers what it has asked for to avoid asking again on each pass.
 */
#include "investments/views/InvestmentTrackingSection.h"

#include "boards/ProjectStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "org/OrgConfigStore.h"
#include "ui/Kit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace trackingsection {

QString text(Kind kind)
{
    switch (kind) {
    case Kind::Dovrin:
        return QStringLiteral("In Dovrin");
    case Kind::Labels:
        return QStringLiteral("GitHub labels");
    case Kind::ProjectField:
        return QStringLiteral("A board field");
    }
    return {};
}

Kind kind(const std::optional<InvestmentTracking> &tracking)
{
    // No stored tracking and a stored in-app tracking both show as the first kind.
    if (!tracking)
        return Kind::Dovrin;
    switch (tracking->kind) {
    case InvestmentTracking::Kind::Labels:
        return Kind::Labels;
    case InvestmentTracking::Kind::ProjectField:
        return Kind::ProjectField;
    case InvestmentTracking::Kind::Dovrin:
        break;
    }
    return Kind::Dovrin;
}

std::optional<InvestmentTracking> afterKind(Kind chosen, const std::optional<InvestmentTracking> &current)
{
    switch (chosen) {
    case Kind::Dovrin:
        return std::nullopt;
    case Kind::Labels:
        // The board and field are not carried along: going from a board field to labels and back
        // starts with no board chosen.
        return InvestmentTracking::labels();
    case Kind::ProjectField:
        // Choosing the kind already in use keeps its board and field.
        if (current && current->kind == InvestmentTracking::Kind::ProjectField)
            return current;
        // Number 0 with empty names stands for "no board chosen yet"; boardEntries() and render()
        // both test for it.
        return InvestmentTracking::projectFieldOf(0, QString(), QString());
    }
    return current;
}

namespace {

QString titleOf(qint64 number, const QList<OrgProject> *boards)
{
    if (boards)
        for (const OrgProject &board : *boards)
            if (board.number == number)
                return board.title;
    // Without a list, or when the list lacks the board, the title is empty and explanation()
    // writes "the board" in its place.
    return {};
}

} // namespace

InvestmentTracking afterBoard(qint64 number, const QList<OrgProject> *boards)
{
    // A board change always clears the field, the same board included.
    return InvestmentTracking::projectFieldOf(number, titleOf(number, boards), QString());
}

InvestmentTracking afterField(const InvestmentTracking &current, const QString &field, const QList<OrgProject> *boards)
{
    // The title is looked up afresh, not copied from `current`, so a board renamed since it was
    // chosen gets its new title here.
    return InvestmentTracking::projectFieldOf(current.projectNumber, titleOf(current.projectNumber, boards), field);
}

QList<BoardEntry> boardEntries(const InvestmentTracking &tracking, const QList<OrgProject> *boards)
{
    QList<BoardEntry> entries;
    // Testing this first also keeps the search below from dereferencing a null list.
    const bool listed = boards && !boards->isEmpty();
    if (tracking.projectNumber == 0) {
        entries.append({0, listed ? QStringLiteral("Choose a board") : QStringLiteral("Loading boards")});
    } else if (!listed || std::none_of(boards->cbegin(), boards->cend(),
                                       [&tracking](const OrgProject &b) { return b.number == tracking.projectNumber; })) {
        // Keeps the stored choice visible while the list is loading or lacks it: with board 12
        // stored and boards 3 and 7 listed, the entries are "Project 12", then 3 and 7. Without
        // this entry the picker would show board 3 as if it were chosen.
        entries.append({tracking.projectNumber, QStringLiteral("Project ") + QString::number(tracking.projectNumber)});
    }
    if (boards)
        for (const OrgProject &board : *boards)
            entries.append({board.number, board.title});
    return entries;
}

std::optional<QList<BoardField>> singleSelectFields(const BoardCache *cache)
{
    // "Not cached" and "no such fields" must stay apart: the first reads "Loading fields", while
    // the second, an empty list, makes render() show the note that the board has none.
    if (!cache)
        return std::nullopt;
    QList<BoardField> fields;
    for (const BoardField &field : cache->board.boardFields)
        if (field.dataType == QLatin1String("SINGLE_SELECT"))
            fields.append(field);
    return fields;
}

QList<FieldEntry> fieldEntries(const InvestmentTracking &tracking, const std::optional<QList<BoardField>> &fields)
{
    QList<FieldEntry> entries;
    if (tracking.field.isEmpty()) {
        entries.append({QString(), fields ? QStringLiteral("Choose a field") : QStringLiteral("Loading fields")});
    } else if (!fields || std::none_of(fields->cbegin(), fields->cend(),
                                       [&tracking](const BoardField &f) { return f.name == tracking.field; })) {
        // A field is stored by name and compared exactly, case included. With "Theme" stored and
        // "Area" and "Status" on the board, the picker lists Theme, Area, Status, so a renamed
        // field still shows under its stored name.
        entries.append({tracking.field, tracking.field});
    }
    if (fields)
        for (const BoardField &field : *fields)
            entries.append({field.name, field.name});
    return entries;
}

QString explanation(const std::optional<InvestmentTracking> &tracking)
{
    switch (kind(tracking)) {
    case Kind::Dovrin:
        return QStringLiteral("Categories come from the rules below and choices made in Dovrin, and nothing is written to GitHub.");
    case Kind::Labels:
        return QStringLiteral("Each category is a label. The balance reads issues' labels, and choosing a category adds its label "
                              "and removes the other categories', after you confirm. Set each category's label below.");
    case Kind::ProjectField:
        break;
    }
    // Only a board field gets past the switch, and kind() returns that only for a tracking that is
    // present, so `tracking` holds a value here.
    const QString field = tracking->field.isEmpty() ? QStringLiteral("a single-select field") : tracking->field;
    const QString board = tracking->projectTitle.isEmpty() ? QStringLiteral("the board") : tracking->projectTitle;
    return QStringLiteral("Each category is an option of ") + field + QStringLiteral(" on ") + board
           + QStringLiteral(". The balance reads it, and choosing a category sets it (adding the issue to the board if needed), "
                            "after you confirm. Set each category's option below.");
}

} // namespace trackingsection

InvestmentTrackingSection::InvestmentTrackingSection(OrgConfigStore &configs, ProjectStore *projects, QString org, QWidget *parent)
    : QWidget(parent), m_configs(configs), m_projects(projects), m_org(std::move(org))
{
    setObjectName(QStringLiteral("investmentTrackingSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(kit::label(QStringLiteral("How we track investments"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    auto *form = new QFormLayout;
    // Pickers as wide as their entries: on a wide settings page a stretched one reads as a field.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("investmentTracking"));
    // The entries must stand in the enum's order, because render() uses the kind's number as the
    // picker's index.
    for (const trackingsection::Kind k :
         {trackingsection::Kind::Dovrin, trackingsection::Kind::Labels, trackingsection::Kind::ProjectField})
        m_kind->addItem(trackingsection::text(k), int(k));
    form->addRow(QStringLiteral("Tracked by"), m_kind);
    m_board = new QComboBox(this);
    m_board->setObjectName(QStringLiteral("investmentTrackingBoard"));
    m_boardTitle = new QLabel(QStringLiteral("Board"), this);
    form->addRow(m_boardTitle, m_board);
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("investmentTrackingField"));
    m_fieldTitle = new QLabel(QStringLiteral("Field"), this);
    form->addRow(m_fieldTitle, m_field);
    column->addLayout(form);
    m_noFields = kit::label(QStringLiteral("This board has no single-select fields."), TextStyle::Caption, ThemeColor::TextSecondary, this);
    m_noFields->setObjectName(QStringLiteral("investmentTrackingNoFields"));
    column->addWidget(m_noFields);
    m_explanation = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
    m_explanation->setObjectName(QStringLiteral("investmentTrackingExplanation"));
    column->addWidget(m_explanation);

    // Connected after the entries are added, since adding the first one changes the current index
    // and would store a choice nobody made. The signal also fires for changes made by code, which
    // is why render() blocks it.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        store(trackingsection::afterKind(trackingsection::Kind(m_kind->itemData(index).toInt()), tracking()));
    });
    // Chosen by the user, even the entry already shown: a board chosen again starts without a field.
    connect(m_board, &QComboBox::activated, this, [this](int index) {
        store(trackingsection::afterBoard(m_board->itemData(index).toLongLong(), m_projects ? m_projects->boardList(m_org) : nullptr));
    });
    connect(m_field, &QComboBox::activated, this, [this](int index) {
        const std::optional<InvestmentTracking> current = tracking();
        // The tracking may have been removed while a queued render() is still to come, leaving no
        // board to attach the field to.
        if (!current)
            return;
        store(trackingsection::afterField(*current, m_field->itemData(index).toString(),
                                          m_projects ? m_projects->boardList(m_org) : nullptr));
    });
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        // An empty name counts as a change to any organisation. The call is queued so that the
        // pickers are rebuilt after the code that sent the signal has returned.
        if (changed.isEmpty() || changed == m_org)
            QMetaObject::invokeMethod(this, &InvestmentTrackingSection::render, Qt::QueuedConnection);
    });
    if (m_projects) {
        connect(m_projects, &ProjectStore::boardListChanged, this, [this](const QString &login) {
            if (login.compare(m_org, Qt::CaseInsensitive) == 0)
                QMetaObject::invokeMethod(this, &InvestmentTrackingSection::render, Qt::QueuedConnection);
        });
        // This signal is not narrowed to one board, so render() may run for caches that do not
        // matter here; m_boardAsked keeps such runs from loading the board again.
        connect(m_projects, &ProjectStore::cacheChanged, this,
                [this] { QMetaObject::invokeMethod(this, &InvestmentTrackingSection::render, Qt::QueuedConnection); });
    }
    render();
}

std::optional<InvestmentTracking> InvestmentTrackingSection::tracking() const
{
    // Read from the configuration each time, with no copy kept in the widget, so a change made
    // elsewhere cannot leave it out of date.
    const std::optional<InvestmentConfig> &stored = m_configs.config(m_org).get<InvestmentSettings>().investments;
    return stored ? stored->tracking : std::nullopt;
}

void InvestmentTrackingSection::store(const std::optional<InvestmentTracking> &tracking)
{
    // In-app tracking is kept as no tracking at all.
    std::optional<InvestmentTracking> kept = tracking;
    // Drops the explicit in-app kind too, so that choice has one stored form.
    if (kept && kept->kind == InvestmentTracking::Kind::Dovrin)
        kept.reset();
    // Sets the tracking alone and leaves the rest of the investment configuration as it is.
    investments::update(m_configs, m_org, [&kept](InvestmentConfig &c) { c.tracking = kept; });
    // Shows the new state at once, without waiting for a queued call.
    render();
}

void InvestmentTrackingSection::render()
{
    const std::optional<InvestmentTracking> current = tracking();
    {
        // Without the blocker, showing a stored kind would count as choosing it, and would call
        // store() and then render() again from within this one.
        const QSignalBlocker blocker(m_kind);
        m_kind->setCurrentIndex(int(trackingsection::kind(current)));
    }
    const bool onBoard = current && current->kind == InvestmentTracking::Kind::ProjectField;
    m_boardTitle->setVisible(onBoard);
    m_board->setVisible(onBoard);
    // The pickers open up in steps: a board field with number 0 shows the Board picker alone, and
    // with number 12 the Field picker as well.
    const bool boardChosen = onBoard && current->projectNumber != 0;
    m_fieldTitle->setVisible(boardChosen);
    m_field->setVisible(boardChosen);
    // Hidden up front because both early returns below skip the line that decides whether to show
    // it.
    m_noFields->setVisible(false);
    m_explanation->setText(trackingsection::explanation(current));
    if (!onBoard)
        return;

    if (m_projects && !m_listAsked) {
        // Set before the load starts, as the load's own change signal leads back here. The list is
        // asked for once in the widget's life, also when that load fails.
        m_listAsked = true;
        async::detach(m_projects->loadBoardList(m_org), lcApp(), QStringLiteral("loading the boards for the investment tracking"));
    }
    const QList<OrgProject> *boards = m_projects ? m_projects->boardList(m_org) : nullptr;
    {
        const QSignalBlocker blocker(m_board);
        m_board->clear();
        for (const trackingsection::BoardEntry &entry : trackingsection::boardEntries(*current, boards))
            m_board->addItem(entry.text, entry.number);
        // findData() gives -1 when nothing matches, and max() turns that into the first entry.
        m_board->setCurrentIndex(std::max(0, m_board->findData(current->projectNumber)));
    }
    if (!boardChosen)
        return;
    // Asks once per chosen board: repeated renders of board 12 load it once, while going to 7 and
    // back to 12 loads it again. The initial 0 never equals a chosen board, since number 0 has
    // returned above.
    if (m_projects && m_boardAsked != current->projectNumber) {
        m_boardAsked = current->projectNumber;
        async::detach(m_projects->loadBoard(m_org, current->projectNumber, false), lcApp(),
                      QStringLiteral("loading a board's fields for the investment tracking"));
    }
    // Without a project store or a cached board this stays empty, and the picker shows the stored
    // field or "Loading fields".
    const std::optional<QList<BoardField>> fields
        = trackingsection::singleSelectFields(m_projects ? m_projects->cache(m_org, current->projectNumber) : nullptr);
    {
        const QSignalBlocker blocker(m_field);
        m_field->clear();
        for (const trackingsection::FieldEntry &entry : trackingsection::fieldEntries(*current, fields))
            m_field->addItem(entry.text, entry.name);
        m_field->setCurrentIndex(std::max(0, m_field->findData(current->field)));
    }
    // Shown only once the board is cached and known to have no single-select field, not while it
    // is loading.
    m_noFields->setVisible(fields && fields->isEmpty());
}
