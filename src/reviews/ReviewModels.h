#pragma once

#include "reviews/ReviewRecords.h"
#include "reviews/ReviewedPullRequest.h"
#include "sessions/ReviewDraft.h"
#include "sessions/SessionTranscript.h"

#include <QAbstractListModel>

#include <optional>

namespace reviews {

//! The file list's selection of the findings on no changed file: NUL then "general", which no
//! path can equal.
inline const QString generalSelection = QString(QChar(0)) + QStringLiteral("general");

//! Findings whose path names no changed file, in the reviewer's order.
QList<SessionTranscript::Finding> generalFindings(const QList<SessionTranscript::Finding> &findings,
                                                  const ReviewedPullRequest &pullRequest);
//! The findings on `path` (compared exactly), dismissed ones included.
QList<SessionTranscript::Finding> fileFindings(const QList<SessionTranscript::Finding> &findings, const QString &path);
//! Those of `findings` the draft has not dismissed.
QList<SessionTranscript::Finding> openFindings(const QList<SessionTranscript::Finding> &findings, const ReviewDraft &draft);
//! The first of the highest severity rank; none for no findings.
std::optional<SessionTranscript::Finding> mostSevere(const QList<SessionTranscript::Finding> &findings);

//! The review page's file list: the row of general findings (when there are any), then one row
//! per changed file with its open findings' count, tinted by the most severe, and a mark when the
//! user commented on it. Empty while the pull request loads.
class ReviewFilesModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        //! The row's selection value: a path, or generalSelection.
        SelectionRole = Qt::UserRole + 1,
        //! The path without its last component.
        FolderRole,
        //! The number of open findings (0: no badge).
        BadgeCountRole,
        //! The badge's colour.
        BadgeColorRole,
        //! Whether the user commented on the file.
        OwnCommentRole,
        //! True on the row of general findings.
        GeneralRole
    };

    explicit ReviewFilesModel(QObject *parent = nullptr);

    void setContent(const std::optional<ReviewedPullRequest> &pullRequest, const QList<SessionTranscript::Finding> &findings,
                    const ReviewDraft &draft);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! The row of a selection value; -1 when none.
    int rowOf(const QString &selection) const;

private:
    struct Row
    {
        QString selection;
        QString title;
        QString folder;
        QString tooltip;
        int badge = 0;
        Tint tint = Tint::secondary;
        bool ownComment = false;
        bool general = false;

        friend bool operator==(const Row &, const Row &) = default;
    };
    QList<Row> m_rows;
};

//! The diff pane of one file as a list: the findings no row shows first, the message of a file
//! without rows, then every diff row followed by the findings on its new-side line and the user's
//! comments on it. The cards' widgets are the view's; this says where they go.
class ReviewDiffModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class ItemKind
    {
        unplacedFinding,
        message,
        row,
        rowFinding,
        ownComment
    };

    enum Role
    {
        KindRole = Qt::UserRole + 1,
        //! A row's DiffLine::Kind as an integer.
        LineKindRole,
        //! The anchor's line number of a row; null without one.
        GutterRole,
        //! The index in the file's findings of a finding item.
        FindingRole,
        //! The comment's id of an own comment item.
        CommentRole
    };

    struct Item
    {
        ItemKind kind = ItemKind::row;
        //! Into the file's lines.
        int row = -1;
        //! Into the file's findings.
        int finding = -1;
        QUuid comment;

        friend bool operator==(const Item &, const Item &) = default;
    };

    explicit ReviewDiffModel(QObject *parent = nullptr);

    void setContent(const ReviewedPullRequest::File &file, const QList<SessionTranscript::Finding> &findings, const ReviewDraft &draft);

    const ReviewedPullRequest::File &file() const { return m_file; }
    const QList<SessionTranscript::Finding> &findings() const { return m_findings; }
    const QList<Item> &items() const { return m_items; }
    const ReviewDraft &draft() const { return m_draft; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! Only diff rows are selectable.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    //! The text of the diff rows among `indexes`, in the diff's order, one line each, as the file
    //! has them (an empty row stays empty).
    QString copiedText(const QModelIndexList &indexes) const;

    //! "Renamed, with no changes to its contents." or "No diff to show: a binary file, or too big
    //! for GitHub to send.".
    static QString emptyText(const ReviewedPullRequest::File &file);
    //! Where an own comment on a row goes: its new-side line, else its old side; none on hunk and
    //! note rows.
    struct Anchor
    {
        int line = 0;
        bool isOld = false;
    };
    static std::optional<Anchor> anchor(const DiffLine &row);
    //! Whether the comment shows under the row (see the class note).
    static bool belongs(const ReviewDraft::Comment &comment, const QString &path, const DiffLine &row);
    //! A new comment on the row: a new id, the file's path, the anchor's line and side.
    static std::optional<ReviewDraft::Comment> commentOn(const QString &path, const DiffLine &row, const QString &body);

private:
    ReviewedPullRequest::File m_file;
    QList<SessionTranscript::Finding> m_findings;
    ReviewDraft m_draft;
    QList<Item> m_items;
};

} // namespace reviews
