/*
 * Hashes a GitHub user consistently with its equality, and reads and writes the user and the
 * profile reply as JSON.
 */
#include "github/Viewer.h"

size_t qHash(const Viewer &viewer, size_t seed) noexcept
{
    // An absent and an empty value must hash apart, as they compare apart.
    return qHashMulti(seed, viewer.login, viewer.name.has_value(), viewer.name.value_or(QString()),
                      viewer.avatarUrl.has_value(), viewer.avatarUrl.value_or(QUrl()));
}

// Only the login has to be present; a user without a name or picture still decodes.
void fromJson(const json::Value &v, Viewer &out)
{
    out.login = v.required<QString>("login");
    out.name = v.optional<QString>("name");
    out.avatarUrl = v.optional<QUrl>("avatarUrl");
}

void toJson(json::Writer &w, const Viewer &viewer)
{
    w.beginObject();
    w.field("login", viewer.login);
    w.field("name", viewer.name);
    w.field("avatarUrl", viewer.avatarUrl);
    w.endObject();
}

// Reads the nested object through the Viewer overload above, so the same rules for missing fields
// apply.
void fromJson(const json::Value &v, ViewerReply &out)
{
    out.viewer = v.required<Viewer>("viewer");
}

void toJson(json::Writer &w, const ViewerReply &reply)
{
    w.beginObject();
    w.field("viewer", reply.viewer);
    w.endObject();
}
