#pragma once

#include "foundation/CoalescedCall.h"
#include "reviews/ReviewRecords.h"
#include "reviews/ReviewedPullRequest.h"
#include "reviews/views/PostReviewSheet.h"
#include "sessions/CodeSession.h"
#include "sessions/views/SessionsEnvironment.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ClampedLink;
class NotSentNote;
class QBoxLayout;
class QFontMetrics;
class QLabel;
class QListView;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class MarkdownText;
namespace kit {
class LinkButton;
}

namespace reviews {

class ReviewDiffView;
class ReviewFilesModel;

//! What the reviewer status of the page's header reads.
struct ReviewerStatus
{
    QString label;
    QString symbol;
    Tint tint = Tint::secondary;
    //! The activity line: shown with a small spinner.
    bool working = false;

    friend bool operator==(const ReviewerStatus &, const ReviewerStatus &) = default;
};

//! "Starting", "Reading the PR", "Writing the review", or the last tool call ("Bash: gh pr diff 42").
QString activityText(const SessionStore &store, const QUuid &session);
//! The status as the header shows it, on one line of at most `room` points in `metrics`: a
//! longer activity line ("Bash: " and a long command) loses its middle, keeping the tool's name
//! and the command's end.
QString shownStatus(const QString &label, const QFontMetrics &metrics, int room = 260);
//! The first rule that holds: finished, posted (unless a new run works), not running, working,
//! needs you, review ready, nothing.
std::optional<ReviewerStatus> reviewerStatus(const SessionStore &store, const CodeSession &session,
                                             const std::optional<SessionTranscript::ReviewResult> &review,
                                             const QDateTime &now);

//! The review page of a reviewer session, in its tab of the sessions window: the pull request's
//! title and counts, where the reviewer stands, the review's verdict and summary, the changed files
//! beside the chosen file's diff with the findings and the user's comments on it, the
//! conversation with the reviewer, and the actions on the review as a whole.
class ReviewPage final : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        SessionsEnvironment environment;
        //! The signed-in user's access; none: the page loads nothing.
        std::function<std::optional<GitHubAPI>()> api;
        //! The signed-in user's login, whose earlier post a lost answer is looked for by.
        std::function<QString()> login = {};
    };

    ReviewPage(Inputs inputs, CodeSession session, QWidget *parent = nullptr);

    //! Loads the pull request again; a failure keeps what was loaded and shows the error.
    void load();

    const std::optional<ReviewedPullRequest> &pullRequest() const { return m_pullRequest; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> selectedFile() const { return m_selected; }
    void selectFile(const QString &selection);
    std::optional<SessionTranscript::ReviewResult> review() const;
    bool showsConversation() const;

    //! The title, a link to the pull request on at most two lines.
    ClampedLink *titleLabel() const { return m_title; }
    QLabel *countsLabel() const { return m_counts; }
    //! The repository and number, linking to the pull request.
    kit::LinkButton *repoLink() const { return m_repoLink; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *statusSymbol() const { return m_statusSymbol; }
    QLabel *verdictLabel() const { return m_verdict; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QListView *fileList() const { return m_files; }
    ReviewFilesModel *filesModel() const { return m_filesModel; }
    //! The detail pane's current content.
    QWidget *detail() const;
    ReviewDiffView *diff() const;
    QToolButton *conversationToggle() const { return m_toggle; }
    QWidget *conversationPane() const { return m_conversation; }
    QPushButton *reviewAgainButton() const { return m_again; }
    QPushButton *postedButton() const { return m_posted; }
    QPushButton *finishButton() const { return m_finish; }
    QPushButton *resumeButton() const { return m_resume; }
    QPushButton *postButton() const { return m_post; }
    //! The post sheet while it is open.
    PostReviewSheet *postSheet() const { return m_sheet; }
    //! Opens the post sheet (what "Post Review" does).
    void openPostSheet();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const CodeSession &session() const;
    void arrangeHeader();
    void refresh();
    void refreshSoon();
    void showDetail();
    QWidget *makeGeneralPane();
    QWidget *unavailable(const QString &title, const QString &symbol, const QString &description);

    Inputs m_inputs;
    CodeSession m_session;
    std::optional<ReviewedPullRequest> m_pullRequest;
    std::optional<QString> m_error;
    std::optional<QString> m_selected;
    std::optional<bool> m_conversationChoice;
    CoalescedCall m_refreshSoon{this, [this] { refresh(); }};
    //! What the detail pane shows now, so that a redraw keeps a diff that still fits.
    QString m_detailKey;
    //! The file the diff shows, so that a reload that changed it shows it afresh.
    std::optional<ReviewedPullRequest::File> m_detailFile;

    ClampedLink *m_title = nullptr;
    kit::LinkButton *m_repoLink = nullptr;
    QLabel *m_counts = nullptr;
    QBoxLayout *m_top = nullptr;
    QWidget *m_actions = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_statusSymbol = nullptr;
    QWidget *m_statusSpinner = nullptr;
    QToolButton *m_toggle = nullptr;
    QPushButton *m_openOnGitHub = nullptr;
    QPushButton *m_again = nullptr;
    NotSentNote *m_notSent = nullptr;
    QPushButton *m_posted = nullptr;
    QPushButton *m_finish = nullptr;
    QPushButton *m_resume = nullptr;
    QPushButton *m_post = nullptr;
    QWidget *m_verdictRow = nullptr;
    QLabel *m_verdict = nullptr;
    MarkdownText *m_summary = nullptr;
    QLabel *m_errorLabel = nullptr;
    QStackedWidget *m_fileStack = nullptr;
    QListView *m_files = nullptr;
    ReviewFilesModel *m_filesModel = nullptr;
    QStackedWidget *m_detailStack = nullptr;
    QPointer<QWidget> m_detail;
    QWidget *m_conversation = nullptr;
    QPointer<PostReviewSheet> m_sheet;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace reviews
