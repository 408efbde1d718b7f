/*
 * Gathers what a triage needs from the stores, opens its sheet and carries out what the user
 * keeps. open() shows rows at once from held data and hands the sheet two callbacks: one runs
 * prepare(), which loads the board and missing descriptions before it builds the final choices and
 * prompt, the other runs apply(). The quick and the prepared choices both come from setupOf(), so
 * they follow the same rules. apply() sends board values through a write sheet and has the
 * categories recorded. The stores are held by reference throughout and must outlive the sheets.
 */
#include "claude/TriageOpener.h"
#include "investments/InvestmentSettings.h"

#include "boards/BulkWriteSheet.h"
#include "boards/FieldWrites.h"
#include "boards/ProjectStore.h"
#include "claude/ClaudeLogging.h"
#include "claude/TriageSheet.h"
#include "details/DetailStore.h"
#include "fieldviews/views/FieldWriteSheet.h"
#include "foundation/AsyncGuard.h"
#include "github/AuthStore.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfigStore.h"

#include <QHash>

namespace triageopener {

Tracking trackingOf(const std::optional<InvestmentConfig> &investments)
{
    if (!investments || !investments->tracking)
        return {};
    switch (investments->tracking->kind) {
    case InvestmentTracking::Kind::Labels:
        return {triage::CategoryTracking::Labels, std::nullopt};
    case InvestmentTracking::Kind::ProjectField:
        return {triage::CategoryTracking::BoardField, investments->tracking->field};
    case InvestmentTracking::Kind::Dovrin:
        break;
    }
    return {};
}

std::optional<qint64> workflowBoardNumber(const OrgConfig &config)
{
    const std::optional<IssueWorkflow> &workflow = config.get<IssueWorkflowSettings>().issueWorkflow;
    if (!workflow || !workflow->projectNumber)
        return std::nullopt;
    return *workflow->projectNumber;
}

QList<triage::BoardField> boardFields(const Board &board)
{
    QList<triage::BoardField> fields;
    fields.reserve(board.boardFields.size());
    // Only the option names are kept, because Choices::isOption() compares a suggestion with them
    // as text.
    for (const BoardField &field : board.boardFields) {
        triage::BoardField offered{field.name, field.dataType, {}};
        for (const BoardOption &option : field.options)
            offered.options.append(option.name);
        fields.append(std::move(offered));
    }
    return fields;
}

Setup setupOf(const OrgConfig &config, const Board *board, QList<IssueRecord> issues,
              const std::function<std::optional<QString>(const QString &issueId)> &body)
{
    const std::optional<InvestmentConfig> &investments = config.get<InvestmentSettings>().investments;
    const Tracking tracking = trackingOf(investments);
    Setup setup;
    triage::Choices &choices = setup.choices;
    // The field that holds the categories is passed so that triageFields() leaves it out. Claude
    // then names a category only as a category, and an issue does not get two values for that
    // field.
    choices.fields = triage::triageFields(board ? boardFields(*board) : QList<triage::BoardField>{},
                                          tracking.kind == triage::CategoryTracking::BoardField ? tracking.field
                                                                                                : std::nullopt);
    // Taken once, so that the prompt, the choices and later recordCategories() all work with the
    // same ids.
    choices.categories = investments ? investments->categories : InvestmentConfig::defaultCategories();
    choices.tracking = tracking.kind;
    choices.trackingField = tracking.field;
    QStringList blocks;
    blocks.reserve(issues.size());
    for (const IssueRecord &issue : issues)
        blocks.append(triage::issueBlock(issue, body ? body(issue.id) : std::nullopt));
    // Moved only after the loop above, which still reads the issues.
    choices.issues = std::move(issues);
    setup.prompt = triage::triagePrompt(choices.fields, choices.categories, blocks);
    return setup;
}

namespace {

// One update for all the choices. An organisation without investment settings triaged with the
// starter categories, whose ids are new at every call: they are stored with the choices so the
// ids recorded name categories the settings hold.
void recordCategories(OrgConfigStore &configs, const QString &org, const QList<InvestmentCategory> &categories,
                      const QList<triage::CategoryChoice> &choices)
{
    if (choices.isEmpty())
        return;
    // Settings that exist by now keep their own categories; only an organisation still without any
    // is given the list the triage used.
    const bool starter = !configs.config(org).get<InvestmentSettings>().investments;
    investments::update(configs, org, [&](InvestmentConfig &investments) {
        if (starter)
            investments.categories = categories;
        for (const triage::CategoryChoice &choice : choices)
            investments.manual.insert(choice.issueId, choice.category);
    });
}

const Board *workflowBoard(const ProjectStore &projects, const QString &org, const OrgConfig &config)
{
    const std::optional<qint64> number = workflowBoardNumber(config);
    if (!number)
        return nullptr;
    // The pointer leads into the store's cache. setupOf() uses it at once and apply() copies the
    // board, so neither holds it across a wait.
    const BoardCache *cache = projects.cache(org, *number);
    return cache ? &cache->board : nullptr;
}

} // namespace

QPointer<BulkWriteSheet> apply(Stores stores, const QString &org, const triage::Choices &sheet,
                               const QList<triage::FieldChange> &changes,
                               const QList<triage::CategoryChoice> &choices, QWidget *parent)
{
    // A copy, since the closure below runs after this call has returned, when the triage sheet's
    // choices may be gone.
    const QList<InvestmentCategory> categories = sheet.categories;
    if (changes.isEmpty()) {
        recordCategories(stores.configs, org, categories, choices);
        return nullptr;
    }
    QHash<QString, IssueRecord> byId;
    for (const IssueRecord &issue : sheet.issues)
        byId.insert(issue.id, issue);
    // Not triage::FieldChange: this one starts with the whole issue record, looked up by its id.
    QList<FieldChange> writes;
    writes.reserve(changes.size());
    // An id missing from sheet.issues would give an empty record; fieldChanges() makes changes for
    // those issues only.
    for (const triage::FieldChange &change : changes)
        writes.append({byId.value(change.issueId), change.field, change.value});
    // The board as it is now; without one the sheet says, row by row, that it cannot write.
    const Board *board = workflowBoard(stores.projects, org, stores.configs.config(org));
    OrgConfigStore *configs = &stores.configs;
    BulkWriteSheet *written = FieldWriteSheet{stores.auth, stores.issues, stores.projects, org, std::move(writes),
                                              board ? std::optional<Board>(*board) : std::nullopt}
                                  .make([configs, org, categories, choices] { recordCategories(*configs, org, categories, choices); },
                                        parent);
    // The returned QPointer turns null by itself once the closed sheet is deleted.
    written->setAttribute(Qt::WA_DeleteOnClose);
    written->show();
    return written;
}

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// copying Stores copies only references.
QCoro::Task<Setup> prepare(Stores stores, QString org, QList<IssueRecord> issues, CancellationToken token)
{
    // The board's structure when it is stale, then each body not held yet, one after another. A
    // failure leaves what was there. The stores outlive the sheet, not a cancelled preparation:
    // nothing is read once the token is cancelled.
    if (const std::optional<qint64> number = workflowBoardNumber(stores.configs.config(org))) {
        auto loading = stores.projects.loadBoard(org, *number, false);
        co_await std::move(loading);
        // loadBoard() is given no token, so the cancellation is tested by hand as soon as it is
        // done.
        token.throwIfCancelled();
    }
    for (const IssueRecord &issue : std::as_const(issues)) {
        if (stores.details.details().contains(issue.id))
            continue;
        auto loading = stores.details.load(issue.id, std::nullopt, false, token);
        co_await std::move(loading);
        token.throwIfCancelled();
    }
    // Read again after the last wait, so that settings and a board changed during the loads count
    // and no reference reaches across a co_await.
    const OrgConfig &config = stores.configs.config(org);
    const DetailStore &details = stores.details;
    Setup setup = setupOf(config, workflowBoard(stores.projects, org, config), std::move(issues),
                          [&details](const QString &id) -> std::optional<QString> {
                              const ItemDetail *detail = details.detail(id);
                              return detail ? std::optional<QString>(detail->body) : std::nullopt;
                          });
    co_return setup;
}

QPointer<TriageSheet> open(Stores stores, claude::ClaudeRunner &runner, const QString &org,
                           const QStringList &issueIds, QWidget *parent)
{
    QList<IssueRecord> issues;
    // Walking issueIds rather than the history keeps the caller's order for the rows and the
    // prompt.
    if (const IssueHistory *history = stores.issues.history(org))
        for (const QString &id : issueIds)
            if (const auto found = history->issues.constFind(id); found != history->issues.cend())
                issues.append(*found);
    if (issues.isEmpty())
        return nullptr;

    // The rows and the footer's note show at once, from what is held; the prepared choices replace
    // them before Claude is asked.
    const OrgConfig &config = stores.configs.config(org);
    // No descriptions are asked for, and the prompt made here is dropped: only the choices are
    // shown.
    triage::Choices shown = setupOf(config, workflowBoard(stores.projects, org, config), issues, nullptr).choices;
    // The write sheet hangs on this widget and not on the triage sheet, which deletes itself when
    // it closes and would take a child with it.
    QPointer<QWidget> host = parent;
    auto *sheet = new TriageSheet(
        runner, std::move(shown),
        [stores, org, issues](CancellationToken token) { return prepare(stores, org, issues, std::move(token)); },
        [stores, org, host](const triage::Choices &offered, const QList<triage::FieldChange> &changes,
                            const QList<triage::CategoryChoice> &choices) {
            apply(stores, org, offered, changes, choices, host);
        },
        parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    return sheet;
}

} // namespace triageopener
