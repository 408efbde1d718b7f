/*
 * Gives the organisation records their derived values: conversions between the two user types, the
 * texts of enumerations, and how a pull request reads at a glance. One table per enumeration
 * serves both directions, text to value and value to text, and is also what enumNames() hands out.
 * The label and the colour of a pull request both start from status(), so they cannot disagree
 * about its state.
 */
#include "org/OrgRecords.h"

#include "platform/Theme.h"

namespace {

// Must have static storage: enumNames() returns a span that points into this table. A new
// ReviewState needs a row here to be found by its text.
constexpr json::EnumName<PullRequest::ReviewState> reviewStates[] = {
    { PullRequest::ReviewState::Approved, "APPROVED" },
    { PullRequest::ReviewState::ChangesRequested, "CHANGES_REQUESTED" },
    { PullRequest::ReviewState::ReviewRequired, "REVIEW_REQUIRED" },
};

constexpr json::EnumName<ItemDetail::CheckState> checkStates[] = {
    { ItemDetail::CheckState::Success, "SUCCESS" },
    { ItemDetail::CheckState::Failure, "FAILURE" },
    { ItemDetail::CheckState::Error, "ERROR" },
    { ItemDetail::CheckState::Pending, "PENDING" },
    { ItemDetail::CheckState::Expected, "EXPECTED" },
};

// Walks the table and returns the first exact match; `N` is deduced from the array, so rows can be
// added without touching this.
template<typename E, std::size_t N>
std::optional<E> fromText(QStringView text, const json::EnumName<E> (&names)[N])
{
    for (const json::EnumName<E> &entry : names) {
        // The view is built with its length, as a std::string_view need not end in a null
        // character.
        if (text == QLatin1StringView(entry.name.data(), qsizetype(entry.name.size())))
            return entry.value;
    }
    return std::nullopt;
}

template<typename E, std::size_t N> QString toText(E value, const json::EnumName<E> (&names)[N])
{
    const std::string_view name = json::enumName(value, names);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

// --- Person ---------------------------------------------------------------------------------

Person toPerson(const Viewer &viewer)
{
    // Filled by position, so this relies on the order in which Person declares its fields.
    return Person { viewer.login, viewer.name, viewer.avatarUrl };
}

Viewer toViewer(const Person &person)
{
    return Viewer { person.login, person.name, person.avatarUrl };
}

// --- Organisation ---------------------------------------------------------------------------

QString Organisation::displayName() const
{
    return name && !name->isEmpty() ? *name : login;
}

// --- ItemDetail -----------------------------------------------------------------------------

QString checkStateText(ItemDetail::CheckState state)
{
    return toText(state, checkStates);
}

std::optional<ItemDetail::CheckState> checkStateFromText(QStringView text)
{
    return fromText(text, checkStates);
}

// The argument's value is not used; its type alone picks the overload.
std::span<const json::EnumName<ItemDetail::CheckState>> enumNames(ItemDetail::CheckState)
{
    return checkStates;
}

// --- PullRequest ----------------------------------------------------------------------------

QString reviewStateText(PullRequest::ReviewState state)
{
    return toText(state, reviewStates);
}

std::optional<PullRequest::ReviewState> reviewStateFromText(QStringView text)
{
    return fromText(text, reviewStates);
}

std::span<const json::EnumName<PullRequest::ReviewState>> enumNames(PullRequest::ReviewState)
{
    return reviewStates;
}

QSet<QString> PullRequest::ownerLogins() const
{
    // A set, so an author who is also an assignee appears once.
    QSet<QString> logins;
    for (const Person &assignee : assignees)
        logins.insert(assignee.login);
    if (author)
        logins.insert(author->login);
    return logins;
}

// The order of the tests is the rule. A pull request with `mergedAt` set is Merged whatever its
// state text says, and an approved one that is still a draft reads as Draft, because the review
// decision is looked at last.
PullRequest::Status PullRequest::status() const noexcept
{
    if (mergedAt)
        return Status::Merged;
    if (state == QLatin1String("CLOSED"))
        return Status::Closed;
    if (isDraft)
        return Status::Draft;
    // The absent decision is tested first, so the dereferences here and below are reached only
    // when there is one.
    if (!reviewDecision || *reviewDecision == ReviewState::ReviewRequired)
        return Status::InReview;
    if (*reviewDecision == ReviewState::ChangesRequested)
        return Status::ChangesRequested;
    return Status::Approved;
}

QString PullRequest::statusLabel() const
{
    // There is no default case: a Status added later needs its own line here and in
    // statusColorRole(), as running past the switch is undefined behaviour.
    switch (status()) {
    case Status::Merged: return QStringLiteral("Merged");
    case Status::Closed: return QStringLiteral("Closed");
    case Status::Draft: return QStringLiteral("Draft");
    case Status::InReview: return QStringLiteral("In review");
    case Status::ChangesRequested: return QStringLiteral("Changes requested");
    case Status::Approved: return QStringLiteral("Approved");
    }
    Q_UNREACHABLE();
}

ThemeColor PullRequest::statusColorRole() const noexcept
{
    switch (status()) {
    case Status::Merged: return ThemeColor::Purple;
    case Status::Closed: return ThemeColor::Red;
    case Status::Draft: return ThemeColor::Gray;
    case Status::InReview: return ThemeColor::Blue;
    case Status::ChangesRequested: return ThemeColor::Orange;
    case Status::Approved: return ThemeColor::Green;
    }
    Q_UNREACHABLE();
}

QColor PullRequest::statusColor() const
{
    // Looked up on each call and not stored, so the record holds no colour that depends on the
    // appearance.
    return theme::color(statusColorRole());
}
