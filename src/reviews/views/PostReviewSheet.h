#pragma once

#include "reviews/ReviewPost.h"
#include "sessions/CodeSession.h"

#include <QDialog>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SegmentedPicker;
class SessionStore;

namespace reviews {

//! The sheet that posts a review: the event, the body (filled from the reviewer's summary and the
//! findings no diff line shows), the line comments it will post, and "Post to GitHub". A refusal
//! stays on the sheet as "GitHub didn't take it: …"; a post records itself in the draft.
class PostReviewSheet final : public QDialog
{
    Q_OBJECT

public:
    struct Inputs
    {
        SessionStore &store;
        //! The signed-in user's access and login; none: posting does nothing.
        std::function<std::optional<GitHubAPI>()> api;
        std::function<QString()> login;
    };

    PostReviewSheet(Inputs inputs, CodeSession session, ReviewedPullRequest pullRequest,
                    std::optional<SessionTranscript::ReviewResult> review, QWidget *parent = nullptr);

    QString event() const { return m_event; }
    void setEvent(const QString &event);
    QPlainTextEdit *bodyField() const { return m_body; }
    QLabel *bodyFooter() const { return m_footer; }
    QLabel *inlineHeader() const { return m_inlineHeader; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *postButton() const { return m_post; }
    QPushButton *cancelButton() const { return m_cancel; }
    //! The segment of the event picker that stands for `event` ("COMMENT", "APPROVE", ...).
    QAbstractButton *choice(const QString &event) const;
    bool isSending() const { return m_sending; }

    //! The line comments and body findings as the draft stands now.
    Partition partition() const;
    //! Posts with the line comments the sheet shows.
    void post();

private:
    void refresh();

    Inputs m_inputs;
    CodeSession m_session;
    ReviewedPullRequest m_pullRequest;
    std::optional<SessionTranscript::ReviewResult> m_review;
    QString m_event = QStringLiteral("COMMENT");
    bool m_sending = false;
    SegmentedPicker *m_events = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QLabel *m_footer = nullptr;
    QLabel *m_inlineHeader = nullptr;
    QVBoxLayout *m_inlineList = nullptr;
    QWidget *m_inlineBox = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_post = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace reviews
