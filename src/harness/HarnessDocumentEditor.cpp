/*
 * Builds the dialog for one new harness document and commits what it holds. The fields are the
 * working state: draft() and path() read them afresh for Claude, the labels and the commit, and
 * apply() writes a reply back into them. Editing the title, module or file name, or a change of
 * the store's index, runs update(), which works out the path and whether committing is allowed.
 * Showing the dialog starts a reading of the kind's template, which fills a body that is still
 * empty.
 */
#include "harness/HarnessDocumentEditor.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "harness/HarnessEditing.h"
#include "harness/HarnessEditors.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessStore.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/ScreenFit.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An empty title counts as blank too, because all_of holds for no characters. The tab is named on
// its own since Unicode puts it among the control characters, not the spaces: "\t " is blank, " a"
// is not.
bool isBlankTitle(const QString &title)
{
    return std::all_of(title.cbegin(), title.cend(), [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

} // namespace

// m_commit is made after the fields and stays null until then, which is how update() knows to do
// nothing while they are being made. The closing update() sets the path, the placeholders and the
// button for the empty form.
HarnessDocumentEditor::HarnessDocumentEditor(HarnessStore &store, QString org, HarnessConfig harness, HarnessKind kind,
                                             QString authoringPrompt, claude::ClaudeRunner *runner, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_org(std::move(org))
    , m_harness(std::move(harness))
    , m_kind(kind)
{
    setObjectName(QStringLiteral("harnessDocumentEditor"));
    setWindowTitle(kind == HarnessKind::plans ? QStringLiteral("New Plan") : harnessauthoring::newDocumentTitle(kind));
    setMinimumHeight(560);
    // As large as asked where the screen holds it; a shorter screen takes its height, and the body scrolls.
    screenfit::fitWindow(this, QSize(640, 720));
    setMaximumHeight(860);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Claude sees the draft only once it has a title; the Domains and Issues fields join at commit.
    m_draft = new DraftWithClaudeSection(store, runner, kind, m_org, m_harness, std::move(authoringPrompt),
                                         [this]() -> std::optional<QString> {
                                             // m_title is made further down in the constructor, so
                                             // the section must not call this before the
                                             // constructor has got past it. Returning nothing
                                             // stands for "no draft yet".
                                             if (m_title->text().isEmpty())
                                                 return std::nullopt;
                                             HarnessDocumentDraft current = draft();
                                             current.domains.clear();
                                             current.issues.clear();
                                             return current.documentText();
                                         },
                                         [this](const AuthoringReply &reply) { apply(reply); }, content);
    column->addWidget(m_draft);

    auto *fields = new QGroupBox(content);
    auto *form = new QFormLayout(fields);
    // The fields whose text decides the path or the button are made here, so that typing in them
    // runs update(). Domains and Issues are made without it, since neither bears on those.
    const auto line = [this, form, fields](const QString &label, const QString &placeholder) {
        auto *edit = new QLineEdit(fields);
        edit->setPlaceholderText(placeholder);
        form->addRow(label, edit);
        connect(edit, &QLineEdit::textChanged, this, &HarnessDocumentEditor::update);
        return edit;
    };
    m_title = line(QStringLiteral("Title"), QString());
    // m_module and m_modules stay null for the other kinds, and the rest of the dialog tests
    // m_module to learn whether a module is wanted.
    if (kind == HarnessKind::requirements) {
        m_module = line(QStringLiteral("Module"), QString());
        m_modules = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, fields)->wrapping();
        form->addRow(QString(), m_modules);
    }
    m_fileName = line(QStringLiteral("File name"), QString());
    m_path = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, fields)->wrapping();
    form->addRow(QString(), m_path);
    m_summary = new QPlainTextEdit(fields);
    m_summary->setPlaceholderText(QStringLiteral("A sentence or two for deciding whether to open it"));
    m_summary->setTabChangesFocus(true);
    // Grows downward with its text from one line to four; past that it scrolls.
    kit::fitToLines(m_summary, 4);
    // The size also changes when the text wraps differently, so this follows the document's layout
    // rather than the typing. With the field as context the connection ends with it.
    connect(m_summary->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, m_summary,
            [summary = m_summary] { kit::fitToLines(summary, 4); });
    form->addRow(QStringLiteral("Summary"), m_summary);
    column->addWidget(fields);

    auto *front = new QGroupBox(QStringLiteral("Front matter"), content);
    auto *frontForm = new QFormLayout(front);
    m_status = new QComboBox(front);
    m_status->addItems(statusChoices(kind));
    frontForm->addRow(QStringLiteral("Status"), m_status);
    if (kind == HarnessKind::findings) {
        m_severity = new QComboBox(front);
        m_severity->addItems(severityChoices());
        m_severity->setCurrentText(QStringLiteral("medium"));
        frontForm->addRow(QStringLiteral("Severity"), m_severity);
    }
    m_domains = new QLineEdit(front);
    m_domains->setPlaceholderText(QStringLiteral("billing, data-capture"));
    frontForm->addRow(QStringLiteral("Domains"), m_domains);
    m_issues = new QLineEdit(front);
    m_issues->setPlaceholderText(m_org + QStringLiteral("/repo#123"));
    frontForm->addRow(QStringLiteral("Issues"), m_issues);
    frontForm->addRow(kit::label(QStringLiteral("As the harness's STANDARDS.md sets out. Issues link it to them in Dovrin."),
                                 TextStyle::Caption, ThemeColor::TextSecondary, front)->wrapping());
    column->addWidget(front);

    auto *bodyBox = new QGroupBox(QStringLiteral("Body"), content);
    auto *bodyColumn = new QVBoxLayout(bodyBox);
    m_body = new QPlainTextEdit(bodyBox);
    m_body->setFont(theme::monospacedFont(TextStyle::Body));
    m_body->setMinimumHeight(260);
    bodyColumn->addWidget(m_body);
    column->addWidget(bodyBox, 1);
    m_error = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, content)->wrapping();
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
    outer->addLayout(footer);
    connect(&store, &HarnessStore::indexChanged, this, &HarnessDocumentEditor::update);
    update();
}

// The first entry is what a new document starts with, as a combo box selects the first item it is
// given: "open" for a finding, "draft" for the rest.
QStringList HarnessDocumentEditor::statusChoices(HarnessKind kind)
{
    if (kind == HarnessKind::findings)
        return {QStringLiteral("open"), QStringLiteral("investigating"), QStringLiteral("fixing"), QStringLiteral("fixed"),
                QStringLiteral("wont-fix")};
    return {QStringLiteral("draft"), QStringLiteral("in-progress"), QStringLiteral("done")};
}

QStringList HarnessDocumentEditor::severityChoices()
{
    return {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("critical")};
}

QPlainTextEdit *HarnessDocumentEditor::askField() const
{
    return m_draft->askField();
}

QPushButton *HarnessDocumentEditor::draftButton() const
{
    return m_draft->draftButton();
}

HarnessDocumentDraft HarnessDocumentEditor::draft() const
{
    HarnessDocumentDraft d;
    d.kind = m_kind;
    d.title = m_title->text();
    d.status = m_status->currentText();
    d.severity = m_severity ? m_severity->currentText() : QString();
    d.summary = m_summary->toPlainText();
    d.domains = harnessauthoring::parseList(m_domains->text());
    d.issues = harnessauthoring::parseList(m_issues->text());
    d.body = m_body->toPlainText();
    return d;
}

// A typed file name wins over the title. The day is taken in UTC at the time of the call, so two
// calls either side of midnight UTC are given different days.
QString HarnessDocumentEditor::path() const
{
    const QString named = m_fileName->text().isEmpty() ? m_title->text() : m_fileName->text();
    return harnessauthoring::documentPath(m_kind, named, m_module ? m_module->text() : QString(), QDateTime::currentDateTimeUtc().date());
}

QString HarnessDocumentEditor::errorText() const
{
    // isHidden() looks at the label's own flag, so the answer is right even when the dialog itself
    // isn't on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

QString HarnessDocumentEditor::savedAsText() const
{
    return m_path->text();
}

// Without an index from the store the list is empty. A module used by several requirements is
// listed once.
QStringList HarnessDocumentEditor::knownModules() const
{
    QStringList modules;
    if (const auto index = m_store.index(m_org, m_harness)) {
        for (const HarnessDocument &document : index->documentsOfKind(HarnessKind::requirements))
            if (document.module && !modules.contains(*document.module))
                modules.append(*document.module);
    }
    std::sort(modules.begin(), modules.end());
    return modules;
}

// Hides QWidget::update(), so a call in this class refreshes the fields and asks for no repaint.
// It writes labels, placeholders and the button but no field's text, so it can't set itself off
// through textChanged.
void HarnessDocumentEditor::update()
{
    // Fields filled while the editor is being made report before the rest exists.
    if (!m_commit)
        return;
    m_path->setText(QStringLiteral("Saved as ") + path() + u'.');
    m_fileName->setPlaceholderText(harnessauthoring::makeSlug(m_title->text()));
    if (m_module) {
        const QStringList modules = knownModules();
        m_module->setPlaceholderText(modules.isEmpty() ? QStringLiteral("billing") : modules.first());
        m_modules->setText(QStringLiteral("Modules so far: ") + modules.join(QStringLiteral(", ")) + u'.');
        m_modules->setVisible(!modules.isEmpty());
    }
    // False for kinds without a module field. Otherwise the test is on the slug, not the typed
    // text: a module whose slug is "untitled" keeps the button off.
    const bool moduleMissing = m_module && harnessauthoring::makeSlug(m_module->text()) == u"untitled";
    m_commit->setEnabled(!m_busy && !isBlankTitle(m_title->text()) && !moduleMissing);
    m_commit->setText(m_busy ? QStringLiteral("Committing") : QStringLiteral("Commit to Harness"));
    m_commit->setToolTip(QStringLiteral("Commits ") + path() + QStringLiteral(" to ") + m_harness.repo);
}

// The reply is laid over a snapshot of the fields, and the result is written back. Domains and
// Issues are touched only where the reply carries them, so that a list typed by hand isn't
// rewritten in another form.
void HarnessDocumentEditor::apply(const AuthoringReply &reply)
{
    HarnessDocumentDraft d = draft();
    d.apply(reply);
    m_title->setText(d.title);
    m_status->setCurrentText(d.status);
    if (m_severity)
        m_severity->setCurrentText(d.severity);
    m_summary->setPlainText(d.summary);
    if (reply.domains)
        m_domains->setText(reply.domains->join(QStringLiteral(", ")));
    if (reply.issues)
        m_issues->setText(reply.issues->join(QStringLiteral(", ")));
    m_body->setPlainText(d.body);
}

void HarnessDocumentEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    loadTemplate();
}

void HarnessDocumentEditor::loadTemplate()
{
    // The coroutine outlives this call, so the lambda captures nothing and takes what it needs as
    // parameters, which are kept in the coroutine's frame. The dialog comes as a QPointer because
    // it may be gone after the wait; the store is a plain pointer and has to live until the
    // reading is done.
    const auto run = [](QPointer<HarnessDocumentEditor> self, HarnessStore *store, HarnessKind kind, QString org,
                        HarnessConfig harness) -> QCoro::Task<> {
        auto reading = harnessauthoring::guideTexts(*store, kind, org, harness);
        const QMap<QString, QString> guides = co_await std::move(reading);
        // A body typed or drafted meanwhile wins.
        if (!self || !self->m_body->toPlainText().isEmpty())
            co_return;
        const QString at = harness::kindTitle(kind).toLower() + QStringLiteral("/_template.md");
        const std::optional<QString> body =
            harnessauthoring::templateBody(guides.contains(at) ? std::optional(guides.value(at)) : std::nullopt);
        if (body)
            self->m_body->setPlainText(*body);
    };
    async::detach(run(this, &m_store, m_kind, m_org, m_harness), lcHarness(), QStringLiteral("reading a document template"));
}

// Takes the draft and the path once, before anything waits, so that the clash check, the commit
// and its message speak of the same document even if the day turns or a field is edited meanwhile.
void HarnessDocumentEditor::commit()
{
    if (m_busy)
        return;
    const HarnessDocumentDraft d = draft();
    const QString target = path();
    // Looks in the index as the store has it; with no index there is nothing to compare and the
    // commit goes ahead.
    if (const auto index = m_store.index(m_org, m_harness); index && index->documentAtPath(target)) {
        m_error->setText(harnessauthoring::clashSentence(target));
        m_error->show();
        return;
    }
    // Set before update(), which reads it to grey the button and change its text to "Committing".
    m_busy = true;
    m_error->hide();
    update();
    auto committing = harnessauthoring::commitNewDocument(m_store, m_org, m_harness, target,
                                                          harnessauthoring::commitMessage(m_kind, d.title), d.documentText());
    harnesseditors::runThenClose(this, std::move(committing), [this] { m_busy = false; },
                                 [this](const QString &failure) {
                                     // update() turns the button back on only if m_busy is false
                                     // by now, so the callback above has to run before this one.
                                     m_error->setText(failure);
                                     m_error->show();
                                     update();
                                 },
                                 QStringLiteral("committing a document"));
}
