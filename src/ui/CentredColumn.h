#pragma once

#include <QList>

class QWidget;

namespace kit {

//! A page that holds `widgets` one under another, each centred across, the group centred down: a
//! page's loading, failure or empty state. The widgets are re-parented to it.
QWidget *centredColumn(QWidget *parent, const QList<QWidget *> &widgets);

//! A page's empty state: the symbol `symbol` large and dimmed above `widgets` (its title, its
//! description and any action), centred as centredColumn centres them.
QWidget *emptyState(QWidget *parent, const QString &symbol, QList<QWidget *> widgets);

} // namespace kit
