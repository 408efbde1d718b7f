#pragma once

#include "issues/IssueReference.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessPromptLibrary.h"
#include "sessions/views/SessionLaunchSheet.h"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>

class AuthStore;
class DetailStore;
class HarnessStore;
class IssueStore;
class OrgConfigStore;
class Preferences;
#include <QMessageBox>
class SessionStore;
struct CodeSession;

//! The button that puts Claude Code to work on an issue. With the issue's own session it reads
//! "Open Session" and shows it; otherwise "Work on This": disabled with the reason while the
//! organisation's harness cannot be used, else it asks whether to record the session in the
//! harness (unless the user said not to ask again for the organisation), makes the session with
//! its brief, records it when asked, and shows it in the sessions window.
class StartSessionButton final : public QPushButton
{
    Q_OBJECT

public:
    struct Stores
    {
        SessionStore &sessions;
        IssueStore &issues;
        DetailStore &details;
        OrgConfigStore &configs;
        HarnessStore &harness;
        AuthStore &auth;
        Preferences &preferences;
        //! Shows the sessions window (with the tab the store selected).
        std::function<void()> openWindow;
        //! Commits the session's brief and record to its harness, then calls back whatever came
        //! of it; unset: sessions are not recorded.
        std::function<void(const CodeSession &, std::optional<QString> startedBy, std::function<void()> done)> record = {};
    };

    StartSessionButton(Stores stores, IssueReference reference, QWidget *parent = nullptr);

    //! The repositories the issue touches: its own, then those of its linked pull requests.
    QStringList repositories() const;
    //! The harness that serves them; none when the organisation has none.
    std::optional<HarnessConfig> coveringHarness() const;
    //! Why no session can start yet; none when one can (or when the launch picks the harness).
    std::optional<QString> setupProblem() const;
    //! What recording commits, as the record question explains it.
    QString recordExplanation() const;

    //! The record question while it is open.
    QMessageBox *recordQuestion() const { return m_question; }
    //! The launch sheet while it is open.
    SessionLaunchSheet *launchSheet() const { return m_sheet; }
    //! The placeholder values of the team's prompts for the issue.
    QHash<QString, QString> promptValues() const;

private:
    void refresh();
    void press();
    void askToRecord();
    void start(bool record, const std::optional<HarnessConfig> &harness);
    void showLaunchSheet(const HarnessConfig &initial, const QList<HarnessConfig> &harnesses);
    QString recordKey() const;

    Stores m_stores;
    IssueReference m_reference;
    QPointer<QMessageBox> m_question;
    QPointer<SessionLaunchSheet> m_sheet;
    //! The team's prompts and skills the next start composes into the session's first prompt.
    PromptChoice m_choice;
};
