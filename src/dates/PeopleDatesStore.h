#pragma once

#include "dates/PeopleDates.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

class StorageHooks;
class UserDatabase;

//! The people files of an organisation's harness team data (".dovrin/people/<login>.json"), as the
//! harness feature provides them. While it has the organisation's team data, people's dates are
//! read from and written to it, and shared with everyone who uses the harness.
class HarnessPeople
{
public:
    virtual ~HarnessPeople() = default;
    //! Login → dates of every people file that decodes, with the pending changes applied; none
    //! when the organisation has no harness or its index is not loaded.
    virtual std::optional<QMap<QString, PersonDates>> people(const QString &org) const = 0;
    //! Login → why their people file could not be read, for every file that does not decode and
    //! that the user has not chosen to write over. Such a person has no entry in people().
    virtual QMap<QString, QString> unreadablePeople(const QString &org) const = 0;
    //! Records files (path → text; none removes the file) as pending team-data changes.
    virtual void stageChanges(const QString &org, const QMap<QString, std::optional<QByteArray>> &files) = 0;
};

namespace peopledates {

//! ".dovrin/people/<login>.json".
QString teamFilePath(const QString &login);
//! A person's dates as a team-data file: pretty-printed, keys sorted, "/" not escaped, a final
//! newline; a date at the start of its day in `zone` as "yyyy-MM-dd", any other as ISO 8601.
QByteArray teamFileText(const PersonDates &dates, const QTimeZone &zone);

} // namespace peopledates

//! Every person's dates of every organisation. Per organisation they live in the harness team data
//! while the harness has it, otherwise in the user data store (mirrored in memory here). Views read
//! through personDates() on every render and write each change at once through update() or a
//! setter; nothing here fails where the user sees it. Main thread only.
class PeopleDatesStore final : public QObject
{
    Q_OBJECT

public:
    enum class DateField : quint8 { Start, End };

    //! Loads every local record and reloads them when another process changes the store.
    explicit PeopleDatesStore(UserDatabase &database, QObject *parent = nullptr);
    ~PeopleDatesStore() override;

    //! The harness's people, once the harness feature exists; none: local everywhere.
    void setTeam(HarnessPeople *team) { m_team = team; }
    //! The harness calls this when its team data changed.
    void notifyTeamChanged() { Q_EMIT datesChanged(); }

    //! Whether the organisation's dates live in its harness (shared) rather than on this computer.
    bool isShared(const QString &org) const;
    //! Where the organisation's dates are kept, for the footers of the views that edit them.
    QString whereKept(const QString &org) const;

    //! The local records, organisation → login → dates; never an empty record.
    const QMap<QString, QMap<QString, PersonDates>> &localDates() const { return m_dates; }
    QMap<QString, PersonDates> orgDates(const QString &org) const;
    //! The person's dates, or the empty record.
    PersonDates personDates(const QString &org, const QString &login) const;

    //! Why the person's file in the harness could not be read; none when it reads, when there is
    //! no such file or when the organisation's dates are kept on this computer.
    std::optional<QString> unreadableReason(const QString &org, const QString &login) const;

    //! Applies `change` and writes the result where it belongs, unless it changed nothing or the
    //! person's file in the harness could not be read (it is left as it is until the user chooses
    //! to write over it).
    void update(const QString &org, const QString &login, const std::function<void(PersonDates &)> &change);

    void setAllowance(const QString &org, const QString &login, double days);
    void setOwnAllowance(const QString &org, const QString &login, std::optional<double> days);
    //! Replaces the absence with the same id in place, or appends it.
    void saveAbsence(const QString &org, const QString &login, const Absence &absence);
    void removeAbsence(const QString &org, const QString &login, const QUuid &id);
    void setHolidayRegion(const QString &org, const QString &login, const std::optional<BankHolidayRegion> &region);
    //! On: the start of today in `zone`; off: cleared.
    void setDate(const QString &org, const QString &login, DateField field, bool on, const QTimeZone &zone);
    //! On: a copy of the organisation's week; off: cleared.
    void setOwnWorkWeek(const QString &org, const QString &login, bool on, const WorkWeek &orgWeek);
    void setTimeZone(const QString &org, const QString &login, const std::optional<QString> &identifier);
    //! Changes the own week; nothing without one.
    void editOwnWorkWeek(const QString &org, const QString &login, const std::function<void(WorkWeek &)> &change);

    //! Reads the local records again; tells only when they differ.
    void reload();
    //! The storage pane's figures and its "delete all people".
    void registerStorageHooks(StorageHooks &hooks);

    //! For tests: the zone harness files take day dates in (the user's own by default).
    void setZone(const QTimeZone &zone) { m_zone = zone; }

Q_SIGNALS:
    //! Someone's dates changed (locally, or in the harness's team data).
    void datesChanged();

private:
    UserDatabase &m_database;
    HarnessPeople *m_team = nullptr;
    QMap<QString, QMap<QString, PersonDates>> m_dates;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};
