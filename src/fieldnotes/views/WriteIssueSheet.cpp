/*
 * Shows a dialog that turns a field note into an issue. The form starts out filled from the note,
 * and the constructor at once asks for a draft whose reply overwrites the fields; the user can
 * then edit them and create the issue. Drafting and creating run as detached coroutines that can
 * outlive the dialog, so they hold it through a QPointer and check it after waiting. m_drafting
 * and m_creating each keep a second run of their kind from starting, and updateButtons() turns
 * them into what is enabled and shown, so it must follow each change that leaves the form in use.
 */
#include "fieldnotes/views/WriteIssueSheet.h"

#include "fieldnotes/WriteIssue.h"
#include "foundation/AsyncGuard.h"
#include "foundation/TrimBlanks.h"
#include "foundation/Logging.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfigStore.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace fieldnotes {

namespace {

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

WriteIssueSheet::WriteIssueSheet(Inputs inputs, QWidget *parent)
    : QDialog(parent)
    , m_in(std::move(inputs))
{
    setWindowTitle(QStringLiteral("Raise as Issue"));
    resize(600, 620);
    auto *stack = new QVBoxLayout(this);
    m_heading = kit::label(m_in.note.customer ? QStringLiteral("Heard from ") + *m_in.note.customer : QStringLiteral("Heard"),
                           TextStyle::Headline);
    // Plain text, because a QLabel left to detect the format could render markup typed into a
    // note.
    m_heading->setTextFormat(Qt::PlainText);
    stack->addWidget(m_heading);
    QLabel *text = kit::label(m_in.note.text, TextStyle::Body, ThemeColor::TextSecondary)->wrapping();
    text->setTextFormat(Qt::PlainText);
    stack->addWidget(text);

    auto *form = new QFormLayout;
    m_repo = new QComboBox;
    const QStringList repos = writeIssueRepositories(m_in.issues.history(m_in.org), m_in.configs.config(m_in.org));
    m_repo->addItems(repos);
    form->addRow(QStringLiteral("Repository"), m_repo);
    m_title = new QLineEdit(prefilledTitle(m_in.note.text));
    form->addRow(QStringLiteral("Title"), m_title);
    m_body = new QPlainTextEdit(m_in.note.text);
    // Grows with its text from 6 lines to 16; past that it scrolls.
    kit::fitToLines(m_body, 16, 6);
    // With m_body as the context the connection ends with the editor, so the captured pointer is
    // not used after it is gone.
    connect(m_body->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, m_body,
            [body = m_body] { kit::fitToLines(body, 16, 6); });
    form->addRow(QStringLiteral("Description"), m_body);
    m_labels = new QLineEdit;
    m_labels->setPlaceholderText(QStringLiteral("bug, customer"));
    form->addRow(QStringLiteral("Labels"), m_labels);
    // The checkbox is made only when the organisation has a board, so create() checks m_board for
    // null before reading it.
    if (workflowBoard()) {
        m_board = new QCheckBox(QStringLiteral("Add to the board, for triage"));
        m_board->setChecked(true);
        form->addRow(m_board);
    }
    stack->addLayout(form);
    // While Claude drafts, its progress row stands where the last message was; that message is
    // back, or replaced, once the reply is handled.
    m_draftingRow = new QWidget;
    auto *drafting = new QHBoxLayout(m_draftingRow);
    drafting->setContentsMargins(0, 0, 0, 0);
    drafting->setSpacing(6);
    drafting->addWidget(new Spinner(16, m_draftingRow));
    drafting->addWidget(kit::label(QStringLiteral("Claude is drafting it"), TextStyle::Body, ThemeColor::TextSecondary, m_draftingRow));
    drafting->addStretch(1);
    m_draftingRow->hide();
    stack->addWidget(m_draftingRow);
    m_status = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary)->wrapping();
    m_status->setTextFormat(Qt::PlainText);
    m_status->hide();
    stack->addWidget(m_status);
    stack->addStretch(1);

    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_draft = buttons->addButton(QStringLiteral("Draft Again"), QDialogButtonBox::ActionRole);
    connect(m_draft, &QPushButton::clicked, this, &WriteIssueSheet::draft);
    // The click is connected directly and the box's accepted() is left alone, so pressing the
    // button doesn't close the dialog. create() calls accept() itself once the issue is made.
    m_create = buttons->addButton(QStringLiteral("Create Issue"), QDialogButtonBox::AcceptRole);
    m_create->setDefault(true);
    connect(m_create, &QPushButton::clicked, this, &WriteIssueSheet::create);
    stack->addWidget(buttons);

    connect(m_title, &QLineEdit::textChanged, this, &WriteIssueSheet::updateButtons);
    connect(m_repo, &QComboBox::currentTextChanged, this, &WriteIssueSheet::updateButtons);
    // Needs all the widgets above, as it sets the state of the buttons, the progress row and the
    // status. draft() comes after it; without a reply the fields keep what the note gave them.
    updateButtons();
    draft();
}

QString WriteIssueSheet::statusText() const
{
    return m_status->text();
}

void WriteIssueSheet::setStatus(const QString &text)
{
    // Text set while a draft is running is stored but stays hidden; updateButtons() reveals it
    // once m_drafting is false.
    m_status->setText(text);
    m_status->setVisible(!m_drafting && !text.isEmpty());
}

std::optional<qint64> WriteIssueSheet::workflowBoard() const
{
    // No workflow settings, or settings without a project number, both mean there is no board.
    const auto &workflow = m_in.configs.config(m_in.org).get<IssueWorkflowSettings>().issueWorkflow;
    if (!workflow || !workflow->projectNumber)
        return std::nullopt;
    return *workflow->projectNumber;
}

void WriteIssueSheet::updateButtons()
{
    // A title of only spaces and tabs counts as empty. The check works on a copy, so the field
    // keeps its blanks.
    QString title = m_title->text();
    title.remove(u' ').remove(u'\t');
    // A running draft doesn't disable this button: the user may create from the fields as they
    // stand.
    m_create->setEnabled(bool(m_in.createIssue) && !m_creating && !m_repo->currentText().isEmpty() && !title.isEmpty());
    m_create->setText(m_creating ? QStringLiteral("Creating") : QStringLiteral("Create Issue"));
    m_draft->setEnabled(!m_drafting && bool(m_in.askClaude));
    m_draftingRow->setVisible(m_drafting);
    m_status->setVisible(!m_drafting && !m_status->text().isEmpty());
}

void WriteIssueSheet::draft()
{
    if (m_drafting || !m_in.askClaude)
        return;
    m_drafting = true;
    updateButtons();
    // The prompt is built from the note, not from the fields, so edits made in the form don't
    // reach it, and drafting again replaces them. History and configuration are read anew each
    // time.
    const QString prompt = writeIssuePrompt(m_in.note, m_in.issues.history(m_in.org), m_in.configs.config(m_in.org));
    const QPointer<WriteIssueSheet> self(this);
    // The lambda captures nothing and takes everything as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone once
    // this statement ends, though the coroutine may still be waiting.
    async::detach(
        [](QPointer<WriteIssueSheet> sheet, std::function<QCoro::Task<QString>(QString)> ask, QString text) -> QCoro::Task<> {
            QString reply;
            QString failure;
            bool drafted = false;
            try {
                reply = co_await ask(text);
                drafted = true;
            } catch (const std::exception &error) {
                failure = messageOf(error);
            } catch (...) {
                // Not ours to describe; the draft ends all the same, with the generic sentence.
                failure = async::genericFailureSentence();
            }
            // The sheet may have closed meanwhile: then there is nothing to fill in.
            if (!sheet)
                co_return;
            // A failed request or a reply that can't be decoded changes only the status; what the
            // user has in the fields stays.
            if (!drafted) {
                sheet->setStatus(failure);
            } else if (const std::optional<IssueDraft> got = decodeDraft(reply)) {
                // A repository named in the reply is taken only if it is among the known ones;
                // otherwise the current choice stands.
                const QStringList repos =
                    writeIssueRepositories(sheet->m_in.issues.history(sheet->m_in.org), sheet->m_in.configs.config(sheet->m_in.org));
                if (got->repo && repos.contains(*got->repo))
                    sheet->m_repo->setCurrentText(*got->repo);
                sheet->m_title->setText(got->title);
                sheet->m_body->setPlainText(got->body);
                // Joined with commas because create() splits this field at commas again. A draft
                // without labels empties the field.
                sheet->m_labels->setText(got->labels ? got->labels->join(QStringLiteral(", ")) : QString());
                sheet->setStatus(QStringLiteral("Claude's draft: check it over."));
            } else {
                sheet->setStatus(QStringLiteral("Claude's reply wasn't a draft; write it yourself or draft again."));
            }
            // Must come before updateButtons(), which then hides the progress row, shows the
            // status set above and enables another draft.
            sheet->m_drafting = false;
            sheet->updateButtons();
        }(self, m_in.askClaude, prompt),
        lcApp(), QStringLiteral("drafting an issue from a field note"));
}

namespace {

//! What a created issue lacks, after "Created api#12": labels the repository has none of, and the
//! board it was not added to; empty when it lacks nothing.
QString createdProblems(const QStringList &unknownLabels, const QString &boardProblem)
{
    // For the unknown label "bug" and the board problem "no access" the result is: , but without
    // the label "bug": the repository has no such label; and not added to the board: no access.
    QStringList parts;
    if (!unknownLabels.isEmpty()) {
        QStringList quoted;
        for (const QString &name : unknownLabels)
            quoted.append(u'"' + name + u'"');
        parts.append((unknownLabels.size() == 1 ? QStringLiteral("without the label ") : QStringLiteral("without the labels "))
                     + quoted.join(QStringLiteral(", "))
                     + (unknownLabels.size() == 1 ? QStringLiteral(": the repository has no such label")
                                                  : QStringLiteral(": the repository has no such labels")));
    }
    if (!boardProblem.isEmpty())
        parts.append(QStringLiteral("not added to the board: ") + boardProblem);
    if (parts.isEmpty())
        return {};
    return QStringLiteral(", but ") + parts.join(QStringLiteral("; and "));
}

} // namespace

void WriteIssueSheet::create()
{
    if (!m_in.createIssue || m_creating)
        return;
    m_creating = true;
    updateButtons();
    // The fields are read before the coroutine starts, so later edits, or a draft that arrives
    // meanwhile, don't alter the issue being made.
    const QString repo = m_repo->currentText();
    const QString title = m_title->text();
    const QString body = m_body->toPlainText();
    const QStringList labels = namesAtCommas(m_labels->text());
    // No board number is passed when the checkbox is missing or unticked, and the coroutine then
    // skips the board step.
    const std::optional<qint64> board = m_board && m_board->isChecked() ? workflowBoard() : std::nullopt;
    const QPointer<WriteIssueSheet> self(this);
    // The coroutine gets its own copy of the inputs, so it can still report the issue and add it
    // to the board after the dialog has closed.
    async::detach(
        [](QPointer<WriteIssueSheet> sheet, Inputs in, QString repoName, QString titleText, QString bodyText,
           QStringList names, std::optional<qint64> boardNumber) -> QCoro::Task<> {
            Made made;
            try {
                made = co_await in.createIssue(repoName, titleText, bodyText, names);
            } catch (const std::exception &error) {
                // Nothing was created: the fields are left as they are and the button is enabled
                // again for another try.
                if (sheet) {
                    sheet->setStatus(QStringLiteral("GitHub didn't take it: ") + messageOf(error));
                    sheet->m_creating = false;
                    sheet->updateButtons();
                }
                co_return;
            }
            // Reported before the board step and before looking at the sheet, so the note's link
            // doesn't depend on the board succeeding or on the dialog still being open.
            in.created(FieldNote::LinkedIssue{made.id, repoName, made.number, titleText, made.url});
            QString boardProblem;
            if (boardNumber && in.addToBoard) {
                // The issue exists by now, so an error here is kept as a remark on the result and
                // not treated as a failed creation.
                try {
                    co_await in.addToBoard(*boardNumber, made.id);
                } catch (const std::exception &error) {
                    boardProblem = messageOf(error);
                }
            }
            // Checked again, since the dialog may have closed during either wait.
            if (!sheet)
                co_return;
            sheet->m_creating = false;
            const QString problems = createdProblems(made.unknownLabels, boardProblem);
            if (problems.isEmpty()) {
                sheet->accept();
                co_return;
            }
            // The issue exists and is linked; say what it was made without.
            sheet->setStatus(QStringLiteral("Created ") + repoShortName(repoName) + u'#' + QString::number(made.number)
                                     + problems);
            // With both buttons hidden, the form can't create a second issue from the same note.
            // Cancel remains as the way out, so the dialog then ends as rejected although the
            // issue was made; callers learn of it through `created`, not from the dialog's result.
            sheet->m_create->hide();
            sheet->m_draft->hide();
        }(self, m_in, repo, title, body, labels, board),
        lcApp(), QStringLiteral("creating an issue from a field note"));
}

} // namespace fieldnotes
