#pragma once

#include "app/Navigation.h"

#include <QWidget>

class QLabel;

//! The page shown for a top-level page whose feature is not in this build yet: its symbol, its
//! title and a plain line saying so.
class UnavailablePage final : public QWidget
{
    Q_OBJECT

public:
    explicit UnavailablePage(WorkloadTab tab, QWidget *parent = nullptr);

    WorkloadTab tab() const { return m_tab; }
    QString title() const;
    QString message() const;

private:
    WorkloadTab m_tab;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
};

//! Which top-level pages this build can show, and the page widget for each.
namespace toplevel {

//! The sentence of a page that is not built yet.
QString unavailableMessage(WorkloadTab tab);
//! Whether the page has a view of its own in this build. The settings page is shown by the main
//! window itself; every other page is still to come.
bool isAvailable(WorkloadTab tab);
//! A new page widget for `tab`: the placeholder while the page is not available; null for the
//! pages the main window shows itself.
QWidget *createPage(WorkloadTab tab, QWidget *parent = nullptr);

} // namespace toplevel
