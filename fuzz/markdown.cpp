// Markdown of issue and pull request bodies and comments: outside text, shown by the Markdown view.
#include "FuzzCheck.h"

#include "ui/MarkdownBlocks.h"
#include "ui/MarkdownInline.h"

namespace {

void checkInline(const QString &text)
{
    const QList<InlineRun> runs = markdown::parseInline(text);
    for (qsizetype i = 1; i < runs.size(); ++i) {
        const InlineRun &a = runs.at(i - 1);
        const InlineRun &b = runs.at(i);
        fuzz::check(a.strong != b.strong || a.emphasis != b.emphasis || a.strikethrough != b.strikethrough
                        || a.code != b.code || a.link != b.link,
                    "two neighbouring runs of one style", text.toUtf8());
    }
    // Markup and escapes only ever take characters away.
    fuzz::check(markdown::plainText(runs).size() <= text.size(), "inline text grew", text.toUtf8());
}

// As the view shows it: every block's inline text, and the body of each details block parsed again
// by the nested view it opens.
void checkBlocks(const QString &source, bool reflows)
{
    const QList<MarkdownBlock> blocks = markdown::parse(source, reflows);
    QSet<int> folded;
    const MarkdownBlock *previous = nullptr;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const MarkdownBlock &block = blocks.at(i);
        if (block.kind == MarkdownBlock::Kind::Heading)
            fuzz::check(block.level >= 1 && block.level <= 6, "a heading level out of range", source.toUtf8());
        if (block.isFoldingHeading())
            folded.insert(int(i));
        checkInline(block.text);
        checkInline(block.summary);
        for (const QStringList &row : block.rows) {
            for (const QString &cell : row)
                checkInline(cell);
        }
        if (block.kind == MarkdownBlock::Kind::Details) {
            // Each level of nesting must be smaller than the one around it, or opening it never ends.
            fuzz::check(block.body.size() < source.size(), "a details body as large as its source", source.toUtf8());
            checkBlocks(block.body, reflows);
        }
        markdown::topSpacing(block, previous, 13);
        previous = &block;
    }
    fuzz::check(markdown::visibleBlocks(blocks, {}).size() == blocks.size(), "blocks hidden with nothing folded",
                source.toUtf8());
    for (const auto &[index, block] : markdown::visibleBlocks(blocks, folded))
        fuzz::check(index >= 0 && index < blocks.size() && blocks.at(index) == block,
                    "a visible block that is not the parsed one", source.toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString source = QString::fromUtf8(fuzz::bytes(data, size));
    checkBlocks(source, true);
    checkBlocks(source, false);
    if (!source.contains(u'<'))
        fuzz::check(markdown::convertHTML(source) == source, "text without HTML changed by the conversion",
                    source.toUtf8());
    return 0;
}
