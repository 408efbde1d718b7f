/*
 * Checks how a list of prompt snippets goes into and comes out of the preferences as JSON under a
 * single key. Loading gives the built-in list when the key is absent or its value can't be read in
 * full, and the stored list otherwise, even when that is empty. The tests share the one preference
 * key, so each sets or removes the stored value itself before it relies on what loading returns.
 */
#include "sessions/PromptSnippet.h"

#include "platform/Preferences.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(PromptSnippets, TheBuiltInListUntilSomethingIsSaved)
{
    Preferences preferences;
    // An absent key and a saved empty list are different cases, so the test starts by removing the
    // key.
    preferences.remove(PromptSnippet::preferenceKey);
    const QList<PromptSnippet> builtIn = PromptSnippet::load(preferences);
    ASSERT_EQ(builtIn.size(), 5);
    QStringList titles;
    for (const PromptSnippet &snippet : builtIn)
        titles.append(snippet.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Run the tests"), QStringLiteral("Rebase and push"), QStringLiteral("Write the PR description"),
                                   QStringLiteral("Explain the changes so far"), QStringLiteral("Commit what's done")}));
    EXPECT_EQ(builtIn[2].prompt, u"Write or update the pull request description for each PR: what changed, why, and how it was tested. "
                                 u"Keep \"Closes\" for the issue.");
    EXPECT_EQ(PromptSnippet::load(preferences), builtIn) << "the same ids for the rest of the run";

    // Non-ASCII letters, quotes and a line feed must all survive the JSON round trip.
    const QList<PromptSnippet> own{{QUuid::createUuid(), QStringLiteral("Ünïcode \"quoted\""), QStringLiteral("line one\nline two")}};
    PromptSnippet::save(own, preferences);
    EXPECT_EQ(PromptSnippet::load(preferences), own);
    PromptSnippet::save({}, preferences);
    EXPECT_TRUE(PromptSnippet::load(preferences).isEmpty()) << "an emptied list stays empty";

    preferences.setValue(PromptSnippet::preferenceKey, QByteArray(R"([{"id":"6f1c2a4e-0000-4000-8000-000000000001","title":"t"}])"));
    EXPECT_EQ(PromptSnippet::load(preferences), builtIn) << "an element without its prompt is unreadable";
}

TEST(PromptSnippets, AnUnreadableStoredListGivesTheBuiltInOneAndStaysStored)
{
    Preferences preferences;
    const QList<PromptSnippet> builtIn = PromptSnippet::defaults();
    // In order: no JSON at all, an object where an array is expected, an id that isn't a UUID, no
    // id, and no title.
    const QByteArray unreadable[] = {
        QByteArray("not json"),
        QByteArray(R"({"id":"6f1c2a4e-0000-4000-8000-000000000001","title":"t","prompt":"p"})"),
        QByteArray(R"([{"id":"not-a-uuid","title":"t","prompt":"p"}])"),
        QByteArray(R"([{"title":"t","prompt":"p"}])"),
        QByteArray(R"([{"id":"6f1c2a4e-0000-4000-8000-000000000001","prompt":"p"}])"),
    };
    for (const QByteArray &stored : unreadable) {
        preferences.setValue(PromptSnippet::preferenceKey, stored);
        EXPECT_EQ(PromptSnippet::load(preferences), builtIn) << stored.constData();
        EXPECT_EQ(preferences.bytesValue(PromptSnippet::preferenceKey), stored) << "reading leaves the stored value alone";
    }
    // The same element with all three keys is accepted, so the fallbacks above come from the
    // defects alone.
    preferences.setValue(PromptSnippet::preferenceKey,
                         QByteArray(R"([{"id":"6f1c2a4e-0000-4000-8000-000000000001","title":"T","prompt":"P"}])"));
    const QList<PromptSnippet> read = PromptSnippet::load(preferences);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].id, QUuid(QStringLiteral("6f1c2a4e-0000-4000-8000-000000000001")));
    EXPECT_EQ(read[0].title, u"T");
    EXPECT_EQ(read[0].prompt, u"P");
    preferences.remove(PromptSnippet::preferenceKey);
}
