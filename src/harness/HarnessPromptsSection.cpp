/*
 * Shows the prompts of one harness as a settings column: a heading, a status line, one row per
 * prompt and a button for a new one. The constructor builds the fixed widgets once, and rebuild()
 * fills in whatever depends on the index, first at construction and again when the store reports a
 * change that concerns this harness. Nothing is edited here: the buttons hand a library, and for
 * an edit the prompt too, to the callback given at construction. The store is held by reference,
 * so it has to outlive the section.
 */
#include "harness/HarnessEditors.h"

#include "harness/HarnessEditorParts.h"
#include "harness/HarnessStore.h"
#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace harnesseditorparts;

// The prompts of a harness, in the settings.

HarnessPromptsSection::HarnessPromptsSection(HarnessStore &store, QString org, HarnessConfig setup, bool showsName,
                                             std::function<void(const HarnessPromptLibrary &, const std::optional<HarnessPrompt> &)> open,
                                             QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_org(std::move(org))
    , m_setup(std::move(setup))
    , m_showsName(showsName)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("harnessPrompts"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_heading = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, this);
    column->addWidget(m_heading);
    m_status = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this)->wrapping();
    column->addWidget(m_status);
    m_rows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    m_new = new QPushButton(QStringLiteral("New Prompt"), this);
    auto *newRow = new QHBoxLayout;
    newRow->addWidget(m_new);
    newRow->addStretch(1);
    column->addLayout(newRow);
    column->addWidget(caption(QStringLiteral("What Claude Code sessions are told besides Dovrin's own prompt, for everyone in ") + m_org
                                  + QStringLiteral(". Each is offered when work, a review or planning starts (defaults ticked, a repo's own "
                                                   "default in place of the general ones), or from the menu under a session's terminal, "
                                                   "and can bring skills from the harness's skills folder. Saving commits it to ")
                                  + m_setup.repo + u'.',
                              this));
    connect(m_new, &QPushButton::clicked, this, [this] {
        // The library is read at the moment of the click, and the missing prompt beside it stands
        // for a new one. Without a callback the click does nothing.
        if (m_open)
            m_open(HarnessPromptLibrary::fromIndex(m_store.index(m_org, m_setup).get()), std::nullopt);
    });
    connect(&store, &HarnessStore::indexChanged, this, [this](const QString &changed, const QString &repo) {
        // An empty organisation name counts as a change to every harness; otherwise both the
        // organisation and the repository have to match.
        if (changed.isEmpty() || (changed == m_org && repo == m_setup.repo))
            rebuild();
    });
    // Comes last because it writes to the heading, status, rows and button made above.
    rebuild();
}

QString HarnessPromptsSection::heading() const
{
    return m_heading->text();
}

QString HarnessPromptsSection::status() const
{
    // isHidden() tells only whether the label itself was hidden, so the text is also reported
    // while the section is not yet on screen.
    return m_status->isHidden() ? QString() : m_status->text();
}

void HarnessPromptsSection::rebuild()
{
    // "acme/harness" is headed "Prompts in harness"; a repository text without any piece is shown
    // as it is.
    const QStringList pieces = m_setup.repo.split(u'/', Qt::SkipEmptyParts);
    m_heading->setText(m_showsName ? QStringLiteral("Prompts in ") + (pieces.isEmpty() ? m_setup.repo : pieces.last())
                                   : QStringLiteral("Prompts"));
    const std::shared_ptr<const HarnessIndex> index = m_store.index(m_org, m_setup);
    const HarnessPromptLibrary library = HarnessPromptLibrary::fromIndex(index.get());
    m_status->setText(!index ? QStringLiteral("Reading the harness.")
                             : QStringLiteral("No prompts in ") + m_setup.repo + QStringLiteral(" yet."));
    m_status->setVisible(library.prompts.isEmpty());
    // A null index means not read yet, which differs from an index without prompts: only the
    // latter allows adding one.
    m_new->setEnabled(index != nullptr);
    QLayout *layout = m_rows->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deletion waits for the event loop, so a button whose click leads to this rebuild is
        // still alive when its handler returns.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // takeAt() hands over the layout item, and deleting it does not delete the widget it held.
        delete item;
    }
    m_rowTexts.clear();
    m_editButtons.clear();
    for (const HarnessPrompt &prompt : library.prompts) {
        auto *row = new QWidget(m_rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto *label = new QVBoxLayout;
        label->setSpacing(2);
        const QString summary = harnessprompteditor::promptSummary(prompt);
        label->addWidget(kit::label(prompt.title, TextStyle::Body, ThemeColor::TextPrimary, row)->wrapping());
        label->addWidget(caption(summary, row));
        line->addLayout(label, 1);
        auto *edit = new QPushButton(QStringLiteral("Edit"), row);
        // Library and prompt are captured by value, so the click opens what the row shows and does
        // not depend on this function's locals.
        connect(edit, &QPushButton::clicked, this, [this, library, prompt] {
            if (m_open)
                m_open(library, prompt);
        });
        line->addWidget(edit);
        layout->addWidget(row);
        // Texts and buttons are appended together, so the same position in both lists belongs to
        // the same row.
        m_rowTexts.append(prompt.title + QStringLiteral(" — ") + summary);
        m_editButtons.append(edit);
    }
}
