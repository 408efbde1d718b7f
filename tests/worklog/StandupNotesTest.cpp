// The stand-up's notes: the lines of each kind of work, the people with nothing recorded, the
// escaping of outside text, the long date of the locale, and the harness path and message.
#include "worklog/StandupNotes.h"

#include "WorkLogSamples.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>

namespace {

// Passed explicitly, so the expected texts don't change with the locale of the machine.
const QLocale us(QLocale::English, QLocale::UnitedStates);

// A name can be absent or present but empty. The tests use both, as each has to fall back to the
// login.
StandupEntry entry(const QString &login, std::optional<QString> name = std::nullopt)
{
    StandupEntry e;
    e.person = {login, std::move(name), std::nullopt};
    return e;
}

// Gives the entry and its pull request the same commits, then sets the three outcome flags
// independently, so a pull request can be both opened and merged on one day.
StandupEntry::PullRequestWork work(qint64 number, int commits, bool opened, bool merged, bool closed)
{
    StandupEntry::PullRequestWork w;
    w.pr = samplePull(number);
    for (int i = 0; i < commits; ++i)
        w.pr.commits.append(sampleCommit(utc(2026, 12, 15, 9), QStringLiteral("pat")));
    w.commits = w.pr.commits;
    w.opened = opened;
    w.merged = merged;
    w.closedUnmerged = closed;
    return w;
}

TEST(StandupNotes, TheLongDateIsTheLocalesBestPattern)
{
    // Both English locales use the same parts, but the order of day and month and the second comma
    // differ. A fixed format string would get one of them wrong.
    EXPECT_EQ(standupnotes::longDate(QDate(2026, 12, 15), us), QStringLiteral("Tuesday, December 15"));
    EXPECT_EQ(standupnotes::longDate(QDate(2026, 12, 15), QLocale(QLocale::English, QLocale::UnitedKingdom)),
              QStringLiteral("Tuesday, 15 December"));
    // The path and the message take no locale: the ISO date keeps a file's name the same whoever
    // writes the notes. The title, meant for reading, does follow the locale.
    EXPECT_EQ(standupnotes::path(QDate(2026, 12, 15)), QStringLiteral("standups/2026-12-15.md"));
    EXPECT_EQ(standupnotes::message(QDate(2026, 12, 15)), QStringLiteral("Dovrin: standup notes, 2026-12-15"));
    EXPECT_EQ(standupnotes::title(QDate(2026, 12, 15), us), QStringLiteral("Standup notes, Tuesday, December 15"));
}

// Each locale's formatter is made once and kept: asked again, in turn with another locale, for
// other days, on another thread, or after it was prepared on a worker, each gives its own text.
TEST(StandupNotes, EachLocaleKeepsItsOwnLongDateWhereverItIsAsked)
{
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const QLocale german(QLocale::German, QLocale::Germany);
    // German is prepared before it is first asked for, while the two English locales are left to
    // be set up by their first use. Both ways in must give the right text.
    standupnotes::prepareLongDate(german);
    // The locales take turns, so a formatter kept for the last locale alone, or kept under the
    // language without the country, would answer "us" with the British order. Repeating a locale
    // with another day shows that the formatter is kept and not the finished text.
    const struct
    {
        QLocale locale;
        QDate day;
        QString text;
    } cases[] = {
        {us, QDate(2026, 12, 15), QStringLiteral("Tuesday, December 15")},
        {gb, QDate(2026, 12, 15), QStringLiteral("Tuesday, 15 December")},
        {us, QDate(2027, 1, 4), QStringLiteral("Monday, January 4")},
        {german, QDate(2026, 12, 15), QStringLiteral("Dienstag, 15. Dezember")},
        {gb, QDate(2027, 3, 1), QStringLiteral("Monday, 1 March")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(standupnotes::longDate(c.day, c.locale), c.text) << qPrintable(c.locale.bcp47Name());
        // result() waits for the worker, so the row captured by reference outlives the call. The
        // same row has just been asked for on this thread, which makes the worker share what is
        // already kept.
        EXPECT_EQ(QtConcurrent::run([&] { return standupnotes::longDate(c.day, c.locale); }).result(), c.text)
            << qPrintable(c.locale.bcp47Name()) << " on a worker";
    }
}

TEST(StandupNotes, ReferencesAndEscaping)
{
    // The last part of the repository's path is used. A name without a slash is taken whole, and a
    // path of slashes alone leaves nothing before the "#".
    const QList<std::tuple<QString, qint64, QString>> references{{QStringLiteral("owner/name"), 12, QStringLiteral("name#12")},
                                                                {QStringLiteral("name"), 3, QStringLiteral("name#3")},
                                                                {QStringLiteral("//"), 3, QStringLiteral("#3")}};
    for (const auto &[repo, number, text] : references)
        EXPECT_EQ(standupnotes::shortReference(repo, number), text);
    // Brackets, parentheses, asterisks and underscores get a backslash, so a title can't form a
    // link or emphasis of its own. The line break becomes a space, as it would otherwise end the
    // list item.
    EXPECT_EQ(standupnotes::escaped(u"Fix [link](http://x) *now* _a_\nb"),
              QStringLiteral("Fix \\[link\\]\\(http://x\\) \\*now\\* \\_a\\_ b"));
}

TEST(StandupNotes, LinesPerKindOfWorkThenWhoIsOff)
{
    Standup standup;
    // The heading's date is read from this instant in the zone given to markdown(). The sample
    // commits at 09:00 lie before it and are still counted: the entries are written as they come,
    // without filtering by time.
    standup.dayStart = utc(2026, 12, 15, 12);
    standup.dayEnd = utc(2026, 12, 16, 12);
    StandupEntry pat = entry(QStringLiteral("pat"), QStringLiteral("Pat [admin]"));
    // One case per rule. Pull request 1 is opened and merged, and gets a single line for the
    // merge. Numbers 2 to 4 vary the commit count: "1 commit", "3 commits" and no count for zero.
    // Number 5 is closed, so its two commits go unmentioned. Number 6 has commits but no flag and
    // reads "Worked on", while 7 has neither and gets no line.
    pat.pullRequests = {work(1, 2, true, true, false), work(2, 1, true, false, false), work(3, 3, true, false, false),
                        work(4, 0, true, false, false), work(5, 2, false, false, true), work(6, 3, false, false, false),
                        work(7, 0, false, false, false)};
    // Both verdicts are on one pull request and give one line, in which the approval wins over the
    // earlier request for changes.
    StandupEntry::ReviewWork approved{samplePull(8), {{utc(2026, 12, 15), QStringLiteral("pat"), QStringLiteral("CHANGES_REQUESTED")},
                                                      {utc(2026, 12, 15), QStringLiteral("pat"), QStringLiteral("APPROVED")}}};
    StandupEntry::ReviewWork asked{samplePull(9), {{utc(2026, 12, 15), QStringLiteral("pat"), QStringLiteral("CHANGES_REQUESTED")}}};
    // A state that is neither an approval nor a request for changes reads as plain "Reviewed".
    StandupEntry::ReviewWork commented{samplePull(10), {{utc(2026, 12, 15), QStringLiteral("pat"), QStringLiteral("DISMISSED")}}};
    pat.reviews = {approved, asked, commented};
    IssueRecord issue;
    issue.number = 20;
    issue.title = QStringLiteral("Crash *on* start");
    issue.repo = QStringLiteral("acme/api");
    issue.url = QUrl(QStringLiteral("https://github.com/acme/api/issues/20"));
    // Two moves on one issue become one line naming the last column, Review. The flag set here
    // adds no line of its own.
    StandupEntry::IssueWork moved{issue, true, false, {{utc(2026, 12, 15), QStringLiteral("Doing"), {}, {}}, {utc(2026, 12, 15), QStringLiteral("Review"), {}, {}}}};
    pat.issues = {moved};
    // Neither ola nor kim has any work, so they share the closing line and get no heading. The
    // empty name gives way to the login "ola".
    standup.entries = {pat, entry(QStringLiteral("ola"), QString()), entry(QStringLiteral("kim"), QStringLiteral("Kim"))};

    const QString pull = QStringLiteral("https://github.com/acme/api/pull/");
    // Text from outside, such as names and titles, is expected in escaped form, while the links
    // stay as they are. The empty string at the end stands for the line break that closes the
    // notes.
    const QStringList expected{
        QStringLiteral("# Standup, Tuesday, December 15"),
        QString(),
        QStringLiteral("## Pat \\[admin\\]"),
        QString(),
        QStringLiteral("- Merged [api#1](") + pull + QStringLiteral("1) Fix retries"),
        QStringLiteral("- Opened [api#2](") + pull + QStringLiteral("2) Fix retries, 1 commit"),
        QStringLiteral("- Opened [api#3](") + pull + QStringLiteral("3) Fix retries, 3 commits"),
        QStringLiteral("- Opened [api#4](") + pull + QStringLiteral("4) Fix retries"),
        QStringLiteral("- Closed [api#5](") + pull + QStringLiteral("5) Fix retries without merging"),
        QStringLiteral("- Worked on [api#6](") + pull + QStringLiteral("6) Fix retries, 3 commits"),
        QStringLiteral("- Approved [api#8](") + pull + QStringLiteral("8) Fix retries"),
        QStringLiteral("- Asked for changes on [api#9](") + pull + QStringLiteral("9) Fix retries"),
        QStringLiteral("- Reviewed [api#10](") + pull + QStringLiteral("10) Fix retries"),
        QStringLiteral("- Moved [api#20](https://github.com/acme/api/issues/20) Crash \\*on\\* start to Review"),
        QString(),
        QStringLiteral("Off, or nothing recorded: ola, Kim"),
        QString()};
    const QStringList lines = standupnotes::markdown(standup, QTimeZone::utc(), us).split(u'\n');
    // Stops the test when the line counts differ, since the loop below indexes both lists by the
    // same number.
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].toStdString(), expected[i].toStdString()) << i;

    // With no entries there is neither a heading for a person nor the closing line about who is
    // off.
    Standup empty;
    empty.dayStart = utc(2026, 12, 15, 12);
    EXPECT_EQ(standupnotes::markdown(empty, QTimeZone::utc(), us), QStringLiteral("# Standup, Tuesday, December 15\n"));
}

} // namespace
