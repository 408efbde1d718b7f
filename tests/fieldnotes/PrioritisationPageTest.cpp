// The Prioritisation page and its capture panel offscreen: the "No board" notice, present mode,
// the figures and lists over a history, the date-field picker, and taking points down.
#include "fieldnotes/views/PrioritisationPage.h"

#include "fieldnotes/FieldNotes.h"
#include "foundation/Async.h"
#include "issues/IssueListFixture.h"
#include "issues/IssueWorkflow.h"
#include "issuetext/IssueTextIndex.h"
#include "platform/Preferences.h"
#include "storage/HideableRow.h"
#include "ui/Banner.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using namespace fieldnotes;

class PrioritisationPageTest : public IssueListFixture
{
protected:
    std::unique_ptr<PrioritisationPage> page()
    {
        PageEnvironment environment;
        environment.org = acme;
        environment.navigate = [this](const DetailSelection &selection) { m_opened.append(selection.describe()); };
        return std::make_unique<PrioritisationPage>(
            PrioritisationPage::Inputs{m_notes, m_issues, m_configs, m_hidden, m_preferences, m_index, nullptr, environment,
                                       [this](const QString &, const QStringList &ids, QWidget *) { m_triaged = ids; },
                                       RaiseIssue(), [this] { return m_team; }, [] { return QDateTime::currentDateTimeUtc(); }});
    }

    void setWorkflowBoard(int number)
    {
        m_configs.updateSlice<IssueWorkflowSettings>(acme, [number](IssueWorkflowSettings &settings) {
            IssueWorkflow workflow;
            workflow.projectNumber = number;
            settings.issueWorkflow = workflow;
        });
    }

    static IssueRecord onBoard(IssueRecord r, IssueFieldValues values)
    {
        r.projectFields.append({4, QStringLiteral("Roadmap"), std::move(values)});
        return r;
    }

    FieldNotesStore m_notes{m_preferences};
    IssueTextIndex *m_index = nullptr;
    QStringList m_opened;
    QStringList m_triaged;
    std::optional<QSet<QString>> m_team;
};

TEST_F(PrioritisationPageTest, WithoutAWorkflowBoardOnlyTheNoticeShows)
{
    auto p = page();
    EXPECT_EQ(p->state(), QStringLiteral("No board"));
    EXPECT_FALSE(p->dateFieldPicker()->isVisibleTo(p.get()));
    setWorkflowBoard(4);
    EXPECT_EQ(p->state(), QStringLiteral("page")) << "setting the board turns the notice into the page";
    EXPECT_TRUE(p->capturePanel()->isVisibleTo(p.get()));
}

TEST_F(PrioritisationPageTest, PresentModePutsTheHeaderAndPanelAwayAndIsKept)
{
    setWorkflowBoard(4);
    auto p = page();
    EXPECT_EQ(p->presentToggle()->toolTip(),
              QStringLiteral("For sharing on screen: the summary larger, capture and search put away"));
    p->presentToggle()->click();
    EXPECT_TRUE(m_preferences.boolValue(PrioritisationPage::presentingKey));
    EXPECT_EQ(p->presentToggle()->toolTip(), QStringLiteral("Back to working: capture and search"));
    EXPECT_FALSE(p->headerBar()->isVisibleTo(p.get()));
    EXPECT_FALSE(p->capturePanel()->isVisibleTo(p.get()));
    auto again = page();
    EXPECT_TRUE(again->presenting());
    again->presentToggle()->click();
    EXPECT_TRUE(again->headerBar()->isVisibleTo(again.get()));
    EXPECT_TRUE(again->capturePanel()->isVisibleTo(again.get()));
}

TEST_F(PrioritisationPageTest, ListsTriageAndCommittedIssuesAndPicksTheDateField)
{
    setWorkflowBoard(4);
    auto p = page();
    EXPECT_EQ(p->triageEmpty()->text(), QStringLiteral("Loading issues."));

    const QDateTime today = QDate::currentDate().startOfDay();
    setIssues({record(QStringLiteral("I1"), 1, 2),
               onBoard(record(QStringLiteral("I2"), 2, 3), {{QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("Todo"), 0)},
                                                            {QStringLiteral("Due"), IssueFieldValue::date(today.addDays(-1))}}),
               onBoard(record(QStringLiteral("I3"), 3, 4), {{QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("In Progress"), 1)},
                                                            {QStringLiteral("Target"), IssueFieldValue::date(today)}})});
    EXPECT_EQ(p->triageList().size(), 1);
    EXPECT_EQ(p->figures().waitingForTriageCount, 1);
    EXPECT_EQ(p->figures().inProgressCount, 1);
    EXPECT_EQ(p->tileValue(1)->text(), QStringLiteral("1"));
    ASSERT_TRUE(p->committedEmpty());
    EXPECT_EQ(p->committedEmpty()->text(), QStringLiteral("No open issue has Committed set on the board."));

    QComboBox *picker = p->dateFieldPicker();
    QStringList options;
    for (int i = 0; i < picker->count(); ++i)
        options.append(picker->itemText(i));
    EXPECT_EQ(options, (QStringList{"Committed", "Due", "Target"}));
    picker->setCurrentIndex(1);
    Q_EMIT picker->activated(1);
    EXPECT_EQ(m_preferences.stringValue(PrioritisationPage::dateFieldKey(acme)), QStringLiteral("Due"));
    EXPECT_FALSE(m_preferences.contains(PrioritisationPage::dateFieldKey(QStringLiteral("globex"))));
    ASSERT_EQ(p->committedList().size(), 1);
    EXPECT_EQ(p->committedList().first().first->id, QStringLiteral("I2"));
    EXPECT_EQ(p->figures().overdueCount, 1);

    ASSERT_TRUE(p->triageButton());
    p->triageButton()->click();
    EXPECT_EQ(m_triaged, QStringList{QStringLiteral("I1")});

    m_team = QSet<QString>{QStringLiteral("ann")};
    IssueRecord outsider = record(QStringLiteral("I4"), 4, 5);
    outsider.assignees = {QStringLiteral("zed")};
    setIssues({record(QStringLiteral("I1"), 1, 2), outsider});
    ASSERT_EQ(p->triageList().size(), 1) << "an issue assigned only outside the team is gone; an unassigned one stays";
    EXPECT_EQ(p->triageList().first()->id, QStringLiteral("I1"));

    m_hidden.toggle(QStringLiteral("I1"));
    EXPECT_TRUE(p->triageList().isEmpty()) << "a hidden issue leaves the list at once";
    EXPECT_EQ(p->triageEmpty()->text(), QStringLiteral("Nothing to triage: every open issue has a Status."));
}

TEST_F(PrioritisationPageTest, TheCapturePanelTakesPointsDownAndTiesThemToMatches)
{
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I7"), 7, 2)});
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    EXPECT_FALSE(panel->addButton()->isEnabled());
    EXPECT_FALSE(panel->raiseButton()->isEnabled()) << "no write-issue sheet given";

    panel->customerField()->setText(QStringLiteral("Globex"));
    panel->textField()->setPlainText(QStringLiteral("Issue"));
    EXPECT_FALSE(panel->matchHeading()->isHidden());
    ASSERT_EQ(panel->shownMatches().size(), 1) << "found by its words without a text index";
    EXPECT_EQ(panel->matchHeading()->text(), QStringLiteral("Already raised? Add the point to one of these"));
    panel->addPoint(panel->shownMatches().first().record);
    ASSERT_EQ(m_notes.notes(acme).size(), 1);
    EXPECT_EQ(m_notes.notes(acme).first().issue->id, QStringLiteral("I7"));
    EXPECT_EQ(m_notes.notes(acme).first().customer, QStringLiteral("Globex"));
    EXPECT_TRUE(panel->textField()->toPlainText().isEmpty());
    EXPECT_EQ(panel->customerField()->text(), QStringLiteral("Globex")) << "the customer stays for the next point";

    panel->textField()->setPlainText(QStringLiteral("zz"));
    EXPECT_TRUE(panel->matchHeading()->isHidden()) << "two characters are no query";
    panel->urgencyPicker()->setCurrentIndex(int(FieldNote::Urgency::Urgent));
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    ASSERT_EQ(m_notes.notes(acme).size(), 2);
    EXPECT_EQ(panel->listedOpen().first().text, QStringLiteral("zz")) << "urgent first";
    EXPECT_EQ(p->figures().urgentFieldNoteCount, 1);
    EXPECT_EQ(p->tileCaption(5)->text(), QStringLiteral("1 urgent"));

    const QUuid id = m_notes.notes(acme).last().id;
    m_notes.setDone(id, true, acme);
    ASSERT_EQ(panel->listedDone().size(), 1);
    EXPECT_EQ(panel->listedDone().first().id, id);
    EXPECT_EQ(p->figures().openFieldNotes.size(), 1);
}

TEST_F(PrioritisationPageTest, ANewIssueLinksAStoredNoteOrStoresTheFormsNote)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    FieldNote stored;
    stored.text = QStringLiteral("stored");
    stored.raisedAt = QDateTime::currentDateTimeUtc();
    m_notes.add(stored, acme);
    const FieldNote::LinkedIssue made{QStringLiteral("I9"), QStringLiteral("acme/api"), 9, QStringLiteral("New"),
                                      QUrl(QStringLiteral("https://github.com/acme/api/issues/9"))};
    panel->textField()->setPlainText(QStringLiteral("kept in the form"));
    panel->issueCreated(stored, made);
    EXPECT_EQ(m_notes.notes(acme).first().issue, made);
    EXPECT_EQ(panel->textField()->toPlainText(), QStringLiteral("kept in the form"));

    FieldNote fromForm;
    fromForm.text = QStringLiteral("kept in the form");
    panel->issueCreated(fromForm, made);
    ASSERT_EQ(m_notes.notes(acme).size(), 2);
    EXPECT_EQ(m_notes.notes(acme).last().issue, made);
    EXPECT_TRUE(panel->textField()->toPlainText().isEmpty());
}

TEST_F(PrioritisationPageTest, TheTextIndexIsAskedAfterAPauseAndItsSnippetShows)
{
    QTemporaryDir folder;
    IssueTextIndex index(folder.filePath(QStringLiteral("IssueText.sqlite")));
    async::runToCompletion(index.write({IssueText{QStringLiteral("I7"), acme, QStringLiteral("acme/api"), 7, QStringLiteral("Crash"),
                                                  QStringLiteral("the <b>export</b> is slow"), QString(),
                                                  QDateTime::currentDateTimeUtc()}}));
    m_index = &index;
    std::vector<std::chrono::milliseconds> waits;
    async::ScopedSleepOverride sleeps([&waits](std::chrono::milliseconds ms) { waits.push_back(ms); });
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I7"), 7, 2)});
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    panel->textField()->setPlainText(QStringLiteral("ex"));
    EXPECT_TRUE(waits.empty()) << "no query, no search";
    panel->textField()->setPlainText(QStringLiteral("export"));
    ASSERT_TRUE(QTest::qWaitFor([panel] { return !panel->hits().isEmpty(); }, 5000));
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(150)});
    ASSERT_EQ(panel->shownMatches().size(), 1);
    ASSERT_TRUE(panel->shownMatches().first().snippet.has_value());
    EXPECT_TRUE(panel->shownMatches().first().snippet->contains(QStringLiteral("[[export]]")));
}

} // namespace

namespace {

// Removes the widgets a rebuild let go, so that only what shows now is found.
void settleDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// A point taken down while the preferences cannot be written says so where it was taken down,
// stays in the list, and is written by the retry once the disk takes it.
TEST_F(PrioritisationPageTest, APointThatCouldNotBeSavedSaysSoAndIsWrittenByTheRetry)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    ASSERT_TRUE(m_preferences.sync());
    const QString file = m_preferences.fileName();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file)) << "a folder where the file goes: no write gets through";

    panel->textField()->setPlainText(QStringLiteral("Export is slow"));
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    QCoreApplication::processEvents(); // the preferences' write
    settleDeletions();
    auto *banner = panel->findChild<Banner *>(QStringLiteral("notesNotSaved"));
    ASSERT_TRUE(banner) << "said in place";
    EXPECT_TRUE(banner->message().startsWith(QStringLiteral("Not saved. Couldn't save the preferences"))) << banner->message().toStdString();
    ASSERT_TRUE(m_notes.saveError());
    ASSERT_EQ(panel->listedOpen().size(), 1) << "kept in memory";

    ASSERT_TRUE(QDir(file).removeRecursively());
    ASSERT_TRUE(banner->retryButton());
    QTest::mouseClick(banner->retryButton(), Qt::LeftButton);
    settleDeletions();
    EXPECT_FALSE(m_notes.saveError());
    EXPECT_FALSE(panel->findChild<Banner *>(QStringLiteral("notesNotSaved")));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("Export is slow"));
}

// Notes whose stored value could not be read are kept aside and the page says so, with the kept
// text to look at and the choice to let it go.
TEST_F(PrioritisationPageTest, NotesThatCouldNotBeReadAreToldAndWhatWasKeptCanBeSeen)
{
    const QByteArray stored = "{\"acme\": [ {\"text\": \"half a no";
    m_preferences.setValue(FieldNotesStore::preferencesKey, stored);
    FieldNotesStore notes(m_preferences);
    FieldCapturePanel panel({notes, m_issues, m_preferences, nullptr, acme, {}, {}});
    panel.show();
    EXPECT_TRUE(panel.listedOpen().isEmpty());
    auto *banner = panel.findChild<Banner *>(QStringLiteral("notesSetAside"));
    ASSERT_TRUE(banner) << "not just \"Nothing open\"";
    EXPECT_EQ(banner->message(), QStringLiteral("Some field notes could not be read. What was stored is kept as it was."));

    auto *show = panel.findChild<QPushButton *>(QStringLiteral("showSetAside"));
    ASSERT_TRUE(show);
    QTest::mouseClick(show, Qt::LeftButton);
    auto *dialog = panel.findChild<QDialog *>(QStringLiteral("setAsideDialog"));
    ASSERT_TRUE(dialog);
    auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("setAsideText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8(stored));
    EXPECT_TRUE(text->isReadOnly());

    auto *discard = dialog->findChild<QPushButton *>(QStringLiteral("discardSetAside"));
    ASSERT_TRUE(discard);
    QTest::mouseClick(discard, Qt::LeftButton);
    settleDeletions();
    EXPECT_FALSE(m_preferences.contains(FieldNotesStore::setAsideKey));
    EXPECT_FALSE(panel.findChild<Banner *>(QStringLiteral("notesSetAside")));
}

TEST_F(PrioritisationPageTest, TheTriageListIsOneViewOverItsIssuesWhoseRowsOpenThem)
{
    setWorkflowBoard(4);
    QList<IssueRecord> many;
    for (int i = 1; i <= 300; ++i)
        many.append(record(QStringLiteral("I%1").arg(i), i, 1 + i % 28));
    setIssues(many);
    auto p = page();
    p->resize(1200, 800);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    ASSERT_EQ(p->triageList().size(), 300);
    PrioritisationIssueList *view = p->triageView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 300);
    EXPECT_TRUE(p->findChildren<HideableRow *>().isEmpty()) << "no row of widgets per issue";
    EXPECT_LE(view->height(), PrioritisationIssueList::visibleRows * PrioritisationIssueDelegate::rowHeight + 4);

    const QModelIndex first = view->model()->index(0, 0);
    const PrioritisationIssueRow *row = view->rows().rowAt(first);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, p->triageList().first()->id);
    EXPECT_TRUE(row->caption.contains(QStringLiteral("Not on the board"))) << row->caption.toStdString();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_TRUE(m_opened.first().contains(QString::number(p->triageList().first()->number))) << m_opened.first().toStdString();

    // Hiding an issue takes its row out, once the events under way are over.
    m_hidden.toggle(row->id);
    QCoreApplication::processEvents();
    EXPECT_EQ(p->triageList().size(), 299);
    EXPECT_EQ(p->triageView()->model()->rowCount(), 299);
}
