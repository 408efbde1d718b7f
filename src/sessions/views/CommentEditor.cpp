/*
 * Builds a small comment form that reports back through the two callbacks given to its
 * constructor: one receives the trimmed text, the other a dismissal. Add and Ctrl+Return both end
 * in submit(), while Escape acts as a click on Cancel. The form does not close itself; that is
 * left to the code behind the callbacks.
 */
#include "sessions/views/CommentEditor.h"

#include "platform/Theme.h"
#include "ui/CodeFont.h"
#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

CommentEditor::CommentEditor(const QString &location, std::function<void(const QString &)> add,
                             std::function<void()> cancel, QWidget *parent)
    : QFrame(parent)
    , m_location(location)
    , m_onAdd(std::move(add))
    , m_onCancel(std::move(cancel))
{
    setObjectName(QStringLiteral("commentEditor"));
    setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *where = kit::label(location, TextStyle::Caption, ThemeColor::TextSecondary, this);
    where->setObjectName(QStringLiteral("commentLocation"));
    where->setFont(theme::codeFont(TextStyle::Caption));
    column->addWidget(where);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("commentText"));
    m_text->setFixedSize(320, 90);
    // Tab moves the focus on instead of typing a tab character.
    m_text->setTabChangesFocus(true);
    column->addWidget(m_text);
    auto *row = new QHBoxLayout;
    row->addWidget(kit::label(QStringLiteral("Sent with the others when you Send to Claude"), TextStyle::Caption,
                              ThemeColor::TextSecondary, this));
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelComment"));
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    row->addWidget(m_cancel);
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("addComment"));
    // Disabled from the start, because textChanged has not fired yet for the empty text.
    m_add->setEnabled(false);
    row->addWidget(m_add);
    column->addLayout(row);
    // Works from the text area too, as the context covers child widgets, and fires whether or not
    // Add is enabled.
    auto *addKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    addKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(addKey, &QShortcut::activated, this, &CommentEditor::submit);
    // Text made of blanks alone, such as two spaces and a newline, trims to nothing and keeps Add
    // disabled.
    connect(m_text, &QPlainTextEdit::textChanged, this,
            [this] { m_add->setEnabled(!m_text->toPlainText().trimmed().isEmpty()); });
    connect(m_add, &QPushButton::clicked, this, &CommentEditor::submit);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a missing callback is passed over.
        if (m_onCancel)
            m_onCancel();
    });
    m_text->setFocus();
}

// Tests the text again because Ctrl+Return bypasses the Add button's enabled state.
void CommentEditor::submit()
{
    const QString text = m_text->toPlainText().trimmed();
    if (text.isEmpty() || !m_onAdd)
        return;
    // Stays the last statement, since the callback may close this editor.
    m_onAdd(text);
}
