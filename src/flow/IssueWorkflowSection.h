#pragma once

#include "flow/IssueWorkflowRows.h"

#include <QWidget>

class IssueStore;
class OrgConfigStore;
class Preferences;
class ProjectStore;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kit {
class Label;
}

//! The organisation settings' issue workflow: which board's Status counts (or any board), which
//! statuses count as in progress, and whether an issue that never reaches one starts its clock at
//! its first linked pull request. Every control writes at once; the statuses offered are the chosen
//! board's options, else those the synced issues moved through. It never starts an issue sync.
class IssueWorkflowSection final : public QWidget
{
    Q_OBJECT
public:
    IssueWorkflowSection(OrgConfigStore &configs, IssueStore &issues, ProjectStore &projects, Preferences &preferences,
                         QString org, QString windowId = {}, QWidget *parent = nullptr);

    IssueWorkflow workflow() const;
    QComboBox *boardPicker() const { return m_board; }
    QCheckBox *fallBack() const { return m_fallBack; }
    QList<QCheckBox *> statusToggles() const { return m_toggles; }
    QList<workflowrows::StatusRow> rows() const { return m_rows; }
    QLineEdit *newStatus() const { return m_newStatus; }
    QPushButton *addButton() const { return m_add; }
    bool showsExplanation() const;
    bool showsAddRow() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void load();
    void addStatus();
    void update(const std::function<void(IssueWorkflow &)> &change);

    OrgConfigStore &m_configs;
    IssueStore &m_issues;
    ProjectStore &m_projects;
    Preferences &m_preferences;
    QString m_org;
    QString m_windowId;
    QComboBox *m_board = nullptr;
    QCheckBox *m_fallBack = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<QCheckBox *> m_toggles;
    QList<workflowrows::StatusRow> m_rows;
    kit::Label *m_explanation = nullptr;
    QWidget *m_addRow = nullptr;
    QLineEdit *m_newStatus = nullptr;
    QPushButton *m_add = nullptr;
    std::optional<qint64> m_loadedBoard;
    bool m_loaded = false;
};
