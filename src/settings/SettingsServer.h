#pragma once

#include <QWidget>

class Preferences;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class Updater;
struct UpdateCheck;

//! The Server page of the settings window: where GitHub is (web and API addresses, the OAuth
//! app's client id) and the address of the update feed. Each field is stored when editing
//! finishes; an empty field removes its setting, so the default applies again. The environment
//! variables that tests and the demo use win over these settings, and the page says so.
class ServerSettings final : public QWidget
{
    Q_OBJECT

public:
    //! Edits the addresses in `preferences`; `updater` (optional) gives the page its "Check for
    //! Updates…" button.
    explicit ServerSettings(Preferences &preferences, Updater *updater = nullptr, QWidget *parent = nullptr);
    ~ServerSettings() override;

private:
    QLineEdit *field(const QString &key, const QString &placeholder);
    //! A GitHub address field with its note, shown while the text is one Dovrin refuses.
    void addressRow(QFormLayout *form, const QString &label, const QString &key, const QString &placeholder);
    void updateOverrides();

    Preferences &m_preferences;
    QLabel *m_overrides = nullptr;
};

//! The answer to a "Check for Updates" the user chose: a message box with what the check found.
namespace updatealert {

//! Shows `result` in a window-modal message box over `parent` (application-modal without one).
void show(const UpdateCheck &result, QWidget *parent = nullptr);

} // namespace updatealert
