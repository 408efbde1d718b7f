// The repository projects editor: adding, renaming and removing projects and their repositories,
// every edit written straight through the settings store.
#include "org/RepoProjectsEditor.h"

#include "SettingsViewsFixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace settingsfixture;

namespace {

const QString acme = QStringLiteral("acme");
const QStringList candidates { QStringLiteral("acme/api"), QStringLiteral("acme/web"), QStringLiteral("solo") };

QStringList offered(const RepoProjectRow &row)
{
    QStringList out;
    for (const QAction *action : row.addMenu()->actions())
        out.append(action->text());
    return out;
}

QAction *offer(const RepoProjectRow &row, const QString &repo)
{
    for (QAction *action : row.addMenu()->actions())
        if (action->text() == repo)
            return action;
    return nullptr;
}

class RepoProjectsEditorTest : public StoresTest
{
protected:
    const QList<RepoProject> &projects() const { return m_configs->config(acme).get<RepoProjectSettings>().repoProjects; }

    std::unique_ptr<RepoProjectsSection> makeEditor()
    {
        auto editor = std::make_unique<RepoProjectsSection>(*m_configs, acme, candidates);
        editor->show();
        return editor;
    }

    void addRepo(RepoProjectsSection &editor, int row, const QString &repo)
    {
        QAction *action = offer(*editor.rows().at(row), repo);
        ASSERT_NE(action, nullptr) << repo.toStdString();
        action->trigger();
        settle();
    }
};

} // namespace

TEST_F(RepoProjectsEditorTest, AddProjectTwiceGivesTwoNewProjectsAndHidesTheIntroduction)
{
    auto editor = makeEditor();
    EXPECT_TRUE(editor->showsIntroduction());
    EXPECT_TRUE(editor->rows().isEmpty());

    QTest::mouseClick(editor->addProjectButton(), Qt::LeftButton);
    QTest::mouseClick(editor->addProjectButton(), Qt::LeftButton);
    settle();

    ASSERT_EQ(projects().size(), 2);
    EXPECT_EQ(projects().at(0).name, QStringLiteral("New project"));
    EXPECT_EQ(projects().at(1).name, QStringLiteral("New project"));
    EXPECT_NE(projects().at(0).id, projects().at(1).id);
    EXPECT_FALSE(editor->showsIntroduction());
    ASSERT_EQ(editor->rows().size(), 2);
    EXPECT_EQ(editor->rows().at(0)->id(), projects().at(0).id);
    EXPECT_EQ(editor->rows().at(0)->nameField()->text(), QStringLiteral("New project"));
    EXPECT_TRUE(editor->rows().at(0)->showsNoReposYet());
    EXPECT_EQ(offered(*editor->rows().at(0)), candidates);
}

TEST_F(RepoProjectsEditorTest, TypingRenamesAtEveryKeystrokeAndAnEmptyNameIsKept)
{
    m_configs->addRepoProject(acme);
    auto editor = makeEditor();
    QLineEdit *name = editor->rows().at(0)->nameField();

    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Mobile"));
    settle();
    EXPECT_EQ(projects().at(0).name, QStringLiteral("Mobile"));
    // The row stays the same widget, so the keyboard stays in the field while typing.
    EXPECT_EQ(editor->rows().at(0)->nameField(), name);

    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(projects().at(0).name, QString());
    EXPECT_EQ(projects().size(), 1);
}

TEST_F(RepoProjectsEditorTest, RepositoriesAreAddedFromTheMenuAndRemovedFromTheirChips)
{
    m_configs->addRepoProject(acme);
    m_configs->addRepoProject(acme);
    auto editor = makeEditor();

    addRepo(*editor, 0, QStringLiteral("acme/api"));
    addRepo(*editor, 0, QStringLiteral("solo"));
    EXPECT_EQ(projects().at(0).repos, (QStringList { "acme/api", "solo" }));
    const RepoProjectRow *first = editor->rows().at(0);
    EXPECT_EQ(first->chipLabels(), (QStringList { "api", "solo" })) << "owner/name shows its name part only";
    EXPECT_FALSE(first->showsNoReposYet());
    EXPECT_EQ(offered(*first), QStringList { "acme/web" });

    // Another project may hold the same repository.
    addRepo(*editor, 1, QStringLiteral("acme/api"));
    EXPECT_EQ(projects().at(1).repos, QStringList { "acme/api" });

    // A project holding every candidate offers nothing.
    addRepo(*editor, 0, QStringLiteral("acme/web"));
    EXPECT_TRUE(offered(*editor->rows().at(0)).isEmpty());

    QToolButton *remove = editor->rows().at(0)->chipRemoveButton(QStringLiteral("acme/api"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->parentWidget()->toolTip(), QStringLiteral("acme/api"));
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_EQ(projects().at(0).repos, (QStringList { "solo", "acme/web" }));
    EXPECT_EQ(projects().at(1).repos, QStringList { "acme/api" }) << "the other project keeps it";
    EXPECT_EQ(offered(*editor->rows().at(0)), QStringList { "acme/api" });
}

TEST_F(RepoProjectsEditorTest, RemovingTheFocusedProjectClearsTheFocusFirst)
{
    const QUuid kept = m_configs->addRepoProject(acme);
    const QUuid focused = m_configs->addRepoProject(acme);
    m_configs->setFocus(focused, acme);
    auto editor = makeEditor();
    ASSERT_EQ(editor->rows().size(), 2);

    // Removing another project leaves the focus alone.
    QTest::mouseClick(editor->rows().at(0)->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(m_configs->focus().value(acme), focused);
    ASSERT_EQ(editor->rows().size(), 1);
    EXPECT_EQ(editor->rows().at(0)->id(), focused);
    EXPECT_FALSE(repoProjects::find(projects(), kept));

    QTest::mouseClick(editor->rows().at(0)->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(m_configs->focus().contains(acme));
    EXPECT_TRUE(projects().isEmpty());
    EXPECT_TRUE(editor->rows().isEmpty());
    EXPECT_TRUE(editor->showsIntroduction());
}

TEST_F(RepoProjectsEditorTest, AChangeMadeElsewhereShowsAtOnce)
{
    auto editor = makeEditor();
    const QUuid id = m_configs->addRepoProject(acme);
    m_configs->renameRepoProject(acme, id, QStringLiteral("Platform"));
    m_configs->addRepoToProject(acme, id, QStringLiteral("acme/web"));
    settle();
    ASSERT_EQ(editor->rows().size(), 1);
    EXPECT_EQ(editor->rows().at(0)->nameField()->text(), QStringLiteral("Platform"));
    EXPECT_EQ(editor->rows().at(0)->chipLabels(), QStringList { "web" });
}
