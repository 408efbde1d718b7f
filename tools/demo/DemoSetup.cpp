// Adds a harness repository to an organisation's settings, as the Harness settings section does
// when the user types it in, so that a demo starts with sessions ready to run. Run it while Dovrin
// is not running on the same data folder; it reads the same environment (DOVRIN_DATA_DIR,
// DOVRIN_CONFIG_DIR) as the application.
//
// Usage: dovrin-demo-setup harness <org> <owner/name>
//        dovrin-demo-setup session <org> <owner/name> <issue id> <number> <title> <issue url> <pr url>
//        dovrin-demo-setup people <org> <login> <login> <login> <login>
//        dovrin-demo-setup review <org> <harness owner/name> <pr id> <owner/name> <number> <title> <pr url> <path>
// The second makes a session on this computer for the issue, with the pull request it reported,
// its brief and its tab open, started four days ago, unless the issue has one; it prints the
// session's working folder. The third
// gives the organisation a bank-holiday region and four people dates, as the absence sheet and the
// person dates sheet would: the first is on holiday on the last working day and works in New York,
// the second had a sick morning two days ago, the third started ten days ago, the fourth works in
// Kolkata. The fourth makes the pull request's reviewer session in the harness, as "Review with
// Claude" does, with the stand-in reviewer's findings on `path` (one dismissed), an own comment and
// the review posted as a comment, unless it has one.

#include "app/FeatureSlices.h"
#include "harness/HarnessConfig.h"
#include "dates/DatesSettings.h"
#include "dates/PeopleDatesStore.h"
#include "dates/WorkingDays.h"
#include "fieldviews/FieldViewSettings.h"
#include "harness/HarnessSettings.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "reviews/ReviewStart.h"
#include "sessions/SessionBrief.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"
#include "storage/UserDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QUuid>

#include <cstdio>

namespace {

// The brief a session's start script copies into its worktree, as starting it would have written
// it (from the issue's reference alone), unless it has one.
void writeBrief(const CodeSession &session)
{
    const QString folder = SessionStore::sessionFolder(session.id);
    QFile brief(folder + QStringLiteral("/brief.md"));
    if (brief.exists() || !QDir().mkpath(folder) || !brief.open(QIODevice::WriteOnly))
        return;
    brief.write(sessionBrief(session, {}).toUtf8());
}

int demoSession(const QStringList &arguments)
{
    IssueReference issue;
    issue.org = arguments.at(1);
    issue.repo = arguments.at(2);
    issue.id = arguments.at(3);
    issue.number = arguments.at(4).toLongLong();
    issue.title = arguments.at(5);
    issue.url = QUrl(arguments.at(6));
    const QUrl pullRequest(arguments.at(7));
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    if (const std::optional<CodeSession> existing = store.issueSession(issue.id)) {
        writeBrief(*existing);
        std::printf("%s\n", qPrintable(sessionpaths::expandHome(sessionpaths::folderPath(*existing, preferences))));
        return 0;
    }
    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue = issue;
    session.repo = issue.repo;
    session.branch = sessionpaths::sessionBranchName(issue);
    // Started four days ago and quiet since, so its panel offers to finish it (with its worktree).
    session.createdAt = QDateTime::currentDateTimeUtc().addDays(-4);
    session.pullRequests = {pullRequest};
    store.addSession(session);
    store.openTab(session.id);
    writeBrief(session);
    std::printf("%s\n", qPrintable(sessionpaths::expandHome(sessionpaths::folderPath(session, preferences))));
    return 0;
}

int demoReview(const QStringList &arguments)
{
    const PullRequestReference pull{arguments.at(1), arguments.at(3), arguments.at(5).toLongLong(), arguments.at(6), arguments.at(4),
                                    QUrl(arguments.at(7))};
    const QString path = arguments.at(8);
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    if (store.reviewSession(pull.id))
        return 0;
    HarnessConfig harness;
    harness.repo = arguments.at(2);
    const CodeSession session
        = reviews::startReview(store, pull, harness, sessionpaths::harnessPath(pull.org, harness.repo, preferences));
    using Finding = SessionTranscript::Finding;
    const Finding major{path, 2, QStringLiteral("This drops the error: return it, so the caller can tell a failed read."),
                        QStringLiteral("major"), QStringLiteral("  if (!read) return error;")};
    const Finding nit{path, 1, QStringLiteral("The name says less than it could."), QStringLiteral("nit"), std::nullopt};
    const Finding general{QStringLiteral("README.md"), std::nullopt, QStringLiteral("Say in the README how to turn this on."),
                          QStringLiteral("minor"), std::nullopt};
    store.updateSession(session.id, [&](CodeSession &changed) {
        changed.reviewResult = SessionTranscript::ReviewResult{QStringLiteral("A tidy change with **one real problem**."),
                                                               QStringLiteral("comment"), {major, nit, general}};
    });
    ReviewDraft draft;
    draft.decisions.insert(nit.decisionKey(), ReviewDraft::Decision::dismissed());
    draft.comments.append({QUuid::createUuid(), path, 1, false, QStringLiteral("Could this be shared with the other reader?")});
    draft.posted = QUrl(pull.url.toString() + QStringLiteral("#pullrequestreview-1"));
    draft.postedAt = QDateTime::currentDateTimeUtc().addSecs(-600);
    draft.postedEvent = QStringLiteral("COMMENT");
    store.setReviewDraft(session.id, draft);
    return 0;
}

int demoPeople(const QStringList &arguments, OrgConfigStore &configs, UserDatabase &database)
{
    const QString org = arguments.at(1);
    datessettings::updateWorkWeek(configs, org, [](WorkWeek &week) { week.holidays = BankHolidayRegion{QStringLiteral("GB"), QStringLiteral("GB-ENG")}; });
    PeopleDatesStore dates(database);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime today(QDate::currentDate(), QTime(0, 0), zone);
    const QDateTime lastWorkingDay = dates::previousWorkingDay(today, WorkWeek::defaultWeek(), zone);
    const auto absence = [](Absence::Kind kind, const QDateTime &day, std::optional<Absence::HalfDay> half) {
        Absence a;
        a.id = QUuid::createUuid();
        a.kind = kind;
        a.start = day;
        a.end = day;
        a.half = half;
        return a;
    };
    dates.update(org, arguments.at(2), [&](PersonDates &d) {
        if (d.absences.isEmpty())
            d.absences.append(absence(Absence::Kind::Holiday, lastWorkingDay, std::nullopt));
        d.timeZone = QStringLiteral("America/New_York");
    });
    dates.update(org, arguments.at(3), [&](PersonDates &d) {
        if (d.absences.isEmpty())
            d.absences.append(absence(Absence::Kind::Sick, today.addDays(-2), Absence::HalfDay::Morning));
    });
    dates.update(org, arguments.at(4), [&](PersonDates &d) { d.startDate = today.addDays(-10); });
    dates.update(org, arguments.at(5), [&](PersonDates &d) { d.timeZone = QStringLiteral("Asia/Kolkata"); });
    if (database.hasUnsavedChanges()) {
        std::fprintf(stderr, "Could not save the demo's people dates. %s\n", qPrintable(database.lastSaveError()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The same names as the application's, so that its preferences and data folders are found.
    QCoreApplication::setOrganizationName(Preferences::organisationName);
    QCoreApplication::setApplicationName(Preferences::applicationName);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 8 && arguments.at(0) == QLatin1String("session"))
        return demoSession(arguments);
    if (arguments.size() == 9 && arguments.at(0) == QLatin1String("review"))
        return demoReview(arguments);
    const bool people = arguments.size() == 6 && arguments.at(0) == QLatin1String("people");
    if (!people && (arguments.size() != 3 || arguments.at(0) != QLatin1String("harness"))) {
        std::fputs("Usage: dovrin-demo-setup harness <org> <owner/name>\n"
                   "       dovrin-demo-setup people <org> <login> <login> <login> <login>\n", stderr);
        return 2;
    }
    const QString org = arguments.at(1);
    const QString repo = people ? QString() : arguments.at(2);

    Preferences preferences;
    UserDatabase database(preferences);
    OrgConfigStore configs(database, preferences);
    // Every slice the application registers, so that the record is read and written back whole.
    configs.addSlices(features::registerSlices);
    if (configs.isUnreadable(org)) {
        std::fprintf(stderr, "%s\n", qPrintable(configs.readFailure(org)));
        return 1;
    }
    if (people)
        return demoPeople(arguments, configs, database);
    if (configs.config(org).get<HarnessSettings>().harnessForRepo(repo))
        return 0; // set up by an earlier run, or by the user
    harnesssettings::addHarness(configs, org, repo);
    if (!configs.config(org).get<HarnessSettings>().harnessForRepo(repo) || database.hasUnsavedChanges()) {
        std::fprintf(stderr, "Could not add %s to %s's harnesses. %s\n", qPrintable(repo), qPrintable(org),
                     qPrintable(database.lastSaveError()));
        return 1;
    }
    return 0;
}
