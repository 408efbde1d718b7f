#pragma once

#include "shell/DetailSelection.h"
#include "foundation/Async.h"
#include "issues/OpenIssuesPage.h"
#include "ui/RelativeDateText.h"
#include "ui/RowList.h"
#include "boards/BulkWriteSheet.h"
#include "workload/OffBoardModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AuthStore;
class IssueFilterBar;
class QComboBox;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;

namespace kit {
class Label;
}

//! The painted row of an issue off the board: title, then repository and number, author, when it
//! was opened or closed, the boards it is on and its first labels, and at its trailing edge the
//! assignees' pictures; a selected row is highlighted.
class OffBoardRowDelegate final : public IssueListDelegate
{
    Q_OBJECT

public:
    //! `avatarOf` gives the picture address of a login (none: its initial).
    OffBoardRowDelegate(QAbstractItemView *view, AvatarCache &avatars,
                        std::function<std::optional<QUrl>(const QString &)> avatarOf);
    RowContent content(const QModelIndex &index) const override;

private:
    std::function<std::optional<QUrl>(const QString &)> m_avatarOf;
    //! What every paint of a row asks again, worked out once: the date's words until they may
    //! change, and each login's picture address.
    relative::KeptDateTexts m_dateTexts;
    mutable QHash<QString, std::optional<QUrl>> m_avatarUrls;
};

//! The issues on no board, or not on the board picked beside the filter bar, with a selection bar
//! under the list that adds the selected issues to a board; a row's menu adds that row (or the
//! selection it belongs to). Adding opens a sheet that writes one issue at a time to GitHub and
//! patches the issue history with each one GitHub confirmed. Coming into view it asks for the issue
//! sync; a failed first sync shows why, with "Try Again".
class OffBoardPage final : public QWidget
{
    Q_OBJECT

public:
    using Navigate = std::function<void(const DetailSelection &)>;
    //! Starts the organisation's issue sync for `days` back; the page cancels `token` when it goes.
    using StartSync = std::function<void(const QString &org, int days, CancellationToken token)>;

    //! The sync covers the metrics window `window` keeps (none: the user's) and the period before
    //! it.
    OffBoardPage(IssueStore &issues, HiddenStore &hidden, AuthStore &auth, Preferences &preferences,
                 AvatarCache &avatars, const QString &org, std::optional<WindowState> window,
                 OffBoardModel::BoardList boards, Navigate navigate, StartSync startSync, QWidget *parent = nullptr);
    ~OffBoardPage() override;

    OffBoardModel &model() const { return *m_model; }
    QListView *list() const { return m_list; }
    IssueFilterBar *filterBar() const { return m_bar; }
    QComboBox *boardPicker() const { return m_picker; }
    QWidget *selectionBar() const { return m_selectionBar; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QToolButton *addButton() const { return m_add; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    QString headerText() const;
    QString emptyText() const;
    QString selectedText() const;
    //! The add sheet while one is open.
    BulkWriteSheet *sheet() const { return m_sheet; }
    //! The context menu of the row of `index` (an invalid index: off the rows).
    std::unique_ptr<QMenu> menuFor(const QModelIndex &index);
    //! Opens the add sheet for `issues` on `board` (issues already on it are left out).
    void startAdding(const OrgBoard &board, const QList<const IssueRecord *> &issues);
    void setUrlOpener(std::function<void(const QUrl &)> open) { m_openUrl = std::move(open); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void summaryChanged();
    void selectionChanged();
    //! The selection bar's texts and buttons.
    void selectionBarChanged();
    //! The view's selection made the model's again.
    void rowsChanged();
    void viewSelectionChanged();
    void fillBoardMenu(QMenu *menu, const QList<const IssueRecord *> &issues);
    void finishAdding();
    void startSync();

    IssueStore &m_issues;
    AuthStore &m_auth;
    Preferences &m_preferences;
    QString m_windowId;
    QString m_org;
    Navigate m_navigate;
    StartSync m_startSync;
    std::function<void(const QUrl &)> m_openUrl;
    bool m_syncStarted = false;
    CancellationToken m_sync;
    //! Set while the view's selection is brought in line with the model's.
    bool m_syncingSelection = false;
    //! Set from a key pressed on the list until the end of its turn.
    bool m_keyOnList = false;

    OffBoardModel *m_model = nullptr;
    IssueFilterBar *m_bar = nullptr;
    QComboBox *m_picker = nullptr;
    kit::Label *m_header = nullptr;
    kit::Label *m_empty = nullptr;
    QPushButton *m_tryAgain = nullptr;
    QListView *m_list = nullptr;
    OffBoardRowDelegate *m_delegate = nullptr;
    kit::Label *m_footer = nullptr;
    QWidget *m_selectionBar = nullptr;
    kit::Label *m_selected = nullptr;
    QPushButton *m_selectAll = nullptr;
    QToolButton *m_add = nullptr;
    QPointer<BulkWriteSheet> m_sheet;
};
