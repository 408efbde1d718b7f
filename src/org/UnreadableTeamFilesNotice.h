#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class OrgConfigStore;
class QLabel;
class QPushButton;

//! The notice of an organisation's team files in the harness that did not read, with the way out,
//! "Write Over Them", which lets the next change write over every file it names. It follows the
//! settings store by itself. The settings page shows it while any file does not read; a feature's
//! page while its own file is among them.
class UnreadableTeamFilesNotice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnreadableTeamFilesNotice)

public:
    //! `feature`: the team file whose not reading shows the notice; none: any team file.
    UnreadableTeamFilesNotice(OrgConfigStore &configs, QString org, std::optional<QString> feature = std::nullopt,
                              QWidget *parent = nullptr);

    //! Reads the files' state again (the store also says when it changes).
    void refresh();

    QLabel *message() const { return m_text; }
    QPushButton *writeOverButton() const { return m_writeOver; }

private:
    OrgConfigStore &m_configs;
    QString m_org;
    std::optional<QString> m_feature;
    QLabel *m_text = nullptr;
    QPushButton *m_writeOver = nullptr;
};
