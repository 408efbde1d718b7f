// The organisation settings' list of people's dates: who is recorded and who is offered under "Add
// Someone", moving between them as records fill and empty, the sheet it opens, and the harness's
// people replacing the local ones with a footer that says they are shared.
#include "dates/PeopleDatesStore.h"
#include "support/FeatureSlices.h"
#include "dates/PersonDatesSheet.h"

#include "foundation/Async.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "support/QtPrinters.h"
#include "ui/Kit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>

namespace {

// Each test writes an organisation snapshot to disk, loads it, and builds a section over the
// fixture's stores. It then drives the section from two sides: by changing the stores underneath
// it, and by triggering its menu and the sheet's switch. Members are loaded before the section is
// built. What the section lists is read straight after each change, with no event loop turn
// between, so it has to follow the stores synchronously.
const QString acme = QStringLiteral("acme");

// Answers with the same people whatever organisation is asked for, and never with nullopt, so the
// store treats the organisation as shared while this is set. Staged writes are dropped; a test
// changes the maps directly and then calls notifyTeamChanged.
class OnlyHarness final : public HarnessPeople
{
public:
    std::optional<QMap<QString, PersonDates>> people(const QString &) const override { return files; }
    QMap<QString, QString> unreadablePeople(const QString &) const override { return unreadable; }
    void stageChanges(const QString &, const QMap<QString, std::optional<QByteArray>> &) override {}
    QMap<QString, PersonDates> files;
    // Login to the reason the file did not read; the reason is quoted in the row's notice.
    QMap<QString, QString> unreadable;
};

// Texts come in menu order and as stored, with doubled ampersands left in. A separator would
// appear as an empty string, so comparing the whole list also checks order and extras.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts;
}

// The stores a section reads, over an organisation whose snapshot has the given members.
class PeopleDatesSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        configs.addSlices(registerFeatureSlices);
        // A loopback address keeps bank holiday requests on this machine.
        preferences.setValue(bankholidays::serviceUrlSetting, QStringLiteral("http://127.0.0.1:9/"));
    }

    // Takes the store's own route: the snapshot is written where OrgStore looks for it and the
    // asynchronous load is run to its end, so the members are in place on return. A failed ASSERT
    // leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void loadMembers(const QList<Person> &members)
    {
        OrgSnapshot snapshot;
        snapshot.orgLogin = acme;
        snapshot.fetchedAt = QDateTime(QDate(2025, 6, 1), QTime(9, 0), QTimeZone::utc());
        snapshot.members = members;
        files::writeAtomically(OrgStore::snapshotPath(acme), json::encode(snapshot));
        async::runToCompletion(orgs.loadSnapshot(acme));
        ASSERT_NE(orgs.snapshot(acme), nullptr);
    }

    // Declaration order matters: later members are constructed from earlier ones, and destruction
    // runs in reverse.
    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    OrgConfigStore configs{database, preferences};
    OrgStore orgs{auth, activity, database, preferences, accounts};
    BankHolidayStore holidays{preferences};
    PeopleDatesStore store{database};
};

TEST_F(PeopleDatesSectionTest, RecordedPeopleAreListedAndTheOthersOffered)
{
    ASSERT_NO_FATAL_FAILURE(loadMembers({Person{QStringLiteral("ada"), QStringLiteral("Ada Byron"), std::nullopt},
                                         Person{QStringLiteral("bo"), QString(), std::nullopt},
                                         Person{QStringLiteral("cy"), std::nullopt, std::nullopt}}));

    PeopleDatesSection section({store, configs, holidays, nullptr}, orgs, acme);
    EXPECT_TRUE(section.recordedLogins().isEmpty());
    // isHidden is used rather than isVisible because the section is not shown here, and a child of
    // an unshown widget never counts as visible.
    EXPECT_FALSE(section.emptyText()->isHidden());
    EXPECT_EQ(section.emptyText()->text(),
              u"Nothing recorded. Right-click someone on the work log, threads or punchcards, or add them here.");
    EXPECT_EQ(menuTexts(section.addMenu()), (QStringList{QStringLiteral("Ada Byron"), QStringLiteral("bo"), QStringLiteral("cy")}))
        << "an empty or absent name is offered under the login";
    EXPECT_EQ(section.footer()->text(), u"Start and end dates, holidays and sick days, kept only in this app on this computer.");

    Absence off;
    off.id = QUuid::createUuid();
    off.start = QDateTime(QDate(2025, 6, 2), QTime(0, 0), QTimeZone::utc());
    // A span of no length still counts as a record, enough to move cy from the menu to the list.
    off.end = off.start;
    store.saveAbsence(acme, QStringLiteral("cy"), off);
    EXPECT_EQ(section.recordedLogins(), QStringList{QStringLiteral("cy")});
    EXPECT_TRUE(section.emptyText()->isHidden());
    EXPECT_EQ(menuTexts(section.addMenu()), (QStringList{QStringLiteral("Ada Byron"), QStringLiteral("bo")}));

    // The first action is Ada Byron, as the menu check just above establishes.
    section.addMenu()->actions().first()->trigger();
    ASSERT_NE(section.openSheet(), nullptr);
    EXPECT_TRUE(store.personDates(acme, QStringLiteral("ada")).isEmpty()) << "opening the sheet records nothing";
    // The same switch is clicked twice while the sheet stays open: the first click records a start
    // date, the second clears ada's only field.
    section.openSheet()->sections()->startSwitch()->click();
    EXPECT_EQ(section.recordedLogins(), (QStringList{QStringLiteral("ada"), QStringLiteral("cy")})) << "in the order of the people";
    section.openSheet()->sections()->startSwitch()->click();
    EXPECT_EQ(section.recordedLogins(), QStringList{QStringLiteral("cy")}) << "an emptied record moves back to the menu";

    OnlyHarness harness;
    PersonDates shared;
    shared.timeZone = QStringLiteral("Europe/Rome");
    harness.files.insert(QStringLiteral("bo"), shared);
    store.setTeam(&harness);
    // The harness maps send no signal of their own, so the section learns of a change through this
    // call, both here and after the later edit.
    store.notifyTeamChanged();
    EXPECT_EQ(section.recordedLogins(), QStringList{QStringLiteral("bo")}) << "the harness's people, not the local ones";
    EXPECT_TRUE(section.footer()->text().contains(QStringLiteral("shared")));

    // A teammate whose file does not read stays in the list, marked where their dates would be,
    // and their dates cannot be edited over the file.
    harness.unreadable.insert(QStringLiteral("ada"), QStringLiteral("it is not JSON of the form this file takes"));
    store.notifyTeamChanged();
    // The list joins both maps, bo from the files and ada from the unreadable ones. That leaves cy
    // for the menu, because the local absence saved earlier does not count now.
    EXPECT_EQ(section.recordedLogins(), (QStringList{QStringLiteral("ada"), QStringLiteral("bo")}));
    EXPECT_EQ(menuTexts(section.addMenu()), QStringList{QStringLiteral("cy")});
    // A row carries its person's login as object name.
    const QWidget *ada = section.findChild<QWidget *>(QStringLiteral("ada"));
    ASSERT_NE(ada, nullptr);
    const QLabel *notice = ada->findChild<QLabel *>(QStringLiteral("unreadable"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), u"“.dovrin/people/ada.json” could not be read: it is not JSON of the form this file takes. "
                              u"Nothing is written over it until you choose Write Over Them in this organisation's settings.");
    const QPushButton *edit = ada->findChild<QPushButton *>();
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isEnabled());
    const QWidget *bo = section.findChild<QWidget *>(QStringLiteral("bo"));
    ASSERT_NE(bo, nullptr);
    EXPECT_EQ(bo->findChild<QLabel *>(QStringLiteral("unreadable")), nullptr);
    // The store belongs to the fixture and outlives the local harness, so the pointer is dropped
    // before the harness is destroyed.
    store.setTeam(nullptr);
}

// Names come from GitHub: a long one is cut to the room it has rather than widen the settings, and
// an "&" in one is shown as it stands, not taken for a shortcut mark.
TEST_F(PeopleDatesSectionTest, NamesFromOutsideKeepTheirRoomAndTheirAmpersands)
{
    // 212 characters, 200 of them in one run without a space to break at.
    const QString longName = QStringLiteral("Maximiliana ") + QString(200, u'x');
    ASSERT_NO_FATAL_FAILURE(loadMembers({Person{QStringLiteral("max"), longName, std::nullopt},
                                         Person{QStringLiteral("rd"), QStringLiteral("R&D Bot Wrangler"), std::nullopt}}));
    PeopleDatesSection section({store, configs, holidays, nullptr}, orgs, acme);
    // The long name is expected through the same kit helpers, so the way it is cut is not pinned
    // here. The second is spelled out: Qt takes a single "&" in an action's text as a shortcut
    // mark, so it must be doubled to be displayed.
    EXPECT_EQ(menuTexts(section.addMenu()), (QStringList{kit::buttonText(kit::outsideName(longName)),
                                                         QStringLiteral("R&&D Bot Wrangler")}));

    // Sizes are settled by the layout only once the section is shown.
    section.show();
    const QToolButton *add = section.addButton();
    EXPECT_EQ(add->size(), add->sizeHint()) << "kept at its natural size";
    // The sum is the right edge of centred text: a button 120 wide with text 80 wide ends its text
    // at (120 + 80) / 2 = 100, which must lie left of the mark.
    EXPECT_LT((add->width() + add->fontMetrics().horizontalAdvance(add->text())) / 2, kit::menuMarkRect(*add).left())
        << "its text clear of the menu mark";

    // Measured while max has no row. The 200 pixels allowed below leave room for a row's other
    // contents, but not for the full name.
    const int before = section.sizeHint().width();
    store.setTimeZone(acme, QStringLiteral("max"), QStringLiteral("Europe/Rome"));
    ASSERT_EQ(section.recordedLogins(), QStringList{QStringLiteral("max")});
    EXPECT_LT(section.sizeHint().width(), before + 200) << "the long name does not widen the section";
    section.resize(400, section.sizeHint().height());
    // Lets pending layout and resize events arrive before the label's text and the row's position
    // are read.
    QCoreApplication::processEvents();
    const QWidget *row = section.findChild<QWidget *>(QStringLiteral("max"));
    ASSERT_NE(row, nullptr);
    const QLabel *name = nullptr;
    // The label is found by its tooltip, since its own text has been shortened by now.
    for (const QLabel *label : row->findChildren<QLabel *>())
        if (label->toolTip() == longName)
            name = label;
    ASSERT_NE(name, nullptr) << "the whole name on hover";
    EXPECT_TRUE(name->text().endsWith(u'…'));
    // The row's right edge in the section's coordinates: a row starting at 10 and 390 wide ends at
    // 400, which just fits.
    EXPECT_LE(row->mapTo(&section, QPoint(row->width(), 0)).x(), section.width());
}

} // namespace
