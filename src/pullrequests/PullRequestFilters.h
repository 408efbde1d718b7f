#pragma once

#include "issues/IssueFilters.h"
#include "org/OrgRecords.h"
#include "platform/WindowState.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

// What narrows the pull-request page: the merge state, a typed search and the picked authors,
// reviewers, statuses and repositories, with the options (and counts) each menu offers. Pure values;
// the page keeps them per window (StoredPullRequestFilters).

struct PullRequestFilters
{
    enum class State : quint8 { Open, Merged, All };
    //! In the order of the menus in the bar.
    enum class Key : quint8 { Author, Reviewer, Status, Repository };
    //! The Status filter's own words, in the order of its menu; not the table's status label.
    enum class Status : quint8 { Draft, NeedsReview, ChangesRequested, Approved, Merged };

    static constexpr std::array allStates{State::Open, State::Merged, State::All};
    static constexpr std::array allKeys{Key::Author, Key::Reviewer, Key::Status, Key::Repository};
    static constexpr std::array allStatuses{Status::Draft, Status::NeedsReview, Status::ChangesRequested,
                                            Status::Approved, Status::Merged};

    //! The picked reviewer value that stands for "No Reviewer".
    static inline const QString noReviewer{};

    State state = State::Open;
    QString search;
    //! The picked values by key; an empty set does not filter.
    std::array<QSet<QString>, 4> values;

    //! Open ones have no merge time.
    static bool includes(State state, const PullRequest &pull);
    //! Merged first (a merged draft is merged), then draft, then by the review decision.
    static Status status(const PullRequest &pull);
    //! The requested reviewers' logins with those of the people who reviewed.
    static QSet<QString> reviewerLogins(const PullRequest &pull);

    //! A search (white space counts) or any picked value; the state does not count.
    bool isFiltering() const;
    //! Whether the pull request passes every picked key (keys AND, values OR) and then the search,
    //! skipping `ignoring`. The state is not tested.
    bool matches(const PullRequest &pull, std::optional<Key> ignoring = std::nullopt) const;
    //! Whether the pull request passes `key`: nothing picked, or one of the picked values.
    bool passes(Key key, const PullRequest &pull) const;
    //! The key's picked set.
    const QSet<QString> &picked(Key key) const { return values[size_t(key)]; }
    void setPicked(Key key, QSet<QString> picked) { values[size_t(key)] = std::move(picked); }

    //! The menu of `key` over the state pool: counted over the pull requests that pass every other
    //! key and the search; `me` is the signed-in user's login.
    FilterOptions options(Key key, const QList<const PullRequest *> &pool, const std::optional<QString> &me) const;
    //! The menu of `key` counted over `passing`, the pull requests that pass every other key and the
    //! search.
    static FilterOptions count(Key key, const QList<const PullRequest *> &passing, const std::optional<QString> &me);

    friend bool operator==(const PullRequestFilters &, const PullRequestFilters &) = default;
};

//! "Open", "Merged", "All": also what the picker shows and what is stored.
QString rawValue(PullRequestFilters::State state);
//! "Author", "Reviewer", "Status", "Repository": also the menu's title.
QString rawValue(PullRequestFilters::Key key);
//! "Draft", "Needs review", "Changes requested", "Approved", "Merged".
QString rawValue(PullRequestFilters::Status status);

namespace pullrequestfilters {

//! `name` when present and not empty, else the login.
QString displayName(const Person &person);
//! The last non-empty part of "owner/name" split at "/"; the whole text when there is none.
QString repositoryName(const QString &repo);

} // namespace pullrequestfilters

//! The filters of one window: the state and the four picked lists as window values under
//! "pullRequests.state", ".author", ".reviewer", ".status" and ".repository"; the search only as
//! long as this value lives. Without a window the values live here alone.
class StoredPullRequestFilters
{
public:
    explicit StoredPullRequestFilters(std::optional<WindowState> window);

    //! A stored state text that names no state reads as Open.
    PullRequestFilters filters() const;
    //! Writes every value, a key missing from `filters` as the empty text.
    void store(const PullRequestFilters &filters);

    static QString storedKey(PullRequestFilters::Key key);
    static inline const QString stateKey = QStringLiteral("pullRequests.state");

private:
    QString text(const QString &key) const;
    void setText(const QString &key, const QString &text);

    std::optional<WindowState> m_window;
    QHash<QString, QString> m_local;
    QString m_search;
};
