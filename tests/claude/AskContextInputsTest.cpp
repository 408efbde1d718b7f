// What the stores hold, turned into the inputs of the context files an ask conversation writes:
// everyone's time off, the harness's documents with their subject issues, and the files they give.
#include "claude/AskContextInputs.h"

#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

::Absence absence(QDateTime start, int days, ::Absence::Kind kind = ::Absence::Kind::Holiday, QString note = {})
{
    ::Absence made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.start = start;
    made.end = start.addDays(days - 1);
    made.note = std::move(note);
    return made;
}

QJsonArray array(const QMap<QString, QByteArray> &files, const QString &name)
{
    return QJsonDocument::fromJson(files.value(name)).array();
}

TEST(AskContextInputs, EveryonesTimeOffIsWrittenWithItsKindAndNoteWhetherBookedOrRequested)
{
    QMap<QString, PersonDates> people;
    ::Absence requested = absence(now.addDays(5), 2, ::Absence::Kind::Holiday, QStringLiteral("Wedding"));
    requested.approval = ::Absence::Approval::Requested;
    people[QStringLiteral("mara")].absences = {requested, absence(now.addDays(-30), 1)};
    people[QStringLiteral("ravi")].absences = {absence(now.addDays(-2), 3, ::Absence::Kind::Sick)};

    const QList<orgcontext::Absence> timeOff = orgcontext::timeOffOf(people);
    ASSERT_EQ(timeOff.size(), 3);
    EXPECT_EQ(timeOff[0].login, u"mara");
    EXPECT_EQ(timeOff[0].note, u"Wedding");
    EXPECT_FALSE(timeOff[0].sick);
    EXPECT_EQ(timeOff[2].login, u"ravi");
    EXPECT_TRUE(timeOff[2].sick);
    EXPECT_EQ(timeOff[2].end, now.addDays(0));

    orgcontext::Inputs inputs;
    inputs.org = QStringLiteral("acme");
    inputs.now = now;
    inputs.timeOff = timeOff;
    const QJsonArray written = array(orgcontext::files(inputs), QStringLiteral("time-off.json"));
    // The absence that ended a month ago is older than the file's week; the others, oldest first.
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0][QStringLiteral("login")].toString(), u"ravi");
    EXPECT_EQ(written[0][QStringLiteral("kind")].toString(), u"Sick");
    EXPECT_EQ(written[1][QStringLiteral("login")].toString(), u"mara");
    EXPECT_EQ(written[1][QStringLiteral("kind")].toString(), u"Holiday");
    EXPECT_EQ(written[1][QStringLiteral("note")].toString(), u"Wedding");
}

TEST(AskContextInputs, HarnessDocumentsCarryTheirWordStatusLabelAndSubjectIssues)
{
    ::HarnessDocument plan;
    plan.path = QStringLiteral("requirements/checkout.md");
    plan.kind = HarnessKind::requirements;
    plan.title = QStringLiteral("Checkout");
    plan.status = QStringLiteral("in-progress");
    plan.summary = QStringLiteral("Pay in one step");
    plan.owner = QStringLiteral("mara");
    plan.domains = QStringList{QStringLiteral("payments")};
    plan.hasFrontMatter = true;
    plan.tasks = 4;
    plan.tasksDone = 1;
    plan.references = {{std::nullopt, 12, true}, {QStringLiteral("acme/web"), 7, true}, {QStringLiteral("acme/web"), 9, false}};
    ::HarnessDocument notes;
    notes.path = QStringLiteral("findings/notes.md");
    notes.kind = HarnessKind::findings;
    notes.title = QStringLiteral("Notes");
    notes.hasFrontMatter = true; // no summary: not written
    HarnessIndex index;
    index.repo = QStringLiteral("acme/harness");
    index.documents = {plan, notes};

    const QList<orgcontext::HarnessDocument> documents = orgcontext::documentsOf(index, QStringLiteral("acme/api"));
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].kind, u"requirement");
    EXPECT_EQ(documents[0].status, std::optional<QString>(QStringLiteral("In progress")));
    EXPECT_EQ(documents[0].issues, (QStringList{QStringLiteral("acme/api#12"), QStringLiteral("acme/web#7")}))
        << "subjects only, a bare number taking the primary repository";
    EXPECT_EQ(documents[1].kind, u"finding");
    EXPECT_EQ(orgcontext::documentsOf(index, std::nullopt)[0].issues.first(), u"#12");

    orgcontext::Inputs inputs;
    inputs.org = QStringLiteral("acme");
    inputs.now = now;
    inputs.harness = documents;
    const QJsonArray written = array(orgcontext::files(inputs), QStringLiteral("harness.json"));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0][QStringLiteral("path")].toString(), u"requirements/checkout.md");
    EXPECT_EQ(written[0][QStringLiteral("tasks")].toInt(), 4);
    EXPECT_EQ(written[0][QStringLiteral("tasksDone")].toInt(), 1);
    EXPECT_EQ(written[0][QStringLiteral("owner")].toString(), u"mara");
}

TEST(AskContextInputs, EachKindHasItsWord)
{
    const QStringList words{QStringLiteral("plan"), QStringLiteral("requirement"), QStringLiteral("finding"),
                            QStringLiteral("skill"), QStringLiteral("prompt")};
    for (size_t i = 0; i < harness::allKinds.size(); ++i)
        EXPECT_EQ(orgcontext::kindWord(harness::allKinds[i]), words[qsizetype(i)]);
}

} // namespace
