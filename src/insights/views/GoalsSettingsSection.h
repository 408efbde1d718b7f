#pragma once

#include "insights/DeliveryInsights.h"

#include <QList>
#include <QString>
#include <QWidget>

class OrgConfigStore;
class OrgStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

//! The delivery goals of the organisation and of each team, written as each box commits. A team's
//! empty box shows the organisation's value greyed.
class GoalsSettingsSection final : public QWidget
{
    Q_OBJECT

public:
    GoalsSettingsSection(OrgConfigStore &configs, OrgStore &orgs, QString org, QWidget *parent = nullptr);

    //! The chosen team's slug; empty for the whole organisation.
    QString team() const { return m_team; }
    void chooseTeam(const QString &slug);
    //! The picker's entries: "The whole org", then the teams' names.
    QStringList teamChoices() const;
    //! Commits `text` in the box of that row, as leaving the box does.
    void commitBox(goalrows::Field field, const QString &text);
    QString boxText(goalrows::Field field) const;
    QString placeholder(goalrows::Field field) const;
    bool clearShown(goalrows::Field field) const;
    //! The row's number box and its clear button.
    QLineEdit *box(goalrows::Field field) const;
    QToolButton *clearButton(goalrows::Field field) const;

private:
    struct Box
    {
        goalrows::Field field;
        QLineEdit *edit = nullptr;
        QToolButton *clear = nullptr;
    };

    void reload();

    OrgConfigStore &m_configs;
    OrgStore &m_orgs;
    QString m_org;
    QString m_team;
    QComboBox *m_picker = nullptr;
    QLabel *m_footer = nullptr;
    QList<Box> m_boxes;
};
