/*
 * Copies text through the clipboard helper and reads it back through Qt's own clipboard, which
 * needs a running QGuiApplication.
 */
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

TEST(Clipboard, CopiedTextReadsBackUnchanged)
{
    for (const QString &text : {QStringLiteral("ABCD-1234"), QStringLiteral("naïve ✓ 日本\nsecond line\t tab"),
                                QStringLiteral("  spaces kept  ")}) {
        clipboard::copyText(text);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    }
}

// Stale HTML left beside the new text could be what a rich text editor pastes, so a copy must
// replace all the formats.
TEST(Clipboard, CopyReplacesRicherContent)
{
    auto *rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>old</b>"));
    rich->setText(QStringLiteral("old"));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(rich);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasHtml());

    clipboard::copyText(QStringLiteral("new"));

    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->hasHtml());
    EXPECT_EQ(now->text(), QStringLiteral("new"));
}

} // namespace
