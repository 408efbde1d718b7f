#pragma once

#include "foundation/KeyedListModel.h"
#include "sessions/views/SessionViewSettings.h"

#include "ui/RowList.h"

#include <QWidget>

class OrgConfigStore;

//! Where a harness's checkout is looked for, as the session engine works it out.
struct CheckoutPlaces
{
    //! The checkout sessions on this computer use: the chosen folder, else one found, else the
    //! default place in the workspace.
    std::function<QString(const QString &org, const QString &repo)> harnessPath;
    //! An existing clone of the repository in the usual places.
    std::function<std::optional<QString>(const QString &repo)> findCheckout;

    //! The session engine's own rules over `preferences`.
    static CheckoutPlaces engine(const Preferences &preferences);
};

//! One harness of an organisation as its checkout section shows it.
struct HarnessCheckoutRow
{
    QString repo;
    //! "Claude Code", or "Claude Code in " and the repository's name when there are several.
    QString title;
    //! The chosen folder, else the session engine's.
    QString path;
    //! A folder was chosen: "Default" forgets it.
    bool chosen = false;
    QString defaultHelp;
    //! The shown path holds a ".git" folder or file.
    bool checkedOut = false;
    QString checkoutHelp;
    //! A connect command is set: the server's checkout is asked for too.
    bool remote = false;
    QString remotePath;
    QString remotePlaceholder;
    QString remoteHelp;
    //! The organisation's first harness: the recording choice is offered here.
    bool showsRecording = false;
    bool asksBeforeRecording = true;

    const QString &key() const { return repo; }
    friend bool operator==(const HarnessCheckoutRow &, const HarnessCheckoutRow &) = default;
};

//! The checkouts of every harness of an organisation, in the order its settings list them: where
//! each is checked out on this computer and, while a connect command is set, on the session
//! server; on the first, whether "Work on This" asks before recording a session. It edits
//! preferences only, and works the paths out again whenever a preference or the harnesses change
//! and when asked (refresh(), as the list is shown), so a clone a session made shows at once.
class HarnessCheckoutsModel final : public KeyedListModel<HarnessCheckoutRow>
{
    Q_OBJECT
public:
    enum Role {
        //! Written (any value): the folder panel opens, and the folder chosen is stored.
        ChooseRole = Qt::UserRole + 1,
        //! Written (any value): the chosen folder is forgotten.
        DefaultRole,
        //! Written with a Boolean: whether to ask before recording a session.
        AskRole,
    };

    HarnessCheckoutsModel(OrgConfigStore &configs, Preferences &preferences, QString org, CheckoutPlaces places,
                          sessionsettings::ChooseFolder chooseFolder, QObject *parent = nullptr);

    static QString title(const QString &repo, bool showsName);

    void refresh();

    //! Display role: the section's title. Edit role: the server's path, which writing stores.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void choose(const QString &repo);

    OrgConfigStore &m_configs;
    Preferences &m_preferences;
    QString m_org;
    CheckoutPlaces m_places;
    sessionsettings::ChooseFolder m_chooseFolder;
};

//! Paints a harness's checkout section as a settings form: its titled box, the path on this
//! computer with "Choose" and (once chosen) "Default", what that place is, the server's path as a
//! field while a connect command is set, and on the first the recording switch. A click on the
//! server's field opens the delegate's editor, which stores the path at every keystroke.
class HarnessCheckoutDelegate final : public FieldRowDelegate
{
    Q_OBJECT
public:
    explicit HarnessCheckoutDelegate(QAbstractItemView *view);

    //! Where the parts of a row are drawn within `rowRect`; an empty rectangle for a part the row
    //! does not show.
    struct Geometry
    {
        QRect box;
        QRect computerLabel;
        QRect path;
        QRect choose;
        QRect reset;
        QRect checkoutHelp;
        QRect serverLabel;
        QRect remote;
        QRect remoteHelp;
        QRect ask;
        QRect askHelp;
        int height = 0;
    };
    Geometry layout(const QRect &rowRect, const HarnessCheckoutRow &row) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QRect fieldRect(const QRect &rowRect, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    void prepareField(QLineEdit &field, const QModelIndex &index) const override;
};

//! The checkout sections of every harness of an organisation, one painted row each.
class HarnessCheckoutSections final : public QWidget
{
    Q_OBJECT

public:
    HarnessCheckoutSections(OrgConfigStore &configs, Preferences &preferences, QString org, CheckoutPlaces places,
                            sessionsettings::ChooseFolder chooseFolder = sessionsettings::runFolderPanel,
                            QWidget *parent = nullptr);

    HarnessCheckoutsModel *model() const { return m_model; }
    RowListView *list() const { return m_list; }
    //! Where the parts of a row are drawn, in the list's viewport: for clicks and tests.
    HarnessCheckoutDelegate::Geometry rowGeometry(int row) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    HarnessCheckoutsModel *m_model;
    RowListView *m_list;
    HarnessCheckoutDelegate *m_delegate;
};
