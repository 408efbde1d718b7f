#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

//! The people page of a build without the workload's own: the page's title, the organisation (or team)
//! with a summary of its snapshot, and the first of its people, each opening the person's page. Its
//! object name is "rootPage"; each person's button is named "person:<login>".
//!
//! The window keeps the page and hands it new content whenever the snapshot, the team or the
//! titles change; only what differs is touched, so a refresh does not build the page again.
class SnapshotPeoplePage final : public QScrollArea
{
    Q_OBJECT

public:
    struct Person
    {
        QString login;
        QString title;
        friend bool operator==(const Person &, const Person &) = default;
    };

    struct Content
    {
        QString title;
        //! "acme — 3 members · …", or with a team "acme › Core — …".
        QString summary;
        QList<Person> people;
        friend bool operator==(const Content &, const Content &) = default;
    };

    //! `openPerson` runs when a person's button is clicked.
    explicit SnapshotPeoplePage(std::function<void(const QString &login)> openPerson, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    void setContent(Content content);

private:
    void setPeople(const QList<Person> &people);

    std::function<void(const QString &login)> m_openPerson;
    Content m_content;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_peopleHeading = nullptr;
    QList<QPushButton *> m_people;
};
