// The update feed, as its address answers it: any bytes give an outcome with a sentence, a version
// read is a version, and a newer one is newer than ours.
#include "FuzzCheck.h"

#include "platform/Updater.h"

#include <QVersionNumber>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString ours = QStringLiteral("1.2.0");
    const UpdateCheck result = readUpdateFeed(fuzz::bytes(data, size), ours);
    fuzz::check(!result.message.isEmpty(), "every outcome says what it found");
    fuzz::check(result.currentVersion == ours, "the check names our version");
    if (result.outcome == UpdateCheck::Outcome::Failed) {
        fuzz::check(result.latestVersion.isEmpty() && result.downloadUrl.isEmpty(), "a failure offers nothing",
                    result.message.toUtf8());
        return 0;
    }
    const QVersionNumber latest = QVersionNumber::fromString(result.latestVersion);
    fuzz::check(!latest.isNull(), "the feed's version is a version", result.latestVersion.toUtf8());
    const int order = QVersionNumber::compare(latest, QVersionNumber::fromString(ours));
    fuzz::check((result.outcome == UpdateCheck::Outcome::Available) == (order > 0), "available only when newer",
                result.latestVersion.toUtf8());
    const QString scheme = result.downloadUrl.scheme();
    fuzz::check(result.downloadUrl.isEmpty() || scheme == u"https" || scheme == u"http", "a download only from the web",
                result.downloadUrl.toEncoded());
    return 0;
}
