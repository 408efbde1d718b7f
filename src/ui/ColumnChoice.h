#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

//! Which columns of a table show, and in which order, as the JSON a user preference keeps: the
//! identifiers of the shown columns in their order. Columns are named by their index among
//! `identifiers`, the table's columns in their default order.
namespace columnchoice {

//! The shown columns in order. Empty or unreadable data, data naming a column that is not among
//! `identifiers` (or one twice), or naming none, gives every column in the default order.
QList<int> decode(const QByteArray &data, const QStringList &identifiers);
//! The data of `shown` (indexes into `identifiers`, in order); an index outside them is left out.
QByteArray encode(const QList<int> &shown, const QStringList &identifiers);

} // namespace columnchoice
