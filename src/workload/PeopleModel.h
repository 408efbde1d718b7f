#pragma once

#include "foundation/KeyedListModel.h"

#include <QString>
#include <QUrl>

#include <optional>

class WorkloadCache;

//! One person of the workload as the people list shows them.
struct PeopleRow
{
    QString login;
    QString title;
    //! "2 PRs · 1 review · 1 issue in progress", or "Nothing in flight".
    QString detail;
    std::optional<QUrl> avatar;

    const QString &key() const { return login; }
    friend bool operator==(const PeopleRow &, const PeopleRow &) = default;
};

//! The people of an organisation's workload, most in flight first, each with what they have in
//! flight. Follows the workload kept for the organisation; nothing is worked out while painting.
class PeopleModel final : public KeyedListModel<PeopleRow>
{
    Q_OBJECT

public:
    //! Whether the model reads each change of the workload itself, or is told when (refresh()).
    enum class Follows : quint8 { itself, whenTold };

    //! The people of the organisation, or of its team with id `teamID`.
    PeopleModel(WorkloadCache &workloads, QString org, std::optional<QString> teamID = std::nullopt,
                QObject *parent = nullptr, Follows follows = Follows::itself);

    QVariant data(const QModelIndex &index, int role) const override;
    //! Narrows the list to another team (none: everyone).
    void setTeamID(std::optional<QString> teamID);

    //! "3 PRs" and the like: a count with its word, or nothing for none.
    static QString inFlightText(qsizetype pullRequests, qsizetype reviews, qsizetype inProgress);

    //! Reads the workload again.
    void refresh();

private:

    WorkloadCache &m_workloads;
    QString m_org;
    std::optional<QString> m_teamID;
};
