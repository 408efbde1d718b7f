/*
 * Checks the settings section for saved prompts and the code editor by working its widgets and
 * reading the result back from Preferences. Each test hands its own Preferences to the section, so
 * the two share one store: an edit in a widget shows up in PromptSnippet::load, and an editor
 * preference changed from outside shows up in the widgets. Child widgets are found by object name,
 * so renaming one in the section breaks the lookups here. The last test measures field heights,
 * which need a shown window and processed layout events.
 */
#include "sessions/views/SessionPromptSettingsSection.h"

#include "platform/Preferences.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QStringList titles(const QList<PromptSnippet> &snippets)
{
    QStringList out;
    for (const PromptSnippet &snippet : snippets)
        out.append(snippet.title);
    return out;
}

} // namespace

TEST(SessionPromptSettingsSection, EditsAreStoredAtOnce)
{
    Preferences preferences;
    SessionPromptSettingsSection section(preferences, PromptSnippet::load(preferences));
    section.show();
    ASSERT_EQ(section.entries().size(), 5) << "the built-in five while nothing is stored";
    EXPECT_TRUE(preferences.bytesValue(PromptSnippet::preferenceKey).isEmpty()) << "showing writes nothing";

    QTest::mouseClick(section.entries().first()->findChild<QToolButton *>(QStringLiteral("removePrompt")), Qt::LeftButton);
    EXPECT_EQ(PromptSnippet::load(preferences).size(), 4);

    // Looked up again through entries(), since the entry that was first has just been removed.
    auto *name = section.entries().first()->findChild<QLineEdit *>(QStringLiteral("promptName"));
    // Selecting the old title makes the typed keys replace it instead of being added to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral(" Ship it "));
    EXPECT_EQ(PromptSnippet::load(preferences).first().title, QStringLiteral(" Ship it ")) << "stored as typed";
    auto *text = section.entries().first()->findChild<QPlainTextEdit *>(QStringLiteral("promptText"));
    text->setPlainText(QStringLiteral("Push {{branch}}"));
    EXPECT_EQ(PromptSnippet::load(preferences).first().prompt, QStringLiteral("Push {{branch}}"));

    section.findChild<QPushButton *>(QStringLiteral("addPrompt"))->click();
    section.findChild<QPushButton *>(QStringLiteral("addPrompt"))->click();
    const QList<PromptSnippet> added = PromptSnippet::load(preferences);
    ASSERT_EQ(added.size(), 6);
    EXPECT_EQ(added[4].title, QStringLiteral("New prompt"));
    EXPECT_EQ(added[5].title, QStringLiteral("New prompt"));
    EXPECT_NE(added[4].id, added[5].id);
    section.remove(added[4].id);
    EXPECT_EQ(PromptSnippet::load(preferences).size(), 5);

    // The list is read again on every turn because remove() changes it; the loop ends only if the
    // calls really take entries away.
    while (!section.snippets().isEmpty())
        section.remove(section.snippets().first().id);
    EXPECT_TRUE(PromptSnippet::load(preferences).isEmpty()) << "an emptied list stays empty";

    // An empty stored list and no stored value differ: the first loads as no prompts, the second
    // gives the built-in five. Restoring writes the defaults out, so a value is stored afterwards.
    section.findChild<QPushButton *>(QStringLiteral("restoreDefaults"))->click();
    EXPECT_EQ(titles(PromptSnippet::load(preferences)), titles(PromptSnippet::defaults()));
    EXPECT_FALSE(preferences.bytesValue(PromptSnippet::preferenceKey).isEmpty());
}

TEST(SessionPromptSettingsSection, TheEditorPickerAndItsCaption)
{
    Preferences preferences;
    SessionPromptSettingsSection section(preferences, {});
    EXPECT_EQ(section.editorPicker()->currentText(), QStringLiteral("Visual Studio Code"));
    QStringList offered;
    for (int i = 0; i < section.editorPicker()->count(); ++i)
        offered.append(section.editorPicker()->itemText(i));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Visual Studio Code"), QStringLiteral("Cursor"), QStringLiteral("Zed")}))
        << "Xcode has no Linux build";
    section.editorPicker()->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which QComboBox keeps for a choice made by
    // the user, so the test emits it to stand for that choice.
    Q_EMIT section.editorPicker()->activated(1);
    EXPECT_EQ(preferences.value(codeeditor::preferenceKey).toString(), QStringLiteral("cursor"));
    EXPECT_EQ(section.editorCaption()->text(), QStringLiteral("Files of a session on a server open there through Cursor's SSH remote."));
    preferences.setValue(codeeditor::preferenceKey, QStringLiteral("zed"));
    EXPECT_EQ(section.editorCaption()->text(), QStringLiteral("Files of a session on a server open there through Zed's SSH remote."));
    // A stored editor that the picker does not offer is shown as its first entry; here xcode gives
    // Visual Studio Code.
    preferences.setValue(codeeditor::preferenceKey, QStringLiteral("xcode"));
    EXPECT_EQ(section.editorPicker()->currentText(), QStringLiteral("Visual Studio Code"));
}

TEST(SessionPromptSettingsSection, APromptsFieldGrowsWithItsWrappedLinesUpToFour)
{
    // The fields are made before the section has a width, as the settings window makes them.
    Preferences preferences;
    // 138 characters with no line break, so a second shown line can only come from wrapping.
    const QString paragraph = QStringLiteral("Run the tests for what you have changed and fix anything that fails. ").repeated(2);
    SessionPromptSettingsSection section(preferences, {{QUuid::createUuid(), QStringLiteral("Tests"), paragraph},
                                                       {QUuid::createUuid(), QStringLiteral("Short"), QStringLiteral("Commit")},
                                                       {QUuid::createUuid(), QStringLiteral("Long"),
                                                        QStringLiteral("a\nb\nc\nd\ne\nf\ng")}});
    section.resize(440, 700);
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    QList<QPlainTextEdit *> fields;
    for (QWidget *entry : section.entries())
        fields.append(entry->findChild<QPlainTextEdit *>(QStringLiteral("promptText")));
    ASSERT_EQ(fields.size(), 3);
    const auto shownLines = [](const QPlainTextEdit *field) {
        // The margin and the frame both count twice, above and below the text. The division drops
        // what is left over: with a margin of 4, a frame of 1 and lines of 17 pixels, a field 78
        // high gives (78 - 10) / 17 = 4 lines.
        const int chrome = int(field->document()->documentMargin() * 2) + field->frameWidth() * 2;
        return (field->height() - chrome) / field->fontMetrics().lineSpacing();
    };

    // The exact count depends on the font, so it is measured once and used again below as the
    // expected value at the same width.
    const int wide = shownLines(fields[0]);
    EXPECT_GE(wide, 2) << "a paragraph wider than its field shows its wrapped lines";
    EXPECT_LE(wide, 3);
    EXPECT_EQ(shownLines(fields[1]), 1);
    EXPECT_EQ(shownLines(fields[2]), 4) << "beyond four lines the field scrolls";
    EXPECT_EQ(fields[2]->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // Narrower, the paragraph wraps to more lines, up to four; wider again, back.
    struct Case
    {
        int width;
        int lines;
    };
    for (const Case &step : {Case{260, 4}, Case{440, wide}}) {
        SCOPED_TRACE(step.width);
        section.resize(step.width, 700);
        // The resize reaches the fields through layout events; without this the heights read below
        // could be the old ones.
        QCoreApplication::processEvents();
        EXPECT_EQ(shownLines(fields[0]), step.lines);
        EXPECT_EQ(shownLines(fields[1]), 1);
        EXPECT_EQ(shownLines(fields[2]), 4);
    }

    // A field that shows all its lines has nothing to scroll: the wheel over it moves the page,
    // not its first line out of sight.
    for (const int width : {440, 300}) {
        SCOPED_TRACE(width);
        section.resize(width, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(fields[0]->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(fields[1]->verticalScrollBar()->maximum(), 0);
        EXPECT_GT(fields[2]->verticalScrollBar()->maximum(), 0) << "beyond four lines it still scrolls";
    }
}
