#include "harness/HarnessViews.h"
#include "issues/ItemSelections.h"

#include "harness/HarnessItems.h"
#include "harness/HarnessSettings.h"
#include "shell/Shell.h"
#include "org/OrgSettingsSections.h"
#include "github/GitHubHosts.h"
#include "harness/HarnessDocumentList.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessReferences.h"
#include "harness/HarnessStore.h"
#include "storage/SyncRefresh.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSettingsSections.h"
#include "platform/OpenUrl.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/RowList.h"
#include "ui/ScrollBars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

class AvatarCache;
class HarnessStore;
class IssueStore;
class OrgConfigStore;
class Preferences;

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
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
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
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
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
    kit::flatScrollBars(scroll);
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

HarnessSettingsSection::HarnessSettingsSection(OrgConfigStore &configs, HarnessStore &store, QString org, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_store(store)
    , m_org(std::move(org))
{
    setObjectName(QStringLiteral("harnessSettings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(kit::label(QStringLiteral("Harness repositories"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_rows = new QWidget(this);
    new QVBoxLayout(m_rows);
    m_rows->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    auto *adding = new QHBoxLayout;
    auto *field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("harnessRepository"));
    field->setPlaceholderText(QStringLiteral("owner/name"));
    auto *button = new QPushButton(QStringLiteral("Add"), this);
    adding->addWidget(field, 1);
    adding->addWidget(button);
    column->addLayout(adding);
    m_message = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
    m_message->hide();
    column->addWidget(m_message);
    const auto submit = [this, field] {
        add(field->text());
        if (m_message->isHidden())
            field->clear();
    };
    connect(button, &QPushButton::clicked, this, submit);
    connect(field, &QLineEdit::returnPressed, this, submit);
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            rebuild();
    });
    connect(&store, &HarnessStore::loadingChanged, this, &HarnessSettingsSection::rebuild);
    connect(&store, &HarnessStore::errorChanged, this, &HarnessSettingsSection::rebuild);
    rebuild();
}

void HarnessSettingsSection::add(const QString &repo)
{
    const QString text = repo.trimmed();
    if (!harnessgithub::ownerAndName(text)) {
        m_message->setText(HarnessWriteError::invalidRepo(text).message());
        m_message->show();
        return;
    }
    m_message->hide();
    harnesssettings::addHarness(m_configs, m_org, text);
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    async::detach(m_store.loadConfigs(m_org, harnesses), lcHarness(), QStringLiteral("reading a new harness"));
}

QStringList HarnessSettingsSection::lines() const
{
    QStringList out;
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    for (qsizetype i = 0; i < harnesses.size(); ++i) {
        const HarnessConfig &harness = harnesses[i];
        QString line = harness.repo;
        if (harness.branch)
            line += QStringLiteral(" (") + *harness.branch + u')';
        if (i == 0 && harnesses.size() > 1)
            line += QStringLiteral(" · primary");
        if (const auto sentence = m_store.error(m_org, harness.repo))
            line += QStringLiteral(" · ") + *sentence;
        else if (m_store.isLoading(m_org, harness.repo))
            line += QStringLiteral(" · reading…");
        out.append(line);
    }
    return out;
}

void HarnessSettingsSection::rebuild()
{
    QLayout *layout = m_rows->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const QStringList texts = lines();
    for (qsizetype i = 0; i < harnesses.size(); ++i) {
        auto *row = new QWidget(m_rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(kit::label(texts[i], TextStyle::Body, ThemeColor::TextPrimary, row)->wrapping(), 1);
        auto *remove = new kit::LinkButton(QStringLiteral("Remove"), row);
        connect(remove, &QPushButton::clicked, this, [this, repo = harnesses[i].repo] { harnesssettings::removeHarness(m_configs, m_org, repo); });
        line->addWidget(remove);
        layout->addWidget(row);
    }
}

namespace harnessviews {

void registerViews(Shell &context)
{
    HarnessStore &store = context.get<HarnessStore>();
    OrgConfigStore &configs = context.get<OrgConfigStore>();
    configs.addSlices(harnesssettings::registerSlices);
    HarnessStore::registerRefresh(context.get<ManualRefresh>(), store, configs);
    IssueStore &issues = context.get<IssueStore>();
    Preferences &preferences = context.get<Preferences>();
    AvatarCache &avatars = context.get<AvatarCache>();
    context.get<OrgSettingsSectionRegistry>().add({QStringLiteral("harness"), OrgSettingsPane::Harness, [&configs, &store](const QString &org) {
                                           return new HarnessSettingsSection(configs, store, org);
                                       }});
    context.pages().add({harnessitems::page,
                         [&store, &configs, &avatars](const PageEnvironment &environment, QWidget *parent) {
                             return new HarnessPage(store, configs, avatars, environment.org,
                                                    harnessitems::documents(environment.item).value_or(HarnessKind::plans),
                                                    environment.navigate, parent);
                         },
                         {harnessitems::kind}});
    context.detailPages().add<HarnessDocumentSelection>([&store, &configs, &issues, &preferences](
                                              const HarnessDocumentSelection &selection,
                                              const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
        const QString &org = environment.org;
        const auto &navigate = environment.navigate;
        const QList<HarnessConfig> harnesses = harness::configured(configs, org);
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
    });
}

} // namespace harnessviews
