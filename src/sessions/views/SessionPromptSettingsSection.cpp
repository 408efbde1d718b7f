/*
 * Builds a settings page from two stores of state: the editor choice, which lives in Preferences,
 * and the prompt list, which lives in m_snippets and is written to Preferences through changed().
 * Picking an editor only writes the preference; the picker and caption are then redrawn when
 * Preferences reports that key. Typing in a row updates the matching snippet by id and saves,
 * leaving the widgets alone. Adding, removing and restoring change the list, save it and then make
 * the rows anew with rebuildEntries(). The prompt fields size themselves to their text, again
 * whenever it or their width changes.
 */
#include "sessions/views/SessionPromptSettingsSection.h"

#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "ui/SettingsForm.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace promptsettings {

QString editorCaption(CodeEditor editor)
{
    return QStringLiteral("Files of a session on a server open there through ") + codeeditor::title(editor)
           + QStringLiteral("'s SSH remote.");
}

} // namespace promptsettings

namespace {

// The editors the picker offers, in its order. Xcode has no Linux build, so it is not among them.
const QList<CodeEditor> pickerEditors{CodeEditor::vscode, CodeEditor::cursor, CodeEditor::zed};

// A prompt's text field: one line to four as its text grows or wraps at the field's width,
// scrolling beyond.
void fitToLines(QPlainTextEdit *field)
{
    constexpr int most = 4;
    QAbstractTextDocumentLayout *layout = field->document()->documentLayout();
    // Counts the lines of the whole document, not only the ones shown, because the scroll bar
    // policy below depends on whether there are more than four.
    int lines = 0;
    // The height the first lines take as laid out: a line is a fraction of a point taller than
    // the font's line spacing, and a field sized by the spacing could scroll its text by a line.
    qreal shown = 0;
    for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next()) {
        // Lays out a block not laid out at the current width yet, so its wrapped lines count.
        const QRectF bounds = layout->blockBoundingRect(block);
        const QTextLayout *laid = block.layout();
        const int count = std::max(1, laid ? laid->lineCount() : 1);
        // Adds up the height of at most four lines, cutting inside a block if need be. With blocks
        // of three and two lines, the first adds its full height; the second has one line left to
        // take, so it adds the bottom edge of its first line. The count ends at five and the field
        // scrolls.
        if (lines < most) {
            const int taken = std::min(count, most - lines);
            if (taken == count || !laid)
                shown += bounds.height();
            else
                shown += laid->lineAt(taken - 1).y() + laid->lineAt(taken - 1).height();
        }
        lines += count;
    }
    field->setVerticalScrollBarPolicy(lines > most ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The text edit counts a line as shown when it ends a point clear of the bottom margin.
    const int margins = int(field->document()->documentMargin() * 2) + field->frameWidth() * 2 + 1;
    // An empty or very short text still gets the height of one line of the font. The height is
    // rounded up so that a fraction of a point is not lost and the last line cut.
    field->setFixedHeight(int(std::ceil(std::max(shown, qreal(field->fontMetrics().lineSpacing())))) + margins);
}

// The prompt's field, fitted again once a new width has laid its text out anew.
class PromptField final : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // Only a new width can change how the text wraps. fitToLines() sets the field's height,
        // which resizes it again, so fitting on height changes too would make it call itself.
        if (event->size().width() != event->oldSize().width())
            fitToLines(this);
    }
};

} // namespace

SessionPromptSettingsSection::SessionPromptSettingsSection(Preferences &preferences, QList<PromptSnippet> snippets,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_snippets(std::move(snippets))
{
    setObjectName(QStringLiteral("sessionPromptSettings"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(theme::spacing::large, theme::spacing::large, theme::spacing::large, theme::spacing::large);
    page->setSpacing(theme::spacing::standard);
    const settingsform::Section prompts = settingsform::section(QStringLiteral("Prompts"), page);

    m_editor = new QComboBox;
    m_editor->setObjectName(QStringLiteral("openFilesIn"));
    for (const CodeEditor editor : pickerEditors)
        m_editor->addItem(codeeditor::title(editor), codeeditor::rawValue(editor));
    prompts.form->addRow(QStringLiteral("Open files in"), m_editor);
    m_caption = settingsform::note(QString());
    m_caption->setObjectName(QStringLiteral("editorCaption"));
    prompts.form->addRow(m_caption);
    // Reads the choice back from the preferences rather than from the picker, so both widgets show
    // what is stored. It captures only this, so the copy kept by the connection below stays usable
    // after the constructor returns.
    const auto showEditor = [this] {
        const CodeEditor editor = codeeditor::chosen(m_preferences);
        // An editor that pickerEditors lacks gives -1, which leaves the picker with nothing
        // selected while the caption still names that editor.
        m_editor->setCurrentIndex(int(pickerEditors.indexOf(editor)));
        m_caption->setText(promptsettings::editorCaption(editor));
    };
    showEditor();
    // The activated signal comes from a user's pick and not from setCurrentIndex(), so
    // showEditor() can move the picker without writing the preference again.
    connect(m_editor, &QComboBox::activated, this, [this](int index) {
        m_preferences.setValue(codeeditor::preferenceKey, m_editor->itemData(index).toString());
    });
    connect(&m_preferences, &Preferences::changed, this, [showEditor](const QString &key) {
        if (key == codeeditor::preferenceKey)
            showEditor();
    });

    auto *listHolder = new QWidget;
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(theme::spacing::medium);
    prompts.form->addRow(listHolder);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add Prompt"));
    add->setObjectName(QStringLiteral("addPrompt"));
    connect(add, &QPushButton::clicked, this, &SessionPromptSettingsSection::addPrompt);
    buttons->addWidget(add);
    buttons->addStretch(1);
    auto *restore = new QPushButton(QStringLiteral("Restore Defaults"));
    restore->setObjectName(QStringLiteral("restoreDefaults"));
    connect(restore, &QPushButton::clicked, this, &SessionPromptSettingsSection::restoreDefaults);
    buttons->addWidget(restore);
    prompts.form->addRow(buttons);
    settingsform::footer(QStringLiteral("Sent from the menu under a session's terminal, the first nine with ⌃1 to ⌃9."), page);
    page->addStretch(1);
    rebuildEntries();
}

// Makes the rows anew from m_snippets, in its order. Whoever changes the number or order of
// snippets must call this afterwards; plain typing must not, since it would replace the field
// being typed in.
void SessionPromptSettingsSection::rebuildEntries()
{
    // The click that removes a prompt comes from a button inside one of these rows, so the row
    // must outlive that signal: deleteLater() waits for the event loop. Hiding it first takes it
    // out of the layout's space at once.
    for (QWidget *entry : std::as_const(m_entries)) {
        entry->hide();
        entry->deleteLater();
    }
    m_entries.clear();
    for (const PromptSnippet &snippet : std::as_const(m_snippets)) {
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("promptEntry"));
        auto *column = new QVBoxLayout(entry);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *row = new QHBoxLayout;
        auto *name = new QLineEdit(snippet.title);
        name->setObjectName(QStringLiteral("promptName"));
        name->setPlaceholderText(QStringLiteral("Name"));
        name->setFont(theme::font(TextStyle::Body, QFont::Medium));
        row->addWidget(name, 1);
        auto *minus = new QToolButton;
        minus->setObjectName(QStringLiteral("removePrompt"));
        minus->setAutoRaise(true);
        minus->setIcon(Symbols::icon(u"minus.circle"));
        minus->setToolTip(QStringLiteral("Remove this prompt"));
        row->addWidget(minus);
        column->addLayout(row);
        // The text goes in through the constructor, before textChanged is connected, so filling
        // the rows saves nothing.
        auto *text = new PromptField(snippet.prompt);
        text->setObjectName(QStringLiteral("promptText"));
        text->setPlaceholderText(QStringLiteral("Prompt"));
        kit::setTextColor(text, ThemeColor::TextSecondary);
        fitToLines(text);
        column->addWidget(text);
        // The handlers keep a copy of the id instead of the loop's reference or an index: both
        // would go stale once the list is replaced or a prompt before this one is removed.
        const QUuid id = snippet.id;
        connect(name, &QLineEdit::textEdited, this, [this, id](const QString &typed) {
            for (PromptSnippet &each : m_snippets)
                if (each.id == id)
                    each.title = typed;
            changed();
        });
        // QPlainTextEdit also emits textChanged for changes of formatting, so the text is compared
        // with the stored one and saved only when it differs. The fit runs in either case.
        connect(text, &QPlainTextEdit::textChanged, this, [this, id, text] {
            fitToLines(text);
            const QString typed = text->toPlainText();
            bool differs = false;
            for (PromptSnippet &each : m_snippets)
                if (each.id == id && each.prompt != typed) {
                    each.prompt = typed;
                    differs = true;
                }
            if (differs)
                changed();
        });
        connect(minus, &QToolButton::clicked, this, [this, id] { remove(id); });
        m_list->addWidget(entry);
        m_entries.append(entry);
    }
}

// Writes the whole list, not the one snippet that changed, and leaves the rows as they are, so the
// cursor and focus survive typing.
void SessionPromptSettingsSection::changed()
{
    PromptSnippet::save(m_snippets, m_preferences);
}

// The fresh id is what ties the new row's handlers to this snippet, as several prompts may share
// the title "New prompt". The empty text makes the field show its placeholder.
void SessionPromptSettingsSection::addPrompt()
{
    m_snippets.append({QUuid::createUuid(), QStringLiteral("New prompt"), QString()});
    changed();
    rebuildEntries();
}

// Replaces the list outright: added prompts and edits are gone from memory and from the
// preferences as soon as this runs.
void SessionPromptSettingsSection::restoreDefaults()
{
    m_snippets = PromptSnippet::defaults();
    changed();
    rebuildEntries();
}

// An id that is not in the list removes nothing, yet the list is still saved and the rows are made
// again.
void SessionPromptSettingsSection::remove(const QUuid &id)
{
    m_snippets.removeIf([&id](const PromptSnippet &snippet) { return snippet.id == id; });
    changed();
    rebuildEntries();
}
