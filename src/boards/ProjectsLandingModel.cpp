/*
 * Mirrors one organisation's board list from the shared store into list rows. Store signals and
 * organisation changes both end in rebuild(), which copies what the store holds at that moment,
 * while load() only asks the store to fetch. Fetched boards arrive through boardListChanged, not
 * as a result of that call.
 */
#include "boards/ProjectsLandingModel.h"

#include "boards/BoardLogging.h"
#include "boards/ProjectStore.h"
#include "foundation/AsyncGuard.h"


ProjectsLandingModel::ProjectsLandingModel(ProjectStore &store, QString org, QObject *parent)
    : KeyedListModel<ProjectsLandingRow>(parent)
    , m_store(store)
    , m_org(std::move(org))
{
    connect(&m_store, &ProjectStore::boardListChanged, this, [this](const QString &owner) {
        // An empty owner counts as a change for every organisation; otherwise "Acme" matches
        // "acme".
        if (owner.isEmpty() || owner.compare(m_org, Qt::CaseInsensitive) == 0)
            rebuild();
    });
    rebuild();
}

void ProjectsLandingModel::setOrg(QString org)
{
    if (org == m_org)
        return;
    m_org = std::move(org);
    // The rows switch before the fetch starts, so the previous organisation's boards do not stay
    // up while it runs.
    rebuild();
    if (m_started)
        load();
}

void ProjectsLandingModel::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

QString ProjectsLandingModel::emptyText() const
{
    if (!rows().isEmpty())
        return {};
    return QStringLiteral("No open project boards, or Dovrin can't see them yet. Reading boards needs project access.");
}

QVariant ProjectsLandingModel::data(const QModelIndex &index, int role) const
{
    const ProjectsLandingRow *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole: return row->title;
    case Qt::ToolTipRole: return row->numberText();
    default: return {};
    }
}

void ProjectsLandingModel::rebuild()
{
    QList<ProjectsLandingRow> next;
    if (const QList<OrgProject> *list = m_store.boardList(m_org)) {
        next.reserve(list->size());
        for (const OrgProject &board : *list)
            next.append(ProjectsLandingRow{board.id, board.number, board.title});
    }
    setRows(std::move(next));
}

ProjectsLandingModel::~ProjectsLandingModel()
{
    m_load.cancel();
}

void ProjectsLandingModel::load()
{
    // The organisation shown before is not waited for any more: its load is let go.
    m_load.cancel();
    // The new load needs a token of its own, since the old one has just been cancelled.
    m_load = CancellationToken();
    if (m_org.isEmpty())
        return;
    async::detach(m_store.loadBoardList(m_org, m_load), lcBoards(), QStringLiteral("loading the board list"));
}
