#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

//! "Rename Tab": asks for a tab's own name. The field starts with the tab's name as it reads now
//! (its own name, else the automatic title), and keeps to one line whatever is typed or pasted.
//! "Rename" (or accepting the dialog any other way) reports the name typed, "Use Automatic Title"
//! clears it and reports an empty one: the tab then follows what it shows. Cancel reports nothing.
class RenameTabDialog final : public QDialog
{
    Q_OBJECT

public:
    //! `automaticTitle` is what the tab reads without a name of its own; `customTitle` its own
    //! name, empty for none.
    RenameTabDialog(QString automaticTitle, QString customTitle, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *automaticButton() const { return m_automatic; }

    //! What "Rename" would report now: the field on one line with its ends trimmed; empty when it
    //! is blank, or when it still holds the automatic title the tab had no name instead of.
    QString chosenTitle() const;

Q_SIGNALS:
    //! The user chose a name; empty means the automatic title.
    void titleChosen(const QString &title);

private:
    QString m_automaticTitle;
    QString m_customTitle;
    QLineEdit *m_name = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_automatic = nullptr;
};
