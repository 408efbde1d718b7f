/*
 * Loads the boards of the simulated organisation one after another through the project store, and
 * picks the one whose cache holds the most items. The store's own cache file for that board is
 * then read back as bytes, so callers get the file as the store wrote it.
 */
#include "LargeBoard.h"

#include "CacheLoadRatio.h"
#include "LargeWorld.h"
#include "boards/ProjectStore.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <cstdio>

qsizetype itemCount(const BoardCache &cache)
{
    qsizetype count = 0;
    for (const BoardItems &items : cache.items)
        count += items.items.size();
    return count;
}

LargeBoardFile fetchLargestBoard()
{
    const QString &owner = largeBoardOwner;
    LargeBoardFile result;
    // Declared before the stores so that the simulator runs and its addresses are in the
    // environment when they are built, and so that it is stopped only after they are destroyed.
    LargeWorld world;
    Preferences preferences;
    AuthStore auth(preferences);
    auth.setToken(world.issueToken());
    SyncActivity activity;
    PersonalAccounts accounts(preferences);
    ProjectStore store(auth, activity, accounts);
    async::runToCompletion(store.loadBoardList(owner), std::chrono::minutes(2));
    if (!store.boardList(owner) || store.boardList(owner)->isEmpty())
        benchFail(QStringLiteral("the large world lists no boards"));
    for (const OrgProject &board : *store.boardList(owner)) {
        async::runToCompletion(store.loadItems(owner, board.number, QString(), true), std::chrono::minutes(5));
        const BoardCache *cache = store.cache(owner, board.number);
        // The first board wins a tie. A board with no items can't beat the initial 0, which is why
        // 0 after the loop means that none was found.
        if (cache && itemCount(*cache) > result.items) {
            result.items = itemCount(*cache);
            result.number = board.number;
        }
    }
    if (result.items == 0)
        benchFail(QStringLiteral("no board of the large world has items"));
    result.path = files::bundleFolder() + u'/' + ProjectStore::boardLocation(owner, result.number);
    result.bytes = cacheBytes(result.path);
    std::printf("Board %lld: %lld bytes, %lld items\n", static_cast<long long>(result.number),
                static_cast<long long>(result.bytes.size()), static_cast<long long>(result.items));
    std::fflush(stdout);
    return result;
}
