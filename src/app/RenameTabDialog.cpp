/*
 * Builds the small form that asks for a tab's name and turns its outcome into one `titleChosen`
 * signal. Both accepting buttons end in `accept()`, and the handler of `accepted` then reads the
 * field through `chosenTitle()`, so the field's text at that moment decides what is reported.
 */
#include "app/RenameTabDialog.h"

#include "app/PageTitles.h"
#include "platform/Theme.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RenameTabDialog::RenameTabDialog(QString automaticTitle, QString customTitle, QWidget *parent)
    : QDialog(parent)
    , m_automaticTitle(std::move(automaticTitle))
    , m_customTitle(std::move(customTitle))
{
    setWindowTitle(QStringLiteral("Rename Tab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme::spacing::xlarge, theme::spacing::xlarge, theme::spacing::xlarge,
                               theme::spacing::xlarge);
    column->setSpacing(theme::spacing::standard);

    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    // The text is set before `textChanged` is connected, so the handler below runs only for later
    // changes.
    m_name = new QLineEdit(m_customTitle.isEmpty() ? m_automaticTitle : m_customTitle, this);
    m_name->setObjectName(QStringLiteral("tabName"));
    m_name->setPlaceholderText(m_automaticTitle);
    m_name->setMinimumWidth(280);
    m_name->selectAll();
    // A pasted name of several lines becomes one: the breaks go, the spaces stay.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString single = pagetitles::oneLine(text);
        if (single == text)
            return;
        // `setText` moves the cursor to the end, so its position is kept and put back, capped at
        // the new length because the joined text may be shorter. `setText` also emits
        // `textChanged` again; that nested call stops at the comparison above once the text is one
        // line.
        const int cursor = m_name->cursorPosition();
        m_name->setText(single);
        m_name->setCursorPosition(std::min<int>(cursor, int(single.size())));
    });
    form->addRow(QStringLiteral("Title"), m_name);

    // The message comes first, as in an alert, then the field it is about.
    auto *hint = new QLabel(QStringLiteral("Leave it empty to name the tab after what it shows."), this);
    hint->setObjectName(QStringLiteral("tabNameHint"));
    hint->setWordWrap(true);
    hint->setFont(theme::font(TextStyle::Caption));
    QPalette secondary = hint->palette();
    secondary.setColor(QPalette::WindowText, theme::color(ThemeColor::TextSecondary));
    hint->setPalette(secondary);
    column->addWidget(hint);
    column->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    m_automatic = buttons->addButton(QStringLiteral("Use Automatic Title"), QDialogButtonBox::ResetRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_rename = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    m_rename->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_rename, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_automatic, &QPushButton::clicked, this, [this] {
        // The field must be cleared before `accept()`, since the `accepted` handler reads it at
        // once.
        m_name->clear();
        accept();
    });
    connect(this, &QDialog::accepted, this, [this] { Q_EMIT titleChosen(chosenTitle()); });
    column->addWidget(buttons);
}

QString RenameTabDialog::chosenTitle() const
{
    // With the automatic title "Issues" and no custom name, an untouched field gives an empty
    // result. If the tab was called "Triage" and "Issues" is typed, the result is "Issues", a
    // fixed name, because the custom name was not empty.
    const QString name = pagetitles::tabName(m_name->text());
    // Accepting the automatic title as it was filled in keeps the tab following what it shows.
    if (m_customTitle.isEmpty() && name == m_automaticTitle)
        return {};
    return name;
}
