#pragma once

#include "claude/TriageChoices.h"
#include "claude/TriageRows.h"

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QRect>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class RowListView;
class TriageRowDelegate;

namespace claude {
class ClaudeRunner;
}

//! The sheet in which Claude triages a list of issues: one row per issue, one column per suggested
//! board field and the category, every chip ticked until the user unticks it. "Apply" hands the
//! ticked field values and the categories kept in Dovrin to whoever opened the sheet. The sheet
//! works (its header says Claude is reading) from the moment it opens while what the prompt reads
//! is brought up to date and Claude answers; closing it stops both.
class TriageSheet final : public QDialog
{
    Q_OBJECT

public:
    //! The choices the sheet offered (their categories name what the category choices hold), the
    //! ticked field values and the categories kept in Dovrin.
    using Apply = std::function<void(const triage::Choices &offered, const QList<triage::FieldChange> &,
                                     const QList<triage::CategoryChoice> &)>;
    //! Brings what the prompt reads up to date and makes the choices and the prompt; the token is
    //! cancelled when the sheet goes.
    using Prepare = std::function<QCoro::Task<triage::Setup>(CancellationToken)>;

    //! `shown` gives the rows and the footer until `prepare` ends; its choices then replace them
    //! and its prompt is sent.
    TriageSheet(claude::ClaudeRunner &runner, triage::Choices shown, Prepare prepare, Apply apply,
                QWidget *parent = nullptr);
    //! `choices` holds the offered fields, the categories, their tracking and the issues; the run
    //! starts at once with `prompt`.
    TriageSheet(claude::ClaudeRunner &runner, triage::Choices choices, QString prompt, Apply apply,
                QWidget *parent = nullptr);
    ~TriageSheet() override;

    const triage::Choices &choices() const { return m_rows->choices(); }
    bool isWorking() const { return m_working; }
    QPushButton *applyButton() const { return m_apply; }
    //! The issues' rows, painted in `list()`.
    TriageRowsModel *rows() const { return m_rows; }
    RowListView *list() const { return m_list; }
    //! The chip of an issue in a column, or null when it has none.
    const TriageChip *chip(const QString &issueId, const QString &column) const;
    //! Where that chip is drawn in the list's viewport; empty when it has none.
    QRect chipRect(const QString &issueId, const QString &column) const;
    //! The issue's title as its row shows it.
    QString shownTitle(const QString &issueId) const;
    QPushButton *columnButton(const QString &column) const;
    //! The grid's header row: "Issue" and the columns' titles.
    static QFont headerFont();
    QString errorText() const;
    QString rawReply() const;
    //! The header's progress text while the sheet works; empty once it has stopped.
    QString progressText() const;

private:
    QCoro::Task<> run(claude::ClaudeRunner &runner, Prepare prepare);
    //! The run has ended: what went wrong (sentences) and the reply's start, when there is one.
    void finish(const QStringList &sentences, const std::optional<QString> &rawReply);
    //! The header's buttons for the model's columns, and the columns' widths.
    void rebuildHeader();
    void updateApply();

    TriageRowsModel *m_rows = nullptr;
    Apply m_onApply;
    CancellationToken m_token;
    bool m_working = true;
    QWidget *m_spinner = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_error = nullptr;
    QToolButton *m_rawToggle = nullptr;
    QLabel *m_raw = nullptr;
    QWidget *m_header = nullptr;
    QHBoxLayout *m_headerRow = nullptr;
    RowListView *m_list = nullptr;
    TriageRowDelegate *m_delegate = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_apply = nullptr;
    QHash<QString, QPushButton *> m_columnButtons;
};
