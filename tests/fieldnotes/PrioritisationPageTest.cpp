// The Prioritisation page and its capture panel offscreen: the "No board" notice, present mode,
// the figures and lists over a history, the date-field picker, and taking points down.
#include "fieldnotes/views/PrioritisationPage.h"
#include "foundation/Dates.h"
#include "fieldnotes/views/PrioritisationParts.h"

#include "fieldnotes/Capture.h"
#include "fieldnotes/FieldNotes.h"
#include "fieldviews/FieldView.h"
#include "foundation/Async.h"
#include "issues/IssueFilterBar.h"
#include "issues/IssueListFixture.h"
#include "issues/IssueWorkflow.h"
#include "investments/InvestmentResolution.h"
#include "issuetext/IssueTextIndex.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "storage/HideableRow.h"
#include "ui/Banner.h"
#include "ui/ChartPalette.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/RelativeDateText.h"
#include "ui/ScrollBars.h"
#include "ui/ShownRebuild.h"
#include "support/DigitsOfOneWidth.h"
#include "support/HoverText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTimeZone>
#include <QWheelEvent>
#include <QListWidget>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace {

using namespace fieldnotes;

// Builds pages over the base fixture's stores and records what they hand back: where they navigate
// to and which issues they send to triage. A test changes a store or a setting and then looks at
// the page, which has to follow by itself.
class PrioritisationPageTest : public IssueListFixture
{
protected:
    // Makes a new page over the same stores at each call, so a second page shows what the first
    // one left behind. The text index is read at the moment of the call, so a test that wants one
    // sets m_index first. The team is asked for through a callback and may change later. The
    // callbacks capture the fixture, so a page mustn't outlive its test.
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

    // Puts a new workflow holding just this board number in place of the stored one. Called before
    // page() it is the page's starting state; called afterwards it is a change the page has to
    // notice.
    void setWorkflowBoard(int number)
    {
        m_configs.updateSlice<IssueWorkflowSettings>(acme, [number](IssueWorkflowSettings &settings) {
            IssueWorkflow workflow;
            workflow.projectNumber = number;
            settings.issueWorkflow = workflow;
        });
    }

    // The 4 has to equal the number given to setWorkflowBoard, or the page would look for the
    // values on another board.
    static IssueRecord onBoard(IssueRecord r, IssueFieldValues values)
    {
        r.projectFields.append({4, QStringLiteral("Roadmap"), std::move(values)});
        return r;
    }

    // The note has its id from the start, and rows and stored notes are looked up by it. Being
    // raised now, it shows a time in its row and not a day.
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
        // What is returned is this local note. Later changes in the store don't reach it, so tests
        // that need the current state ask the store again by id.
        FieldNote note = fieldNote(text);
        m_notes.add(note, acme);
        return note;
    }

    // The preferences belong to the base class, which is constructed before this member, so they
    // are ready when the store is built over them.
    FieldNotesStore m_notes{m_preferences};
    // Not owned. While it is null, matches are found by the words of the issues alone; a test with
    // an index of its own points this at it before building the page.
    IssueTextIndex *m_index = nullptr;
    QStringList m_opened;
    QStringList m_triaged;
    // Without a value the team limits nothing. With one, an issue whose assignees are all outside
    // the set is left out, while an unassigned issue stays.
    std::optional<QSet<QString>> m_team;
};

// The page is never shown here. isVisibleTo answers whether a widget would show if the page did,
// whereas isVisible would be false for all of them.
TEST_F(PrioritisationPageTest, WithoutAWorkflowBoardOnlyTheNoticeShows)
{
    auto p = page();
    EXPECT_EQ(p->state(), QStringLiteral("No board"));
    EXPECT_FALSE(p->dateFieldPicker()->isVisibleTo(p.get()));
    ASSERT_NE(p->noticeSymbol(), nullptr);
    EXPECT_EQ(p->noticeSymbol()->symbol(), QStringLiteral("rectangle.split.3x1"));
    EXPECT_TRUE(p->noticeSymbol()->isVisibleTo(p.get()));
    // The page exists already and no events are processed before the next line, so the change of
    // board has to reach it directly from the settings.
    setWorkflowBoard(4);
    EXPECT_EQ(p->state(), QStringLiteral("page")) << "setting the board turns the notice into the page";
    EXPECT_TRUE(p->capturePanel()->isVisibleTo(p.get()));
}

// Presenting is kept in the preferences and not in the page, which the second page, built while
// the first still exists, shows by opening in that mode.
TEST_F(PrioritisationPageTest, PresentModePutsTheHeaderAndPanelAwayAndIsKept)
{
    setWorkflowBoard(4);
    auto p = page();
    p->resize(1000, 700);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    // The distance from the button's right edge to the page's. Pending events are processed first,
    // because after a click the layout settles in a later turn and the old place would be
    // measured.
    const auto trailingGap = [&p] {
        QCoreApplication::processEvents();
        const QToolButton *toggle = p->presentToggle();
        return p->width() - toggle->mapTo(p.get(), QPoint(toggle->width(), 0)).x();
    };
    const int working = trailingGap();
    EXPECT_LE(working, 14 + 1) << "Present sits at the row's trailing end";
    EXPECT_EQ(p->presentToggle()->toolTip(),
              QStringLiteral("For sharing on screen: the summary larger, capture and search put away"));
    p->presentToggle()->click();
    // Measured again after the header bar has gone. Equal gaps mean that the button doesn't jump
    // from under the pointer when the mode changes.
    EXPECT_EQ(trailingGap(), working) << "and stays there once the header bar is put away";
    EXPECT_TRUE(m_preferences.boolValue(PrioritisationPage::presentingKey));
    EXPECT_EQ(p->presentToggle()->toolTip(), QStringLiteral("Back to working: capture and search"));
    EXPECT_FALSE(p->headerBar()->isVisibleTo(p.get()));
    EXPECT_FALSE(p->capturePanel()->isVisibleTo(p.get()));
    const QWidget *divider = p->findChild<QWidget *>(QStringLiteral("headerDivider"));
    ASSERT_NE(divider, nullptr);
    EXPECT_FALSE(divider->isVisibleTo(p.get())) << "the header bar's divider goes with it";
    auto again = page();
    EXPECT_TRUE(again->presenting());
    // The second page was never shown, so the checks below ask what would be visible. One click
    // has to bring back the header bar, its divider and the capture panel together.
    again->presentToggle()->click();
    EXPECT_TRUE(again->headerBar()->isVisibleTo(again.get()));
    EXPECT_TRUE(again->findChild<QWidget *>(QStringLiteral("headerDivider"))->isVisibleTo(again.get()));
    EXPECT_TRUE(again->capturePanel()->isVisibleTo(again.get()));
}

// No issues are loaded, so both shipped cards are there in their empty state and can be checked
// along with the tiles.
TEST_F(PrioritisationPageTest, TheTilesAndShippedCardsStandOnFaintRoundedFillsAndEachCardCarriesTheSeal)
{
    setWorkflowBoard(4);
    auto p = page();
    const qreal secondary = theme::color(ThemeColor::TextSecondary).alphaF();
    const QList<RoundedFill *> tiles = p->findChildren<RoundedFill *>(QStringLiteral("tile"));
    ASSERT_EQ(tiles.size(), 6);
    // The fill should be the secondary text colour with its own opacity multiplied by the one
    // given, which also holds where a theme's secondary colour is already translucent.
    // QColor::rgb() leaves opacity out, so the colour itself is compared separately.
    const auto expectFill = [secondary](const RoundedFill *box, qreal radius, qreal opacity) {
        EXPECT_EQ(box->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(box->radius(), radius);
        EXPECT_NEAR(box->fill().alphaF(), secondary * opacity, 0.005);
        EXPECT_EQ(box->fill().rgb(), theme::color(ThemeColor::TextSecondary).rgb());
    };
    for (const RoundedFill *tile : tiles)
        expectFill(tile, 10, 0.08);
    const QList<RoundedFill *> cards = p->findChildren<RoundedFill *>(QStringLiteral("shippedCard"));
    ASSERT_EQ(cards.size(), 2);
    for (const RoundedFill *card : cards) {
        expectFill(card, 12, 0.06);
        // Nothing shipped: the card says so, with 6 points of room above and below.
        const auto labels = card->findChildren<QLabel *>();
        const auto empty = std::find_if(labels.cbegin(), labels.cend(),
                                        [](const QLabel *label) { return label->text() == u"Nothing completed yet."_qs; });
        // The label list is held in a local variable because the iterator found points into it.
        // Reaching the end means that no label has the empty text.
        ASSERT_NE(empty, labels.cend());
        EXPECT_EQ((*empty)->contentsMargins(), QMargins(0, 6, 0, 6));
        auto *seal = card->findChild<kit::SymbolView *>(QStringLiteral("seal"));
        ASSERT_NE(seal, nullptr);
        EXPECT_EQ(seal->symbol(), QStringLiteral("checkmark.seal.fill"));
        EXPECT_EQ(seal->tint(), chart::green());
    }
}

// Follows one page through its states: nothing loaded, issues loaded, another date field picked, a
// team set, an issue hidden. The page isn't built again in between, so each step also checks that
// it follows its stores.
TEST_F(PrioritisationPageTest, ListsTriageAndCommittedIssuesAndPicksTheDateField)
{
    setWorkflowBoard(4);
    auto p = page();
    // No history has arrived yet, which the page tells apart from a history with nothing to
    // triage. The other text is checked at the end of this test.
    EXPECT_EQ(p->triageEmpty()->text(), QStringLiteral("Loading issues."));
    // Reads a tile's number colour from its palette by the tile's place in the row: 0 Shipped, 1
    // In progress, 2 Triage, 3 Committed, 4 Open bugs.
    const auto drawnIn = [&p](int tile) { return p->tileValue(tile)->palette().color(QPalette::WindowText); };
    const QColor primary = theme::color(ThemeColor::TextPrimary);
    EXPECT_EQ(drawnIn(2), primary) << "nothing waits for triage";
    EXPECT_EQ(drawnIn(3), primary) << "nothing overdue";

    // I1 isn't on the board and waits for triage, I2 was due yesterday, and I3 is in progress with
    // a target of today. None of them has "Committed" set, so the committed list stays empty until
    // another field is picked.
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
    // The counts in the application's shared colours, not the theme's system green, blue and red.
    EXPECT_EQ(drawnIn(0), QColor(12, 163, 12)) << "Shipped";
    EXPECT_EQ(drawnIn(1), chart::paletteColor(0)) << "In progress: the blue of work under way";
    EXPECT_EQ(drawnIn(2), theme::color(ThemeColor::Orange)) << "one issue waits for triage";
    EXPECT_EQ(drawnIn(3), primary) << "nothing has Committed set";
    EXPECT_EQ(drawnIn(4), primary) << "Open bugs";
    ASSERT_TRUE(p->committedEmpty());
    EXPECT_EQ(p->committedEmpty()->text(), QStringLiteral("No open issue has Committed set on the board."));

    // "Committed" is offered although no issue uses it. The other two are the date fields found on
    // the board, and Status isn't among them because its values are options.
    QComboBox *picker = p->dateFieldPicker();
    QStringList options;
    for (int i = 0; i < picker->count(); ++i)
        options.append(picker->itemText(i));
    EXPECT_EQ(options, (QStringList{"Committed", "Due", "Target"}));
    EXPECT_EQ(picker->font(), theme::font(TextStyle::Callout)) << "the header bar's callout font";
    // Setting the index alone isn't enough: QComboBox sends activated only when a user picks an
    // entry, so the test sends it itself.
    picker->setCurrentIndex(1);
    Q_EMIT picker->activated(1);
    EXPECT_EQ(m_preferences.stringValue(PrioritisationPage::dateFieldKey(acme)), QStringLiteral("Due"));
    // The picked field is stored under a key made from the organisation, so another organisation's
    // choice stays unset.
    EXPECT_FALSE(m_preferences.contains(PrioritisationPage::dateFieldKey(QStringLiteral("globex"))));
    ASSERT_EQ(p->committedList().size(), 1);
    EXPECT_EQ(p->committedList().first().first->id, QStringLiteral("I2"));
    EXPECT_EQ(p->figures().overdueCount, 1);
    EXPECT_EQ(drawnIn(3), QColor(208, 59, 59)) << "one commitment overdue";

    ASSERT_TRUE(p->triageButton());
    EXPECT_EQ(p->triageButton()->text(), QStringLiteral("Triage"));
    EXPECT_EQ(p->triageButton()->property("symbol").toString(), QStringLiteral("sparkle"));
    EXPECT_FALSE(p->triageButton()->icon().isNull());
    p->triageButton()->click();
    EXPECT_EQ(m_triaged, QStringList{QStringLiteral("I1")});

    // Set before the issues change, so that the page reads the new team when it works out its
    // lists for them.
    m_team = QSet<QString>{QStringLiteral("ann")};
    IssueRecord outsider = record(QStringLiteral("I4"), 4, 5);
    outsider.assignees = {QStringLiteral("zed")};
    setIssues({record(QStringLiteral("I1"), 1, 2), outsider});
    ASSERT_EQ(p->triageList().size(), 1) << "an issue assigned only outside the team is gone; an unassigned one stays";
    EXPECT_EQ(p->triageList().first()->id, QStringLiteral("I1"));

    // Nothing is processed between this and the check: the hidden issue has to leave at once. The
    // history is still loaded, so the empty text is now the one for nothing to triage.
    m_hidden.toggle(QStringLiteral("I1"));
    EXPECT_TRUE(p->triageList().isEmpty()) << "a hidden issue leaves the list at once";
    EXPECT_EQ(p->triageEmpty()->text(), QStringLiteral("Nothing to triage: every open issue has a Status."));
}

// A committed date stands in a column down its list: its digits are of one width, so that
// "9 Mar" and "18 Mar" line up; the triage list's relative dates keep the plain caption font.
TEST_F(PrioritisationPageTest, CommittedDatesAreDrawnWithDigitsOfOneWidth)
{
    setWorkflowBoard(4);
    const QDateTime today = QDate::currentDate().startOfDay();
    // One issue for each list: I1 is off the board and goes to triage, while I2 has a Status and a
    // date eleven days ahead and goes to the committed list.
    setIssues({record(QStringLiteral("I1"), 1, 2),
               onBoard(record(QStringLiteral("I2"), 2, 3), {{QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("Todo"), 0)},
                                                            {QStringLiteral("Committed"), IssueFieldValue::date(today.addDays(11))}})});
    auto p = page();
    p->resize(1200, 800);
    p->show();
    PrioritisationIssueList *committed = p->committedView();
    PrioritisationIssueList *triage = p->triageView();
    ASSERT_TRUE(committed && triage);
    // The rows may reach the views after the page is shown, so the test waits for one in each list
    // before it asks for them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return committed->model()->rowCount() == 1 && triage->model()->rowCount() == 1; }, 20000));
    const PrioritisationIssueRow *due = committed->rows().rowAt(committed->model()->index(0, 0));
    const PrioritisationIssueRow *opened = triage->rows().rowAt(triage->model()->index(0, 0));
    ASSERT_TRUE(due && opened);
    EXPECT_EQ(due->trailingStyle, TextStyle::Callout);
    const QFont dueFont = PrioritisationIssueDelegate::trailingFont(*due);
    EXPECT_EQ(dueFont, kit::withMonospacedDigits(theme::font(TextStyle::Callout)));
    EXPECT_EQ(dueFont.family(), theme::font(TextStyle::Callout).family()) << "the callout's own face, whose digits are of one width";
    const QFontMetrics dueMetrics(dueFont);
    // The digit 1 is missing from the string because it is the one the others are measured
    // against, usually the narrowest in a proportional font.
    for (QChar digit : QStringLiteral("023456789"))
        EXPECT_EQ(dueMetrics.horizontalAdvance(digit), dueMetrics.horizontalAdvance(u'1')) << QString(digit).toStdString();
    EXPECT_EQ(PrioritisationIssueDelegate::trailingFont(*opened), theme::font(opened->trailingStyle));
}

// Two points are taken down, one tied to a match and one new, and then one is marked done. The
// store, the panel's lists and the page's figures are compared along the way, since all of them
// have to follow the same change.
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
    // Adding to a match stores a note linked to that issue and clears the text. The customer is
    // kept, since several points often come from one conversation.
    panel->addPoint(panel->shownMatches().first().record);
    ASSERT_EQ(m_notes.notes(acme).size(), 1);
    EXPECT_EQ(m_notes.notes(acme).first().issue->id, QStringLiteral("I7"));
    EXPECT_EQ(m_notes.notes(acme).first().customer, QStringLiteral("Globex"));
    EXPECT_TRUE(panel->textField()->toPlainText().isEmpty());
    EXPECT_EQ(panel->customerField()->text(), QStringLiteral("Globex")) << "the customer stays for the next point";

    panel->textField()->setPlainText(QStringLiteral("zz"));
    EXPECT_TRUE(panel->matchHeading()->isHidden()) << "two characters are no query";
    QTest::mouseClick(panel->urgencySegment(FieldNote::Urgency::Urgent), Qt::LeftButton);
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    ASSERT_EQ(m_notes.notes(acme).size(), 2);
    // "zz" was added second but is listed first: the earlier point went in with the form's preset
    // urgency, Soon.
    EXPECT_EQ(panel->listedOpen().first().text, QStringLiteral("zz")) << "urgent first";
    EXPECT_EQ(p->figures().urgentFieldNoteCount, 1);
    EXPECT_EQ(p->tileCaption(5)->text(), QStringLiteral("1 urgent"));

    // The store keeps its notes in the order they were added, so the last one is "zz", even though
    // the panel lists it first.
    const QUuid id = m_notes.notes(acme).last().id;
    // Marked done in the store and not by a click in the panel, so this checks that both the panel
    // and the page's figures follow the store.
    m_notes.setDone(id, true, acme);
    ASSERT_EQ(panel->listedDone().size(), 1);
    EXPECT_EQ(panel->listedDone().first().id, id);
    EXPECT_EQ(p->figures().openFieldNotes.size(), 1);
}

// Checks the look of the form's text field and how its height follows its text. Heights are
// compared with the field's own height when empty, so fixed padding doesn't matter.
TEST_F(PrioritisationPageTest, TheCaptureTextStandsInAFaintFillAndGrowsFromTwoLinesToSix)
{
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I7"), 7, 2)});
    auto p = page();
    p->resize(1000, 700);
    p->show();
    FieldCapturePanel *panel = p->capturePanel();
    EXPECT_TRUE(panel->addButton()->property("prominent").toBool()) << "Add as New Point is the prominent one";
    EXPECT_FALSE(panel->raiseButton()->property("prominent").toBool());
    auto *symbol = panel->findChild<kit::SymbolView *>(QStringLiteral("findAndAddSymbol"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->symbol(), QStringLiteral("text.magnifyingglass"));

    QPlainTextEdit *text = panel->textField();
    auto *box = dynamic_cast<RoundedFill *>(text->parentWidget());
    ASSERT_NE(box, nullptr) << "the text sits in a rounded fill";
    EXPECT_EQ(box->radius(), 8);
    // The expected opacity is the secondary colour's own times 0.08, the same faint fill that the
    // page's tiles have.
    EXPECT_NEAR(box->fill().alphaF(), theme::color(ThemeColor::TextSecondary).alphaF() * 0.08, 0.005);
    EXPECT_EQ(box->layout()->contentsMargins(), QMargins(10, 10, 10, 10));
    EXPECT_EQ(text->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(text->font().pointSizeF(), theme::font(TextStyle::Title3).pointSizeF());

    const int line = text->fontMetrics().lineSpacing();
    struct Case
    {
        const char *name;
        QString text;
        int lines;
    };
    const QList<Case> cases{
        {"empty: two lines", QString(), 2},
        {"one line: still two", QStringLiteral("Slow"), 2},
        {"four lines", QStringLiteral("a\nb\nc\nd"), 4},
        {"ten lines stop at six", QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj"), 6},
    };
    // The empty field is measured first as the base of two lines. Four lines should then add 2
    // line heights, and ten lines should add 4, because growth stops at six.
    text->setPlainText(QString());
    QCoreApplication::processEvents();
    const int two = text->height();
    for (const Case &c : cases) {
        text->setPlainText(c.text);
        // The field may take its new height in a later turn, so pending events are processed
        // before it is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(text->height(), two + (c.lines - 2) * line) << c.name;
    }

    // A match row stands on the same faint fill.
    text->setPlainText(QStringLiteral("Issue"));
    QCoreApplication::processEvents();
    auto *row = panel->findChild<RoundedFill *>(QStringLiteral("match"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->radius(), 8);
    EXPECT_EQ(row->layout()->contentsMargins(), QMargins(8, 8, 8, 8));
}

// Covers what each way of pressing Return does: nothing on blank text, a new line with Shift, and
// an added point otherwise.
TEST_F(PrioritisationPageTest, ReturnInTheTextFieldAddsThePointAndShiftReturnStartsALine)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    QPlainTextEdit *text = panel->textField();

    // Spaces and a line break count as blank, so Return must neither store a note nor be taken for
    // an added point.
    text->setPlainText(QStringLiteral("  \n "));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_TRUE(m_notes.notes(acme).isEmpty()) << "a blank text adds nothing on Return";

    text->setPlainText(QStringLiteral("Export is slow"));
    // setPlainText leaves the cursor at the start. Without this move, the line break and the words
    // typed next would land in front of "Export".
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(text, QStringLiteral("on big boards"));
    EXPECT_TRUE(m_notes.notes(acme).isEmpty()) << "Shift-Return is a new line, not an add";

    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_EQ(m_notes.notes(acme).size(), 1);
    EXPECT_EQ(m_notes.notes(acme).first().text, QStringLiteral("Export is slow\non big boards"));
    EXPECT_TRUE(text->toPlainText().isEmpty()) << "the form is reset for the next point";

    text->setPlainText(QStringLiteral("Keypad"));
    // The keypad's key has a code and a modifier of its own, so a check for Key_Return alone would
    // miss it.
    QTest::keyClick(text, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(m_notes.notes(acme).size(), 2) << "the keypad's Enter adds as Return does";
}

// The title has to begin with "Issue" so that the typed word finds it, and to be longer than the
// panel is wide so that it has to wrap.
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
    // The lookup gives a QLabel, and the cast tells the compiler that it is the kit's label, which
    // also knows its theme colour. The cast isn't checked at run time.
    EXPECT_EQ(static_cast<kit::Label *>(title)->color(), ThemeColor::TextPrimary) << "a plain button's text";
    auto *row = dynamic_cast<RoundedFill *>(panel->findChild<QWidget *>(QStringLiteral("match")));
    ASSERT_TRUE(row) << "each match stands on a faint rounded fill";
    EXPECT_EQ(row->radius(), 8);
    p->resize(1280, 800);
    p->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(row->isVisible());
    // The heading's lower edge and the row's upper edge are both mapped into the panel, so the gap
    // between them can be read even though they may have different parents.
    const int headingBottom = panel->matchHeading()->mapTo(panel, QPoint(0, panel->matchHeading()->height())).y();
    EXPECT_EQ(row->mapTo(panel, QPoint(0, 0)).y() - headingBottom, 6) << "the heading stands 6 points over its rows";
    auto *opener = panel->findChild<QWidget *>(QStringLiteral("open"));
    ASSERT_TRUE(opener);
    // Given a fixed size so that the point (150, 30) is its middle. The click goes to the whole
    // text area and not to the title label, which shows that the area itself opens the issue.
    opener->resize(300, 60);
    QTest::mouseClick(opener, Qt::LeftButton, {}, QPoint(150, 30));
    ASSERT_EQ(m_opened.size(), 1) << "anywhere in the texts opens the match";
    EXPECT_EQ(panel->textField()->toPlainText(), QStringLiteral("Issue")) << "opening keeps the typed text";
}

// Rows are followed by identity: typing on may drop rows or keep them, but a match that stays must
// not get a new widget. New rows at every key would flicker and cost time.
TEST_F(PrioritisationPageTest, AKeyThatKeepsAMatchKeepsItsRow)
{
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I7"), 7, 2), record(QStringLiteral("I8"), 8, 3)});
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    QPlainTextEdit *text = panel->textField();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Issue"));
    // Finds a match's row by its visible title: the row is the title label's grandparent. The
    // QPointer becomes null once the widget is deleted, which is how the test sees that a row has
    // gone.
    const auto rowOf = [panel](const QString &title) -> QPointer<QWidget> {
        for (auto *label : panel->findChildren<QLabel *>(QStringLiteral("title")))
            if (label->text() == title && label->isVisibleTo(panel))
                return label->parentWidget()->parentWidget();
        return nullptr;
    };
    const QPointer<QWidget> seven = rowOf(QStringLiteral("Issue 7"));
    const QPointer<QWidget> eight = rowOf(QStringLiteral("Issue 8"));
    ASSERT_TRUE(seven && eight);

    QTest::keyClick(text, Qt::Key_Space);
    // Carries out pending deleteLater calls now. Without this, a replaced row would still be alive
    // and the check below would pass for the wrong reason.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seven && eight) << "a key that leaves the query as it was makes no row again";
    EXPECT_EQ(rowOf(QStringLiteral("Issue 7")), seven);

    // After the space the text now reads "Issue 7", which leaves one match. Its row must be the
    // same widget as before, while the other row is deleted.
    QTest::keyClick(text, Qt::Key_7, Qt::NoModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(panel->shownMatches().size(), 1);
    EXPECT_EQ(panel->shownMatches().first().record.id, QStringLiteral("I7"));
    EXPECT_TRUE(seven) << "the match that stays keeps its row";
    EXPECT_EQ(rowOf(QStringLiteral("Issue 7")), seven);
    EXPECT_FALSE(eight) << "the match that went takes its row with it";

    // Same id, other title. A row is kept only while it would show the same, so this one is made
    // again although the issue is the same.
    IssueRecord renamed = record(QStringLiteral("I7"), 7, 2);
    renamed.title = QStringLiteral("Issue 7 renamed");
    setIssues({renamed});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(rowOf(QStringLiteral("Issue 7"))) << "a match that shows otherwise gets a row of its own";
    EXPECT_TRUE(rowOf(QStringLiteral("Issue 7 renamed")));
}

// Two issues more than can be shown, so that both the limit and the order matter.
TEST_F(PrioritisationPageTest, TheMatchRowsAreMadeAFewATurnInTheirOrder)
{
    setWorkflowBoard(4);
    QList<IssueRecord> records;
    for (int n = 1; n <= maxMatches + 2; ++n) {
        IssueRecord r = record(QStringLiteral("I%1").arg(n), n, 1);
        // A minute is added per number, so a higher number means a newer issue and the oldest two,
        // 1 and 2, fall outside the limit.
        r.createdAt = r.createdAt.addSecs(n * 60);
        records.append(r);
    }
    setIssues(records);
    auto p = page();
    p->resize(1200, 900);
    p->show();
    FieldCapturePanel *panel = p->capturePanel();
    // Reads the titles by their height on the panel and not by the order of the child widgets,
    // since rows made in later turns have to appear in the right place too.
    const auto shownTitles = [panel] {
        QList<std::pair<int, QString>> placed;
        for (auto *label : panel->findChildren<QLabel *>(QStringLiteral("title")))
            if (label->isVisibleTo(panel))
                placed.append({label->mapTo(panel, QPoint()).y(), label->text()});
        std::sort(placed.begin(), placed.end());
        QStringList titles;
        for (const auto &[y, title] : placed)
            titles.append(title);
        return titles;
    };
    panel->textField()->setPlainText(QStringLiteral("Issue"));
    ASSERT_EQ(panel->shownMatches().size(), maxMatches);
    // No events have been processed since the text was set, so this counts the rows of the first
    // turn. The full list of matches is already known at this point.
    EXPECT_EQ(panel->findChildren<QLabel *>(QStringLiteral("title")).size(), FieldCapturePanel::matchRowsPerTurn)
        << "one turn makes only a few rows";
    QStringList newestFirst;
    // Counts down from the newest issue until the limit is reached, which ends at "Issue 3".
    for (int n = maxMatches + 2; newestFirst.size() < maxMatches; --n)
        newestFirst.append(QStringLiteral("Issue %1").arg(n));
    (void)QTest::qWaitFor([&] { return shownTitles() == newestFirst; });
    // The result of the wait is dropped on purpose: if it ran out of time, this comparison prints
    // both lists, which says more than a failed wait.
    ASSERT_EQ(shownTitles(), newestFirst);
}

// From matchedAsideFrom issues on, matching runs on a worker. The test types before, during and
// after such a scan and checks that what shows belongs to the text that is there now.
TEST_F(PrioritisationPageTest, ALargeHistorysMatchesAreWorkedOutAsideAndOnlyTheLastTypedLands)
{
    setWorkflowBoard(4);
    QList<IssueRecord> records;
    // Exactly as many issues as it takes for the matching to go aside. There have to be at least
    // 1234 of them, because a search further down expects that issue.
    for (int n = 1; n <= int(FieldCapturePanel::matchedAsideFrom); ++n)
        records.append(record(QStringLiteral("I%1").arg(n), n, 1 + n % 28));
    setIssues(records);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    QPlainTextEdit *text = panel->textField();
    text->setFocus();
    const auto shownIds = [panel] {
        QStringList ids;
        for (const CaptureMatch &match : panel->shownMatches())
            ids.append(match.record.id);
        return ids;
    };
    // The same question asked directly on this thread, over the same history and without index
    // hits. The worker's answer has to equal it, order included.
    const auto expectedIds = [this](const QString &query) {
        QStringList ids;
        for (const CaptureMatch &match : captureMatches(query, {}, m_issues.history(acme)))
            ids.append(match.record.id);
        return ids;
    };

    QTest::keyClicks(text, QStringLiteral("Issue 12"));
    EXPECT_TRUE(panel->matchingOut()) << "the keys do not wait for a scan of every issue";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->matchingOut(); })) << "!panel->matchingOut()";
    EXPECT_EQ(shownIds(), expectedIds(QStringLiteral("Issue 12")));
    EXPECT_EQ(panel->shownMatches().size(), maxMatches);
    EXPECT_EQ(panel->matchHeading()->text(), QStringLiteral("Already raised? Add the point to one of these"));

    // Keys typed while the matches are worked out: only the last text's land.
    QTest::keyClick(text, Qt::Key_3, Qt::NoModifier);
    // The text goes from "Issue 123" to "Issue 1234" before events are processed, so the first
    // scan is out of date when its answer arrives and must be dropped.
    QTest::keyClick(text, Qt::Key_4, Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->matchingOut(); })) << "!panel->matchingOut()";
    EXPECT_EQ(shownIds(), expectedIds(QStringLiteral("Issue 1234")));
    EXPECT_EQ(shownIds(), QStringList{QStringLiteral("I1234")});

    // Cut to two characters while a scan runs: the matches go at once and the scan's never come.
    QTest::keyClick(text, Qt::Key_Backspace);
    // Without a scan under way here, the next step would prove nothing about dropping one.
    ASSERT_TRUE(panel->matchingOut());
    text->setPlainText(QStringLiteral("Is"));
    EXPECT_FALSE(panel->matchingOut());
    EXPECT_TRUE(panel->shownMatches().isEmpty());
    EXPECT_TRUE(panel->matchHeading()->isHidden());
    // Lets the abandoned scan finish and then gives its result two turns of the event loop to
    // arrive. If it were still accepted, the matches would come back and the last check would
    // fail.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->shownMatches().isEmpty()) << "the older text's matches never replace the newer";
}

// Unlike the capture text, which needs more than two characters, this search answers to one, and
// with nothing typed it offers the newest open issues.
TEST_F(PrioritisationPageTest, TheLinkPopoverSearchesFromTheFirstCharacterAndShowsThirty)
{
    setWorkflowBoard(4);
    QList<IssueRecord> records;
    for (int n = 1; n <= 36; ++n) {
        IssueRecord r = record(QStringLiteral("I%1").arg(n), n, 1);
        r.createdAt = r.createdAt.addSecs(n * 60);
        // The newest issue of all is closed. It must be missing from the untyped list and from the
        // search for its own number.
        records.append(n == 36 ? closed(r, 2) : r);
    }
    setIssues(records);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    const FieldNote note = stored(QStringLiteral("to link"));

    // Held by a QPointer because a pick deletes the popover, which the end of the test checks.
    QPointer<QDialog> popover = panel->openLinkPopover(note);
    auto *search = popover->findChild<QLineEdit *>();
    auto *results = popover->findChild<QListWidget *>(QStringLiteral("results"));
    ASSERT_TRUE(search && results);
    // The search field the filter bars use, with its magnifier and clear button.
    auto *field = popover->findChild<FilterSearchField *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->field(), search);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Find an issue"));
    // A dialog draws no edge: the popover's is the framed panel that fills it.
    auto *edge = popover->findChild<QFrame *>(QStringLiteral("popoverFrame"));
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->frameShape(), QFrame::StyledPanel);
    EXPECT_GT(edge->frameWidth(), 0);
    EXPECT_TRUE(edge->isAncestorOf(results));
    const auto shown = [results] {
        QStringList ids;
        for (int i = 0; i < results->count(); ++i)
            ids.append(results->item(i)->data(Qt::UserRole).toString());
        return ids;
    };
    // "#7" finds that number alone and not 17 or 27. A plain "3" finds the open issues with a 3 in
    // them, newest first, from 35 down to 3, without the closed 36.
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
            // Of the 35 open issues the newest thirty are numbers 35 down to 6.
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
    // The signal a click on the row would cause, sent by hand. The pick has to link the stored
    // note to the issue and close the popover.
    Q_EMIT results->itemClicked(results->item(0));
    EXPECT_EQ(m_notes.notes(acme).first().issue->id, QStringLiteral("I7"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover) << "a pick closes the popover";
}

// The linked title is 18 characters repeated 12 times, 216 in all, far more than the panel can
// show in a line. If the label asked for its full width, it would push the row's menu out of the
// panel.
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
    // The menu button's right edge, in the panel's coordinates, must not lie past the panel's own.
    EXPECT_LE(menu->mapTo(panel, QPoint(menu->width(), 0)).x(), panel->width()) << "the menu stays in sight";
    auto *link = row->findChild<QLabel *>(QStringLiteral("link"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->text().endsWith(u'…')) << "the title is cut to the room left";
    EXPECT_TRUE(link->toolTip().contains(QStringLiteral("api#9"))) << "the whole link is in its help";
}

// The panel tells the two cases apart by whether the note is in the store. A stored note gets the
// link and the form is left alone; a note that came from the form is added with its link and the
// form is cleared.
TEST_F(PrioritisationPageTest, ANewIssueLinksAStoredNoteOrStoresTheFormsNote)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    // In this test the name hides the fixture's function stored().
    FieldNote stored;
    stored.text = QStringLiteral("stored");
    stored.raisedAt = QDateTime::currentDateTimeUtc();
    m_notes.add(stored, acme);
    const FieldNote::LinkedIssue made{QStringLiteral("I9"), QStringLiteral("acme/api"), 9, QStringLiteral("New"),
                                      QUrl(QStringLiteral("https://github.com/acme/api/issues/9"))};
    panel->textField()->setPlainText(QStringLiteral("kept in the form"));
    // The text typed in the form has nothing to do with this note, so it must survive the new
    // link.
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

// The word searched for is only in the indexed body. The issue's own title doesn't have it, so a
// match can only come through the index.
TEST_F(PrioritisationPageTest, TheTextIndexIsAskedAfterAPauseAndItsSnippetShows)
{
    QTemporaryDir folder;
    IssueTextIndex index(folder.filePath(QStringLiteral("IssueText.sqlite")));
    // The index is filled before the page exists, so the search can't run ahead of the write. The
    // locals are destroyed in reverse order: the page first, then the index, then the folder that
    // holds its file.
    async::runToCompletion(index.write({IssueText{QStringLiteral("I7"), acme, QStringLiteral("acme/api"), 7, QStringLiteral("Crash"),
                                                  QStringLiteral("the <b>export</b> is slow"), QString(),
                                                  QDateTime::currentDateTimeUtc()}}));
    m_index = &index;
    std::vector<std::chrono::milliseconds> waits;
    // Stands in for real waiting and notes each pause asked for. The test needn't sit through the
    // pause and can check its length and how often it was asked for.
    async::ScopedSleepOverride sleeps([&waits](std::chrono::milliseconds ms) { waits.push_back(ms); });
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I7"), 7, 2)});
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    panel->textField()->setPlainText(QStringLiteral("ex"));
    EXPECT_TRUE(waits.empty()) << "no query, no search";
    panel->textField()->setPlainText(QStringLiteral("export"));
    ASSERT_TRUE(QTest::qWaitFor([panel] { return !panel->hits().isEmpty(); }, 5000));
    // One pause of 150 milliseconds in all: the two characters typed first led to no search, and
    // the longer text to exactly one.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(150)});
    ASSERT_EQ(panel->shownMatches().size(), 1);
    ASSERT_TRUE(panel->shownMatches().first().snippet.has_value());
    // The hit comes back between double square brackets, a marking that can't be confused with the
    // tags in the stored text. SnippetText later turns it into bold.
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
    // Written once first, so that there is a file to take away and a path that is known to work.
    ASSERT_TRUE(m_preferences.sync());
    const QString file = m_preferences.fileName();
    ASSERT_TRUE(QFile::remove(file));
    // A folder with the file's name makes the write fail on any system, without depending on
    // permissions, which a privileged user could bypass.
    ASSERT_TRUE(QDir().mkpath(file)) << "a folder where the file goes: no write gets through";

    panel->textField()->setPlainText(QStringLiteral("Export is slow"));
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    // The write happens in a later turn of the event loop, so its failure and the banner appear
    // only after this.
    QCoreApplication::processEvents(); // the preferences' write
    settleDeletions();
    auto *banner = panel->findChild<Banner *>(QStringLiteral("notesNotSaved"));
    ASSERT_TRUE(banner) << "said in place";
    EXPECT_TRUE(banner->message().startsWith(QStringLiteral("Not saved. Couldn't save the preferences"))) << banner->message().toStdString();
    ASSERT_TRUE(m_notes.saveError());
    ASSERT_EQ(panel->listedOpen().size(), 1) << "kept in memory";

    // Frees the path again. The retry button then has to write the note that was kept in memory,
    // with nothing typed a second time.
    ASSERT_TRUE(QDir(file).removeRecursively());
    ASSERT_TRUE(banner->retryButton());
    QTest::mouseClick(banner->retryButton(), Qt::LeftButton);
    settleDeletions();
    EXPECT_FALSE(m_notes.saveError());
    EXPECT_FALSE(panel->findChild<Banner *>(QStringLiteral("notesNotSaved")));
    // Read from the file itself and not through the preferences, which would also answer from
    // memory.
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("Export is slow"));
}

// Notes whose stored value could not be read are kept aside and the page says so, with the kept
// text to look at and the choice to let it go.
TEST_F(PrioritisationPageTest, NotesThatCouldNotBeReadAreToldAndWhatWasKeptCanBeSeen)
{
    // Cut off in the middle of a string, so it can't be parsed as JSON.
    const QByteArray stored = "{\"acme\": [ {\"text\": \"half a no";
    // Put in place before the store below is made, because the test needs a store that starts from
    // this value. The fixture's own store was built earlier and isn't used here.
    m_preferences.setValue(FieldNotesStore::preferencesKey, stored);
    FieldNotesStore notes(m_preferences);
    // The panel on its own, without a page around it and with no callbacks given.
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
    // The text shown has to be the stored one to the last character, since this is the user's only
    // way to get the notes back.
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8(stored));
    EXPECT_TRUE(text->isReadOnly());

    // Letting go removes the kept text from the preferences and the banner from the panel. Until
    // then both stay.
    auto *discard = dialog->findChild<QPushButton *>(QStringLiteral("discardSetAside"));
    ASSERT_TRUE(discard);
    QTest::mouseClick(discard, Qt::LeftButton);
    settleDeletions();
    EXPECT_FALSE(m_preferences.contains(FieldNotesStore::setAsideKey));
    EXPECT_FALSE(panel.findChild<Banner *>(QStringLiteral("notesSetAside")));
}

// With 300 issues, a widget for every row would make the page slow to build. One item view paints
// them all, and the page around it does the scrolling.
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
    EXPECT_GE(view->height(), 300 * PrioritisationIssueDelegate::rowHeight) << "as tall as all its rows: the page scrolls";
    // Its bar is the flat one, the thumb alone, not the platform's groove painted at every jump.
    QScrollBar *bar = view->verticalScrollBar();
    EXPECT_EQ(bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar), kit::flatBarExtent);

    const QModelIndex first = view->model()->index(0, 0);
    const PrioritisationIssueRow *row = view->rows().rowAt(first);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, p->triageList().first()->id);
    EXPECT_TRUE(row->caption.contains(QStringLiteral("Not on the board"))) << row->caption.toStdString();
    EXPECT_TRUE(row->titleColor == ThemeColor::TextPrimary) << "a title, not a link";
    // The click goes to the viewport, since the rows are painted and have no widgets of their own
    // to click on.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_TRUE(m_opened.first().contains(QString::number(p->triageList().first()->number))) << m_opened.first().toStdString();

    // Hiding an issue takes its row out, once the events under way are over.
    m_hidden.toggle(row->id);
    // The row leaves the view in a later turn, so that a change made from inside a row's own click
    // or menu doesn't remove the row still being handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(p->triageList().size(), 299);
    EXPECT_EQ(p->triageView()->model()->rowCount(), 299);
}

// A triage row's date says how long ago it was opened, in the relative words every list uses; its
// help, the moment, is written only when asked for.
TEST_F(PrioritisationPageTest, ATriageRowShowsHowLongAgoItWasOpenedAndTheMomentInItsHelp)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The relative words depend on the current time. Pinning it keeps "3 hours ago" from changing
    // while the test runs.
    relative::ScopedNowOverride pinned(now);
    setWorkflowBoard(4);
    // Shown newest first, the order is I3 at 20 seconds, I1 at 3 hours and I2 at 40 days. That is
    // why row 1 is expected to say "3 hours ago".
    const struct
    {
        QString id;
        QDateTime opened;
    } cases[] = {
        {QStringLiteral("I1"), now.addSecs(-3 * 3600)},
        {QStringLiteral("I2"), now.addDays(-40)},
        {QStringLiteral("I3"), now.addSecs(-20)},
    };
    QList<IssueRecord> records;
    for (const auto &c : cases) {
        IssueRecord r = record(c.id, c.id.mid(1).toLongLong(), 2);
        r.createdAt = c.opened;
        records.append(r);
    }
    setIssues(records);
    auto p = page();
    PrioritisationIssueList *view = p->triageView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->rowCount(), 3);
    // Each row is compared with the text worked out from its own issue, so a date put in the wrong
    // row is noticed as well as wrong words.
    for (int i = 0; i < 3; ++i) {
        const QModelIndex index = view->model()->index(i, 0);
        const PrioritisationIssueRow *row = view->rows().rowAt(index);
        ASSERT_NE(row, nullptr);
        const IssueRecord *issue = p->triageList().at(i);
        EXPECT_EQ(view->model()->data(index, PrioritisationIssueModel::TrailingRole).toString(),
                  relative::dateText(issue->createdAt, now, QTimeZone::systemTimeZone()))
            << issue->id.toStdString();
        EXPECT_EQ(view->model()->data(index, Qt::ToolTipRole).toString(),
                  QStringLiteral("Opened ") + relative::helpText(issue->createdAt, QTimeZone::systemTimeZone(), QLocale()));
    }
    EXPECT_EQ(view->model()->data(view->model()->index(1, 0), PrioritisationIssueModel::TrailingRole).toString(),
              QStringLiteral("3 hours ago"));

    // The words move on with the clock while the list is shown.
    p->resize(1040, 740);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    // The clock moves on an hour without any change to the issues. Refreshing the dates has to be
    // enough to turn 3 hours into 4.
    pinned.set(now.addSecs(3600));
    view->refreshDates();
    EXPECT_EQ(view->model()->data(view->model()->index(1, 0), PrioritisationIssueModel::TrailingRole).toString(),
              QStringLiteral("4 hours ago"));
}

// Both lists draw the assignees' pictures at the trailing edge of their rows, as the other lists
// of issues do; an issue without assignees has none there.
TEST_F(PrioritisationPageTest, TriageAndCommittedRowsDrawTheirAssigneesPictures)
{
    setWorkflowBoard(4);
    const QDateTime today = QDate::currentDate().startOfDay();
    // Two of each list alike but for their assignees, so that their rows differ only there.
    const IssueFieldValues due{{QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("Todo"), 0)},
                               {QStringLiteral("Committed"), IssueFieldValue::date(today.addDays(3))}};
    // The issues of a pair share their number and day, so in each list the two rows are painted
    // alike except for the pictures.
    setIssues({record(QStringLiteral("I1"), 1, 3, {QStringLiteral("ana"), QStringLiteral("bo")}), record(QStringLiteral("I2"), 1, 3),
               onBoard(record(QStringLiteral("I3"), 3, 4, {QStringLiteral("cy")}), due), onBoard(record(QStringLiteral("I4"), 3, 4), due)});
    auto p = page();
    p->resize(1040, 740);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    PrioritisationIssueList *triage = p->triageView();
    PrioritisationIssueList *committed = p->committedView();
    ASSERT_TRUE(triage && committed);
    ASSERT_EQ(triage->model()->rowCount(), 2);
    ASSERT_EQ(committed->model()->rowCount(), 2);

    // The rows' trailing squares, where the pictures stand: with and without assignees.
    const auto differing = [](PrioritisationIssueList *view, const QStringList &people) {
        const QImage shot = view->viewport()->grab().toImage();
        int with = -1;
        for (int i = 0; i < 2; ++i)
            if (view->rows().rowAt(view->model()->index(i, 0))->people == people)
                with = i;
        if (with < 0)
            return -1;
        const QRect a = view->visualRect(view->model()->index(with, 0));
        const QRect b = view->visualRect(view->model()->index(1 - with, 0));
        int count = 0;
        for (int x = 0; x < 18; ++x)
            for (int y = 2; y < 22; ++y)
                count += shot.pixelColor(a.right() - x, a.top() + y) != shot.pixelColor(b.right() - x, b.top() + y);
        return count;
    };
    // More than 50 differing pixels of 360: enough to tell a drawn picture from a stray
    // difference, without asking for an exact image.
    EXPECT_GT(differing(triage, {QStringLiteral("ana"), QStringLiteral("bo")}), 50);
    EXPECT_GT(differing(committed, {QStringLiteral("cy")}), 50);
}

// A shipped issue is a painted row of its card's list: the category bar, the title over the
// repository, number, category and close time, and the assignees resolved in the snapshot.
TEST_F(PrioritisationPageTest, AShippedRowShowsItsCategoryItsCloseTimeAndItsAssignees)
{
    setWorkflowBoard(4);
    setMembers({Person{QStringLiteral("ana"), QStringLiteral("Ana"), QUrl(QStringLiteral("http://127.0.0.1:1/ana.png"))}});
    // Two minutes ago, but never before one second past local midnight, so that the issue normally
    // falls on today's card even if the test runs at night.
    const QDateTime closedAt = std::max(QDate::currentDate().startOfDay().toUTC().addSecs(1),
                                        QDateTime::currentDateTimeUtc().addSecs(-120));
    IssueRecord feature = record(QStringLiteral("I7"), 7, 2, {QStringLiteral("ana"), QStringLiteral("bo")}, {QStringLiteral("feature")});
    feature.title = QStringLiteral("Speed up the nightly export so that the reports are ready before the team starts");
    feature.closedAt = closedAt;
    feature.stateReason = QStringLiteral("COMPLETED");
    IssueRecord bare = record(QStringLiteral("I8"), 8, 2);
    // Closed a second earlier, so this one comes second in the list, which shows the latest
    // closing first.
    bare.closedAt = closedAt.addSecs(-1);
    bare.stateReason = QStringLiteral("COMPLETED");
    setIssues({feature, bare});
    OrgStore *orgs = &m_orgs;
    // Built by hand because page() passes no organisation store, and this page needs one to find
    // the members' names and pictures.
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
    const QString time = dates::shortTime(closedAt.toLocalTime().time());
    EXPECT_EQ(shipped.caption, QStringLiteral("api#7 \u00b7 New things \u00b7 ") + time);
    // No configuration is stored, so the categories are the ones in force by default. The label
    // "feature" puts the issue in the first of them, which the caption calls "New things".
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
    EXPECT_EQ(plain.caption, QStringLiteral("api#8 \u00b7 ") + dates::shortTime(bare.closedAt->toLocalTime().time()));
    ASSERT_TRUE(plain.bar.has_value());
    // With no category the bar keeps its place but is drawn in the secondary colour at 0.4 of its
    // own opacity. The titles of all rows thus start at the same edge.
    EXPECT_NEAR(plain.bar->alphaF(), theme::color(ThemeColor::TextSecondary).alphaF() * 0.4, 0.01);
    EXPECT_TRUE(plain.people.isEmpty());

    // The long title wraps onto a second line, cut there; the row grows for it.
    const QStringList lines = PrioritisationIssueDelegate::titleLines(shipped, 160);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\u2026"))) << lines.join(u'|').toStdString();
    EXPECT_GT(PrioritisationIssueDelegate::heightOf(shipped, 160), PrioritisationIssueDelegate::heightOf(plain, 160));
    // Cut so, the title shows whole under the pointer over its caption; with room for both, there
    // is nothing to add.
    EXPECT_EQ(PrioritisationIssueDelegate::cutText(shipped, QString(), QRect(0, 0, 160, 60)),
              shipped.title + u'\n' + shipped.caption);
    EXPECT_EQ(PrioritisationIssueDelegate::cutText(plain, QString(), QRect(0, 0, 160, 60)), QString());
    // A caption alone too long for its room counts as cut too.
    EXPECT_EQ(PrioritisationIssueDelegate::cutText(plain, QString(), QRect(0, 0, 40, 60)), plain.title + u'\n' + plain.caption);

    ASSERT_NE(list, nullptr);
    // On a narrow page the card cuts the long title.
    p->resize(640, 900);
    QCoreApplication::processEvents();
    bool hovered = false;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        const QModelIndex at = list->model()->index(i, 0);
        const PrioritisationIssueRow *row = list->rows().rowAt(at);
        if (row->id != QStringLiteral("I7"))
            continue;
        hovered = true;
        const QRect place = list->visualRect(at);
        // Worked out from the row's actual rectangle and trailing text, which is what the view has
        // to go by. The hover text may go on after it, so only its beginning is compared.
        const QString cut = PrioritisationIssueDelegate::cutText(*row, list->rows().trailingText(*row), place);
        ASSERT_FALSE(cut.isEmpty()) << "the long title is cut in its card";
        EXPECT_TRUE(hoverText(*list->viewport(), place.center()).startsWith(cut));
    }
    EXPECT_TRUE(hovered) << "the long title's row is on the first card shown";
    // Puts the hover text away and gives the page its width back, so that neither gets in the way
    // of the click that follows.
    QToolTip::hideText();
    p->resize(1200, 900);
    QCoreApplication::processEvents();

    // A click on the row opens the issue.
    const QModelIndex first = list->model()->index(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    ASSERT_EQ(m_opened.size(), 1);
    // Takes the number from the issue that is in the first row, since either of the two may be the
    // first on its card.
    const QString number = list->rows().rowAt(first)->id == QStringLiteral("I7") ? QStringLiteral("7") : QStringLiteral("8");
    EXPECT_TRUE(m_opened.first().contains(number)) << m_opened.first().toStdString();

    // Present mode draws the same rows larger.
    p->setPresenting(true);
    // The view is asked for again after the switch, so the test doesn't rely on a pointer from
    // before it.
    PrioritisationIssueList *presented = p->todayShippedView() ? p->todayShippedView() : p->earlierShippedView();
    ASSERT_NE(presented, nullptr);
    const PrioritisationIssueRow *large = presented->rows().rowAt(presented->model()->index(0, 0));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->avatarSize, 24);
    EXPECT_EQ(large->titleStyle, TextStyle::Title3);
    EXPECT_EQ(large->captionStyle, TextStyle::Callout);
}

// Both settings are in one organisation's record, so a change to either is announced to the page.
// The page has to compare the parts it uses and leave other changes alone, or it would rebuild for
// something it doesn't show.
TEST_F(PrioritisationPageTest, AFieldViewsLayoutPassesByWhileTheWorkflowBoardRebuildsThePage)
{
    setWorkflowBoard(4);
    setIssues({ record(QStringLiteral("I1"), 1, 2) });
    auto p = page();
    auto *rebuild = p->findChild<ShownRebuild *>();
    ASSERT_TRUE(rebuild);
    // Counted from here, since building the page and loading the issues may already have caused
    // rebuilds.
    const int before = rebuild->rebuilds();

    // Another page's layout switch saves the field view into the same settings record.
    FieldView view = FieldView::named(QUuid::createUuid(), QStringLiteral("Bugs"));
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    view.layout = FieldViewLayout::table;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    ASSERT_EQ(m_configs.config(acme).get<FieldViewSettings>().fieldViews.size(), 1);
    EXPECT_EQ(rebuild->rebuilds(), before);

    // The counterpart to the check above: a change the page does depend on causes exactly one
    // rebuild.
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
    // The lists scroll with the page.
    QScrollBar *bar = p->findChild<PageScrollArea *>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);

    // Connected after the first rows are in, so these count only what the rename causes. A reset,
    // or a row taken out and put back, would show the same text but lose the place and selection.
    int resets = 0;
    int inserted = 0;
    int removed = 0;
    QList<int> changedRows;
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsRemoved, [&removed] { ++removed; });
    // A change can be announced for a range of rows. Spelling the range out shows whether
    // neighbours were repainted for nothing.
    QObject::connect(view->model(), &QAbstractItemModel::dataChanged,
                     [&changedRows](const QModelIndex &from, const QModelIndex &to) {
                         for (int row = from.row(); row <= to.row(); ++row)
                             changedRows.append(row);
                     });

    // The ids start at 1 and the list at 0, so index 6 is issue I7.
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
    EXPECT_EQ(bar->value(), scrolled) << "the page stays where it was scrolled to";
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
    // Counts signals from both lists together. It should still be 0 after switching to present
    // mode and back, because the mode changes only the summary above the lists.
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
    EXPECT_EQ(p->tileValue(2)->font().pixelSize(), 44) << "the summary is larger";
    EXPECT_EQ(p->tileValue(2)->font().weight(), QFont::DemiBold);
    // Today's card's title: title 2, semibold, while presenting; the headline otherwise.
    const auto todayTitle = [&p]() -> const QLabel * {
        for (const QLabel *label : p->findChildren<QLabel *>())
            if (label->isVisibleTo(p.get()) && (label->text() == u"This morning"_qs || label->text() == u"Today so far"_qs))
                return label;
        return nullptr;
    };
    ASSERT_NE(todayTitle(), nullptr);
    EXPECT_EQ(todayTitle()->font().pointSizeF(), theme::font(TextStyle::Title2).pointSizeF());
    EXPECT_EQ(todayTitle()->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(digitsOfOneWidth(p->tileValue(2)->font())) << "figures in digits of one width";
    // Switching back has to restore the ordinary size and font exactly, not just something
    // smaller.
    p->presentToggle()->click();
    EXPECT_EQ(p->tileValue(2)->font().pixelSize(), 30);
    EXPECT_EQ(p->tileValue(2)->font().weight(), QFont::DemiBold);
    EXPECT_EQ(todayTitle()->font(), theme::font(TextStyle::Headline));
    EXPECT_TRUE(digitsOfOneWidth(p->tileValue(2)->font()));
    EXPECT_EQ(signals, 0);
}

// Thousands of issues waiting for triage are given their rows over a few turns of the event loop,
// the newest first; the count is the whole list's from the start, and a history that changes
// before the last rows are made is read afresh rather than through the records it let go.
TEST_F(PrioritisationPageTest, AThousandsLongListIsGivenItsRowsOverAFewTurns)
{
    setWorkflowBoard(4);
    QList<IssueRecord> many;
    // The minutes added make the highest number the newest, I4000. The count has to stay below the
    // page's limit for working out aside, because the list is read straight after the page is
    // built.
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
    // Some rows are there at once, so the top of the page is filled, and the rest follow in later
    // turns.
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
    // One more turn, in case a batch from the earlier list was still waiting to add its rows.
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
    // Everything the page had listed points into the history that goes here, so it has to let go
    // of its pointers. With no history at all it says "Loading issues." again, and not that there
    // is nothing to triage.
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
    // The remainders mix the cases. Multiples of 3 are on the board with a Status, and a date from
    // 5 days back to 5 ahead; other multiples of 5 are on the board without one; the rest are off
    // it. Number 21 is in progress because it is odd, a bug because 7 divides it, and due in 5
    // days, since 21 % 11 is 10 and 10 - 5 is 5.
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
        // Every 97th issue closed an hour ago, which makes it shipped and takes it out of the open
        // lists, whatever it was given above.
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
    // Points into the history it was worked out from, which has to stay unchanged while this is
    // read. The id lists are copies and have no such limit.
    PrioritisationFigures figures;
    QStringList triage;
    QStringList committed;
};
AtOnce workedOutAtOnce(const IssueHistory &history, const OrgConfig &config, const QDateTime &now)
{
    // The same steps as the page, but on this thread: figures for the issues in scope, then the
    // limit to the team, which is none here, then the split into the two lists by the board's
    // values.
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
    // A committed entry is written as the id and its date, so comparing the texts checks the
    // order, the issue and the date in one go.
    return out;
}

QStringList triageIds(const PrioritisationPage &page)
{
    // Copies the ids out. The records behind the page's list may be gone after the next change,
    // while these texts can still be compared.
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
    // Just above the limit, so that the page hands the work to a worker.
    setIssues(largeHistory(PrioritisationPage::workedOutAsideFrom + 50, now));
    auto p = page();

    // No events have run since the page was built, so the worker's result can't have landed yet
    // and the waiting state is there to be checked.
    EXPECT_TRUE(p->workingOut());
    EXPECT_TRUE(p->workingNote()->isVisibleTo(p.get()));
    EXPECT_EQ(p->workingNote()->text(), QStringLiteral("Working out\u2026"));
    EXPECT_TRUE(p->triageList().isEmpty()) << "nothing listed before the figures land";
    EXPECT_EQ(p->triageView(), nullptr);
    ASSERT_NE(p->triageEmpty(), nullptr);
    EXPECT_EQ(p->triageEmpty()->text(), QStringLiteral("Working out\u2026"));
    ASSERT_NE(p->committedEmpty(), nullptr);
    EXPECT_EQ(p->committedEmpty()->text(), QStringLiteral("Working out\u2026"));
    // An ellipsis and not 0, which would read as a finished count.
    EXPECT_EQ(p->tileValue(0)->text(), QStringLiteral("\u2026"));
    EXPECT_EQ(p->earlierShippedView(), nullptr);
    EXPECT_EQ(p->todayShippedView(), nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&p] { return !p->workingOut(); }, 20000));
    EXPECT_FALSE(p->workingNote()->isVisibleTo(p.get()));
    const AtOnce expected = workedOutAtOnce(*m_issues.history(acme), m_configs.config(acme), now);
    // Makes sure there is something to compare: two empty results would agree as well.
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
    // The figures landing and the rows reaching the views are separate steps. The rows come in
    // batches, so the test waits for both lists to fill.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return triage->model()->rowCount() == expected.triage.size() && committed->model()->rowCount() == expected.committed.size();
    }, 20000));
    for (int i = 0; i < triage->model()->rowCount(); ++i) {
        const PrioritisationIssueRow *row = triage->rows().rowAt(triage->model()->index(i, 0));
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->id, expected.triage.at(i)) << "row " << i;
        const IssueRecord &record = *p->triageList().at(i);
        // An issue waits for triage for one of two reasons: it has no entry on the board, or it
        // has one without a Status. The caption has to name the right one.
        const QString status = record.projectFields.isEmpty() ? QStringLiteral("Not on the board") : QStringLiteral("No status");
        ASSERT_TRUE(row->caption.startsWith(QStringLiteral("api#%1 \u00b7 ").arg(record.number) + status))
            << row->caption.toStdString();
        // The row holds the moment and not the finished words, so the worker's rows don't go out
        // of date while they wait to be painted.
        ASSERT_EQ(row->opened, record.createdAt) << "written in relative words as it is painted";
    }
    for (int i = 0; i < committed->model()->rowCount(); ++i) {
        const PrioritisationIssueRow *row = committed->rows().rowAt(committed->model()->index(i, 0));
        ASSERT_NE(row, nullptr);
        // The expected entry is "id date"; the part before the first space is the id.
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
    // The first result hasn't landed when this is checked: the page says that it is working and
    // goes on showing the list from before.
    EXPECT_TRUE(p->workingOut());
    EXPECT_EQ(triageIds(*p), before) << "the last list stays while the change is worked out";
    ASSERT_NE(p->triageView(), nullptr);
    EXPECT_TRUE(p->workingNote()->isVisibleTo(p.get()));
    // The second change comes while the first is still being worked out, so two results are under
    // way and only the later one may be shown.
    take(before.at(1));
    setIssues(many);

    ASSERT_TRUE(QTest::qWaitFor([&p] { return !p->workingOut(); }, 20000));
    const AtOnce expected = workedOutAtOnce(*m_issues.history(acme), m_configs.config(acme), now);
    EXPECT_EQ(triageIds(*p), expected.triage);
    // Both issues are gone. If the first change's result had landed last, the list would still
    // hold the second one.
    EXPECT_EQ(triageIds(*p), before.mid(2));
    // Another turn of the event loop, in which a late result of the first change would arrive if
    // it were still accepted.
    QTest::qWait(0);
    EXPECT_EQ(triageIds(*p), before.mid(2)) << "the earlier change's work never lands over the later one's";
}

// Urgency is three segments, "Soon" chosen until another is; adding a point goes back to it.
TEST_F(PrioritisationPageTest, TheUrgencyIsThreeSegmentsThatGoBackToSoonAfterAdding)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    QStringList texts;
    // Read in the order allUrgencies() gives, the order the segments are expected to have from
    // left to right.
    for (FieldNote::Urgency urgency : allUrgencies())
        texts.append(panel->urgencySegment(urgency)->text());
    EXPECT_EQ(texts, (QStringList{"Urgent", "Soon", "Whenever"}));
    EXPECT_TRUE(panel->urgencySegment(FieldNote::Urgency::Soon)->isChecked());
    EXPECT_EQ(panel->findChildren<QComboBox *>().size(), 1) << "only the kind is a menu";

    // Picks something other than the preset, so that the stored note shows the choice and the form
    // shows the way back to Soon.
    QTest::mouseClick(panel->urgencySegment(FieldNote::Urgency::Whenever), Qt::LeftButton);
    EXPECT_FALSE(panel->urgencySegment(FieldNote::Urgency::Soon)->isChecked()) << "one segment at a time";
    panel->textField()->setPlainText(QStringLiteral("Dark mode"));
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    ASSERT_EQ(m_notes.notes(acme).size(), 1);
    EXPECT_EQ(m_notes.notes(acme).first().urgency, FieldNote::Urgency::Whenever);
    EXPECT_EQ(panel->urgency(), FieldNote::Urgency::Soon);
    EXPECT_TRUE(panel->urgencySegment(FieldNote::Urgency::Soon)->isChecked());
}

// The header names what the form does with the magnifier over text; the text field is large,
// borderless and stands padded on a faint rounded fill, two lines high at first and six at most.
TEST_F(PrioritisationPageTest, TheFindAndAddHeaderHasItsMagnifierAndTheTextStandsOnARoundedFill)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    auto *magnifier = panel->findChild<kit::SymbolView *>(QStringLiteral("findAndAddSymbol"));
    ASSERT_TRUE(magnifier);
    EXPECT_EQ(magnifier->symbol(), QStringLiteral("text.magnifyingglass"));
    EXPECT_EQ(magnifier->sizeHint().height(), theme::textSize(TextStyle::Headline));

    auto *box = dynamic_cast<RoundedFill *>(panel->textBox());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->radius(), 8);
    // The tolerance is one step of an 8-bit opacity value, so rounding on the way to the fill
    // can't fail the check.
    EXPECT_NEAR(box->fill().alphaF(), theme::color(ThemeColor::TextSecondary).alphaF() * 0.08, 1.0 / 255);
    EXPECT_EQ(box->layout()->contentsMargins(), QMargins(10, 10, 10, 10));
    QPlainTextEdit *field = panel->textField();
    EXPECT_EQ(field->parentWidget(), box);
    EXPECT_EQ(field->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(field->font().pointSizeF(), theme::font(TextStyle::Title3).pointSizeF());
    EXPECT_TRUE(panel->addButton()->property("prominent").toBool()) << "adding is the form's main action";

    panel->resize(420, 700);
    panel->show();
    const int line = field->fontMetrics().lineSpacing();
    struct Case
    {
        QString text;
        int lines;
    };
    // Here the height is exactly the number of lines times the line height, since the padding
    // belongs to the box around the field. Empty text gives 2 lines, four lines give 4 and nine
    // give 6.
    for (const Case &c : {Case{QString(), 2}, Case{QStringLiteral("one"), 2}, Case{QStringLiteral("1\n2\n3\n4"), 4},
                          Case{QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"), 6}}) {
        field->setPlainText(c.text);
        QCoreApplication::processEvents();
        EXPECT_EQ(field->height(), c.lines * line) << c.text.toStdString();
    }
    EXPECT_EQ(field->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded) << "past six lines it scrolls";
}

// The form stands on the bar's colour, the notes under the divider on a list's: what is drawn,
// read back from the panel's own picture, beside the form's fields and below the last note.
TEST_F(PrioritisationPageTest, TheCaptureAreaStandsOnTheBarAndTheNotesOnAList)
{
    setWorkflowBoard(4);
    stored(QStringLiteral("Exports time out"));
    auto p = page();
    p->resize(1280, 800);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    FieldCapturePanel *panel = p->capturePanel();
    ASSERT_TRUE(panel->isVisible());
    // The panel's picture as it is painted, which also shows colours that come from a parent or a
    // style and that no property of the panel would tell.
    const QImage shot = panel->grab().toImage();
    const QWidget *textBox = panel->textBox();
    // Just right of the header's title row, clear of every field: the form's own fill.
    const QPoint inForm = textBox->mapTo(panel, QPoint(textBox->width() / 2, -4));
    QWidget *row = panel->noteRow(panel->listedOpen().first().id);
    ASSERT_TRUE(row);
    // A point 40 below the only note, where the list's ground shows. The next line makes sure it
    // is still inside the panel, as a point outside the picture has no colour to read.
    const QPoint belowNotes = row->mapTo(panel, QPoint(row->width() / 2, row->height() + 40));
    ASSERT_LT(belowNotes.y(), panel->height());
    // The picture has more pixels than the panel has points on a high-density screen, so a point
    // has to be multiplied by this before its pixel is read.
    const qreal ratio = shot.devicePixelRatio();
    const auto at = [&](QPoint point) { return shot.pixelColor(int(point.x() * ratio), int(point.y() * ratio)); };
    EXPECT_EQ(at(inForm), theme::color(ThemeColor::WindowBackground));
    EXPECT_EQ(at(belowNotes), theme::color(ThemeColor::ControlBackground));
    // If the theme gave both areas one colour, the two checks above would say nothing about which
    // area is which.
    EXPECT_NE(theme::color(ThemeColor::WindowBackground), theme::color(ThemeColor::ControlBackground));
}

// A hit's snippet keeps to two lines: a longer one is cut with "…" and shows whole on hover, and
// its hit words stay bold in the primary colour on whichever line they fall.
TEST(SnippetTextTest, ASnippetTakesTwoLinesAtMostWithItsHitWordsHighlighted)
{
    // The double square brackets mark the hit words, as the text index returns them. One hit is
    // near the start and one far enough on to be cut off at a narrow width.
    const QList<SnippetRun> runs = highlightedSnippet(
        QStringLiteral("the nightly [[export]] to the warehouse stalls when the bucket is full and then the [[retry]] "
                       "loop keeps the worker busy for hours until somebody restarts it by hand"));
    // At most two lines, here in a width of 180, which is too little for the whole sentence.
    SnippetText snippet(runs, 2);
    snippet.resize(180, 100);
    snippet.show();
    ASSERT_EQ(snippet.shownLines().size(), 2);
    EXPECT_TRUE(snippet.isCut());
    EXPECT_TRUE(snippet.shownLines().last().endsWith(QChar(0x2026)));
    EXPECT_EQ(snippet.toolTip(), snippet.plainText());
    // Hit words are drawn bold and so are wider than the plain text. A line measured all in bold
    // is the widest it can be, and it still has to fit.
    QFont bold = snippet.font();
    bold.setBold(true);
    for (const QString &line : snippet.shownLines())
        EXPECT_LE(QFontMetrics(bold).horizontalAdvance(line), 180) << line.toStdString();
    const QString primary = theme::color(ThemeColor::TextPrimary).name(QColor::HexRgb);
    EXPECT_TRUE(snippet.text().contains(QStringLiteral("<b style=\"color:%1\">export</b>").arg(primary)));
    EXPECT_EQ(snippet.text().count(QStringLiteral("<br>")), 1);
    // Asking twice has to give the same height, as a layout asks repeatedly and would keep moving
    // if the answer depended on an earlier one.
    EXPECT_EQ(snippet.heightForWidth(180), snippet.heightForWidth(180)) << "the same width, the same height";
    EXPECT_LT(snippet.heightForWidth(180), QFontMetrics(snippet.font()).lineSpacing() * 3);

    // Wide enough for all of it: one line, nothing cut, no tooltip.
    snippet.resize(4000, 100);
    EXPECT_EQ(snippet.shownLines().size(), 1);
    EXPECT_FALSE(snippet.isCut());
    EXPECT_TRUE(snippet.toolTip().isEmpty());
    EXPECT_TRUE(snippet.text().contains(QStringLiteral("<b style=\"color:%1\">retry</b>").arg(primary)));
}

// Text from GitHub stays inert however it is cut.
TEST(SnippetTextTest, MarkupInASnippetIsShownAsText)
{
    // Has a tag in the plain text and one inside a hit. The label shows rich text for its own
    // bold, so markup from outside has to be escaped or it would be carried out.
    SnippetText snippet(highlightedSnippet(QStringLiteral("<img src=x> and [[<b>]] again")), 2);
    snippet.resize(4000, 100);
    snippet.show();
    EXPECT_FALSE(snippet.text().contains(QStringLiteral("<img")));
    EXPECT_TRUE(snippet.text().contains(QStringLiteral("&lt;img src=x&gt;")));
    // The closing tag is the label's own, the escaped one before it is the user's text, so the
    // order of escaping first and marking second is visible here.
    EXPECT_TRUE(snippet.text().contains(QStringLiteral("&lt;b&gt;</b>")));
}

// The chevron over the Customer field offers the names used before, the twenty most used, and
// is not there while no note names a customer.
TEST_F(PrioritisationPageTest, TheCustomerChevronShowsOnlyWithKnownNamesAndOffersTwenty)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    ASSERT_NE(panel->customerChoices(), nullptr);
    EXPECT_FALSE(panel->customerChoices()->isVisible()) << "no names known";

    // Twenty-five names, five more than the menu offers. The number is padded to two digits, so
    // "Customer 01" sorts before "Customer 10" as text as well.
    for (int i = 1; i <= 25; ++i) {
        FieldNote note = fieldNote(QStringLiteral("point %1").arg(i));
        note.customer = QStringLiteral("Customer %1").arg(i, 2, 10, QChar(u'0'));
        m_notes.add(note, acme);
        if (i == 25)
            m_notes.add(note, acme); // the most used comes first
    }
    EXPECT_TRUE(panel->customerChoices()->isVisible());
    panel->customerChoices()->trigger();
    QMenu *menu = panel->customerMenu();
    ASSERT_EQ(menu->actions().size(), 20);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Customer 25"));
    panel->customerField()->setText(QStringLiteral("typed"));
    // The last name was stored twice and so stands first. The others were used once each, and the
    // first of them is "Customer 01".
    menu->actions().at(1)->trigger();
    EXPECT_EQ(panel->customerField()->text(), QStringLiteral("Customer 01")) << "the choice replaces what was typed";
    menu->close();
}

// The form stores the text and the customer trimmed, inner line breaks kept, and "From" as typed.
TEST_F(PrioritisationPageTest, TheFormStoresItsTextTrimmedAndFromAsTyped)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    // The three texts are treated differently: the note's text and the customer lose their outer
    // blanks, "From" keeps them. A customer of blanks alone is stored as none, while a "From" of
    // two blanks is stored as it is and only an empty one as none.
    const struct
    {
        QString text;
        QString from;
        QString customer;
        QString storedText;
        std::optional<QString> storedFrom;
        std::optional<QString> storedCustomer;
    } cases[] = {
        {QStringLiteral("  \nExport\nis slow  \n"), QStringLiteral("Ana"), QStringLiteral(" \tGlobex\t "),
         QStringLiteral("Export\nis slow"), QStringLiteral("Ana"), QStringLiteral("Globex")},
        {QStringLiteral("ab"), QString(), QStringLiteral("   "), QStringLiteral("ab"), std::nullopt, std::nullopt},
        {QStringLiteral("spaces"), QStringLiteral("  "), QString(), QStringLiteral("spaces"), QStringLiteral("  "), std::nullopt},
    };
    for (const auto &c : cases) {
        panel->fromField()->setText(c.from);
        panel->customerField()->setText(c.customer);
        panel->textField()->setPlainText(c.text);
        panel->addNewPoint();
        const FieldNote stored = m_notes.notes(acme).last();
        EXPECT_EQ(stored.text, c.storedText);
        EXPECT_EQ(stored.from, c.storedFrom) << c.text.toStdString();
        EXPECT_EQ(stored.customer, c.storedCustomer) << c.text.toStdString();
        // Trimming applies to what is stored. The field still holds what was typed, blanks
        // included.
        EXPECT_EQ(panel->customerField()->text(), c.customer) << "the customer stays in the field";
    }
}

// A note row: the stripe in the urgency's colour, the text struck through and dimmed once dealt
// with, and the caption's parts each on its own.
TEST_F(PrioritisationPageTest, ANoteRowShowsItsUrgencyStripeAndIsStruckThroughWhenDone)
{
    setWorkflowBoard(4);
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    // A note without an urgency is drawn like one marked Soon, and the two expected colours are
    // the same.
    const struct
    {
        std::optional<FieldNote::Urgency> urgency;
        QColor fill;
    } cases[] = {
        {FieldNote::Urgency::Urgent, QColor(208, 59, 59)},
        {FieldNote::Urgency::Soon, QColor(250, 178, 25)},
        {std::nullopt, QColor(250, 178, 25)},
        {FieldNote::Urgency::Whenever, theme::color(ThemeColor::TextSecondary)},
    };
    for (const auto &c : cases) {
        FieldNote note = fieldNote(QStringLiteral("urgency"));
        note.urgency = c.urgency;
        m_notes.add(note, acme);
        QWidget *row = panel->noteRow(note.id);
        ASSERT_TRUE(row);
        auto *stripe = row->findChild<UrgencyStripe *>();
        ASSERT_TRUE(stripe);
        EXPECT_EQ(stripe->fill(), c.fill);
        EXPECT_EQ(stripe->width(), 3);
    }

    FieldNote note = fieldNote(QStringLiteral("Export is slow"));
    note.kind = FieldNote::Kind::Bug;
    note.customer = QStringLiteral("Globex");
    note.from = QStringLiteral("Ana");
    note.urgency = FieldNote::Urgency::Urgent;
    m_notes.add(note, acme);
    const auto shown = [panel, &note](const QString &name) {
        auto *label = panel->noteRow(note.id)->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(shown(QStringLiteral("kind")), QStringLiteral("Bug"));
    EXPECT_EQ(shown(QStringLiteral("customer")), QStringLiteral("Globex"));
    EXPECT_EQ(shown(QStringLiteral("from")), QStringLiteral("from Ana"));
    EXPECT_EQ(shown(QStringLiteral("raised")), dates::shortTime(note.raisedAt.toLocalTime().time()))
        << "raised today: its time";
    EXPECT_GE(panel->noteRow(note.id)->findChild<QLabel *>(QStringLiteral("customer"))->font().weight(), QFont::Medium);
    QLabel *text = panel->noteRow(note.id)->findChild<QLabel *>(QStringLiteral("noteText"));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->font().strikeOut());

    auto *box = panel->noteRow(note.id)->findChild<QCheckBox *>();
    ASSERT_TRUE(box);
    // The tick is stored in the note, and the row is then drawn from the store. The checks below
    // therefore ask for a new label and don't use the one from before.
    box->click();
    ASSERT_TRUE(m_notes.note(note.id, acme)->doneAt.has_value());
    // Deletes the old row now, so that the lookup can't find the label that isn't struck through.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    text = panel->noteRow(note.id)->findChild<QLabel *>(QStringLiteral("noteText"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->font().strikeOut()) << "done: struck through";
    EXPECT_EQ(text->palette().color(QPalette::WindowText), theme::color(ThemeColor::TextSecondary));
    panel->noteRow(note.id)->findChild<QCheckBox *>()->click();
    EXPECT_FALSE(m_notes.note(note.id, acme)->doneAt.has_value()) << "unticked: open again";

    // With no kind, customer or sender there must be no label for them at all, since an empty one
    // would leave a gap or a separator in the caption.
    FieldNote bare = fieldNote(QStringLiteral("bare"));
    m_notes.add(bare, acme);
    EXPECT_FALSE(panel->noteRow(bare.id)->findChild<QLabel *>(QStringLiteral("kind")));
    EXPECT_FALSE(panel->noteRow(bare.id)->findChild<QLabel *>(QStringLiteral("customer")));
    EXPECT_FALSE(panel->noteRow(bare.id)->findChild<QLabel *>(QStringLiteral("from")));
    EXPECT_TRUE(panel->noteRow(bare.id)->findChild<QLabel *>(QStringLiteral("raised"))) << "the date alone";
}

// The row's menu: "Link to Issue" always, "Raise as Issue" only while unlinked, "Unlink Issue" only
// while linked; the link line's symbol is the program's own.
TEST_F(PrioritisationPageTest, ANoteRowsMenuLinksRelinksAndUnlinks)
{
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I7"), 7, 2), record(QStringLiteral("I8"), 8, 3)});
    // Given a callback for raising an issue that does nothing. It has to be there so that "Raise
    // as Issue" is off in the first list because of the link, and on once the note is unlinked.
    FieldCapturePanel panel({m_notes, m_issues, m_preferences, nullptr, acme, {},
                             [](const FieldNote &, QWidget *, std::function<void(const FieldNote::LinkedIssue &)>) {}});
    FieldNote note = fieldNote(QStringLiteral("linked"));
    note.issue = FieldNote::LinkedIssue{QStringLiteral("I7"), QStringLiteral("acme/api"), 7, QStringLiteral("Crash"),
                                        QUrl(QStringLiteral("https://github.com/acme/api/issues/7"))};
    m_notes.add(note, acme);
    // Writes the menu as a list of texts, with "-" for a separator and "(off)" for a disabled
    // entry, so one comparison covers which entries exist, their order and their state.
    const auto items = [&panel, &note] {
        QStringList shown;
        auto *button = panel.noteRow(note.id)->findChild<QToolButton *>(QStringLiteral("noteActions"));
        for (QAction *action : button->menu()->actions())
            shown.append(action->isSeparator() ? QStringLiteral("-")
                                               : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
        return shown;
    };
    EXPECT_EQ(items(), (QStringList{"Link to Issue", "Raise as Issue (off)", "Unlink Issue", "-", "Urgency", "-", "Remove"}));
    auto *symbol = panel.noteRow(note.id)->findChild<kit::SymbolView *>(QStringLiteral("linkSymbol"));
    ASSERT_TRUE(symbol) << "not a glyph of the font";
    EXPECT_EQ(symbol->symbol(), QStringLiteral("link"));
    EXPECT_TRUE(Symbols::isKnown(symbol->symbol()));
    EXPECT_EQ(panel.noteRow(note.id)->findChild<QLabel *>(QStringLiteral("link"))->toolTip(), QString())
        << "nothing cut at its width";

    // Linking again replaces the link.
    QAction *linkTo = panel.noteRow(note.id)->findChild<QToolButton *>(QStringLiteral("noteActions"))->menu()->actions().first();
    linkTo->trigger();
    auto *popover = panel.findChild<QDialog *>(QStringLiteral("linkIssuePopover"));
    ASSERT_TRUE(popover);
    auto *results = popover->findChild<QListWidget *>(QStringLiteral("results"));
    ASSERT_TRUE(results);
    // Looks for the issue by the id stored in the row and not by its place, which depends on the
    // order of the search.
    for (int i = 0; i < results->count(); ++i)
        if (results->item(i)->data(Qt::UserRole).toString() == QStringLiteral("I8"))
            Q_EMIT results->itemClicked(results->item(i));
    EXPECT_EQ(m_notes.note(note.id, acme)->issue->id, QStringLiteral("I8"));

    QAction *unlink = nullptr;
    // The menu is read again from the row, because the new link may have replaced the row and its
    // menu.
    for (QAction *action : panel.noteRow(note.id)->findChild<QToolButton *>(QStringLiteral("noteActions"))->menu()->actions())
        if (action->text() == QStringLiteral("Unlink Issue"))
            unlink = action;
    ASSERT_TRUE(unlink);
    unlink->trigger();
    EXPECT_FALSE(m_notes.note(note.id, acme)->issue.has_value());
    EXPECT_EQ(items(), (QStringList{"Link to Issue", "Raise as Issue", "-", "Urgency", "-", "Remove"}));
    // Unlinking takes the whole line away and not just its text.
    EXPECT_FALSE(panel.noteRow(note.id)->findChild<QWidget *>(QStringLiteral("linkLine")));
}

// "Remove" is the menu's one destructive item, drawn as such, and it deletes the note at once.
TEST_F(PrioritisationPageTest, ANoteRowsRemoveIsDestructiveAndAsksNothing)
{
    // Needs no page or board: the panel works on the store alone. Two notes are stored so that
    // removing one can be told from emptying the list.
    FieldCapturePanel panel({m_notes, m_issues, m_preferences, nullptr, acme, {}, {}});
    const FieldNote note = stored(QStringLiteral("to remove"));
    const FieldNote kept = stored(QStringLiteral("to keep"));
    auto *button = panel.noteRow(note.id)->findChild<QToolButton *>(QStringLiteral("noteActions"));
    ASSERT_TRUE(button);
    QAction *remove = nullptr;
    QStringList destructive;
    for (QAction *action : button->menu()->actions()) {
        if (kit::isDestructive(action))
            destructive.append(action->text());
        if (action->text() == QStringLiteral("Remove"))
            remove = action;
    }
    // Looks into the submenus too, Urgency among them, so that no entry there is drawn as
    // destructive.
    for (QAction *action : button->menu()->actions()) {
        if (QMenu *sub = action->menu()) {
            for (QAction *inner : sub->actions()) {
                EXPECT_FALSE(kit::isDestructive(inner)) << inner->text().toStdString();
            }
        }
    }
    EXPECT_EQ(destructive, QStringList{"Remove"});
    ASSERT_TRUE(remove);
    remove->trigger();
    // A question would leave a modal dialog open at this point. Together with the next line this
    // shows that the note went without one.
    EXPECT_FALSE(QApplication::activeModalWidget()) << "no confirmation";
    EXPECT_FALSE(m_notes.note(note.id, acme).has_value());
    EXPECT_TRUE(m_notes.note(kept.id, acme).has_value()) << "only that note";
}

// The link-issue popover opens under the control that opened it, on the screen whatever the
// window's place, and each row shows its repository's name whole, the title giving way.
TEST_F(PrioritisationPageTest, TheLinkPopoverOpensUnderItsControlOnTheScreen)
{
    setWorkflowBoard(4);
    IssueRecord issue = record(QStringLiteral("I7"), 7, 2);
    issue.repo = QStringLiteral("acme/a-repository-with-a-rather-long-name");
    setIssues({issue});
    auto p = page();
    FieldCapturePanel *panel = p->capturePanel();
    const FieldNote note = stored(QStringLiteral("to link"));
    const QRect screen = p->screen()->availableGeometry();
    // The page is kept within the screen and put in its corner, so the expected place under the
    // button doesn't depend on where a window manager would have put it.
    p->resize(std::min(1200, screen.width()), std::min(700, screen.height()));
    p->move(screen.topLeft());
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    QWidget *anchor = panel->noteRow(note.id)->findChild<QToolButton *>(QStringLiteral("noteActions"));
    ASSERT_TRUE(anchor);

    QPointer<QDialog> popover = panel->openLinkPopover(note);
    ASSERT_TRUE(popover);
    const QRect at = popover->frameGeometry();
    // The button's lower right corner on the screen. The popover should begin just below it, with
    // its right edge no further right than this.
    const QPoint under = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    EXPECT_TRUE(screen.contains(at)) << "on the screen";
    EXPECT_NEAR(at.top(), under.y(), 1) << "just under its control";
    EXPECT_LE(at.right(), under.x()) << "its trailing edge on the control's";
    EXPECT_NE(at.topLeft(), panel->mapToGlobal(QPoint(0, 0))) << "not at the panel's top-left";
    const QString repo = QStringLiteral("a-repository-with-a-rather-long-name");
    auto *results = popover->findChild<QListWidget *>(QStringLiteral("results"));
    ASSERT_TRUE(results);
    const QFontMetrics metrics(results->font());
    EXPECT_GE(results->width(), linkListWidth);
    // The list has to be at least as wide as a row needs for this name, so that a long repository
    // name widens the popover and isn't cut.
    EXPECT_GE(results->viewport()->width(), linkRowWidth(QStringLiteral("#7"), repo, metrics)) << "room for the name whole";
    popover->close();

    // The row's parts are worked out without painting, at two widths that are both too small for
    // the title. The repository's part must keep its full width, and the title is what gets
    // shorter.
    for (const int width : {460, 320}) {
        const LinkRowParts parts = linkRowParts(QRect(0, 0, width, 20), QStringLiteral("#7"),
                                                QStringLiteral("A title much longer than the room a row of the popover has"), repo, metrics);
        EXPECT_EQ(parts.repo.width(), metrics.horizontalAdvance(repo)) << "the name whole at " << width;
        EXPECT_LE(parts.repo.right(), width - 1);
        EXPECT_LE(parts.title.right(), parts.repo.left()) << "the title stops before it";
        EXPECT_TRUE(parts.titleShown.endsWith(u'\u2026')) << width;
    }
    // Over and above the repository's name at least 120 is left for the rest of the row, so that
    // the title doesn't shrink to nothing.
    EXPECT_GE(linkRowWidth(QStringLiteral("#7"), repo, metrics), metrics.horizontalAdvance(repo) + 120);
}

// The field notes' banners wrap in the narrow panel rather than being cut.
TEST_F(PrioritisationPageTest, TheFieldNotesBannersWrapInTheNarrowPanel)
{
    // Text that can't be read as JSON brings up the banner. The store below is made after it is
    // set, so that it starts from this value.
    const QByteArray stored = "{\"acme\": [ {\"text\": \"half a no";
    m_preferences.setValue(FieldNotesStore::preferencesKey, stored);
    FieldNotesStore notes(m_preferences);
    FieldCapturePanel panel({notes, m_issues, m_preferences, nullptr, acme, {}, {}});
    panel.resize(340, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto *banner = panel.findChild<Banner *>(QStringLiteral("notesSetAside"));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->shownText(), banner->message()) << "the whole message";
    // In a panel 340 wide the message needs more than one line. The banner's height shows that it
    // made room for them.
    EXPECT_GE(banner->height(), 2 * QFontMetrics(theme::font(TextStyle::Caption)).lineSpacing()) << "over more than one line";
    EXPECT_LE(banner->mapTo(&panel, QPoint(banner->width(), 0)).x(), panel.width());
}

// The six tiles share the row equally whatever their texts, at any width the page is given.
TEST_F(PrioritisationPageTest, TheSixTilesShareTheRowEqually)
{
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I1"), 1, 2)});
    auto p = page();
    for (const QSize size : {QSize(1040, 740), QSize(1360, 940)}) {
        p->resize(size);
        p->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
        QCoreApplication::processEvents();
        QList<int> widths;
        // The tile is the parent of its number's label, so its width is read from there.
        for (int i = 0; i < 6; ++i)
            widths.append(p->tileValue(i)->parentWidget()->width());
        const auto [least, most] = std::minmax_element(widths.cbegin(), widths.cend());
        // One point of difference is allowed, since a width that six doesn't divide evenly has to
        // leave a remainder somewhere.
        EXPECT_LE(*most - *least, 1) << size.width();
        QWidget *last = p->tileValue(5)->parentWidget();
        QWidget *first = p->tileValue(0)->parentWidget();
        QWidget *row = first->parentWidget();
        // From the first tile's left edge to the last one's right edge it should be the row's
        // width less 14 on each side.
        EXPECT_NEAR(last->geometry().right() - first->geometry().left(), row->contentsRect().width() - 14 - 14, 2)
            << "the row is filled";
    }
}

// In the page a 1280 by 800 or a 1600 by 1000 window leaves, working or presenting, every tile's
// caption and count show whole: where six in a row would cut them, they stand in rows of three.
TEST_F(PrioritisationPageTest, EveryTileCaptionShowsWholeAtTheWidthsOfALaptopsWindow)
{
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I1"), 1, 2)});
    auto p = page();
    for (const bool present : {false, true}) {
        // The mode is kept in the preferences, so the button is clicked only if the page isn't in
        // the wanted mode already.
        if (p->presenting() != present)
            p->presentToggle()->click();
        for (const QSize size : {QSize(1040, 740), QSize(1360, 940)}) {
            SCOPED_TRACE(std::to_string(size.width()) + (present ? " presenting" : ""));
            p->resize(size);
            p->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
            QCoreApplication::processEvents();
            for (int i = 0; i < 6; ++i) {
                QLabel *caption = p->tileCaption(i);
                ASSERT_FALSE(caption->text().isEmpty());
                // A label cuts what doesn't fit without any sign in its text, so the room inside
                // it is compared with the width the text needs in its font.
                EXPECT_GE(caption->contentsRect().width(), caption->fontMetrics().horizontalAdvance(caption->text()))
                    << caption->text().toStdString();
                QLabel *value = p->tileValue(i);
                EXPECT_GE(value->contentsRect().width(), value->fontMetrics().horizontalAdvance(value->text()));
            }
        }
    }
    if (p->presenting())
        p->presentToggle()->click();
}

// The widest tile decides, here 150, with gaps of 12. Six in a row need 6 * 150 + 5 * 12 = 960,
// and at 959 it is three. Three need 3 * 150 + 2 * 12 = 474, and at 473 it is two. Two is the
// least, even at 100, where they would need 312.
TEST(PrioritisationTiles, StandAllInOneRowHalfInARowOrTwoInARow)
{
    const QList<int> needed{90, 120, 100, 150, 80, 110};
    const struct
    {
        int width;
        int perRow;
    } cases[] = {
        {6 * 150 + 5 * 12, 6},
        {6 * 150 + 5 * 12 - 1, 3},
        {3 * 150 + 2 * 12, 3},
        {3 * 150 + 2 * 12 - 1, 2},
        {100, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrioritisationPage::tilesPerRow(c.width, needed, 12), c.perRow) << c.width;
}

// A 1280 by 800 window leaves the page 1040 by 740: nothing of it is wider than that, and both
// lists are part of the page's one scroll, every row reachable, none hidden under another scroll.
TEST_F(PrioritisationPageTest, ThePageFitsA1280By800WindowAndScrollsItsListsAsOne)
{
    setWorkflowBoard(4);
    const QDateTime today = QDate::currentDate().startOfDay();
    QList<IssueRecord> records;
    // The dates run from nine days ago for C1, over today for C10, to twenty days ahead for C30.
    // C1 is thus the most overdue and belongs at the top.
    for (int i = 1; i <= 30; ++i)
        records.append(onBoard(record(QStringLiteral("C%1").arg(i), i, 2),
                               {{QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("Todo"), 0)},
                                {QStringLiteral("Committed"), IssueFieldValue::date(today.addDays(i - 10))}}));
    for (int i = 31; i <= 60; ++i)
        records.append(record(QStringLiteral("T%1").arg(i), i, 3, {QStringLiteral("ana"), QStringLiteral("bo")}));
    // Shipped on both cards, so that both headers and their rows take their room.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 61; i <= 65; ++i) {
        IssueRecord done = record(QStringLiteral("S%1").arg(i), i, 3, {QStringLiteral("cy")});
        done.title = QStringLiteral("Push notifications crash when two tabs are open at once");
        // Odd numbers closed a minute ago and even ones a day ago, which makes three and two, so
        // the two cards normally have different numbers of rows.
        done.closedAt = i % 2 ? now.addSecs(-60) : now.addDays(-1);
        done.stateReason = QStringLiteral("COMPLETED");
        records.append(done);
    }
    setIssues(records);
    auto p = page();
    p->resize(1040, 740);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    QCoreApplication::processEvents();
    auto *area = p->findChild<PageScrollArea *>();
    ASSERT_TRUE(area);
    // The content may not be wider than the part of it that shows, or the page would scroll
    // sideways.
    EXPECT_LE(area->widget()->width(), area->viewport()->width()) << "not wider than its window";
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    for (int i = 0; i < 6; ++i) {
        QWidget *tile = p->tileValue(i)->parentWidget();
        EXPECT_LE(tile->mapTo(area->viewport(), QPoint(tile->width(), 0)).x(), area->viewport()->width()) << "tile " << i;
    }
    // The panel's buttons and segments keep their whole texts, inside the panel.
    FieldCapturePanel *panel = p->capturePanel();
    QList<QAbstractButton *> controls{panel->addButton(), panel->raiseButton()};
    for (FieldNote::Urgency urgency : allUrgencies())
        controls.append(panel->urgencySegment(urgency));
    for (QAbstractButton *control : controls) {
        // The size hint is the width a button needs for its whole text; below it the text would be
        // cut. The second check keeps the button inside the panel.
        EXPECT_GE(control->width(), control->sizeHint().width()) << control->text().toStdString();
        EXPECT_LE(control->mapTo(panel, QPoint(control->width(), 0)).x(), panel->width()) << control->text().toStdString();
    }
    // The today card, the rightmost part of the summary, ends inside the window.
    for (PrioritisationIssueList *card : {p->todayShippedView(), p->earlierShippedView()})
        if (card) {
            QWidget *box = card->parentWidget();
            EXPECT_LE(box->mapTo(area->viewport(), QPoint(box->width(), 0)).x(), area->viewport()->width());
        }
    // Each card is as tall as its own rows: the one with fewer is the shorter.
    if (p->todayShippedView() && p->earlierShippedView()) {
        // Which card has more rows depends on the time of day, so the two are swapped if needed.
        // With equal counts there is nothing to compare.
        PrioritisationIssueList *more = p->todayShippedView(), *fewer = p->earlierShippedView();
        if (more->model()->rowCount() < fewer->model()->rowCount())
            std::swap(more, fewer);
        if (more->model()->rowCount() > fewer->model()->rowCount()) {
            EXPECT_LT(fewer->parentWidget()->height(), more->parentWidget()->height());
        }
    }
    // Each tile's title has room for its longest word.
    for (int i = 0; i < 6; ++i) {
        QLabel *title = nullptr;
        // The title has no accessor of its own here: it is the label in the tile that is neither
        // the number nor the caption.
        for (QLabel *label : p->tileValue(i)->parentWidget()->findChildren<QLabel *>())
            if (label != p->tileValue(i) && label != p->tileCaption(i))
                title = label;
        ASSERT_TRUE(title);
        int longest = 0;
        // A title may wrap between words but not inside one, so its longest word decides the width
        // it needs.
        for (const QString &word : title->text().split(u' '))
            longest = std::max(longest, title->fontMetrics().horizontalAdvance(word));
        EXPECT_GE(title->contentsRect().width(), longest) << title->text().toStdString();
    }

    for (PrioritisationIssueList *list : {p->triageView(), p->committedView()}) {
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->model()->rowCount(), 30);
        // With nothing to scroll inside the list, all 30 rows have to fit into its height. The
        // checks below confirm this at its first and last row.
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "no scroll of its own";
        EXPECT_EQ(list->visualRect(list->model()->index(0, 0)).top(), 0) << "its first row on top";
        const QRect last = list->visualRect(list->model()->index(29, 0));
        EXPECT_LE(last.bottom(), list->viewport()->height()) << "its last row inside it";
    }
    // The committed list's first rows are its most overdue: a wheel over it leaves the list as it
    // is (what holds it scrolls), never moving them out from under its top.
    PrioritisationIssueList *committed = p->committedView();
    EXPECT_EQ(committed->rows().rowAt(committed->model()->index(0, 0))->id, QStringLiteral("C1"));
    // Brings the committed list's top to the top of the window, so that the wheel event below is
    // sent to a list that is in view.
    area->verticalScrollBar()->setValue(committed->mapTo(area->widget(), QPoint(0, 0)).y());
    const QPoint inside = committed->viewport()->rect().center();
    // One notch downwards, sent straight to the list's viewport, as it arrives when the pointer is
    // over the rows.
    QWheelEvent wheel(inside, committed->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(committed->viewport(), &wheel);
    EXPECT_EQ(committed->verticalScrollBar()->value(), 0);
    EXPECT_EQ(committed->visualRect(committed->model()->index(0, 0)).top(), 0);

    // With the page at its end, the last committed row must be in sight. If the list were taller
    // than the page allowed for, its end could not be reached.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_TRUE(pagescroll::lastRowInSight(*committed)) << "the end of the page shows the last row";
}
