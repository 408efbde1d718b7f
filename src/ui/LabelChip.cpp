/*
 * Hands one Pill the parsed colour, then reads that colour back to choose the text's, so the
 * fallback gets a readable text too.
 */
#include "ui/LabelChip.h"

#include "platform/Theme.h"
#include "ui/LabelColor.h"
#include "ui/Pill.h"

#include <QHBoxLayout>

LabelChip::LabelChip(const QString &name, const QString &color, QWidget *parent)
    : QWidget(parent)
    , m_pill(new Pill(name, hexColor(color).value_or(theme::color(ThemeColor::TextSecondary)), this))
{
    m_pill->setTextColor(labelTextColor(m_pill->color()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pill);
    // Fixed both ways, a layout keeps the chip at the pill's size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
