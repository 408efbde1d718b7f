#pragma once

#include "shell/DetailSelection.h"
#include "issues/IssueReference.h"
#include "issues/IssueTimeline.h"
#include "issues/WorkLogRecords.h"

#include <QList>
#include <QSet>
#include <QUrl>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

class AvatarCache;
class DetailStore;
class IssueStore;
class OrgStore;
class QVBoxLayout;
class SectionHeader;
class StandupTimelineList;

namespace kit {
class Label;
} // namespace kit

//! The "Timeline" of one issue: its synced record's events, its cached recent comments and the
//! activity of its linked pull requests, as one story by day. Draws nothing (and is hidden) while
//! the issue store holds no record of the issue. Follows the issue's history, its cached detail and
//! the organisation's snapshot; loads nothing of its own.
class IssueTimelineSection final : public QWidget
{
    Q_OBJECT
public:
    //! What the setters below give, all at once: the section is drawn once, with all of it.
    struct Setup
    {
        QTimeZone zone = QTimeZone::systemTimeZone();
        std::function<void(const DetailSelection &)> navigate;
        std::function<void(const QUrl &)> open;
        CachedPullRequest cachedPullRequest;
        std::function<void(const QString &org, const QList<QUrl> &urls)> loadPullRequests;
        std::function<void(QObject *receiver, std::function<void()> changed)> watchPullRequests;
    };

    IssueTimelineSection(IssueStore &issues, DetailStore &details, OrgStore &orgs, AvatarCache &avatars,
                         IssueReference reference, QWidget *parent = nullptr);
    IssueTimelineSection(IssueStore &issues, DetailStore &details, OrgStore &orgs, AvatarCache &avatars,
                         IssueReference reference, Setup setup, QWidget *parent = nullptr);

    const IssueReference &reference() const { return m_reference; }
    void setReference(IssueReference reference);

    //! Where the work log's pull requests come from; none until the work log is part of the program.
    void setCachedPullRequest(CachedPullRequest lookup);
    //! Asks `load` for the issue's linked pull requests the lookup does not find, once each, and
    //! draws again when `watch` calls back.
    void setPullRequestLoader(std::function<void(const QString &org, const QList<QUrl> &urls)> load,
                              const std::function<void(QObject *receiver, std::function<void()> changed)> &watch);
    //! The zone whose days group the entries; the system's by default.
    void setTimeZone(const QTimeZone &zone);
    void setNavigate(std::function<void(const DetailSelection &)> navigate);
    void setUrlOpener(std::function<void(const QUrl &)> open);

    //! Whether a record is shown.
    bool hasRecord() const { return m_shown.has_value(); }
    //! The day groups shown; empty without a record.
    QList<issuetimeline::DayGroup> dayGroups() const { return m_shown.value_or(QList<issuetimeline::DayGroup>{}); }
    //! Null without a record.
    SectionHeader *header() const { return m_header; }
    const QList<kit::Label *> &dayLabels() const { return m_dayLabels; }
    const QList<StandupTimelineList *> &lists() const { return m_lists; }

    //! "Tue 4 Mar 2025": a day's heading in `locale`.
    static QString dayText(const QDate &day, const QLocale &locale);

private:
    void refresh();
    void rebuild(const QList<issuetimeline::DayGroup> &groups);
    void clear();

    IssueStore &m_issues;
    DetailStore &m_details;
    OrgStore &m_orgs;
    AvatarCache &m_avatars;
    IssueReference m_reference;
    CachedPullRequest m_cachedPullRequest;
    std::function<void(const QString &org, const QList<QUrl> &urls)> m_loadPullRequests;
    QSet<QUrl> m_askedPullRequests;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::function<void(const DetailSelection &)> m_navigate;
    std::function<void(const QUrl &)> m_open;

    QVBoxLayout *m_layout;
    //! What is drawn, so that a change elsewhere in the stores rebuilds nothing.
    std::optional<QList<issuetimeline::DayGroup>> m_shown;
    SectionHeader *m_header = nullptr;
    QList<kit::Label *> m_dayLabels;
    QList<StandupTimelineList *> m_lists;
};
