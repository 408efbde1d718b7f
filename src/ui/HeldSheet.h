#pragma once

#include <QDialog>

//! A sheet that shows the outcome of the work it starts (writes to GitHub, a commit): while that
//! work runs the sheet stays on screen. Escape then does what escapeWhileHeld() says (nothing, unless
//! the sheet offers a stop) and the window's close is refused; otherwise Escape is escape().
class HeldSheet : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    //! Escape: escapeWhileHeld() while held, else escape().
    void reject() final;

protected:
    //! Whether work whose outcome this sheet shows is under way.
    virtual bool isHeld() const = 0;
    //! Escape while held: nothing by default.
    virtual void escapeWhileHeld() {}
    //! Escape otherwise: the sheet closes.
    virtual void escape() { QDialog::reject(); }

    void closeEvent(QCloseEvent *event) override;
};
