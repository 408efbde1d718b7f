#pragma once

#include "boardtools/FieldDraft.h"
#include "boardtools/FieldMutations.h"
#include "foundation/Async.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class AuthStore;
class IssueStore;
class ProjectStore;
struct Board;
struct BoardField;

//! What opens the board fields editor for one board.
struct BoardItem;

namespace boardfields {

//! The items whose option GitHub's options update clears and the write sets again: each item
//! holding (as its one option) an option of `field` that `draft` keeps, with the kept option's
//! new name.
QList<std::pair<QString, QString>> itemsToSetAgain(const QList<BoardItem> &items, const BoardField &field,
                                                   const FieldDraft &draft);

} // namespace boardfields

struct BoardFieldsRequest
{
    qint64 number = 0;
    friend bool operator==(const BoardFieldsRequest &, const BoardFieldsRequest &) = default;
};

//! The state of the board fields editor: the field picked, its draft, and the stage the editor is
//! in (editing, reviewing a change or a deletion, writing, or failed with GitHub's sentence), with
//! the write that carries a reviewed draft to GitHub. The sheet draws it. Main thread only.
class BoardFieldsEditor final : public QObject
{
    Q_OBJECT
public:
    struct Stage
    {
        enum class Kind : quint8 { Editing, Reviewing, Writing, Failed };
        Kind kind = Kind::Editing;
        bool deleting = false;
        QString message;
        friend bool operator==(const Stage &, const Stage &) = default;
    };

    BoardFieldsEditor(ProjectStore &projects, IssueStore &issues, AuthStore &auth, QString org, qint64 number,
                      QObject *parent = nullptr);
    ~BoardFieldsEditor() override;

    const QString &org() const { return m_org; }
    qint64 number() const { return m_number; }
    const std::optional<QString> &selected() const { return m_selected; }
    const std::optional<FieldDraft> &draft() const { return m_draft; }
    const Stage &stage() const { return m_stage; }

    //! The cached board, or null.
    const Board *board() const;
    //! The cached board's field with this id, or null.
    const BoardField *field(const std::optional<QString> &id) const;

    //! The sheet came up: the board is loaded again, whatever the cache's age.
    void start();
    //! A sidebar row: editing a fresh draft of that field (none for an id not on the board).
    //! The row already selected changes nothing.
    void select(const std::optional<QString> &id);
    //! The "New Field" menu: no selection, editing a new draft of the type.
    void newField(const QString &dataType);
    //! The form's edits.
    void setDraft(FieldDraft draft);
    void revert();
    bool hasChanges() const;
    //! The problem shown in the bar: while editing a changed draft.
    std::optional<QString> shownProblem() const;
    bool canReview() const;
    void review(bool deleting);
    void back();
    //! "Back to Editing" after a failure: the draft is kept.
    void backToEditing();

    //! The usage counts of the draft's options, by the board field's name (or the draft's own).
    QHash<QString, int> usageCounts() const;
    //! The review's title, subtitle and lines. An options write's subtitle counts the items the
    //! write sets again, from the board's items as the review read them; it says so while they are
    //! being read. A write that sends no options has no subtitle.
    QString reviewTitle() const;
    QString reviewSubtitle() const;
    //! Whether the open draft's write sends the field's options (GitHub then makes them anew).
    bool sendsOptions() const;
    QList<FieldDraft::Change> reviewLines() const;

    //! The confirm button: writes the draft (or deletes its field) and ends in editing or failed.
    //! Nothing happens without GitHub access, a cached board or a draft.
    QCoro::Task<> write(bool deleting);

    //! The draft's options as sent: names without spaces and tabs at their ends.
    static QList<FieldOptionInput> inputs(const FieldDraft &draft);
    static QList<FieldOptionInput> inputs(const BoardField &field);

Q_SIGNALS:
    void changed();

private:
    void setStage(Stage stage);
    //! Reads the board's items for the review numbered `review` and counts those the write sets again.
    QCoro::Task<> countItemsToSetAgain(quint64 review);
    ProjectStore &m_projects;
    IssueStore &m_issues;
    AuthStore &m_auth;
    QString m_org;
    qint64 m_number = 0;
    std::optional<QString> m_selected;
    std::optional<FieldDraft> m_draft;
    Stage m_stage;
    //! Each review of an options write reads the items afresh; a reading that ends after another
    //! review began is dropped.
    quint64 m_review = 0;
    //! Ends the reading of a review that was left, and the reading as the editor goes.
    CancellationToken m_counting;
    std::optional<qsizetype> m_setAgainCount;
    QString m_countError;
};
