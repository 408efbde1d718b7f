#pragma once

#include "boardtools/BoardChecks.h"
#include "boards/BulkWriteSheet.h"
#include "foundation/LatestResult.h"
#include "org/OrgConfig.h"

#include <QAbstractItemModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class AuthStore;
class IssueStore;
class OrgConfigStore;
class Preferences;
class ProjectStore;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeView;
class Shell;
struct Board;

namespace kit {
class SymbolView;
}

//! The checks as a two-level list: a row per check that has issues, its issues beneath it.
class BoardChecksModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { Issue, Title, Status, TimeInStatus, PullRequests, ColumnCount };

    explicit BoardChecksModel(QObject *parent = nullptr);

    //! The checks and what the rows show of each issue (the signals of the same computation), with
    //! each issue's row texts by id where they were made beforehand (on a worker).
    void setChecks(QList<boardchecks::CheckGroup> groups, QHash<QString, IssueSignals> signals,
                   const QHash<QString, QStringList> &texts = {});
    const QList<boardchecks::CheckGroup> &groups() const { return m_groups; }
    //! The boxes the user cleared, by tick key; a check without a fix has no boxes.
    const QSet<QString> &unticked() const { return m_unticked; }

    //! Whether a column's texts are in the secondary text colour (all but the title).
    static bool secondary(int column) { return column != Title; }
    //! The reference and the time in status are set in digits of one width, so that they line up.
    static bool digits(int column) { return column == Issue || column == TimeInStatus; }

    //! The check of a header row, or none.
    std::optional<IssueSignals::Flag> checkAt(const QModelIndex &index) const;
    //! The issue of an issue row, or null.
    const IssueRecord *issueAt(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void tickedChanged(IssueSignals::Flag flag);

private:
    //! Gives the section at `row` the issues of `group`, which has its check.
    void replaceIssues(int row, boardchecks::CheckGroup group, QList<QStringList> texts);

    QList<boardchecks::CheckGroup> m_groups;
    //! Whether each group's check has a fix (its rows have tick boxes).
    QList<bool> m_fixes;
    //! Each group's rows' texts, column by column.
    QList<QList<QStringList>> m_texts;
    QHash<QString, IssueSignals> m_signals;
    QSet<QString> m_unticked;
};

namespace boardhygiene {

//! The checks and what the rows show of each listed issue, worked out together.
struct Checks
{
    boardchecks::CheckGroups checks;
    QHash<QString, IssueSignals> signals;
    //! What each listed issue's row shows, column by column, by issue id.
    QHash<QString, QStringList> texts;
};
//! What the checks are made of: they are worked out again only when one of these changes.
struct ChecksKey
{
    quint64 revision = 0;
    OrgConfig config;

    friend bool operator==(const ChecksKey &, const ChecksKey &) = default;
};
//! How the page works out its checks; compute() unless a test counts its calls. Runs on a worker.
using ChecksFunction = std::function<Checks(const OrgConfig &, const IssueHistory &, const QDateTime &)>;
//! The checks of `history` under `config`'s workflow board at `now`, with each listed issue's signals.
Checks compute(const OrgConfig &config, const IssueHistory &history, const QDateTime &now);

} // namespace boardhygiene

//! The Board Hygiene page: the workflow board's checks against the code, with the fixes that move
//! the ticked issues to the board's done status or close them, confirmed in the write sheet.
class BoardHygieneView final : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        IssueStore &issues;
        OrgConfigStore &configs;
        ProjectStore &projects;
        AuthStore &auth;
        Preferences &preferences;
        QString org;
        QString windowId;
        //! Opens an issue; unset where the window has no page stack.
        std::function<void(const IssueRecord &)> openIssue;
    };

    explicit BoardHygieneView(Inputs inputs, QWidget *parent = nullptr);
    ~BoardHygieneView() override;

    //! "placeholder", "progress" or "list": what the page shows.
    QString state() const;
    QString placeholderTitle() const;
    //! The symbol over the placeholder's title; empty when the page shows no placeholder.
    QString placeholderSymbol() const;
    BoardChecksModel &model() const { return *m_model; }
    QTreeView *list() const { return m_list; }
    //! The header of a check's section: its title line, explanation and fix button.
    QWidget *header(IssueSignals::Flag flag) const;
    //! The fix button's text and whether it can be pressed; none for a check without a fix.
    std::optional<std::pair<QString, bool>> fixButton(IssueSignals::Flag flag) const;
    //! Opens the fix sheet of a check, as its button does.
    void startFix(IssueSignals::Flag flag);
    BulkWriteSheet *fixSheet() const { return m_sheet; }
    //! One row of a fix sheet: the issue closed, or moved to the board's done status. Signed out,
    //! or for an issue the fix does not hold, it fails with the sentence the row shows: nothing
    //! was written.
    QCoro::Task<> writeFixRow(boardchecks::Fix fix, const Board *board, QString issueId);

    //! Syncs the issue history for the window's metrics window, then loads the workflow board.
    void refreshChecks();
    //! Replaces how the checks are worked out, and works them out again with it.
    void setChecksFunction(boardhygiene::ChecksFunction compute);
    //! Checks are being worked out for the history and settings of now.
    bool computing() const { return !m_checks.isCurrent(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void recompute();
    void showChecks();
    //! Gives each check's section its header, or brings the one it has up to date where it stands.
    void updateHeaders();
    //! Sets the reference, status, time and pull-request columns to their widest cell.
    void fitColumns();
    const Board *workflowBoard() const;

    Inputs m_in;
    BoardChecksModel *m_model;
    QStackedWidget *m_stack;
    kit::SymbolView *m_placeholderSymbol = nullptr;
    QLabel *m_placeholderTitle = nullptr;
    QLabel *m_placeholderText = nullptr;
    QTreeView *m_list = nullptr;
    //! What a section's header shows that changes: its title's count and its fix button.
    struct Header
    {
        QPointer<QWidget> widget;
        QLabel *title = nullptr;
        QPushButton *button = nullptr;
    };
    QHash<IssueSignals::Flag, Header> m_headers;
    QPointer<BulkWriteSheet> m_sheet;
    quint64 m_refresh = 0;
    bool m_refreshed = false;
    //! A press on the list is under way, and whether its release turned a tick box: that click
    //! ticks, it does not open the issue.
    bool m_pressing = false;
    bool m_tickedByPress = false;
    boardhygiene::ChecksFunction m_computeChecks;
    async::LatestResult<boardhygiene::ChecksKey, boardhygiene::Checks> m_checks;
};

namespace boardtoolsviews {

//! The Board Hygiene page, for the page stack.
void registerFeature(Shell &shell);

} // namespace boardtoolsviews
