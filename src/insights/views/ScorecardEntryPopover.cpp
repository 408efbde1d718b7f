#include "insights/views/ScorecardPage.h"

#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/ScreenFit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// --- The entry popover -------------------------------------------------------------------------

ScorecardEntryPopover::ScorecardEntryPopover(const QString &title, const QString &unit, std::optional<double> current,
                                             QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_current(current)
{
    setObjectName(QStringLiteral("scorecardEntry"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(280);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    m_title = kit::label(title, TextStyle::Headline, ThemeColor::TextPrimary, this)->wrapping();
    stack->addWidget(m_title);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Value"));
    m_field->setFixedWidth(140);
    if (current)
        m_field->setText(QLocale().toString(*current, 'g', 15));
    line->addWidget(m_field);
    m_unit = kit::label(unit, TextStyle::Body, ThemeColor::TextSecondary, this);
    line->addWidget(m_unit);
    line->addStretch(1);
    stack->addLayout(line);
    auto *buttons = new QHBoxLayout;
    if (current) {
        m_clear = new QPushButton(QStringLiteral("Clear"), this);
        kit::setTextStyle(m_clear, TextStyle::Body, ThemeColor::Red);
        connect(m_clear, &QPushButton::clicked, this, &ScorecardEntryPopover::clear);
        buttons->addWidget(m_clear);
    }
    buttons->addStretch(1);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &ScorecardEntryPopover::save);
    buttons->addWidget(m_save);
    stack->addLayout(buttons);
    connect(m_field, &QLineEdit::returnPressed, this, &ScorecardEntryPopover::save);
}

void ScorecardEntryPopover::showAt(const QRect &cell)
{
    screenfit::showPopoverAt(this, cell, screenfit::Edge::Leading);
    m_field->setFocus(Qt::PopupFocusReason);
    m_field->selectAll();
}

QString ScorecardEntryPopover::title() const
{
    return m_title->text();
}

QString ScorecardEntryPopover::unit() const
{
    return m_unit->text();
}

std::optional<double> ScorecardEntryPopover::draft() const
{
    const QString text = m_field->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    // A text that reads as no number leaves the value as it was rather than clearing it.
    return ok ? std::optional(value) : m_current;
}

void ScorecardEntryPopover::save()
{
    const std::optional<double> value = draft();
    Q_EMIT saved(value);
    close();
}

void ScorecardEntryPopover::clear()
{
    m_field->clear();
    save();
}
