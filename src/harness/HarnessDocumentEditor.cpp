#include "harness/HarnessDocumentEditor.h"

#include "claude/ClaudeReply.h"
#include "claude/ClaudeRunner.h"
#include "foundation/AsyncGuard.h"
#include "harness/DraftIssues.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessStore.h"
#include "harness/HarnessTable.h"
#include "ui/Kit.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QStringList listOf(const QString &text)
{
    return draftissues::labelList(text);
}

} // namespace

HarnessDocumentEditor::HarnessDocumentEditor(HarnessStore &store, QString org, HarnessConfig harness, HarnessKind kind,
                                             QString authoringPrompt, claude::ClaudeRunner *runner, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_org(std::move(org))
    , m_harness(std::move(harness))
    , m_kind(kind)
    , m_authoringPrompt(std::move(authoringPrompt))
    , m_runner(runner)
{
    setObjectName(QStringLiteral("harnessDocumentEditor"));
    QString word = harnesstable::singular(kind);
    word[0] = word[0].toUpper();
    setWindowTitle(QStringLiteral("New ") + word);
    resize(720, 680);
    auto *column = new QVBoxLayout(this);
    auto *asking = new QHBoxLayout;
    m_ask = new QLineEdit(this);
    m_ask->setPlaceholderText(QStringLiteral("What should Claude write?"));
    m_draft = new QPushButton(QStringLiteral("Draft with Claude"), this);
    asking->addWidget(m_ask, 1);
    asking->addWidget(m_draft);
    column->addLayout(asking);
    connect(m_draft, &QPushButton::clicked, this, &HarnessDocumentEditor::askClaude);
    connect(m_ask, &QLineEdit::textChanged, this, &HarnessDocumentEditor::update);

    auto *form = new QFormLayout;
    const auto field = [this, form](const QString &label) {
        auto *edit = new QLineEdit(this);
        form->addRow(label, edit);
        connect(edit, &QLineEdit::textChanged, this, &HarnessDocumentEditor::update);
        return edit;
    };
    m_title = field(QStringLiteral("Title"));
    if (kind == HarnessKind::requirements)
        m_module = field(QStringLiteral("Module"));
    m_status = field(QStringLiteral("Status"));
    m_status->setText(kind == HarnessKind::findings ? QStringLiteral("open") : QStringLiteral("draft"));
    if (kind == HarnessKind::findings)
        m_severity = field(QStringLiteral("Severity"));
    m_summary = field(QStringLiteral("Summary"));
    m_domains = field(QStringLiteral("Domains"));
    m_issues = field(QStringLiteral("Issues"));
    column->addLayout(form);
    m_body = new QPlainTextEdit(this);
    column->addWidget(m_body, 1);
    m_path = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this);
    column->addWidget(m_path);
    m_error = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, this)->wrapping();
    m_error->hide();
    column->addWidget(m_error);
    auto *footer = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_commit = new QPushButton(QStringLiteral("Commit to Harness"), this);
    m_commit->setDefault(true);
    connect(m_commit, &QPushButton::clicked, this, &HarnessDocumentEditor::commit);
    footer->addWidget(cancel);
    footer->addStretch(1);
    footer->addWidget(m_commit);
    column->addLayout(footer);
    update();
}

HarnessDocumentDraft HarnessDocumentEditor::draft() const
{
    HarnessDocumentDraft d;
    d.kind = m_kind;
    d.title = m_title->text();
    d.status = m_status->text().trimmed();
    d.severity = m_severity ? m_severity->text().trimmed() : QString();
    d.summary = m_summary->text();
    d.domains = listOf(m_domains->text());
    d.issues = listOf(m_issues->text());
    d.body = m_body->toPlainText();
    return d;
}

QString HarnessDocumentEditor::path() const
{
    return harnessauthoring::documentPath(m_kind, m_title->text(), m_module ? m_module->text() : QString(),
                                          QDateTime::currentDateTimeUtc().date());
}

QString HarnessDocumentEditor::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void HarnessDocumentEditor::update()
{
    // Fields filled while the editor is being made report before the rest exists.
    if (!m_commit)
        return;
    m_path->setText(QStringLiteral("Saved as ") + path() + u'.');
    const bool moduleMissing = m_module && harnessauthoring::makeSlug(m_module->text()) == u"untitled";
    m_commit->setEnabled(!m_busy && !m_title->text().trimmed().isEmpty() && !moduleMissing);
    m_commit->setText(m_busy ? QStringLiteral("Committing") : QStringLiteral("Commit to Harness"));
    m_draft->setEnabled(!m_busy && m_runner && !m_ask->text().trimmed().isEmpty());
}

void HarnessDocumentEditor::apply(const AuthoringReply &reply)
{
    HarnessDocumentDraft d = draft();
    d.apply(reply);
    m_title->setText(d.title);
    m_status->setText(d.status);
    if (m_severity)
        m_severity->setText(d.severity);
    m_summary->setText(d.summary);
    m_domains->setText(d.domains.join(QStringLiteral(", ")));
    m_issues->setText(d.issues.join(QStringLiteral(", ")));
    m_body->setPlainText(d.body);
}

void HarnessDocumentEditor::askClaude()
{
    if (!m_runner || m_busy)
        return;
    const auto index = m_store.index(m_org, m_harness);
    const QList<HarnessDocument> existing = index ? index->documentsOfKind(m_kind) : QList<HarnessDocument>();
    const HarnessDocumentDraft current = draft();
    const std::optional<QString> soFar = current.title.trimmed().isEmpty() && current.body.trimmed().isEmpty()
        ? std::nullopt
        : std::optional(current.documentText());
    claude::RunRequest request;
    request.prompt = harnessauthoring::draftingPrompt(m_kind, m_authoringPrompt, m_ask->text(), soFar, {}, existing);
    m_busy = true;
    m_error->hide();
    update();
    const auto run = [](QPointer<HarnessDocumentEditor> self, claude::ClaudeRunner *runner, claude::RunRequest asked) -> QCoro::Task<> {
        std::optional<QString> reply;
        QString failure;
        try {
            reply = co_await runner->run(std::move(asked));
        } catch (const AppError &error) {
            failure = error.message();
        }
        if (!self)
            co_return;
        self->m_busy = false;
        const std::optional<AuthoringReply> decoded = reply
            ? claude::decodeReply(*reply, [](const QJsonDocument &json) { return harnessauthoring::decodeReply(json); })
            : std::nullopt;
        if (decoded)
            self->apply(*decoded);
        else {
            self->m_error->setText(reply ? QStringLiteral("Claude's reply wasn't the document. Try again, or write it by hand.") : failure);
            self->m_error->show();
        }
        self->update();
    };
    async::detach(run(this, m_runner, std::move(request)), lcHarness(), QStringLiteral("drafting a document"));
}

void HarnessDocumentEditor::commit()
{
    if (m_busy)
        return;
    const HarnessDocumentDraft d = draft();
    const QString target = path();
    m_busy = true;
    m_error->hide();
    update();
    const auto run = [](QPointer<HarnessDocumentEditor> self, HarnessStore *store, QString org, HarnessConfig harness,
                        QString at, QString message, QString text) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await harnessauthoring::commitNewDocument(*store, org, harness, at, message, text);
        } catch (const AppError &error) {
            failure = error.message();
        }
        if (!self)
            co_return;
        self->m_busy = false;
        if (!failure) {
            self->accept();
            co_return;
        }
        self->m_error->setText(*failure);
        self->m_error->show();
        self->update();
    };
    async::detach(run(this, &m_store, m_org, m_harness, target, harnessauthoring::commitMessage(m_kind, d.title), d.documentText()),
                  lcHarness(), QStringLiteral("committing a document"));
}
