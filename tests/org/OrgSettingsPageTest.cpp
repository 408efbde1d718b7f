// The organisation settings page, driven as a user would: the Repositories, People and Hidden
// panes (clicks land where the rows paint their controls), the pane switcher and filter, the
// pending panes, and a stored record that cannot be read.
#include "org/OrgSettingsPage.h"
#include "support/FeatureSlices.h"
#include "support/UnreadableTeamFiles.h"
#include "ui/AvatarCache.h"

#include "SettingsViewsFixture.h"
#include "org/RepoProjectsEditor.h"
#include "org/RepoProjectsModel.h"
#include "org/SettingsHistory.h"
#include "org/SettingsPaneModels.h"
#include "platform/Theme.h"
#include "ui/RowList.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <tuple>

using namespace settingsfixture;

namespace {

const QString acme = QStringLiteral("acme");

// Each test gets a new fixture, with its own stores, section registry and avatar cache. Pages are
// locals of the test bodies, so they are destroyed before the members they refer to.
class OrgSettingsPageTest : public StoresTest
{
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        putSnapshot(acmeSnapshot());
        orgsettings::registerPendingSections(m_sections);
    }

    // Opens a page at a fixed size and lets it settle, since the click helpers depend on where
    // rows are laid out. Without a window state the page belongs to no window. Stored data that a
    // test wants on display from the start has to be in place before this call.
    std::unique_ptr<OrgSettingsPage> makePage(QString org = acme, std::optional<WindowState> window = std::nullopt)
    {
        auto page = std::make_unique<OrgSettingsPage>(*m_configs, *m_orgs, std::move(org), *m_hidden, m_sections, m_avatars,
                                                      std::move(window));
        page->resize(900, 700);
        page->show();
        settle();
        return page;
    }

    OrgSettingsSectionRegistry m_sections;
    AvatarCache m_avatars;

    //! The keys of the rows the pane's list shows, in order; none while the list is hidden.
    static QStringList rowNames(const OrgSettingsPage &page)
    {
        QStringList out;
        const QListView *list = page.rowList();
        // A hidden list counts as having no rows, so a test sees what the user sees even if the
        // model still holds some.
        if (!list || list->isHidden())
            return out;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out.append(list->model()->index(row, 0).data(settingsroles::Key).toString());
        return out;
    }

    // Matches the key exactly, case included, and gives an invalid index if no row has it. It
    // looks at the model as filtered, so a row that the filter removed is not found.
    static QModelIndex indexOf(const OrgSettingsPage &page, const QString &key)
    {
        const QAbstractItemModel *model = page.rowList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(settingsroles::Key).toString() == key)
                return model->index(row, 0);
        return {};
    }

    // The helpers below use the result without a null check, so the list has to keep a RowDelegate
    // as its delegate.
    static RowDelegate *delegate(const OrgSettingsPage &page)
    {
        return qobject_cast<RowDelegate *>(page.rowList()->itemDelegate());
    }

    //! What the row of `key` is painted with.
    static RowContent shownRow(const OrgSettingsPage &page, const QString &key)
    {
        // A helper that returns a value cannot use ASSERT, so a missing row is recorded as a
        // failure and an empty content is returned for the test to carry on with.
        const QModelIndex index = indexOf(page, key);
        EXPECT_TRUE(index.isValid()) << key.toStdString();
        return index.isValid() ? delegate(page)->content(index) : RowContent();
    }

    //! The control of the row of `key` that writes `role`, as painted.
    static std::optional<RowControl> control(const OrgSettingsPage &page, const QString &key, int role)
    {
        // Reads the controls from the delegate's content, the leading one first and then the
        // trailing ones, so tests look at what is painted and not at model data.
        const RowContent content = shownRow(page, key);
        if (content.leading && content.leading->role == role)
            return content.leading;
        for (const RowControl &control : content.trailing)
            if (control.role == role)
                return control;
        return std::nullopt;
    }

    // A missing control records a failure as well as returning false, so expecting an unticked row
    // does not pass just because the row has no such control.
    static bool isTicked(const OrgSettingsPage &page, const QString &key, int role = Qt::CheckStateRole)
    {
        const std::optional<RowControl> found = control(page, key, role);
        EXPECT_TRUE(found) << key.toStdString();
        return found && found->checked;
    }

    //! Clicks the control of the row of `key` that writes `role`, where it is painted.
    static void click(const OrgSettingsPage &page, const QString &key, int role)
    {
        // The assertions in this helper end the helper alone and not the calling test, which goes
        // on after a click that never happened.
        QListView *list = page.rowList();
        const QModelIndex index = indexOf(page, key);
        ASSERT_TRUE(index.isValid()) << key.toStdString();
        // Asks the delegate for the rectangle it paints the control in, so a control drawn in one
        // place and reacting in another makes the test fail.
        const QRect rect = delegate(page)->controlRect(list->visualRect(index), index, role);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString() << " has no control for role " << role;
        ASSERT_TRUE(list->viewport()->rect().contains(rect)) << "the control is drawn inside the list";
        // The event goes to the viewport because an item view takes its mouse input there, and the
        // rectangle is in viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        settle();
    }

    static QString shown(const OrgSettingsPage &page, const QString &name)
    {
        // Looks labels up by object name and skips one that is hidden itself or whose direct
        // parent is. An empty result can mean no such label or a label without text, so checks for
        // an empty string accept both.
        for (QLabel *label : page.paneContent()->findChildren<QLabel *>(name))
            if (!label->isHidden() && label->parentWidget() && !label->parentWidget()->isHidden())
                return label->text();
        return {};
    }

    // Goes through the pane's button as a user does, and settles so that the new pane's content is
    // in place before the next check.
    static void choosePane(OrgSettingsPage &page, OrgSettingsPane pane)
    {
        QTest::mouseClick(page.paneButton(pane), Qt::LeftButton);
        settle();
    }
};

} // namespace

TEST_F(OrgSettingsPageTest, RepositoryRowsShowWhatCountsAndToggleThroughTheStore)
{
    auto page = makePage();
    // The keys keep the spelling of the stored data, which is why one repository has capitals and
    // later lookups must use them.
    EXPECT_EQ(rowNames(*page), (QStringList { "Acme/API", "acme/web" }));
    EXPECT_EQ(shownRow(*page, QStringLiteral("Acme/API")).title, QStringLiteral("Acme/API"));
    EXPECT_EQ(shownRow(*page, QStringLiteral("Acme/API")).detail, QStringLiteral("1 open PR"));
    EXPECT_EQ(shownRow(*page, QStringLiteral("acme/web")).detail, QStringLiteral("2 open issues"));
    EXPECT_EQ(control(*page, QStringLiteral("acme/web"), settingsroles::NeedsReview)->text,
        QStringLiteral("Needs Review"));
    EXPECT_TRUE(shown(*page, QStringLiteral("introduction")).startsWith(
        QStringLiteral("Unticked repositories are left out everywhere in Acme Corp: ")));
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QString()) << "no count while nothing is excluded";
    // The list is as tall as its rows: the page scrolls, not the list.
    const QModelIndex last = indexOf(*page, QStringLiteral("acme/web"));
    // The last row ends inside the viewport, so no part of the list needs scrolling on its own.
    EXPECT_LE(page->rowList()->visualRect(last).bottom(), page->rowList()->viewport()->height());

    // Unticking Needs Review, then Included.
    click(*page, QStringLiteral("acme/web"), settingsroles::NeedsReview);
    // The stored set names the exceptions: unticking Needs Review adds the repository, and an
    // untouched one is not stored.
    EXPECT_EQ(m_configs->config(acme).reposWithoutReview.sorted(), QStringList { "acme/web" });
    // List, model and both spies are taken before the next click, so that a rebuilt list or a
    // refilled model would be noticed.
    QListView *list = page->rowList();
    QAbstractItemModel *model = list->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    click(*page, QStringLiteral("acme/web"), Qt::CheckStateRole);
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/web" });
    EXPECT_EQ(page->rowList(), list) << "a toggle updates the rows in place";
    EXPECT_EQ(page->rowList()->model(), model);
    // Either signal would mean that rows were replaced, which could lose the current row or the
    // scroll position in the middle of an edit.
    EXPECT_EQ(resets.count() + removed.count(), 0);
    EXPECT_FALSE(isTicked(*page, QStringLiteral("acme/web")));
    // Exclusion disables the review control but leaves its stored state alone. It is unticked here
    // because of the earlier click, not because of the exclusion.
    const std::optional<RowControl> review = control(*page, QStringLiteral("acme/web"), settingsroles::NeedsReview);
    EXPECT_FALSE(review->enabled) << "no review choice for a repository that is left out";
    EXPECT_FALSE(review->checked) << "but it still shows its own state";
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("1 excluded"));
    // The disabled control still has a rectangle, so the click lands on it, and the stored set
    // must stay as it was.
    click(*page, QStringLiteral("acme/web"), settingsroles::NeedsReview);
    EXPECT_EQ(m_configs->config(acme).reposWithoutReview.sorted(), QStringList { "acme/web" })
        << "a click on the disabled choice does nothing";

    // Ticking again removes the entry, enables the review control and takes the count away, so the
    // label is blank at zero and does not read 0 excluded.
    click(*page, QStringLiteral("acme/web"), Qt::CheckStateRole);
    EXPECT_TRUE(m_configs->config(acme).excludedRepos.isEmpty());
    EXPECT_TRUE(control(*page, QStringLiteral("acme/web"), settingsroles::NeedsReview)->enabled);
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QString());
}

TEST_F(OrgSettingsPageTest, IncludedIsASwitchWhoseKnobAndFillFollowTheRepository)
{
    auto page = makePage();
    const QString web = QStringLiteral("acme/web");
    const std::optional<RowControl> included = control(*page, web, Qt::CheckStateRole);
    ASSERT_TRUE(included);
    // The switch paints no text, so its meaning has to reach the user through the tool tip checked
    // below.
    EXPECT_TRUE(included->asSwitch);
    EXPECT_TRUE(included->text.isEmpty()) << "its label is hidden";
    EXPECT_EQ(included->toolTip, QStringLiteral("Included"));
    EXPECT_FALSE(control(*page, web, settingsroles::NeedsReview)->asSwitch) << "Needs Review stays a check box";

    // Near either end of the capsule, inside it: the knob is white, the track beside it filled.
    const auto ends = [&] {
        QListView *list = page->rowList();
        const QModelIndex index = indexOf(*page, web);
        // Recomputed on every call, together with a fresh grab, because both the picture and the
        // geometry can change with a click.
        const QRect rect = delegate(*page)->controlRect(list->visualRect(index), index, Qt::CheckStateRole);
        const QImage image = list->viewport()->grab().toImage();
        const int y = rect.center().y();
        return std::pair{image.pixelColor(rect.center().x() - 10, y), image.pixelColor(rect.center().x() + 10, y)};
    };
    const QColor accent = theme::color(ThemeColor::Accent);
    // Adds up the differences of the three colour channels and accepts less than 24, which allows
    // for smoothed edges: 5 off in each channel is 15 and matches, 10 off in each is 30 and does
    // not.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
    };
    auto [left, right] = ends();
    EXPECT_TRUE(near(left, accent)) << "on: the accent fills the track left of the knob";
    EXPECT_TRUE(near(right, Qt::white)) << "on: the knob stands at the right";

    click(*page, web, Qt::CheckStateRole);
    ASSERT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/web" });
    // Takes a new picture after the click, since the colours held so far show the switch while it
    // was on.
    std::tie(left, right) = ends();
    EXPECT_TRUE(near(left, Qt::white)) << "off: the knob stands at the left";
    // Checks just that the accent is gone, so the colour of the empty track can change without
    // breaking this test.
    EXPECT_FALSE(near(right, accent)) << "off: no accent";
}

TEST_F(OrgSettingsPageTest, TogglingARepositoryComparesItsNameIgnoringCase)
{
    // Stored in another spelling than the snapshot's, plus a name the data no longer mentions.
    m_configs->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    // This name has no row, yet it counts below: the stored spelling of Acme/API plus this one
    // makes 2 excluded.
    m_configs->toggleExcludedRepo(acme, QStringLiteral("acme/retired"));
    auto page = makePage();
    EXPECT_FALSE(isTicked(*page, QStringLiteral("Acme/API")));
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("2 excluded"));

    // Ticking must find the entry stored as acme/api although the row says Acme/API. An exact
    // comparison would add a second entry, and the repository would stay excluded.
    click(*page, QStringLiteral("Acme/API"), Qt::CheckStateRole);
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/retired" })
        << "no second entry in another spelling";
    EXPECT_TRUE(isTicked(*page, QStringLiteral("Acme/API")));
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("1 excluded"));
}

TEST_F(OrgSettingsPageTest, TheFilterNarrowsTheRowsAndIsEmptiedOnEveryPaneChange)
{
    auto page = makePage();
    // Key presses and the focus check need an active window, and showing the page alone does not
    // guarantee one in a test run.
    QApplication::setActiveWindow(page.get());
    page->filterField()->setFocus();
    // The blanks around the word and its capitals are there on purpose: the filter ignores both
    // and still finds acme/web.
    QTest::keyClicks(page->filterField(), QStringLiteral("  WEB "));
    settle();
    EXPECT_EQ(rowNames(*page), QStringList { "acme/web" });
    EXPECT_EQ(QApplication::focusWidget(), page->filterField()) << "the rows change around the field";

    page->filterField()->setText(QStringLiteral("nothing like it"));
    settle();
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")), QStringLiteral("No matches"));
    EXPECT_EQ(rowNames(*page), QStringList());

    // Blanks alone filter nothing, so the full list returns and the message disappears.
    page->filterField()->setText(QStringLiteral("   "));
    settle();
    EXPECT_EQ(rowNames(*page), (QStringList { "Acme/API", "acme/web" }));
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")), QString());

    // The field is shared by the panes, so a leftover text would silently narrow the next list.
    // The placeholder changes with the pane too.
    choosePane(*page, OrgSettingsPane::People);
    EXPECT_TRUE(page->filterField()->text().isEmpty());
    EXPECT_EQ(page->filterField()->placeholderText(), QStringLiteral("Filter people"));
    // The row's key is the login alice, so this match can only come from the displayed name, Alice
    // Smith.
    QTest::keyClicks(page->filterField(), QStringLiteral("smith"));
    settle();
    EXPECT_EQ(rowNames(*page), QStringList { "alice" });
    choosePane(*page, OrgSettingsPane::Repositories);
    EXPECT_TRUE(page->filterField()->text().isEmpty());
    EXPECT_EQ(rowNames(*page), (QStringList { "Acme/API", "acme/web" }));
}

TEST_F(OrgSettingsPageTest, EmptyListsSayWhy)
{
    // The fixture's snapshot belongs to acme, so this organisation has nothing to list, and its
    // login stands in for a display name in the introduction.
    auto page = makePage(QStringLiteral("beta"));
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")),
        QStringLiteral("No repositories yet. They appear once the org has synced."));
    EXPECT_TRUE(shown(*page, QStringLiteral("introduction")).contains(QStringLiteral("everywhere in beta:")));
    // The message reacts to any text in the field, blanks included, although blanks do not narrow
    // the rows.
    page->filterField()->setText(QStringLiteral("  "));
    settle();
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")), QStringLiteral("No matches"));
    // Switching panes empties the field, so the reason for the empty list comes back in place of
    // No matches.
    choosePane(*page, OrgSettingsPane::People);
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")),
        QStringLiteral("No people yet. They appear once the org has synced."));
    choosePane(*page, OrgSettingsPane::Hidden);
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")),
        QStringLiteral("Nothing hidden. Right-click a pull request or issue to hide it."));
}

TEST_F(OrgSettingsPageTest, PersonRowsFollowExclusionBotsAndHiding)
{
    // Hidden before the page is opened, so the row has to start unticked without any signal from
    // the store.
    m_hidden->toggle(HiddenStore::personKey(QStringLiteral("carol")));
    auto page = makePage();
    choosePane(*page, OrgSettingsPane::People);
    // The order ignores case: sorted by character code, the capital R would put the bot first.
    EXPECT_EQ(rowNames(*page), (QStringList { "alice", "bob", "carol", "Renovate-Bot" }));
    // A person with an empty name shows the login on both lines; one without a name, once.
    EXPECT_EQ(shownRow(*page, QStringLiteral("bob")).title, QStringLiteral("bob"));
    EXPECT_EQ(shownRow(*page, QStringLiteral("bob")).detail, QStringLiteral("bob"));
    EXPECT_EQ(shownRow(*page, QStringLiteral("carol")).detail, QString());
    EXPECT_EQ(shownRow(*page, QStringLiteral("alice")).title, QStringLiteral("Alice Smith"));
    EXPECT_TRUE(shownRow(*page, QStringLiteral("alice")).avatar) << "every person row has its picture";

    // Both helpers work on the control that a person's row ticks. What ticking stores depends on
    // the person: three different places are tested below.
    const auto ticked = [&](const char *login) { return isTicked(*page, QString::fromLatin1(login)); };
    const auto toggle = [&](const char *login) { click(*page, QString::fromLatin1(login), Qt::CheckStateRole); };
    EXPECT_TRUE(ticked("alice"));
    EXPECT_FALSE(ticked("carol")) << "hidden";
    EXPECT_FALSE(ticked("Renovate-Bot")) << "bots start unticked";
    // Counts whoever is left out for whatever reason: carol is hidden and the bot is out by
    // default, which makes 2. With alice unticked it is 3.
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("2 excluded"));

    // Unticking an ordinary person excludes them; ticking brings them back.
    toggle("alice");
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, NameSet { "alice" });
    EXPECT_FALSE(ticked("alice"));
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("3 excluded"));
    toggle("alice");
    EXPECT_TRUE(m_configs->config(acme).excludedAuthors.isEmpty());

    // Ticking a bot brings it in; unticking takes it out again.
    toggle("Renovate-Bot");
    // Bots start excluded, so the exception for them is kept in a set of its own, includedAuthors.
    // Unticking removes the entry and adds nothing to excludedAuthors.
    EXPECT_EQ(m_configs->config(acme).includedAuthors, NameSet { "Renovate-Bot" });
    EXPECT_TRUE(ticked("Renovate-Bot"));
    toggle("Renovate-Bot");
    EXPECT_TRUE(m_configs->config(acme).includedAuthors.isEmpty());

    // Ticking a hidden person unhides them and changes no setting.
    toggle("carol");
    // Ticking has to undo the actual reason for the empty box. Here that is the hidden key, so the
    // configuration stays empty and the count falls from 2 to 1, the bot.
    EXPECT_FALSE(m_hidden->isHidden(HiddenStore::personKey(QStringLiteral("carol"))));
    EXPECT_TRUE(m_configs->config(acme).isEmpty());
    EXPECT_TRUE(ticked("carol"));
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("1 excluded"));
}

TEST_F(OrgSettingsPageTest, TheListsFollowTheMergedHistoryOfTheirOwnOrganisation)
{
    // What the delivery metrics hold, by organisation; the source reads it afresh when asked.
    QHash<QString, MergedHistory> histories;
    // Builds one merged pull request from plain literals. The author has a login but no name, so
    // rows made from it can show just the login.
    const auto merged = [](const char *id, const char *repo, const char *author, QStringList reviewers) {
        return MergedPullRequestFacts{QString::fromLatin1(id), QString::fromLatin1(repo),
                                      Person{QString::fromLatin1(author), std::nullopt, std::nullopt}, false, reviewers};
    };
    // Declared before the page, so it is still alive when the page is destroyed. The table of
    // histories stands before both because the reader refers to it.
    SettingsHistorySource source;
    auto page = makePage();
    page->followHistory(source);
    EXPECT_EQ(shownRow(*page, QStringLiteral("Acme/API")).detail, QStringLiteral("1 open PR")) << "nothing reads yet";

    histories.insert(acme, {merged("M1", "Acme/API", "alice", {QStringLiteral("dave")}),
                            merged("M2", "acme/docs", "erin", {})});
    histories.insert(QStringLiteral("globex"), {merged("G1", "globex/app", "gus", {})});
    // The reader captures the table by reference, so later changes to it are visible without
    // setting the reader again. It returns no value for an unknown organisation, which differs
    // from an empty history.
    source.setRead([&histories](const QString &org) -> std::optional<MergedHistory> {
        if (!histories.contains(org))
            return std::nullopt;
        return histories.value(org);
    });
    // No settling in between: setting the reader must update a page that already follows the
    // source. The repository acme/docs is known from the history alone.
    EXPECT_EQ(rowNames(*page), (QStringList{"Acme/API", "acme/docs", "acme/web"}));
    // One open pull request from the snapshot and M1 from the history are joined in one line; a
    // repository without open work shows the merged part alone.
    EXPECT_EQ(shownRow(*page, QStringLiteral("Acme/API")).detail, QStringLiteral("1 open PR \u00b7 1 merged"));
    EXPECT_EQ(shownRow(*page, QStringLiteral("acme/docs")).detail, QStringLiteral("1 merged"));
    choosePane(*page, OrgSettingsPane::People);
    // An author and a reviewer from outside the organisation join its members.
    EXPECT_EQ(rowNames(*page), (QStringList{"alice", "bob", "carol", "dave", "erin", "Renovate-Bot"}));

    // Another organisation's change leaves the page as it is; its own is shown at once.
    struct Case
    {
        const char *announced;
        QStringList people;
    };
    // Changes the data without announcing it, so the two steps below can show that the page waits
    // for the signal for its own organisation.
    histories[acme].append(merged("M3", "acme/web", "finn", {}));
    // The first step expects the list without finn although the history already holds him. The
    // second announces acme and he appears.
    for (const Case &step : {Case{"globex", {"alice", "bob", "carol", "dave", "erin", "Renovate-Bot"}},
                             Case{"acme", {"alice", "bob", "carol", "dave", "erin", "finn", "Renovate-Bot"}}}) {
        SCOPED_TRACE(step.announced);
        Q_EMIT source.changed(QString::fromLatin1(step.announced));
        EXPECT_EQ(rowNames(*page), step.people);
    }
    // A cleared history takes the outsiders away again.
    histories.clear();
    // An empty name concerns every organisation, so the page of acme reads again and falls back to
    // the people of its snapshot.
    Q_EMIT source.changed(QString());
    EXPECT_EQ(rowNames(*page), (QStringList{"alice", "bob", "carol", "Renovate-Bot"}));
}

TEST_F(OrgSettingsPageTest, TheKeyboardTogglesTheCurrentRow)
{
    auto page = makePage();
    choosePane(*page, OrgSettingsPane::People);
    QListView *list = page->rowList();
    // The list receives the key presses only while it has the focus in an active window.
    QApplication::setActiveWindow(page.get());
    list->setFocus();
    list->setCurrentIndex(indexOf(*page, QStringLiteral("bob")));
    QTest::keyClick(list, Qt::Key_Space);
    settle();
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, NameSet { "bob" });
    EXPECT_FALSE(isTicked(*page, QStringLiteral("bob")));
    // Moves on from bob without choosing a row again, so the test also fails if the toggle loses
    // the current row.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    settle();
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, (NameSet { "bob", "carol" }));
}

TEST_F(OrgSettingsPageTest, HiddenItemsAreListedAndUnhidden)
{
    // Three kinds of hidden key: an item the snapshot holds, one it does not, and a person. The
    // pane lists just the first kind.
    m_hidden->toggle(QStringLiteral("PR_1"));
    m_hidden->toggle(QStringLiteral("I_gone"));
    m_hidden->toggle(HiddenStore::personKey(QStringLiteral("bob")));
    auto page = makePage();
    choosePane(*page, OrgSettingsPane::Hidden);
    ASSERT_EQ(rowNames(*page), QStringList { "PR_1" });
    EXPECT_EQ(shownRow(*page, QStringLiteral("PR_1")).title, QStringLiteral("Fix login"));
    EXPECT_EQ(shownRow(*page, QStringLiteral("PR_1")).detail, QStringLiteral("Acme/API#12 \u00b7 pull request"));
    EXPECT_EQ(control(*page, QStringLiteral("PR_1"), settingsroles::Hidden)->text, QStringLiteral("Unhide"));
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")), QString());

    // The control writes the hidden role, and the click removes the key from the store. The row
    // then leaves the list without the page being opened again.
    click(*page, QStringLiteral("PR_1"), settingsroles::Hidden);
    EXPECT_FALSE(m_hidden->isHidden(QStringLiteral("PR_1")));
    EXPECT_EQ(rowNames(*page), QStringList());
    // Keys the snapshot does not hold remain hidden but are not listed.
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")),
        QStringLiteral("Nothing hidden. Right-click a pull request or issue to hide it."));
}

TEST_F(OrgSettingsPageTest, AStoredRecordThatCannotBeReadIsShownWithAReset)
{
    // Valid JSON of the wrong shape: a string stands where a list of repositories belongs, which
    // makes the record as a whole unreadable.
    const QByteArray broken = R"({"excludedRepos":"acme/api","excludedAuthors":["mallory"]})";
    m_database->saveOrgConfigJson(acme, broken);
    // A new store has to read the broken record, as the old one may already hold this
    // organisation's settings. It replaces the fixture's store before the page is made, because
    // the page keeps a reference to it, and it needs the feature slices registered again.
    m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
    m_configs->addSlices(registerFeatureSlices);
    auto page = makePage();

    ASSERT_FALSE(page->unreadableNotice()->isHidden());
    EXPECT_EQ(page->unreadableMessage()->text(), m_configs->readFailure(acme));
    EXPECT_FALSE(page->unreadableMessage()->text().isEmpty());
    EXPECT_FALSE(page->paneContent()->isEnabled()) << "no edits until the user decides";
    // The rows are still painted, so the click has a target. It must change nothing, since an edit
    // would write over a record that the user has not given up yet.
    click(*page, QStringLiteral("acme/web"), Qt::CheckStateRole);
    EXPECT_TRUE(m_configs->isUnreadable(acme));
    EXPECT_TRUE(m_configs->config(acme).excludedRepos.isEmpty());

    // Resetting is the user's decision to drop the stored record. The notice goes and the pane
    // opens for editing in the same step.
    QTest::mouseClick(page->resetButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(m_configs->isUnreadable(acme));
    EXPECT_TRUE(page->unreadableNotice()->isHidden());
    EXPECT_TRUE(page->paneContent()->isEnabled());

    // The same click that did nothing before now stores the repository, which shows that the page
    // works again and not merely looks enabled.
    click(*page, QStringLiteral("acme/web"), Qt::CheckStateRole);
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/web" });
    EXPECT_TRUE(page->unreadableNotice()->isHidden());
}

TEST_F(OrgSettingsPageTest, TeamFilesThatDidNotReadAreNamedUntilTheUserChoosesToWriteOverThem)
{
    // Team data whose files did not all read: it names them and writes nothing over them until the
    // user chooses to.
    UnreadableTeamFiles team(acme, {{QStringLiteral(".dovrin/leave.json"), QStringLiteral("it is not JSON")},
                                    {QStringLiteral(".dovrin/people/mara.json"), QStringLiteral("it is not JSON")}});
    m_configs->setTeam(&team);
    // The team data is a local, while the store lives on in the fixture, so the pointer has to be
    // cleared before the local goes. The order of declaration ensures it: the page is destroyed
    // first, then this guard runs, then the team data ends.
    const auto unset = qScopeGuard([this] { m_configs->setTeam(nullptr); });
    auto page = makePage();
    ASSERT_FALSE(page->unreadableTeamFilesNotice()->isHidden());
    const QString message = page->unreadableTeamFilesMessage()->text();
    // The message gives the path and the reason for each file, so the user knows what would be
    // lost by writing over it.
    EXPECT_TRUE(message.contains(QStringLiteral("“.dovrin/leave.json” in the harness could not be read: it is not JSON.")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("“.dovrin/people/mara.json” in the harness could not be read")));
    EXPECT_TRUE(message.contains(QStringLiteral("nothing is written over it"))) << message.toStdString();
    // Two separate notices: unreadable team files do not count as a broken settings record.
    EXPECT_TRUE(page->unreadableNotice()->isHidden()) << "the stored settings themselves read";

    // One press releases every file that was kept, so the notice has nothing left to name and
    // hides.
    QTest::mouseClick(page->writeOverButton(), Qt::LeftButton);
    EXPECT_TRUE(team.kept().isEmpty()) << "both may be written over now";
    EXPECT_TRUE(page->unreadableTeamFilesNotice()->isHidden());

    // The failures belong to acme alone, so a page for a second organisation on the same store
    // shows no notice.
    auto other = makePage(QStringLiteral("globex"));
    EXPECT_TRUE(other->unreadableTeamFilesNotice()->isHidden()) << "another organisation's files read";
}

TEST_F(OrgSettingsPageTest, PanesAreSwitchedRememberedAndLaterOnesSayTheyAreNotAvailableYet)
{
    // Panes are stored by their title, blank included, and a text that fits none falls back to
    // Repositories.
    EXPECT_EQ(OrgSettingsPage::paneFromStored(QStringLiteral("Working Time")), OrgSettingsPane::WorkingTime);
    EXPECT_EQ(OrgSettingsPage::paneFromStored(QStringLiteral("Hidden")), OrgSettingsPane::Hidden);
    EXPECT_EQ(OrgSettingsPage::paneFromStored(QStringLiteral("bogus")), OrgSettingsPane::Repositories);
    // Goes through every pane so that a changed title cannot leave one that is stored but not
    // recognised again.
    for (OrgSettingsPane pane : OrgSettingsPage::kPanes)
        EXPECT_EQ(OrgSettingsPage::paneFromStored(OrgSettingsPage::title(pane)), pane);

    auto page = makePage();
    QStringList segments;
    for (OrgSettingsPane pane : OrgSettingsPage::kPanes)
        segments.append(page->paneButton(pane)->text());
    // Fixes the order and wording of the buttons. The titles are also the stored values, so a new
    // wording makes panes remembered under the old one fall back to Repositories.
    EXPECT_EQ(segments, (QStringList { "Repositories", "People", "Working Time", "Issues", "Investments", "Goals",
                            "Harness", "Hidden" }));
    ASSERT_NE(page->projectsSection(), nullptr);
    EXPECT_EQ(page->projectsSection()->repos(), (QStringList { "Acme/API", "acme/web" }));
    // Naming a project on the page: every keystroke is saved and the field keeps the keyboard.
    QTest::mouseClick(page->projectsSection()->addProjectButton(), Qt::LeftButton);
    settle();
    RepoProjectsSection *projects = page->projectsSection();
    ASSERT_EQ(projects->model()->rowCount(), 1);
    QApplication::setActiveWindow(page.get());
    // Clicks where the name is drawn in the row, because the editor does not exist until then.
    QTest::mouseClick(projects->list()->viewport(), Qt::LeftButton, {}, projects->rowGeometry(0).name.center());
    settle();
    // The editor is created as a child of the list's viewport, so it is looked up there and only
    // after the click.
    QLineEdit *name = projects->list()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(name, nullptr) << "clicking the name opens its editor";
    EXPECT_EQ(QApplication::focusWidget(), name);
    // With the old text selected, the typed letters replace it and the stored name is exactly
    // Core.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Core"));
    settle();
    EXPECT_EQ(m_configs->config(acme).get<RepoProjectSettings>().repoProjects.at(0).name, QStringLiteral("Core"));
    // The same editor must still have the focus after four saves. If saving rebuilt the row, the
    // first letter would close the field and the rest would be lost.
    EXPECT_EQ(QApplication::focusWidget(), name);

    // Created after the steps on the first pane, so the count covers the switch below and nothing
    // else.
    QSignalSpy changed(page.get(), &OrgSettingsPage::paneChanged);
    choosePane(*page, OrgSettingsPane::WorkingTime);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<OrgSettingsPane>(), OrgSettingsPane::WorkingTime);
    EXPECT_TRUE(page->paneButton(OrgSettingsPane::WorkingTime)->isChecked());
    QStringList pending;
    // Hidden labels are skipped because lookups by object name also return widgets that are not on
    // show.
    for (QLabel *label : page->paneContent()->findChildren<QLabel *>(QStringLiteral("notAvailableYet")))
        if (!label->isHidden())
            pending.append(label->text());
    EXPECT_EQ(pending, (QStringList { "Working week settings are not available yet.",
                           "Leave settings are not available yet.", "People's dates are not available yet." }));
    EXPECT_TRUE(page->projectsSection()->isHidden());
}

// The harness pane keeps its order however its features register: the harnesses, the team's
// data, the prompts, then the checkouts.
TEST_F(OrgSettingsPageTest, TheHarnessPaneKeepsItsSectionsInOrder)
{
    // The section's id doubles as the text of its label, so the order can be read back from the
    // page. The inner function copies the id, as it runs after this one has returned.
    const auto section = [](const QString &id) {
        return OrgSettingsSection{id, OrgSettingsPane::Harness, [id](const QString &) {
                                      auto *label = new QLabel(id);
                                      label->setObjectName(QStringLiteral("harnessPaneSection"));
                                      return label;
                                  }};
    };
    // In the order the application registers them.
    for (const char *id : {"harnessCheckouts", "harness", "harnessPrompts", "teamData"})
        m_sections.add(section(QString::fromUtf8(id)));
    // The page is made after the four registrations, so it has the full set to put in order.
    auto page = makePage();
    choosePane(*page, OrgSettingsPane::Harness);
    QStringList shown;
    // Labels come back in the order of the widget tree, which stands for the order on the page;
    // positions on screen are not measured.
    for (QLabel *label : page->paneContent()->findChildren<QLabel *>(QStringLiteral("harnessPaneSection")))
        shown.append(label->text());
    EXPECT_EQ(shown, (QStringList{"harness", "teamData", "harnessPrompts", "harnessCheckouts"}));
}

TEST_F(OrgSettingsPageTest, AFeaturesSectionTakesItsStandInsPlaceInItsPane)
{
    QStringList builtFor;
    m_sections.add({QStringLiteral("leave"), OrgSettingsPane::WorkingTime, [&builtFor](const QString &org) {
                        builtFor.append(org);
                        auto *section = new QLabel(QStringLiteral("Leave allowance"));
                        section->setObjectName(QStringLiteral("leaveSection"));
                        return section;
                    }});
    auto page = makePage();
    choosePane(*page, OrgSettingsPane::WorkingTime);
    // Exactly one entry: the section is built once, and for the organisation whose page is open.
    EXPECT_EQ(builtFor, QStringList{acme});

    // In the stand-in's place: after the working week, before people's dates.
    QStringList shown;
    for (QLabel *label : page->paneContent()->findChildren<QLabel *>())
        if (label->objectName() == QStringLiteral("notAvailableYet") || label->objectName() == QStringLiteral("leaveSection"))
            shown.append(label->text());
    EXPECT_EQ(shown, (QStringList{"Working week settings are not available yet.", "Leave allowance",
                                  "People's dates are not available yet."}));

    choosePane(*page, OrgSettingsPane::Goals);
    // The lookup would also find a hidden widget, so the section must be gone from the pane's
    // content and not merely hidden.
    EXPECT_EQ(page->paneContent()->findChild<QLabel *>(QStringLiteral("leaveSection")), nullptr)
        << "a section shows only in its own pane";
}

// Each window comes back to the pane it showed last, and a window's sections are built for it.
TEST_F(OrgSettingsPageTest, EachWindowKeepsItsOwnPane)
{
    // Both test labels contain the word searched for, so the result tells which of the two ways of
    // building the section was used.
    const auto sectionTexts = [](const OrgSettingsPage &page) {
        QStringList out;
        for (QLabel *label : page.paneContent()->findChildren<QLabel *>())
            if (label->text().contains(QStringLiteral("window")))
                out.append(label->text());
        return out;
    };
    QStringList builtIn;
    OrgSettingsSection workflow{QStringLiteral("issueWorkflow"), OrgSettingsPane::Issues, [](const QString &) {
                                    return new QLabel(QStringLiteral("made without its window"));
                                }};
    // The section offers both ways of building it, and the one that takes the window must win. It
    // records organisation and window as one text, for example acme@main-1.
    workflow.makeInWindow = [&builtIn](const QString &org, const QString &windowId) {
        builtIn.append(org + u'@' + windowId);
        return new QLabel(QStringLiteral("in a window"));
    };
    // Added once both functions are set, so the registry receives the complete section.
    m_sections.add(workflow);

    const WindowState first(QStringLiteral("main-1"), m_preferences);
    const WindowState second(QStringLiteral("main-2"), m_preferences);
    {
        // The inner scope destroys this page before the next one opens, so the pane can only come
        // back through the stored window state.
        auto page = makePage(acme, first);
        EXPECT_EQ(page->pane(), OrgSettingsPane::Repositories) << "nothing stored yet";
        choosePane(*page, OrgSettingsPane::Issues);
        EXPECT_EQ(first.get<QString>(OrgSettingsPage::paneKey), QStringLiteral("Issues"));
        // The first pane shown was Repositories, so the section was not built until its own pane
        // was chosen.
        EXPECT_EQ(builtIn, QStringList{QStringLiteral("acme@main-1")});
    }
    auto again = makePage(acme, first);
    EXPECT_EQ(again->pane(), OrgSettingsPane::Issues);
    EXPECT_TRUE(again->paneButton(OrgSettingsPane::Issues)->isChecked());
    EXPECT_EQ(sectionTexts(*again), QStringList{QStringLiteral("in a window")});
    // One build for the first page and one for this one. Opening on Repositories and then
    // switching would still end in the right pane, but this page is expected to start there.
    EXPECT_EQ(builtIn.size(), 2) << "built once, for the pane the window remembered";

    auto other = makePage(acme, second);
    EXPECT_EQ(other->pane(), OrgSettingsPane::Repositories) << "another window's choice is its own";
    choosePane(*other, OrgSettingsPane::Hidden);
    // The second window's choice of Hidden must not reach the value stored for the first one,
    // though both use the same preferences.
    EXPECT_EQ(first.get<QString>(OrgSettingsPage::paneKey), QStringLiteral("Issues"));

    // Writes an unknown title straight into the preferences, as no button could store it, and
    // expects the usual fallback.
    m_preferences.setValue(WindowState::storedKey(QStringLiteral("main-3"), OrgSettingsPage::paneKey),
                           QStringLiteral("Nowhere"));
    EXPECT_EQ(makePage(acme, WindowState(QStringLiteral("main-3"), m_preferences))->pane(), OrgSettingsPane::Repositories);

    // A page of no window builds it with no window id: it falls back to the user's own values.
    auto bare = makePage();
    choosePane(*bare, OrgSettingsPane::Issues);
    // The text ends at the separator, so the function that takes a window is used here too, with
    // an empty id.
    EXPECT_EQ(builtIn.last(), QStringLiteral("acme@"));
    // Two builds for the first window and one for this page. The pages for main-2 and main-3 add
    // none, because they never showed the Issues pane.
    EXPECT_EQ(builtIn.size(), 3);
}
