// The agents page's "Reviews asked of you", the "Review with Claude" button and the reviewer's
// status line, offscreen.

#include "reviews/views/ReviewCards.h"
#include "reviews/views/ReviewPage.h"
#include "reviews/views/ReviewRequestsSection.h"
#include "reviews/views/ReviewWithClaudeButton.h"

#include "foundation/Async.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "pullrequests/ReviewWatcher.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionLaunchSheet.h"
#include "harness/HarnessSettings.h"
#include "support/FeatureSlices.h"
#include "storage/UserDatabase.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

WatchPullRequest request(const QString &id, const QString &repo, std::optional<QString> author)
{
    WatchPullRequest pull;
    pull.id = id;
    pull.repo = repo;
    pull.number = 42;
    pull.title = QStringLiteral("Fix login");
    pull.url = QUrl(QStringLiteral("https://github.com/") + repo + QStringLiteral("/pull/42"));
    pull.author = std::move(author);
    pull.createdAt = QDateTime::currentDateTimeUtc().addDays(-1);
    // Three hours ago, later than the creation time one day back. The tests check captions just up
    // to the word "updated", so they do not depend on how this age is worded.
    pull.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    return pull;
}

// A session the store holds, with nothing but its id and time.
CodeSession storedSession(SessionStore &store)
{
    // The caller gets a copy. Changing it afterwards does not touch what the store holds; the id
    // is what links the two.
    CodeSession session;
    session.id = QUuid::createUuid();
    session.createdAt = QDateTime::currentDateTimeUtc();
    store.addSession(session);
    return session;
}

// Reads each row's caption in row order, so index 0 of the result belongs to `section.rows()[0]`.
// It relies on every row having a label with the object name "requestCaption".
QStringList captions(const reviews::ReviewRequestsSection &section)
{
    QStringList out;
    for (QWidget *row : section.rows())
        out.append(row->findChild<QLabel *>(QStringLiteral("requestCaption"))->text());
    return out;
}

// Searches the row's descendants at any depth for an exact match on the button's text. A null
// result is meaningful: one test uses it to show that a button is gone.
QPushButton *button(QWidget *row, const QString &text)
{
    for (QPushButton *candidate : row->findChildren<QPushButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

//! A watcher that has checked once and holds `requests` as the review requests asked of the user.
std::unique_ptr<ReviewWatcher> checkedWatcher(Preferences &preferences, QList<WatchPullRequest> requests)
{
    // The two lambdas replace the network: the first supplies an API object with a dummy token,
    // the second ignores it and answers with the given list. `requests` is captured by value
    // because the lambda lives on in the watcher after this function's parameters are gone. The
    // first list in `WatchItems` holds the review requests; the other two stay empty.
    auto watcher = std::make_unique<ReviewWatcher>(
        preferences, [] { return std::optional(GitHubAPI(QStringLiteral("t"))); },
        [requests](GitHubAPI) -> QCoro::Task<WatchItems> { co_return WatchItems{requests, {}, {}}; });
    // Waits for the check to end, so a section built on the returned watcher finds its requests
    // already there.
    async::runToCompletion(watcher->checkNow());
    return watcher;
}

// Follows widget identity rather than content: a kept row has the same address before and after
// `refresh()`, a remade one does not. Remaking a row that shows the same thing would pass a check
// on texts but fail here.
TEST(ReviewRequestsSection, ARefreshKeepsTheRowsThatShowTheSameAndRemakesTheOthers)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    const std::unique_ptr<ReviewWatcher> watcher = checkedWatcher(
        preferences, {request(QStringLiteral("PR_1"), QStringLiteral("acme/api"), QStringLiteral("niko")),
                      request(QStringLiteral("PR_2"), QStringLiteral("acme/web"), std::nullopt)});
    reviews::ReviewRequestsSection section(*watcher, store, QStringLiteral("acme"), {});
    const QList<QWidget *> before = section.rows();
    ASSERT_EQ(before.size(), 2);
    // `QPointer` turns null when its widget is deleted. A new row that happened to get a deleted
    // row's address therefore cannot be mistaken for the old one in the comparisons below.
    const QPointer<QWidget> first = before[0];
    const QPointer<QWidget> second = before[1];

    // Nothing changed: the same rows, in the same order.
    section.refresh();
    EXPECT_EQ(section.rows(), before);

    // A review session for the first changes its row's button: that row is made again, the other stays.
    CodeSession session;
    session.id = QUuid::createUuid();
    // The same arguments as the first request above, so the session reviews PR_1 and leaves PR_2's
    // row with nothing new to show.
    const PullRequestReference reference = request(QStringLiteral("PR_1"), QStringLiteral("acme/api"), QStringLiteral("niko")).reference();
    session.reviewOf = reference;
    session.issue = reference;
    session.createdAt = QDateTime::currentDateTimeUtc();
    store.addSession(session);
    section.refresh();
    const QList<QWidget *> after = section.rows();
    ASSERT_EQ(after.size(), 2);
    EXPECT_NE(after[0], first.data());
    EXPECT_TRUE(button(after[0], QStringLiteral("Open Review")));
    EXPECT_EQ(after[1], second.data()) << "the second request shows the same: its row stays";
    EXPECT_EQ(after[0]->property("pullRequestId").toString(), QStringLiteral("PR_1"));

    // Dismissed, the second goes; the first stays as it is.
    button(after[1], QStringLiteral("Dismiss"))->click();
    // The explicit refresh keeps the check independent of when the section would update by itself.
    // The dismissed row's widget may be gone after this, so `after[1]` is not used again.
    section.refresh();
    ASSERT_EQ(section.rows().size(), 1);
    EXPECT_EQ(section.rows()[0], after[0]);
    EXPECT_FALSE(section.isHidden());
}

// Takes four requests through filter, caption, button and dismissal in one run. The order of the
// steps matters: the reference that "Review with Claude" hands over is used to build the session
// that then turns the button into "Open Review".
TEST(ReviewRequestsSection, ShowsTheOrganisationsRequestsAndTheirActions)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    ReviewWatcher watcher(
        preferences, [] { return std::optional(GitHubAPI(QStringLiteral("t"))); },
        [](GitHubAPI) -> QCoro::Task<WatchItems> {
            // PR_1 and PR_2 belong to "acme" and should be listed. PR_3 has the owner "Acme",
            // which differs in case, and PR_4 belongs to another owner; neither may get a row.
            co_return WatchItems{{request(QStringLiteral("PR_1"), QStringLiteral("acme/api"), QStringLiteral("niko")),
                                  request(QStringLiteral("PR_2"), QStringLiteral("acme/web"), std::nullopt),
                                  request(QStringLiteral("PR_3"), QStringLiteral("Acme/api"), QStringLiteral("x")),
                                  request(QStringLiteral("PR_4"), QStringLiteral("other/api"), QStringLiteral("y"))},
                                 {},
                                 {}};
        });
    async::runToCompletion(watcher.checkNow());
    // The handlers below append to these lists by reference, so the lists are declared before the
    // section and outlive it.
    QList<PullRequestReference> started;
    QList<QUuid> opened;
    reviews::ReviewRequestsSection section(
        watcher, store, QStringLiteral("acme"),
        {[&started](const PullRequestReference &reference) { started.append(reference); },
         [&opened](const QUuid &id) { opened.append(id); }, {}});
    // `isHidden()` reads the widget's own flag and not whether it is on screen, so it works here
    // although the test never shows the section.
    EXPECT_FALSE(section.isHidden());
    // Two rows from four requests: the owner is compared with case, so "Acme/api" is not taken for
    // "acme".
    ASSERT_EQ(section.rows().size(), 2);
    EXPECT_EQ(captions(section)[0].left(QStringLiteral("acme/api#42 · niko · updated ").size()), QStringLiteral("acme/api#42 · niko · updated "));
    // With no author, the name and its separator both drop out, leaving one "·" between the number
    // and the time instead of an empty gap.
    EXPECT_TRUE(captions(section)[1].startsWith(QStringLiteral("acme/web#42 · updated "))) << captions(section)[1].toStdString();

    // The eye in the accent colour; starting a review is the row's prominent button.
    const QImage eye = section.rows()[0]->findChild<QLabel *>(QStringLiteral("requestSymbol"))->pixmap().toImage();
    // Looks for the first fully opaque pixel. Pixels on the symbol's smoothed edges are partly
    // transparent and their colour can be slightly off after conversion, which would upset the
    // exact comparison below.
    QColor inked;
    for (int y = 0; y < eye.height() && !inked.isValid(); ++y)
        for (int x = 0; x < eye.width() && !inked.isValid(); ++x)
            if (eye.pixelColor(x, y).alpha() == 255)
                inked = eye.pixelColor(x, y);
    ASSERT_TRUE(inked.isValid()) << "the symbol is drawn";
    EXPECT_EQ(inked.rgb(), theme::color(ThemeColor::Accent).rgb());
    EXPECT_TRUE(button(section.rows()[0], QStringLiteral("Review with Claude"))->property("prominent").toBool());

    button(section.rows()[0], QStringLiteral("Review with Claude"))->click();
    ASSERT_EQ(started.size(), 1);
    // `request()` sets no organisation, so "acme" was derived on the way from the request to the
    // handler.
    EXPECT_EQ(started.first().org, QStringLiteral("acme"));
    EXPECT_EQ(started.first().id, QStringLiteral("PR_1"));

    // A review session turns the button into "Open Review".
    CodeSession session;
    session.id = QUuid::createUuid();
    // Uses the very reference the handler received, so the session matches the row's pull request.
    session.reviewOf = started.first();
    session.issue = started.first();
    session.createdAt = QDateTime::currentDateTimeUtc();
    store.addSession(session);
    section.refresh();
    EXPECT_FALSE(button(section.rows()[0], QStringLiteral("Review with Claude")));
    button(section.rows()[0], QStringLiteral("Open Review"))->click();
    EXPECT_EQ(opened, QList<QUuid>{session.id});

    // Dismissing takes the row out; with none left the section is hidden.
    button(section.rows()[1], QStringLiteral("Dismiss"))->click();
    section.refresh();
    ASSERT_EQ(section.rows().size(), 1);
    button(section.rows()[0], QStringLiteral("Dismiss"))->click();
    section.refresh();
    EXPECT_TRUE(section.rows().isEmpty());
    EXPECT_TRUE(section.isHidden());
    // Dismissals are recorded in the watcher, not just in the section: of its four requests two
    // were dismissed, and PR_3 and PR_4 remain visible there although this section never listed
    // them.
    EXPECT_EQ(watcher.visibleReviewRequests().size(), 2);
}

// Checks which state wins as they pile up on one session: a posted review replaces "Not running",
// and an archived session replaces the posted verdict.
TEST(ReviewerStatus, FinishedPostedAndNotRunning)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    CodeSession session = storedSession(store);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // `now` is passed in, so the result does not shift with the clock while the test runs.
    EXPECT_EQ(reviews::reviewerStatus(store, session, std::nullopt, now)->label, QStringLiteral("Not running"));
    ReviewDraft draft;
    draft.posted = QUrl(QStringLiteral("https://github.com/acme/api/pull/1#r"));
    draft.postedEvent = QStringLiteral("REQUEST_CHANGES");
    store.setReviewDraft(session.id, draft);
    EXPECT_EQ(reviews::reviewerStatus(store, session, std::nullopt, now)->label, QStringLiteral("Changes requested"));
    // Changes the local copy alone. `reviewerStatus` takes the archive time from the session it is
    // given, while the draft set above reaches it through the store. One day before `now` reads as
    // "yesterday".
    session.archivedAt = now.addDays(-1);
    EXPECT_EQ(reviews::reviewerStatus(store, session, std::nullopt, now)->label, QStringLiteral("Finished yesterday"));
    // The text for a session that has no activity to report yet.
    EXPECT_EQ(reviews::activityText(store, session.id), QStringLiteral("Starting"));
}

TEST(ReviewerStatus, ALongActivityLineLosesItsMiddleOnOneLine)
{
    // `shownStatus` measures with the metrics it is given, so the test measures the result with
    // the same object; other metrics would give another width for the same text.
    const QFontMetrics metrics(theme::font(TextStyle::Callout));
    // 36 characters of command, 40 times the 7 of "--flag " and 12 at the end make 328 characters,
    // far too wide for the 260 pixels allowed.
    const QString command = QStringLiteral("Bash: gh pr diff 42 --repo acme/api ") + QStringLiteral("--flag ").repeated(40)
                            + QStringLiteral("| tail -n 20");
    const QString shown = reviews::shownStatus(command, metrics);
    // The limit is in pixels, not characters. Cutting in the middle keeps both the start, which
    // names the tool and command, and the end.
    EXPECT_LE(metrics.horizontalAdvance(shown), 260);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Bash: gh"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("tail -n 20"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…")));
    EXPECT_EQ(reviews::shownStatus(QStringLiteral("Reading the PR"), metrics), QStringLiteral("Reading the PR"));
    // A line break becomes a space even when the text is short enough to need no cut, so the
    // status stays on one line.
    EXPECT_EQ(reviews::shownStatus(QStringLiteral("Bash: make\nmake test"), metrics), QStringLiteral("Bash: make make test"));
}

// No harness is configured for "acme" in this test. That blocks starting a review, but must not
// block opening one that exists.
TEST(ReviewWithClaudeButtonTest, SaysWhyItCannotStartAndOpensAnExistingReview)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    UserDatabase database(preferences);
    OrgConfigStore configs(database, preferences);
    const PullRequestReference reference{QStringLiteral("acme"), QStringLiteral("PR_9"), 9, QStringLiteral("t"), QStringLiteral("acme/api"),
                                         QUrl(QStringLiteral("https://github.com/acme/api/pull/9"))};
    // Counts calls to the callback that brings up the window, in place of opening a real one.
    int windows = 0;
    reviews::ReviewWithClaudeButton button({store, configs, preferences, [&windows] { ++windows; }}, reference);
    EXPECT_EQ(button.text(), QStringLiteral("Review with Claude"));
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Reviews run in the org's harness. Pick or create it in the org's Settings, under Harness."));

    CodeSession session;
    session.id = QUuid::createUuid();
    session.reviewOf = reference;
    session.issue = reference;
    session.createdAt = QDateTime::currentDateTimeUtc();
    // The session is already archived: a finished review still counts as the one to open, and the
    // button must not offer a new one.
    session.archivedAt = QDateTime::currentDateTimeUtc();
    store.addSession(session);
    // Nothing is called on the button between adding the session and this check, so the button has
    // to follow the store by itself.
    EXPECT_EQ(button.text(), QStringLiteral("Open Review"));
    EXPECT_TRUE(button.isEnabled());
    button.click();
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(store.selectedTab(), session.id);
}

// With one harness that has no team prompts or skills the press starts the review at once, with
// no sheet; with two harnesses the button is never disabled and the press asks which first.
TEST(ReviewWithClaudeButtonTest, StartsAtOnceWithOneHarnessAndAsksWithTwo)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    UserDatabase database(preferences);
    OrgConfigStore configs(database, preferences);
    configs.addSlices(registerFeatureSlices);
    // Gives the organisation exactly one harness, which is enough to enable the button built
    // below.
    configs.updateSlice<HarnessSettings>(QStringLiteral("acme"), [](HarnessSettings &settings) {
        settings.harness = HarnessConfig{QStringLiteral("acme/harness"), std::nullopt, std::nullopt, {}};
    });
    const PullRequestReference first{QStringLiteral("acme"), QStringLiteral("PR_9"), 9, QStringLiteral("t"), QStringLiteral("acme/api"),
                                     QUrl(QStringLiteral("https://github.com/acme/api/pull/9"))};
    int windows = 0;
    reviews::ReviewWithClaudeButton button({store, configs, preferences, [&windows] { ++windows; }}, first);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Have Claude review this PR, then go through its findings and post the review to GitHub"));
    button.click();
    ASSERT_EQ(store.sessions().size(), 1);
    // The size was asserted to be 1 just before, so the first entry is the session the press
    // created. It is copied, which keeps it usable whatever the store does later.
    const CodeSession started = store.sessions().cbegin().value();
    EXPECT_EQ(started.reviewOf, first);
    EXPECT_EQ(started.harnessRepo, QStringLiteral("acme/harness"));
    EXPECT_EQ(started.instructions, std::nullopt) << "no team prompts: the reviewer's prompt alone";
    // A launch sheet would be a child of the button, so searching its children by type shows
    // whether one was made. The two-harness case below uses the same search the other way round.
    EXPECT_EQ(button.findChild<SessionLaunchSheet *>(), nullptr) << "no sheet on the way";
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(store.selectedTab(), started.id);
    EXPECT_EQ(button.text(), QStringLiteral("Open Review"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Show Claude's review of this PR"));
    button.click();
    EXPECT_EQ(store.sessions().size(), 1) << "a second press opens the same review";
    // Both presses brought up the window, the first after starting the session and the second for
    // the existing one: two windows, still one session.
    EXPECT_EQ(windows, 2);

    configs.updateSlice<HarnessSettings>(QStringLiteral("acme"), [](HarnessSettings &settings) {
        settings.otherHarnesses.append(HarnessConfig{QStringLiteral("acme/second"), std::nullopt, QStringList{}, {}});
    });
    const PullRequestReference other{QStringLiteral("acme"), QStringLiteral("PR_10"), 10, QStringLiteral("u"), QStringLiteral("acme/web"),
                                     QUrl(QStringLiteral("https://github.com/acme/web/pull/10"))};
    // A second button for a different pull request is needed because the first one already has a
    // review, and pressing it would open that review without asking anything.
    reviews::ReviewWithClaudeButton asking({store, configs, preferences, [&windows] { ++windows; }}, other);
    EXPECT_TRUE(asking.isEnabled());
    asking.click();
    EXPECT_NE(asking.findChild<SessionLaunchSheet *>(), nullptr) << "two harnesses: the sheet asks which";
    EXPECT_EQ(store.sessions().size(), 1) << "nothing starts before the sheet's Start Review";
    // Still 2 from the presses on the first button: showing the sheet neither starts a session nor
    // brings up the window.
    EXPECT_EQ(windows, 2);
}

// Drives two cards over the same finding through the store. What one card saves, dismisses or
// restores must show in the other, with no call to update it.
TEST(FindingCardTest, EditsDismissalsAndRestores)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    const CodeSession session = storedSession(store);
    const SessionTranscript::Finding finding{QStringLiteral("src/io.c"), 12, QStringLiteral("Close the file"), std::nullopt,
                                             QStringLiteral("fclose(f);")};
    // Two findings with one key share one decision.
    reviews::FindingCard card(store, session.id, finding, true);
    reviews::FindingCard twin(store, session.id, finding, false);
    // The finding has no severity, and the card labels that case "Note".
    EXPECT_EQ(card.severityLabel()->text(), QStringLiteral("Note"));
    EXPECT_EQ(card.locationLabel()->text(), QStringLiteral("src/io.c:12"));
    // The last constructor argument decides whether the place is shown. With `false` the label is
    // not created at all, so callers must expect null.
    EXPECT_EQ(twin.locationLabel(), nullptr);

    struct Step
    {
        QString saved;
        std::optional<ReviewDraft::Decision> decision;
    };
    // The steps run in order on one card. A trailing space makes the text differ from the finding,
    // so it is stored untrimmed as an edit. Saving the finding's own text then clears that edit,
    // leaving no decision. Empty text is an edit to nothing, which is not the same as no decision.
    for (const Step &step : {Step{QStringLiteral("Close the file "), ReviewDraft::Decision::edited(QStringLiteral("Close the file "))},
                             Step{QStringLiteral("Close the file"), std::nullopt},
                             Step{QString(), ReviewDraft::Decision::edited(QString())}}) {
        card.edit();
        EXPECT_TRUE(card.isEditing());
        card.editor()->setPlainText(step.saved);
        card.save();
        EXPECT_FALSE(card.isEditing());
        EXPECT_EQ(reviews::draftOf(store, session.id).decision(finding.decisionKey()), step.decision) << step.saved.toStdString();
    }
    // "Edit" starts from the earlier edit.
    card.edit();
    card.editor()->setPlainText(QStringLiteral("Use a guard"));
    card.save();
    card.edit();
    EXPECT_EQ(card.editor()->toPlainText(), QStringLiteral("Use a guard"));
    // Cancelling leaves the saved edit in place instead of going back to the finding's original
    // text.
    card.cancel();
    EXPECT_EQ(card.shownText(), QStringLiteral("Use a guard"));
    EXPECT_EQ(twin.shownText(), QStringLiteral("Use a guard"));

    card.dismissButton()->click();
    EXPECT_TRUE(twin.isDismissed());
    // `isVisibleTo` asks whether the widget would be visible if the card were. The cards are never
    // shown in this test, so `isVisible()` would be false for every part.
    EXPECT_TRUE(twin.restoreButton()->isVisibleTo(&twin));
    EXPECT_FALSE(twin.suggestionLabel()->isVisibleTo(&twin));
    twin.restoreButton()->click();
    // Restoring drops the earlier edit with the dismissal.
    EXPECT_FALSE(card.isDismissed());
    EXPECT_EQ(card.shownText(), QStringLiteral("Close the file"));
    EXPECT_TRUE(card.suggestionLabel()->isVisibleTo(&card));
}

// Whether `image` has a pixel of `colour`'s hue (antialiasing blends the edges).
bool holdsColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor at = image.pixelColor(x, y);
            // Skips faint pixels and sums the differences of the three channels. Being off by 10
            // in each gives 30 and matches; off by 15 in each gives 45 and does not.
            if (at.alpha() > 200 && std::abs(at.red() - colour.red()) + std::abs(at.green() - colour.green())
                                            + std::abs(at.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

// Needs a card that is really laid out: the place label is cut to the width it gets, so the card
// has a fixed size and is shown first.
TEST(FindingCardTest, ShowsItsPartsInTheirColoursAndStyles)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    const CodeSession session = storedSession(store);
    // Long enough that it cannot fit in a card 560 pixels wide, which forces the cut at the front.
    const QString path = QStringLiteral("services/billing/internal/ledger/reconciliation/adapters/stripe/webhook_handler.go");
    const SessionTranscript::Finding finding{path, 128, QStringLiteral("Check the signature first"), QStringLiteral("major"),
                                             QStringLiteral("if !valid { return }")};
    reviews::FindingCard card(store, session.id, finding, true);
    card.resize(560, 200);
    card.show();

    const auto *sparkle = card.findChild<QLabel *>(QStringLiteral("sparkle"));
    ASSERT_NE(sparkle, nullptr);
    EXPECT_TRUE(holdsColour(sparkle->pixmap().toImage(), theme::color(ThemeColor::Orange))) << "the star is orange";

    // The place keeps its end (file and line) when it has to be cut, in the monospaced caption font.
    QLabel *location = card.locationLabel();
    ASSERT_NE(location, nullptr);
    // The label is cut once layout has given it a width, which may take some turns of the event
    // loop. Waits up to a second for the text to differ from the full place; the checks below
    // would otherwise see the uncut text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return location->text() != path + QStringLiteral(":128"); }, 1000));
    EXPECT_TRUE(location->text().startsWith(QStringLiteral("…"))) << location->text().toStdString();
    EXPECT_TRUE(location->text().endsWith(QStringLiteral("webhook_handler.go:128"))) << location->text().toStdString();
    // The tooltip keeps the full path and line, so the cut loses nothing for the reader.
    EXPECT_EQ(location->toolTip(), path + QStringLiteral(":128"));
    EXPECT_EQ(location->font().pixelSize(), theme::textSize(TextStyle::Caption));
    EXPECT_EQ(location->font().family(), theme::monospacedFamily());

    EXPECT_EQ(card.textLabel()->font().pixelSize(), theme::textSize(TextStyle::Callout));
    EXPECT_EQ(card.suggestionLabel()->font().pixelSize(), 11);
    EXPECT_EQ(card.suggestionLabel()->font().family(), theme::monospacedFamily());
    EXPECT_EQ(card.editButton()->font().pixelSize(), theme::textSize(TextStyle::Callout));
    // Puts the card in editing mode, so the Save button and the text field can be checked as they
    // appear there.
    card.edit();
    EXPECT_TRUE(card.saveButton()->property("prominent").toBool());
    EXPECT_EQ(card.editor()->font().pixelSize(), theme::textSize(TextStyle::Callout));
}

TEST(OwnCommentCardTest, MarksItselfInTheAccentColour)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    const CodeSession session = storedSession(store);
    reviews::OwnCommentCard card(store, session.id, ReviewDraft::Comment{QUuid::createUuid(), QStringLiteral("a.c"), 3, false, QStringLiteral("one")});
    const auto *mark = card.findChild<QLabel *>(QStringLiteral("ownCommentMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(holdsColour(mark->pixmap().toImage(), theme::color(ThemeColor::Accent)));

    // The callbacks do nothing because just the location line is checked. The editor shows the
    // place as the text it was given.
    reviews::ReviewCommentEditor editor(QStringLiteral("src/io.c:42"), [](const QString &) {}, [] {});
    const auto *where = editor.findChild<QLabel *>(QStringLiteral("editorLocation"));
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(where->text(), QStringLiteral("src/io.c:42"));
    EXPECT_EQ(where->font().pixelSize(), theme::textSize(TextStyle::Caption));
    EXPECT_EQ(where->font().family(), theme::monospacedFamily());
}

// The two comments share file and line and differ in id and text, so a removal that went by place
// would take both.
TEST(OwnCommentCardTest, RemovesOnlyItsComment)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    const CodeSession session = storedSession(store);
    const ReviewDraft::Comment first{QUuid::createUuid(), QStringLiteral("a.c"), 3, false, QStringLiteral("one")};
    const ReviewDraft::Comment second{QUuid::createUuid(), QStringLiteral("a.c"), 3, false, QStringLiteral("two")};
    reviews::addComment(store, session.id, first);
    reviews::addComment(store, session.id, second);
    reviews::OwnCommentCard card(store, session.id, first);
    EXPECT_EQ(card.removeButton()->toolTip(), QStringLiteral("Remove your comment"));
    card.removeButton()->click();
    EXPECT_EQ(reviews::draftOf(store, session.id).comments, QList<ReviewDraft::Comment>{second});
    // Reads the stored session directly as well, to show that the removal reached the store and
    // not just what `draftOf` returns.
    EXPECT_EQ(store.session(session.id)->reviewDraft->comments, QList<ReviewDraft::Comment>{second});
}

} // namespace

TEST(ReviewRequestsSection, ALongTitleStaysOnOneLineCutWithAnEllipsisAndShowsWholeOnHover)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    WatchPullRequest pull = request(QStringLiteral("PR_1"), QStringLiteral("acme/api"), QStringLiteral("niko"));
    // 59 characters repeated six times, less the trailing space, give a title of 353 characters,
    // too long for a row 700 pixels wide.
    pull.title = QStringLiteral("Make the export of invoices split by customer and by month ").repeated(6).trimmed();
    const std::unique_ptr<ReviewWatcher> watcher = checkedWatcher(preferences, {pull});
    QList<QUrl> opened;
    reviews::ReviewRequestsSection section(*watcher, store, QStringLiteral("acme"),
                                           {{}, {}, [&opened](const QUrl &url) { opened.append(url); }});
    section.resize(700, section.sizeHint().height());
    section.show();
    // Lets the pending layout and resize events run; the title is cut to the width it gets there.
    QApplication::processEvents();
    ASSERT_EQ(section.rows().size(), 1);
    // A plain label asks for the width of its whole text, which would push the page wider. A
    // minimum within 700 shows that the title accepts less and is cut instead.
    EXPECT_LE(section.minimumSizeHint().width(), 700) << "the title does not widen the page";
    auto *title = section.rows()[0]->findChild<QLabel *>(QStringLiteral("requestTitle"));
    ASSERT_TRUE(title);
    EXPECT_LE(title->geometry().right(), section.rows()[0]->width());
    EXPECT_TRUE(title->text().contains(u'…')) << title->text().toStdString();
    EXPECT_EQ(title->toolTip(), pull.title);
    EXPECT_EQ(title->sizeHint().height(), title->fontMetrics().height()) << "one line";

    // The cut title is still the link to the pull request.
    Q_EMIT title->linkActivated(pull.url.toString());
    EXPECT_EQ(opened, QList<QUrl>{pull.url});

    // Wide enough, it stands whole with no tooltip.
    section.resize(4000, section.height());
    QApplication::processEvents();
    EXPECT_FALSE(title->text().contains(u'…'));
    EXPECT_TRUE(title->toolTip().isEmpty());
}
