#pragma once

#include "issues/IssueReference.h"

#include <QPointer>
#include <QWidget>

class AuthStore;
class InvestmentPrompt;
class IssueStore;
class OrgConfigStore;
class QMenu;
class QToolButton;

//! The "Investment" section of an issue's sheet and window: the issue's category on a button whose
//! menu holds the organisation's categories (the same choices as the rows' "Investment category").
//! Hidden while the organisation tracks its categories in a board field, whose editor is the
//! board's own. A choice under GitHub tracking waits in the investment prompt for its confirmation:
//! the section's own prompt (in an issue's own window) or the one it is given.
class IssueInvestmentSection final : public QWidget
{
    Q_OBJECT
public:
    //! `prompt` null: the section keeps its own prompt and shows its confirmation.
    IssueInvestmentSection(OrgConfigStore &configs, IssueStore &issues, AuthStore &auth, IssueReference reference,
                           InvestmentPrompt *prompt, QWidget *parent = nullptr);

    QToolButton *categoryButton() const { return m_button; }
    //! The menu the button opens, filled as it opens.
    QMenu *menu() const { return m_menu; }
    InvestmentPrompt *prompt() const { return m_prompt; }

private:
    void refresh();
    void fillMenu();

    OrgConfigStore &m_configs;
    IssueStore &m_issues;
    IssueReference m_reference;
    QPointer<InvestmentPrompt> m_prompt;
    QToolButton *m_button = nullptr;
    QMenu *m_menu = nullptr;
};
