#pragma once

#include <QCoro/QCoroTask>

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

class Shell;
class HarnessStore;
class OrgConfigStore;
class PeopleDatesStore;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class Spinner;
class TeamDataStore;
struct HarnessConfig;

//! The waiting team-data changes of an organisation: their lines, the headline the commit will
//! carry, and committing them to the harness or discarding them.
class TeamCommitSheet final : public QDialog
{
    Q_OBJECT

public:
    TeamCommitSheet(TeamDataStore &team, const OrgConfigStore &configs, QString org, QWidget *parent = nullptr);

    QListWidget *changeList() const { return m_list; }
    QLabel *headline() const { return m_headline; }
    QLabel *errorLine() const { return m_error; }
    QPushButton *commitButton() const { return m_commit; }
    QPushButton *discardButton() const { return m_discard; }
    QPushButton *cancelButton() const { return m_cancel; }

    //! Opens the sheet over `parent`, gone once closed.
    static TeamCommitSheet *openOver(TeamDataStore &team, const OrgConfigStore &configs, const QString &org, QWidget *parent);

    //! "the harness" without a primary harness in the stored settings.
    static QString harnessName(const OrgConfigStore &configs, const QString &org);

protected:
    void reject() override;

private:
    void update();
    void commit();
    void discard();

    TeamDataStore &m_team;
    const OrgConfigStore &m_configs;
    QString m_org;
    QListWidget *m_list = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_error = nullptr;
    Spinner *m_spinner = nullptr;
    QPushButton *m_discard = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_commit = nullptr;
};

//! The foot of a window's sidebar while the organisation's team-data changes wait: how many, with
//! their lines as the tooltip, and "Review" to open the commit sheet (a spinner while committing, a
//! warning icon while the last commit failed). Hidden while nothing waits.
class TeamPendingRow final : public QWidget
{
    Q_OBJECT

public:
    TeamPendingRow(TeamDataStore &team, const OrgConfigStore &configs, QWidget *parent = nullptr);

    //! The window's organisation; empty for none.
    void setOrg(const QString &org);
    QLabel *countLabel() const { return m_count; }
    QLabel *icon() const { return m_icon; }
    QPushButton *reviewButton() const { return m_review; }
    //! "Not saved on this computer" (the sentence on hover) while the edits are not on the disk.
    QLabel *unsavedLabel() const { return m_unsaved; }
    QPushButton *retrySaveButton() const { return m_retrySave; }
    //! The commit sheet opened by "Review", while it is open.
    TeamCommitSheet *sheet() const { return m_sheet; }

private:
    void update();

    TeamDataStore &m_team;
    const OrgConfigStore &m_configs;
    QString m_org;
    QLabel *m_icon = nullptr;
    QLabel *m_count = nullptr;
    Spinner *m_spinner = nullptr;
    QPushButton *m_review = nullptr;
    QLabel *m_unsaved = nullptr;
    QPushButton *m_retrySave = nullptr;
    QPointer<TeamCommitSheet> m_sheet;
};

//! The harness settings' word on team data: the offer to move what is kept on this device into
//! the organisation's primary harness, or where it lives now with the changes waiting there and
//! the copy of it into another of the organisation's harnesses, which then becomes the primary.
class TeamDataSection final : public QWidget
{
    Q_OBJECT

public:
    TeamDataSection(TeamDataStore &team, HarnessStore &harness, OrgConfigStore &configs, PeopleDatesStore &people,
                    QString org, QWidget *parent = nullptr);

    QPushButton *moveButton() const { return m_move; }
    QPushButton *reviewButton() const { return m_review; }
    //! "Kept on this device" under the row's name while the data is kept here.
    QLabel *stateLabel() const { return m_state; }
    //! "In " and the harness, the row's content once the data lives there.
    QLabel *placeLabel() const { return m_place; }
    QLabel *pendingLabel() const { return m_pending; }
    QLabel *errorLine() const { return m_error; }
    //! The question asked before moving.
    QString moveQuestion() const;
    //! Moves without asking (what "Commit to Harness" does).
    void move();
    //! Lists the organisation's other harnesses while the team data lives in the primary one.
    QToolButton *copyButton() const { return m_copy; }
    //! Copies the team data into `to` and, once committed there, makes it the primary harness.
    void copyTo(const HarnessConfig &to);
    //! For tests: what confirms a move; a message box until replaced.
    void setConfirm(std::function<bool(const QString &title, const QString &text)> confirm) { m_confirm = std::move(confirm); }

private:
    void update();
    std::optional<HarnessConfig> primary() const;
    //! Runs a write to a harness with the spinner; its failure is shown after `failurePrefix`, and
    //! `succeeded` runs once it committed.
    void runWrite(QCoro::Task<> write, QString failurePrefix, std::function<void()> succeeded);

    TeamDataStore &m_team;
    HarnessStore &m_harness;
    OrgConfigStore &m_configs;
    PeopleDatesStore &m_people;
    QString m_org;
    bool m_moving = false;
    QString m_moveError;
    std::function<bool(const QString &, const QString &)> m_confirm;
    QLabel *m_state = nullptr;
    QLabel *m_place = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_pending = nullptr;
    QLabel *m_error = nullptr;
    Spinner *m_spinner = nullptr;
    QPushButton *m_move = nullptr;
    QPushButton *m_review = nullptr;
    QToolButton *m_copy = nullptr;
};

namespace teamdataviews {
//! The team data section of the organisation settings' harness pane.
void registerViews(Shell &context);
} // namespace teamdataviews
