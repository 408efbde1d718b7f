#pragma once

#include "org/OrgConfigStore.h"

#include <QMap>
#include <QString>

//! Team data of one organisation whose files, given as path → why, did not read: it lays nothing
//! over the settings, counts the changes staged, and forgets a file once the user chooses to
//! write over it.
class UnreadableTeamFiles final : public OrgTeamOverlay
{
public:
    UnreadableTeamFiles(QString org, QMap<QString, QString> files)
        : m_org(std::move(org))
        , m_files(std::move(files))
    {
    }

    bool hasTeamData(const QString &org) const override { return org == m_org; }
    quint64 revision(const QString &) const override { return m_revision; }
    OrgConfig apply(const QString &, const OrgConfig &base) const override { return base; }
    void stageChanges(const QString &, const OrgConfig &, const OrgConfig &) override { ++m_staged; }
    std::optional<QString> unreadableFile(const QString &org, const QString &path) const override
    {
        if (org != m_org || !m_files.contains(path))
            return std::nullopt;
        return m_files.value(path);
    }
    QMap<QString, QString> unreadableFiles(const QString &org) const override
    {
        return org == m_org ? m_files : QMap<QString, QString>();
    }
    void allowOverwrite(const QString &org) override
    {
        if (org != m_org)
            return;
        m_files.clear();
        ++m_revision;
    }

    //! The files still kept from being written over.
    QStringList kept() const { return m_files.keys(); }
    int staged() const { return m_staged; }

private:
    QString m_org;
    QMap<QString, QString> m_files;
    quint64 m_revision = 1;
    int m_staged = 0;
};
