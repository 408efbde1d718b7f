/*
 * Decides which pull requests pass the picked filters and the search, builds each filter menu with
 * its counts, and saves and restores the choices. A pull request is tested key by key through
 * passes, and the search is tried last. The options method narrows a pool by the other keys and
 * hands the remainder to count, which tallies values and orders the entries. The texts from
 * rawValue serve as picked values, menu labels and stored state, so the three uses depend on one
 * another.
 */
#include "pullrequests/PullRequestFilters.h"

#include "foundation/NaturalOrder.h"
#include "pullrequests/PullRequestSearchIndex.h"

#include <algorithm>

namespace {

const QString meTitle = QStringLiteral("Me");
const QString noReviewerTitle = QStringLiteral("No Reviewer");

//! The requested reviewers then the reviewers, one per login, the first met kept.
QList<const Person *> reviewerPeople(const PullRequest &pull)
{
    // Points into the pull request's own lists, so the result must not outlive it.
    QList<const Person *> people;
    QSet<QString> seen;
    // Requested reviewers are walked first, so for a login in both lists the requested entry
    // supplies the display name.
    for (const QList<Person> *list : {&pull.requestedReviewers, &pull.reviewers})
        for (const Person &person : *list)
            if (!seen.contains(person.login)) {
                seen.insert(person.login);
                people.append(&person);
            }
    return people;
}

// Expects a non-empty set: with nothing picked it would reject everything, which is why passes
// checks for that first.
bool matchesKey(PullRequestFilters::Key key, const QSet<QString> &picked, const PullRequest &pull)
{
    using Key = PullRequestFilters::Key;
    switch (key) {
    // A pull request without an author matches no picked author.
    case Key::Author: return pull.author && picked.contains(pull.author->login);
    case Key::Reviewer: {
        const QSet<QString> logins = PullRequestFilters::reviewerLogins(pull);
        for (const QString &value : picked) {
            // An empty value stands for having no reviewer at all. With that and "ann" both
            // picked, a pull request passes if nobody reviews it or if ann is among its reviewers.
            if (value.isEmpty() ? logins.isEmpty() : logins.contains(value))
                return true;
        }
        return false;
    }
    case Key::Status: return picked.contains(rawValue(PullRequestFilters::status(pull)));
    // Compares the full repository text, not the short name in the menu, so repositories of the
    // same name under two owners stay separate.
    case Key::Repository: return picked.contains(pull.repo);
    }
    return false;
}

} // namespace

namespace pullrequestfilters {

QString displayName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

QString repositoryName(const QString &repo)
{
    // "owner/name" gives "name". Empty parts are skipped, so a trailing slash does no harm, and a
    // text of slashes alone comes back unchanged.
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? repo : parts.last();
}

} // namespace pullrequestfilters

bool PullRequestFilters::includes(State state, const PullRequest &pull)
{
    switch (state) {
    case State::Open: return !pull.mergedAt;
    case State::Merged: return pull.mergedAt.has_value();
    case State::All: return true;
    }
    return true;
}

PullRequestFilters::Status PullRequestFilters::status(const PullRequest &pull)
{
    if (pull.mergedAt)
        return Status::Merged;
    if (pull.isDraft)
        return Status::Draft;
    // A missing decision counts the same as an explicit request for review. This check also makes
    // the dereference below valid.
    if (!pull.reviewDecision || *pull.reviewDecision == PullRequest::ReviewState::ReviewRequired)
        return Status::NeedsReview;
    // Whatever decision is left at this point counts as approved, so a new ReviewState value would
    // land there unless it is handled earlier.
    return *pull.reviewDecision == PullRequest::ReviewState::ChangesRequested ? Status::ChangesRequested
                                                                               : Status::Approved;
}

QSet<QString> PullRequestFilters::reviewerLogins(const PullRequest &pull)
{
    QSet<QString> logins;
    for (const Person &person : pull.requestedReviewers)
        logins.insert(person.login);
    for (const Person &person : pull.reviewers)
        logins.insert(person.login);
    return logins;
}

bool PullRequestFilters::isFiltering() const
{
    if (!search.isEmpty())
        return true;
    return std::any_of(values.cbegin(), values.cend(), [](const QSet<QString> &set) { return !set.isEmpty(); });
}

bool PullRequestFilters::passes(Key key, const PullRequest &pull) const
{
    // An empty set means the key does not filter, so it lets every pull request through.
    return picked(key).isEmpty() || matchesKey(key, picked(key), pull);
}

bool PullRequestFilters::matches(const PullRequest &pull, std::optional<Key> ignoring) const
{
    for (Key key : allKeys)
        if (!(ignoring && key == *ignoring) && !passes(key, pull))
            return false;
    const QStringList words = pullrequestsearch::words(search);
    // The searchable text is built only when there are words to look for, and only for pull
    // requests that passed the keys.
    return words.isEmpty() || pullrequestsearch::matches(words, pullrequestsearch::text(pull));
}

FilterOptions PullRequestFilters::options(Key key, const QList<const PullRequest *> &pool,
                                          const std::optional<QString> &me) const
{
    QList<const PullRequest *> passing;
    // The words once for the pool, not once per pull request.
    const QStringList words = pullrequestsearch::words(search);
    for (const PullRequest *pull : pool) {
        bool passes = true;
        // The menu's own key is left out so that its picks do not hide the alternatives. If ann
        // has 3 pull requests and bob 2, picking ann still leaves bob in the author menu with 2.
        for (Key other : allKeys)
            if (passes && other != key)
                passes = this->passes(other, *pull);
        if (passes && (words.isEmpty() || pullrequestsearch::matches(words, pullrequestsearch::text(*pull))))
            passing.append(pull);
    }
    return count(key, passing, me);
}

// Counts pull requests per value. One with two reviewers adds to both, so the reviewer counts can
// sum to more than the number of pull requests.
FilterOptions PullRequestFilters::count(Key key, const QList<const PullRequest *> &passing, const std::optional<QString> &me)
{
    QHash<QString, int> counts;
    QHash<QString, QString> titles;
    for (const PullRequest *pull : passing) {
        switch (key) {
        case Key::Author:
            if (pull->author) {
                ++counts[pull->author->login];
                // Inserting replaces an earlier title, so if a login comes with different names,
                // the last one met is shown.
                titles.insert(pull->author->login, pullrequestfilters::displayName(*pull->author));
            }
            break;
        case Key::Reviewer: {
            const QList<const Person *> people = reviewerPeople(*pull);
            if (people.isEmpty())
                ++counts[noReviewer];
            for (const Person *person : people) {
                // Logins are unique in this list, so a person who was both requested and has
                // reviewed counts once per pull request.
                ++counts[person->login];
                titles.insert(person->login, pullrequestfilters::displayName(*person));
            }
            break;
        }
        case Key::Status: ++counts[rawValue(status(*pull))]; break;
        case Key::Repository: ++counts[pull->repo]; break;
        }
    }

    FilterOptions result;
    if (key == Key::Status) {
        // Follows the fixed order of allStatuses rather than the alphabet, and leaves out statuses
        // that no pull request has.
        for (Status each : allStatuses)
            if (const int count = counts.value(rawValue(each)); count > 0)
                result.others.append(FilterOption{rawValue(each), rawValue(each), count});
        return result;
    }
    const bool people = key == Key::Author || key == Key::Reviewer;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The signed-in user and the empty value are held back from the sorted entries; the
        // leading block below adds them where they apply, so neither is listed twice.
        if (people && ((me && it.key() == *me) || it.key().isEmpty()))
            continue;
        const QString title = key == Key::Repository ? pullrequestfilters::repositoryName(it.key())
                                                      : titles.value(it.key(), it.key());
        result.others.append(FilterOption{it.key(), title, it.value()});
    }
    // The entries come out of a hash in no dependable order, so the comparison must settle every
    // tie. Trying sortsBefore both ways finds entries it ranks equal, and the values, unique as
    // hash keys, then decide.
    std::sort(result.others.begin(), result.others.end(), [people](const FilterOption &a, const FilterOption &b) {
        if (a.sortsBefore(b, people))
            return true;
        if (b.sortsBefore(a, people))
            return false;
        // Same title (two owners' repositories of one name): by the full value, for a steady menu.
        return a.value < b.value;
    });
    // Leading entries are added even with a count of 0, unlike the others, so they stay available
    // to pick. "Me" needs a known login.
    if (people) {
        if (me)
            result.leading.append(FilterOption{*me, meTitle, counts.value(*me, 0)});
        if (key == Key::Reviewer)
            result.leading.append(FilterOption{noReviewer, noReviewerTitle, counts.value(noReviewer, 0)});
    }
    return result;
}

// This text is written to storage and matched on reading, so after rewording it an already stored
// state is no longer recognised and reads as Open.
QString rawValue(PullRequestFilters::State state)
{
    switch (state) {
    case PullRequestFilters::State::Open: return QStringLiteral("Open");
    case PullRequestFilters::State::Merged: return QStringLiteral("Merged");
    case PullRequestFilters::State::All: return QStringLiteral("All");
    }
    return {};
}

QString rawValue(PullRequestFilters::Key key)
{
    switch (key) {
    case PullRequestFilters::Key::Author: return QStringLiteral("Author");
    case PullRequestFilters::Key::Reviewer: return QStringLiteral("Reviewer");
    case PullRequestFilters::Key::Status: return QStringLiteral("Status");
    case PullRequestFilters::Key::Repository: return QStringLiteral("Repository");
    }
    return {};
}

// These words are the picked values themselves: matchesKey and count compare them as text, so each
// status needs its own, and a reworded one no longer matches picks stored before.
QString rawValue(PullRequestFilters::Status status)
{
    switch (status) {
    case PullRequestFilters::Status::Draft: return QStringLiteral("Draft");
    case PullRequestFilters::Status::NeedsReview: return QStringLiteral("Needs review");
    case PullRequestFilters::Status::ChangesRequested: return QStringLiteral("Changes requested");
    case PullRequestFilters::Status::Approved: return QStringLiteral("Approved");
    case PullRequestFilters::Status::Merged: return QStringLiteral("Merged");
    }
    return {};
}

StoredPullRequestFilters::StoredPullRequestFilters(std::optional<WindowState> window)
    : m_window(std::move(window))
{
}

QString StoredPullRequestFilters::storedKey(PullRequestFilters::Key key)
{
    // Names under which the picks are saved; changing one leaves the values saved under the old
    // name unread.
    switch (key) {
    case PullRequestFilters::Key::Author: return QStringLiteral("pullRequests.author");
    case PullRequestFilters::Key::Reviewer: return QStringLiteral("pullRequests.reviewer");
    case PullRequestFilters::Key::Status: return QStringLiteral("pullRequests.status");
    case PullRequestFilters::Key::Repository: return QStringLiteral("pullRequests.repository");
    }
    return {};
}

PullRequestFilters StoredPullRequestFilters::filters() const
{
    PullRequestFilters filters;
    const QString state = text(stateKey);
    // Compares against every known state and assigns on a match, so an unknown or absent text
    // leaves the default in place.
    for (PullRequestFilters::State each : PullRequestFilters::allStates)
        if (state == rawValue(each))
            filters.state = each;
    // The search comes from the member and not through text(), so it is not part of the window's
    // values.
    filters.search = m_search;
    for (PullRequestFilters::Key key : PullRequestFilters::allKeys)
        filters.setPicked(key, StoredIssueFilters::parseList(text(storedKey(key))));
    return filters;
}

void StoredPullRequestFilters::store(const PullRequestFilters &filters)
{
    // Uses the same keys and texts that filters() reads back; the two must change together.
    setText(stateKey, rawValue(filters.state));
    m_search = filters.search;
    for (PullRequestFilters::Key key : PullRequestFilters::allKeys)
        setText(storedKey(key), StoredIssueFilters::encodeList(filters.picked(key)));
}

QString StoredPullRequestFilters::text(const QString &key) const
{
    // Reading and writing choose the store by the same test, so a value is read from where it was
    // written. With a window, m_local stays unused.
    if (m_window)
        return m_window->value(key).toString();
    return m_local.value(key);
}

void StoredPullRequestFilters::setText(const QString &key, const QString &text)
{
    if (m_window)
        m_window->setValue(key, text);
    else
        m_local.insert(key, text);
}
