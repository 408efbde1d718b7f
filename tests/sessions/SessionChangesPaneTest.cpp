#include "sessions/views/SessionChangesPane.h"

#include "foundation/Async.h"
#include "foundation/AsyncSignals.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "sessions/ChangedFilesModel.h"
#include "sessions/DiffRowsModel.h"
#include "sessions/SessionChanges.h"
#include "sessions/SessionStore.h"
#include "sessions/views/CommentEditor.h"
#include "sessions/views/CommitSheet.h"
#include "sessions/views/DiffPane.h"
#include "sessions/views/SessionEmptyState.h"
#include "ui/ClampedText.h"
#include "ui/Interaction.h"
#include "support/QtPrinters.h"
#include "TypingTerminal.h"
#include "WaitUntil.h"

#include <QAction>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QClipboard>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QScreen>
#include <QGuiApplication>
#include <QTreeView>

#include "support/PaintRecorder.h"
#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

namespace {


// Separators come out as a dash, so one list comparison checks the items, their order and their
// grouping together.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

// Matches the whole text exactly and returns the first hit, or null when the menu has no such
// item.
QAction *menuAction(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// One worktree in the format the status reader parses: sections begin with the byte 0x1e and
// fields are split by tabs. The literal is broken before "base" because a hex escape takes in
// every hex digit after it, so "\x1ebase" would swallow the b and the a. It yields three files,
// listed as logo.png (row 0, binary, dashes for counts), new.txt (row 1, untracked, 2 lines) and
// src/app.c (row 2, staged, 3 added and 1 removed). Many tests pick files by these row numbers, so
// a new file here shifts them.
const QByteArray statusOutput = "\x1eworktree\t.\n\x1e" "base\tHEAD\t\n\x1epush\t-\n\x1estaged\nsrc/app.c\n\x1estatus\nM\tsrc/app.c\n"
                                "\x1enumstat\n3\t1\tsrc/app.c\n-\t-\tlogo.png\n\x1euntracked\n2\tnew.txt\n";
const QByteArray diffOutput = "diff --git a/src/app.c b/src/app.c\n--- a/src/app.c\n+++ b/src/app.c\n"
                              "@@ -5,3 +5,4 @@ int main()\n ctx\n-old\n+new\n+more\n";

// Shared state for the tests. The replies are plain members that the script runner reads at each
// call, so a test changes the outcome of the next command by assigning to readResult or
// actionResult; nothing has to be installed again.
class SessionChangesPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.id = QUuid::createUuid();
        session.repo = QStringLiteral("api");
        session.branch = QStringLiteral("42-fix");
        session.remoteWorkspace = QStringLiteral("/w");
        store.addSession(session);
        // The factory runs when a terminal is made, not here, so claudeRuns counts with the value
        // it has at that moment. A test that wants the bare shell sets it to false before
        // startTerminal(). What a terminal is given to type lands in the shared list typed.
        store.setTerminalFactory([this] {
            auto terminal = std::make_unique<TypingTerminal>(typed);
            terminal->claude = claudeRuns;
            return std::unique_ptr<sessions::SessionTerminalHandle>(std::move(terminal));
        });
        // Sorts scripts by their text. One containing "report()" is a status read and gets
        // readResult, one containing "--no-pager diff" gets the fixed diff, and anything else
        // counts as an action and gets actionResult. Only actions wait on hold, so reads still go
        // through while an action is held back. The same two markers are used in actions() and
        // have to stay the same in both places.
        changes.setScriptRunner([this](QString script, SessionChanges::Runner) -> QCoro::Task<SessionChanges::ShellResult> {
            // Recorded before any reply or wait, so a test can see that an action was started even
            // while hold keeps it unfinished.
            scripts.append(script);
            // Copies: QCoro moves from an lvalue that is co_returned.
            const SessionChanges::ShellResult read = readResult;
            // Taken before the wait below, so an action ends with the result that was set when it
            // started, even if the test assigns another one meanwhile.
            const SessionChanges::ShellResult acted = actionResult;
            if (script.contains(u"report()"))
                co_return read;
            if (script.contains(u"--no-pager diff"))
                co_return SessionChanges::ShellResult{true, diffOutput, {}};
            if (hold) {
                auto waiting = async::settled(*hold);
                co_await std::move(waiting);
            }
            co_return acted;
        });
    }

    // Blocks until the status has been read, so the model can be checked on the next line. The
    // diff of a picked file is read separately and still needs waitUntil.
    void reload() { async::runToCompletion(changes.reload(session)); }
    // The scripts that change something, in the order they were run, without status and diff
    // reads. section() from field 1 drops each script's first line, so "first\ngit push -u origin
    // HEAD" becomes "git push -u origin HEAD" and tests compare the command alone.
    QStringList actions() const
    {
        QStringList list;
        for (const QString &script : scripts)
            if (!script.contains(u"report()") && !script.contains(u"--no-pager diff"))
                list.append(script.section(u'\n', 1));
        return list;
    }
    void startTerminal() { store.ensureTerminal(session); }
    //! Shows the pane wide enough for its rows' parts, with the changes read.
    void showRead(SessionChangesPane &pane)
    {
        pane.resize(700, 600);
        pane.show();
        reload();
    }

    //! Shows the pane with src/app.c picked and its diff read.
    void showWithAppSelected(SessionChangesPane &pane)
    {
        pane.resize(600, 800);
        pane.show();
        reload();
        ChangedFilesModel *model = pane.fileModel();
        pane.fileList()->setCurrentIndex(model->index(2, 0, model->index(0, 0)));
        ASSERT_TRUE(waitUntil([&] { return pane.diffPane()->model()->rowCount() == 5; }));
    }

    // Members are built in the order they are declared: preferences comes first because store and
    // changes are constructed from it, and environment comes after the store it is given.
    Preferences preferences;
    SessionStore store{preferences, nullptr};
    CodeSession session;
    SessionChanges changes{preferences};
    SessionChanges::ShellResult readResult{true, statusOutput, {}};
    SessionChanges::ShellResult actionResult{true, {}, {}};
    QStringList scripts;
    QStringList typed;
    // Whether the terminals made have Claude in their foreground (else the shell it left).
    bool claudeRuns = true;
    //! While set, actions wait until it finishes.
    std::optional<QFuture<void>> hold;
    SessionsEnvironment environment{store, preferences};
};

} // namespace

TEST_F(SessionChangesPaneTest, AreasFromLoadingToTheList)
{
    SessionChangesPane pane(environment, session, changes);
    EXPECT_EQ(pane.currentArea(), u"changesLoading");

    readResult = {false, {}, QStringLiteral("ssh: connect to host: refused")};
    reload();
    EXPECT_EQ(pane.currentArea(), u"changesError");
    EXPECT_EQ(pane.errorPlaceholder()->description(), u"ssh: connect to host: refused");

    // The placeholder's button reads again. This time the read succeeds with empty output, which
    // is not an error but a session without worktrees, and so has an area of its own.
    readResult = {true, {}, {}};
    pane.errorPlaceholder()->action()->click();
    ASSERT_TRUE(waitUntil([&] { return pane.currentArea() == u"noWorktrees"; }));

    readResult = {true, statusOutput, {}};
    reload();
    EXPECT_EQ(pane.currentArea(), u"changesSplit");
    // The pane is not shown in this test, so isVisible() would be false for every child.
    // isVisibleTo(&pane) asks whether the line would appear if the pane did.
    EXPECT_FALSE(pane.errorLine()->isVisibleTo(&pane));

    // A later failure keeps the list and says why underneath.
    readResult = {false, {}, QStringLiteral("timed out")};
    reload();
    EXPECT_EQ(pane.currentArea(), u"changesSplit");
    EXPECT_TRUE(pane.errorLine()->isVisibleTo(&pane));
    EXPECT_EQ(pane.errorLine()->text(), u"timed out");
}

TEST_F(SessionChangesPaneTest, WorktreeHeadersFollowTheModeAndPushState)
{
    // Only the last two values of each tree differ: an optional count and a flag. A count of 0, or
    // no count with the flag set, reads as pushed and offers no button. No count with the flag off
    // is "Not pushed yet", and a count above zero appears in the text. Both of the latter offer a
    // push.
    struct Case
    {
        WorktreeChanges tree;
        QString state;
        bool push;
    };
    const QList<Case> cases{
        {{QStringLiteral("/w"), QStringLiteral("w"), QStringLiteral("HEAD"), QString(), {}, 0, true}, QStringLiteral("Pushed"), false},
        {{QStringLiteral("/w"), QStringLiteral("w"), QStringLiteral("HEAD"), QString(), {}, std::nullopt, true}, QStringLiteral("Pushed"), false},
        {{QStringLiteral("/w"), QStringLiteral("w"), QStringLiteral("HEAD"), QString(), {}, std::nullopt, false}, QStringLiteral("Not pushed yet"), true},
        {{QStringLiteral("/w"), QStringLiteral("w"), QStringLiteral("HEAD"), QString(), {}, 1, true}, QStringLiteral("1 not pushed"), true},
        {{QStringLiteral("/w"), QStringLiteral("w"), QStringLiteral("HEAD"), QString(), {}, 3, true}, QStringLiteral("3 not pushed"), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SessionChangesPane::pushState(c.tree), c.state);
        EXPECT_EQ(SessionChangesPane::offersPush(c.tree), c.push) << c.state.toStdString();
    }

    SessionChangesPane pane(environment, session, changes);
    reload();
    // In the mode the pane starts in, the header names what the files are compared with and has no
    // buttons to commit or push. The base HEAD from the status output is worded as "the last
    // commit".
    QWidget *branchHeader = pane.worktreeHeader(0);
    ASSERT_TRUE(branchHeader);
    EXPECT_EQ(branchHeader->findChild<QLabel *>(QStringLiteral("against"))->text(), u"against the last commit");
    EXPECT_FALSE(branchHeader->findChild<QPushButton *>(QStringLiteral("commitWorktree")));
    EXPECT_FALSE(branchHeader->findChild<QPushButton *>(QStringLiteral("pushWorktree")));

    pane.modeButton(true)->click();
    EXPECT_EQ(changes.mode(), SessionChanges::Mode::uncommitted);
    ASSERT_TRUE(waitUntil([&] { return pane.currentArea() == u"changesSplit"; }));
    // Asked for again after the switch, since the header's contents depend on the mode: the push
    // state and both buttons are here, and the "against" label is gone.
    QWidget *header = pane.worktreeHeader(0);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->findChild<QLabel *>(QStringLiteral("pushState"))->text(), u"Not pushed yet");
    EXPECT_FALSE(header->findChild<QLabel *>(QStringLiteral("against")));
    ASSERT_TRUE(header->findChild<QPushButton *>(QStringLiteral("commitWorktree")));
    header->findChild<QPushButton *>(QStringLiteral("pushWorktree"))->click();
    ASSERT_TRUE(waitUntil([&] { return actions().contains(u"git push -u origin HEAD"); }));
}

TEST_F(SessionChangesPaneTest, RowsTheirMenusAndTheDiscardQuestion)
{
    // The last argument is true for the uncommitted mode. An untracked file gets the letter A like
    // an added one, its path is split into "new.c" and "src", and a count of 0 gives empty text,
    // not "-0".
    const ChangedFileRowText untracked = changedFileRowText(
        {QStringLiteral("/w"), QStringLiteral("src/new.c"), ChangedFile::Status::untracked, 2, 0, false}, true);
    EXPECT_EQ(untracked.letter, u"A");
    EXPECT_EQ(untracked.name, u"new.c");
    EXPECT_EQ(untracked.folder, u"src");
    EXPECT_EQ(untracked.tooltip, u"src/new.c, new and not yet added");
    EXPECT_EQ(untracked.added, u"+2");
    EXPECT_EQ(untracked.removed, QString());
    // A binary file has no counts, so the word "binary" takes their place. It is marked staged
    // here on purpose: with false as the last argument that mark must not appear. A file at the
    // top of the worktree has an empty folder.
    const ChangedFileRowText binary = changedFileRowText({QStringLiteral("/w"), QStringLiteral("logo.png"), ChangedFile::Status::modified,
                                                          std::nullopt, std::nullopt, true},
                                                         false);
    EXPECT_EQ(binary.binary, u"binary");
    EXPECT_EQ(binary.folder, QString());
    EXPECT_EQ(binary.staged, QString()) << "branch mode never says staged";
    EXPECT_EQ(changedFileRowText({QStringLiteral("/w"), QStringLiteral("a"), ChangedFile::Status::deleted, 0, 5, true}, true).removed, u"-5");

    changes.setMode(SessionChanges::Mode::uncommitted);
    SessionChangesPane pane(environment, session, changes);
    reload();
    ChangedFilesModel *model = pane.fileModel();
    const QModelIndex tree = model->index(0, 0);
    ASSERT_EQ(model->rowCount(tree), 3);
    const QModelIndex newFile = model->index(1, 0, tree);
    ASSERT_EQ(model->file(newFile)->path, u"new.txt");
    // This menu is used again further down, after menus for another row have been asked for, so
    // menuFor() has to leave the ones it returned earlier alive. An untracked file offers "Delete
    // File" where a tracked one offers "Discard Changes", because git holds no earlier content to
    // go back to.
    QMenu *menu = pane.menuFor(newFile);
    EXPECT_EQ(menuTexts(menu), (QStringList{QStringLiteral("Stage"), QStringLiteral("Delete File"), QStringLiteral("—"),
                                            QStringLiteral("Open in Visual Studio Code"), QStringLiteral("Copy Path")}));
    const QModelIndex staged = model->index(2, 0, tree);
    EXPECT_EQ(menuTexts(pane.menuFor(staged)).mid(0, 2), (QStringList{QStringLiteral("Unstage"), QStringLiteral("Discard Changes")}));
    // The items that throw work away are drawn red; the others are not.
    {
        // The colour is looked for in the rendered pixels, since a QAction has no text colour to
        // ask for. adjustSize() lays the menu out without opening it, which gives actionGeometry()
        // real rectangles to search.
        QMenu *stagedMenu = pane.menuFor(staged);
        stagedMenu->adjustSize();
        const QImage drawn = stagedMenu->grab().toImage();
        const QColor wanted = theme::color(ThemeColor::Red);
        const auto red = [&](const QString &text) {
            const QRect place = stagedMenu->actionGeometry(menuAction(stagedMenu, text));
            for (int y = place.top(); y <= place.bottom(); ++y)
                for (int x = place.left(); x <= place.right(); ++x) {
                    const QColor at = drawn.pixelColor(x, y);
                    // Smoothed text edges rarely have the exact colour, so a pixel counts when its
                    // three channel differences add up to less than 60: 19 off in each channel
                    // (57) is a hit, 20 in each (60) is not.
                    if (std::abs(at.red() - wanted.red()) + std::abs(at.green() - wanted.green()) + std::abs(at.blue() - wanted.blue()) < 60)
                        return true;
                }
            return false;
        };
        EXPECT_TRUE(red(QStringLiteral("Discard Changes")));
        EXPECT_FALSE(red(QStringLiteral("Unstage")));
        EXPECT_FALSE(red(QStringLiteral("Copy Path")));
        EXPECT_TRUE(kit::isDestructive(menuAction(menu, QStringLiteral("Delete File"))));
    }

    // Nothing is discarded until the question is answered.
    menuAction(menu, QStringLiteral("Delete File"))->trigger();
    QMessageBox *question = pane.discardQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), u"Discard the changes to new.txt?");
    EXPECT_EQ(question->informativeText(), u"It's new and not in git, so it's deleted.");
    EXPECT_TRUE(actions().isEmpty());
    // Return takes the safe answer.
    QPointer<QMessageBox> answered(question);
    QTest::keyClick(question, Qt::Key_Return);
    QCoreApplication::processEvents();
    // processEvents() by itself may leave deleteLater() requests pending, so they are delivered
    // explicitly here. Otherwise the old question could still be around when the next one is asked
    // for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(answered && answered->isVisible()) << "Return answers the question";
    EXPECT_TRUE(actions().isEmpty()) << "and discards nothing";
    menuAction(menu, QStringLiteral("Delete File"))->trigger();
    question = pane.discardQuestion();
    ASSERT_TRUE(question);
    // Only this button lets the action run. The file is unknown to git, so it is removed with rm,
    // and "--" keeps a name that starts with a dash from being read as an option.
    question->findChild<QPushButton *>(QStringLiteral("confirmDiscard"))->click();
    ASSERT_TRUE(waitUntil([&] { return actions().contains(u"rm -f -- 'new.txt'"); }));

    // A failed action shows its sentence; a later success closes the alert.
    actionResult = {false, {}, QString()};
    // The row is looked up afresh instead of through newFile, because a plain QModelIndex is not
    // valid past a reset of its model, and an action may be followed by a new read.
    menuAction(pane.menuFor(model->index(1, 0, model->index(0, 0))), QStringLiteral("Stage"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return pane.actionAlert() != nullptr; }));
    EXPECT_EQ(pane.actionAlert()->text(), u"git didn't do it.");
    actionResult = {true, {}, {}};
    menuAction(pane.menuFor(model->index(1, 0, model->index(0, 0))), QStringLiteral("Stage"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return pane.actionAlert() == nullptr; }));
}

TEST_F(SessionChangesPaneTest, AFileRowShowsItsFileWhetherOrNotItIsSelected)
{
    changes.setMode(SessionChanges::Mode::uncommitted);
    SessionChangesPane pane(environment, session, changes);
    showRead(pane);
    ChangedFilesModel *model = pane.fileModel();
    auto *list = pane.findChild<QTreeView *>(QStringLiteral("changedFiles"));
    ASSERT_NE(list, nullptr);
    const QModelIndex tree = model->index(0, 0);
    const QString worktreeName = model->worktree(tree)->name;
    const QModelIndex file = model->index(1, 0, tree);
    ASSERT_EQ(model->file(file)->path, u"new.txt");
    // Both states are painted because a selected row can take another drawing path. The recorder
    // gives the texts with their fonts and boxes, which lets the test check the words and the
    // typeface without comparing pixels.
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        if (selected)
            list->setCurrentIndex(file);
        else
            list->clearSelection();
        // Texts whose middle lies on the file's row.
        QStringList shown;
        QHash<QString, QString> families;
        QHash<QString, QFont> fonts;
        const QRect row = list->visualRect(file);
        for (const DrawnText &drawn : PaintRecorder::record(list->viewport(), list->viewport()->rect()).texts)
            if (drawn.box.center().y() >= row.top() && drawn.box.center().y() <= row.bottom()) {
                shown.append(drawn.text);
                families.insert(drawn.text, drawn.font.family());
                fonts.insert(drawn.text, drawn.font);
            }
        EXPECT_TRUE(shown.contains(QStringLiteral("new.txt"))) << shown.join(u'|').toStdString();
        // The texts are joined first, so the worktree's name is also found when it is only part of
        // a longer text on the row.
        EXPECT_FALSE(shown.join(u' ').contains(worktreeName)) << shown.join(u'|').toStdString();
        // Has to stop the test when it fails: looking up a missing text in fonts would return a
        // default font, and the next check would then judge that one.
        ASSERT_TRUE(shown.contains(QStringLiteral("+2"))) << shown.join(u'|').toStdString();
        EXPECT_TRUE(digitsOfOneWidth(fonts.value(QStringLiteral("+2")))) << "the count in digits of one width";
        EXPECT_NE(families.value(QStringLiteral("new.txt")), theme::monospacedFamily()) << "the name in the row's own font";
    }
}

TEST_F(SessionChangesPaneTest, DraftedCommentsAreWrittenOnLinesAndSentToClaude)
{
    SessionChangesPane pane(environment, session, changes);
    pane.resize(600, 800);
    pane.show();
    reload();
    EXPECT_FALSE(pane.commentsBar()->isVisible());
    DiffPane *diff = pane.diffPane();
    EXPECT_EQ(diff->placeholder()->title(), u"No file selected");

    // Picking a file reads its diff.
    ChangedFilesModel *model = pane.fileModel();
    pane.fileList()->setCurrentIndex(model->index(2, 0, model->index(0, 0)));
    ASSERT_TRUE(waitUntil([&] { return diff->model()->rowCount() == 5; }));
    EXPECT_EQ(diff->header()->text(), u"src/app.c");

    // A comment on the removed line: from its gutter, in the editor, trimmed.
    const int removed = diff->model()->rowOfDiffLine(2);
    QTest::mouseClick(diff->list()->viewport(), Qt::LeftButton, {}, diff->gutterRect(removed).center());
    CommentEditor *editor = diff->commentEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->location(), u"src/app.c:6");
    const auto *where = editor->findChild<QLabel *>(QStringLiteral("commentLocation"));
    ASSERT_TRUE(where);
    EXPECT_EQ(where->font().pixelSize(), theme::textSize(TextStyle::Caption)) << "in the caption's size";
    EXPECT_FALSE(editor->addButton()->isEnabled());
    editor->textArea()->setPlainText(QStringLiteral("  Why remove this?\n"));
    editor->addButton()->click();
    // The draft sits in the store under the session's id, not in the pane. It keeps the line's
    // code without the leading minus, and isOld records that 6 counts in the old file; without it
    // the same number would mean "+new".
    ASSERT_EQ(store.drafts().value(session.id).size(), 1);
    const DiffComment comment = store.drafts().value(session.id).first();
    EXPECT_EQ(comment.line, 6);
    EXPECT_TRUE(comment.isOld);
    EXPECT_EQ(comment.code, u"old");
    EXPECT_EQ(comment.body, u"Why remove this?");
    EXPECT_EQ(comment.worktreeName, u"42-fix");
    EXPECT_EQ(diff->model()->comment(removed + 1), comment) << "shown under its line";
    // A removed line is not in the file any more, so there is no place to open in the editor and
    // only commenting is offered.
    EXPECT_EQ(menuTexts(diff->menuFor(removed)), QStringList{QStringLiteral("Comment on This Line")});
    // The comment now takes up row 3, which moves "+new" from row 3 to row 4. Asking
    // rowOfDiffLine(3) keeps the test on the right line whatever is drafted above it.
    EXPECT_EQ(menuTexts(diff->menuFor(diff->model()->rowOfDiffLine(3))),
              (QStringList{QStringLiteral("Open in Visual Studio Code"), QStringLiteral("Comment on This Line")}));
    EXPECT_TRUE(menuTexts(diff->menuFor(0)).isEmpty()) << "a hunk header has no number";

    EXPECT_TRUE(pane.commentsBar()->isVisible());
    EXPECT_EQ(pane.commentsLabel()->text(), u"1 comment");
    EXPECT_FALSE(pane.sendCommentsButton()->isEnabled());
    EXPECT_EQ(pane.sendCommentsButton()->toolTip(), u"Start the session first");

    // The button follows the store: making a terminal enables it without another reload. Sending
    // then types all drafts as one text and clears them, which also hides the bar.
    startTerminal();
    ASSERT_TRUE(pane.sendCommentsButton()->isEnabled());
    pane.sendCommentsButton()->click();
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(typed[0], u"Comments on your changes so far:\n\n`src/app.c:6` (a line you removed)\n    old\nWhy remove this?\n\n"
                        u"Address these, then carry on.");
    EXPECT_FALSE(store.drafts().contains(session.id));
    EXPECT_FALSE(pane.commentsBar()->isVisible());
}

// The editor opens beside its line, before the row's leading edge, so that the code stays in
// view; with no room there (the pane at the screen's edge) it opens under the line.
TEST_F(SessionChangesPaneTest, TheCommentEditorOpensBesideItsLine)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    SessionChangesPane pane(environment, session, changes);
    pane.resize(300, 600);
    // In the top left corner nothing of the screen is left of the pane, so the editor can't fit
    // before the row.
    pane.move(screen.topLeft());
    pane.show();
    reload();
    DiffPane *diff = pane.diffPane();
    ChangedFilesModel *model = pane.fileModel();
    pane.fileList()->setCurrentIndex(model->index(2, 0, model->index(0, 0)));
    ASSERT_TRUE(waitUntil([&] { return diff->model()->rowCount() == 5; }));
    const int row = diff->model()->rowOfDiffLine(3);
    // The editor is a window of its own with a position on the screen, so the row's rectangle is
    // mapped from the viewport to the screen before comparing. It is a lambda because the pane
    // moves halfway through and the row has to be measured anew.
    const auto rowOnScreen = [&] {
        const QRect local = diff->list()->visualRect(diff->model()->index(row));
        return QRect(diff->list()->viewport()->mapToGlobal(local.topLeft()), local.size());
    };

    // At the screen's edge there is no room before the row: under it.
    diff->openCommentEditor(row);
    ASSERT_TRUE(diff->commentEditor());
    EXPECT_GT(diff->commentEditor()->frameGeometry().top(), rowOnScreen().bottom()) << "under it";
    const int width = diff->commentEditor()->frameGeometry().width();
    diff->commentEditor()->cancelButton()->click();
    // The closed editor has to be really gone, so that the second opening makes a new one and is
    // placed afresh.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(diff->commentEditor());

    // With room before it: beside the row, level with it.
    pane.move(screen.left() + width + 20, screen.top());
    QCoreApplication::processEvents();
    diff->openCommentEditor(row);
    CommentEditor *editor = diff->commentEditor();
    ASSERT_TRUE(editor);
    EXPECT_LE(editor->frameGeometry().right(), rowOnScreen().left()) << "before the row";
    EXPECT_TRUE(editor->frameGeometry().top() <= rowOnScreen().center().y()
                && rowOnScreen().center().y() <= editor->frameGeometry().bottom())
        << "level with it";
}

// The shell a finished Claude leaves would run the comments: they are not typed, stay drafted
// (never cleared as sent), and the bar says why.
TEST_F(SessionChangesPaneTest, DraftedCommentsStayDraftedWhileClaudeDoesNotRun)
{
    SessionChangesPane pane(environment, session, changes);
    pane.resize(600, 800);
    pane.show();
    reload();
    // The body shows what is at stake: a shell would take "> This; rm it" as a redirection into a
    // file called This, followed by an rm command.
    const DiffComment comment{QUuid::createUuid(), QStringLiteral("/w/api.worktrees/42-fix"), QStringLiteral("42-fix"),
                              QStringLiteral("src/app.c"), 6, false, QString(), QStringLiteral("> This; rm it")};
    store.addDraftComment(comment, session.id);
    claudeRuns = false;
    startTerminal();
    // A terminal exists, so the button is enabled although Claude is not running. That is checked
    // when the button is pressed, and the note appears only then.
    ASSERT_TRUE(pane.sendCommentsButton()->isEnabled());
    EXPECT_FALSE(pane.notSentNote()->isVisible());
    pane.sendCommentsButton()->click();
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_EQ(store.drafts().value(session.id), QList<DiffComment>{comment});
    EXPECT_TRUE(pane.commentsBar()->isVisible());
    EXPECT_TRUE(pane.notSentNote()->isVisible());
    EXPECT_EQ(pane.notSentNote()->text(), SessionStore::claudeNotRunningSentence);
}

// Asking Claude to commit while the shell is what runs: nothing typed, the sheet stays and says why.
TEST_F(SessionChangesPaneTest, AskingClaudeToCommitWhileClaudeDoesNotRunSaysWhy)
{
    changes.setMode(SessionChanges::Mode::uncommitted);
    reload();
    claudeRuns = false;
    startTerminal();
    // The sheet is made from the first worktree of the last read, so the reload above has to come
    // first: without it the list would have no element 0.
    CommitSheet sheet(environment, session, changes, changes.worktrees()[0]);
    sheet.show();
    ASSERT_TRUE(sheet.askButton()->isEnabled());
    sheet.askButton()->click();
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.footer()->text(), u"Claude isn't running in this session. Resume it first.");
}

TEST_F(SessionChangesPaneTest, DiscardingAHunkRunsAtOnceAndShowsAFailure)
{
    changes.setMode(SessionChanges::Mode::uncommitted);
    SessionChangesPane pane(environment, session, changes);
    pane.resize(600, 800);
    pane.show();
    reload();
    ChangedFilesModel *model = pane.fileModel();
    pane.fileList()->setCurrentIndex(model->index(2, 0, model->index(0, 0)));
    DiffPane *diff = pane.diffPane();
    ASSERT_TRUE(waitUntil([&] { return diff->model()->rowCount() == 5; }));
    // The hunk header is the row that carries the discard button; the lines of the hunk have none.
    EXPECT_TRUE(diff->model()->index(0).data(DiffRowsModel::DiscardableRole).toBool());
    EXPECT_FALSE(diff->model()->index(1).data(DiffRowsModel::DiscardableRole).toBool());
    EXPECT_EQ(diff->toolTipAt(diff->discardRect(0).center()), u"Undo this part of the change in the file. Claude isn't told.");
    EXPECT_EQ(diff->toolTipAt(diff->gutterRect(0).center()), QString()) << "only the button says it";

    actionResult = {false, {}, QStringLiteral("error: patch failed: src/app.c:5")};
    EXPECT_TRUE(actions().isEmpty());
    // Unlike discarding a whole file, this asks nothing first. The click starts the action
    // directly, and a refused patch is reported in the diff pane's own alert with git's words.
    QTest::mouseClick(diff->list()->viewport(), Qt::LeftButton, {}, diff->discardRect(0).center());
    EXPECT_FALSE(pane.findChild<QMessageBox *>(QStringLiteral("discardHunkQuestion"))) << "no confirmation first";
    ASSERT_TRUE(waitUntil([&] { return diff->failureAlert() != nullptr; }));
    EXPECT_EQ(diff->failureAlert()->text(), u"error: patch failed: src/app.c:5");
    ASSERT_EQ(actions().size(), 1);
    // Only the end is compared, since what comes before it is the encoded patch. Base64 carries
    // the patch through the shell without any quoting, and "git apply -R -" reads it from standard
    // input and applies it in reverse.
    EXPECT_TRUE(actions()[0].endsWith(u" | base64 -d | git apply -R -"));
}

TEST_F(SessionChangesPaneTest, TheCommitSheetCommitsOnceAndKeepsAFailure)
{
    EXPECT_EQ(CommitSheet::headerText(1, QStringLiteral("api")), u"Commit 1 file to api");
    EXPECT_EQ(CommitSheet::headerText(0, QStringLiteral("api")), u"Commit 0 files to api");
    changes.setMode(SessionChanges::Mode::uncommitted);
    reload();
    const WorktreeChanges tree = changes.worktrees()[0];
    CommitSheet sheet(environment, session, changes, tree);
    // Three files have changed but only src/app.c is staged, and the sheet counts and lists just
    // what a commit would take in.
    EXPECT_EQ(sheet.header()->text(), u"Commit 1 file to 42-fix");
    EXPECT_EQ(sheet.footer()->text(), u"src/app.c");
    EXPECT_FALSE(sheet.commitButton()->isEnabled());
    EXPECT_FALSE(sheet.askButton()->isEnabled()) << "no terminal runs";
    sheet.message()->setPlainText(QStringLiteral(" \n "));
    EXPECT_FALSE(sheet.commitButton()->isEnabled());

    actionResult = {false, {}, QString()};
    // An open promise keeps the commit unfinished, so the state in between can be checked. The
    // future counts as running after start(), and the fake runner goes on only after
    // gate.finish().
    QPromise<void> gate;
    gate.start();
    hold = gate.future();
    sheet.message()->setPlainText(QStringLiteral("  Fix it"));
    sheet.commitButton()->click();
    EXPECT_TRUE(sheet.isCommitting());
    EXPECT_FALSE(sheet.commitButton()->isEnabled()) << "a second press would start a second commit";
    // A disabled button ignores click(), so this must not run a second script. The comparison with
    // a single commit below would catch one.
    sheet.commitButton()->click();
    gate.finish();
    ASSERT_TRUE(waitUntil([&] { return !sheet.isCommitting(); }));
    EXPECT_EQ(sheet.footer()->text(), u"git didn't do it.");
    // After a failure the text stays as it was typed, ready for another try. Spaces at the front
    // are kept both here and in the command; trimming serves only to decide whether there is a
    // message at all.
    EXPECT_EQ(sheet.message()->toPlainText(), u"  Fix it");
    EXPECT_EQ(actions(), QStringList{QStringLiteral("git commit -m '  Fix it'")});

    // The sheet is already open at this point, so it has to notice the new terminal by itself and
    // enable the button.
    startTerminal();
    EXPECT_TRUE(sheet.askButton()->isEnabled());
    sheet.askButton()->click();
    EXPECT_EQ(typed, QStringList{QStringLiteral("Commit what's staged in this worktree with a clear message. Don't add anything else to the commit.")});
}

// Many staged files and a long worktree name keep to the sheet's width: the paths over three
// lines and the header over two, each cut with "…" and whole on hover.
// The message starts three lines tall and grows with what is typed, up to eight lines.
TEST_F(SessionChangesPaneTest, TheCommitMessageGrowsFromThreeToEightLines)
{
    changes.setMode(SessionChanges::Mode::uncommitted);
    reload();
    CommitSheet sheet(environment, session, changes, changes.worktrees()[0]);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QPlainTextEdit *message = sheet.message();
    // Typed, as the user writes it: a line at a time.
    const auto heightFor = [&](int lines) {
        message->clear();
        for (int i = 0; i < lines; ++i) {
            if (i > 0)
                QTest::keyClick(message, Qt::Key_Return);
            QTest::keyClicks(message, QStringLiteral("line %1").arg(i + 1));
        }
        QCoreApplication::processEvents();
        return message->height();
    };
    // The scroll bar's maximum is 0 as long as the whole text fits, so anything above that means
    // lines are out of view.
    const auto scrolls = [&] { return message->verticalScrollBar()->maximum() > 0; };
    const int empty = heightFor(0);
    EXPECT_EQ(heightFor(1), empty);
    EXPECT_EQ(heightFor(3), empty);
    EXPECT_FALSE(scrolls());
    EXPECT_LT(empty, QPlainTextEdit().sizeHint().height()) << "three lines, not the editor's own height";
    const int five = heightFor(5);
    EXPECT_GT(five, empty);
    EXPECT_FALSE(scrolls()) << "five lines show whole";
    const int eight = heightFor(8);
    EXPECT_GT(eight, five);
    EXPECT_FALSE(scrolls()) << "eight lines show whole";
    EXPECT_EQ(heightFor(20), eight) << "no taller than eight lines";
    EXPECT_TRUE(scrolls()) << "the rest scrolls";
    EXPECT_EQ(heightFor(2), empty) << "and it shrinks again";
}

TEST_F(SessionChangesPaneTest, TheCommitSheetCutsLongPathsAndNamesToItsWidth)
{
    // Put together by hand, because the sheet takes any worktree and the fixed status output has
    // only three files. All but file 3 are staged, so 39 of the 40 count, and the unstaged one
    // must be missing from the tooltip as well.
    WorktreeChanges tree;
    tree.path = QStringLiteral("~/Dovrin/acme-api.worktrees/42-fix");
    tree.name = QStringLiteral("a-worktree-name-far-too-long-for-any-sheet-") + QString(60, u'x');
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        ChangedFile file;
        file.worktree = tree.path;
        file.path = QStringLiteral("src/module%1/file%1.c").arg(i);
        file.isStaged = i != 3;
        tree.files.append(file);
        if (file.isStaged)
            paths.append(file.path);
    }
    CommitSheet sheet(environment, session, changes, tree);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.width(), 480);

    ClampedText *footer = sheet.footer();
    EXPECT_TRUE(footer->isCut());
    // The cut text contains its own line breaks, so two of them mean three lines. The tooltip has
    // the uncut text, which is how the cut paths can still be read.
    EXPECT_EQ(footer->text().count(u'\n') + 1, 3);
    EXPECT_TRUE(footer->text().endsWith(u'…')) << footer->text().toStdString();
    EXPECT_EQ(footer->toolTip(), paths.join(QStringLiteral(", ")));
    EXPECT_LE(footer->geometry().right(), sheet.width());

    ClampedText *header = sheet.header();
    EXPECT_TRUE(header->isCut());
    EXPECT_LE(header->text().count(u'\n') + 1, 2);
    EXPECT_EQ(header->toolTip(), CommitSheet::headerText(39, tree.name));
    EXPECT_LE(header->geometry().right(), sheet.width());
}

TEST_F(SessionChangesPaneTest, TheSelectedFileStaysSelectedAcrossAModeChange)
{
    SessionChangesPane pane(environment, session, changes);
    showWithAppSelected(pane);
    DiffPane *diff = pane.diffPane();
    // The selection is kept as the file's id, not as a row, so it can be found again once the list
    // has been refilled for the other mode.
    const std::optional<QString> picked = changes.selected();
    ASSERT_TRUE(picked);

    // The file is changed in both modes, so the switch keeps it and reads its diff again.
    pane.modeButton(true)->click();
    EXPECT_EQ(changes.selected(), picked) << "the switch itself keeps the selection";
    // Both modes get the same diff from the fake runner, so five rows alone could still be the old
    // ones. Asking for loaded() as well waits for the new status read.
    ASSERT_TRUE(waitUntil([&] { return changes.loaded() && diff->model()->rowCount() == 5; }));
    EXPECT_EQ(changes.selected(), picked);
    EXPECT_EQ(diff->header()->text(), u"src/app.c");
    EXPECT_TRUE(pane.fileList()->currentIndex().isValid());
    EXPECT_EQ(pane.fileModel()->file(pane.fileList()->currentIndex())->id(), *picked);

    pane.modeButton(false)->click();
    ASSERT_TRUE(waitUntil([&] { return changes.loaded() && diff->model()->rowCount() == 5; }));
    EXPECT_EQ(changes.selected(), picked);
}

TEST_F(SessionChangesPaneTest, ALongWorktreeNameIsCutWithAnEllipsis)
{
    const QString longName = QStringLiteral("1234-a-branch-name-far-too-long-for-the-narrow-changes-pane-to-show-whole");
    // The worktree's displayed name comes from the session's branch. The session is added again
    // under the same id so that the store has the new name too, and this happens before the pane
    // is made.
    session.branch = longName;
    store.addSession(session);
    SessionChangesPane pane(environment, session, changes);
    pane.resize(320, 600);
    pane.show();
    reload();
    QWidget *header = pane.worktreeHeader(0);
    ASSERT_TRUE(header);
    auto *name = header->findChild<QLabel *>(QStringLiteral("worktreeName"));
    ASSERT_TRUE(name);
    // Waits because the text is cut to the width the label gets from the layout. The full name
    // stays in the tooltip, and the label has to end before the push state begins.
    ASSERT_TRUE(waitUntil([&] { return name->text().endsWith(QChar(0x2026)); }));
    EXPECT_EQ(name->toolTip(), longName);
    EXPECT_LE(name->geometry().right(), header->findChild<QLabel *>(QStringLiteral("pushState"))->geometry().left());
}

TEST_F(SessionChangesPaneTest, TheCrossOnADraftedCommentSaysWhatItDoes)
{
    SessionChangesPane pane(environment, session, changes);
    showWithAppSelected(pane);
    DiffPane *diff = pane.diffPane();
    const int removed = diff->model()->rowOfDiffLine(2);
    ASSERT_TRUE(changes.selectedFile());
    store.addDraftComment(DiffComment{QUuid::createUuid(), changes.selectedFile()->worktree, QStringLiteral("42-fix"),
                                      QStringLiteral("src/app.c"), 6, true, QStringLiteral("old"), QStringLiteral("Why?")},
                          session.id);
    ASSERT_TRUE(waitUntil([&] { return diff->model()->comment(removed + 1).has_value(); }));
    const QRect cross = diff->removeRect(removed + 1);
    EXPECT_EQ(diff->toolTipAt(cross.center()), u"Remove this comment");
    // 40 pixels left of the cross is still the comment's row but outside the button, so this fails
    // if the tooltip covers the whole row.
    EXPECT_EQ(diff->toolTipAt(QPoint(cross.left() - 40, cross.center().y())), QString()) << "the comment's text is no control";
    EXPECT_EQ(diff->toolTipAt(diff->gutterRect(removed).center()), u"Comment on this line for claude");
    const QRect code = diff->list()->visualRect(diff->model()->index(removed));
    EXPECT_EQ(diff->toolTipAt(QPoint(code.center().x(), code.center().y())), QString()) << "the code is no control";
    EXPECT_EQ(diff->toolTipAt(diff->gutterRect(0).center()), QString()) << "a hunk header has no number";
}

// On the selection's colour a row's coloured parts (the green letter and count of a new file) take
// the selection's text colour, so they read; unselected, the row keeps its colours.
TEST_F(SessionChangesPaneTest, ASelectedRowDrawsItsPartsInTheSelectionsTextColour)
{
    changes.setMode(SessionChanges::Mode::uncommitted);
    SessionChangesPane pane(environment, session, changes);
    showRead(pane);
    QTreeView *list = pane.fileList();
    const QModelIndex file = pane.fileModel()->index(1, 0, pane.fileModel()->index(0, 0));
    ASSERT_EQ(pane.fileModel()->file(file)->status, ChangedFile::Status::untracked);
    const auto greenPixels = [&] {
        const QImage image = list->viewport()->grab().toImage();
        // The grabbed image is in device pixels while visualRect() is in logical ones. At a ratio
        // of 2, a row from 20 to 40 is searched from 40 to 80.
        const qreal scale = image.devicePixelRatio();
        const QRect row = list->visualRect(file);
        int green = 0;
        for (int y = int(row.top() * scale); y < int(row.bottom() * scale); ++y)
            for (int x = int(row.left() * scale); x < int(row.right() * scale); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Adds 1 for each clearly green pixel: a strong green channel with weak red and
                // blue. White or grey text has three similar channels and doesn't count, so zero
                // on the selected row means that the letter and the count both gave up their
                // green.
                green += c.green() > 120 && c.red() < 90 && c.blue() < 90;
            }
        return green;
    };
    list->clearSelection();
    EXPECT_GT(greenPixels(), 0) << "the new file's letter in green";
    list->setCurrentIndex(file);
    EXPECT_EQ(greenPixels(), 0);
}

TEST_F(SessionChangesPaneTest, DiffRowsAreSelectedWithTheMouseAndCopiedAsText)
{
    SessionChangesPane pane(environment, session, changes);
    showWithAppSelected(pane);
    DiffPane *diff = pane.diffPane();
    QListView *list = diff->list();
    const int context = diff->model()->rowOfDiffLine(1);
    const int added = diff->model()->rowOfDiffLine(3);
    ASSERT_GE(context, 0);
    ASSERT_GT(added, context);
    // The middle of a row lies in the code, well away from the gutter, where a click would open
    // the comment editor.
    const auto onText = [&](int row) { return list->visualRect(diff->model()->index(row)).center(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onText(context));
    // Shift extends the selection from the row clicked before, so rows 1 to 3 are taken. Each
    // keeps its leading sign, and they are joined by line breaks with none at the end.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, onText(added));
    EXPECT_EQ(diff->selectedText(), u" ctx\n-old\n+new");
    EXPECT_FALSE(diff->commentEditor()) << "a click on the code is no click on the gutter";
    // Emptied first, so that text left from before can't make the check below pass.
    QApplication::clipboard()->clear();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u" ctx\n-old\n+new");

    // A drafted comment under a row is no code: it is neither selected nor copied.
    store.addDraftComment(DiffComment{QUuid::createUuid(), changes.selectedFile()->worktree, QStringLiteral("42-fix"),
                                      QStringLiteral("src/app.c"), 6, true, QStringLiteral("old"), QStringLiteral("Why?")},
                          session.id);
    ASSERT_TRUE(waitUntil([&] { return diff->model()->comment(diff->model()->rowOfDiffLine(2) + 1).has_value(); }));
    EXPECT_FALSE(diff->model()->flags(diff->model()->index(diff->model()->rowOfDiffLine(2) + 1)) & Qt::ItemIsSelectable);
    // Selecting everything takes the hunk header and all four lines but skips the comment between
    // "-old" and "+new", since its row isn't selectable. The copied text therefore stays the plain
    // diff.
    list->selectAll();
    EXPECT_EQ(diff->selectedText(), u"@@ -5,3 +5,4 @@ int main()\n ctx\n-old\n+new\n+more");
}
