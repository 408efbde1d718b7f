// Drafting issues from a harness document: the prompt, the reply read back, the drafts and the
// parent made from it, the stand-in claude asked through the real runner, and the drafts made on
// the simulated GitHub under a parent (reused by a second run; each failure said).
#include "boards/BoardWrites.h"
#include "harness/DraftIssues.h"
#include "foundation/TrimBlanks.h"
#include "harness/DraftIssuesSheet.h"
#include "harness/HarnessCreation.h"
#include "harness/HarnessDocumentEditor.h"
#include "harness/HarnessStore.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"
#include "ui/ChartPalette.h"
#include <QUuid>

#include "GitHubSim.h"
#include "SimTest.h"
#include "FailingDrafter.h"
#include "claude/ClaudeRunner.h"
#include "claude/FakeClaude.h"
#include "foundation/Async.h"
#include "github/IssueWrites.h"
#include "harness/HarnessParsing.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QImage>
#include <QJsonDocument>

#include <memory>

namespace {

//! The colour an icon is drawn in: that of its fully opaque pixels (the edges blend into nothing).
QColor inkOf(const QIcon &icon)
{
    // ARGB32 holds colours that are not multiplied by their alpha, so an opaque pixel reads back
    // as the colour it was painted with.
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() == 255)
                return pixel;
    // An icon without one opaque pixel, a null icon included, gives an invalid colour. That equals
    // no valid colour, so a caller's comparison fails instead of passing by accident.
    return {};
}

// Runs the text through the real parser, so the tests get the title, summary and references it
// derives instead of fields set by hand. The path is fixed, which is why the prompt and the source
// notes checked further down name the same plan. The front matter is passed without its --- lines;
// they are added here.
HarnessDocument document(const QString &frontMatter, const QString &body)
{
    return harnessparse::parseDocument(u"plans/2025-05-01-cache.md"_qs, u"sha"_qs, HarnessKind::plans,
                                       u"---\n"_qs + frontMatter + u"\n---\n"_qs + body);
}

// An index of just this document. Its repository and branch supply the acme/harness/blob/main part
// of the link that ends a drafted body, so changing them here breaks the notes expected below.
HarnessIndex indexWith(const HarnessDocument &doc)
{
    HarnessIndex index;
    index.repo = u"acme/harness"_qs;
    index.branch = u"main"_qs;
    index.documents = {doc};
    return index;
}

TEST(DraftIssues, ThePromptNamesTheKindTheReposAndTheParentRule)
{
    const HarnessDocument unlinked = document(u"summary: Cache"_qs, u"# Cache\n- [ ] Add it\n"_qs);
    const HarnessDocument linked = document(u"summary: Cache\nissue: acme/app#4"_qs, u"# Cache\n"_qs);
    // Twenty repositories against a prompt that lists fifteen: r0 to r14 must appear, r15 must
    // not.
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many.append(u"acme/r%1"_qs.arg(i));
    const QString prompt = draftissues::buildDraftPrompt(unlinked, many);
    EXPECT_TRUE(prompt.startsWith(u"This is a plan from our team's harness repo (plans/2025-05-01-cache.md). Break it"_qs));
    EXPECT_TRUE(prompt.contains(u"Pick each one's repo from: acme/r0, acme/r1"_qs));
    EXPECT_TRUE(prompt.contains(u"acme/r14. Also propose a parent issue for them all.\n\nReply with only JSON: {\"parent\""_qs));
    EXPECT_FALSE(prompt.contains(u"acme/r15"_qs));
    EXPECT_TRUE(prompt.endsWith(u"\n\nThe plan:\n\n"_qs + unlinked.text));
    // A linked document gets another closing sentence: its own issue is to be the parent, so
    // Claude is not asked to propose one. With no repositories the list is simply empty and the
    // sentence still ends in its full stop.
    EXPECT_TRUE(draftissues::buildDraftPrompt(linked, {}).contains(
        u"Pick each one's repo from: . They'll go under the issue the document is about."_qs));

    // A long text is cut at 40000 characters, a character of two code units never split.
    HarnessDocument longOne = unlinked;
    // The emoji is character number 40000 but takes two UTF-16 units, which brings the kept text
    // to 40001 units. A plain cut at 40000 units would leave half of the pair at the end; the
    // expected text keeps it whole and drops the tail behind it.
    longOne.text = QString(39999, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + u"tail"_qs;
    EXPECT_TRUE(draftissues::buildDraftPrompt(longOne, {}).endsWith(QString::fromUtf8("a\xF0\x9F\x98\x80")));
}

TEST(DraftIssues, RepliesThatDecodeAndRepliesThatDoNot)
{
    struct Case
    {
        const char *name;
        QString reply;
        std::optional<qsizetype> issues; // none: does not decode
        // A parent of null and a parent key left out both count as no parent; neither makes the
        // reply undecodable.
        bool parent = false;
    };
    // Finding the JSON is lenient, as a code fence or prose around it is skipped, but its shape is
    // strict. The root has to be an object, an item needs a title, a given parent needs its body,
    // and one label that is not a text fails the whole reply, not just its item.
    const std::vector<Case> cases{
        {"bare object", uR"({"parent": null, "issues": [{"title": "A", "body": "B"}]})"_qs, 1},
        {"fenced with prose", u"Here:\n```json\n{\"issues\": [], \"parent\": {\"title\": \"P\", \"body\": \"Q\"}}\n```\nDone."_qs, 0, true},
        {"prose around bare JSON", uR"(Sure. {"issues": [{"title": "A", "body": "B", "labels": ["x", "y"], "repo": "acme/app"}]} Bye)"_qs, 1},
        {"a bare list", uR"([{"title": "A", "body": "B"}])"_qs, std::nullopt},
        {"a parent without body", uR"({"parent": {"title": "P"}, "issues": []})"_qs, std::nullopt},
        {"an item without title", uR"({"issues": [{"body": "B"}]})"_qs, std::nullopt},
        {"labels not texts", uR"({"issues": [{"title": "A", "body": "B", "labels": [1]}]})"_qs, std::nullopt},
        {"not JSON", u"I couldn't do that."_qs, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DraftReply> reply = draftissues::decodeDraftReply(c.reply);
        // Asserted before any value is read: if one side had a value and the other not, the checks
        // below would dereference an empty optional.
        ASSERT_EQ(reply.has_value(), c.issues.has_value());
        if (!reply)
            continue;
        EXPECT_EQ(reply->issues.size(), *c.issues);
        EXPECT_EQ(reply->parent.has_value(), c.parent);
    }
    EXPECT_EQ(namesAtCommas(u" bug,\tui , ,x y,"_qs), (QStringList{u"bug"_qs, u"ui"_qs, u"x y"_qs}));
}

// The repositories offered for drafts: those of the issue history, most issues first, without
// those the settings leave out; with a focus, only the focused ones.
TEST(DraftIssues, TheRepositoriesOfferedComeMostIssuesFirstWithinTheSettings)
{
    IssueHistory history;
    // A running number across the calls of add gives each record its own id. The history is keyed
    // by id, so a repeated one would replace an earlier record and lower the count the order
    // depends on.
    int next = 0;
    const auto add = [&history, &next](const QString &repo, int count) {
        for (int i = 0; i < count; ++i) {
            IssueRecord record;
            record.id = u"I_"_qs + QString::number(next++);
            record.repo = repo;
            history.issues.insert(record.id, record);
        }
    };
    // The expected order api, web, old (3, 2 and 1 issues) differs both from the order of adding
    // and from the alphabet, so neither can pass for sorting by count.
    add(u"acme/web"_qs, 2);
    add(u"acme/api"_qs, 3);
    add(u"acme/old"_qs, 1);
    const struct
    {
        const char *name;
        NameSet excluded;
        // None means there is no focus and the whole history is offered, while an empty set is a
        // focus that matches nothing. The first and the last case keep the two apart.
        std::optional<NameSet> focus;
        QStringList offered;
    } cases[] = {
        {"all", {}, std::nullopt, {u"acme/api"_qs, u"acme/web"_qs, u"acme/old"_qs}},
        {"one left out", {u"acme/api"_qs}, std::nullopt, {u"acme/web"_qs, u"acme/old"_qs}},
        {"a focus", {}, NameSet{u"acme/old"_qs, u"acme/web"_qs}, {u"acme/web"_qs, u"acme/old"_qs}},
        {"a focus on none", {}, NameSet{}, {}},
    };
    for (const auto &c : cases) {
        OrgConfig config;
        config.excludedRepos = c.excluded;
        config.focusRepos = c.focus;
        EXPECT_EQ(draftissues::offeredRepos(&history, config), c.offered) << c.name;
    }
    EXPECT_TRUE(draftissues::offeredRepos(nullptr, OrgConfig{}).isEmpty()) << "no history, no repository";
}

TEST(DraftIssues, LabelListsAndTheNoteBackToTheDocument)
{
    // Names are split at commas, trimmed at both ends, and dropped when nothing is left. Blanks
    // inside a name, repeats and letter case stay. Trimming takes spaces and tabs but not line
    // breaks, so "bug\n" keeps its break.
    const struct
    {
        QString text;
        QStringList labels;
    } cases[] = {
        {u" bug,\tui , ,x y,"_qs, {u"bug"_qs, u"ui"_qs, u"x y"_qs}},
        {u"bug,,bug"_qs, {u"bug"_qs, u"bug"_qs}},
        {u"Bug, bug"_qs, {u"Bug"_qs, u"bug"_qs}},
        {u" , ,\t,"_qs, {}},
        {QString(), {}},
        {u"bug\n, ui"_qs, {u"bug\n"_qs, u"ui"_qs}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesAtCommas(c.text), c.labels) << c.text.toStdString();
    // The two leading line breaks make the note a Markdown paragraph of its own when it is
    // appended to a body.
    EXPECT_EQ(draftissues::sourceNote(u"Cache plan"_qs, QUrl(u"https://github.com/acme/harness/blob/main/plans/a.md"_qs)),
              u"\n\nFrom [Cache plan](https://github.com/acme/harness/blob/main/plans/a.md)."_qs);
}

TEST(DraftIssues, TheReplyBecomesDraftsAndAParent)
{
    const QStringList repos{u"acme/app"_qs, u"acme/web"_qs};
    // The first item names an offered repository and keeps it. The second differs from acme/web by
    // letter case alone, is not matched, and falls back to the first of the offered ones,
    // acme/app.
    const DraftReply reply{std::nullopt,
                           {{u"One"_qs, u"Do one"_qs, u"acme/web"_qs, QStringList{u"a"_qs, u"b"_qs}},
                            {u"Two"_qs, u"Do two"_qs, u"ACME/web"_qs, std::nullopt}}};
    const HarnessDocument unlinked = document(u"summary: Cache pages"_qs, u"# Cache [v2]\n"_qs);
    DraftIssuesModel model(indexWith(unlinked), unlinked, repos, QUrl(u"https://github.com"_qs));
    model.addDraft(); // a hand-made draft is replaced by the reply
    model.applyReply(reply);
    ASSERT_EQ(model.drafts().size(), 2);
    // The square brackets of the title are escaped because they would otherwise end the Markdown
    // link text early. The new parent's title, which is not Markdown link text, keeps them plain.
    const QString note = u"\n\nFrom [Cache \\[v2\\]](https://github.com/acme/harness/blob/main/plans/2025-05-01-cache.md)."_qs;
    EXPECT_EQ(model.drafts()[0].repo, u"acme/web"_qs);
    // The reply's list becomes one text joined by a comma and a blank, the way labels are typed
    // into the row's field.
    EXPECT_EQ(model.drafts()[0].labels, u"a, b"_qs);
    EXPECT_EQ(model.drafts()[0].body, u"Do one"_qs + note);
    EXPECT_EQ(model.drafts()[1].repo, u"acme/app"_qs) << "letter case counts";
    ASSERT_TRUE(model.newParent().has_value());
    EXPECT_EQ(model.newParent()->title, u"Cache [v2]"_qs);
    EXPECT_EQ(model.newParent()->body, u"Cache pages"_qs + note);

    const HarnessDocument linked = document(u"summary: Cache\nissue: acme/app#4"_qs, u"# Cache\n"_qs);
    // Nothing is offered here, so there is no first repository to fall back on: even the acme/web
    // the reply names is dropped, and the draft's repository ends up empty.
    DraftIssuesModel under(indexWith(linked), linked, {}, QUrl(u"https://github.com"_qs));
    under.applyReply(reply);
    EXPECT_FALSE(under.newParent().has_value()) << "the document's issue is the parent";
    EXPECT_EQ(under.drafts()[0].repo, QString());
}

TEST(DraftIssues, ARowsRepositoryChoicesShowNamesAndKeepTheDraftsOwn)
{
    using Choices = QList<draftissues::RepoChoice>;
    const QStringList repos{u"acme/api"_qs, u"beta/api"_qs};
    // A choice pairs the name shown, the last part of the path that is not empty, with the whole
    // text written to the draft. The draft's own repository goes first when the offered list lacks
    // it, letter case counting, and is not repeated when the list has it. Values that are not
    // owner/name still give something to show: "acme/" shows acme, and "/" stays as it is.
    const struct
    {
        QString repo;
        QStringList repos;
        Choices expected;
    } cases[] = {
        {u"beta/api"_qs, repos, {{u"api"_qs, u"acme/api"_qs}, {u"api"_qs, u"beta/api"_qs}}},
        {u"acme/web"_qs, repos, {{u"web"_qs, u"acme/web"_qs}, {u"api"_qs, u"acme/api"_qs}, {u"api"_qs, u"beta/api"_qs}}},
        {u"ACME/api"_qs, {u"acme/api"_qs}, {{u"api"_qs, u"ACME/api"_qs}, {u"api"_qs, u"acme/api"_qs}}},
        {QString(), {u"acme/api"_qs}, {{QString(), QString()}, {u"api"_qs, u"acme/api"_qs}}},
        {u"a/b/c"_qs, {}, {{u"c"_qs, u"a/b/c"_qs}}},
        {u"acme/"_qs, {}, {{u"acme"_qs, u"acme/"_qs}}},
        {u"solo"_qs, {}, {{u"solo"_qs, u"solo"_qs}}},
        {u"/"_qs, {}, {{u"/"_qs, u"/"_qs}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(draftissues::repoChoices(c.repo, c.repos), c.expected) << c.repo.toStdString();
}

TEST(DraftIssues, ARowEditsItsDraftInTheOrderOfItsFields)
{
    const HarnessDocument doc = document(u"summary: Cache"_qs, u"# Cache\n"_qs);
    DraftIssuesModel model(indexWith(doc), doc, {u"acme/api"_qs, u"beta/api"_qs}, QUrl());
    // A parent and one draft give two rows. The draft takes the second of the two offered
    // repositories, so its picker starts at index 1 and the later switch to index 0 is a real
    // change; setting the index a combo box already has would signal nothing.
    model.applyReply({DraftReply::Item{u"Parent"_qs, u"P"_qs, {}, {}}, {{u"One"_qs, u"1"_qs, u"beta/api"_qs, {}}}});
    DraftIssuesSheet sheet(model, {});
    sheet.show();
    // The checks below compare positions and heights, which the layouts settle once the window is
    // shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // The parent's row and the draft's both carry title, description and labels; only the
    // draft's has the include box.
    EXPECT_EQ(sheet.findChildren<QLineEdit *>(u"draftTitle"_qs).size(), 2);
    EXPECT_EQ(sheet.findChildren<QPlainTextEdit *>(u"draftBody"_qs).size(), 2);
    EXPECT_EQ(sheet.findChildren<QLineEdit *>(u"draftLabels"_qs).size(), 2);
    ASSERT_EQ(sheet.findChildren<QCheckBox *>(u"draftInclude"_qs).size(), 1);

    // The parent's row comes first and has a picker too, so the last one is the draft's. Both of
    // its entries read "api"; the item data is what tells the two owners apart.
    QComboBox *repo = sheet.findChildren<QComboBox *>(u"draftRepo"_qs).last();
    ASSERT_EQ(repo->count(), 2);
    EXPECT_EQ(repo->itemText(0), u"api"_qs);
    EXPECT_EQ(repo->itemText(1), u"api"_qs);
    EXPECT_EQ(repo->currentData().toString(), u"beta/api"_qs);
    repo->setCurrentIndex(0);
    EXPECT_EQ(model.drafts()[0].repo, u"acme/api"_qs) << "the whole owner and name";

    // First line: the include box, the title, the repository, the made mark; then the
    // description and the labels, top to bottom.
    QWidget *row = repo->parentWidget();
    auto *title = row->findChild<QLineEdit *>(u"draftTitle"_qs);
    auto *include = row->findChild<QCheckBox *>(u"draftInclude"_qs);
    auto *mark = row->findChild<QToolButton *>(u"draftMade"_qs);
    auto *body = row->findChild<QPlainTextEdit *>(u"draftBody"_qs);
    auto *labels = row->findChild<QLineEdit *>(u"draftLabels"_qs);
    ASSERT_TRUE(title && include && mark && body && labels);
    EXPECT_LT(include->geometry().center().x(), title->geometry().center().x());
    EXPECT_LT(title->geometry().center().x(), repo->geometry().center().x());
    EXPECT_LT(title->geometry().bottom(), body->geometry().top());
    EXPECT_LT(body->geometry().bottom(), labels->geometry().top());
    EXPECT_EQ(QFontInfo(body->font()).pixelSize(), QFontInfo(title->font()).pixelSize());
    EXPECT_LT(QFontInfo(labels->font()).pixelSize(), QFontInfo(title->font()).pixelSize()) << "labels in the caption font";
    EXPECT_EQ(title->font().weight(), QFont::Medium);

    // The description grows with its text, from two lines up to eight; the drafted one has three.
    const int drafted = body->height();
    EXPECT_EQ(body->toPlainText().count(u'\n'), 2) << "the drafted text, a blank line and the note";
    body->setPlainText(u"1\n2\n3\n4\n5"_qs);
    EXPECT_GT(body->height(), drafted);
    const int five = body->height();
    // Twelve lines are past the limit of eight, so the height measured here is the limit itself,
    // and sixteen lines must come out exactly as high.
    body->setPlainText(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"_qs);
    EXPECT_GT(body->height(), five);
    const int most = body->height();
    body->setPlainText(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16"_qs);
    EXPECT_EQ(body->height(), most) << "no more than eight lines";
    EXPECT_EQ(body->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded) << "past eight lines it scrolls";
    // One long paragraph counts the lines it wraps onto.
    body->setPlainText(u"word "_qs.repeated(300));
    EXPECT_EQ(body->height(), most) << "wrapped onto eight lines and more";
    // Never under two lines.
    body->setPlainText(u"one"_qs);
    const int least = body->height();
    body->setPlainText(u"one\ntwo"_qs);
    EXPECT_EQ(body->height(), least);
    EXPECT_EQ(body->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "a text that fits has no bar";
    EXPECT_LT(least, drafted) << "the drafted text and its note take three lines";

    // A draft left out is drawn at half strength, and at full strength again when taken back in.
    EXPECT_EQ(row->graphicsEffect(), nullptr);
    include->click();
    ASSERT_FALSE(model.drafts()[0].include);
    auto *faded = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
    // The cast gives null both without an effect and with one of another class, so the test has to
    // stop here before the opacity is read.
    ASSERT_NE(faded, nullptr);
    EXPECT_EQ(faded->opacity(), 0.5);
    // Both rows name their title field alike; the parent's is recognised by having no include box
    // beside it.
    for (const QLineEdit *edit : sheet.findChildren<QLineEdit *>(u"draftTitle"_qs)) {
        if (!edit->parentWidget()->findChild<QCheckBox *>(u"draftInclude"_qs)) {
            EXPECT_EQ(edit->parentWidget()->graphicsEffect(), nullptr) << "the parent's row is never faded";
        }
    }
    include->click();
    // The same row pointer is read after both clicks, so toggling has to change the row in place.
    // If it rebuilt the rows, this pointer and the one to the box would be stale.
    EXPECT_EQ(row->graphicsEffect(), nullptr);
}

// The rows' repository pickers follow the repositories offered while the sheet is open: a sync
// that ends after it opened brings them.
TEST(DraftIssues, TheRowsPickersFollowTheRepositoriesOffered)
{
    const HarnessDocument doc = document(u"summary: Cache"_qs, u"# Cache\n"_qs);
    // Opened with no repositories at all, as before a first sync has ended, so the reply's draft
    // starts with an empty one.
    DraftIssuesModel model(indexWith(doc), doc, {}, QUrl());
    model.applyReply({std::nullopt, {{u"One"_qs, u"1"_qs, {}, {}}}});
    DraftIssuesSheet sheet(model, {});
    // Every row's picker (the new parent's and the draft's): what each choice writes.
    const auto offered = [&sheet] {
        // Widgets given up with deleteLater remain children of the sheet until their deletion
        // event is handled. Without this flush, findChildren could return old pickers beside the
        // new ones and the counts before and after would not match.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QStringList> out;
        for (const QComboBox *picker : sheet.findChildren<QComboBox *>(u"draftRepo"_qs)) {
            QStringList repos;
            // Reads the item data, the full owner and name that a choice writes, since the shown
            // text leaves out the owner.
            for (int i = 0; i < picker->count(); ++i)
                repos.append(picker->itemData(i).toString());
            out.append(repos);
        }
        return out;
    };
    const QList<QStringList> before = offered();
    ASSERT_FALSE(before.isEmpty());
    for (const QStringList &repos : before)
        EXPECT_EQ(repos, QStringList{QString()}) << "only the draft's own, empty repository";
    model.setRepos({u"acme/api"_qs, u"acme/web"_qs});
    // The empty repository is still the first entry, because it is the draft's own value and the
    // new list does not hold it. Offering repositories later adds choices; it does not move an
    // existing draft to the first of them.
    const QList<QStringList> after = offered();
    ASSERT_EQ(after.size(), before.size());
    for (const QStringList &repos : after)
        EXPECT_EQ(repos, (QStringList{QString(), u"acme/api"_qs, u"acme/web"_qs}));
    ASSERT_EQ(model.drafts().size(), 1);
    EXPECT_EQ(model.drafts()[0].title, u"One"_qs) << "the draft itself is kept";
}

// The sheet's frame: the title on one line with the asking beside it, the form between two
// separators, and both footer buttons at the right end; it asks for a roomy size, no less than its floor.
TEST(DraftIssues, TheSheetsHeaderAndFooterAreLaidOutOnTheirOwnLines)
{
    // A heading of 300 letters cannot fit the sheet's width, so the label has to shorten it while
    // titleText() and the tooltip keep the whole.
    const HarnessDocument doc = document(u"summary: Cache"_qs, u"# "_qs + QString(300, u'C') + u"\n"_qs);
    DraftIssuesModel model(indexWith(doc), doc, {u"acme/api"_qs}, QUrl());
    DraftIssuesSheet sheet(model, {});
    EXPECT_GE(sheet.minimumWidth(), 720);
    EXPECT_GE(sheet.minimumHeight(), 600);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_LE(sheet.width(), 820) << "a long title does not widen the sheet";
    EXPECT_EQ(sheet.titleText(), u"Issues for "_qs + QString(300, u'C'));
    auto *title = sheet.findChild<QLabel *>(u"draftIssuesTitle"_qs);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().endsWith(u'…'));
    EXPECT_EQ(title->toolTip(), sheet.titleText());

    // A QCoro task starts running as soon as it is called, so the model is already working when
    // the call returns. The task is held, not run to its end, to leave a moment in which the
    // spinner and its text can be checked.
    QCoro::Task<> asking = model.askClaude(failingDrafter(draftFailures().first().fail));
    ASSERT_TRUE(model.working());
    ASSERT_TRUE(sheet.spinner()->isVisible());
    QLabel *reading = nullptr;
    for (QLabel *label : sheet.findChildren<QLabel *>())
        if (label->text() == u"Claude is reading the plan"_qs)
            reading = label;
    ASSERT_NE(reading, nullptr);
    ASSERT_TRUE(reading->isVisible());
    // Centres are mapped to the sheet's coordinates first, because a widget's own rect starts at
    // zero and positions inside different parents cannot be compared.
    const auto middle = [&sheet](const QWidget *w) { return w->mapTo(&sheet, w->rect().center()); };
    EXPECT_LT(std::abs(middle(reading).y() - middle(title).y()), title->height()) << "on the title's line";
    EXPECT_LT(middle(title).x(), middle(sheet.spinner()).x());
    EXPECT_LT(middle(sheet.spinner()).x(), middle(reading).x());
    // Lets the held asking finish. It ends in a failure, which must hide the spinner and its text
    // just as a reply would, and it has to end before the model it works on goes out of scope.
    async::runToCompletion(std::move(asking));
    EXPECT_FALSE(sheet.spinner()->isVisible());
    EXPECT_FALSE(reading->isVisible());

    EXPECT_GT(middle(sheet.closeButton()).x(), sheet.width() / 2) << "both at the right end";
    EXPECT_LT(middle(sheet.closeButton()).x(), middle(sheet.createButton()).x());
    EXPECT_EQ(middle(sheet.closeButton()).y(), middle(sheet.createButton()).y());
    // Nothing has been made yet. Once a draft has been, the same button reads "Done", as
    // TheSheetEditsAndMakesTheDrafts checks.
    EXPECT_EQ(sheet.closeButton()->text(), u"Cancel"_qs);
    // The create button is the filled one, yet no button answers Return: Escape is the only key.
    EXPECT_TRUE(sheet.createButton()->property("prominent").toBool());
    // Qt turns autoDefault on for push buttons inside a QDialog, so a button added later could
    // answer Return while someone types a title. Going over the buttons found at run time covers
    // such a newcomer as well.
    for (const QPushButton *button : sheet.findChildren<QPushButton *>()) {
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
    }
}

TEST(DraftIssues, TheParentToggleNamesTheHarnessesRepositoryForABareReference)
{
    // PRD-4 gives a number but no repository. The index works out its main repository from the
    // references in its documents, here acme/app from the two in the body, and the toggle joins
    // that with the 4 to read acme/app#4.
    const HarnessDocument doc = document(u"summary: Cache\nissues:\n  - PRD-4"_qs, u"# Cache\nSee acme/app#9 and acme/app#10.\n"_qs);
    DraftIssuesModel model(indexWith(doc), doc, {u"acme/app"_qs}, QUrl());
    ASSERT_EQ(model.index().primaryRepository(), std::optional(u"acme/app"_qs));
    DraftIssuesSheet sheet(model, {});
    ASSERT_NE(sheet.parentToggle(), nullptr);
    EXPECT_EQ(sheet.parentToggle()->text(), u"Under acme/app#4, the issue it's about"_qs);
}

TEST(DraftIssues, TheConfirmationSaysHowManyAndWhereTheyGo)
{
    const DraftReply reply{std::nullopt,
                           {{u"One"_qs, u"Do one"_qs, u"acme/web"_qs, std::nullopt},
                            {u"Two"_qs, u"Do two"_qs, u"acme/web"_qs, std::nullopt},
                            {u"Three"_qs, u"Do three"_qs, u"acme/web"_qs, std::nullopt}}};
    const HarnessDocument linked = document(u"summary: Cache\nissue: acme/api#12"_qs, u"# Cache\n"_qs);
    HarnessDocument bare = document(u"summary: Cache"_qs, u"# Cache\n"_qs);
    // The references are set by hand: this document's own one has the number 7 and no repository,
    // and the other document's names acme/web. The harness as a whole therefore supplies the owner
    // and name, and the message reads acme/web#7.
    bare.references = {HarnessReference{std::nullopt, 7, true}};
    HarnessIndex bareIndex = indexWith(bare);
    HarnessDocument other = document(u"summary: Other"_qs, u"# Other\n"_qs);
    other.references = {HarnessReference{u"acme/web"_qs, 3, false}};
    bareIndex.documents.append(other);
    const HarnessDocument unlinked = document(u"summary: Cache pages"_qs, u"# Cache\n"_qs);

    const struct
    {
        const char *name;
        HarnessIndex index;
        HarnessDocument doc;
        // Whether the drafts go under the issue the document names. Where it names none the flag
        // has no effect: the third case sets it and still gets a new parent. In the fourth it is
        // off, and as the reply brings no parent either, the issues are made without one.
        bool useExisting;
        bool toBoard;
        QString expected;
    } cases[] = {
        {"under the document's issue, onto the board", indexWith(linked), linked, true, true,
         u"3 issues are made as sub-issues of acme/api#12, and added to the board for triage."_qs},
        {"the issue's repository from the harness", bareIndex, bare, true, false,
         u"3 issues are made as sub-issues of acme/web#7."_qs},
        {"a new parent, no board", indexWith(unlinked), unlinked, true, false,
         u"3 issues are made, under a new parent issue."_qs},
        {"not under the document's issue, and no new parent", indexWith(linked), linked, false, true,
         u"3 issues are made, and added to the board for triage."_qs},
    };
    for (const auto &c : cases) {
        DraftIssuesModel model(c.index, c.doc, {u"acme/web"_qs}, QUrl(u"https://github.com"_qs));
        model.applyReply(reply);
        model.setUseExistingParent(c.useExisting);
        EXPECT_EQ(model.confirmationMessage(c.toBoard), c.expected) << c.name;
    }

    DraftIssuesModel counted(indexWith(unlinked), unlinked, {u"acme/web"_qs}, QUrl(u"https://github.com"_qs));
    counted.applyReply(reply);
    // setDraft replaces a whole draft, so a change copies the current one, alters a field and
    // writes it back at the same index. Of three drafts one is left out here and one is marked as
    // made, which leaves the count of 1.
    DraftIssue excluded = counted.drafts()[0];
    excluded.include = false;
    counted.setDraft(0, excluded);
    DraftIssue made = counted.drafts()[1];
    made.made = QUrl(u"https://github.com/acme/web/issues/9"_qs);
    counted.setDraft(1, made);
    EXPECT_EQ(counted.confirmationMessage(false), u"1 issues are made, under a new parent issue."_qs)
        << "neither excluded nor made drafts count, nor the parent";
}

TEST(DraftIssues, TheStandInClaudeDraftsOneIssuePerOpenStep)
{
    FakeClaude fake;
    // Both callbacks answer none, so the runner gets neither a connect command nor a model name
    // from the test.
    claude::ClaudeRunner runner({.connectCommand = [] { return std::optional<QString>(); },
                                 .model = [] { return std::optional<QString>(); }});
    // Two open steps and a ticked one: the drafts come from the open ones and "Old" gets none. The
    // quotes and $HOME must come back letter for letter, which fails if the text is expanded or
    // unquoted by a shell on its way to the process.
    const HarnessDocument doc = document(u"summary: Cache"_qs, u"# Cache\n- [ ] Add a \"cache\" $HOME\n- [x] Old\n- [ ] Measure\n"_qs);
    DraftIssuesModel model(indexWith(doc), doc, {u"acme/app"_qs}, QUrl());
    async::runToCompletion(model.askClaude(runner));
    EXPECT_FALSE(model.working());
    EXPECT_TRUE(model.status().isEmpty()) << model.status().toStdString();
    ASSERT_EQ(model.drafts().size(), 2);
    EXPECT_EQ(model.drafts()[0].title, u"Add a \"cache\" $HOME"_qs);
    EXPECT_EQ(model.drafts()[1].repo, u"acme/app"_qs);
    ASSERT_TRUE(model.newParent().has_value());

    fake.setReply("no JSON here");
    async::runToCompletion(model.askClaude(runner));
    EXPECT_EQ(model.status(), draftissues::undecodableSentence);
    EXPECT_EQ(model.drafts().size(), 2) << "a reply that does not decode leaves the drafts";
}

// The asking belongs to the sheet: closing it stops Claude, and the stop is no failure to show.
TEST(DraftIssues, ClosingTheSheetStopsClaudeReading)
{
    FakeClaude fake;
    // In this mode the fake keeps running instead of answering, so there is a live process to stop
    // when the sheet closes.
    fake.setMode("hang");
    claude::ClaudeRunner runner({.connectCommand = [] { return std::optional<QString>(); },
                                 .model = [] { return std::optional<QString>(); }});
    const HarnessDocument doc = document(u"summary: Cache"_qs, u"# Cache\n- [ ] Add a cache\n"_qs);
    DraftIssuesModel model(indexWith(doc), doc, {u"acme/app"_qs}, QUrl());
    // Held by a pointer so that the sheet can be destroyed in the middle of the asking, while the
    // model lives on to be checked.
    auto sheet = std::make_unique<DraftIssuesSheet>(model, DraftIssuesSheet::Creation{});
    // What asking() returns ties the run to the sheet's lifetime. The task itself stays with the
    // test, so it can still be run to its end after the sheet is gone.
    QCoro::Task<> asking = model.askClaude(runner, sheet->asking());
    // The process ids appear once the fake has really started. Closing the sheet before that would
    // show nothing about stopping a running process.
    ASSERT_TRUE(turnUntil([&] { return !fake.pids().isEmpty(); }));
    const QStringList pids = fake.pids().split(u' ');
    // Two ids are reported: the fake itself and a process it started. Stopping the first alone
    // would leave the second behind, so both are checked after the close.
    ASSERT_EQ(pids.size(), 2);
    EXPECT_FALSE(isGoneNow(pids[0])) << "Claude is reading while the sheet is up";
    EXPECT_TRUE(model.working());

    sheet.reset();
    // The stopped asking still has to come to its own end: it clears the working state and leaves
    // both status and drafts empty. Without that the model would look busy for good.
    async::runToCompletion(std::move(asking));
    EXPECT_TRUE(isGone(pids[0]));
    EXPECT_TRUE(isGone(pids[1])) << "and so is everything it started";
    EXPECT_FALSE(model.working());
    EXPECT_EQ(model.status(), QString()) << "a stop says nothing";
    EXPECT_TRUE(model.drafts().isEmpty());
}

// Whatever the drafter fails with, the asking ends with a sentence and the drafts stay as they were.
TEST(DraftIssues, AFailureOfAnyTypeEndsTheAskingWithASentence)
{
    const HarnessDocument doc = document(u"summary: Cache"_qs, u"# Cache\n- [ ] Add a cache\n"_qs);
    for (const DraftFailure &c : draftFailures()) {
        // A fresh model for each failure, so that neither a sentence nor a draft of an earlier
        // case can carry over into the next.
        DraftIssuesModel model(indexWith(doc), doc, {u"acme/app"_qs}, QUrl());
        // One signal announces that the asking began, the other that it ended with its sentence in
        // place. Without the second a listening view would keep showing the model as busy; a third
        // would mean the end is announced in pieces.
        int changes = 0;
        QObject::connect(&model, &DraftIssuesModel::changed, [&changes] { ++changes; });
        async::runToCompletion(model.askClaude(failingDrafter(c.fail)));
        EXPECT_FALSE(model.working()) << c.name;
        EXPECT_EQ(model.status(), c.status) << c.name;
        EXPECT_TRUE(model.drafts().isEmpty()) << c.name;
        EXPECT_EQ(changes, 2) << "asking, then its end: " << c.name;
    }
}

// Where the new parent comes from: the reply's parent whenever it has one, else the document
// itself, but only when the document names no issue of its own.
TEST(DraftIssues, TheNewParentIsTheRepliesElseTheDocumentsUnlessTheDocumentHasAnIssue)
{
    const QString web = u"https://github.com/acme/harness/blob/main/plans/2025-05-01-cache.md"_qs;
    const QString note = u"\n\nFrom [Cache](%1)."_qs.arg(web);
    // The repository and the label are there to be ignored: the new parent takes title and body
    // from this item, but goes to the first offered repository, acme/app, and starts without
    // labels.
    const DraftReply::Item replyParent{u"Caching"_qs, u"All of it"_qs, u"acme/web"_qs, QStringList{u"x"_qs}};
    struct Case
    {
        const char *name;
        QString frontMatter;
        bool withReplyParent;
        std::optional<std::pair<QString, QString>> parent; // title and body; none: no new parent
    };
    // Without a reply parent the title comes from the document's heading and the body from its
    // summary; with no summary the body is the note alone, leading line breaks included. A parent
    // in the reply wins even where the document has an issue of its own, as the last case shows.
    const std::vector<Case> cases{
        {"no issue, no reply parent", u"summary: Cache pages"_qs, false, std::pair{u"Cache"_qs, u"Cache pages"_qs + note}},
        {"no issue, a reply parent", u"summary: Cache pages"_qs, true, std::pair{u"Caching"_qs, u"All of it"_qs + note}},
        {"no issue and no summary", u"kind: plan"_qs, false, std::pair{u"Cache"_qs, note}},
        {"an issue, no reply parent", u"summary: Cache\nissue: acme/app#4"_qs, false, std::nullopt},
        {"an issue, a reply parent", u"summary: Cache\nissue: acme/app#4"_qs, true, std::pair{u"Caching"_qs, u"All of it"_qs + note}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HarnessDocument doc = document(c.frontMatter, u"# Cache\n"_qs);
        DraftIssuesModel model(indexWith(doc), doc, {u"acme/app"_qs, u"acme/web"_qs}, QUrl(u"https://github.com"_qs));
        // An empty list of issues still makes a parent.
        model.applyReply(DraftReply{c.withReplyParent ? std::optional(replyParent) : std::nullopt, {}});
        EXPECT_TRUE(model.drafts().isEmpty());
        ASSERT_EQ(model.newParent().has_value(), c.parent.has_value());
        if (!c.parent)
            continue;
        EXPECT_EQ(model.newParent()->title, c.parent->first);
        EXPECT_EQ(model.newParent()->body, c.parent->second);
        EXPECT_EQ(model.newParent()->repo, u"acme/app"_qs) << "the parent goes to the first offered repository";
        EXPECT_TRUE(model.newParent()->labels.isEmpty()) << "a reply parent's labels are not used";
        EXPECT_TRUE(model.newParent()->include);
    }
}

// Claude is asked with the prompt alone, and a repository it names from past the fifteen the
// prompt lists is kept; a failed asking keeps the drafts added by hand meanwhile.
TEST(DraftIssues, ClaudeIsAskedWithThePromptAloneAndAFailureKeepsHandMadeDrafts)
{
    QStringList repos;
    for (int i = 0; i < 20; ++i)
        repos.append(u"acme/r%1"_qs.arg(i));
    const HarnessDocument doc = document(u"summary: Cache\nissue: acme/app#4"_qs, u"# Cache\n"_qs);
    DraftIssuesModel model(indexWith(doc), doc, repos, QUrl());
    std::optional<claude::RunRequest> asked;
    // askClaude also accepts a function from a request to a task with the reply text, which lets
    // the test keep the request it was given. A coroutine lambda reads its captures through its
    // closure object, so the closure it runs on has to stay alive until the task has ended.
    const auto replying = [&asked](claude::RunRequest request) -> QCoro::Task<QString> {
        asked = request;
        // Suspends once, so the reply arrives after the call has returned, as it would from a
        // process, and not within it.
        co_await async::sleepFor(std::chrono::milliseconds(1));
        co_return uR"({"issues": [{"title": "A", "body": "B", "repo": "acme/r17"}, {"title": "C", "body": "D", "repo": "acme/R3"}]})"_qs;
    };
    async::runToCompletion(model.askClaude(replying));
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->prompt, draftissues::buildDraftPrompt(doc, repos));
    EXPECT_TRUE(asked->files.isEmpty());
    EXPECT_EQ(asked->workspace, std::nullopt);
    EXPECT_TRUE(asked->allowedTools.isEmpty());
    EXPECT_EQ(asked->sessionId, std::nullopt);
    EXPECT_FALSE(asked->resume);
    ASSERT_EQ(model.drafts().size(), 2);
    // acme/r17 is offered although the prompt stops at r14, so it is kept: a reply is matched
    // against the whole list, not the part Claude was shown. acme/R3 misses acme/r3 by letter case
    // and falls back to the first, acme/r0.
    EXPECT_EQ(model.drafts()[0].repo, u"acme/r17"_qs);
    EXPECT_EQ(model.drafts()[1].repo, u"acme/r0"_qs);
    EXPECT_TRUE(model.drafts()[0].body.startsWith(u"B\n\nFrom [Cache]("_qs)) << model.drafts()[0].body.toStdString();
    EXPECT_FALSE(model.newParent().has_value());

    model.addDraft();
    // Three drafts by now, two from the reply and one added by hand. Comparing the whole list
    // shows that the failed asking changes neither their number nor their content.
    const QList<DraftIssue> before = model.drafts();
    async::runToCompletion(model.askClaude(failingDrafter(draftFailures().constLast().fail)));
    EXPECT_EQ(model.drafts(), before);
    EXPECT_EQ(model.status(), draftFailures().constLast().status);
    EXPECT_FALSE(model.working());
}

// Adds two lookups that query the simulated GitHub directly, not through the GitHubAPI that the
// drafts are made with, so what a test finds there does not depend on the code it checks.
class DraftIssuesSimTest : public SimTest
{
protected:
    //! The organisation's first repository, "owner/name".
    QString firstRepository()
    {
        // Qt's JSON lookups give empty objects and values for a missing step, so an error reply
        // comes out as an empty string instead of a crash. A caller that needs a repository should
        // check for that.
        return m_sim.graphql(u"query { organization(login: \"acme\") { repositories(first: 1) { nodes { nameWithOwner } } } }"_qs,
                             {}, m_token)
            .json().value(u"data"_qs).toObject().value(u"organization"_qs).toObject()
            .value(u"repositories"_qs).toObject().value(u"nodes"_qs).toArray().at(0).toObject()
            .value(u"nameWithOwner"_qs).toString();
    }

    QJsonObject node(const QString &id)
    {
        // Reads the issue as the simulator holds it, which shows whether a link under a parent
        // really exists and is not merely recorded in the model.
        return m_sim.graphql(u"query($id: ID!) { node(id: $id) { ... on Issue { title parent { id } subIssues(first: 20) "
                             "{ totalCount } } } }"_qs, {{u"id"_qs, id}}, m_token)
            .json().value(u"data"_qs).toObject().value(u"node"_qs).toObject();
    }
};

TEST_F(DraftIssuesSimTest, MakesTheDraftsUnderANewParentAndASecondRunReusesIt)
{
    const QString repo = firstRepository();
    ASSERT_FALSE(repo.isEmpty());
    const HarnessDocument doc = document(u"summary: Cache"_qs, u"# Cache\n"_qs);
    DraftIssuesModel model(indexWith(doc), doc, {repo}, QUrl());
    model.applyReply({DraftReply::Item{u"Parent"_qs, u"P"_qs, {}, {}},
                      {{u"One"_qs, u"1"_qs, repo, {}}, {u"Two"_qs, u"2"_qs, u"nobody/nothing"_qs, {}}}});
    // The second draft names a repository that is not offered: it went to the first one. Point it
    // somewhere that fails to see the failure said on its row.
    DraftIssue broken = model.drafts()[1];
    broken.repo = u"acme"_qs;
    model.setDraft(1, broken);
    const GitHubAPI api{m_token};
    async::runToCompletion(model.createDraftedIssues(api, {}, {}));
    // A draft that fails does not end the run: the parent and the first draft are made, and the
    // second keeps its own message. The parent is not counted, so the sentence says "Made 1".
    ASSERT_TRUE(model.madeParentId().has_value());
    ASSERT_TRUE(model.drafts()[0].made.has_value());
    EXPECT_EQ(model.drafts()[1].failed, u"acme isn't owner/name"_qs);
    EXPECT_EQ(model.status(), u"Made 1. They show in the issue history at the next refresh."_qs);

    // Mended and made again: under the same parent, no second parent; the first run's failure
    // stays beside the made mark.
    broken = model.drafts()[1];
    broken.repo = repo;
    model.setDraft(1, broken);
    const QString parent = *model.madeParentId();
    // The model remembers the parent's id and which drafts are made, so this run has just the
    // mended one left to do. Its sentence counts the drafts made so far, hence "Made 2". Two
    // sub-issues in the simulator mean that the first was not made again and that the second
    // landed under the same parent.
    async::runToCompletion(model.createDraftedIssues(api, {}, {}));
    EXPECT_EQ(model.madeParentId(), parent);
    EXPECT_TRUE(model.drafts()[1].made.has_value());
    EXPECT_EQ(model.drafts()[1].failed, u"acme isn't owner/name"_qs);
    EXPECT_EQ(node(parent).value(u"subIssues"_qs).toObject().value(u"totalCount"_qs).toInt(), 2);
    EXPECT_EQ(model.status(), u"Made 2. They show in the issue history at the next refresh."_qs);

    // No token: nothing happens.
    async::runToCompletion(model.createDraftedIssues(std::nullopt, {}, {}));
    EXPECT_FALSE(model.creating());
}

TEST_F(DraftIssuesSimTest, AParentThatCannotBeFoundOrIsAPullRequestIsSaid)
{
    const QJsonObject repo = m_sim.graphql(u"query { organization(login: \"acme\") { repositories(first: 1) { nodes { nameWithOwner "
                                           "pullRequests(first: 1) { nodes { number } } } } } }"_qs, {}, m_token)
                                 .json().value(u"data"_qs).toObject().value(u"organization"_qs).toObject()
                                 .value(u"repositories"_qs).toObject().value(u"nodes"_qs).toArray().at(0).toObject();
    const QString name = repo.value(u"nameWithOwner"_qs).toString();
    // GitHub numbers issues and pull requests of a repository in one series, so a reference such
    // as owner/name#12 can turn out to be a pull request, which cannot serve as the parent.
    const qint64 pull = repo.value(u"pullRequests"_qs).toObject().value(u"nodes"_qs).toArray().at(0).toObject()
                            .value(u"number"_qs).toInteger();
    struct Case
    {
        qint64 number;
        QString said;
    };
    // One number the repository does not have and one that belongs to a pull request. Either way
    // the draft is made all the same, just without a parent, and the reason follows the count in
    // the status.
    const std::vector<Case> cases{{999999, u"Couldn't find %1#999999, so they aren't under it."_qs.arg(name)},
                                  {pull, u"%1#%2 is a pull request, so they aren't under it."_qs.arg(name).arg(pull)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        const HarnessDocument doc = document(u"summary: Cache\nissue: %1#%2"_qs.arg(name).arg(c.number), u"# Cache\n"_qs);
        DraftIssuesModel model(indexWith(doc), doc, {name}, QUrl());
        model.applyReply({std::nullopt, {{u"One"_qs, u"1"_qs, name, {}}}});
        async::runToCompletion(model.createDraftedIssues(GitHubAPI{m_token}, {}, {}));
        EXPECT_TRUE(model.drafts()[0].made.has_value());
        EXPECT_EQ(model.status(), u"Made 1. They show in the issue history at the next refresh. "_qs + c.said);
    }
}

// The issues go on the board one by one; an add GitHub refuses is said on its row, the issue still
// made, and counted in the closing sentence.
// The link under the parent is refused once: the issue exists, so it is kept as made with the
// failed link said on its row, and a second Create makes nothing again.
TEST_F(DraftIssuesSimTest, AnIssueWhoseLinkToItsParentFailsStaysMadeAndIsNotMadeTwice)
{
    const QString repo = firstRepository();
    ASSERT_FALSE(repo.isEmpty());
    const HarnessDocument doc = document(u"summary: Cache"_qs, u"# Cache\n"_qs);
    DraftIssuesModel model(indexWith(doc), doc, {repo}, QUrl());
    model.applyReply({DraftReply::Item{u"Parent"_qs, u"P"_qs, {}, {}}, {{u"One"_qs, u"1"_qs, repo, {}}}});
    // The count of 1 limits the refusal to one addSubIssue. The parent and the draft are both
    // created and just the link between them fails, which is the state in which a careless second
    // run would make a duplicate.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{u"refuse"_qs, u"addSubIssue"_qs}, {u"match"_qs, u"addSubIssue"_qs}, {u"count"_qs, 1}}));
    const GitHubAPI api{m_token};
    // The log already holds earlier requests, such as the lookup of the repository, so counting
    // starts at its present length.
    const qsizetype before = m_sim.requestLog().size();
    async::runToCompletion(model.createDraftedIssues(api, {}, {}));
    ASSERT_TRUE(model.drafts()[0].made.has_value()) << "it exists on GitHub";
    ASSERT_TRUE(model.drafts()[0].failed.has_value());
    EXPECT_TRUE(model.drafts()[0].failed->startsWith(u"Not under the parent: "_qs)) << model.drafts()[0].failed->toStdString();
    const QUrl made = *model.drafts()[0].made;

    // Counts the requests logged from the given position on whose JSON text contains createIssue.
    // The link request, addSubIssue, does not match, so the number is that of the issues asked
    // for.
    const auto createsFrom = [this](qsizetype from) {
        qsizetype creates = 0;
        const QList<QJsonObject> log = m_sim.requestLog();
        for (qsizetype i = from; i < log.size(); ++i)
            if (QJsonDocument(log[i]).toJson().contains("createIssue"))
                ++creates;
        return creates;
    };
    // Taken between the two runs, so the later count covers the second one alone.
    const qsizetype logged = m_sim.requestLog().size();
    ASSERT_EQ(createsFrom(before), 2) << "the parent and the one draft";
    async::runToCompletion(model.createDraftedIssues(api, {}, {}));
    // This draft carries both a made link and a failure. The link decides whether it is skipped; a
    // run that retried whatever has a failure would create the issue again.
    EXPECT_EQ(createsFrom(logged), 0) << "nothing is made twice";
    EXPECT_EQ(model.drafts()[0].made, made);
}

TEST_F(DraftIssuesSimTest, ABoardAddThatFailsIsSaidOnItsRow)
{
    const QJsonObject data = m_sim.graphql(u"query { organization(login: \"acme\") { projectsV2(first: 1) { nodes { id } } "
                                           "repositories(first: 1) { nodes { nameWithOwner } } } }"_qs, {}, m_token)
                                 .json().value(u"data"_qs).toObject().value(u"organization"_qs).toObject();
    const QString board = data[u"projectsV2"_qs][u"nodes"_qs][0][u"id"_qs].toString();
    const QString repo = data[u"repositories"_qs][u"nodes"_qs][0][u"nameWithOwner"_qs].toString();
    ASSERT_FALSE(board.isEmpty());
    const HarnessDocument doc = document(u"summary: Cache"_qs, u"# Cache\n"_qs);
    DraftIssuesModel model(indexWith(doc), doc, {repo}, QUrl());
    model.applyReply({std::nullopt, {{u"One"_qs, u"1"_qs, repo, {}}, {u"Two"_qs, u"2"_qs, repo, {}}}});
    // Collects the ids of the issues whose board add went through.
    QStringList added;
    DraftIssuesSheet::Creation creation;
    creation.api = [this] { return std::optional(GitHubAPI{m_token}); };
    // The returned task works with the captured board id and the test's list, so both have to last
    // until the creation has finished; the wait further down sees to that.
    creation.boardAdd = [board, &added](GitHubAPI api, QString issueId) -> QCoro::Task<> {
        auto adding = boardwrites::addToBoard(std::move(api), board, issueId);
        co_await std::move(adding);
        // Reached only when the add did not throw. A refused one leaves the coroutine at the
        // co_await and never enters the list, which is why one id is expected for two drafts.
        added.append(issueId);
    };
    // The first add is refused; the second goes through.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{u"refuse"_qs, u"addProjectV2ItemById"_qs}, {u"match"_qs, u"addProjectV2ItemById"_qs}, {u"count"_qs, 1}}));
    DraftIssuesSheet sheet(model, creation);
    sheet.show();
    // Asked first; anything but "Create Issues" closes the question and changes nothing.
    for (const bool create : {false, true}) {
        // The first round declines and the second agrees. After declining, the sheet must be
        // usable again and ask a new question at the next click, with nothing made in between.
        sheet.createButton()->click();
        QMessageBox *question = sheet.confirmation();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->text(), u"Create these issues on GitHub?"_qs);
        // A creation with a boardAdd makes the sheet announce the board. The sheet in
        // TheSheetEditsAndMakesTheDrafts has none, and its question leaves the board out.
        EXPECT_EQ(question->informativeText(), model.confirmationMessage(true)) << "the board is named";
        // The answer is picked by its text. With create true it is the button reading "Create
        // Issues"; with false the comparison turns round and finds the one that reads something
        // else.
        QAbstractButton *answer = nullptr;
        for (QAbstractButton *button : question->buttons())
            if ((button->text() == u"Create Issues"_qs) == create)
                answer = button;
        ASSERT_TRUE(answer);
        answer->click();
        // The question does not block, so the test can click it and read on. Creation must have
        // begun by the time the click returns, before the event loop has turned again.
        EXPECT_EQ(model.creating(), create);
        EXPECT_FALSE(question->isVisible());
    }
    // Waiting turns the event loop, which the requests need to make progress. It ends when
    // creation has stopped and a closing sentence is there, and gives up after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&model] { return !model.creating() && !model.status().isEmpty(); }, 20000));
    ASSERT_TRUE(model.drafts()[0].made && model.drafts()[1].made);
    // The adds follow the order of the drafts, so the single refusal meets the first. The failure
    // has a field of its own and takes nothing from the made mark: both issues exist on GitHub.
    EXPECT_EQ(model.drafts()[0].boardFailed, u"Resource not accessible by integration"_qs);
    EXPECT_EQ(model.drafts()[1].boardFailed, std::nullopt);
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(model.status(), u"Made 2. They show in the issue history at the next refresh. One didn't go on the board."_qs);
    // Each made row carries its green check, a link to the issue made, also on a row the sheet
    // has disabled; the failed board add is said in red under its row.
    QStringList marks;
    // isVisibleTo tells whether the mark would show along with the sheet, so the check does not
    // depend on the window being exposed, which this test does not wait for.
    for (const QToolButton *mark : sheet.findChildren<QToolButton *>(u"draftMade"_qs))
        if (mark->isVisibleTo(&sheet)) {
            // In Qt a child of a disabled widget is disabled too. The mark can stay clickable only
            // if a made row has its fields disabled one by one and not the row as a whole.
            EXPECT_TRUE(mark->isEnabled());
            EXPECT_EQ(inkOf(mark->icon()), chart::green()) << "the application's shared green";
            marks.append(mark->toolTip());
        }
    // The parent's row and the two drafts'.
    ASSERT_EQ(marks.size(), 3) << marks.join(u" | "_qs).toStdString();
    EXPECT_TRUE(marks.contains(model.drafts()[0].made->toString()));
    EXPECT_TRUE(marks.contains(model.drafts()[1].made->toString()));
    QStringList outcomes;
    for (const QLabel *label : sheet.findChildren<QLabel *>())
        if (label->isVisibleTo(&sheet) && label->text().startsWith(u"Not on the board: "_qs))
            outcomes.append(label->text());
    // Exactly one such line in the sheet: the draft whose add went through shows none, and neither
    // does the parent.
    EXPECT_EQ(outcomes, QStringList{u"Not on the board: Resource not accessible by integration"_qs});
}

// The sheet as a user drives it: the drafts shown, an edit typed into a row, the count on the
// button, making them, and the rows that were made turning read-only.
TEST_F(DraftIssuesSimTest, TheSheetEditsAndMakesTheDrafts)
{
    const QString repo = firstRepository();
    const HarnessDocument doc = document(u"summary: Cache"_qs, u"# Cache\n"_qs);
    DraftIssuesModel model(indexWith(doc), doc, {repo}, QUrl());
    DraftIssuesSheet::Creation creation;
    creation.api = [this] { return std::optional(GitHubAPI{m_token}); };
    DraftIssuesSheet sheet(model, creation);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.headerText(), u"0 of 0 issues"_qs);
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    EXPECT_EQ(sheet.closeButton()->text(), u"Cancel"_qs);

    model.applyReply({std::nullopt, {{u"One"_qs, u"1"_qs, repo, {}}, {u"Two"_qs, u"2"_qs, repo, {}}}});
    // The reply comes in while the sheet is open and has to reach it through the model. The number
    // is that of the included drafts; the new parent, which has a row as well, is not in it.
    EXPECT_EQ(sheet.createButton()->text(), u"Create 2 Issues"_qs);
    const QList<QLineEdit *> titles = sheet.findChildren<QLineEdit *>(u"draftTitle"_qs);
    ASSERT_EQ(titles.size(), 3); // the new parent and two drafts
    QLineEdit *second = titles.last();
    // Focus given this way does not select the text, as tabbing into the field would, so the typed
    // letters follow "Two" instead of replacing it.
    second->setFocus();
    QTest::keyClicks(second, u" edited"_qs);
    EXPECT_EQ(model.drafts()[1].title, u"Two edited"_qs);
    // Each key writes the draft to the model, which tells the sheet of the change. Rebuilding the
    // rows in answer would delete the field being typed into and lose the focus after the first
    // letter.
    EXPECT_TRUE(second->hasFocus()) << "an edit does not rebuild the rows";
    // The parent's row has no include box, so the first one belongs to draft "One". Clicking it
    // leaves the edited second draft as the one to make.
    sheet.findChildren<QCheckBox *>(u"draftInclude"_qs).first()->click();
    EXPECT_EQ(sheet.headerText(), u"1 of 2 issues"_qs);
    EXPECT_EQ(sheet.createButton()->text(), u"Create 1 Issues"_qs);

    // Asked first; anything but "Create Issues" closes the question and changes nothing.
    for (const bool create : {false, true}) {
        sheet.createButton()->click();
        QMessageBox *question = sheet.confirmation();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->text(), u"Create these issues on GitHub?"_qs);
        EXPECT_EQ(question->informativeText(), model.confirmationMessage(false));
        QAbstractButton *answer = nullptr;
        for (QAbstractButton *button : question->buttons())
            if ((button->text() == u"Create Issues"_qs) == create)
                answer = button;
        ASSERT_TRUE(answer);
        answer->click();
        EXPECT_EQ(model.creating(), create);
        EXPECT_FALSE(question->isVisible());
    }
    ASSERT_TRUE(QTest::qWaitFor([&model] { return !model.creating() && !model.status().isEmpty(); }, 20000));
    EXPECT_EQ(model.status(), u"Made 1. They show in the issue history at the next refresh."_qs);
    // The draft left out is passed over by the run and stays without a link, so the status counts
    // one.
    EXPECT_FALSE(model.drafts()[0].made.has_value());
    EXPECT_TRUE(model.drafts()[1].made.has_value());
    EXPECT_EQ(sheet.closeButton()->text(), u"Done"_qs);
    // The fields are looked up anew, as the rows may have been replaced since the titles were
    // read. The last one is the second draft's, the one just made.
    EXPECT_FALSE(sheet.findChildren<QLineEdit *>(u"draftTitle"_qs).last()->isEnabled()) << "a made row is read-only";
}

// A new finding as a user writes it: the stand-in Claude drafts it from an ask, it is committed
// to a new harness, and the same title again is refused rather than replacing it.
TEST_F(DraftIssuesSimTest, ANewFindingIsDraftedByClaudeAndCommitted)
{
    FakeClaude fake;
    claude::ClaudeRunner runner({.connectCommand = [] { return std::optional<QString>(); },
                                 .model = [] { return std::optional<QString>(); }});
    // Declared in order of dependence. C++ destroys locals in reverse, so the preferences, the
    // sign-in and the database outlive the stores that are built from them.
    Preferences preferences;
    AuthStore auth{preferences};
    auth.setToken(m_token);
    UserDatabase database{preferences};
    OrgConfigStore configs{database, preferences};
    // Registered before the store is handed to the harness creation, which is the first to work
    // with it.
    configs.addSlices(registerFeatureSlices);
    HarnessStore store(auth);
    harnesscreation::Request request;
    request.org = u"acme"_qs;
    // Eight hex digits of a fresh UUID, so that a repeated run does not ask for a repository name
    // already taken.
    request.name = u"h-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(8);
    // api() is dereferenced here, which needs the token set above. The last argument takes the
    // place of the waiting between steps: it returns at once, so the creation spends no real time
    // on delays.
    const HarnessConfig harness = async::runToCompletion(harnesscreation::create(
        *auth.api(), store, configs, request, {}, [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }));

    // Goes through the writing of one finding, from the ask to the commit, and returns whether it
    // was accepted along with the error text. Two calls send the same words, so the second meets
    // the document the first one left.
    const auto write = [&] {
        auto editor = std::make_unique<HarnessDocumentEditor>(store, u"acme"_qs, harness, HarnessKind::findings,
                                                              u"Write it."_qs, &runner);
        editor->show();
        EXPECT_FALSE(editor->commitButton()->isEnabled()) << "no title yet";
        QTest::keyClicks(editor->askField(), u"login times out"_qs);
        editor->draftButton()->click();
        // The title is empty until the reply has been read back into the editor, so its filling
        // marks the end of the drafting. The ask "login times out" comes back as the title "Login
        // times out".
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->titleField()->text().isEmpty(); }, 20000));
        EXPECT_EQ(editor->draft().title, u"Login times out"_qs);
        EXPECT_EQ(editor->draft().status, u"open"_qs);
        editor->commitButton()->click();
        // Waits for either outcome, acceptance or an error text. Waiting for acceptance alone
        // would hold the refused second call until the 20 seconds ran out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->result() == QDialog::Accepted || !editor->errorText().isEmpty(); }, 20000));
        return std::pair{editor->result() == QDialog::Accepted, editor->errorText()};
    };
    const auto [first, firstError] = write();
    EXPECT_TRUE(first) << firstError.toStdString();
    // The store reads the harness again before the checks, so they see the committed document and
    // not what the editor held.
    async::runToCompletion(store.refresh(u"acme"_qs, harness, true));
    const auto index = store.index(u"acme"_qs, harness);
    ASSERT_NE(index, nullptr);
    const QList<HarnessDocument> findings = index->documentsOfKind(HarnessKind::findings);
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings[0].title, u"Login times out"_qs);
    // The summary quotes the ask, which shows that the typed words went through the fake Claude
    // and into the committed file.
    EXPECT_EQ(findings[0].summary, u"The stand-in wrote this from: login times out."_qs);

    const auto [second, secondError] = write();
    EXPECT_FALSE(second);
    // The same ask gives the same title and with it the same path, which is taken. The sentence
    // has to name the path of the finding already there.
    EXPECT_EQ(secondError, harnessauthoring::clashSentence(findings[0].path));
}

} // namespace
