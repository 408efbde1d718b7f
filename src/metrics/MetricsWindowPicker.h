#pragma once

#include "metrics/MetricsWindow.h"

#include <QToolButton>

class QAction;
class QActionGroup;

//! The window picker pages put beside their title: a menu button showing the chosen window's title,
//! with the rolling windows (7, 14, 30 and 90 days) and the calendar periods in two sections. A
//! stored code the menu does not offer (60 days) still shows its title, with no entry checked.
class MetricsWindowPicker final : public QToolButton
{
    Q_OBJECT

public:
    explicit MetricsWindowPicker(QWidget *parent = nullptr);

    qint64 code() const { return m_code; }
    //! Shows `code` without announcing it.
    void setCode(qint64 code);

    //! The menu's entries, in order (for tests and for keyboard users' screen readers).
    QList<QAction *> entries() const;

    //! Wide enough that the title stays clear of the menu mark in the corner.
    QSize sizeHint() const override;

Q_SIGNALS:
    //! The user chose another window.
    void codeChanged(qint64 code);

private:
    void show(qint64 code);

    qint64 m_code = 30;
    QActionGroup *m_group = nullptr;
};
