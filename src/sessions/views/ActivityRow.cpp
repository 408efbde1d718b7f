/*
 * Builds the widget for one transcript event, and the text for a duration. Three static functions
 * map an event to its symbol, title and tint: each settles prompts and replies in a switch and
 * lets tools fall out of it to a further test on the tool's name or outcome. The constructor calls
 * them once and lays out the result, so a row is a snapshot and a changed event needs a new row.
 */
#include "sessions/views/ActivityRow.h"

#include "foundation/Dates.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/ChartPalette.h"
#include "ui/ClampedText.h"
#include "ui/CodeFont.h"
#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

QString activityDurationText(double seconds)
{
    // Negative input and NaN both fail the comparison and become 0, and the cast drops the
    // fraction: 3725.9 becomes 3725, which gives 1 hour and 125 / 60 = 2 minutes, so "1h 2m".
    // Hours are not carried into days: 90000 gives "25h".
    const qint64 whole = seconds > 0 ? qint64(seconds) : 0;
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole % 3600 / 60;
    QStringList parts;
    if (hours > 0)
        parts.append(QString::number(hours) + u'h');
    if (minutes > 0)
        parts.append(QString::number(minutes) + u'm');
    return parts.isEmpty() ? QStringLiteral("0m") : parts.join(u' ');
}

QString ActivityRow::icon(const SessionTranscript::Event &event)
{
    using Type = SessionTranscript::EventKind::Type;
    switch (event.kind.type) {
    case Type::Prompt:
        return QStringLiteral("person.fill");
    case Type::Reply:
        return QStringLiteral("sparkle");
    case Type::Tool:
        break;
    }
    const QString &name = event.kind.toolName;
    if (name == u"Bash")
        return QStringLiteral("terminal");
    if (name == u"Edit" || name == u"MultiEdit" || name == u"Write" || name == u"NotebookEdit")
        return QStringLiteral("pencil");
    if (name == u"Read")
        return QStringLiteral("doc.text");
    if (name == u"Grep" || name == u"Glob")
        return QStringLiteral("magnifyingglass");
    if (name == u"AskUserQuestion")
        return QStringLiteral("questionmark.bubble");
    if (name == u"Task" || name == u"Agent")
        return QStringLiteral("person.2");
    if (name == u"WebFetch" || name == u"WebSearch")
        return QStringLiteral("globe");
    // Tools not named above still get a symbol, and so does a name that differs only in case, such
    // as "bash".
    return QStringLiteral("wrench.and.screwdriver");
}

QString ActivityRow::title(const SessionTranscript::Event &event)
{
    using Type = SessionTranscript::EventKind::Type;
    switch (event.kind.type) {
    case Type::Prompt:
        return QStringLiteral("You");
    case Type::Reply:
        return QStringLiteral("Claude");
    case Type::Tool:
        break;
    }
    // An outcome that is not set reads as not failed, so the bare name is shown unless failed
    // holds true.
    return event.failed.value_or(false) ? event.kind.toolName + QStringLiteral(", failed") : event.kind.toolName;
}

QColor ActivityRow::tint(const SessionTranscript::Event &event)
{
    using Type = SessionTranscript::EventKind::Type;
    switch (event.kind.type) {
    case Type::Prompt:
        return theme::color(ThemeColor::Accent);
    case Type::Reply:
        return theme::color(ThemeColor::Orange);
    case Type::Tool:
        break;
    }
    // Tested the same way as in title(), so the red icon and the ", failed" suffix appear
    // together.
    return event.failed.value_or(false) ? chart::red() : theme::color(ThemeColor::TextSecondary);
}

ActivityRow::ActivityRow(const SessionTranscript::Event &event, QWidget *parent)
    : QWidget(parent)
    , m_event(event)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedWidth(16);
    m_icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_icon->setPixmap(Symbols::icon(icon(event), tint(event)).pixmap(14, 14));
    // The pixmap does not carry the symbol's name, so the name is kept as a property that can be
    // read back from the label.
    m_icon->setProperty("symbol", icon(event));
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    row->addLayout(column, 1);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_title = kit::label(title(event), TextStyle::Caption, ThemeColor::TextPrimary, this);
    QFont medium = m_title->font();
    medium.setWeight(QFont::Medium);
    m_title->setFont(medium);
    header->addWidget(m_title);
    // Without a time no label is made and timeLabel() stays null, so callers must check it.
    if (event.at) {
        m_time = kit::label(dates::shortTime(event.at->toLocalTime().time()), TextStyle::Caption,
                            ThemeColor::TextSecondary, this);
        header->addWidget(m_time);
    }
    // Takes up the spare width, so that the title and the time stay together at the left.
    header->addStretch(1);
    column->addLayout(header);

    if (!event.text.isEmpty()) {
        const bool tool = event.kind.isTool();
        // Cut at the lines as drawn, not at the text's own line feeds: one long command or
        // paragraph wraps over many lines without holding a single line feed.
        auto *body = new ClampedText(event.text, tool ? toolLines : messageLines, this);
        kit::setTextStyle(body, TextStyle::Callout, tool ? ThemeColor::TextSecondary : ThemeColor::TextPrimary);
        // A tool's command or path is code, set small: the caption's size in the monospaced family.
        if (tool)
            body->setFont(theme::codeFont(TextStyle::Caption));
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_body = body;
        column->addWidget(m_body);
    }
}
