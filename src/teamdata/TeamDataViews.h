#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

class AppContext;
class HarnessStore;
class OrgConfigStore;
class PeopleDatesStore;
class QLabel;
class QListWidget;
class QPushButton;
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

//! The harness settings' word on team data: the offer to move what is kept on this device into
//! the organisation's primary harness, or where it lives now with the changes waiting there.
class TeamDataSection final : public QWidget
{
    Q_OBJECT

public:
    TeamDataSection(TeamDataStore &team, HarnessStore &harness, OrgConfigStore &configs, PeopleDatesStore &people,
                    QString org, QWidget *parent = nullptr);

    QPushButton *moveButton() const { return m_move; }
    QPushButton *reviewButton() const { return m_review; }
    QLabel *stateLabel() const { return m_state; }
    QLabel *pendingLabel() const { return m_pending; }
    QLabel *errorLine() const { return m_error; }
    //! The question asked before moving.
    QString moveQuestion() const;
    //! Moves without asking (what "Commit to Harness" does).
    void move();
    //! For tests: what confirms a move; a message box until replaced.
    void setConfirm(std::function<bool(const QString &title, const QString &text)> confirm) { m_confirm = std::move(confirm); }

private:
    void update();
    std::optional<HarnessConfig> primary() const;

    TeamDataStore &m_team;
    HarnessStore &m_harness;
    OrgConfigStore &m_configs;
    PeopleDatesStore &m_people;
    QString m_org;
    bool m_moving = false;
    QString m_moveError;
    std::function<bool(const QString &, const QString &)> m_confirm;
    QLabel *m_state = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_pending = nullptr;
    QLabel *m_error = nullptr;
    Spinner *m_spinner = nullptr;
    QPushButton *m_move = nullptr;
    QPushButton *m_review = nullptr;
};

namespace teamdataviews {
//! The team data section of the organisation settings' harness pane.
void registerViews(AppContext &context);
} // namespace teamdataviews
