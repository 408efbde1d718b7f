#pragma once

#include "boards/ProjectItems.h"
#include "foundation/Async.h"
#include "foundation/KeyedListModel.h"

#include <QString>

class ProjectStore;

//! One open board in the organisation's list.
struct ProjectsLandingRow
{
    QString id;
    qint64 number = 0;
    QString title;

    //! "#1234": the number in plain digits, never grouped.
    QString numberText() const { return u'#' + QString::number(number); }

    const QString &key() const { return id; }
    friend bool operator==(const ProjectsLandingRow &, const ProjectsLandingRow &) = default;
};

//! The open boards of one organisation (or personal account) as the project store keeps them, in
//! the store's order, following the store in place. The page that shows it asks for a fresh list
//! once when shown and again whenever the organisation changes; a failed or skipped fetch leaves
//! the rows as they were. Main thread only.
class ProjectsLandingModel final : public KeyedListModel<ProjectsLandingRow>
{
    Q_OBJECT

public:
    ProjectsLandingModel(ProjectStore &store, QString org, QObject *parent = nullptr);
    //! Lets the running load go: nobody is left to show its list.
    ~ProjectsLandingModel() override;

    const QString &org() const { return m_org; }
    //! Shows the new organisation's list at once (possibly empty) and, once started, loads it.
    void setOrg(QString org);
    //! Starts the load of the organisation's list; later organisations load as they are set.
    void start();

    //! The single section's header.
    static QString header() { return QStringLiteral("Project boards"); }
    //! What stands in for the rows while there are none; empty when there are rows.
    QString emptyText() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void rebuild();
    void load();

    ProjectStore &m_store;
    QString m_org;
    bool m_started = false;
    CancellationToken m_load;
};
