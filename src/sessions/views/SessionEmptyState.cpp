/*
 * Stacks a symbol, title, description and optional button between two stretches that keep them
 * vertically centred. The constructor builds empty labels and fills them through setContent, which
 * can swap the content later without rebuilding.
 */
#include "sessions/views/SessionEmptyState.h"

#include "platform/Symbols.h"
#include "ui/Kit.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SessionEmptyState::SessionEmptyState(const QString &title, const QString &symbol, const QString &description, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon);
    m_title = kit::label(QString(), TextStyle::Title3, ThemeColor::TextPrimary, this)->wrapping();
    m_title->setObjectName(QStringLiteral("emptyTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_description = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this)->wrapping()->selectable();
    m_description->setObjectName(QStringLiteral("emptyDescription"));
    m_description->setAlignment(Qt::AlignCenter);
    column->addWidget(m_description);
    column->addStretch(1);
    setContent(title, symbol, description);
}

void SessionEmptyState::setContent(const QString &title, const QString &symbol, const QString &description)
{
    m_icon->setPixmap(Symbols::icon(symbol).pixmap(32, 32));
    // A pixmap can't tell which symbol it was drawn from, so the name is kept as a property.
    m_icon->setProperty("symbol", symbol);
    m_title->setText(title);
    m_description->setText(description);
}

QString SessionEmptyState::title() const
{
    return m_title->text();
}

QString SessionEmptyState::description() const
{
    return m_description->text();
}

// A second call returns the existing button and ignores its text.
QPushButton *SessionEmptyState::addAction(const QString &text)
{
    if (m_action)
        return m_action;
    m_action = new QPushButton(text, this);
    m_action->setObjectName(QStringLiteral("emptyAction"));
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Goes in before the trailing stretch: with five items (stretch, icon, title, description,
    // stretch) the index is 4. The cast holds because the constructor installs a QVBoxLayout.
    column->insertWidget(column->count() - 1, m_action, 0, Qt::AlignHCenter);
    return m_action;
}
