/*
 * Drives the tab renaming dialog through its own widgets and checks what it shows on opening, what
 * each way of closing it reports, and how pasted text is cleaned. Each dialog is built from two
 * strings: the title the tab has by itself, and the name given to it, null when it has none. The
 * answer comes back in two ways, as the text carried by titleChosen and as the dialog's result
 * code. An empty text in the signal means that the tab goes back to following its automatic title.
 */
#include "app/RenameTabDialog.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The label is looked up by its object name. When no label has that name the result is a null
// string, so the comparison in the test fails instead of the program crashing.
QString hintOf(const RenameTabDialog &dialog)
{
    const auto *hint = dialog.findChild<QLabel *>(QStringLiteral("tabNameHint"));
    return hint ? hint->text() : QString();
}

TEST(RenameTabDialog, StartsWithTheAutomaticTitleAndSaysWhatAnEmptyNameDoes)
{
    RenameTabDialog dialog(QStringLiteral("Overview"), QString());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename Tab"));
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("Overview"));
    EXPECT_EQ(dialog.nameField()->selectedText(), QStringLiteral("Overview")) << "typing replaces it";
    EXPECT_EQ(dialog.nameField()->placeholderText(), QStringLiteral("Overview"));
    const auto *form = dialog.findChild<QFormLayout *>();
    ASSERT_NE(form, nullptr);
    const auto *label = qobject_cast<QLabel *>(form->labelForField(dialog.nameField()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Title"));
    EXPECT_EQ(hintOf(dialog), QStringLiteral("Leave it empty to name the tab after what it shows."));
    // The dialog is not shown in this test, so nothing has placed its widgets yet. Activating the
    // layout gives them the geometry compared below.
    dialog.layout()->activate();
    const auto *hint = dialog.findChild<QLabel *>(QStringLiteral("tabNameHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_LT(hint->geometry().bottom(), dialog.nameField()->geometry().top()) << "the message above the field";
    EXPECT_EQ(dialog.renameButton()->text(), QStringLiteral("Rename"));
    EXPECT_EQ(dialog.automaticButton()->text(), QStringLiteral("Use Automatic Title"));
    EXPECT_TRUE(dialog.renameButton()->isDefault());

    // A tab with a name of its own starts with that name.
    RenameTabDialog named(QStringLiteral("Overview"), QStringLiteral("Releases"));
    EXPECT_EQ(named.nameField()->text(), QStringLiteral("Releases"));
}

TEST(RenameTabDialog, EachWayOutReportsWhatTheTabIsCalledNext)
{
    const struct
    {
        const char *why;
        QString custom;
        QString typed; // set before leaving; a null text leaves the field as it started
        const char *button; // "rename", "automatic" or "cancel"
        // The texts the signal carried, in order. One empty string means "follow the automatic
        // title", while an empty list means that the signal was not sent at all.
        QStringList reported;
    } cases[] = {
        {"a new name", {}, QStringLiteral("  Releases "), "rename", {QStringLiteral("Releases")}},
        {"the automatic title as filled in still follows", {}, {}, "rename", {QString()}},
        {"an emptied field follows", QStringLiteral("Releases"), QStringLiteral(""), "rename", {QString()}},
        {"a blank field follows", QStringLiteral("Releases"), QStringLiteral("   "), "rename", {QString()}},
        {"the own name kept", QStringLiteral("Releases"), {}, "rename", {QStringLiteral("Releases")}},
        {"the automatic title typed over an own name is kept as a name", QStringLiteral("Releases"),
         QStringLiteral("Overview"), "rename", {QStringLiteral("Overview")}},
        {"automatic title whatever is typed", QStringLiteral("Releases"), QStringLiteral("Other"), "automatic",
         {QString()}},
        {"cancel reports nothing", QStringLiteral("Releases"), QStringLiteral("Other"), "cancel", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        RenameTabDialog dialog(QStringLiteral("Overview"), c.custom);
        QStringList reported;
        QObject::connect(&dialog, &RenameTabDialog::titleChosen, [&](const QString &title) { reported.append(title); });
        // isNull and not isEmpty: the emptied field case holds "", which is not null and has to
        // reach the field, while {} is null and leaves the field as the dialog filled it.
        if (!c.typed.isNull())
            dialog.nameField()->setText(c.typed);
        // qstrcmp compares the characters; == on two const char pointers would compare addresses.
        if (qstrcmp(c.button, "rename") == 0)
            QTest::mouseClick(dialog.renameButton(), Qt::LeftButton);
        else if (qstrcmp(c.button, "automatic") == 0)
            QTest::mouseClick(dialog.automaticButton(), Qt::LeftButton);
        else
            dialog.reject();
        EXPECT_EQ(reported, c.reported);
        // Going back to the automatic title is an accepted choice like renaming, so only cancel
        // ends as Rejected.
        EXPECT_EQ(dialog.result(), qstrcmp(c.button, "cancel") == 0 ? QDialog::Rejected : QDialog::Accepted);
    }
}

TEST(RenameTabDialog, APastedNameOfSeveralLinesBecomesOneLineWithItsSpaces)
{
    RenameTabDialog dialog(QStringLiteral("Overview"), QString());
    dialog.show();
    QLineEdit *field = dialog.nameField();
    // The field starts with "Overview" in it, so it is emptied to make the paste the whole text.
    field->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("Release  notes\n\nfor  May"));
    field->paste();
    // A run of line breaks turns into one space, while spaces within a line stay as they are: the
    // two breaks after "notes" give one space, and the double spaces after "Release" and "for" are
    // kept.
    EXPECT_EQ(field->text(), QStringLiteral("Release  notes for  May"));
    EXPECT_EQ(field->cursorPosition(), field->text().size()) << "typing goes on at the end";
    QTest::keyClicks(field, QStringLiteral(" x"));
    EXPECT_EQ(field->text(), QStringLiteral("Release  notes for  May x"));

    QStringList reported;
    QObject::connect(&dialog, &RenameTabDialog::titleChosen, [&](const QString &title) { reported.append(title); });
    // The key goes to the field and not to the button, so this also covers the way from Return to
    // the default button.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(reported, QStringList{QStringLiteral("Release  notes for  May x")}) << "Return renames";
}

} // namespace
