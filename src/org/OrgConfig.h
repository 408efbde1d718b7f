#pragma once

#include "foundation/Json.h"
#include "org/FieldView.h"
#include "org/HarnessConfig.h"
#include "org/InvestmentConfig.h"
#include "org/IssueWorkflow.h"
#include "org/LeavePolicy.h"
#include "org/Measurable.h"
#include "org/MetricGoals.h"
#include "org/OrgConfigNames.h"
#include "org/RecapCadence.h"
#include "org/RepoProject.h"
#include "org/WorkWeek.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

//! Everything Dovrin keeps about one organisation (or the personal account) apart from what it
//! fetches from GitHub. A plain value; an absent field stands for its default.
//!
//! Repository names and logins compare without letter case (GitHub treats them so) and keep the
//! spelling they were stored with.
struct OrgConfig
{
    //! Repositories left out everywhere.
    NameSet excludedRepos;
    //! Logins whose pull requests and reviews count nowhere.
    NameSet excludedAuthors;
    //! Bot logins brought back in (a bot counts as left out unless listed here).
    NameSet includedAuthors;
    //! Repositories whose pull requests may merge without a review.
    NameSet reposWithoutReview;
    std::optional<InvestmentConfig> investments;
    std::optional<IssueWorkflow> issueWorkflow;
    std::optional<WorkWeek> workWeek;
    std::optional<LeavePolicy> leave;
    //! The primary harness; local to this machine.
    std::optional<HarnessConfig> harness;
    //! Further harnesses in the user's order; local to this machine.
    QList<HarnessConfig> otherHarnesses;
    QList<FieldView> fieldViews;
    std::optional<MetricGoals> goals;
    //! Own drafting instruction per harness document kind (see authoringKey()).
    std::optional<QMap<QString, QString>> authoring;
    std::optional<RecapCadence> recap;
    QList<RepoProject> repoProjects;
    //! The focused project's repositories: set only on the effective settings, never stored or read.
    std::optional<NameSet> focusRepos;
    //! Absent: no scorecard was ever saved (unlike a saved empty list).
    std::optional<QList<Measurable>> scorecard;

    //! Every field at its default (focusRepos is not looked at).
    bool isEmpty() const;

    //! The primary harness, then the others without those repeating the primary's repository.
    QList<HarnessConfig> harnesses() const;
    std::optional<HarnessConfig> harnessForRepo(const QString &repo) const;
    //! The harness that serves the given repositories: the first one naming any of them (the
    //! earliest repository deciding), else the first that names none, else the first of all.
    std::optional<HarnessConfig> harnessCovering(const QStringList &repos) const;

    //! Whether the person counts as left out: listed in excludedAuthors, or a bot login ("-bot" or
    //! "[bot]" at the end) that includedAuthors does not bring back.
    bool excludesAuthor(const QString &login) const;
    //! Flips whether the person counts as left out.
    void toggleExcludedAuthor(const QString &login);
    static bool isBotLogin(QStringView login);

    //! Replaces the first view with the same id, or appends the view.
    void saveFieldView(const FieldView &view);
    void removeFieldView(const QUuid &id);
    //! Removes the harness of that repository; a removed primary is replaced by the first other.
    void removeHarness(const QString &repo);
    //! Applies `change` to the primary when it is that repository's, else to the first other one.
    void updateHarness(const QString &repo, const std::function<void(HarnessConfig &)> &change);

    friend bool operator==(const OrgConfig &, const OrgConfig &) = default;

    //! Every key optional: the four name sets and the three lists fall back to empty, the optional
    //! fields to absent, when missing or null; "focusRepos" is never read; other keys are ignored. A
    //! present value of the wrong shape fails the whole record. Written: the four name sets and three
    //! lists always, the optional fields only when present.
    static constexpr auto fields = std::tuple{
        json::defaulted("excludedRepos", &OrgConfig::excludedRepos),
        json::defaulted("excludedAuthors", &OrgConfig::excludedAuthors),
        json::defaulted("includedAuthors", &OrgConfig::includedAuthors),
        json::defaulted("reposWithoutReview", &OrgConfig::reposWithoutReview),
        json::optional("investments", &OrgConfig::investments),
        json::optional("issueWorkflow", &OrgConfig::issueWorkflow),
        json::optional("workWeek", &OrgConfig::workWeek),
        json::optional("leave", &OrgConfig::leave),
        json::optional("harness", &OrgConfig::harness),
        json::defaulted("otherHarnesses", &OrgConfig::otherHarnesses),
        json::defaulted("fieldViews", &OrgConfig::fieldViews),
        json::optional("goals", &OrgConfig::goals),
        json::optional("authoring", &OrgConfig::authoring),
        json::optional("recap", &OrgConfig::recap),
        json::defaulted("repoProjects", &OrgConfig::repoProjects),
        json::writeOnly("focusRepos", &OrgConfig::focusRepos),
        json::optional("scorecard", &OrgConfig::scorecard)};
};
