/*
 * Turns the combined index of an organisation's harnesses into the rows of a list of one kind of
 * document. Signals from the store and the settings lead to reload(), which asks for the combined
 * index and replaces the rows when it is another object than the one last shown.
 */
#include "harness/HarnessDocumentList.h"

#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"

namespace harnesslist {

QList<HarnessDocumentRow> rows(const HarnessIndex &index, HarnessKind kind)
{
    QList<HarnessDocumentRow> out;
    for (const HarnessDocument &document : index.documents) {
        if (document.kind != kind)
            continue;
        QString detail = document.summary.value_or(document.lastPathComponent());
        if (document.date)
            detail = document.date->toString(u"yyyy-MM-dd") + QStringLiteral(" · ") + detail;
        // A document without a title is listed under its file name, and one without a status gets
        // an empty badge text.
        out.append({document.path, document.title.isEmpty() ? document.lastPathComponent() : document.title,
                    document.shortStatus().value_or(QString()), detail});
    }
    return out;
}

} // namespace harnesslist

HarnessDocumentListModel::HarnessDocumentListModel(HarnessStore &store, OrgConfigStore &configs, QString org,
                                                   HarnessKind kind, QObject *parent)
    : KeyedListModel(parent)
    , m_store(&store)
    , m_configs(&configs)
    , m_org(std::move(org))
    , m_kind(kind)
{
    // An empty name counts as a change to this organisation too.
    connect(&store, &HarnessStore::indexChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            reload();
    });
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            reload();
    });
    reload();
}

QVariant HarnessDocumentListModel::data(const QModelIndex &index, int role) const
{
    const HarnessDocumentRow *row = rowAt(index);
    if (!row)
        return {};
    if (role == Qt::DisplayRole)
        return row->title;
    if (role == Qt::ToolTipRole)
        return row->path;
    return {};
}

void HarnessDocumentListModel::setKind(HarnessKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // Forgotten so that reload() doesn't stop at the unchanged index and keep the other kind's
    // rows.
    m_shown.reset();
    reload();
}

void HarnessDocumentListModel::reload()
{
    if (!m_store || !m_configs)
        return;
    const QList<HarnessConfig> harnesses = harness::configured(*m_configs, m_org);
    const std::shared_ptr<const HarnessIndex> index = m_store->combinedIndex(m_org, harnesses);
    // The comparison is of pointers, not contents. A missing index gets past it, so that the rows
    // are cleared.
    if (index && index == m_shown)
        return;
    m_shown = index;
    setRows(index ? harnesslist::rows(*index, m_kind) : QList<HarnessDocumentRow>());
}
