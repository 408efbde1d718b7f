#pragma once

#include "investments/InvestmentChange.h"
#include "issues/IssueRecords.h"

#include <QHash>

#include <QWidget>

class InvestmentPrompt;
class IssueStore;
class ProjectStore;
class QLabel;
class OrgConfigStore;
class QVBoxLayout;

namespace investmentsettings {

//! "Label", or the board field's name and " option"; empty for in-app tracking.
QString kindWord(const InvestmentTracking &tracking);
//! A row's subtitle: "Label: feature · 12 stored issues · 1 rule to suggest" under GitHub tracking,
//! "2 rules · 12 stored issues" otherwise.
QString subtitle(const InvestmentCategory &category, const InvestmentTracking &tracking, qsizetype stored);
//! The text under the list: how an issue finds its category under the tracking.
QString footer(const InvestmentTracking &tracking);
//! How many stored issues each category holds, by its id.
QHash<QUuid, qsizetype> counts(const InvestmentConfig &config, const IssueHistory *history);
//! The two categories at `index` and `index + offset` swapped; unchanged when either is outside.
void move(InvestmentConfig &config, qsizetype index, int offset);
//! "New category" in the lowest free slot (0 when none is free), with no rules.
InvestmentCategory newCategory(const InvestmentConfig &config);
//! The writes that put the choices made in Dovrin on GitHub: one per stored issue whose chosen
//! category still exists and differs from what GitHub holds.
QList<InvestmentChange> handChoicesToWrite(const InvestmentConfig &config, const IssueHistory *history);

} // namespace investmentsettings

//! The Investments pane of the organisation settings: how categories are tracked, then the
//! categories in the order that decides ties, with their stored issue counts, reordering, an
//! editor, a new category, the preset and the hand-made choices cleared. Every change goes through
//! the organisation's settings; the section draws itself again from them.
class InvestmentCategoriesSection final : public QWidget
{
    Q_OBJECT

public:
    //! `projects`: the boards to pick a tracked field from (none: the pickers wait); `prompt`: where
    //! the choices made in Dovrin go to be written to GitHub (none: they cannot be).
    InvestmentCategoriesSection(OrgConfigStore &configs, IssueStore &issues, QString org, ProjectStore *projects = nullptr,
                                InvestmentPrompt *prompt = nullptr, QWidget *parent = nullptr);

    InvestmentConfig config() const;
    void setPrompt(InvestmentPrompt *prompt)
    {
        m_prompt = prompt;
        rebuild();
    }
    //! Opens the editor of a category; a new one joins the configuration when its editor is done.
    void edit(const InvestmentCategory &category);
    //! Hands the choices made in Dovrin to the prompt, which asks before writing them.
    void writeHandChoices();
    //! Asks before replacing the categories with the preset.
    void confirmPreset();

private:
    void rebuild();
    void update(const std::function<void(InvestmentConfig &)> &change);

    OrgConfigStore &m_configs;
    IssueStore &m_issues;
    ProjectStore *m_projects;
    InvestmentPrompt *m_prompt;
    QString m_org;
    QLabel *m_problem;
    QVBoxLayout *m_content;
};
