#pragma once

#include "fieldviews/FieldView.h"

#include <QDialog>

#include <functional>

class HarnessStore;
class IssueStore;
class OrgConfigStore;
class ProjectStore;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QButtonGroup;
class QLabel;
class UnreadableTeamFilesNotice;

//! The sheet that makes or changes a saved field view: its name, board, issue state, layout,
//! measure, groupings and filters, on a private copy. "Save" hands the cleaned view to the opener,
//! "Cancel" tells it so; the opener stores the view and closes the sheet. While the organisation's
//! views did not read, a save would not be kept: "Save" then keeps the draft and says why.
class FieldViewEditor final : public QDialog
{
    Q_OBJECT

public:
    struct Stores
    {
        IssueStore &issues;
        ProjectStore &projects;
        OrgConfigStore &configs;
        HarnessStore &harness;
    };

    FieldViewEditor(Stores stores, QString org, FieldView draft, std::function<void(const FieldView &)> onSave,
                    std::function<void()> onCancel, QWidget *parent = nullptr);

    const FieldView &draft() const { return m_draft; }

    QLineEdit *nameField() const { return m_name; }
    QComboBox *boardPicker() const { return m_board; }
    QComboBox *layoutPicker() const { return m_layout; }
    QComboBox *measurePicker() const { return m_measure; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    //! The entries of the "Add Grouping" and "Add Filter" menus, by label.
    QStringList addGroupingEntries() const;
    QStringList addFilterEntries() const;
    void addGrouping(const FieldKey &key);
    void addFilter(const FieldKey &key);
    void moveGrouping(int row, int step);
    void removeGrouping(int row);
    //! The grouping rows' key pickers, in order; their arrows' enabled states.
    QList<QComboBox *> groupingPickers() const;
    QList<std::pair<bool, bool>> groupingArrows() const;
    //! A filter row's values label, and its candidate toggles as (name, on).
    QString filterLabel(int row) const;
    QList<std::pair<QString, bool>> filterChoices(int row) const;
    void setFilterChoice(int row, const std::optional<QString> &name, bool on);
    void setFilterKey(int row, const FieldKey &key);
    void removeFilter(int row);
    //! Why the last Save kept nothing, as shown above the form; empty while none was refused.
    QString refusedText() const;
    //! The notice of the views file that did not read, with its way out.
    UnreadableTeamFilesNotice *teamFileNotice() const { return m_teamFile; }
    //! "Every issue on the board, in the state above." shows only without filter rows.
    bool showsNoFilterLine() const;

    //! Escape and the window's close cancel, as "Cancel" does.
    void reject() override;

private:
    void loadBoards();
    void rebuildGroupings();
    void rebuildFilters();
    void refreshSave();
    //! Puts a filter's values label on its menu button, cut to the widest a values menu may be.
    void showValuesLabel(QToolButton *values, const QString &label);
    static constexpr int maxValuesWidth = 260;
    //! The widest a key picker grows in a grouping row and in a filter row, beside their buttons.
    static constexpr int maxGroupingKeyWidth = 340;
    static constexpr int maxFilterKeyWidth = 180;
    static void fitsRow(QComboBox *picker, int widest);
    //! Shows why a save would not be kept, while it would not; false when it would be.
    bool refuseSave();
    QList<FieldKey> currentBoardKeys() const;
    void fillKeyPicker(QComboBox *picker, const FieldKey &current) const;
    QStringList menuEntries(const QList<FieldKey> &leftOut) const;
    QList<struct FieldValue> candidatesFor(const FieldKey &key) const;

    Stores m_stores;
    QString m_org;
    FieldView m_draft;
    std::function<void(const FieldView &)> m_onSave;
    std::function<void()> m_onCancel;

    QLineEdit *m_name = nullptr;
    QComboBox *m_board = nullptr;
    QButtonGroup *m_state = nullptr;
    QComboBox *m_layout = nullptr;
    QComboBox *m_measure = nullptr;
    QVBoxLayout *m_groupings = nullptr;
    QToolButton *m_addGrouping = nullptr;
    QVBoxLayout *m_filters = nullptr;
    QWidget *m_noFilters = nullptr;
    QToolButton *m_addFilter = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QWidget *m_refused = nullptr;
    UnreadableTeamFilesNotice *m_teamFile = nullptr;
    QLabel *m_readFailure = nullptr;
    QList<QComboBox *> m_groupingPickers;
    QList<std::pair<QWidget *, QWidget *>> m_groupingArrows;
    quint64 m_load = 0;
};
