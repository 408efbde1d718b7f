#include "sessions/views/SessionPromptSettingsSection.h"

#include "platform/Preferences.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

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

    auto *name = section.entries().first()->findChild<QLineEdit *>(QStringLiteral("promptName"));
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

    while (!section.snippets().isEmpty())
        section.remove(section.snippets().first().id);
    EXPECT_TRUE(PromptSnippet::load(preferences).isEmpty()) << "an emptied list stays empty";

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
    Q_EMIT section.editorPicker()->activated(1);
    EXPECT_EQ(preferences.value(codeeditor::preferenceKey).toString(), QStringLiteral("cursor"));
    EXPECT_EQ(section.editorCaption()->text(), QStringLiteral("Files of a session on a server open there through Cursor's SSH remote."));
    preferences.setValue(codeeditor::preferenceKey, QStringLiteral("zed"));
    EXPECT_EQ(section.editorCaption()->text(), QStringLiteral("Files of a session on a server open there through Zed's SSH remote."));
    preferences.setValue(codeeditor::preferenceKey, QStringLiteral("xcode"));
    EXPECT_EQ(section.editorPicker()->currentText(), QStringLiteral("Visual Studio Code"));
}
