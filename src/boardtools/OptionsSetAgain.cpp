#include "boardtools/OptionsSetAgain.h"

#include "boards/BoardWrites.h"
#include "boards/ProjectItems.h"
#include "boards/ProjectStore.h"
#include "foundation/Async.h"
#include "foundation/Errors.h"
#include "foundation/Files.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "issues/IssueStore.h"

#include <QFile>
#include <QPointer>

namespace {

void writeJobs(const QList<SetAgainJob> &jobs)
{
    const QString path = setagain::journalPath();
    if (jobs.isEmpty()) {
        QFile::remove(path);
        return;
    }
    files::makeFolder(path.left(path.lastIndexOf(u'/')));
    files::writeAtomically(path, json::encode(jobs));
}

QString itemsText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 item") : QString::number(count) + QStringLiteral(" items");
}

} // namespace

QString boardfields::errorText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

QString setagain::journalPath()
{
    return files::dataFolder() + QStringLiteral("/dev.orvik.dovrin/Options to set again.json");
}

QList<SetAgainJob> setagain::waiting()
{
    const std::optional<QByteArray> bytes = files::readIfPresent(journalPath(), json::roomForParse);
    if (!bytes)
        return {};
    try {
        return json::decode<QList<SetAgainJob>>(*bytes);
    } catch (const json::DecodeError &error) {
        qCWarning(lcApp).noquote() << "the options to set again cannot be read:" << error.message();
        return {};
    }
}

void setagain::keep(const SetAgainJob &job)
{
    QList<SetAgainJob> jobs = waiting();
    jobs.removeIf([&job](const SetAgainJob &kept) { return kept.id == job.id; });
    if (!job.items.isEmpty())
        jobs.append(job);
    writeJobs(jobs);
}

void setagain::forget(const QString &id)
{
    QList<SetAgainJob> jobs = waiting();
    if (jobs.removeIf([&id](const SetAgainJob &kept) { return kept.id == id; }) > 0)
        writeJobs(jobs);
}

QCoro::Task<setagain::Outcome> setagain::setValuesAgain(ProjectStore &projects, GitHubAPI api, SetAgainJob job)
{
    Outcome outcome;
    const BoardCache *cache = projects.cache(job.org, job.number);
    const BoardField *written = nullptr;
    if (cache)
        for (const BoardField &candidate : cache->board.boardFields)
            if (candidate.id == job.fieldId)
                written = &candidate;
    if (!cache || !written) {
        outcome.notTried = true;
        outcome.failed = int(job.items.size());
        outcome.first = QStringLiteral("The board could not be read again.");
        co_return outcome;
    }
    ProjectField target;
    target.id = written->id;
    target.name = written->name;
    target.kind = ProjectField::Kind::SingleSelect;
    QHash<QString, std::pair<QString, qint64>> optionIds;
    for (qsizetype i = 0; i < written->options.size(); ++i) {
        const BoardOption &option = written->options.at(i);
        target.options.append(ProjectFieldOption{option.id, option.name, std::nullopt});
        if (!optionIds.contains(option.name))
            optionIds.insert(option.name, {option.id, i});
    }
    const QString boardId = cache->board.id;
    const QString fieldName = written->name;
    const auto failOne = [&outcome](const SetAgainItem &item, const QString &sentence) {
        ++outcome.failed;
        if (outcome.first.isEmpty())
            outcome.first = sentence;
        if (item.issueId)
            outcome.clearedIssues.append(*item.issueId);
    };
    while (!job.items.isEmpty()) {
        const SetAgainItem item = job.items.constFirst();
        const auto option = optionIds.constFind(item.name);
        if (option == optionIds.constEnd()) {
            failOne(item, QStringLiteral("The board has no option named ") + item.name + u'.');
            projects.recordFieldWrite(job.org, job.number, item.itemId, fieldName, std::nullopt);
        } else {
            try {
                auto setting = boardwrites::setFieldValue(api, boardId, item.itemId, target,
                                                          ProjectFieldValue::option(option->first));
                co_await std::move(setting);
                projects.recordFieldWrite(job.org, job.number, item.itemId, fieldName,
                                          IssueFieldValue::option(item.name, option->second));
            } catch (const std::exception &error) {
                failOne(item, boardfields::errorText(error));
                projects.recordFieldWrite(job.org, job.number, item.itemId, fieldName, std::nullopt);
            }
        }
        // What is left goes on disk after every row: a stop now costs at most the row under way.
        job.items.removeFirst();
        try {
            keep(job);
        } catch (const FileError &error) {
            qCWarning(lcApp).noquote() << "cannot keep the options left to set again:" << error.message();
        }
    }
    co_return outcome;
}

OptionsSetAgainResume::OptionsSetAgainResume(ProjectStore &projects, IssueStore &issues, AuthStore &auth, QObject *parent)
    : QObject(parent)
    , m_projects(projects)
    , m_issues(issues)
    , m_auth(auth)
{
}

void OptionsSetAgainResume::start()
{
    if (m_running)
        return;
    QList<SetAgainJob> jobs = setagain::waiting();
    if (jobs.isEmpty())
        return;
    async::detach(finish(std::move(jobs)), lcApp(), QStringLiteral("setting options again after a stop"));
}

void OptionsSetAgainResume::say(std::optional<QString> message, bool canRetry)
{
    if (m_message == message && m_canRetry == canRetry)
        return;
    m_message = std::move(message);
    m_canRetry = canRetry;
    Q_EMIT changed();
}

QCoro::Task<> OptionsSetAgainResume::finish(QList<SetAgainJob> jobs)
{
    m_running = true;
    const QPointer<OptionsSetAgainResume> self(this);
    QStringList said;
    bool left = false;
    for (const SetAgainJob &job : jobs) {
        const QString opening = QStringLiteral("Dovrin was stopped while it set the options of ") + job.fieldName
                                + QStringLiteral(" on ") + job.boardTitle + QStringLiteral(" again: ");
        const std::optional<GitHubAPI> api = m_auth.api();
        if (!api) {
            said.append(opening + itemsText(job.items.size()) + QStringLiteral(" are still without their option. Sign in, "
                                                                              "then Retry."));
            left = true;
            continue;
        }
        say(opening + QStringLiteral("setting it again on the ") + itemsText(job.items.size())
                + QStringLiteral(" left…"),
            false);
        auto loading = m_projects.loadBoard(job.org, job.number, true);
        co_await std::move(loading);
        if (!self)
            co_return;
        auto again = setagain::setValuesAgain(m_projects, *api, job);
        const setagain::Outcome outcome = co_await std::move(again);
        if (!self)
            co_return;
        if (outcome.notTried) {
            said.append(opening + itemsText(job.items.size())
                        + QStringLiteral(" are still without their option: the board could not be read. Retry when it "
                                         "can be."));
            left = true;
            continue;
        }
        for (const QString &issueId : outcome.clearedIssues)
            m_issues.setFieldValue(job.org, issueId, job.number, job.boardTitle, job.fieldName, std::nullopt);
        if (outcome.failed == 0)
            said.append(opening + QStringLiteral("it is set again on the ") + itemsText(job.items.size())
                        + QStringLiteral(" that were left."));
        else
            said.append(opening + QString::number(outcome.failed) + QStringLiteral(" of the ") + itemsText(job.items.size())
                        + QStringLiteral(" that were left did not get their option again: ") + outcome.first);
    }
    m_running = false;
    say(said.join(u' '), left);
}
