#pragma once

#include "investments/InvestmentChange.h"

#include "ui/HeldSheet.h"

#include <QCoro/QCoroTask>

class AuthStore;
class IssueStore;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class Spinner;
namespace kit {
class SymbolView;
}

namespace investmentconfirmation {

//! "Update 1 issue on GitHub?" or "Update 3 issues on GitHub?".
QString title(qsizetype count);
//! What the tracking means for the writes; empty for in-app tracking.
QString explanation(const InvestmentTracking &tracking);
//! The footer after a run: "All 3 updated on GitHub.", "2 updated, 1 failed.", "Stopped: 1 updated, 2 not written.", …
QString outcome(qsizetype total, qsizetype done, qsizetype failed);

} // namespace investmentconfirmation

//! Asks before a batch of category changes is written to GitHub, then writes them one by one in
//! order (labels, or the board field), marking each row done or failed with its sentence; Stop
//! finishes the write under way and leaves the rest unwritten. While the writes run the sheet stays:
//! Escape asks to stop, and the summary shows once the write under way has ended.
class InvestmentConfirmation final : public HeldSheet
{
    Q_OBJECT

public:
    InvestmentConfirmation(InvestmentPrompt::Pending pending, AuthStore &auth, IssueStore &issues, QWidget *parent = nullptr);

    //! Writes the batch; nothing happens while signed out.
    QCoro::Task<> apply();
    bool isApplying() const { return m_applying; }

protected:
    bool isHeld() const override { return m_applying; }
    //! Escape during the run is "Stop".
    void escapeWhileHeld() override;

private:
    enum class RowMark : quint8 { Waiting, Writing, Done, Failed };
    void setRow(qsizetype row, RowMark mark, const std::optional<QString> &failure = std::nullopt);
    //! The footer's progress after `done` changes, with the next row brought to the list's middle.
    void showProgress(qsizetype done);

    InvestmentPrompt::Pending m_pending;
    AuthStore &m_auth;
    IssueStore &m_issues;
    //! Each row's mark: its symbol, and the spinner shown instead while its write runs.
    QList<kit::SymbolView *> m_marks;
    QList<Spinner *> m_spinners;
    QList<QLabel *> m_failures;
    QList<QWidget *> m_rows;
    QScrollArea *m_scroll;
    QProgressBar *m_progress;
    QLabel *m_count;
    QLabel *m_status;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    bool m_applying = false;
    bool m_stopping = false;
    bool m_finished = false;
};

namespace investmentprompthost {

//! Shows the confirmation, over the window `parent` is in, whenever `prompt` gets a batch (a new one
//! replaces the one showing), and clears the batch when it closes. The sheet outlives `parent` and
//! the prompt: a run under way goes on to its summary.
void attach(InvestmentPrompt &prompt, AuthStore &auth, IssueStore &issues, QWidget *parent);

} // namespace investmentprompthost
