#pragma once

#include "foundation/CoalescedCall.h"
#include "reviews/ReviewModels.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

class QLabel;
class QListView;
class SessionStore;

namespace reviews {

class ReviewCommentEditor;

//! One changed file on the review page: its path and counts, then its diff as a list whose rows
//! carry the findings on their new-side lines and the user's own comments as cards; findings no
//! row shows are listed first. A click in a numbered row's gutter opens the comment editor over
//! that row.
class ReviewDiffView final : public QWidget
{
    Q_OBJECT

public:
    ReviewDiffView(SessionStore &store, const QUuid &session, const ReviewedPullRequest::File &file,
                   const QList<SessionTranscript::Finding> &findings, QWidget *parent = nullptr);

    ReviewDiffModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QLabel *header() const { return m_header; }
    //! The widget of an item (a card, or the empty file's message); null for a diff row.
    QWidget *itemWidget(int item) const;
    //! Opens the comment editor over the diff row `row` (an index into the file's lines); nothing
    //! on a row without a line number.
    void openEditor(int row);
    ReviewCommentEditor *editor() const { return m_editor; }

    void setFindings(const QList<SessionTranscript::Finding> &findings);
    //! Puts the text of the selected diff rows on the clipboard.
    void copySelection();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    SessionStore &m_store;
    QUuid m_session;
    ReviewedPullRequest::File m_file;
    QList<SessionTranscript::Finding> m_findings;
    ReviewDiffModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_header = nullptr;
    QPointer<QWidget> m_popup;
    bool m_relayoutQueued = false;
    QPointer<ReviewCommentEditor> m_editor;
    // Decisions redraw their cards themselves; comments added or removed change the items.
    CoalescedCall m_rebuildSoon{this, [this] {
                                    if (draftOf(m_store, m_session).comments != m_model->draft().comments)
                                        rebuild();
                                }};
};

} // namespace reviews
