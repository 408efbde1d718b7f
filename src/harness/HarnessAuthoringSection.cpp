/*
 * Edits an organisation's drafting instructions, one document kind at a time, in a single text box
 * below a row of kind buttons. load() fills the box with the instruction in force for the chosen
 * kind, and update() derives the status line, buttons and footer by comparing the box with the
 * stored settings. Typing and settings changes run update() alone, so neither replaces the text,
 * while showing the section or picking another kind runs load(). Saving and restoring write
 * through harnesssettings and then refresh the same state.
 */
#include "harness/HarnessEditors.h"

#include "harness/HarnessEditorParts.h"
#include "harness/HarnessSettings.h"
#include "org/OrgConfigStore.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace harnesseditorparts;

// The drafting instructions, in the settings.

HarnessAuthoringSection::HarnessAuthoringSection(OrgConfigStore &configs, QString org, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_org(std::move(org))
{
    setObjectName(QStringLiteral("harnessAuthoring"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(kit::label(QStringLiteral("Drafting with Claude"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    auto *picker = new QHBoxLayout;
    picker->addWidget(kit::label(QStringLiteral("For"), TextStyle::Body, ThemeColor::TextPrimary, this));
    // The kinds' segments sit side by side, joined, as one control.
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    picker->addLayout(segments);
    m_kinds = new QButtonGroup(this);
    m_kinds->setExclusive(true);
    for (const HarnessKind kind : harness::allKinds) {
        auto *segment = new QPushButton(authoringsection::label(kind), this);
        segment->setCheckable(true);
        segment->setChecked(kind == m_kind);
        // The kind's integer value serves as the button id, which idClicked hands back and
        // setKind() uses to find the segment.
        m_kinds->addButton(segment, int(kind));
        segments->addWidget(segment);
    }
    picker->addStretch(1);
    column->addLayout(picker);
    m_text = new QPlainTextEdit(this);
    QFont mono = theme::font(TextStyle::Monospaced);
    mono.setPixelSize(theme::textSize(TextStyle::Callout));
    m_text->setFont(mono);
    m_text->setMinimumHeight(200);
    column->addWidget(m_text);
    auto *row = new QHBoxLayout;
    m_status = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this);
    row->addWidget(m_status);
    row->addStretch(1);
    m_restore = new QPushButton(QStringLiteral("Restore Default"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    row->addWidget(m_restore);
    row->addWidget(m_save);
    column->addLayout(row);
    m_footer = caption(QString(), this);
    column->addWidget(m_footer);
    // idClicked comes from clicks and not from setChecked(), so setKind() can check a segment
    // without calling itself again.
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { setKind(HarnessKind(id)); });
    connect(m_text, &QPlainTextEdit::textChanged, this, &HarnessAuthoringSection::update);
    connect(m_save, &QPushButton::clicked, this, &HarnessAuthoringSection::save);
    connect(m_restore, &QPushButton::clicked, this, &HarnessAuthoringSection::restoreDefault);
    // Another change to the settings refreshes the status and buttons but leaves the editor alone,
    // so text being typed survives. An empty name counts as concerning this organisation too.
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            update();
    });
    // Stays last: load() and update() use the editor, the labels and both buttons, which must
    // exist by then.
    load();
}

// Each show event reads the stored instruction again, replacing whatever was left unsaved in the
// editor.
void HarnessAuthoringSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    load();
}

void HarnessAuthoringSection::setKind(HarnessKind kind)
{
    if (QAbstractButton *segment = m_kinds->button(int(kind)))
        segment->setChecked(true);
    // Clicking the kind already chosen stops here, which keeps its unsaved text.
    if (kind == m_kind)
        return;
    // Unsaved text of the previous kind is dropped.
    m_kind = kind;
    load();
}

void HarnessAuthoringSection::load()
{
    m_text->setPlainText(authoringsection::effectiveInstruction(m_kind, m_configs.config(m_org).get<AuthoringSettings>()));
    update();
}

QString HarnessAuthoringSection::statusText() const
{
    return m_status->text();
}

QString HarnessAuthoringSection::footerText() const
{
    return m_footer->text();
}

// Hides QWidget::update(): a call inside this class recomputes the controls and does not schedule
// a repaint.
void HarnessAuthoringSection::update()
{
    const AuthoringSettings settings = m_configs.config(m_org).get<AuthoringSettings>();
    const bool own = harnessauthoring::hasCustomPrompt(m_kind, settings);
    m_status->setText(own ? QStringLiteral("The org's own") : QStringLiteral("Dovrin's default"));
    m_restore->setEnabled(own);
    // Compares the exact text with the instruction in force, so typing a change and then undoing
    // it by hand disables Save again.
    m_save->setEnabled(m_text->toPlainText() != authoringsection::effectiveInstruction(m_kind, settings));
    m_footer->setText(authoringsection::footerText(m_kind));
}

void HarnessAuthoringSection::save()
{
    harnesssettings::setAuthoringPrompt(m_configs, m_org, m_kind, m_text->toPlainText().trimmed(),
                                        harnessauthoring::defaultAuthoringPrompt(m_kind));
    update();
}

// Acts at once, without Save, and drops unsaved edits by filling the editor with the built-in
// text.
void HarnessAuthoringSection::restoreDefault()
{
    harnesssettings::resetAuthoringPrompt(m_configs, m_org, m_kind);
    m_text->setPlainText(harnessauthoring::defaultAuthoringPrompt(m_kind));
    update();
}
