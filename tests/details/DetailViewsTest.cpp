// The detail blocks, offscreen: the description sections' loading, loaded and error states and
// "Try Again", the comments and their earlier-comments link, the people, outside items, checks and
// headers, driven as a user would.
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "details/DetailViews.h"

#include "FakeDetailFetch.h"
#include "details/DetailStore.h"
#include "github/AuthStore.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/Pill.h"
#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace {

// The number i goes into the url's fragment, so a test can call comment(i) again and compare urls
// to learn which comment a view shows. Whole comments can't be compared that way, since the time
// is taken from the clock at each call. A higher i is a later time: comment(0) is 600 seconds old
// and comment(19) 581, so a list filled by rising i runs oldest first.
Comment comment(int i, std::optional<Person> author = Person{QStringLiteral("ada"), std::nullopt, std::nullopt})
{
    return Comment{QUrl(QStringLiteral("https://github.com/acme/web/issues/1#c%1").arg(i)), std::move(author),
                   QStringLiteral("Comment **%1**").arg(i), QDateTime::currentDateTimeUtc().addSecs(-600 + i)};
}

// The count and the comments carried are set apart from each other, as a long discussion holds
// more comments than its detail brings along: detailWith(body, 7, 5) stands for seven comments of
// which two must be sought on GitHub. Keep recent no greater than count, or the detail describes a
// discussion that can't exist.
ItemDetail detailWith(QString body, qint64 count, int recent)
{
    ItemDetail detail;
    detail.body = std::move(body);
    detail.commentCount = count;
    for (int i = 0; i < recent; ++i)
        detail.recentComments.append(comment(i));
    return detail;
}

// Tests set an answer or a failure on m_github, run a load on m_store, and read what the sections
// made of it. The view and the load meet only in the store, which is why a test may create them in
// either order.
class DetailViewsTest : public testing::Test
{
protected:
    // Only the fetch is replaced; the cache writer stays the default one. The store is built here
    // rather than as a plain member so that the token is set first.
    void SetUp() override
    {
        m_auth.setToken(QStringLiteral("test-token"));
        m_store = std::make_unique<DetailStore>(m_auth, DetailStore::Dependencies{m_github.fetch(), DetailStore::defaultDependencies().writeCache});
    }

    // The view is shown because hidden sections make no pieces, and complete() would then run out
    // of turns. Its opener records urls in m_opened instead of starting a browser. The view refers
    // to the fixture's store and pictures, so it must go before the fixture does; as a local of
    // the test body it does.
    std::unique_ptr<DescriptionSections> sections(const QString &id = QStringLiteral("I_1"))
    {
        auto view = std::make_unique<DescriptionSections>(*m_store, id, m_url, m_avatars);
        view->setUrlOpener([this](const QUrl &url) { m_opened.append(url); });
        view->resize(600, 800);
        view->show();
        return view;
    }

    //! Lets the turns run until the sections have made every piece of what they show.
    static void complete(DescriptionSections &view)
    {
        // The bound turns sections that never finish into a failed test instead of a hang.
        for (int turn = 0; turn < 1000 && !view.isComplete(); ++turn)
            QCoreApplication::processEvents();
        // A failed ASSERT leaves only this helper, not the test that called it, so callers still
        // check a pointer before they use it.
        ASSERT_TRUE(view.isComplete());
    }

    const QUrl m_url{QStringLiteral("https://github.com/acme/web/issues/1")};
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    AvatarCache m_avatars;
    // Declared before m_store, and so destroyed after it: the fetch handed to the store holds a
    // pointer to this object.
    FakeDetailFetch m_github;
    std::unique_ptr<DetailStore> m_store;
    QList<QUrl> m_opened;
};

// No load is started and no event is processed, so the state must come from the store holding
// neither a detail nor an error for the item.
TEST_F(DetailViewsTest, LoadingShowsUntilADetailOrAnErrorIsThereEvenWithoutALoad)
{
    auto view = sections();
    EXPECT_EQ(view->state(), DescriptionSections::State::Loading);
    ASSERT_NE(view->message(), nullptr);
    EXPECT_EQ(view->message()->text(), QStringLiteral("Loading"));
    EXPECT_EQ(view->tryAgainButton(), nullptr);
    EXPECT_TRUE(m_github.asked.isEmpty()) << "the block never loads by itself";
}

TEST_F(DetailViewsTest, AnErrorOffersTryAgainWhichLoadsOnceByForceUntilTheDetailArrives)
{
    auto view = sections();
    // The view exists before the failure, so it has to follow the store's change by itself;
    // nothing in the test refreshes it.
    m_github.failure = std::make_exception_ptr(AppError(QStringLiteral("GitHub timed out. Try again in a moment.")));
    async::runToCompletion(m_store->load(QStringLiteral("I_1")));
    ASSERT_EQ(view->state(), DescriptionSections::State::Failed);
    EXPECT_EQ(view->message()->text(), QStringLiteral("GitHub timed out. Try again in a moment."));
    EXPECT_EQ(view->message()->color(), ThemeColor::Red);
    ASSERT_NE(view->tryAgainButton(), nullptr);
    EXPECT_EQ(view->tryAgainButton()->text(), QStringLiteral("Try Again"));

    // Two presses while the first forced load runs: one request, and the error stays in view.
    m_github.failure = nullptr;
    // The gate has to be shut before the presses. Otherwise the forced load could finish at once,
    // and the second press would not meet a load still running.
    m_github.gated = true;
    m_github.answer = detailWith(QStringLiteral("The **body**"), 0, 0);
    QTest::mouseClick(view->tryAgainButton(), Qt::LeftButton);
    QTest::mouseClick(view->tryAgainButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // One request is the load that failed above, the other is the forced one. A second press that
    // started its own load would make it three.
    EXPECT_EQ(m_github.asked.size(), 2);
    EXPECT_TRUE(m_store->isLoading(QStringLiteral("I_1")));
    // A running load does not bring "Loading" back over an error: the state stays Failed until an
    // answer replaces it.
    EXPECT_EQ(view->state(), DescriptionSections::State::Failed);

    // Opening only emits a signal and is not remembered, so it releases just the fetch already
    // waiting. A gated fetch begun afterwards would need the gate opened again.
    m_github.gate.open();
    QCoreApplication::processEvents();
    // The state turns to Loaded before the pieces exist, so complete() must run before the
    // description or the comments' heading is read.
    ASSERT_EQ(view->state(), DescriptionSections::State::Loaded);
    complete(*view);
    ASSERT_NE(view->description(), nullptr);
    EXPECT_EQ(view->description()->source(), QStringLiteral("The **body**"));
    EXPECT_EQ(view->tryAgainButton(), nullptr);
    ASSERT_NE(view->commentsHeader(), nullptr);
    // A discussion without comments keeps its heading with a written 0, and since 0 of 0 comments
    // are missing there is no link.
    EXPECT_EQ(view->commentsHeader()->count(), 0);
    EXPECT_EQ(view->commentsHeader()->countLabel()->text(), QStringLiteral("0"));
    EXPECT_TRUE(view->comments().isEmpty());
    EXPECT_EQ(view->earlierCommentsLink(), nullptr);
}

TEST_F(DetailViewsTest, AHeldDetailStaysInViewWhenALaterFetchFails)
{
    auto view = sections();
    m_github.answer = detailWith(QStringLiteral("kept"), 0, 0);
    async::runToCompletion(m_store->load(QStringLiteral("I_1")));
    m_github.failure = std::make_exception_ptr(AppError(QStringLiteral("Network error: down")));
    // The last argument forces the load, so a fetch is made although a detail is already held.
    async::runToCompletion(m_store->load(QStringLiteral("I_1"), std::nullopt, true));
    // Proves that the second fetch ran and failed. Without this check the test would also pass if
    // the load had simply returned the held detail.
    ASSERT_TRUE(m_store->error(QStringLiteral("I_1")));
    EXPECT_EQ(view->state(), DescriptionSections::State::Loaded);
    complete(*view);
    ASSERT_NE(view->description(), nullptr);
    EXPECT_EQ(view->description()->source(), QStringLiteral("kept"));
}

TEST_F(DetailViewsTest, CommentsFollowTheEarlierCommentsLinkOldestFirst)
{
    auto view = sections();
    m_github.answer = detailWith(QStringLiteral("\n\nLeading blank lines stay"), 7, 5);
    // A comment without an author stands for a deleted account, which is shown under the name
    // "ghost" below.
    m_github.answer->recentComments[2].author.reset();
    async::runToCompletion(m_store->load(QStringLiteral("I_1")));
    ASSERT_EQ(view->state(), DescriptionSections::State::Loaded);
    complete(*view);
    EXPECT_EQ(view->description()->source(), QStringLiteral("\n\nLeading blank lines stay")) << "untrimmed";
    EXPECT_EQ(view->commentsHeader()->count(), 7);
    ASSERT_NE(view->earlierCommentsLink(), nullptr);
    // The number is the total less the comments carried: 7 - 5 = 2.
    EXPECT_EQ(view->earlierCommentsLink()->text(), QStringLiteral("2 earlier comments on GitHub"));
    QTest::mouseClick(view->earlierCommentsLink(), Qt::LeftButton);
    // The link opens the item's own page, the url given to the sections, not that of a comment.
    EXPECT_EQ(m_opened, QList<QUrl>{m_url});

    ASSERT_EQ(view->comments().size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(view->comments()[i]->url(), comment(i).url);
    EXPECT_EQ(view->comments()[0]->authorLabel()->text(), QStringLiteral("ada"));
    EXPECT_EQ(view->comments()[2]->authorLabel()->text(), QStringLiteral("ghost"));
    EXPECT_EQ(view->comments()[1]->body()->source(), QStringLiteral("Comment **1**"));
    EXPECT_EQ(view->comments()[3]->openButton()->toolTip(), QStringLiteral("Open comment on GitHub"));
    QTest::mouseClick(view->comments()[3]->openButton(), Qt::LeftButton);
    // The link's url is already in the list, so the comment's url is looked for at the end.
    EXPECT_EQ(m_opened.last(), comment(3).url);
}

TEST_F(DetailViewsTest, ABlankBodySaysNoDescriptionAndAllCommentsShownNeedNoLink)
{
    auto view = sections();
    // Spaces and line breaks alone count as no description, although a body with any other text
    // keeps its leading blank lines, as the test above shows. Both comments are carried, 2 - 2 =
    // 0, so no link is made.
    m_github.answer = detailWith(QStringLiteral("   \n\n  \n"), 2, 2);
    async::runToCompletion(m_store->load(QStringLiteral("I_1")));
    ASSERT_EQ(view->state(), DescriptionSections::State::Loaded);
    complete(*view);
    EXPECT_EQ(view->description(), nullptr);
    ASSERT_NE(view->message(), nullptr);
    EXPECT_EQ(view->message()->text(), QStringLiteral("No description"));
    EXPECT_EQ(view->earlierCommentsLink(), nullptr);
    EXPECT_EQ(view->comments().size(), 2);
}

TEST_F(DetailViewsTest, ADetailIsMadeAPieceATurnAfterItIsKnownTheDescriptionFirst)
{
    // Held before the sections are made (a drawer opened on an item seen before), or landing
    // while they show "Loading".
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "landing");
        // The store outlives each round. Without clearing it, the landing round would find the
        // first round's detail and never show "Loading".
        m_store->removeAll();
        m_github.answer = detailWith(QStringLiteral("body"), 30, 20);
        std::unique_ptr<DescriptionSections> view;
        if (held) {
            async::runToCompletion(m_store->load(QStringLiteral("I_1")));
            view = sections();
        } else {
            view = sections();
            ASSERT_EQ(view->state(), DescriptionSections::State::Loading);
            async::runToCompletion(m_store->load(QStringLiteral("I_1")));
        }
        // No events may be processed between this check and the ones below, or the pieces expected
        // to be missing would already be made.
        ASSERT_EQ(view->state(), DescriptionSections::State::Loaded);
        // The turn the detail became known in makes none of it.
        EXPECT_EQ(view->description(), nullptr);
        EXPECT_EQ(view->commentsHeader(), nullptr);
        EXPECT_EQ(view->message(), nullptr) << "nor is Loading left in view";
        EXPECT_FALSE(view->isComplete());
        // The next turn makes the description and the comments' heading, and no comment yet.
        QCoreApplication::processEvents();
        ASSERT_NE(view->description(), nullptr);
        EXPECT_EQ(view->description()->source(), QStringLiteral("body"));
        ASSERT_NE(view->commentsHeader(), nullptr);
        EXPECT_EQ(view->commentsHeader()->count(), 30);
        EXPECT_TRUE(view->comments().isEmpty());
        // Looks among the child widgets too, which would catch a comment that was built but not
        // yet listed by comments().
        EXPECT_TRUE(view->findChildren<CommentView *>().isEmpty());
        EXPECT_FALSE(view->isComplete());
        complete(*view);
        EXPECT_EQ(view->comments().size(), 20);
    }
}

TEST_F(DetailViewsTest, SectionsHiddenBeforeTheirDetailIsMadeMakeNothingMoreUntilShownAgain)
{
    m_github.answer = detailWith(QStringLiteral("body"), 9, 9);
    // Loaded before the sections are made, so the single turn below is enough to make the
    // description.
    async::runToCompletion(m_store->load(QStringLiteral("I_1")));
    auto view = sections();
    QCoreApplication::processEvents();
    ASSERT_NE(view->description(), nullptr);
    // Checks that work is left over; hiding finished sections would prove nothing.
    ASSERT_FALSE(view->isComplete());
    // As a drawer that is replaced or closed is taken off screen before it goes.
    view->hide();
    // The number is read rather than assumed, so the test does not depend on how many comments the
    // first turn makes.
    const qsizetype made = view->comments().size();
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(view->comments().size(), made);
    EXPECT_FALSE(view->isComplete());
    view->show();
    // Showing the sections again has to resume the work where it stopped, with no new load: the
    // nine comments come from the detail already held.
    complete(*view);
    EXPECT_EQ(view->comments().size(), 9);
}

TEST_F(DetailViewsTest, ALongDiscussionsCommentsComeAFewATurnInOrderBelowTheDescription)
{
    auto view = sections();
    m_github.answer = detailWith(QStringLiteral("body"), 30, 20);
    async::runToCompletion(m_store->load(QStringLiteral("I_1")));
    QCoreApplication::processEvents();
    ASSERT_NE(view->description(), nullptr);
    EXPECT_FALSE(view->allCommentsMade());

    // The turns after make the rest, a few at a time, in order, below the first.
    qsizetype previous = view->comments().size();
    // Twenty turns suffice for twenty comments even at one a turn, so the loop ends whatever the
    // value of commentsPerTurn, provided it is at least one.
    for (int turn = 0; turn < 20 && !view->allCommentsMade(); ++turn) {
        QCoreApplication::processEvents();
        // Measures the growth of a single turn. The total alone would not show whether one turn
        // had made too many and held up the window.
        EXPECT_LE(view->comments().size() - previous, DescriptionSections::commentsPerTurn);
        previous = view->comments().size();
    }
    ASSERT_TRUE(view->allCommentsMade());
    ASSERT_TRUE(view->isComplete());
    ASSERT_EQ(view->comments().size(), 20);
    // Equal to the number listed, so no comment was built twice or left behind as an unlisted
    // child.
    EXPECT_EQ(view->findChildren<CommentView *>().size(), 20);
    // Each is shown and laid out in the turn after it is made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->comments().last()->isVisible(); }));
    // One more turn lets the layout settle before positions are compared.
    QCoreApplication::processEvents();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(view->comments()[i]->url(), comment(i).url);
        if (i > 0) {
            const CommentView *above = view->comments()[i - 1];
            const CommentView *below = view->comments()[i];
            // Positions are mapped to the sections' own coordinates, because y() is relative to a
            // widget's parent and would mean nothing between comments with different parents.
            EXPECT_GT(below->mapTo(view.get(), QPoint()).y(), above->mapTo(view.get(), QPoint()).y());
        }
    }
    // The opener was set before any comment existed, so it has to be passed on to those made in
    // later turns.
    QTest::mouseClick(view->comments()[17]->openButton(), Qt::LeftButton);
    EXPECT_EQ(m_opened.last(), comment(17).url) << "a comment made later opens through the same opener";
}

TEST_F(DetailViewsTest, ANewDetailWhileCommentsAreStillBeingMadeShowsOnlyItsOwn)
{
    auto view = sections();
    m_github.answer = detailWith(QStringLiteral("first"), 20, 20);
    async::runToCompletion(m_store->load(QStringLiteral("I_1")));
    // Stops at the first turn that brings a comment, so the newer detail arrives midway through
    // the older one's twenty.
    for (int turn = 0; turn < 20 && view->comments().isEmpty(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_FALSE(view->comments().isEmpty());
    // If this fails, the comments were made too quickly for the test to interrupt them, and its
    // result would say nothing.
    ASSERT_FALSE(view->allCommentsMade());
    // The newer comments have the same urls as the first eight older ones, so only their changed
    // bodies tell the two details apart.
    ItemDetail newer = detailWith(QStringLiteral("second"), 8, 8);
    for (Comment &each : newer.recentComments)
        each.body = QStringLiteral("newer");
    m_github.answer = newer;
    async::runToCompletion(m_store->load(QStringLiteral("I_1"), std::nullopt, true));
    complete(*view);
    ASSERT_EQ(view->description()->source(), QStringLiteral("second"));
    ASSERT_EQ(view->comments().size(), 8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->comments().last()->isVisible(); }));
    for (const CommentView *each : view->comments())
        EXPECT_EQ(each->body()->source(), QStringLiteral("newer"));
    int shown = 0;
    // Goes through the child widgets rather than comments(), since an older comment dropped from
    // the list could still be on screen. Children that are hidden, perhaps awaiting deletion, are
    // not counted.
    for (const CommentView *each : view->findChildren<CommentView *>())
        shown += each->isVisibleTo(view.get()) ? 1 : 0;
    EXPECT_EQ(shown, 8) << "none of the older detail's comments is left in view";
}

TEST_F(DetailViewsTest, OnlyItsOwnItemOrAClearRebuildsTheSections)
{
    auto view = sections();
    m_github.answer = detailWith(QStringLiteral("mine"), 0, 0);
    async::runToCompletion(m_store->load(QStringLiteral("I_1")));
    complete(*view);
    ASSERT_NE(view->description(), nullptr);
    // A guarded pointer becomes null when its widget is destroyed. A plain one could match by
    // chance if a rebuilt description were given the same address.
    const QPointer<MarkdownText> shown = view->description();
    m_github.answer = detailWith(QStringLiteral("another item's"), 0, 0);
    async::runToCompletion(m_store->load(QStringLiteral("I_2")));
    EXPECT_EQ(view->description(), shown.data()) << "another item's detail changes nothing here";

    // Clearing takes away the item's detail as well, and the state is expected to follow at once,
    // without a turn of the event loop.
    m_store->removeAll();
    EXPECT_EQ(view->state(), DescriptionSections::State::Loading);
}

TEST_F(DetailViewsTest, PeopleRowsOpenThePersonOrSayNone)
{
    // Declared before the grid so that it outlives the rows whose callbacks write to it.
    QList<DetailSelection> opened;
    FactsGrid grid;
    PeopleGridRow *nobody = grid.addPeopleRow(QStringLiteral("Assignees"), {}, m_avatars,
                                              [&](const DetailSelection &s) { opened.append(s); });
    PeopleGridRow *two = grid.addPeopleRow(
        QStringLiteral("Reviewed by"),
        {Person{QStringLiteral("ada"), std::nullopt, std::nullopt}, Person{QStringLiteral("bo"), std::nullopt, std::nullopt}},
        m_avatars, [&](const DetailSelection &s) { opened.append(s); });
    grid.addDateRow(QStringLiteral("Opened"), QDateTime::currentDateTimeUtc().addDays(-2));
    grid.show();
    // The titles come back in the order the rows were added, and value() finds a row by its title.
    EXPECT_EQ(grid.titles(), (QStringList{QStringLiteral("Assignees"), QStringLiteral("Reviewed by"), QStringLiteral("Opened")}));
    EXPECT_EQ(grid.value(QStringLiteral("Assignees")), nobody);

    EXPECT_TRUE(nobody->buttons().isEmpty());
    ASSERT_NE(nobody->noneLabel(), nullptr);
    EXPECT_EQ(nobody->noneLabel()->text(), QStringLiteral("None"));
    EXPECT_EQ(nobody->noneLabel()->color(), ThemeColor::TextTertiary);

    ASSERT_EQ(two->buttons().size(), 2);
    EXPECT_EQ(two->noneLabel(), nullptr);
    EXPECT_EQ(two->buttons()[1]->toolTip(), QStringLiteral("Show bo's work"));
    QTest::mouseClick(two->buttons()[1], Qt::LeftButton);
    // The selection carries the login, which is the only thing known of this person.
    EXPECT_EQ(opened, QList<DetailSelection>{PersonSelection{QStringLiteral("bo")}});
}

TEST_F(DetailViewsTest, AnOutsideItemIsColouredByItsStateAndOpensOnGitHub)
{
    // The last case is a state the row does not know: it takes the open colour, and its word is
    // made from the state itself by keeping the first letter and lowering the rest, the underscore
    // included.
    const struct
    {
        const char *state;
        ThemeColor color;
        const char *word;
    } cases[] = {{"OPEN", ThemeColor::Green, "Open"},
                 {"MERGED", ThemeColor::Purple, "Merged"},
                 {"CLOSED", ThemeColor::Red, "Closed"},
                 {"SOMETHING_NEW", ThemeColor::Green, "Something_new"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        const LinkedItem item{QStringLiteral("PR_9"), 9, QStringLiteral("Make it faster"),
                              QUrl(QStringLiteral("https://github.com/acme/api/pull/9")), QStringLiteral("acme/api"),
                              QString::fromLatin1(c.state)};
        ExternalItemRow row(item, QStringLiteral("arrow.triangle.pull"));
        QList<QUrl> opened;
        row.setUrlOpener([&](const QUrl &url) { opened.append(url); });
        // At a width of 400 the click further down lands at x = 360, to the right of the short
        // texts, so it tests the row and not a label.
        row.resize(400, row.sizeHint().height());
        row.show();
        EXPECT_EQ(row.symbolColor(), c.color);
        EXPECT_EQ(row.lineLabel()->text(), QStringLiteral("acme/api#9 \u00b7 ") + QString::fromLatin1(c.word));
        EXPECT_EQ(row.titleLabel()->name(), QStringLiteral("Make it faster"));
        // The whole row answers, the space beside the texts included.
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 40, row.height() / 2));
        EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/9"))});
    }
}

TEST_F(DetailViewsTest, HeaderChecksAndSectionHeadings)
{
    // The tags in the title would vanish from view if the label read it as rich text.
    ItemHeader header(QStringLiteral("A title that may be <b>long</b>"), QStringLiteral("acme/web#7"),
                      QUrl(QStringLiteral("https://github.com/acme/web/issues/7")),
                      new Pill(QStringLiteral("Open"), Qt::green));
    QList<QUrl> opened;
    header.setUrlOpener([&](const QUrl &url) { opened.append(url); });
    header.show();
    EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("A title that may be <b>long</b>"));
    EXPECT_EQ(header.titleLabel()->textFormat(), Qt::PlainText) << "titles are never formatted";
    EXPECT_TRUE(header.titleLabel()->wordWrap());
    EXPECT_EQ(header.referenceLabel()->text(), QStringLiteral("acme/web#7"));
    EXPECT_EQ(header.pill()->text(), QStringLiteral("Open"));
    EXPECT_EQ(header.openButton()->text(), QStringLiteral("Open on GitHub"));
    QTest::mouseClick(header.openButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/web/issues/7"))});

    // Checks that are expected but have not reported count as running.
    ChecksLabel running(ItemDetail::CheckState::Expected);
    EXPECT_EQ(running.textLabel()->text(), QStringLiteral("Running"));
    EXPECT_EQ(running.color(), ThemeColor::Orange);

    SectionHeader heading(QStringLiteral("Linked pull requests"), 0);
    EXPECT_EQ(heading.countLabel()->text(), QStringLiteral("0"));
    // With digits of one width, a count that changes from one digit to another does not shift what
    // stands beside it.
    EXPECT_TRUE(digitsOfOneWidth(heading.countLabel()->font()));
    EXPECT_EQ(heading.countLabel()->font().pointSizeF(), theme::font(TextStyle::Headline).pointSizeF());
    // The count can change after the heading is made, and the label must follow.
    heading.setCount(3);
    EXPECT_EQ(heading.countLabel()->text(), QStringLiteral("3"));
}

} // namespace
