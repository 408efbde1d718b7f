#include "settings/SettingsStorage.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "platform/Theme.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/SettingsForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int pageWidth = 560;
constexpr int pageMinimumHeight = 520;

QLabel *figure(const QString &name, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setFont(theme::font(TextStyle::Monospaced, weight));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPushButton *destructiveButton(const QString &title, const QString &name)
{
    auto *button = new QPushButton(title);
    button->setObjectName(name);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, theme::color(ThemeColor::Red));
    button->setPalette(palette);
    return button;
}

} // namespace

QString StorageSettingsView::titleLabelName(const QString &cacheId)
{
    return QStringLiteral("cacheTitle") + cacheId;
}

QString StorageSettingsView::sizeLabelName(const QString &cacheId)
{
    return QStringLiteral("cacheSize") + cacheId;
}

QString StorageSettingsView::clearButtonName(const QString &cacheId)
{
    return QStringLiteral("cacheClear") + cacheId;
}

StorageSettingsView::StorageSettingsView(StorageSettings &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setFixedWidth(pageWidth);
    setMinimumHeight(pageMinimumHeight);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(theme::spacing::large, theme::spacing::large, theme::spacing::large,
                             theme::spacing::large);
    page->setSpacing(theme::spacing::standard);

    // 1. Fetched from GitHub.
    {
        settingsform::Section fetched = settingsform::section(QStringLiteral("Fetched from GitHub"), page);
        // The cache rows come first; rebuildCacheRows() puts them there.
        m_fetchedForm = fetched.form;
        m_total = figure(QStringLiteral("totalSize"), QFont::DemiBold);
        fetched.form->addRow(QStringLiteral("Total"), m_total);
        m_clearAll = new QPushButton(QStringLiteral("Clear All Caches"));
        m_clearAll->setObjectName(QStringLiteral("clearAllCaches"));
        connect(m_clearAll, &QPushButton::clicked, this, [this] { ask(StorageSettings::Confirmation::Caches); });
        fetched.form->addRow(m_clearAll);
        settingsform::footer(
            QStringLiteral("Kept so pages open warm. Cleared data is fetched again when a page next needs it or on "
                           "Refresh (Ctrl+R); a large org's history can take a few minutes."),
            page);
    }

    // 2. Entered in Dovrin.
    {
        settingsform::Section entered = settingsform::section(QStringLiteral("Entered in Dovrin"), page);
        const auto row = [&](const QString &title, QLabel *value) {
            kit::setTextColor(value, ThemeColor::TextSecondary);
            entered.form->addRow(title, value);
        };
        m_people = new QLabel;
        m_people->setObjectName(QStringLiteral("peopleSummary"));
        m_people->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row(QStringLiteral("People's dates and time off"), m_people);
        m_orgSettings = new QLabel;
        m_orgSettings->setObjectName(QStringLiteral("orgSettings"));
        m_orgSettings->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row(QStringLiteral("Org settings"), m_orgSettings);
        m_hidden = figure(QStringLiteral("hiddenCount"));
        row(QStringLiteral("Hidden items"), m_hidden);
        m_starred = figure(QStringLiteral("starredCount"));
        row(QStringLiteral("Starred orgs"), m_starred);
        m_stored = figure(QStringLiteral("storedSize"));
        row(QStringLiteral("Stored"), m_stored);
        m_deleteYourData = destructiveButton(QStringLiteral("Delete Your Data"), QStringLiteral("deleteYourData"));
        connect(m_deleteYourData, &QPushButton::clicked, this,
                [this] { ask(StorageSettings::Confirmation::YourData); });
        entered.form->addRow(m_deleteYourData);
        settingsform::footer(
            QStringLiteral("Stored only on this device and never sent anywhere. What the team shares belongs in the "
                           "org's harness (Settings › Harness), where everyone reads the same copy. Deleting it "
                           "can't be undone."),
            page);
    }

    // 3. Erase everything.
    {
        settingsform::Section erase = settingsform::section(QString(), page);
        m_eraseEverything = destructiveButton(QStringLiteral("Erase Everything and Sign Out"),
                                              QStringLiteral("eraseEverything"));
        connect(m_eraseEverything, &QPushButton::clicked, this,
                [this] { ask(StorageSettings::Confirmation::Everything); });
        erase.form->addRow(m_eraseEverything);
        settingsform::footer(QStringLiteral("Clears every cache and everything you've entered, removes your GitHub "
                                            "token from the keychain, and signs you out."),
                             page);
    }
    page->addStretch();

    rebuildCacheRows();
    connect(&m_model, &StorageSettings::cachesChanged, this, [this] {
        rebuildCacheRows();
        refresh();
    });
    connect(&m_model, &StorageSettings::measured, this, &StorageSettingsView::refresh);
    connect(&m_model, &StorageSettings::userDataChanged, this, &StorageSettingsView::refresh);
    refresh();
}

StorageSettingsView::~StorageSettingsView() = default;

void StorageSettingsView::rebuildCacheRows()
{
    for (size_t i = 0; i < m_cacheRows.size(); ++i) {
        const QFormLayout::TakeRowResult taken = m_fetchedForm->takeRow(0);
        for (QLayoutItem *item : { taken.labelItem, taken.fieldItem }) {
            if (!item)
                continue;
            // Out of the page at once, deleted later: the click on this row's own Clear may be
            // what changed the caches.
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->setParent(nullptr);
                widget->deleteLater();
            }
            delete item;
        }
    }
    m_cacheRows.clear();
    const QList<CacheEntry> caches = m_model.caches();
    for (const CacheEntry &cache : caches) {
        // One row spanning the form: the title with its detail under it, then size and button.
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        auto *labelColumn = new QVBoxLayout;
        labelColumn->setSpacing(theme::spacing::tiny);
        auto *title = new QLabel(cache.title);
        title->setObjectName(titleLabelName(cache.id));
        labelColumn->addWidget(title);
        labelColumn->addWidget(settingsform::note(cache.detail));
        rowLayout->addLayout(labelColumn, 1);
        QLabel *size = figure(sizeLabelName(cache.id));
        kit::setTextColor(size, ThemeColor::TextSecondary);
        auto *clear = new QPushButton(QStringLiteral("Clear"));
        clear->setObjectName(clearButtonName(cache.id));
        rowLayout->addWidget(size, 0, Qt::AlignVCenter);
        rowLayout->addWidget(clear, 0, Qt::AlignVCenter);
        connect(clear, &QPushButton::clicked, this, [this, id = cache.id] { m_model.clear(id); });
        m_fetchedForm->insertRow(int(m_cacheRows.size()), row);
        m_cacheRows.push_back(CacheRow{ cache.id, size, clear });
    }
}

void StorageSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.measure();
}

void StorageSettingsView::refresh()
{
    for (const CacheRow &row : m_cacheRows) {
        const qint64 bytes = m_model.size(row.id);
        row.size->setText(storage::formatSize(bytes));
        row.clear->setEnabled(bytes > 0);
    }
    const qint64 total = m_model.totalSize();
    m_total->setText(storage::formatSize(total));
    m_clearAll->setEnabled(total > 0);

    m_people->setText(m_model.peopleSummary());
    m_orgSettings->setText(m_model.orgSettingsSummary());
    m_hidden->setText(QString::number(m_model.hiddenCount()));
    m_starred->setText(QString::number(m_model.starredCount()));
    m_stored->setText(storage::formatSize(m_model.storedSize()));
    m_deleteYourData->setEnabled(m_model.hasUserData());
}

void StorageSettingsView::ask(StorageSettings::Confirmation which)
{
    if (m_confirmation)
        m_confirmation->deleteLater();
    const StorageSettings::Question question = m_model.question(which);
    m_confirmation = new QMessageBox(QMessageBox::Warning, question.title, question.title, QMessageBox::NoButton, this);
    m_confirmation->setObjectName(QStringLiteral("storageConfirmation"));
    m_confirmation->setInformativeText(question.message);
    QPushButton *confirm = kit::addDestructiveButton(m_confirmation, question.confirmButton);
    confirm->setObjectName(QStringLiteral("confirm"));
    m_confirmation->button(QMessageBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    m_confirmation->setWindowModality(Qt::WindowModal);
    QMessageBox *box = m_confirmation;
    connect(box, &QMessageBox::finished, this, [this, box, confirm, which] {
        const bool confirmed = box->clickedButton() == confirm;
        if (m_confirmation == box)
            m_confirmation = nullptr;
        box->deleteLater();
        if (confirmed)
            run(which);
    });
    m_confirmation->open();
}

void StorageSettingsView::run(StorageSettings::Confirmation which)
{
    switch (which) {
    case StorageSettings::Confirmation::Caches:
        m_model.clearAllCaches();
        break;
    case StorageSettings::Confirmation::YourData:
        m_model.deleteYourData();
        break;
    case StorageSettings::Confirmation::Everything:
        // Sign-out is asynchronous; the page follows the model's signals as it goes.
        async::detach(m_model.eraseEverything(), lcSettings(), QStringLiteral("erasing everything"));
        break;
    }
    refresh();
}
