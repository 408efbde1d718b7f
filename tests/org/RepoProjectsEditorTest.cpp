// The repository projects editor: adding, renaming and removing projects and their repositories,
// every edit written straight through the settings store. Its rows are painted over a list model;
// the tests click where the row draws its parts and type into the name's editor.
#include "org/RepoProjectsEditor.h"
#include "org/RepoProjectsModel.h"
#include "ui/RowList.h"

#include "SettingsViewsFixture.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

using namespace settingsfixture;

namespace {

// "solo" has no owner part, so chips and menus meet both forms of repository name. The order
// matters as well, because the add menu is compared with this list directly.
const QString acme = QStringLiteral("acme");
const QStringList candidates { QStringLiteral("acme/api"), QStringLiteral("acme/web"), QStringLiteral("solo") };

// Drives the editor from both ends. Input goes to the painted list, at places that rowGeometry()
// reports, and results are read back from the store through projects(), or the store is changed
// directly and the rows are checked. settle() stands between an action and its expectations, so
// geometry and model should be read after it.
class RepoProjectsEditorTest : public StoresTest
{
protected:
    // Reads the store and not the widget, so an expectation on it proves that an edit was really
    // written.
    const QList<RepoProject> &projects() const { return m_configs->config(acme).get<RepoProjectSettings>().repoProjects; }

    // The editor is shown and settled before use because clicks and geometry need a laid-out list.
    // Where chips break depends on the width, hence the fixed size.
    std::unique_ptr<RepoProjectsSection> makeEditor()
    {
        auto editor = std::make_unique<RepoProjectsSection>(*m_configs, acme, candidates);
        editor->resize(520, 400);
        editor->show();
        settle();
        return editor;
    }

    static int rows(const RepoProjectsSection &editor) { return editor.model()->rowCount(); }
    // Ids identify a project where names cannot, as two projects may both be called "New project".
    static QUuid rowId(const RepoProjectsSection &editor, int row)
    {
        return editor.model()->index(row).data(RepoProjectsModel::IdRole).toUuid();
    }
    static QString rowName(const RepoProjectsSection &editor, int row)
    {
        return editor.model()->index(row).data(Qt::DisplayRole).toString();
    }

    // Rows have no child widgets to click, so the event goes to the viewport at the centre of the
    // given rectangle. An invalid rectangle means that the row does not draw that part. The
    // assertion then leaves this helper only, and the calling test runs on.
    static void click(RepoProjectsSection &editor, const QRect &place)
    {
        ASSERT_TRUE(place.isValid());
        QTest::mouseClick(editor.list()->viewport(), Qt::LeftButton, {}, place.center());
        settle();
    }

    //! Clicks the row's add button and gives the items of the menu that opens.
    static QStringList openAddMenu(RepoProjectsSection &editor, int row)
    {
        // On success the menu is left open, so addRepo() can go on to click in it. A caller that
        // only wants the texts may have to hide it afterwards. An empty list means that no menu
        // appeared or that it had no entries.
        click(editor, editor.rowGeometry(row).add);
        QStringList out;
        if (!editor.addMenu()->isVisible())
            return out;
        for (const QAction *action : editor.addMenu()->actions())
            out.append(action->text());
        return out;
    }

    void addRepo(RepoProjectsSection &editor, int row, const QString &repo)
    {
        // Called for its side effect of opening the menu; the texts it returns are not needed.
        openAddMenu(editor, row);
        QMenu *menu = editor.addMenu();
        ASSERT_TRUE(menu->isVisible());
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == repo)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << repo.toStdString();
        // Clicks the entry where the menu draws it instead of triggering the action, so the
        // closing of the menu is tested along with the choice.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        settle();
        EXPECT_FALSE(menu->isVisible());
    }

    //! The help shown when the pointer rests at `place`.
    static QString helpAt(RepoProjectsSection &editor, const QRect &place)
    {
        // Sends the tooltip event directly, without waiting for the hover delay. It carries the
        // position twice: in viewport coordinates to find the part under the pointer, and in
        // global ones to place the tip. With no tip visible the result is an empty string.
        QWidget *viewport = editor.list()->viewport();
        QHelpEvent help(QEvent::ToolTip, place.center(), viewport->mapToGlobal(place.center()));
        QCoreApplication::sendEvent(viewport, &help);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    }

    // An item view makes its editors children of the viewport. A closed one can linger there
    // hidden until Qt deletes it, so only a visible field counts as open.
    static QLineEdit *nameEditor(const RepoProjectsSection &editor)
    {
        for (QLineEdit *field : editor.list()->viewport()->findChildren<QLineEdit *>())
            if (field->isVisible())
                return field;
        return nullptr;
    }
};

} // namespace

// Both clicks come before settle(), so the second project is added without waiting for the first
// to show. Equal names are allowed; the ids must differ.
TEST_F(RepoProjectsEditorTest, AddProjectTwiceGivesTwoNewProjectsAndHidesTheIntroduction)
{
    auto editor = makeEditor();
    EXPECT_TRUE(editor->showsIntroduction());
    EXPECT_EQ(rows(*editor), 0);

    QTest::mouseClick(editor->addProjectButton(), Qt::LeftButton);
    QTest::mouseClick(editor->addProjectButton(), Qt::LeftButton);
    settle();

    ASSERT_EQ(projects().size(), 2);
    EXPECT_EQ(projects().at(0).name, QStringLiteral("New project"));
    EXPECT_EQ(projects().at(1).name, QStringLiteral("New project"));
    EXPECT_NE(projects().at(0).id, projects().at(1).id);
    EXPECT_FALSE(editor->showsIntroduction());
    ASSERT_EQ(rows(*editor), 2);
    EXPECT_EQ(rowId(*editor, 0), projects().at(0).id);
    EXPECT_EQ(rowName(*editor, 0), QStringLiteral("New project"));
    const RepoProjectDelegate::Geometry first = editor->rowGeometry(0);
    // A row draws either the "no repos" text or chips, and the unused one is reported as an
    // invalid rectangle or an empty list.
    EXPECT_TRUE(first.noRepos.isValid()) << "No repos yet";
    EXPECT_TRUE(first.chips.isEmpty());
    EXPECT_LE(first.name.bottom(), editor->rowGeometry(1).name.top()) << "the rows do not overlap";
    EXPECT_TRUE(editor->list()->viewport()->rect().contains(editor->rowGeometry(1).add)) << "the list shows every row";
    // With no repositories taken yet, the menu offers all candidates in their given order.
    EXPECT_EQ(openAddMenu(*editor, 0), candidates);
}

TEST_F(RepoProjectsEditorTest, TypingRenamesAtEveryKeystrokeAndAnEmptyNameIsKept)
{
    m_configs->addRepoProject(acme);
    auto editor = makeEditor();
    EXPECT_EQ(nameEditor(*editor), nullptr) << "no editor until the name is clicked";
    // The editor opens on a single click on the name.
    click(*editor, editor->rowGeometry(0).name);
    QLineEdit *name = nameEditor(*editor);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("New project"));
    EXPECT_EQ(name->geometry(), editor->rowGeometry(0).name) << "the editor stands where the name is drawn";

    name->selectAll();
    // No Enter is pressed and the field keeps the focus, so the name can only have reached the
    // store through the typing itself. The selection made before it means "Mob" replaces "New
    // project" instead of extending it.
    QTest::keyClicks(name, QStringLiteral("Mob"));
    settle();
    EXPECT_EQ(projects().at(0).name, QStringLiteral("Mob"));
    QTest::keyClicks(name, QStringLiteral("ile"));
    settle();
    EXPECT_EQ(projects().at(0).name, QStringLiteral("Mobile"));
    // The editor stays open and keeps what is typed while the store's change comes back.
    EXPECT_EQ(nameEditor(*editor), name);
    EXPECT_EQ(name->text(), QStringLiteral("Mobile"));
    EXPECT_EQ(name->cursorPosition(), 6);

    // Backspace on a full selection empties the field in one key. The empty name is stored as it
    // is: the old one does not come back and the project is not removed.
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(projects().at(0).name, QString());
    EXPECT_EQ(projects().size(), 1);
}

// Every store change comes back to the model while the user may still be typing. Closing or
// recreating the editor at that point would lose the focus and the cursor.
TEST_F(RepoProjectsEditorTest, AnOpenNameEditorStaysWhileTheRowsChangeAround)
{
    m_configs->addRepoProject(acme);
    const QUuid second = m_configs->addRepoProject(acme);
    auto editor = makeEditor();
    click(*editor, editor->rowGeometry(1).name);
    QLineEdit *name = nameEditor(*editor);
    ASSERT_NE(name, nullptr);
    // As in a field of its own: the cursor where the click was (past the end of the name), nothing
    // selected.
    EXPECT_FALSE(name->hasSelectedText());
    EXPECT_EQ(name->cursorPosition(), name->text().size());
    // Typed at the cursor's place after the existing text, so "New project" grows to "New project
    // two".
    QTest::keyClicks(name, QStringLiteral(" two"));
    settle();
    EXPECT_EQ(repoProjects::find(projects(), second)->name, QStringLiteral("New project two"));

    // Its own repositories change, another project is added: the same editor, the same text.
    m_configs->addRepoToProject(acme, second, QStringLiteral("acme/web"));
    m_configs->addRepoProject(acme);
    settle();
    // Compares pointers: it must be the very same widget, not a new one with the same text.
    EXPECT_EQ(nameEditor(*editor), name);
    EXPECT_EQ(name->text(), QStringLiteral("New project two"));
    // A rename made elsewhere shows in it.
    m_configs->renameRepoProject(acme, second, QStringLiteral("Platform"));
    settle();
    EXPECT_EQ(name->text(), QStringLiteral("Platform"));
}

// Follows one repository through both projects. What the menu offers is worked out per project:
// the candidates minus those it already holds.
TEST_F(RepoProjectsEditorTest, RepositoriesAreAddedFromTheMenuAndRemovedFromTheirChips)
{
    m_configs->addRepoProject(acme);
    m_configs->addRepoProject(acme);
    auto editor = makeEditor();

    // Geometry is fetched again after edits, because a new chip moves or adds the places to click.
    addRepo(*editor, 0, QStringLiteral("acme/api"));
    addRepo(*editor, 0, QStringLiteral("solo"));
    EXPECT_EQ(projects().at(0).repos, (QStringList { "acme/api", "solo" }));
    RepoProjectDelegate::Geometry first = editor->rowGeometry(0);
    ASSERT_EQ(first.chips.size(), 2);
    EXPECT_FALSE(first.noRepos.isValid());
    // Halving the rectangle aims at the chip's left part: for a chip 80 wide, the centre of the
    // remaining half lies about 20 from the left edge. The remove mark has a help text of its own,
    // checked below, and must not be hit here.
    EXPECT_EQ(helpAt(*editor, first.chips.at(0).adjusted(0, 0, -first.chips.at(0).width() / 2, 0)), u"acme/api")
        << "a chip's help names the whole repository";
    EXPECT_EQ(repoProjects::chipLabel(QStringLiteral("acme/api")), u"api") << "owner/name shows its name part only";
    EXPECT_EQ(helpAt(*editor, first.chipRemoves.at(1)), u"Remove solo");
    EXPECT_EQ(openAddMenu(*editor, 0), QStringList { "acme/web" });
    editor->addMenu()->hide();

    // Another project may hold the same repository.
    addRepo(*editor, 1, QStringLiteral("acme/api"));
    EXPECT_EQ(projects().at(1).repos, QStringList { "acme/api" });

    // A project holding every candidate offers nothing.
    addRepo(*editor, 0, QStringLiteral("acme/web"));
    EXPECT_TRUE(openAddMenu(*editor, 0).isEmpty());

    // The chips follow the stored order, so index 0 is "acme/api". The two others keep their
    // order, and the removed repository is offered again in the menu.
    click(*editor, editor->rowGeometry(0).chipRemoves.at(0));
    EXPECT_EQ(projects().at(0).repos, (QStringList { "solo", "acme/web" }));
    EXPECT_EQ(projects().at(1).repos, QStringList { "acme/api" }) << "the other project keeps it";
    EXPECT_EQ(openAddMenu(*editor, 0), QStringList { "acme/api" });
}

// Wrapping has to make the row taller as well, or the lower chips would be drawn outside the
// rectangle that the list gives the row.
TEST_F(RepoProjectsEditorTest, ChipsWrapOntoMoreLinesInANarrowList)
{
    const QUuid id = m_configs->addRepoProject(acme);
    QStringList many;
    // Twelve long names cannot share one line at a width of 320.
    for (int i = 0; i < 12; ++i)
        many.append(QStringLiteral("acme/repository-%1").arg(i));
    for (const QString &repo : std::as_const(many))
        m_configs->addRepoToProject(acme, id, repo);
    auto editor = makeEditor();
    // Narrowed only after the first layout, so the row's height must be worked out again on a
    // resize and not just once.
    editor->resize(320, 600);
    settle();
    const RepoProjectDelegate::Geometry row = editor->rowGeometry(0);
    ASSERT_EQ(row.chips.size(), many.size());
    const QRect drawn = editor->list()->visualRect(editor->model()->index(0));
    for (const QRect &chip : row.chips)
        EXPECT_TRUE(drawn.contains(chip)) << "every chip inside its row";
    // The last chip starts below the bottom of the first one, which is only possible with a second
    // line.
    EXPECT_GT(row.chips.last().top(), row.chips.first().bottom()) << "the chips took more than one line";
    EXPECT_TRUE(editor->list()->viewport()->rect().contains(row.add));
}

TEST_F(RepoProjectsEditorTest, RemovingTheFocusedProjectClearsTheFocusFirst)
{
    // `kept` is the project in row 0, which is removed first; the focused one is in row 1.
    const QUuid kept = m_configs->addRepoProject(acme);
    const QUuid focused = m_configs->addRepoProject(acme);
    m_configs->setFocus(focused, acme);
    auto editor = makeEditor();
    ASSERT_EQ(rows(*editor), 2);
    EXPECT_EQ(helpAt(*editor, editor->rowGeometry(0).remove), u"Remove this project. Its repos are untouched.");

    // Removing another project leaves the focus alone.
    click(*editor, editor->rowGeometry(0).remove);
    EXPECT_EQ(m_configs->focus().value(acme), focused);
    // With row 0 gone the focused project moves up into its place, so the same click on row 0
    // below removes that one.
    ASSERT_EQ(rows(*editor), 1);
    EXPECT_EQ(rowId(*editor, 0), focused);
    EXPECT_FALSE(repoProjects::find(projects(), kept));

    click(*editor, editor->rowGeometry(0).remove);
    // The account's entry is gone from the focus map altogether, not left behind with an empty or
    // outdated id.
    EXPECT_FALSE(m_configs->focus().contains(acme));
    EXPECT_TRUE(projects().isEmpty());
    EXPECT_EQ(rows(*editor), 0);
    EXPECT_TRUE(editor->showsIntroduction());
}

// The editor starts out empty and is never touched. Three store changes arrive before a single
// settle(), and the row must show their combined result: one project, its new name and one chip.
TEST_F(RepoProjectsEditorTest, AChangeMadeElsewhereShowsAtOnce)
{
    auto editor = makeEditor();
    const QUuid id = m_configs->addRepoProject(acme);
    m_configs->renameRepoProject(acme, id, QStringLiteral("Platform"));
    m_configs->addRepoToProject(acme, id, QStringLiteral("acme/web"));
    settle();
    ASSERT_EQ(rows(*editor), 1);
    EXPECT_FALSE(editor->showsIntroduction());
    EXPECT_EQ(rowName(*editor, 0), QStringLiteral("Platform"));
    EXPECT_EQ(editor->model()->index(0).data(RepoProjectsModel::ReposRole).toStringList(), QStringList { "acme/web" });
    EXPECT_EQ(editor->rowGeometry(0).chips.size(), 1);
}
