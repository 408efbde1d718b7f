/*
 * Builds MarkdownText views from Markdown source and examines the widgets that result: label
 * texts, fonts, margins, visibility and the effect of clicks. Most tests start from show(), which
 * returns a shown view together with the addresses its link opener received. They then reach a
 * block by its index through blockWidget(), or a part of it by object name through findChild(), so
 * those indices and names must stay in step with the view. Many checks are made in both modes,
 * compact when no reading size is given and reading mode otherwise, and a late test counts how
 * often texts are laid out.
 */
#include "ui/MarkdownText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

namespace {

// What a reader sees in a label: its rich text reduced to plain text.
QString shownText(const QLabel *label)
{
    // Plain-text labels are returned as they are, because setHtml would take a literal <b> in a
    // code block for a tag and drop it.
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// Every visible label's text under `root`, in widget order.
QStringList visibleTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        // isVisibleTo leaves out folded or closed parts but does not depend on whether `root`
        // itself is on screen. Empty labels, such as the padding cells of a table, are skipped.
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts.append(shownText(label));
    }
    return texts;
}

// A block's widget may be the label itself or a container around it, so both are tried. Null gives
// null, which lets callers check only the result.
QLabel *labelIn(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return label;
    return w ? w->findChild<QLabel *>() : nullptr;
}

// Clicks the first link of `label`: what QLabel reports when its anchor is clicked.
void activateFirstLink(QLabel *label)
{
    const QString html = label->text();
    // Six is the length of the searched text. Without a link indexOf gives -1, so start becomes 5
    // and the assertion below fails; a match at position 0 gives 6 and passes. The assertion
    // leaves only this helper, and the calling test runs on.
    const qsizetype start = html.indexOf(QLatin1StringView("href=\"")) + 6;
    ASSERT_GE(start, 6) << html.toStdString();
    // The label holds HTML, so an ampersand in the address is written as an entity and has to be
    // turned back to match what a real click reports.
    const QString href = html.mid(start, html.indexOf(u'"', start) - start).replace(u"&amp;"_qs, u"&"_qs);
    Q_EMIT label->linkActivated(href);
}

// A view and the addresses it asked to open, in order. The opener keeps a pointer to this object,
// so it must stay where it was created.
struct Shown
{
    std::unique_ptr<MarkdownText> view;
    QList<QUrl> opened;
};

// No `reading` value means compact mode. No `collapsed` value means that there is no fold set at
// all, which differs from an empty set: with the empty set, level-2 headings in reading mode
// become fold buttons with nothing folded yet.
std::unique_ptr<Shown> show(const QString &source, std::optional<double> reading = std::nullopt,
    std::optional<QSet<int>> collapsed = std::nullopt)
{
    auto shown = std::make_unique<Shown>();
    shown->view = std::make_unique<MarkdownText>();
    // The lambda captures the raw address of the Shown object. Returning the unique_ptr moves only
    // the pointer, so that address stays valid.
    shown->view->setLinkOpener([s = shown.get()](const QUrl &url) { s->opened.append(url); });
    shown->view->setReflows(true);
    shown->view->setReading(reading);
    shown->view->setCollapsed(collapsed);
    shown->view->setSource(source);
    shown->view->resize(600, 400);
    shown->view->show();
    return shown;
}

TEST(MarkdownTextView, ShowsEveryBlockKindsText)
{
    auto s = show(
        u"# Title\n\nSome **bold** text\n- item\n3. third\n| a | b |\n|---|---|\n| 1 | 2 |\n```\ncode <b>\n```"_qs);
    const QStringList texts = visibleTexts(s->view.get());
    // List markers are expected as labels of their own, apart from the item's text, and "3." shows
    // that the number written in the source is kept. The code line must keep its literal <b>.
    for (const QString &expected : { u"Title"_qs, u"Some bold text"_qs, u"•"_qs, u"item"_qs, u"3."_qs,
             u"third"_qs, u"a"_qs, u"b"_qs, u"1"_qs, u"2"_qs, u"code <b>"_qs })
        EXPECT_TRUE(texts.contains(expected))
            << expected.toStdString() << " not in " << texts.join(u'|').toStdString();
    // Bold text is drawn bold, not with its asterisks.
    EXPECT_TRUE(labelIn(s->view->blockWidget(1))->text().contains(QLatin1StringView("<b>bold</b>")));
}

TEST(MarkdownTextView, TableFillsShortRowsWithEmptyCells)
{
    // The second row has three cells and the first only two, so the header row has to be padded
    // with one. Cell names count row, then column, from zero: 0-2 is the header's third cell.
    auto s = show(u"| a | b |\n| 1 | 2 | 3 |"_qs);
    QWidget *table = s->view->blockWidget(0);
    ASSERT_NE(table, nullptr);
    auto *lastHeaderCell = table->findChild<QLabel *>(u"markdown-cell-0-2"_qs);
    ASSERT_NE(lastHeaderCell, nullptr);
    EXPECT_EQ(shownText(lastHeaderCell), QString());
    auto *third = table->findChild<QLabel *>(u"markdown-cell-1-2"_qs);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(shownText(third), u"3"_qs);
    // The body cell keeps the view's own weight, while the padded cell, though empty, is styled
    // like the rest of its header row.
    EXPECT_EQ(third->font().weight(), s->view->font().weight());
    EXPECT_EQ(lastHeaderCell->font().weight(), QFont::DemiBold);
}

TEST(MarkdownTextView, HttpsLinkOpensThroughTheOpener)
{
    auto s = show(u"See [the docs](https://example.com/docs) and <mailto:me@example.com>."_qs);
    QLabel *label = labelIn(s->view->blockWidget(0));
    ASSERT_NE(label, nullptr);
    // The mailto address becomes an anchor as well, but only the first link is activated below.
    EXPECT_EQ(label->text().count(QLatin1StringView("<a href")), 2);
    activateFirstLink(label);
    ASSERT_EQ(s->opened.size(), 1);
    EXPECT_EQ(s->opened.first(), QUrl(u"https://example.com/docs"_qs));
}

TEST(MarkdownTextView, UnsafeLinksAreShownAsPlainText)
{
    struct Case
    {
        const char *source;
        const char *shown;
    };
    // Script, file and relative addresses, written as Markdown links or as an HTML anchor. In each
    // case the words stay and the address goes.
    const Case cases[] = {
        { "[run me](javascript:alert(1))", "run me" },
        { "[secrets](file:///etc/passwd)", "secrets" },
        { "<a href=\"file:///etc/passwd\">tag link</a>", "tag link" },
        { "[relative](docs/readme.md)", "relative" },
    };
    for (const Case &c : cases) {
        // A new view for each case starts with an empty `opened` list, so one case cannot affect
        // the next.
        auto s = show(QString::fromUtf8(c.source));
        QLabel *label = labelIn(s->view->blockWidget(0));
        ASSERT_NE(label, nullptr) << c.source;
        EXPECT_FALSE(label->text().contains(QLatin1StringView("<a "))) << c.source;
        EXPECT_EQ(shownText(label), QString::fromUtf8(c.shown)) << c.source;
        // Even a forged activation of such an address opens nothing.
        Q_EMIT label->linkActivated(u"file:///etc/passwd"_qs);
        EXPECT_TRUE(s->opened.isEmpty()) << c.source;
    }
}

TEST(MarkdownTextView, FoldingToggleHidesTheSectionAndReportsTheSet)
{
    // 0 "# A", 1 para, 2 "## B", 3 para, 4 "### C", 5 para, 6 "# D", 7 para
    auto s = show(u"# A\nintro\n## B\nunder b\n### C\nunder c\n# D\nend"_qs, 14.0, QSet<int>());
    // Created after show(), so signals sent during setup are not counted and the single entry
    // expected below comes from the click.
    QSignalSpy changed(s->view.get(), &MarkdownText::collapsedChanged);

    // The number in the name is the block's index, not the heading's level. The widget is looked
    // up as a QWidget first because a heading may or may not be a button.
    auto *foldB = qobject_cast<QAbstractButton *>(s->view->findChild<QWidget *>(u"markdown-heading-2"_qs));
    ASSERT_NE(foldB, nullptr) << "a level-2 heading is a fold button when a fold set is given";
    EXPECT_EQ(foldB->toolTip(), u"Fold this section"_qs);
    // A level-3 heading stays plain text.
    EXPECT_EQ(
        qobject_cast<QAbstractButton *>(s->view->findChild<QWidget *>(u"markdown-heading-4"_qs)), nullptr);

    QTest::mouseClick(foldB, Qt::LeftButton);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().value<QSet<int>>(), QSet<int> { 2 });
    EXPECT_EQ(s->view->collapsed(), QSet<int> { 2 });
    EXPECT_TRUE(foldB->isVisible());
    EXPECT_EQ(foldB->toolTip(), u"Show this section"_qs);
    // The section of block 2 runs up to the next heading of its own or a higher level. "### C" at
    // 4 is therefore hidden with its paragraph, and "# D" at 6 ends the section.
    for (int hidden : { 3, 4, 5 })
        EXPECT_FALSE(s->view->blockWidget(hidden)->isVisible()) << hidden;
    for (int shown : { 0, 1, 2, 6, 7 })
        EXPECT_TRUE(s->view->blockWidget(shown)->isVisible()) << shown;

    QTest::mouseClick(foldB, Qt::LeftButton);
    EXPECT_EQ(s->view->collapsed(), QSet<int> {});
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(s->view->blockWidget(i)->isVisible()) << i;

    // A caller's set applies as given: folding the level-1 heading leaves the level-2 one.
    s->view->setCollapsed(QSet<int> { 0 });
    // Only block 1 goes: the section of a level-1 heading already ends at the "## B" that follows,
    // unlike a level-2 section, which takes its level-3 headings along.
    EXPECT_FALSE(s->view->blockWidget(1)->isVisible());
    EXPECT_TRUE(s->view->blockWidget(2)->isVisible());
    EXPECT_TRUE(s->view->blockWidget(3)->isVisible());
}

TEST(MarkdownTextView, NothingFoldsWithoutReadingModeOrFoldSet)
{
    const QString source = u"# A\nintro\n## B\nunder b"_qs;
    // Compact mode ignores the set: everything shows, headings carry no identity and no button.
    auto compact = show(source, std::nullopt, QSet<int> { 0, 2 });
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(compact->view->blockWidget(i)->isVisible()) << i;
    EXPECT_EQ(compact->view->findChild<QWidget *>(u"markdown-heading-0"_qs), nullptr);
    EXPECT_TRUE(compact->view->findChildren<QAbstractButton *>().isEmpty());

    // Reading mode without a set: headings are plain text with their identity.
    auto reading = show(source, 14.0);
    QWidget *heading = reading->view->findChild<QWidget *>(u"markdown-heading-0"_qs);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton *>(heading), nullptr);
    // No button exists to click here, so the fold is requested directly. Without a fold set it
    // must change nothing.
    reading->view->toggleFold(0);
    EXPECT_TRUE(reading->view->blockWidget(1)->isVisible());
}

TEST(MarkdownTextView, DetailsOpenAndCloseWithANestedView)
{
    auto s = show(
        u"<details><summary>More <b>info</b></summary>\n\n- inner [link](https://x.io)\n</details>"_qs);
    auto *header = s->view->findChild<QAbstractButton *>(u"markdown-details-header"_qs);
    ASSERT_NE(header, nullptr);
    // The summary's inline tags are rendered too, so the reader sees "More info" without them.
    EXPECT_EQ(shownText(header->findChild<QLabel *>(u"markdown-details-summary"_qs)), u"More info"_qs);
    // Closed at first: the body is not shown.
    EXPECT_FALSE(visibleTexts(s->view.get()).contains(u"inner link"_qs));

    QTest::mouseClick(header, Qt::LeftButton);
    // Looked up only after the click, so the test does not require the nested view to exist while
    // the group is closed.
    auto *content = s->view->findChild<MarkdownText *>(u"markdown-details-content"_qs);
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->isVisible());
    ASSERT_EQ(content->blocks().size(), 1);
    // The nested block keeps its inline source as written; the link is resolved only when the
    // label is made.
    EXPECT_EQ(content->blocks().first(), MarkdownBlock::bullet(u"inner [link](https://x.io)"_qs));
    EXPECT_TRUE(visibleTexts(s->view.get()).contains(u"inner link"_qs));
    // The nested view's links go through the same opener.
    activateFirstLink(content->blockWidget(0)->findChildren<QLabel *>().last());
    ASSERT_EQ(s->opened.size(), 1);
    EXPECT_EQ(s->opened.first(), QUrl(u"https://x.io"_qs));

    // `content` is used again after this click, so closing has to hide the nested view and not
    // delete it.
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_FALSE(content->isVisible());
}

TEST(MarkdownTextView, ReadingModeSpacingAndMarkers)
{
    // With a base size s of 10 the margins are easy to read as shares of it: 5 is 0.5 s, 7 is 0.7
    // s and 4 is 0.4 s. The first block gets no space above. The six spaces before "- deep" make
    // indent 3.
    auto s = show(u"# H\npara\n- a\n- b\n      - deep\n- [x] done\n- [ ] open"_qs, 10.0);
    EXPECT_EQ(s->view->blockWidget(0)->contentsMargins().top(), 0);
    EXPECT_EQ(s->view->blockWidget(1)->contentsMargins().top(), 5); // paragraph after heading
    EXPECT_EQ(s->view->blockWidget(2)->contentsMargins().top(), 7); // first item after a paragraph
    EXPECT_EQ(s->view->blockWidget(3)->contentsMargins().top(), 4); // item after item
    // Indent 3 uses the indent-2 marker and a leading inset of 4.5 s.
    QWidget *deep = s->view->blockWidget(4);
    EXPECT_EQ(deep->contentsMargins().left(), 45);
    EXPECT_EQ(deep->findChild<QLabel *>(u"markdown-marker"_qs)->text(), u"▪"_qs);
    // Task items name an icon in the marker's "symbol" property, where bullets use the marker's
    // text.
    EXPECT_EQ(
        s->view->blockWidget(5)->findChild<QLabel *>(u"markdown-marker"_qs)->property("symbol").toString(),
        u"checkmark.square.fill"_qs);
    EXPECT_EQ(
        s->view->blockWidget(6)->findChild<QLabel *>(u"markdown-marker"_qs)->property("symbol").toString(),
        u"square"_qs);
}

// Whether every digit takes the same advance in `font`.
bool digitsOfOneWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    // Zero is the reference, so the loop starts at one and stops at the first digit that differs.
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) != metrics.horizontalAdvance(QChar(u'0')))
            return false;
    return true;
}

TEST(MarkdownTextView, OrderedMarkersLineUpTheirNumbers)
{
    // A surrounding face whose own digits differ in width, so that the marker has to change it.
    QFont proportional;
    // Installed faces differ between machines, so the first one with uneven digits is searched for
    // instead of being named.
    for (const QString &family : QFontDatabase::families()) {
        QFont font(family);
        font.setPixelSize(13);
        if (!digitsOfOneWidth(font)) {
            proportional = font;
            break;
        }
    }
    // With a face of even digits the marker check below would pass by mere inheritance and prove
    // nothing.
    ASSERT_FALSE(digitsOfOneWidth(proportional)) << "the machine has a face with proportional digits";

    for (const std::optional<double> reading : {std::optional<double>(), std::optional<double>(10.0)}) {
        SCOPED_TRACE(reading ? "reading" : "compact");
        // show() takes no font, so this view is built by hand. It is never shown, since the checks
        // read only properties of the labels.
        MarkdownText view;
        view.setFont(proportional);
        view.setReflows(true);
        view.setReading(reading);
        view.setSource(u"9. nine\n10. ten"_qs);
        for (int index : {0, 1}) {
            const QLabel *marker = view.blockWidget(index)->findChild<QLabel *>(u"markdown-marker"_qs);
            ASSERT_NE(marker, nullptr) << index;
            EXPECT_EQ(marker->text(), index == 0 ? u"9."_qs : u"10."_qs);
            // Trailing alignment and digits of equal width together put the 9 of "9." right above
            // the 0 of "10.".
            EXPECT_TRUE(marker->alignment() & Qt::AlignTrailing) << index;
            EXPECT_EQ(marker->palette().color(QPalette::WindowText), theme::color(ThemeColor::TextSecondary));
            EXPECT_TRUE(digitsOfOneWidth(marker->font())) << index;
            if (reading) {
                EXPECT_GE(marker->minimumWidth(), 13) << "at least 1.3 s wide";
            }
        }
    }
}

TEST(MarkdownTextView, ReadingModeCodeScrollsSideways)
{
    // 400 letters without a place to break, far wider than the 600 pixels that show() gives the
    // view.
    const QString longLine(400, u'x');
    auto reading = show(u"```\n"_qs + longLine + u"\n```"_qs, 14.0);
    EXPECT_NE(reading->view->blockWidget(0)->findChild<QScrollArea *>(), nullptr);
    // A layout can push a window up to its minimum size, so this fails if the long line widens the
    // view instead of scrolling.
    EXPECT_LE(reading->view->width(), 600);
    auto compact = show(u"```\n"_qs + longLine + u"\n```"_qs);
    EXPECT_EQ(compact->view->blockWidget(0)->findChild<QScrollArea *>(), nullptr);
    EXPECT_TRUE(compact->view->blockWidget(0)->findChild<QLabel *>()->wordWrap());
}

TEST(MarkdownTextView, SourceChangeRebuildsTheBlocks)
{
    auto s = show(u"one"_qs);
    ASSERT_EQ(s->view->blocks().size(), 1);
    s->view->setSource(u"# two\n\nthree"_qs);
    ASSERT_EQ(s->view->blocks().size(), 2);
    // Two blocks have the indices 0 and 1; an index past the end answers null.
    EXPECT_EQ(s->view->blockWidget(2), nullptr);
    const QStringList texts = visibleTexts(s->view.get());
    EXPECT_FALSE(texts.contains(u"one"_qs));
    EXPECT_TRUE(texts.contains(u"two"_qs));
    EXPECT_TRUE(texts.contains(u"three"_qs));
}

TEST(MarkdownTextView, SampleDocumentLaysOut)
{
    QFile file(QStringLiteral(DOVRIN_MARKDOWN_SAMPLE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The empty fold set makes level-2 headings foldable while the whole document stays visible.
    auto s = show(QString::fromUtf8(file.readAll()), 14.0, QSet<int>());
    // QWidget answers -1 when its layout has no height that depends on width, so this also shows
    // that the view supports it.
    EXPECT_GT(s->view->heightForWidth(600), 0);
    EXPECT_FALSE(s->view->blocks().isEmpty());
    // The file link in the sample stays plain text.
    QLabel *intro = labelIn(s->view->blockWidget(1));
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->text().contains(QLatin1StringView("https://example.com/docs")));
    EXPECT_FALSE(intro->text().contains(QLatin1StringView("file:")));
}

} // namespace

namespace {

TEST(MarkdownTextView, CompactModeFollowsTheSurroundingFont)
{
    QWidget parent;
    auto *view = new MarkdownText(u"plain words"_qs, &parent);
    QFont large = parent.font();
    large.setPixelSize(31);
    // The font changes after the view was built, so the new size has to reach a label that already
    // exists.
    parent.setFont(large);
    QLabel *label = labelIn(view->blockWidget(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->font().pixelSize(), 31);

    // Reading mode sizes its text from the base size instead.
    view->setReading(10.0);
    // Fetched again instead of reusing `label`, so the check does not rely on the old label
    // outliving the change of mode.
    EXPECT_EQ(labelIn(view->blockWidget(0))->font().pixelSize(), 10);
}

} // namespace

namespace {

TEST(MarkdownTextView, LongUnbreakableTextDoesNotWidenTheView)
{
    const QString longWord(400, u'x');
    // The same word appears in a code block, a paragraph and a list item, as each could force its
    // own minimum width. A wrapping QLabel normally breaks only between words and would ask for
    // the full width of this one.
    auto compact = show(u"```\n"_qs + longWord + u"\n```\n\n"_qs + longWord + u"\n- "_qs + longWord);
    EXPECT_LT(compact->view->minimumSizeHint().width(), 100);
    EXPECT_GT(compact->view->heightForWidth(300), 0);
}

} // namespace

namespace {

// The labels of `view` whose text wraps: each is laid out again for each new width.
QList<QLabel *> wrappingLabels(const MarkdownText &view)
{
    QList<QLabel *> labels;
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label->wordWrap())
            labels.append(label);
    return labels;
}

TEST(MarkdownTextView, EachTextIsLaidOutOncePerWidth)
{
    auto shown = show(u"## A heading\n\nA paragraph long enough to wrap at a narrow width, with **strong** words "
                      "and `code` in it.\n\n- an item\n- another item that runs on for a while\n\n```\nexport --all\n```\n"_qs);
    MarkdownText &view = *shown->view;
    // Delivers pending layout requests first, so that they do not raise the count after it has
    // been read.
    QCoreApplication::sendPostedEvents();
    const QList<QLabel *> labels = wrappingLabels(view);
    // The heading, the paragraph, the two items and the code block make five.
    ASSERT_GE(labels.size(), 5);

    // Asked again at the width it has, as each layout pass and the parents' passes ask: nothing is
    // laid out again.
    const int first = view.layoutsMade();
    EXPECT_GT(first, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(view.heightForWidth(600), 0);
        // Invalidating drops the sizes the layout has stored, so activate() has to ask the labels
        // again. An unchanged count then means that the labels kept their answers.
        view.layout()->invalidate();
        view.layout()->activate();
    }
    EXPECT_EQ(view.layoutsMade(), first);

    // A new width lays each text out at most once more, however often it is asked.
    const int narrow = view.heightForWidth(180);
    EXPECT_EQ(view.heightForWidth(180), narrow);
    // Now a real layout pass runs at the width that was only asked about before; it must reuse
    // those answers. With five labels the count may rise by at most five in all.
    view.resize(180, narrow);
    view.layout()->activate();
    EXPECT_GT(view.layoutsMade(), first);
    EXPECT_LE(view.layoutsMade(), first + int(labels.size()));
    EXPECT_GT(narrow, view.heightForWidth(600)) << "the narrow width wraps";

    // The kept answers are the label's own, and follow a change of its text, font or margins.
    for (QLabel *label : labels)
        EXPECT_EQ(label->heightForWidth(180), label->QLabel::heightForWidth(180)) << label->text().toStdString();
    QLabel *paragraph = labelIn(view.blockWidget(1));
    ASSERT_NE(paragraph, nullptr);
    // Asking at 180 first makes the label keep an answer for that width, so a stale one would show
    // up after the text is changed.
    const int before = paragraph->heightForWidth(180);
    paragraph->setText(paragraph->text() + paragraph->text());
    EXPECT_GT(paragraph->heightForWidth(180), before);
    // The qualified call goes straight to QLabel's own calculation and gives a fresh height to
    // compare with.
    EXPECT_EQ(paragraph->heightForWidth(180), paragraph->QLabel::heightForWidth(180));
    QFont large = paragraph->font();
    large.setPixelSize(40);
    // Taken after the text change and before the larger font is set, so that only the font can
    // explain the growth.
    const int smaller = paragraph->heightForWidth(180);
    paragraph->setFont(large);
    EXPECT_GT(paragraph->heightForWidth(180), smaller);
    EXPECT_EQ(paragraph->heightForWidth(180), paragraph->QLabel::heightForWidth(180));
    const int unmargined = paragraph->heightForWidth(180);
    paragraph->setContentsMargins(0, 30, 0, 0);
    // The side margins stay at zero, so the text wraps as before and the height grows by exactly
    // the top margin of 30.
    EXPECT_EQ(paragraph->heightForWidth(180), unmargined + 30);
}

} // namespace
