/*
 * Shows the harness documents that name one issue, as a heading over a column of clickable rows.
 * The constructor and the signals of the harness and configuration stores lead to rebuild(), which
 * throws the old content away and makes it anew from the combined index. The accessors find their
 * widgets by the object names rebuild() sets, and give nothing while there is no content. A row
 * opens its document through the navigate callback or, without one, in the browser.
 */
#include "harness/HarnessViews.h"

#include "details/DetailViews.h"

#include "harness/HarnessRows.h"
#include "harness/HarnessStore.h"
#include "harness/HarnessTable.h"
#include "org/OrgConfigStore.h"
#include "platform/OpenUrl.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

class HarnessStore;
class OrgConfigStore;

HarnessIssueSection::HarnessIssueSection(HarnessStore &store, OrgConfigStore &configs, QString org, QString repo,
                                         qint64 number, bool showsEmpty, std::function<void(const DetailSelection &)> navigate,
                                         QUrl webRoot, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_repo(std::move(repo))
    , m_number(number)
    , m_showsEmpty(showsEmpty)
    , m_navigate(std::move(navigate))
    , m_web(std::move(webRoot))
{
    setObjectName(QStringLiteral("harnessIssueSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // An empty org name stands for a change that may concern any org, so it rebuilds too.
    connect(&store, &HarnessStore::indexChanged, this, [this](const QString &changed, const QString &) {
        if (changed.isEmpty() || changed == m_org)
            rebuild();
    });
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            rebuild();
    });
    rebuild();
}

QList<QPushButton *> HarnessIssueSection::rowButtons() const
{
    return m_content ? m_content->findChildren<QPushButton *>(QStringLiteral("harnessIssueRow")) : QList<QPushButton *>();
}

SectionHeader *HarnessIssueSection::headerView() const
{
    return m_content ? m_content->findChild<SectionHeader *>(QStringLiteral("harnessIssueHeading")) : nullptr;
}

// With three documents this gives "Plans and requirements  3"; while the section has no content it
// gives an empty string.
QString HarnessIssueSection::heading() const
{
    const auto *header = headerView();
    return header ? header->title() + QStringLiteral("  ") + QString::number(header->count()) : QString();
}

void HarnessIssueSection::rebuild()
{
    // Deleting the content widget takes its heading, rows and inner layout along and drops it from
    // the outer layout. The pointer is cleared at once because the early return below makes no new
    // content, and rowButtons() and headerView() test it.
    delete m_content;
    m_content = nullptr;
    m_rows.clear();
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const std::shared_ptr<const HarnessIndex> index = harnesses.isEmpty() ? nullptr : m_store.combinedIndex(m_org, harnesses);
    QList<HarnessMatch> kept;
    if (index) {
        for (const HarnessMatch &match : index->matches(m_repo, m_number)) {
            // A document is kept when it is known to have front matter and has a summary; an unset
            // hasFrontMatter counts as false.
            if (match.document.hasFrontMatter.value_or(false) && match.document.summary)
                kept.append(match);
        }
    }
    // Without an index the section hides whatever m_showsEmpty says. With an index but no kept
    // document, m_showsEmpty decides between a heading that counts 0 and nothing at all.
    setVisible(index && (!kept.isEmpty() || m_showsEmpty));
    if (!index || (kept.isEmpty() && !m_showsEmpty))
        return;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *heading = new SectionHeader(QStringLiteral("Plans and requirements"), kept.size(), m_content);
    heading->setObjectName(QStringLiteral("harnessIssueHeading"));
    column->addWidget(heading);
    if (kept.isEmpty()) {
        column->addWidget(kit::label(QStringLiteral("None in %1 yet. A plan claude commits there shows here once the harness is "
                                                    "fetched again.").arg(index->repo),
                                     TextStyle::Caption, ThemeColor::TextSecondary, m_content)->wrapping());
    }
    for (const HarnessMatch &match : kept) {
        const HarnessDocument &document = match.document;
        QString second = document.path + (match.isSubject ? QString() : QStringLiteral(" · mentions it"));
        // The row as plain text for m_rows, such as "Login — plans/login.md · mentions it — 2/5".
        // The count is left off when the document has no tasks.
        QString line = document.title + QStringLiteral(" — ") + second;
        if (document.tasks > 0)
            line += QStringLiteral(" — %1/%2").arg(document.tasksDone).arg(document.tasks);
        m_rows.append(line);
        // The kind's symbol, the title over the path, and the task count at the trailing edge.
        auto *button = new HarnessRowButton(m_content);
        button->setObjectName(QStringLiteral("harnessIssueRow"));
        button->setAccessibleName(document.title);
        QHBoxLayout *row = button->row();
        row->setAlignment(Qt::AlignVCenter);
        auto *symbol = new kit::SymbolView(harnesstable::symbol(document.kind), theme::color(ThemeColor::TextSecondary), 16, button);
        symbol->setObjectName(QStringLiteral("harnessIssueRowSymbol"));
        symbol->setFixedWidth(18);
        row->addWidget(symbol);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(1);
        // One line each: a long title is cut at its end, shown whole on hover, and never widens the panel.
        auto *title = new PathLabel(button, Qt::ElideRight);
        title->setObjectName(QStringLiteral("harnessIssueRowTitle"));
        kit::setTextStyle(title, TextStyle::Body, ThemeColor::TextPrimary);
        title->setTextInteractionFlags(Qt::NoTextInteraction);
        // The labels let the mouse through, so that a click on the text reaches the button beneath
        // it.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        title->setText(document.title);
        lines->addWidget(title);
        auto *path = new PathLabel(button);
        path->setObjectName(QStringLiteral("harnessIssueRowPath"));
        kit::setTextStyle(path, TextStyle::Caption, ThemeColor::TextSecondary);
        path->setTextInteractionFlags(Qt::NoTextInteraction);
        path->setAttribute(Qt::WA_TransparentForMouseEvents);
        path->setText(second);
        lines->addWidget(path);
        row->addLayout(lines, 1);
        if (document.tasks > 0)
            row->addWidget(new TaskCount(int(document.tasksDone), int(document.tasks), button));
        // Worked out here and copied into the lambdas below: `document` refers into `kept`, which
        // is gone once this call returns, while the button lives on.
        const std::optional<QUrl> url = index->documentURL(document, m_web);
        // Its menu: the document on GitHub, when an address can be formed.
        button->setContextMenuPolicy(Qt::ActionsContextMenu);
        if (url) {
            auto *onGitHub = new QAction(QStringLiteral("Open on GitHub"), button);
            connect(onGitHub, &QAction::triggered, button, [url = *url] { desktop::openUrl(url); });
            button->addAction(onGitHub);
        }
        // The callback comes first and the browser is the fallback. With neither a callback nor an
        // address, a click does nothing.
        connect(button, &QPushButton::clicked, this, [this, path = document.path, url] {
            if (m_navigate)
                m_navigate(HarnessDocumentSelection{path});
            else if (url)
                desktop::openUrl(*url);
        });
        column->addWidget(button);
    }
    layout()->addWidget(m_content);
}
