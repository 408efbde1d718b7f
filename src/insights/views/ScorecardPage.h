#pragma once

#include "foundation/Async.h"
#include "insights/Scorecard.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class HiddenStore;
class IssueStore;
class MetricsStore;
class OrgConfigStore;
class OrgStore;
class Preferences;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;
class QVBoxLayout;
class SegmentedPicker;
class Shell;

//! The rows of one section of the scorecard: name, target, hits, then one cell per period, the
//! period under way first. Its texts, colours and help are worked out when the rows are set, never
//! while painting.
class ScorecardTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Row
    {
        Measurable measurable;
        QList<scorecard::Cell> cells;
        std::optional<QString> teamName;
    };
    //! The columns before the periods.
    static constexpr int fixedColumns = 3;
    //! The name column's parts: the name, the line under it, and whether values are typed in.
    enum Role { NameRole = Qt::UserRole + 1, SubtitleRole, ByHandRole };

    explicit ScorecardTableModel(QObject *parent = nullptr);
    void setRows(QList<Row> rows, QList<scorecard::Period> periods, ScorecardCadence cadence);
    const QList<Row> &rows() const { return m_rows; }
    const QList<scorecard::Period> &periods() const { return m_periods; }
    //! The cell under the pointer: an empty hand-entered cell there reads "Add".
    void setHovered(const QModelIndex &index);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Shown
    {
        QString text;
        QString tooltip;
        std::optional<bool> status;
    };
    QList<Row> m_rows;
    QList<scorecard::Period> m_periods;
    ScorecardCadence m_cadence = ScorecardCadence::Weekly;
    QList<QList<Shown>> m_shown;
    QPersistentModelIndex m_hovered;
};

//! Paints a measurable's name block: its name (with a pencil when its values are typed in) over its
//! subtitle in the caption size and the secondary colour.
class MeasurableNameDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

//! The popover a hand-entered cell opens under itself: the value, "Clear" when the cell has one,
//! and "Save" (or Return). A click outside closes it and stores nothing.
class ScorecardEntryPopover final : public QFrame
{
    Q_OBJECT

public:
    ScorecardEntryPopover(const QString &title, const QString &unit, std::optional<double> current,
                          QWidget *parent = nullptr);
    //! Under the cell at `cell` (global coordinates), or over it where the screen has no room below.
    void showAt(const QRect &cell);

    QString title() const;
    QString unit() const;
    QLineEdit *field() const { return m_field; }
    //! Null when the cell has no value.
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *saveButton() const { return m_save; }
    //! What the field holds: none when empty.
    std::optional<double> draft() const;
    void save();
    void clear();

Q_SIGNALS:
    void saved(std::optional<double> value);

private:
    std::optional<double> m_current;
    QLabel *m_title = nullptr;
    QLabel *m_unit = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_save = nullptr;
};

//! The sheet that adds, changes or deletes a measurable. It edits a copy; the organisation's
//! scorecard changes only on Add, Save or a confirmed delete.
class MeasurableEditor final : public QDialog
{
    Q_OBJECT

public:
    MeasurableEditor(OrgConfigStore &configs, OrgStore &orgs, QString org, std::optional<Measurable> measurable,
                     ScorecardCadence cadence, QWidget *parent = nullptr);

    const Measurable &draft() const { return m_draft; }
    void chooseMetric(std::optional<ScorecardMetric> metric);
    void setName(const QString &name);
    void setTarget(const QString &text);
    bool canSave() const;
    void save();
    //! Removes the measurable; the dialog asks first unless `confirmed`.
    void deleteMeasurable(bool confirmed = false);
    //! The question asked before `measurable` comes off the scorecard of `org`: "Delete" and its
    //! name as the question, what goes with it below, and "Delete Measurable" beside Cancel.
    //! Not yet shown; the caller owns it.
    static QMessageBox *deleteQuestion(const Measurable &measurable, const QString &org, QWidget *parent);
    QString footerText() const;
    QString targetUnitText() const;

private:
    void refresh();
    //! The "Team" and "Owner" rows, from the organisation's snapshot as it stands.
    void fillWho();
    static QLabel *settingsNote(QWidget *parent);
    //! The segment of the "Target" picker that shows `comparison`.
    static int comparisonSegment(MeasurableComparison comparison);

    OrgConfigStore &m_configs;
    OrgStore &m_orgs;
    QString m_org;
    bool m_editing = false;
    Measurable m_draft;
    QComboBox *m_metric = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_cadence = nullptr;
    QFormLayout *m_whatForm = nullptr;
    QComboBox *m_unit = nullptr;
    QLineEdit *m_currency = nullptr;
    QLabel *m_footer = nullptr;
    SegmentedPicker *m_comparison = nullptr;
    QLineEdit *m_target = nullptr;
    QLabel *m_unitLabel = nullptr;
    QLabel *m_throughputNote = nullptr;
    QComboBox *m_team = nullptr;
    QComboBox *m_owner = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_confirm = nullptr;
};

//! The Scorecard page of an organisation: its measurables of one cadence across the periods of the
//! chosen range, gathered into sections, with the history's reach beneath.
class ScorecardPage final : public QWidget
{
    Q_OBJECT

public:
    struct Stores
    {
        OrgConfigStore &configs;
        OrgStore &orgs;
        MetricsStore &metrics;
        IssueStore &issues;
        HiddenStore &hidden;
        Preferences &preferences;
    };

    ScorecardPage(Stores stores, QString org, QWidget *parent = nullptr);
    ~ScorecardPage() override;

    ScorecardCadence cadence() const;
    void setCadence(ScorecardCadence cadence);
    int range() const;
    void setRange(int count);
    scorecard::Grouping grouping() const;
    void setGrouping(scorecard::Grouping grouping);
    QStringList cadenceSegments() const;
    bool showsEmptyState() const;
    QString emptyTitle() const;
    QStringList sectionTitles() const;
    QList<ScorecardTableModel *> models() const { return m_models; }
    QString historyNote() const;
    //! How many times the page worked its data out (once per change of what it reads).
    int computations() const { return m_computations; }

    void openEditor(const std::optional<Measurable> &measurable);
    //! The row's Duplicate; Delete asks first unless `confirmed`.
    void duplicate(const Measurable &measurable);
    void remove(const Measurable &measurable, bool confirmed = false);
    void enterValue(const Measurable &measurable, const scorecard::Period &period, std::optional<double> value);
    //! The entry popover of the hand-entered cell last clicked, while it is open.
    ScorecardEntryPopover *entryPopover() const { return m_entry; }

private:
    void rebuild();
    void startSync();
    void showContextMenu(ScorecardTableModel *model, QTableView *table, const QPoint &at);
    void cellClicked(ScorecardTableModel *model, QTableView *table, const QModelIndex &index);

    Stores m_stores;
    QString m_org;
    QTabBar *m_cadence = nullptr;
    QComboBox *m_range = nullptr;
    QComboBox *m_grouping = nullptr;
    QPushButton *m_add = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyDetail = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QLabel *m_note = nullptr;
    QStringList m_sectionTitles;
    QList<ScorecardTableModel *> m_models;
    std::unique_ptr<scorecard::Data> m_data;
    QString m_syncKey;
    CancellationToken m_syncToken;
    int m_computations = 0;
    bool m_updatingControls = false;
    QPointer<ScorecardEntryPopover> m_entry;
};

namespace scorecardpage {

void registerPage(Shell &shell);

} // namespace scorecardpage
