/*
 * Stacks one content widget in a column with fixed margins and paints the background and a
 * one-pixel divider behind it.
 */
#include "ui/PinnedHeader.h"

#include "platform/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

PinnedHeader::PinnedHeader(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    setObjectName(QStringLiteral("pinnedHeader"));
    auto *column = new QVBoxLayout(this);
    // 1 more below for the divider.
    column->setContentsMargins(20, 10, 20, 11);
    column->setSpacing(0);
    content->setParent(this);
    content->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    column->addWidget(content);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PinnedHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::color(ThemeColor::WindowBackground));
    // The bottom pixel row lies in the margin's extra pixel, so the content does not cover the
    // divider.
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme::color(ThemeColor::Separator));
}
