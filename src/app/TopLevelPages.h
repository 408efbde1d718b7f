#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "shell/Registries.h"

#include <QWidget>

class QLabel;

//! The page shown for a top-level page whose feature is not in this build yet: its symbol, its
//! title and a plain line saying so.
class UnavailablePage final : public QWidget
{
    Q_OBJECT

public:
    explicit UnavailablePage(PageId tab, QWidget *parent = nullptr);

    const PageId &tab() const { return m_tab; }
    QString title() const;
    QString message() const;

private:
    PageId m_tab;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
};

//! The page widget of each top-level page: the registered one, or the placeholder.
namespace toplevel {

//! The sentence of a page that is not built yet.
QString unavailableMessage(const PageId &tab);
//! A new page widget for `tab`: the page registered for it, else the placeholder.
QWidget *createPage(const PageRegistry &pages, const PageId &tab, const PageEnvironment &environment,
                    QWidget *parent = nullptr);

} // namespace toplevel
