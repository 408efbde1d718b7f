#include "ui/CentredColumn.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget *kit::centredColumn(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    for (QWidget *widget : widgets) {
        widget->setParent(page);
        // Text that wraps takes the column's width and the height its lines need there: aligned,
        // it would be given its own narrower hint's width and the height of the full width's
        // lines, and lose the lines that do not fit. Its lines are centred instead.
        // A wrapping label made empty (a failure's sentence, set when it comes) does not say so
        // yet: QLabel asks for height for width only once it has held a text.
        auto *label = qobject_cast<QLabel *>(widget);
        if (widget->hasHeightForWidth() || (label && label->wordWrap())) {
            if (label)
                label->setAlignment(Qt::AlignHCenter | (label->alignment() & Qt::AlignVertical_Mask));
            column->addWidget(widget);
            continue;
        }
        column->addWidget(widget, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

QWidget *kit::emptyState(QWidget *parent, const QString &symbol, QList<QWidget *> widgets)
{
    auto *mark = new kit::SymbolView(symbol, theme::color(ThemeColor::TextSecondary), 40);
    mark->setObjectName(QStringLiteral("emptySymbol"));
    widgets.prepend(mark);
    return centredColumn(parent, widgets);
}

QWidget *kit::placeholder(const QString &title, const QString &symbol, const QString &description, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("placeholder"));
    box->setProperty("selectionTitle", title);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *icon = new QLabel(box);
    icon->setPixmap(Symbols::icon(symbol).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *heading = kit::label(title, TextStyle::Title2, ThemeColor::TextPrimary, box)->wrapping()->selectable();
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *body = kit::label(description, TextStyle::Body, ThemeColor::TextSecondary, box)->wrapping()->selectable();
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    column->addStretch(1);
    return box;
}
