#pragma once

#include "boardtools/BoardFieldsEditor.h"

#include "ui/HeldSheet.h"

#include <functional>

class AuthStore;
class IssueStore;
class ProjectStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;
class QVBoxLayout;

//! The board fields editor as a sheet: the board's fields at the side (the editable ones, then
//! GitHub's own), the open draft's form, the review of its changes or of a deletion, the write's
//! progress or failure, and the bar that starts new fields and moves between the stages.
class BoardFieldsSheet final : public HeldSheet
{
    Q_OBJECT
public:
    BoardFieldsSheet(BoardFieldsEditor &editor, std::function<void(const QUrl &)> openUrl, QWidget *parent = nullptr);

    BoardFieldsEditor &editor() const { return m_editor; }
    QListView *sidebar() const { return m_sidebar; }
    QStandardItemModel *fields() const { return m_fields; }
    //! "form", "placeholder", "review", "writing" or "failed".
    QString pane() const;
    QLineEdit *nameField() const { return m_name; }
    QComboBox *typePicker() const { return m_type; }
    QPushButton *addOptionButton() const { return m_addOption; }
    QPushButton *deleteFieldButton() const { return m_deleteField; }
    QPushButton *reviewButton() const { return m_review; }
    QPushButton *revertButton() const { return m_revert; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *doneButton() const { return m_done; }
    QString problemText() const;
    QStringList reviewTexts() const;
    //! The symbol of each review line: "exclamationmark.triangle.fill" or "circle.fill".
    QStringList reviewSymbols() const;
    //! Each option row's usage text, in order.
    QStringList usageTexts() const;
    //! The option rows and their drag grips, in order.
    QList<QWidget *> optionRows() const { return m_optionRows; }
    QList<QWidget *> optionGrips() const { return m_optionGrips; }
    //! A grip dragged from row `from` and dropped at `point` (form coordinates).
    void dropOption(qsizetype from, const QPoint &point);

protected:
    void showEvent(QShowEvent *event) override;
    //! Held while the write runs: its outcome is shown here.
    bool isHeld() const override;
    //! Escape: back to editing from the review, else the sheet closes.
    void escape() override;

private:
    void refresh();
    void rebuildSidebar();
    //! Marks the editor's field in the list, or nothing when none is chosen.
    void markSelectedRow();
    void rebuildForm();
    void startWrite();

    BoardFieldsEditor &m_editor;
    std::function<void(const QUrl &)> m_openUrl;
    QStandardItemModel *m_fields = nullptr;
    QListView *m_sidebar = nullptr;
    QStackedWidget *m_detail = nullptr;
    QWidget *m_form = nullptr;
    QVBoxLayout *m_formColumn = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_type = nullptr;
    QPushButton *m_addOption = nullptr;
    QPushButton *m_deleteField = nullptr;
    QList<QLabel *> m_usage;
    QList<QWidget *> m_optionRows;
    QList<QWidget *> m_optionGrips;
    QLabel *m_reviewTitle = nullptr;
    QLabel *m_reviewSubtitle = nullptr;
    QVBoxLayout *m_reviewLines = nullptr;
    QLabel *m_failure = nullptr;
    QToolButton *m_newField = nullptr;
    QPushButton *m_openOnGitHub = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_revert = nullptr;
    QPushButton *m_review = nullptr;
    //! What the form was built for: rebuilt only when the draft's shape changes, not as it is typed.
    QString m_formKey;
};

//! Opens the editor for `request`'s board of `org` as a window-modal sheet over `parent`; the sheet
//! and its editor go when it closes (a write still running finishes without them).
BoardFieldsSheet *openBoardFieldsEditor(ProjectStore &projects, IssueStore &issues, AuthStore &auth, const QString &org,
                                        const BoardFieldsRequest &request, std::function<void(const QUrl &)> openUrl,
                                        QWidget *parent);
