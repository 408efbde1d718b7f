#pragma once

#include <QDateTime>
#include <QLabel>

class QTimer;

//! A point in time in relative words ("yesterday", "3 hours ago"), kept current while on screen;
//! hovering shows the date and time.
class RelativeDate final : public QLabel
{
    Q_OBJECT
public:
    explicit RelativeDate(QDateTime date, QWidget *parent = nullptr);

    const QDateTime &date() const { return m_date; }
    void setDate(QDateTime date);
    //! The refresh timer (running only while the view is shown).
    QTimer *refreshTimer() const { return m_timer; }

public Q_SLOTS:
    //! Words, hover text and the next refresh from the current time.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QDateTime m_date;
    QTimer *m_timer;
};
