#pragma once

#include "app/Navigation.h"
#include "app/Registries.h"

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

//! The page widget of each top-level page: the registered one, or the placeholder.
namespace toplevel {

//! The sentence of a page that is not built yet.
QString unavailableMessage(WorkloadTab tab);
//! A new page widget for `tab`: the page registered for it, else the placeholder.
QWidget *createPage(const PageRegistry &pages, WorkloadTab tab, const PageEnvironment &environment,
                    QWidget *parent = nullptr);

} // namespace toplevel
