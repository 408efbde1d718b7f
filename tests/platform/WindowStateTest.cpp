/*
 * Checks that values stored per window stay with that window, can be dropped without touching
 * anything else, and that window ids are not reused. Windows and unrelated settings share one
 * Preferences store, so the tests look at both after each removal. Building a second Preferences
 * with the organisation and application names stands in for a restart: it must see what the first
 * one wrote, including how far the id numbering has come.
 */
#include "platform/WindowState.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Works on its own copy. Keys and ids are compared through it because their order is not part of
// what is checked.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

TEST(WindowState, ValuesBelongToTheirWindow)
{
    Preferences preferences;
    // Ids with characters that mean something in the stored key must stay apart all the same.
    const QStringList ids = { QStringLiteral("main-1"), QStringLiteral("main-2"), QStringLiteral("main-1:x"),
        QStringLiteral("a/b"), QStringLiteral("100%"), QStringLiteral("window:main-1") };
    for (const QString &id : ids) {
        WindowState window(id, preferences);
        // The value is built from the id, so a mix-up between windows shows. The width alone would
        // not do: main-1 and main-2 both store 6.
        window.setValue(QStringLiteral("selectedPage"), id + QStringLiteral(" page"));
        window.setValue(QStringLiteral("sidebar/width"), int(id.size()));
    }

    // A fresh Preferences object reads what the windows stored.
    Preferences reopened(Preferences::organisationName, Preferences::applicationName);
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        const WindowState window(id, reopened);
        EXPECT_EQ(window.get<QString>(QStringLiteral("selectedPage")), id + QStringLiteral(" page"));
        EXPECT_EQ(window.get<int>(QStringLiteral("sidebar/width")), id.size());
        // Names come back as they were given, without the window's part of the key and with their
        // own slash intact.
        EXPECT_EQ(sorted(window.keys()),
            sorted({ QStringLiteral("selectedPage"), QStringLiteral("sidebar/width") }));
    }
    EXPECT_EQ(sorted(WindowState::knownWindowIds(reopened)), sorted(ids));

    // Reading from a window that stored nothing yields the fallback and leaves no key behind, as
    // the last check confirms.
    const WindowState unknown(QStringLiteral("main-3"), preferences);
    EXPECT_FALSE(unknown.contains(QStringLiteral("selectedPage")));
    EXPECT_EQ(
        unknown.get<QString>(QStringLiteral("selectedPage"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_TRUE(unknown.keys().isEmpty());
}

TEST(WindowState, ForgetDropsOnlyThatWindow)
{
    Preferences preferences;
    preferences.setValue(QStringLiteral("unrelated"), 1);
    WindowState first(QStringLiteral("main-1"), preferences);
    WindowState second(QStringLiteral("main-2"), preferences);
    // Both windows use the name "a", so dropping it from the first must go by window and not by
    // name.
    first.setValue(QStringLiteral("a"), 1);
    first.setValue(QStringLiteral("b"), 2);
    second.setValue(QStringLiteral("a"), 3);

    first.remove(QStringLiteral("b"));
    EXPECT_EQ(first.keys(), QStringList { QStringLiteral("a") });

    first.forget();
    EXPECT_TRUE(first.keys().isEmpty());
    EXPECT_FALSE(first.contains(QStringLiteral("a")));
    EXPECT_EQ(second.get<int>(QStringLiteral("a")), 3);
    EXPECT_EQ(preferences.intValue(QStringLiteral("unrelated")), 1);
    // A window is known only while it holds values, and the unrelated setting is not mistaken for
    // one.
    EXPECT_EQ(WindowState::knownWindowIds(preferences), QStringList { QStringLiteral("main-2") });
}

TEST(WindowState, NewWindowIdsAreNeverReissued)
{
    Preferences preferences;
    // A window that already holds values keeps its id to itself.
    WindowState(QStringLiteral("main-2"), preferences).setValue(QStringLiteral("a"), 1);

    // Numbers come from one count shared by all prefixes, skipping ids in use: 1 is free, main-2
    // is taken so the next is 3, and settings continues with 4.
    const QString first = WindowState::newWindowId(preferences);
    const QString second = WindowState::newWindowId(preferences);
    const QString settings = WindowState::newWindowId(preferences, QStringLiteral("settings"));
    EXPECT_EQ(first, QStringLiteral("main-1"));
    EXPECT_EQ(second, QStringLiteral("main-3"));
    EXPECT_EQ(settings, QStringLiteral("settings-4"));

    // After a restart, and after the windows were forgotten, counting goes on.
    WindowState(first, preferences).forget();
    Preferences reopened(Preferences::organisationName, Preferences::applicationName);
    // main-1 holds no values any more, yet the count goes on from 4 to 5, because it is kept in
    // the preferences and not derived from the windows present.
    EXPECT_EQ(WindowState::newWindowId(reopened, QStringLiteral("main")), QStringLiteral("main-5"));
}

TEST(WindowState, PruningDropsTheValuesOfEveryWindowThatIsGone)
{
    Preferences preferences;
    preferences.setValue(QStringLiteral("unrelated"), 1);
    for (const QString &id : {QStringLiteral("main-1"), QStringLiteral("main-2"), QStringLiteral("a/b:c")}) {
        WindowState window(id, preferences);
        window.setValue(QStringLiteral("selectedTab"), id);
        window.setValue(QStringLiteral("sidebar/width"), 260);
    }
    // Taken before pruning, to be compared with the id issued afterwards.
    const QString next = WindowState::newWindowId(preferences);

    // The list names the windows to keep. main-9 has no values, and naming it does not make it
    // known.
    WindowState::prune({QStringLiteral("main-2"), QStringLiteral("main-9")}, preferences);
    EXPECT_EQ(WindowState::knownWindowIds(preferences), QStringList{QStringLiteral("main-2")});
    EXPECT_EQ(WindowState(QStringLiteral("main-2"), preferences).get<QString>(QStringLiteral("selectedTab")),
              QStringLiteral("main-2"));
    EXPECT_EQ(preferences.intValue(QStringLiteral("unrelated")), 1);
    // Ids are still never handed out twice.
    EXPECT_NE(WindowState::newWindowId(preferences), next);

    // An empty list means that no window is left, so all window values go. It is not read as
    // "nothing to do".
    WindowState::prune({}, preferences);
    EXPECT_TRUE(WindowState::knownWindowIds(preferences).isEmpty());
    EXPECT_EQ(preferences.intValue(QStringLiteral("unrelated")), 1);
}

} // namespace
