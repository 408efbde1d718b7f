#pragma once

#include "issues/ItemSelections.h"
#include "issues/WorkLogRecords.h"

#include <QPointer>
#include <QWidget>

class AvatarCache;
class DescriptionSections;
class DetailStore;
class ItemHeader;
class OrgStore;
class QVBoxLayout;
class WorkLogStore;

//! One pull request by its reference: its header with the status pill, then its description and
//! comments from the detail store. Shown in a window of its own (titled "acme/api#42", subtitled
//! with the reference's title) or embedded in a page stack (untitled). The pill follows the
//! snapshot, open and merged pull requests alike; without either it reads "Pull request". Showing
//! it loads the pull request's detail once per reference.
class PullRequestWindow final : public QWidget
{
    Q_OBJECT

public:
    //! `workLog`: where the summary and activity come from; none, or no record there: left out.
    PullRequestWindow(OrgStore &orgs, DetailStore &details, AvatarCache &avatars, PullRequestReference reference,
                      bool isEmbedded, WorkLogStore *workLog = nullptr, QWidget *parent = nullptr);

    const PullRequestReference &reference() const { return m_reference; }
    bool isEmbedded() const { return m_embedded; }
    ItemHeader *header() const { return m_header; }
    //! Puts `accessory` (a button of another feature's) under the header.
    void addAccessory(QWidget *accessory);
    DescriptionSections *description() const { return m_description; }
    //! The pill's text and colour as shown now.
    QString pillText() const;
    //! The summary and activity shown now, null without a work-log record.
    QWidget *workLogSections() const { return m_workLogSections; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshPill();
    void refreshWorkLog();
    const WorkLogPullRequest *record() const;

    OrgStore &m_orgs;
    DetailStore &m_details;
    PullRequestReference m_reference;
    bool m_embedded = false;
    bool m_loaded = false;
    ItemHeader *m_header = nullptr;
    DescriptionSections *m_description = nullptr;
    WorkLogStore *m_workLog = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_workLogSections = nullptr;
};
