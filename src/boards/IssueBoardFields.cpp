#include "boards/IssueBoardFields.h"

#include "boards/BoardWrites.h"
#include "boards/FieldWrites.h"
#include "issues/IssueStore.h"

#include <QPointer>
#include <QRegularExpression>

#include <cmath>

namespace {

//! A kept edit can only come back where its value still fits the field.
bool fits(const ProjectField &field, const IssueBoardFields::Value &value)
{
    if (!value)
        return true;
    switch (field.kind) {
    case ProjectField::Kind::SingleSelect:
    case ProjectField::Kind::Iteration:
        return value->asOption() && std::any_of(field.options.cbegin(), field.options.cend(),
                                                [&value](const ProjectFieldOption &o) { return o.id == value->asOption()->id; });
    case ProjectField::Kind::Text:
        return value->asText() != nullptr;
    case ProjectField::Kind::Number:
        return value->asNumber() != nullptr;
    case ProjectField::Kind::Date:
        return value->asDate() != nullptr;
    }
    return false;
}

} // namespace

IssueBoardFields::IssueBoardFields(Access access, IssueStore &issues, QString org, QString issueId, QObject *parent)
    : QObject(parent)
    , m_access(std::move(access))
    , m_issues(issues)
    , m_org(std::move(org))
    , m_issueId(std::move(issueId))
{
}

const ProjectItem *IssueBoardFields::item(const QString &itemId) const
{
    for (const ProjectItem &candidate : m_items) {
        if (candidate.id == itemId)
            return &candidate;
    }
    return nullptr;
}

ProjectItem *IssueBoardFields::mutableItem(const QString &itemId)
{
    for (ProjectItem &candidate : m_items) {
        if (candidate.id == itemId)
            return &candidate;
    }
    return nullptr;
}

QList<OrgProject> IssueBoardFields::addable() const
{
    QList<OrgProject> out;
    for (const OrgProject &project : m_projects) {
        if (std::none_of(m_items.cbegin(), m_items.cend(), [&project](const ProjectItem &i) { return i.projectID == project.id; }))
            out.append(project);
    }
    return out;
}

QString IssueBoardFields::addFooter() const
{
    return addable().isEmpty() && !m_projects.isEmpty() ? QStringLiteral("Already on every open board.") : QString();
}

bool IssueBoardFields::needsProjectAccess() const
{
    const std::optional<QSet<QString>> scopes = m_access.grantedScopes ? m_access.grantedScopes() : std::nullopt;
    return scopes && !scopes->contains(QStringLiteral("project"));
}

IssueBoardFields::Value IssueBoardFields::savedValue(const QString &itemId, const QString &fieldId) const
{
    const auto board = m_saved.constFind(itemId);
    if (board == m_saved.cend())
        return std::nullopt;
    return board->value(fieldId);
}

bool IssueBoardFields::isChanged(const QString &itemId, const QString &fieldId) const
{
    const ProjectItem *board = item(itemId);
    if (!board)
        return false;
    for (const ProjectField &field : board->fields) {
        if (field.id == fieldId)
            return field.value != savedValue(itemId, fieldId);
    }
    return false;
}

QList<ProjectField> IssueBoardFields::changedFields(const QString &itemId) const
{
    QList<ProjectField> out;
    if (const ProjectItem *board = item(itemId)) {
        for (const ProjectField &field : board->fields) {
            if (field.value != savedValue(itemId, field.id))
                out.append(field);
        }
    }
    return out;
}

QString IssueBoardFields::unsavedText(const QString &itemId) const
{
    const qsizetype count = changedFields(itemId).size();
    if (count == 0)
        return {};
    return count == 1 ? QStringLiteral("1 unsaved change") : QStringLiteral("%1 unsaved changes").arg(count);
}

void IssueBoardFields::edit(const QString &itemId, const QString &fieldId, const Value &value)
{
    ProjectItem *board = mutableItem(itemId);
    if (!board)
        return;
    for (ProjectField &field : board->fields) {
        if (field.id != fieldId)
            continue;
        if (field.value == value)
            return;
        field.value = value;
        Q_EMIT changed();
        return;
    }
}

void IssueBoardFields::revert(const QString &itemId)
{
    ProjectItem *board = mutableItem(itemId);
    if (!board)
        return;
    bool any = m_saveErrors.remove(itemId) > 0;
    for (ProjectField &field : board->fields) {
        const Value saved = savedValue(itemId, field.id);
        if (field.value != saved) {
            field.value = saved;
            any = true;
        }
    }
    if (any)
        Q_EMIT changed();
}

QString IssueBoardFields::errorText(const std::exception_ptr &failure) const
{
    return boardwrites::errorText(failure, m_access.grantedScopes ? m_access.grantedScopes() : std::nullopt);
}

QCoro::Task<> IssueBoardFields::load()
{
    const std::optional<GitHubAPI> api = m_access.api ? m_access.api() : std::nullopt;
    if (!api)
        co_return;
    auto loading = reload(*api);
    co_await std::move(loading);
}

QCoro::Task<bool> IssueBoardFields::reload(GitHubAPI api)
{
    QPointer<IssueBoardFields> self(this);
    // The owner's boards are read beside the issue's.
    auto boards = boardwrites::fetchOpenBoards(api, m_org, m_access.owner);
    auto reading = projectitems::fetchProjectItems(api, m_issueId);
    std::exception_ptr failure;
    QList<ProjectItem> fetched;
    try {
        fetched = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await std::move(boards);
        } catch (...) {
        }
        if (!self)
            co_return false;
        const QString text = errorText(failure);
        if (text.isEmpty()) // cancelled
            co_return false;
        m_loadError = text;
        m_loaded = true;
        Q_EMIT changed();
        co_return false;
    }
    if (!self)
        co_return false;

    // Edits not saved yet stay, by board and field, wherever they still fit.
    QHash<QString, QHash<QString, Value>> pending;
    for (const ProjectItem &board : std::as_const(m_items)) {
        for (const ProjectField &field : board.fields) {
            if (field.value != savedValue(board.id, field.id))
                pending[board.projectID].insert(field.id, field.value);
        }
    }
    QHash<QString, QHash<QString, Value>> saved;
    for (ProjectItem &board : fetched) {
        QHash<QString, Value> &values = saved[board.id];
        const QHash<QString, Value> edits = pending.value(board.projectID);
        for (ProjectField &field : board.fields) {
            values.insert(field.id, field.value);
            const auto edit = edits.constFind(field.id);
            if (edit != edits.cend() && fits(field, *edit))
                field.value = *edit;
        }
    }
    m_items = std::move(fetched);
    m_saved = std::move(saved);
    Q_EMIT changed();

    std::optional<QList<OrgProject>> projects;
    try {
        projects = co_await std::move(boards);
    } catch (...) {
        // The earlier list stays: the boards the issue is on are what matters here.
    }
    if (!self)
        co_return false;
    if (projects)
        m_projects = std::move(*projects);
    m_loadError.reset();
    m_loaded = true;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<> IssueBoardFields::save(QString itemId)
{
    const std::optional<GitHubAPI> api = m_access.api ? m_access.api() : std::nullopt;
    if (!api)
        co_return;
    const ProjectItem *found = item(itemId);
    if (!found || m_saving.contains(itemId))
        co_return;
    // What is written is the board as it was when Save was pressed.
    const ProjectItem board = *found;
    const QList<ProjectField> changes = changedFields(itemId);
    if (changes.isEmpty())
        co_return;
    m_saving.insert(itemId);
    m_saveErrors.remove(itemId);
    Q_EMIT changed();

    QPointer<IssueBoardFields> self(this);
    for (const ProjectField &field : changes) {
        std::exception_ptr failure;
        try {
            auto writing = boardwrites::setFieldValue(*api, board.projectID, board.id, field, field.value);
            co_await std::move(writing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            m_saveErrors.insert(itemId, QStringLiteral("Couldn't save ") + field.name + QStringLiteral(": ") + errorText(failure));
            break;
        }
        m_saved[itemId].insert(field.id, field.value);
        fieldwrites::recordWrite(m_issues, m_org, m_issueId, board, field, field.value, m_access.boards);
        Q_EMIT changed();
    }
    m_saving.remove(itemId);
    Q_EMIT changed();
}

QCoro::Task<> IssueBoardFields::add(OrgProject board)
{
    const std::optional<GitHubAPI> api = m_access.api ? m_access.api() : std::nullopt;
    if (!api || m_membershipBusy)
        co_return;
    const QString issueId = m_issueId;
    // The cached issue follows what GitHub confirmed, so that the lists of issues on and off
    // boards agree with this sheet without waiting for the next sync.
    IssueStore &issues = m_issues;
    const QString org = m_org;
    auto adding = changeMembership(*api, [api = *api, board, issueId, &issues, org]() -> QCoro::Task<> {
        auto sending = boardwrites::addToBoard(api, board.id, issueId);
        co_await std::move(sending);
        issues.addToProject(org, issueId, board.number, board.title);
    }, QStringLiteral("Couldn't add to ") + board.title);
    co_await std::move(adding);
}

QCoro::Task<> IssueBoardFields::remove(QString itemId)
{
    const std::optional<GitHubAPI> api = m_access.api ? m_access.api() : std::nullopt;
    const ProjectItem *found = item(itemId);
    if (!api || !found || m_membershipBusy)
        co_return;
    const ProjectItem board = *found;
    IssueStore &issues = m_issues;
    const QString org = m_org;
    const QString issueId = m_issueId;
    auto removing = changeMembership(*api, [api = *api, board, &issues, org, issueId]() -> QCoro::Task<> {
        auto sending = boardwrites::removeFromBoard(api, board.projectID, board.id);
        co_await std::move(sending);
        issues.removeFromProject(org, issueId, board.projectNumber);
    }, QStringLiteral("Couldn't remove from ") + board.projectTitle);
    co_await std::move(removing);
}

QCoro::Task<> IssueBoardFields::changeMembership(GitHubAPI api, std::function<QCoro::Task<>()> change, QString failure)
{
    m_membershipBusy = true;
    m_membershipError.reset();
    Q_EMIT changed();
    QPointer<IssueBoardFields> self(this);
    std::exception_ptr failed;
    try {
        auto changing = change();
        co_await std::move(changing);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!self)
        co_return;
    if (failed) {
        m_membershipError = failure + QStringLiteral(": ") + errorText(failed);
    } else {
        // What GitHub now holds, the new board's values among it.
        auto loading = reload(api);
        co_await std::move(loading);
        if (!self)
            co_return;
    }
    m_membershipBusy = false;
    Q_EMIT changed();
}

namespace numberfield {

QString format(std::optional<double> value)
{
    if (!value)
        return {};
    const double x = *value;
    if (std::isfinite(x) && x == std::round(x) && std::fabs(x) < 1e15)
        return QString::number(qint64(std::round(x)));
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

QString filtered(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (const QChar c : typed) {
        if (c.isNumber() || c == u'.' || c == u'-')
            out.append(c);
    }
    return out;
}

std::optional<double> parse(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace numberfield
