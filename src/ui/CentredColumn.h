#pragma once

#include <QList>

class QString;
class QWidget;

namespace kit {

//! A page that holds `widgets` one under another, each centred across, the group centred down: a
//! page's loading, failure or empty state. The widgets are re-parented to it.
QWidget *centredColumn(QWidget *parent, const QList<QWidget *> &widgets);

//! A page's empty state: the symbol `symbol` large and dimmed above `widgets` (its title, its
//! description and any action), centred as centredColumn centres them.
QWidget *emptyState(QWidget *parent, const QString &symbol, QList<QWidget *> widgets);

//! A centred title, symbol and description: what a page shows in place of an item it cannot show.
//! Its object name is "placeholder" and its "selectionTitle" property the title.
QWidget *placeholder(const QString &title, const QString &symbol, const QString &description, QWidget *parent);

} // namespace kit
