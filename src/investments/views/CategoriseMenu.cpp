/*
 * Builds the submenu that shows and changes one issue's investment category. current() decides
 * whether the issue can be categorised and what it holds now, fill() turns that into checkable
 * entries, and a choice goes either to an InvestmentPrompt or straight into the stored manual
 * choices. The last two functions find the prompt that serves a widget, or make one.
 */
#include "investments/views/CategoriseMenu.h"

#include "investments/InvestmentChange.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "investments/views/InvestmentConfirmation.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"

#include <QActionGroup>
#include <QMenu>
#include <QWidget>

namespace categorisemenu {

namespace {

InvestmentConfig configOf(OrgConfigStore &configs, const QString &org)
{
    return investments::effectiveConfig(configs.config(org).get<InvestmentSettings>().investments);
}

} // namespace

// Asks current() before creating the submenu, so that an unknown issue does not leave an empty one
// behind.
bool add(QMenu &menu, OrgConfigStore &configs, IssueStore &issues, InvestmentPrompt *prompt, const QString &org,
         const QString &issueId)
{
    if (!current(configs, issues, org, issueId))
        return false;
    QMenu *sub = menu.addMenu(QStringLiteral("Investment category"));
    sub->setObjectName(QStringLiteral("categoriseMenu"));
    return fill(*sub, configs, issues, prompt, org, issueId);
}

// The outer optional is empty when the issue is not known; the inner one is empty when it is known
// but holds no category. Results are therefore wrapped explicitly: a bare std::nullopt at the end
// would hide the menu.
std::optional<std::optional<QUuid>> current(OrgConfigStore &configs, IssueStore &issues, const QString &org,
                                            const QString &issueId)
{
    const IssueHistory *history = org.isEmpty() ? nullptr : issues.history(org);
    if (!history || !history->issues.contains(issueId))
        return std::nullopt;
    const IssueRecord &issue = *history->issues.constFind(issueId);
    const InvestmentConfig config = configOf(configs, org);
    // Under in-app tracking just the hand-made choice counts. An issue placed by a rule reports no
    // category, and the menu ticks "Use Rules".
    if (config.trackingOrDefault().onGitHub()) {
        if (const InvestmentCategory *held = investments::githubCategory(config, issue))
            return std::optional<QUuid>(held->id);
    } else if (const auto manual = config.manual.constFind(issueId); manual != config.manual.cend()) {
        return std::optional<QUuid>(*manual);
    }
    return std::optional<QUuid>();
}

bool fill(QMenu &sub, OrgConfigStore &configs, IssueStore &issues, InvestmentPrompt *prompt, const QString &org,
          const QString &issueId)
{
    const std::optional<std::optional<QUuid>> held = current(configs, issues, org, issueId);
    if (!held)
        return false;
    const std::optional<QUuid> now = *held;
    const InvestmentConfig config = configOf(configs, org);
    const bool onGitHub = config.trackingOrDefault().onGitHub();

    auto *group = new QActionGroup(&sub);
    // Stores and prompt are held by reference or pointer and must outlive the submenu.
    const auto choose = [&configs, &issues, prompt, org, issueId, onGitHub](const std::optional<InvestmentCategory> &chosen) {
        if (prompt) {
            // Looked up again at the click, since the issue may have left the store after the menu
            // was filled.
            const IssueHistory *history = issues.history(org);
            if (!history || !history->issues.contains(issueId))
                return;
            QList<InvestmentChange> changes;
            if (const std::optional<InvestmentChange> change
                = InvestmentChange::make(*history->issues.constFind(issueId), chosen, configOf(configs, org)))
                changes.append(*change);
            prompt->submit(changes, org, configs);
            return;
        }
        if (onGitHub)
            return;
        // Removing the entry hands the issue back to the rules.
        investments::update(configs, org, [&](InvestmentConfig &c) {
            if (chosen)
                c.manual.insert(issueId, chosen->id);
            else
                c.manual.remove(issueId);
        });
    };
    QAction *none = sub.addAction(onGitHub ? QStringLiteral("None") : QStringLiteral("Use Rules"));
    none->setCheckable(true);
    none->setChecked(!now);
    group->addAction(none);
    QObject::connect(none, &QAction::triggered, &sub, [choose] { choose(std::nullopt); });
    sub.addSeparator();
    for (const InvestmentCategory &category : config.categories) {
        QAction *entry = sub.addAction(category.name);
        entry->setCheckable(true);
        entry->setChecked(now == category.id);
        // Under GitHub tracking a category without a GitHub value has nothing to write, so it is
        // shown but cannot be chosen.
        entry->setEnabled(!onGitHub || (category.githubValue && !category.githubValue->isEmpty()));
        group->addAction(entry);
        // The category is captured by copy because `config` ends with this function, before any
        // click.
        QObject::connect(entry, &QAction::triggered, &sub, [choose, category] { choose(category); });
    }
    return true;
}

// Climbs from the widget itself outwards, so the nearest prompt wins. Looking at direct children
// only keeps a prompt deep inside a neighbouring part from being picked up.
InvestmentPrompt *surroundingPrompt(QWidget *widget)
{
    for (QWidget *around = widget; around; around = around->parentWidget())
        if (auto *prompt = around->findChild<InvestmentPrompt *>(QString(), Qt::FindDirectChildrenOnly))
            return prompt;
    return nullptr;
}

// A new prompt becomes a child of `host`, which owns it, and the next call for the same host finds
// it there instead of making a second.
InvestmentPrompt &windowPrompt(QWidget &host, AuthStore &auth, IssueStore &issues)
{
    if (InvestmentPrompt *around = surroundingPrompt(&host))
        return *around;
    auto *own = new InvestmentPrompt(&host);
    investmentprompthost::attach(*own, auth, issues, &host);
    return *own;
}

} // namespace categorisemenu
