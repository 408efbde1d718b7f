// The record of the Ask page's workspaces that may be left where Claude runs, read as a start-up
// reads it before removing them: only names of the page's own form are taken, whatever the file
// says, since each is removed with a shell command.
#include "FuzzCheck.h"

#include "claude/AskConversations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    QSet<QString> leftovers;
    try {
        leftovers = askworkspaces::leftovers(input);
    } catch (const json::DecodeError &) {
        return 0;
    }
    for (const QString &name : leftovers) {
        fuzz::check(name.startsWith(QStringLiteral("dovrin-ask-")), "a workspace not of the page's own form", name.toUtf8());
        fuzz::check(claude::cleanWorkspaceName(name) == name, "a workspace name a shell would read otherwise", name.toUtf8());
    }
    QStringList names(leftovers.cbegin(), leftovers.cend());
    names.sort();
    const QByteArray written = askworkspaces::record(names);
    fuzz::check(askworkspaces::leftovers(written) == leftovers, "the record written names other workspaces", written);
    return 0;
}
