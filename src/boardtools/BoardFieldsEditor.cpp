/*
 * Holds the editing state for one board's fields and carries a reviewed draft to GitHub. The draft
 * is a copy that is compared with the field in the project store's cache, looked up anew by id on
 * each use. A review of changed options also reads the board's items in the background to count
 * those that must be set again. The write sends the change, corrects the cached issues, reloads
 * the board and then puts cleared option values back. Both coroutines work on copies and a guarded
 * pointer, because the cache can change and the editor can be destroyed while they are suspended.
 */
#include "boardtools/BoardFieldsEditor.h"

#include "boardtools/OptionsSetAgain.h"

#include "boards/BoardQueries.h"
#include "boards/BoardWrites.h"
#include "boards/ProjectItems.h"
#include "boards/ProjectStore.h"
#include "foundation/Errors.h"
#include "foundation/Files.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "issues/IssueStore.h"

#include <QUuid>

namespace {

// Spaces and tabs only: line breaks stay in a name.
QString trimmedSpacesAndTabs(const QString &text)
{
    // A text of blanks alone moves `from` up to `to`, the second loop then does nothing, and the
    // result is empty.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text.at(from) == u' ' || text.at(from) == u'\t'))
        ++from;
    while (to > from && (text.at(to - 1) == u' ' || text.at(to - 1) == u'\t'))
        --to;
    return text.mid(from, to - from);
}

} // namespace

QList<std::pair<QString, QString>> boardfields::itemsToSetAgain(const QList<BoardItem> &items, const BoardField &field,
                                                                const FieldDraft &draft)
{
    QHash<QString, QString> keptNames;
    for (const FieldDraft::Option &option : draft.options)
        if (option.id)
            for (const BoardOption &was : field.options)
                if (was.id == *option.id && !keptNames.contains(was.name))
                    keptNames.insert(was.name, trimmedSpacesAndTabs(option.name));
    QList<std::pair<QString, QString>> again;
    for (const BoardItem &item : items) {
        // Looked up under the field's name on the board, not the draft's: the items are read
        // before a rename is sent.
        const IssueFieldValue *value = item.values.get(field.name);
        const auto *option = value ? value->asOption() : nullptr;
        if (option && keptNames.contains(option->name))
            again.append({item.id, keptNames.value(option->name)});
    }
    return again;
}

using boardfields::errorText;

BoardFieldsEditor::BoardFieldsEditor(ProjectStore &projects, IssueStore &issues, AuthStore &auth, QString org, qint64 number,
                                     QObject *parent)
    : QObject(parent)
    , m_projects(projects)
    , m_issues(issues)
    , m_auth(auth)
    , m_org(std::move(org))
    , m_number(number)
{
    connect(&m_projects, &ProjectStore::cacheChanged, this, &BoardFieldsEditor::changed);
    // History signals arrive for every organisation by login, so they are narrowed to this one,
    // while the project store's signal is forwarded unfiltered.
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login == m_org)
            Q_EMIT changed();
    });
}

BoardFieldsEditor::~BoardFieldsEditor()
{
    // Stops only the background count. A running write does not use this token and continues
    // without the editor.
    m_counting.cancel();
}

// The pointer leads into the store's cache, so it must not be held across a co_await; write()
// copies the board before its first suspension.
const Board *BoardFieldsEditor::board() const
{
    const BoardCache *cache = m_projects.cache(m_org, m_number);
    return cache ? &cache->board : nullptr;
}

// No id and an id that has left the board both give null, so callers cannot tell a new field from
// a vanished one by this result alone.
const BoardField *BoardFieldsEditor::field(const std::optional<QString> &id) const
{
    const Board *shown = board();
    if (!shown || !id)
        return nullptr;
    for (const BoardField &candidate : shown->boardFields)
        if (candidate.id == *id)
            return &candidate;
    return nullptr;
}

void BoardFieldsEditor::start()
{
    async::detach(m_projects.loadBoard(m_org, m_number, true), lcApp(), QStringLiteral("the board fields editor's load"));
}

// After newField() the selection is none, so selecting none again keeps the new draft, while
// selecting the field that was open before counts as a change.
void BoardFieldsEditor::select(const std::optional<QString> &id)
{
    // Only a change of selection starts a fresh draft: choosing the row that is already chosen
    // keeps the edits made to it.
    if (id == m_selected)
        return;
    m_selected = id;
    m_stage = Stage{};
    const BoardField *found = field(id);
    m_draft = found ? std::optional(FieldDraft::fromField(*found)) : std::nullopt;
    Q_EMIT changed();
}

void BoardFieldsEditor::newField(const QString &dataType)
{
    m_selected.reset();
    m_stage = Stage{};
    m_draft = FieldDraft::newField(dataType);
    Q_EMIT changed();
}

void BoardFieldsEditor::setDraft(FieldDraft draft)
{
    m_draft = std::move(draft);
    Q_EMIT changed();
}

void BoardFieldsEditor::revert()
{
    if (!m_draft)
        return;
    // The field is read from the cache as it is now, so a revert also picks up what a reload
    // brought since the draft was made. A draft whose field is not on the board is dropped
    // altogether.
    const BoardField *found = field(m_draft->fieldID);
    m_draft = found ? std::optional(FieldDraft::fromField(*found)) : std::nullopt;
    Q_EMIT changed();
}

bool BoardFieldsEditor::hasChanges() const
{
    if (!m_draft)
        return false;
    const BoardField *found = field(m_draft->fieldID);
    // With no field to compare with, the draft as a whole is the change, even if nothing has been
    // typed yet.
    if (!found)
        return true;
    // Only whether the list is empty matters here, so no usage counts are gathered.
    return !m_draft->changes(found, {}).isEmpty();
}

std::optional<QString> BoardFieldsEditor::shownProblem() const
{
    // An untouched draft shows no problem, even one that problem() would object to.
    if (m_stage.kind != Stage::Kind::Editing || !m_draft || !hasChanges())
        return std::nullopt;
    return m_draft->problem();
}

bool BoardFieldsEditor::canReview() const
{
    if (!hasChanges())
        return false;
    return !(m_draft && m_draft->problem());
}

void BoardFieldsEditor::review(bool deleting)
{
    // The new number makes an earlier count that is still running stale, even if it finishes
    // before its cancellation takes effect.
    ++m_review;
    m_counting.cancel();
    // A fresh token is needed, since the old one has just been cancelled and would end the new
    // reading too.
    m_counting = CancellationToken();
    // The old count and error are cleared before setStage() emits changed(), so the new review is
    // never drawn with the last one's result.
    m_setAgainCount.reset();
    m_countError.clear();
    setStage(Stage{Stage::Kind::Reviewing, deleting, {}});
    if (!deleting && sendsOptions())
        async::detach(countItemsToSetAgain(m_review), lcApp(), QStringLiteral("counting the items an options write sets again"));
}

// Must stay the same test as the one in write(), or the review would announce a different write
// from the one sent. Comparing the inputs means that spaces added at the end of an option's name
// do not count as a change.
bool BoardFieldsEditor::sendsOptions() const
{
    const BoardField *found = m_draft ? field(m_draft->fieldID) : nullptr;
    return found && boardfields::isSelectType(m_draft->dataType) && inputs(*m_draft) != inputs(*found);
}

QCoro::Task<> BoardFieldsEditor::countItemsToSetAgain(quint64 review)
{
    const std::optional<GitHubAPI> api = m_auth.api();
    const BoardField *found = m_draft ? field(m_draft->fieldID) : nullptr;
    if (!api || !found)
        co_return;
    // Field and draft are copied because a reload or an edit during the reading could replace the
    // originals.
    const BoardField boardField = *found;
    const FieldDraft draft = *m_draft;
    const QPointer<BoardFieldsEditor> self(this);
    // The same reading and the same choice of items as the write's, so that the number is its own.
    std::optional<qsizetype> count;
    QString failure;
    try {
        // Members are read here, before the suspension; afterwards the editor is reached only
        // through `self`.
        auto reading = boardqueries::fetchBoardItems(*api, m_org, OwnerKind::Organisation, m_number, QString(), {},
                                                     RequestContext(m_counting));
        const BoardItems items = co_await std::move(reading);
        count = boardfields::itemsToSetAgain(items.items, boardField, draft).size();
    } catch (const CancelledError &) {
        // A cancelled reading reports nothing: either a newer review has taken over or the editor
        // is going away.
        co_return;
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // If review 3 began while review 2 was being read, m_review is 3 and the result for 2 is
    // dropped.
    if (!self || self->m_review != review)
        co_return;
    // One of the two is set and the other left empty, which is how reviewSubtitle() tells a count
    // from a failure.
    self->m_setAgainCount = count;
    self->m_countError = failure;
    Q_EMIT self->changed();
}

void BoardFieldsEditor::back()
{
    setStage(Stage{});
}

void BoardFieldsEditor::backToEditing()
{
    setStage(Stage{});
}

void BoardFieldsEditor::setStage(Stage stage)
{
    m_stage = std::move(stage);
    Q_EMIT changed();
}

QHash<QString, int> BoardFieldsEditor::usageCounts() const
{
    QString name;
    if (m_draft) {
        const BoardField *found = field(m_draft->fieldID);
        // Cached issues file their values under the board's name for the field, so while "Status"
        // is being renamed to "Stage" the counts are still looked up under "Status".
        name = found ? found->name : m_draft->name;
    }
    return boardfields::optionUsageCounts(m_issues.history(m_org), m_number, name);
}

QString BoardFieldsEditor::reviewTitle() const
{
    const Board *shown = board();
    const QString title = shown ? shown->title : QStringLiteral("the board");
    return m_stage.deleting ? QStringLiteral("Delete this field on ") + title + u'?'
                            : QStringLiteral("Write these changes to ") + title + u'?';
}

QString BoardFieldsEditor::reviewSubtitle() const
{
    if (m_stage.deleting)
        return QStringLiteral("Its values go too, on every item. This can't be undone from Dovrin.");
    if (!sendsOptions())
        return {};
    // GitHub's options update makes every option anew, so the items holding a kept option (pull
    // requests and drafts too) are set again afterwards: counted on the board as the write reads it.
    const QString opening = QStringLiteral("Options keep their issues through a rename, recolour or reorder: GitHub gives "
                                           "them new identities, and Dovrin sets them again ");
    // A finished count comes first, then a failure; with neither, the reading is taken to be under
    // way. A count of 1 reads "on 1 item afterwards.", a count of 3 "on 3 items afterwards."
    if (m_setAgainCount)
        return opening + QStringLiteral("on ")
               + (*m_setAgainCount == 1 ? QStringLiteral("1 item") : QString::number(*m_setAgainCount) + QStringLiteral(" items"))
               + QStringLiteral(" afterwards.");
    if (!m_countError.isEmpty())
        return opening + QStringLiteral("afterwards on the items holding them, which could not be counted: ") + m_countError;
    return opening + QStringLiteral("afterwards on the items holding them, being counted on the board now.");
}

QList<FieldDraft::Change> BoardFieldsEditor::reviewLines() const
{
    if (m_stage.deleting) {
        const BoardField *found = m_draft ? field(m_draft->fieldID) : nullptr;
        int total = 0;
        const QHash<QString, int> counts = usageCounts();
        for (const int n : counts)
            total += n;
        QString text = QStringLiteral("Delete ") + (found ? found->name : QStringLiteral("the field"));
        if (total > 0)
            text += QStringLiteral(", clearing it from ") + boardfields::issuesText(total);
        return {{text, true}};
    }
    if (!m_draft)
        return {};
    return m_draft->changes(field(m_draft->fieldID), usageCounts());
}

// The id travels with the option, so a renamed option is still recognised as the same one, and an
// option added in the draft goes without an id.
QList<FieldOptionInput> BoardFieldsEditor::inputs(const FieldDraft &draft)
{
    QList<FieldOptionInput> out;
    for (const FieldDraft::Option &option : draft.options)
        out.append({option.id, trimmedSpacesAndTabs(option.name), option.color, option.description});
    return out;
}

QList<FieldOptionInput> BoardFieldsEditor::inputs(const BoardField &boardField)
{
    QList<FieldOptionInput> out;
    // A missing colour becomes GRAY and a missing description an empty text, so such an option
    // equals a draft option holding those values and is not taken for a change.
    for (const BoardOption &option : boardField.options)
        out.append({option.id, option.name, option.color.value_or(QStringLiteral("GRAY")), option.description.value_or(QString())});
    return out;
}

QCoro::Task<> BoardFieldsEditor::write(bool deleting)
{
    const std::optional<GitHubAPI> api = m_auth.api();
    if (!api)
        co_return;
    const Board *cached = board();
    if (!cached)
        co_return;
    if (!m_draft)
        co_return;
    // Everything the write needs is copied before the first suspension. From there on the draft
    // may be edited, the cache replaced or the editor destroyed without altering what is sent.
    const FieldDraft draft = *m_draft;
    const Board shownBoard = *cached;
    const BoardField *foundField = field(draft.fieldID);
    const std::optional<BoardField> boardField = foundField ? std::optional(*foundField) : std::nullopt;
    const QString org = m_org;
    const qint64 number = m_number;
    // The stores are used after the editor may have gone, so they must outlive the write.
    ProjectStore &projects = m_projects;
    IssueStore &issues = m_issues;
    // The write runs to its end; the editor may be gone by then and is touched only while it is there.
    const QPointer<BoardFieldsEditor> self(this);
    setStage(Stage{Stage::Kind::Writing, false, {}});

    enum class Done : quint8 { Deleted, Updated, Created };
    Done done = Done::Created;
    // Stays empty when the options are unchanged; then no items are read, no list is kept on disk
    // and nothing is set again.
    std::optional<QList<FieldOptionInput>> sentOptions;
    SetAgainJob toSetAgain;
    try {
        if (deleting && boardField) {
            auto deletingField = boardfields::deleteProjectField(*api, boardField->id);
            co_await std::move(deletingField);
            done = Done::Deleted;
        } else if (deleting) {
            // The field went elsewhere after the review was opened: nothing is left to delete.
            throw AppError(QStringLiteral("The field is no longer on the board."));
        } else if (boardField) {
            const std::optional<QString> newName = draft.name != boardField->name ? std::optional(draft.name) : std::nullopt;
            if (boardfields::isSelectType(draft.dataType) && inputs(draft) != inputs(*boardField))
                sentOptions = inputs(draft);
            if (sentOptions) {
                // GitHub makes every option anew and clears the field: note who held a kept option.
                auto reading = boardqueries::fetchBoardItems(*api, org, OwnerKind::Organisation, number, QString());
                const BoardItems items = co_await std::move(reading);
                // itemsToSetAgain() returns only item ids and option names; this map supplies the
                // content id that ties an item to its cached issue.
                QHash<QString, std::optional<QString>> issueOf;
                for (const BoardItem &item : items.items)
                    issueOf.insert(item.id, item.contentID);
                for (const auto &[itemId, name] : boardfields::itemsToSetAgain(items.items, *boardField, draft))
                    toSetAgain.items.append({itemId, issueOf.value(itemId), name});
                // The id names the kept list, and its being non-empty also tells the error path
                // below that there is a list to forget.
                toSetAgain.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                toSetAgain.org = org;
                toSetAgain.number = number;
                toSetAgain.boardTitle = shownBoard.title;
                toSetAgain.fieldId = boardField->id;
                // The name the field will bear once the update is through, since the values are
                // set again after that.
                toSetAgain.fieldName = draft.name;
                // On disk before the update is sent: from then on only this list says which option
                // each item held, and a stop must not cost the board its values.
                try {
                    setagain::keep(toSetAgain);
                } catch (const FileError &error) {
                    throw AppError(QStringLiteral("Nothing was written: the items to set again afterwards could not be "
                                                  "kept on disk first. ")
                                   + error.message());
                }
            }
            auto updating = boardfields::updateProjectField(*api, boardField->id, newName, sentOptions);
            try {
                co_await std::move(updating);
            } catch (...) {
                // GitHub holds the options as they were: nothing is to be set again. A list the
                // disk keeps regardless only sets the same options again at the next start.
                if (!toSetAgain.id.isEmpty()) {
                    // A failure to drop the list is only logged, so that the error passed on is
                    // the one from the update.
                    try {
                        setagain::forget(toSetAgain.id);
                    } catch (const FileError &error) {
                        qCWarning(lcApp).noquote() << "cannot drop the options to set again:" << error.message();
                    }
                }
                // Passes to the outer handler, which shows the failure and returns before any
                // cached issue is touched.
                throw;
            }
            done = Done::Updated;
        } else {
            auto creating = boardfields::createProjectField(*api, shownBoard.id, draft.name, draft.dataType, inputs(draft));
            co_await std::move(creating);
            done = Done::Created;
        }
    } catch (const std::exception &error) {
        // The draft is left alone, so backToEditing() returns to the same edits.
        if (self)
            self->setStage(Stage{Stage::Kind::Failed, false, errorText(error)});
        co_return;
    }

    if (done == Done::Deleted) {
        const QString name = boardField->name;
        issues.updateProjectFieldValues(org, number, [name](IssueFieldValues &values) { values.remove(name); });
        if (self) {
            self->m_draft.reset();
            self->m_selected.reset();
        }
    } else if (done == Done::Updated) {
        QHash<QString, std::pair<QString, qint64>> renames;
        for (qsizetype i = 0; i < draft.options.size(); ++i) {
            const FieldDraft::Option &option = draft.options.at(i);
            if (!option.id)
                continue;
            for (const BoardOption &was : boardField->options)
                if (was.id == *option.id && !renames.contains(was.name))
                    // The name GitHub was sent, and so holds, not the one typed with its spaces.
                    renames.insert(was.name, {trimmedSpacesAndTabs(option.name), i});
        }
        const QString oldName = boardField->name;
        const QString newName = draft.name;
        issues.updateProjectFieldValues(org, number, [&](IssueFieldValues &values) {
            if (!values.contains(oldName))
                return;
            // Taking the value out first covers both a rename and a removal: it returns under the
            // new name only if something of it is kept.
            const IssueFieldValue value = values.take(oldName);
            if (const auto *option = value.asOption()) {
                if (const auto it = renames.constFind(option->name); it != renames.constEnd())
                    values.insert(newName, IssueFieldValue::option(it->first, it->second));
                return;
            }
            if (const auto *several = value.asOptions()) {
                // Of several options the kept ones stay in their order under their new names; if
                // none is kept, the issue loses the value.
                QStringList kept;
                for (const QString &name : several->names)
                    if (const auto it = renames.constFind(name); it != renames.constEnd())
                        kept.append(it->first);
                if (!kept.isEmpty())
                    values.insert(newName, IssueFieldValue::options(kept));
                return;
            }
            // Values that are not options do not depend on the option list and simply move to the
            // new field name.
            values.insert(newName, value);
        });
    }

    // The reload brings in the options' new identities and must be done before the written field
    // is looked up in the cache below.
    auto reloading = projects.loadBoard(org, number, true);
    co_await std::move(reloading);

    QString afterMessage;
    if (!toSetAgain.items.isEmpty()) {
        // This runs whether or not the editor is still there: GitHub cleared the field on every
        // item, and only this puts the values back.
        auto again = setagain::setValuesAgain(projects, *api, toSetAgain);
        const setagain::Outcome outcome = co_await std::move(again);
        // Items that failed do not undo the write. With 2 failures among 5 items the message says
        // "2 of 5 items" and adds the first reason.
        if (outcome.failed > 0) {
            afterMessage = QStringLiteral("The field was written, but ") + QString::number(outcome.failed) + QStringLiteral(" of ")
                           + QString::number(toSetAgain.items.size()) + QStringLiteral(" items did not get their option again: ")
                           + outcome.first;
            qCWarning(lcApp).noquote() << afterMessage;
        }
        // The cached issues follow what GitHub now holds: no value where the option was not set again.
        const QString title = shownBoard.title;
        for (const QString &issueId : outcome.clearedIssues)
            issues.setFieldValue(org, issueId, number, title, draft.name, std::nullopt);
    }
    if (!self)
        co_return;
    // Assigned directly rather than through setStage(), so that changed() is emitted once, when
    // stage, selection and draft agree.
    self->m_stage = afterMessage.isEmpty() ? Stage{} : Stage{Stage::Kind::Failed, false, afterMessage};
    // The field is found by name, because the create call's result carries no id into this code.
    // The draft is built anew from the reloaded field, so that later edits compare against the
    // option ids GitHub now uses. If the name is not found, for instance because the board is not
    // cached, selection and draft end up empty.
    if (done != Done::Deleted) {
        const Board *now = self->board();
        const BoardField *written = nullptr;
        if (now)
            for (const BoardField &candidate : now->boardFields)
                if (candidate.name == draft.name) {
                    written = &candidate;
                    break;
                }
        self->m_selected = written ? std::optional(written->id) : std::nullopt;
        self->m_draft = written ? std::optional(FieldDraft::fromField(*written)) : std::nullopt;
    }
    Q_EMIT self->changed();
}
