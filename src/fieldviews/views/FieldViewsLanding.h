#pragma once

#include "fieldviews/FieldView.h"
#include "issues/IssueViews.h"
#include "shell/Registries.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <utility>

class FieldViewEditor;
class HarnessStore;
class QLabel;
class QPushButton;
class IssueStore;
class OrgConfigStore;
class ProjectStore;
class QStackedWidget;
class Shell;
class UnreadableTeamFilesNotice;

//! The list of an organisation's saved views, opening one, and "New View", which drafts a view in
//! the editor and opens it once saved.
class FieldViewsLanding final : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        IssueStore &issues;
        OrgConfigStore &configs;
        ProjectStore &projects;
        HarnessStore &harness;
        QString org;
        std::function<void(const QUuid &)> open;
    };

    explicit FieldViewsLanding(Inputs inputs, QWidget *parent = nullptr);

    //! "empty", "list", or "unreadable" while the views did not read (the notice says why).
    QString state() const;
    //! Each row's name and second line.
    QList<std::pair<QString, QString>> rows() const;
    void openRow(int row);
    void newView();
    //! The draft a new view starts from, with the board the store's list holds first.
    FieldView draft() const;
    FieldViewEditor *editor() const { return m_editor; }
    //! The notice of the team's views file that did not read, with its way out.
    UnreadableTeamFilesNotice *teamFileNotice() const { return m_teamFile; }
    //! Why the stored settings, and so the views, did not read; hidden while they read.
    QLabel *readFailure() const { return m_readFailure; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    //! One view's row: the button and the parts a change of the view sets.
    struct Row
    {
        QPushButton *button = nullptr;
        QWidget *symbol = nullptr;
        QLabel *name = nullptr;
        QLabel *keys = nullptr;
    };
    void render();
    Row makeRow(int index);

    Inputs m_in;
    QList<FieldView> m_views;
    QList<Row> m_rows;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_list = nullptr;
    UnreadableTeamFilesNotice *m_teamFile = nullptr;
    QLabel *m_readFailure = nullptr;
    QPointer<FieldViewEditor> m_editor;
    bool m_started = false;
};

namespace fieldviewsviews {

//! The opening buttons of the issue sheet beside a view's list, from the window's page
//! environment: navigate for links inside it, open-as-page to push the issue as a page, and the
//! window's open-elsewhere for "Open in Window".
IssueViews::SheetActions sheetActions(IssueViews::SheetActions actions, const PageEnvironment &environment);

//! The Views page: the landing, or the page of the view its sidebar item names.
void registerFeature(Shell &shell);

} // namespace fieldviewsviews
