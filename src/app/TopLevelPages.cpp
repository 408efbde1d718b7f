#include "app/TopLevelPages.h"

#include "platform/Symbols.h"
#include "shell/Pages.h"
#include "platform/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kSymbolSize = 40;

} // namespace

UnavailablePage::UnavailablePage(PageId tab, QWidget *parent) : QWidget(parent), m_tab(tab)
{
    setObjectName(tab.name());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme::spacing::large, theme::spacing::large, theme::spacing::large,
                               theme::spacing::large);
    column->setSpacing(theme::spacing::standard);
    column->addStretch(1);

    auto *symbol = new QLabel(this);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(Symbols::icon(pages::symbol(tab), theme::color(ThemeColor::TextTertiary))
                          .pixmap(kSymbolSize, kSymbolSize));
    column->addWidget(symbol);

    m_title = new QLabel(pages::title(tab), this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(theme::font(TextStyle::Title2));
    m_title->setTextFormat(Qt::PlainText);
    column->addWidget(m_title);

    m_message = new QLabel(toplevel::unavailableMessage(tab), this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(theme::font(TextStyle::Body));
    m_message->setTextFormat(Qt::PlainText);
    QPalette secondary = m_message->palette();
    secondary.setColor(QPalette::WindowText, theme::color(ThemeColor::TextSecondary));
    m_message->setPalette(secondary);
    column->addWidget(m_message);
    column->addStretch(1);
}

QString UnavailablePage::title() const
{
    return m_title->text();
}

QString UnavailablePage::message() const
{
    return m_message->text();
}

namespace toplevel {

QString unavailableMessage(const PageId &)
{
    return QStringLiteral("This page is not available yet.");
}

QWidget *createPage(const PageRegistry &pages, const PageId &tab, const PageEnvironment &environment, QWidget *parent)
{
    if (const TopLevelPage *page = pages.find(tab))
        return page->make(environment, parent);
    return new UnavailablePage(tab, parent);
}

} // namespace toplevel
