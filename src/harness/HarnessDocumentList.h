#pragma once

#include "foundation/KeyedListModel.h"
#include "harness/HarnessModels.h"

#include <QPointer>
#include <QString>

#include <memory>

class HarnessStore;
class OrgConfigStore;

//! One document in a list of harness documents.
struct HarnessDocumentRow
{
    //! Qualified in a combined index.
    QString path;
    QString title;
    //! The status as a badge; empty without one.
    QString status;
    //! The summary, else the file name, after the document's day when it has one.
    QString detail;

    const QString &key() const { return path; }
    friend bool operator==(const HarnessDocumentRow &, const HarnessDocumentRow &) = default;
};

namespace harnesslist {

//! The rows of the documents of `kind` in `index`, in index order.
QList<HarnessDocumentRow> rows(const HarnessIndex &index, HarnessKind kind);

} // namespace harnesslist

//! The documents of one kind in an organisation's harnesses (combined), following the store and the
//! organisation's harness settings. Display role: the title.
class HarnessDocumentListModel final : public KeyedListModel<HarnessDocumentRow>
{
    Q_OBJECT

public:
    HarnessDocumentListModel(HarnessStore &store, OrgConfigStore &configs, QString org, HarnessKind kind,
                             QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    HarnessKind kind() const { return m_kind; }
    void setKind(HarnessKind kind);

private:
    void reload();

    QPointer<HarnessStore> m_store;
    QPointer<OrgConfigStore> m_configs;
    QString m_org;
    HarnessKind m_kind;
    // The index the rows were worked out from: another index, or another kind, works them out again.
    std::shared_ptr<const HarnessIndex> m_shown;
};
