#pragma once

#include "sessions/SessionTranscript.h"

#include <QColor>
#include <QWidget>

class ClampedText;
class QLabel;

//! "1h 5m": hours and minutes only, units of zero left out, no fraction; "0m" when that is empty.
QString activityDurationText(double seconds);

//! One event of a session's transcript in the activity list: an icon by its kind, a header with
//! its title and time of day, and its text (selectable, cut after two drawn lines for a tool, eight
//! for a prompt or a reply). Read-only; everything it shows comes from the event.
class ActivityRow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int toolLines = 2;
    static constexpr int messageLines = 8;

    explicit ActivityRow(const SessionTranscript::Event &event, QWidget *parent = nullptr);

    //! The symbol of the event: by its kind, a tool's by its name compared exactly.
    static QString icon(const SessionTranscript::Event &event);
    //! "You", "Claude", the tool's name, or the name and ", failed".
    static QString title(const SessionTranscript::Event &event);
    //! The icon's tint.
    static QColor tint(const SessionTranscript::Event &event);

    const SessionTranscript::Event &event() const { return m_event; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *timeLabel() const { return m_time; }
    //! Null when the event has no text.
    ClampedText *bodyLabel() const { return m_body; }
    QLabel *iconLabel() const { return m_icon; }

private:
    SessionTranscript::Event m_event;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_time = nullptr;
    ClampedText *m_body = nullptr;
};
