#pragma once

#include "harness/HarnessConfig.h"
#include "harness/HarnessPromptLibrary.h"
#include "issues/ItemSelections.h"
#include "sessions/views/SessionLaunchSheet.h"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>

class OrgConfigStore;
class Preferences;
class SessionStore;

namespace reviews {

//! "Review with Claude" on a pull request, or "Open Review" once it has a review session. Disabled
//! with the reason while no review can start; opens the launch sheet when the organisation has
//! several harnesses or the harness has team review prompts or skills, else starts at once.
class ReviewWithClaudeButton final : public QPushButton
{
    Q_OBJECT

public:
    struct Stores
    {
        SessionStore &sessions;
        OrgConfigStore &configs;
        Preferences &preferences;
        //! Shows the sessions window.
        std::function<void()> openWindow;
    };

    ReviewWithClaudeButton(Stores stores, PullRequestReference reference, QWidget *parent = nullptr);

    std::optional<QString> setupProblem() const;
    SessionLaunchSheet *launchSheet() const { return m_sheet; }
    //! Picks the checkout path, starts the review with `choice` in `harness`, and shows it.
    void start(const std::optional<PromptChoice> &choice, const HarnessConfig &harness);

private:
    void refresh();
    void press();

    Stores m_stores;
    PullRequestReference m_reference;
    QPointer<SessionLaunchSheet> m_sheet;
};

} // namespace reviews
