#include "harness/HarnessViews.h"

#include "app/AppContext.h"
#include "github/GitHubHosts.h"
#include "harness/HarnessDocumentList.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessReferences.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "platform/OpenUrl.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/RowList.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

class HarnessDocumentDelegate final : public RowDelegate
{
public:
    HarnessDocumentDelegate(QAbstractItemView *view, AvatarCache &avatars, const HarnessDocumentListModel &model)
        : RowDelegate(view, avatars)
        , m_model(model)
    {
    }

    RowContent content(const QModelIndex &index) const override
    {
        RowContent content;
        if (const HarnessDocumentRow *row = m_model.rowAt(index)) {
            content.title = row->title;
            content.detail = row->detail;
            content.pill = row->status;
            content.pillColor = theme::color(ThemeColor::TextSecondary);
        }
        return content;
    }

private:
    const HarnessDocumentListModel &m_model;
};

} // namespace

HarnessPage::HarnessPage(HarnessStore &store, OrgConfigStore &configs, AvatarCache &avatars, QString org, HarnessKind kind,
                         std::function<void(const DetailSelection &)> navigate, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_configs(configs)
    , m_org(std::move(org))
{
    setObjectName(QStringLiteral("harnessPage"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(kit::label(harness::kindTitle(kind), TextStyle::Title2, ThemeColor::TextPrimary, this));
    m_status = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
    column->addWidget(m_status);
    m_model = new HarnessDocumentListModel(store, configs, m_org, kind, this);
    m_list = new RowListView(RowListView::Sizing::Scrolls, this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new HarnessDocumentDelegate(m_list, avatars, *m_model));
    column->addWidget(m_list, 1);
    connect(m_list, &QAbstractItemView::clicked, this, [this, navigate](const QModelIndex &index) {
        if (const HarnessDocumentRow *row = m_model->rowAt(index); row && navigate)
            navigate(HarnessDocumentSelection{row->path});
    });
    connect(&store, &HarnessStore::loadingChanged, this, &HarnessPage::updateStatus);
    connect(&store, &HarnessStore::errorChanged, this, &HarnessPage::updateStatus);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &HarnessPage::updateStatus);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &HarnessPage::updateStatus);
    connect(m_model, &QAbstractItemModel::modelReset, this, &HarnessPage::updateStatus);
    updateStatus();
}

QString HarnessPage::statusText() const
{
    const QList<HarnessConfig> harnesses = m_configs.config(m_org).get<HarnessSettings>().harnesses();
    if (harnesses.isEmpty())
        return QStringLiteral("No harness repository is set up for this organisation.");
    QStringList lines;
    for (const HarnessConfig &harness : harnesses) {
        if (const auto sentence = m_store.error(m_org, harness.repo))
            lines.append(*sentence);
        else if (m_store.isLoading(m_org, harness.repo))
            lines.append(QStringLiteral("Reading %1…").arg(harness.repo));
    }
    if (lines.isEmpty() && m_model->rowCount() == 0)
        lines.append(QStringLiteral("No %1 in the harness.").arg(harness::kindTitle(m_model->kind()).toLower()));
    return lines.join(u'\n');
}

void HarnessPage::updateStatus()
{
    const QString text = statusText();
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

void HarnessPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QList<HarnessConfig> harnesses = m_configs.config(m_org).get<HarnessSettings>().harnesses();
    async::detach(m_store.loadConfigs(m_org, harnesses), lcHarness(), QStringLiteral("reading the harnesses"));
}

HarnessDocumentPage::HarnessDocumentPage(const HarnessIndex &index, const HarnessDocument &document,
                                         const QUrl &webRoot, std::function<void(const QString &, qint64)> openIssue,
                                         QWidget *parent)
    : QWidget(parent)
    , m_openIssue(std::move(openIssue))
{
    setObjectName(QStringLiteral("detailPage"));
    setProperty("selectionTitle", document.title);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->addWidget(kit::label(document.title, TextStyle::Title2, ThemeColor::TextPrimary, content)->wrapping()->selectable());
    QStringList facts{harness::kindTitle(document.kind)};
    if (const auto status = document.statusLabel())
        facts.append(*status);
    if (document.tasks > 0)
        facts.append(QStringLiteral("%1 of %2 tasks done").arg(document.tasksDone).arg(document.tasks));
    facts.append(document.path);
    column->addWidget(kit::label(facts.join(QStringLiteral(" · ")), TextStyle::Caption, ThemeColor::TextSecondary, content)
                          ->wrapping()
                          ->selectable());
    if (const std::optional<QUrl> url = index.documentURL(document, webRoot)) {
        auto *onGitHub = new kit::LinkButton(QStringLiteral("Open on GitHub"), content);
        connect(onGitHub, &QPushButton::clicked, this, [url = *url] { desktop::openUrl(url); });
        column->addWidget(onGitHub, 0, Qt::AlignLeft);
    }
    // The document is anyone's text: links go through the view's safe-link rules and this page's
    // opener, never straight to the system.
    m_body = new MarkdownText(document.linkedBody(index.primaryRepository()), content);
    m_body->setLinkOpener([this](const QUrl &url) { openLink(url); });
    column->addWidget(m_body);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

void HarnessDocumentPage::openLink(const QUrl &url)
{
    if (url.scheme() == u"dovrin-issue") {
        if (const auto link = harnesstext::parseIssueLink(url.toString()); link && m_openIssue)
            m_openIssue(link->repo, link->number);
        return;
    }
    desktop::openUrl(url);
}

namespace harnessviews {

void registerViews(AppContext &context)
{
    HarnessStore &store = context.harnesses();
    OrgConfigStore &configs = context.configs();
    IssueStore &issues = context.issues();
    Preferences &preferences = context.preferences();
    AvatarCache &avatars = context.avatars();
    context.pages().add({WorkloadTab::Harness, [&store, &configs, &avatars](const PageEnvironment &environment, QWidget *parent) {
                             return new HarnessPage(store, configs, avatars, environment.org,
                                                    environment.harnessKind.value_or(HarnessKind::plans),
                                                    environment.navigate, parent);
                         }});
    context.harnessViews().makeDocument = [&store, &configs, &issues, &preferences](
                                              const HarnessDocumentSelection &selection, const QString &org,
                                              const std::function<void(const DetailSelection &)> &navigate,
                                              QWidget *parent) -> QWidget * {
        const QList<HarnessConfig> harnesses = configs.config(org).get<HarnessSettings>().harnesses();
        const std::shared_ptr<const HarnessIndex> index = store.combinedIndex(org, harnesses);
        const HarnessDocument *document = index ? index->documentAtPath(selection.path) : nullptr;
        if (!document)
            return nullptr;
        const QUrl web = github::webUrl(preferences);
        const auto openIssue = [&issues, org, navigate, web](const QString &repo, qint64 number) {
            // The issue's own page when the history holds it, else its page on GitHub.
            if (const IssueHistory *history = issues.history(org)) {
                for (const IssueRecord &record : history->issues) {
                    if (record.number == number && record.repo.compare(repo, Qt::CaseInsensitive) == 0) {
                        if (navigate)
                            navigate(IssueReferenceSelection{IssueReference{org, record.id, record.number, record.title,
                                                                            record.repo, QUrl()}});
                        return;
                    }
                }
            }
            desktop::openUrl(QUrl(web.toString() + u'/' + repo + QStringLiteral("/issues/") + QString::number(number)));
        };
        return new HarnessDocumentPage(*index, *document, web, openIssue, parent);
    };
}

} // namespace harnessviews
