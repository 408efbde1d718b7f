#pragma once

#include "boards/IssueBoardFields.h"

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

//! The editor of one board field, by its kind: a menu of "None" and the options (single select,
//! iteration), a text field, a number field with a stepper, or a day with its clear button ("Set
//! Date" while there is none). Days are calendar days: the editor shows and sets the day itself.
class BoardFieldEditor final : public QWidget
{
    Q_OBJECT
public:
    using Value = IssueBoardFields::Value;

    BoardFieldEditor(const ProjectField &field, std::function<void(const Value &)> onEdit, QWidget *parent = nullptr);

    //! Shows `value`, unless it is what the editor already reads (a number typed as "1.50" stays).
    void setValue(const Value &value);
    //! Where "Set Date" takes today from.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    ProjectField::Kind kind() const { return m_kind; }
    QComboBox *menu() const { return m_menu; }
    QLineEdit *textField() const { return m_text; }
    QToolButton *stepUp() const { return m_up; }
    QToolButton *stepDown() const { return m_down; }
    QDateEdit *dateField() const { return m_date; }
    QToolButton *clearDateButton() const { return m_clearDate; }
    QPushButton *setDateButton() const { return m_setDate; }

private:
    void numberTyped(const QString &text);
    void step(int by);

    ProjectField::Kind m_kind;
    QList<ProjectFieldOption> m_options;
    std::function<void(const Value &)> m_onEdit;
    std::function<QDate()> m_today;
    Value m_value;
    QComboBox *m_menu = nullptr;
    QLineEdit *m_text = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QWidget *m_dateRow = nullptr;
    QDateEdit *m_date = nullptr;
    QToolButton *m_clearDate = nullptr;
    QPushButton *m_setDate = nullptr;
};

//! An issue's board fields, placed among the sections of the issue sheet and the issue window: the
//! "Project" status (the access explanation, "Loading", "Not on a project board.", a load error),
//! one section per board the issue is on with an editor per field, its unsaved count with Revert and
//! Save, and the menu that adds the issue to another open board. Loads when first shown.
class ProjectFieldsSections final : public QWidget
{
    Q_OBJECT
public:
    ProjectFieldsSections(IssueBoardFields::Access access, IssueStore &issues, QString org, QString issueId,
                          std::function<void()> signOut, QWidget *parent = nullptr);
    ~ProjectFieldsSections() override;

    IssueBoardFields &fields() const { return *m_fields; }
    //! What asks before the issue leaves a board: title and message in, true to go on. A dialog
    //! by default.
    void setConfirm(std::function<bool(const QString &title, const QString &message)> confirm);
    //! Where "Set Date" takes today from: the day it is in the user's zone.
    void setClock(std::function<QDateTime()> now, QTimeZone zone);

    //! The status section's text: the access explanation, "Loading", "Not on a project board." or
    //! empty.
    QString statusText() const;
    QPushButton *signOutButton() const { return m_signOut; }
    //! The red load error; empty without one.
    QString loadErrorText() const;
    BoardFieldEditor *editor(const QString &itemId, const QString &fieldId) const;
    QPushButton *saveButton(const QString &itemId) const;
    QPushButton *revertButton(const QString &itemId) const;
    QPushButton *removeButton(const QString &itemId) const;
    //! "2 unsaved changes"; empty when the board has none (its row hidden).
    QString unsavedText(const QString &itemId) const;
    QString saveErrorText(const QString &itemId) const;
    //! Null while the add section is not offered.
    QPushButton *addMenuButton() const;
    QString addFooterText() const;
    QString membershipErrorText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Board
    {
        QString itemId;
        QWidget *section = nullptr;
        QWidget *spinner = nullptr;
        QPushButton *remove = nullptr;
        QLabel *error = nullptr;
        QWidget *unsavedRow = nullptr;
        QLabel *unsaved = nullptr;
        QPushButton *revert = nullptr;
        QPushButton *save = nullptr;
        QHash<QString, BoardFieldEditor *> editors;
    };

    void modelChanged();
    void rebuildBoards();
    void refresh();
    QString structure() const;
    void askToRemove(const QString &itemId);
    const Board *board(const QString &itemId) const;

    IssueBoardFields *m_fields = nullptr;
    std::function<void()> m_onSignOut;
    std::function<bool(const QString &, const QString &)> m_confirm;
    std::function<QDateTime()> m_now;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    bool m_started = false;
    QString m_structure;

    QWidget *m_status = nullptr;
    QLabel *m_statusText = nullptr;
    QWidget *m_loadingSpinner = nullptr;
    QPushButton *m_signOut = nullptr;
    QWidget *m_loadErrorSection = nullptr;
    QLabel *m_loadError = nullptr;
    QWidget *m_boardsHost = nullptr;
    QVBoxLayout *m_boardsColumn = nullptr;
    QList<Board> m_boards;
    QWidget *m_addSection = nullptr;
    QPushButton *m_addMenu = nullptr;
    QWidget *m_addSpinner = nullptr;
    QLabel *m_membershipError = nullptr;
    QLabel *m_addFooter = nullptr;
};

class Shell;

namespace projectfields {

//! Makes the issue sheet and the issue window show an issue's board fields.
void registerViews(Shell &context);

} // namespace projectfields
