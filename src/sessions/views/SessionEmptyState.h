#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

//! A centred symbol, title and description filling its place, with an optional action button:
//! what a session pane shows when it has nothing else to show.
class SessionEmptyState final : public QWidget
{
    Q_OBJECT

public:
    SessionEmptyState(const QString &title, const QString &symbol, const QString &description, QWidget *parent = nullptr);

    void setContent(const QString &title, const QString &symbol, const QString &description);
    QString title() const;
    QString description() const;
    //! Adds the action button (once); null until then.
    QPushButton *addAction(const QString &text);
    QPushButton *action() const { return m_action; }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QPushButton *m_action = nullptr;
};
