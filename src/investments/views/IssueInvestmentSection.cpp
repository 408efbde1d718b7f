/*
 * Shows one issue's investment category on a button and offers the choices in its menu. refresh()
 * sets the section's visibility and the button's text from the two stores; it runs at the end of
 * construction and again when either store reports a change for this issue's organisation. The
 * menu is built separately, each time it is about to open, so it needs no upkeep in between. Both
 * stores are held by reference and must outlive the section.
 */
#include "investments/views/IssueInvestmentSection.h"

#include "investments/InvestmentChange.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "investments/views/CategoriseMenu.h"
#include "investments/views/InvestmentConfirmation.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

IssueInvestmentSection::IssueInvestmentSection(OrgConfigStore &configs, IssueStore &issues, AuthStore &auth,
                                               IssueReference reference, InvestmentPrompt *prompt, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_issues(issues)
    , m_reference(std::move(reference))
    , m_prompt(prompt)
{
    setObjectName(QStringLiteral("investmentSection"));
    if (!m_prompt) {
        // The section is the parent of its own prompt, so the two go together. A prompt passed in
        // belongs to someone else; m_prompt is a QPointer and turns null if that one is deleted
        // first.
        auto *own = new InvestmentPrompt(this);
        investmentprompthost::attach(*own, auth, issues, this);
        m_prompt = own;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::spacing::compact);
    column->addWidget(kit::label(QStringLiteral("Investment"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    // The picker reads as a form row: its label, then the choice.
    auto *row = new QHBoxLayout;
    row->setSpacing(theme::spacing::compact);
    auto *label = kit::label(QStringLiteral("Investment category"), TextStyle::Body, ThemeColor::TextPrimary, this);
    label->setObjectName(QStringLiteral("investmentCategoryLabel"));
    row->addWidget(label);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("investmentCategory"));
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_menu = new QMenu(m_button);
    m_button->setMenu(m_menu);
    // aboutToShow comes before the menu is displayed, so the entries are in place when it appears.
    connect(m_menu, &QMenu::aboutToShow, this, &IssueInvestmentSection::fillMenu);
    row->addWidget(m_button);
    row->addStretch(1);
    column->addLayout(row);

    // Passing `this` as context ends the connection with the section, so the lambda can't run on a
    // deleted one. Changes in other organisations are ignored.
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &org) {
        if (org == m_reference.org)
            refresh();
    });
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &org) {
        if (org == m_reference.org)
            refresh();
    });
    refresh();
}

void IssueInvestmentSection::refresh()
{
    const InvestmentConfig config
        = investments::effectiveConfig(m_configs.config(m_reference.org).get<InvestmentSettings>().investments);
    const InvestmentTracking tracking = config.trackingOrDefault();
    // There are two levels: an empty outer optional means the issue isn't in the loaded history,
    // an empty inner one that it is there without a category of its own.
    const std::optional<std::optional<QUuid>> held = categorisemenu::current(m_configs, m_issues, m_reference.org, m_reference.id);
    // A board field has its own editor among the board fields; an issue not in the loaded history
    // has nothing to choose from yet.
    setVisible(tracking.kind != InvestmentTracking::Kind::ProjectField && held.has_value());
    // The text for an issue without a category. It also stays when the held id matches no category
    // in the configuration.
    QString text = tracking.onGitHub() ? QStringLiteral("None") : QStringLiteral("Use Rules");
    if (held && *held) {
        if (const InvestmentCategory *category = config.category(**held))
            text = category->name;
    }
    m_button->setText(text);
}

void IssueInvestmentSection::fillMenu()
{
    m_menu->clear();
    // clear() removes the menu's actions but not the action groups parented to it, which would
    // otherwise pile up with each opening.
    qDeleteAll(m_menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    categorisemenu::fill(*m_menu, m_configs, m_issues, m_prompt, m_reference.org, m_reference.id);
}
