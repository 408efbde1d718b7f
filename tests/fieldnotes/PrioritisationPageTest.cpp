// The Prioritisation page and its capture panel offscreen: the "No board" notice, present mode,
// the figures and lists over a history, the date-field picker, and taking points down.
#include "fieldnotes/views/PrioritisationPage.h"

#include "fieldnotes/Capture.h"
#include "fieldnotes/FieldNotes.h"
#include "fieldviews/FieldView.h"
#include "foundation/Async.h"
#include "issues/IssueListFixture.h"
#include "issues/IssueWorkflow.h"
#include "investments/InvestmentResolution.h"
#include "issuetext/IssueTextIndex.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "storage/HideableRow.h"
#include "ui/Banner.h"
#include "ui/ChartPalette.h"
#include "ui/ScrollBars.h"
#include "ui/ShownRebuild.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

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

    static FieldNote fieldNote(const QString &text)
    {
        FieldNote note;
        note.text = text;
        note.raisedAt = QDateTime::currentDateTimeUtc();
        return note;
    }

    //! A note of that text raised now, stored under acme.
    FieldNote stored(const QString &text)
    {
        FieldNote note = fieldNote(text);
        m_notes.add(note, acme);
        return note;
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

TEST_F(PrioritisationPageTest, ReturnInTheTextFieldAddsThePointAndShiftReturnStartsALine)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    QPlainTextEdit *text = panel->textField();

    text->setPlainText(QStringLiteral("  \n "));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_TRUE(m_notes.notes(acme).isEmpty()) << "a blank text adds nothing on Return";

    text->setPlainText(QStringLiteral("Export is slow"));
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(text, QStringLiteral("on big boards"));
    EXPECT_TRUE(m_notes.notes(acme).isEmpty()) << "Shift-Return is a new line, not an add";

    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_EQ(m_notes.notes(acme).size(), 1);
    EXPECT_EQ(m_notes.notes(acme).first().text, QStringLiteral("Export is slow\non big boards"));
    EXPECT_TRUE(text->toPlainText().isEmpty()) << "the form is reset for the next point";

    text->setPlainText(QStringLiteral("Keypad"));
    QTest::keyClick(text, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(m_notes.notes(acme).size(), 2) << "the keypad's Enter adds as Return does";
}

TEST_F(PrioritisationPageTest, AMatchsLongTitleWrapsAndItsTextsOpenIt)
{
    setWorkflowBoard(4);
    IssueRecord issue = record(QStringLiteral("I7"), 7, 2);
    issue.title = QStringLiteral("Issue about a very long title that goes on and on past the width of the narrow panel");
    setIssues({issue});
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    panel->textField()->setPlainText(QStringLiteral("Issue"));
    EXPECT_TRUE(panel->matchHeading()->wordWrap()) << "a long heading wraps rather than being cut";
    auto *title = panel->findChild<QLabel *>(QStringLiteral("title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), issue.title);
    EXPECT_TRUE(title->wordWrap());
    auto *opener = panel->findChild<QWidget *>(QStringLiteral("open"));
    ASSERT_TRUE(opener);
    opener->resize(300, 60);
    QTest::mouseClick(opener, Qt::LeftButton, {}, QPoint(150, 30));
    ASSERT_EQ(m_opened.size(), 1) << "anywhere in the texts opens the match";
    EXPECT_EQ(panel->textField()->toPlainText(), QStringLiteral("Issue")) << "opening keeps the typed text";
}

TEST_F(PrioritisationPageTest, TheLinkPopoverSearchesFromTheFirstCharacterAndShowsThirty)
{
    setWorkflowBoard(4);
    QList<IssueRecord> records;
    for (int n = 1; n <= 36; ++n) {
        IssueRecord r = record(QStringLiteral("I%1").arg(n), n, 1);
        r.createdAt = r.createdAt.addSecs(n * 60);
        records.append(n == 36 ? closed(r, 2) : r);
    }
    setIssues(records);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    const FieldNote note = stored(QStringLiteral("to link"));

    QPointer<QDialog> popover = panel->openLinkPopover(note);
    auto *search = popover->findChild<QLineEdit *>();
    auto *results = popover->findChild<QListWidget *>(QStringLiteral("results"));
    ASSERT_TRUE(search && results);
    const auto shown = [results] {
        QStringList ids;
        for (int i = 0; i < results->count(); ++i)
            ids.append(results->item(i)->data(Qt::UserRole).toString());
        return ids;
    };
    const struct
    {
        QString search;
        QStringList ids;
    } cases[] = {
        {QString(), {}}, // filled below: the newest thirty open issues
        {QStringLiteral("#7"), {QStringLiteral("I7")}},
        {QStringLiteral("3"), {QStringLiteral("I35"), QStringLiteral("I34"), QStringLiteral("I33"), QStringLiteral("I32"),
                               QStringLiteral("I31"), QStringLiteral("I30"), QStringLiteral("I23"), QStringLiteral("I13"),
                               QStringLiteral("I3")}},
        {QStringLiteral("#36"), {}},
    };
    for (const auto &c : cases) {
        search->setText(c.search);
        if (c.search.isEmpty()) {
            QStringList newest;
            for (int n = 35; n >= 6; --n)
                newest.append(QStringLiteral("I%1").arg(n));
            EXPECT_EQ(shown(), newest) << "thirty, newest first, the closed one left out";
        } else {
            EXPECT_EQ(shown(), c.ids) << qPrintable(c.search);
        }
    }

    search->setText(QStringLiteral("#7"));
    ASSERT_EQ(results->count(), 1);
    Q_EMIT results->itemClicked(results->item(0));
    EXPECT_EQ(m_notes.notes(acme).first().issue->id, QStringLiteral("I7"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover) << "a pick closes the popover";
}

TEST_F(PrioritisationPageTest, ALongLinkedTitleKeepsTheRowsMenuOnThePanel)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    FieldNote note = fieldNote(QStringLiteral("linked"));
    note.issue = FieldNote::LinkedIssue{QStringLiteral("I9"), QStringLiteral("acme/api"), 9,
                                        QString(QStringLiteral("A very long title ")).repeated(12),
                                        QUrl(QStringLiteral("https://github.com/acme/api/issues/9"))};
    m_notes.add(note, acme);
    p->resize(900, 700);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    QWidget *row = panel->noteRow(note.id);
    ASSERT_TRUE(row);
    auto *menu = row->findChild<QToolButton *>();
    ASSERT_TRUE(menu);
    QCoreApplication::processEvents();
    EXPECT_LE(menu->mapTo(panel, QPoint(menu->width(), 0)).x(), panel->width()) << "the menu stays in sight";
    auto *link = row->findChild<QLabel *>(QStringLiteral("link"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->text().endsWith(u'…')) << "the title is cut to the room left";
    EXPECT_TRUE(link->toolTip().contains(QStringLiteral("api#9"))) << "the whole link is in its help";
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
    // Its bar is the flat one, the thumb alone, not the platform's groove painted at every jump.
    QScrollBar *bar = view->verticalScrollBar();
    EXPECT_EQ(bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar), kit::flatBarExtent);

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

// A triage row's date is the day it was opened in the local zone; its help, the moment, is written
// only when asked for.
TEST_F(PrioritisationPageTest, ATriageRowShowsTheDayItWasOpenedAndTheMomentInItsHelp)
{
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I1"), 1, 2), record(QStringLiteral("I2"), 2, 2), record(QStringLiteral("I3"), 3, 9)});
    auto p = page();
    PrioritisationIssueList *view = p->triageView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QModelIndex index = view->model()->index(i, 0);
        const PrioritisationIssueRow *row = view->rows().rowAt(index);
        ASSERT_NE(row, nullptr);
        const IssueRecord *issue = p->triageList().at(i);
        const QDateTime local = issue->createdAt.toLocalTime();
        EXPECT_EQ(row->trailing, QLocale().toString(local.date(), QLocale::ShortFormat));
        EXPECT_EQ(view->model()->data(index, Qt::ToolTipRole).toString(),
                  QStringLiteral("Opened ") + QLocale().toString(local, QLocale::ShortFormat));
    }
}

// A shipped issue is a painted row of its card's list: the category bar, the title over the
// repository, number, category and close time, and the assignees resolved in the snapshot.
TEST_F(PrioritisationPageTest, AShippedRowShowsItsCategoryItsCloseTimeAndItsAssignees)
{
    setWorkflowBoard(4);
    setMembers({Person{QStringLiteral("ana"), QStringLiteral("Ana"), QUrl(QStringLiteral("http://127.0.0.1:1/ana.png"))}});
    const QDateTime closedAt = std::max(QDate::currentDate().startOfDay().toUTC().addSecs(1),
                                        QDateTime::currentDateTimeUtc().addSecs(-120));
    IssueRecord feature = record(QStringLiteral("I7"), 7, 2, {QStringLiteral("ana"), QStringLiteral("bo")}, {QStringLiteral("feature")});
    feature.title = QStringLiteral("Speed up the nightly export so that the reports are ready before the team starts");
    feature.closedAt = closedAt;
    feature.stateReason = QStringLiteral("COMPLETED");
    IssueRecord bare = record(QStringLiteral("I8"), 8, 2);
    bare.closedAt = closedAt.addSecs(-1);
    bare.stateReason = QStringLiteral("COMPLETED");
    setIssues({feature, bare});
    OrgStore *orgs = &m_orgs;
    auto p = std::make_unique<PrioritisationPage>(PrioritisationPage::Inputs{
        m_notes, m_issues, m_configs, m_hidden, m_preferences, m_index, nullptr,
        [this] {
            PageEnvironment environment;
            environment.org = acme;
            environment.navigate = [this](const DetailSelection &selection) { m_opened.append(selection.describe()); };
            return environment;
        }(),
        {}, RaiseIssue(), [this] { return m_team; }, [] { return QDateTime::currentDateTimeUtc(); }, orgs, nullptr});
    p->resize(1200, 900);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));

    // Just after midnight the two may fall on the earlier card; the rows are the same.
    QList<const PrioritisationIssueRow *> rows;
    PrioritisationIssueList *list = nullptr;
    for (PrioritisationIssueList *view : {p->todayShippedView(), p->earlierShippedView()}) {
        if (!view)
            continue;
        list = list ? list : view;
        for (int i = 0; i < view->model()->rowCount(); ++i)
            rows.append(view->rows().rowAt(view->model()->index(i, 0)));
    }
    ASSERT_EQ(rows.size(), 2);
    const PrioritisationIssueRow &shipped = *rows[0];
    EXPECT_EQ(shipped.id, QStringLiteral("I7"));
    const QString time = QLocale().toString(closedAt.toLocalTime().time(), QLocale::ShortFormat);
    EXPECT_EQ(shipped.caption, QStringLiteral("api#7 \u00b7 New things \u00b7 ") + time);
    const InvestmentConfig investments = investments::effectiveConfig(std::nullopt);
    ASSERT_TRUE(shipped.bar.has_value());
    EXPECT_EQ(*shipped.bar, chart::paletteColor(investments.categories.first().slot));
    EXPECT_EQ(shipped.people, (QStringList{"ana", "bo"}));
    // A member's own picture; GitHub's for a login the snapshot does not hold.
    EXPECT_EQ(shipped.pictures.value(0), QUrl(QStringLiteral("http://127.0.0.1:1/ana.png")));
    EXPECT_TRUE(shipped.pictures.value(1).toString().endsWith(QStringLiteral("/bo.png?size=64"))) << shipped.pictures.value(1).toString().toStdString();
    EXPECT_EQ(shipped.avatarSize, 18);
    EXPECT_EQ(shipped.titleLines, 2);

    // Without a category: no category in the line, the bar in the faint secondary colour.
    const PrioritisationIssueRow &plain = *rows[1];
    EXPECT_EQ(plain.caption, QStringLiteral("api#8 \u00b7 ") + QLocale().toString(bare.closedAt->toLocalTime().time(), QLocale::ShortFormat));
    ASSERT_TRUE(plain.bar.has_value());
    EXPECT_NEAR(plain.bar->alphaF(), theme::color(ThemeColor::TextSecondary).alphaF() * 0.4, 0.01);
    EXPECT_TRUE(plain.people.isEmpty());

    // The long title wraps onto a second line, cut there; the row grows for it.
    const QStringList lines = PrioritisationIssueDelegate::titleLines(shipped, 160);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\u2026"))) << lines.join(u'|').toStdString();
    EXPECT_GT(PrioritisationIssueDelegate::heightOf(shipped, 160), PrioritisationIssueDelegate::heightOf(plain, 160));

    // A click on the row opens the issue.
    ASSERT_NE(list, nullptr);
    const QModelIndex first = list->model()->index(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    ASSERT_EQ(m_opened.size(), 1);
    const QString number = list->rows().rowAt(first)->id == QStringLiteral("I7") ? QStringLiteral("7") : QStringLiteral("8");
    EXPECT_TRUE(m_opened.first().contains(number)) << m_opened.first().toStdString();

    // Present mode draws the same rows larger.
    p->setPresenting(true);
    PrioritisationIssueList *presented = p->todayShippedView() ? p->todayShippedView() : p->earlierShippedView();
    ASSERT_NE(presented, nullptr);
    const PrioritisationIssueRow *large = presented->rows().rowAt(presented->model()->index(0, 0));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->avatarSize, 24);
    EXPECT_EQ(large->titleStyle, TextStyle::Title3);
    EXPECT_EQ(large->captionStyle, TextStyle::Callout);
}

TEST_F(PrioritisationPageTest, AFieldViewsLayoutPassesByWhileTheWorkflowBoardRebuildsThePage)
{
    setWorkflowBoard(4);
    setIssues({ record(QStringLiteral("I1"), 1, 2) });
    auto p = page();
    auto *rebuild = p->findChild<ShownRebuild *>();
    ASSERT_TRUE(rebuild);
    const int before = rebuild->rebuilds();

    // Another page's layout switch saves the field view into the same settings record.
    FieldView view = FieldView::named(QUuid::createUuid(), QStringLiteral("Bugs"));
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    view.layout = FieldViewLayout::table;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    ASSERT_EQ(m_configs.config(acme).get<FieldViewSettings>().fieldViews.size(), 1);
    EXPECT_EQ(rebuild->rebuilds(), before);

    setWorkflowBoard(5);
    EXPECT_EQ(rebuild->rebuilds(), before + 1);
}

// The page keeps its list views from one change to the next: one issue changing its title changes
// that row in place, and the rows around it, the view and its scroll position stay.
TEST_F(PrioritisationPageTest, OneIssueChangingUpdatesItsRowInPlace)
{
    setWorkflowBoard(4);
    QList<IssueRecord> many;
    for (int i = 1; i <= 40; ++i)
        many.append(record(QStringLiteral("I%1").arg(i), i, 1 + i % 28));
    setIssues(many);
    auto p = page();
    p->resize(1200, 800);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    PrioritisationIssueList *view = p->triageView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->rowCount(), 40);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    const int scrolled = view->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    int resets = 0;
    int inserted = 0;
    int removed = 0;
    QList<int> changedRows;
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsRemoved, [&removed] { ++removed; });
    QObject::connect(view->model(), &QAbstractItemModel::dataChanged,
                     [&changedRows](const QModelIndex &from, const QModelIndex &to) {
                         for (int row = from.row(); row <= to.row(); ++row)
                             changedRows.append(row);
                     });

    many[6].title = QStringLiteral("Renamed while the meeting runs");
    setIssues(many);
    QCoreApplication::processEvents();
    EXPECT_EQ(p->triageView(), view) << "the same view, not a new one";
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(removed, 0);
    const QModelIndex renamed = view->rows().indexOf(QStringLiteral("I7"));
    ASSERT_TRUE(renamed.isValid());
    EXPECT_EQ(changedRows, QList<int>{renamed.row()}) << "only the renamed issue's row";
    EXPECT_EQ(view->rows().rowAt(renamed)->title, QStringLiteral("Renamed while the meeting runs"));
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled) << "the list stays where it was scrolled to";
}

// Present mode only draws the summary larger: the lists keep their views and rows.
TEST_F(PrioritisationPageTest, ThePresentToggleKeepsTheListsAsTheyAre)
{
    setWorkflowBoard(4);
    const QDateTime today = QDate::currentDate().startOfDay();
    setIssues({record(QStringLiteral("I1"), 1, 2), record(QStringLiteral("I2"), 2, 3),
               onBoard(record(QStringLiteral("I3"), 3, 4), {{QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("Todo"), 0)},
                                                            {QStringLiteral("Committed"), IssueFieldValue::date(today)}})});
    auto p = page();
    PrioritisationIssueList *triage = p->triageView();
    PrioritisationIssueList *committed = p->committedView();
    ASSERT_TRUE(triage && committed);
    int signals = 0;
    for (QAbstractItemModel *model : {triage->model(), committed->model()}) {
        QObject::connect(model, &QAbstractItemModel::modelReset, [&signals] { ++signals; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, [&signals] { ++signals; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [&signals] { ++signals; });
    }
    p->presentToggle()->click();
    ASSERT_TRUE(p->presenting());
    EXPECT_EQ(p->triageView(), triage);
    EXPECT_EQ(p->committedView(), committed);
    EXPECT_EQ(signals, 0) << "nothing in the lists changed";
    EXPECT_EQ(p->tileValue(2)->font().pointSizeF(), theme::font(TextStyle::LargeTitle).pointSizeF()) << "the summary is larger";
    p->presentToggle()->click();
    EXPECT_EQ(p->tileValue(2)->font().pointSizeF(), theme::font(TextStyle::Title).pointSizeF());
    EXPECT_EQ(signals, 0);
}

// Thousands of issues waiting for triage are given their rows over a few turns of the event loop,
// the newest first; the count is the whole list's from the start, and a history that changes
// before the last rows are made is read afresh rather than through the records it let go.
TEST_F(PrioritisationPageTest, AThousandsLongListIsGivenItsRowsOverAFewTurns)
{
    setWorkflowBoard(4);
    QList<IssueRecord> many;
    for (int i = 1; i <= 4000; ++i) {
        IssueRecord r = record(QStringLiteral("I%1").arg(i), i, 1);
        r.createdAt = r.createdAt.addSecs(i * 60);
        many.append(r);
    }
    setIssues(many);
    auto p = page();
    ASSERT_EQ(p->triageList().size(), 4000);
    PrioritisationIssueList *view = p->triageView();
    ASSERT_NE(view, nullptr);
    const int first = view->model()->rowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 4000) << "not every row in the first turn";
    EXPECT_EQ(view->rows().rowAt(view->model()->index(0, 0))->id, QStringLiteral("I4000")) << "the newest first";
    QStringList texts;
    for (QLabel *label : p->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("4000"))) << "the Triage header counts the whole list";

    // The history changes before the rest is made: the rows still to come follow the new one.
    many.removeLast();
    setIssues(many);
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount() == 3999; }, 5000));
    EXPECT_EQ(view->rows().rowAt(view->model()->index(0, 0))->id, QStringLiteral("I3999"));
    EXPECT_EQ(view->rows().rowAt(view->model()->index(3998, 0))->id, QStringLiteral("I1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->model()->rowCount(), 3999);
}

// Signing out or clearing the cache drops every history at once: the page lets go of the issues it
// listed rather than keeping records that are gone.
TEST_F(PrioritisationPageTest, ClearingTheIssuesEmptiesTheLists)
{
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I1"), 1, 2), record(QStringLiteral("I2"), 2, 3)});
    auto p = page();
    ASSERT_EQ(p->triageList().size(), 2);
    m_issues.removeAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->triageList().isEmpty());
    EXPECT_EQ(p->triageView(), nullptr);
    ASSERT_NE(p->triageEmpty(), nullptr);
    EXPECT_EQ(p->triageEmpty()->text(), QStringLiteral("Loading issues."));
}

namespace {

// A history large enough to be worked out on a worker: issues waiting for triage, in progress, with
// committed dates behind and ahead, bugs, and some shipped since yesterday.
QList<IssueRecord> largeHistory(qsizetype count, const QDateTime &now)
{
    QList<IssueRecord> many;
    many.reserve(count);
    const QDateTime today = now.date().startOfDay();
    for (qsizetype i = 1; i <= count; ++i) {
        IssueRecord r = PrioritisationPageTest::record(QStringLiteral("I%1").arg(i), i, 1 + int(i % 28), {},
                                                       i % 7 == 0 ? QStringList{QStringLiteral("bug")} : QStringList{});
        r.createdAt = r.createdAt.addSecs(i * 60);
        if (i % 3 == 0)
            r.projectFields.append({4, QStringLiteral("Roadmap"),
                                    {{QStringLiteral("Status"), IssueFieldValue::option(i % 2 ? QStringLiteral("In Progress")
                                                                                              : QStringLiteral("Todo"), 0)},
                                     {QStringLiteral("Committed"), IssueFieldValue::date(today.addDays(i % 11 - 5))}}});
        else if (i % 5 == 0)
            r.projectFields.append({4, QStringLiteral("Roadmap"), {}});
        if (i % 97 == 0) {
            r.closedAt = now.addSecs(-3600);
            r.stateReason = QStringLiteral("COMPLETED");
        }
        many.append(r);
    }
    return many;
}

//! What the page showed before its figures went to a worker: worked out at once over the store.
struct AtOnce
{
    PrioritisationFigures figures;
    QStringList triage;
    QStringList committed;
};
AtOnce workedOutAtOnce(const IssueHistory &history, const OrgConfig &config, const QDateTime &now)
{
    PrioritisationInputs inputs;
    for (const IssueRecord &record : history.issues)
        inputs.issues.append(&record);
    inputs.config = &config;
    inputs.board = 4;
    inputs.dateField = QStringLiteral("Committed");
    inputs.now = now;
    AtOnce out{prioritisationFigures(inputs), {}, {}};
    const BoardLists lists = boardLists(onTeam(out.figures.openScopedIssues, std::nullopt), 4, inputs.dateField);
    for (const IssueRecord *record : lists.triage)
        out.triage.append(record->id);
    for (const auto &[record, date] : lists.committed)
        out.committed.append(record->id + u' ' + date.toString(Qt::ISODate));
    return out;
}

QStringList triageIds(const PrioritisationPage &page)
{
    QStringList ids;
    for (const IssueRecord *record : page.triageList())
        ids.append(record->id);
    return ids;
}

QStringList committedIds(const PrioritisationPage &page)
{
    QStringList ids;
    for (const auto &[record, date] : page.committedList())
        ids.append(record->id + u' ' + date.toString(Qt::ISODate));
    return ids;
}

} // namespace

// A large organisation's figures are worked out off the main thread: the page opens with "Working
// out…" where they will show, and once they land they are those worked out at once over the store.
TEST_F(PrioritisationPageTest, ALargeHistorysFiguresComeFromAWorkerAndEqualThoseWorkedOutAtOnce)
{
    setWorkflowBoard(4);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    setIssues(largeHistory(PrioritisationPage::workedOutAsideFrom + 50, now));
    auto p = page();

    EXPECT_TRUE(p->workingOut());
    EXPECT_TRUE(p->workingNote()->isVisibleTo(p.get()));
    EXPECT_EQ(p->workingNote()->text(), QStringLiteral("Working out\u2026"));
    EXPECT_TRUE(p->triageList().isEmpty()) << "nothing listed before the figures land";
    EXPECT_EQ(p->triageView(), nullptr);
    ASSERT_NE(p->triageEmpty(), nullptr);
    EXPECT_EQ(p->triageEmpty()->text(), QStringLiteral("Working out\u2026"));
    ASSERT_NE(p->committedEmpty(), nullptr);
    EXPECT_EQ(p->committedEmpty()->text(), QStringLiteral("Working out\u2026"));
    EXPECT_EQ(p->tileValue(0)->text(), QStringLiteral("\u2026"));
    EXPECT_EQ(p->earlierShippedView(), nullptr);
    EXPECT_EQ(p->todayShippedView(), nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&p] { return !p->workingOut(); }, 20000));
    EXPECT_FALSE(p->workingNote()->isVisibleTo(p.get()));
    const AtOnce expected = workedOutAtOnce(*m_issues.history(acme), m_configs.config(acme), now);
    ASSERT_GT(expected.triage.size(), 1000);
    ASSERT_GT(expected.committed.size(), 1000);
    ASSERT_GT(expected.figures.shippedCount, 10);
    EXPECT_EQ(triageIds(*p), expected.triage);
    EXPECT_EQ(committedIds(*p), expected.committed);
    const QList<OverviewTile> tiles = overviewTiles(expected.figures);
    ASSERT_EQ(tiles.size(), 6);
    for (int i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(p->tileValue(i)->text(), QString::number(tiles.at(i).value)) << tiles.at(i).title.toStdString();
        EXPECT_EQ(p->tileCaption(i)->text(), tiles.at(i).caption) << tiles.at(i).title.toStdString();
    }
    EXPECT_EQ(p->figures().inProgressCount, expected.figures.inProgressCount);
    EXPECT_EQ(p->figures().overdueCount, expected.figures.overdueCount);
    EXPECT_EQ(p->figures().dueThisWeekCount, expected.figures.dueThisWeekCount);
    EXPECT_EQ(p->figures().openBugCount, expected.figures.openBugCount);

    // The rows the worker made reach the views over the turns after, each its issue's, in order.
    PrioritisationIssueList *triage = p->triageView();
    PrioritisationIssueList *committed = p->committedView();
    ASSERT_TRUE(triage && committed);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return triage->model()->rowCount() == expected.triage.size() && committed->model()->rowCount() == expected.committed.size();
    }, 20000));
    for (int i = 0; i < triage->model()->rowCount(); ++i) {
        const PrioritisationIssueRow *row = triage->rows().rowAt(triage->model()->index(i, 0));
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->id, expected.triage.at(i)) << "row " << i;
        const IssueRecord &record = *p->triageList().at(i);
        const QString status = record.projectFields.isEmpty() ? QStringLiteral("Not on the board") : QStringLiteral("No status");
        ASSERT_TRUE(row->caption.startsWith(QStringLiteral("api#%1 \u00b7 ").arg(record.number) + status))
            << row->caption.toStdString();
        ASSERT_EQ(row->trailing, QLocale().toString(record.createdAt.toLocalTime().date(), QLocale::ShortFormat));
    }
    for (int i = 0; i < committed->model()->rowCount(); ++i) {
        const PrioritisationIssueRow *row = committed->rows().rowAt(committed->model()->index(i, 0));
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->id, expected.committed.at(i).section(u' ', 0, 0)) << "row " << i;
        ASSERT_FALSE(row->trailing.isEmpty());
    }
}

// While a change is worked out the page keeps showing the last figures and lists, and of two
// changes in a row only the later one's shows once it lands.
TEST_F(PrioritisationPageTest, WhileAChangeIsWorkedOutTheLastListsStayAndTheNewestLands)
{
    setWorkflowBoard(4);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<IssueRecord> many = largeHistory(PrioritisationPage::workedOutAsideFrom + 50, now);
    setIssues(many);
    auto p = page();
    ASSERT_TRUE(QTest::qWaitFor([&p] { return !p->workingOut(); }, 20000));
    const QStringList before = triageIds(*p);
    ASSERT_FALSE(before.isEmpty());

    // The newest issue waiting for triage is taken off the list, then another one is too.
    const auto take = [&many](const QString &id) {
        const auto at = std::find_if(many.begin(), many.end(), [&id](const IssueRecord &r) { return r.id == id; });
        ASSERT_NE(at, many.end());
        many.erase(at);
    };
    take(before.at(0));
    setIssues(many);
    EXPECT_TRUE(p->workingOut());
    EXPECT_EQ(triageIds(*p), before) << "the last list stays while the change is worked out";
    ASSERT_NE(p->triageView(), nullptr);
    EXPECT_TRUE(p->workingNote()->isVisibleTo(p.get()));
    take(before.at(1));
    setIssues(many);

    ASSERT_TRUE(QTest::qWaitFor([&p] { return !p->workingOut(); }, 20000));
    const AtOnce expected = workedOutAtOnce(*m_issues.history(acme), m_configs.config(acme), now);
    EXPECT_EQ(triageIds(*p), expected.triage);
    EXPECT_EQ(triageIds(*p), before.mid(2));
    QTest::qWait(0);
    EXPECT_EQ(triageIds(*p), before.mid(2)) << "the earlier change's work never lands over the later one's";
}
