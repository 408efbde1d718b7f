/*
 * Turns an organisation's shared settings and people's dates into JSON file texts and back, and
 * compares and merges such texts. Writing encodes a value, changes its dates from reference
 * seconds to readable texts and lays it out with sorted keys; reading goes the other way and gives
 * nothing when a step fails. HarnessTeamData applies this to an organisation's whole set of files,
 * while mergeText joins two edits of one file against their common base. It works on the values it
 * is given and touches no disk. A bare day means the start of that day in the given time zone, so
 * writer and reader must use the same zone.
 */
#include "teamdata/TeamFiles.h"

#include "foundation/Dates.h"
#include "foundation/Files.h"
#include "harness/HarnessLogging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace teamfiles {

namespace {

// The members of a file's value that hold dates: the value's own keys, and the keys of the
// elements of one list member. The values' own codings write them as reference seconds.
struct DateKeys
{
    // `top` names members of the value itself, `list` one array member, and `inList` the members
    // of each object in that array. Dates nested deeper are not reached.
    QStringList top;
    QString list;
    QStringList inList;
};
// With no keys convertDates returns at once, so values without dates pass through the same
// functions.
const DateKeys noDates;
// A person has two dates of their own and two in each absence. A new date member has to be named
// here, or it would be written as a bare number.
const DateKeys personDates{{QStringLiteral("startDate"), QStringLiteral("endDate")}, QStringLiteral("absences"),
                           {QStringLiteral("start"), QStringLiteral("end")}};

// Rewrites the dates of `object` between the stored form (numbers) and the team files' (texts);
// false when one does not read.
bool convertMembers(QJsonObject &object, const QStringList &keys, bool toTeam, const QTimeZone &zone)
{
    // A missing or null member is passed over, so an open end stays open. On false the object may
    // be half converted; convertDates then throws its copy away.
    for (const QString &key : keys) {
        const auto it = object.find(key);
        if (it == object.end() || it->isNull())
            continue;
        if (toTeam) {
            // Stored dates are numbers, so anything else here means the value is not in the stored
            // form.
            if (!it->isDouble())
                return false;
            *it = dateText(dates::fromReferenceSeconds(it->toDouble()), zone);
        } else {
            // In the other direction only a text counts: a plain number in a team file is refused,
            // even though the stored form uses one.
            const std::optional<QDateTime> date = it->isString() ? readDate(it->toString(), zone) : std::nullopt;
            if (!date)
                return false;
            *it = dates::toReferenceSeconds(*date);
        }
    }
    return true;
}

// Changes a copy and assigns it at the very end, so `value` is untouched when a date fails. With
// no keys, or with a value that is no object, there is nothing to convert and that counts as
// success.
bool convertDates(QJsonValue &value, const DateKeys &keys, bool toTeam, const QTimeZone &zone)
{
    if (keys.top.isEmpty() && keys.list.isEmpty())
        return true;
    if (!value.isObject())
        return true;
    QJsonObject object = value.toObject();
    if (!convertMembers(object, keys.top, toTeam, zone))
        return false;
    if (!keys.list.isEmpty() && object.value(keys.list).isArray()) {
        // Qt hands out arrays and objects as copies. Each changed element therefore goes back into
        // the list, and the list back into the object, or the conversion would be lost.
        QJsonArray list = object.value(keys.list).toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Left as it stands; whether the list may hold such an element is for the decoding to
            // decide.
            if (!list[i].isObject())
                continue;
            QJsonObject element = list[i].toObject();
            if (!convertMembers(element, keys.inList, toTeam, zone))
                return false;
            list[i] = element;
        }
        object.insert(keys.list, list);
    }
    value = object;
    return true;
}

// Gives an object or an array, and none for anything else. An empty text is a parse error too, so
// it gives none rather than an empty object.
std::optional<QJsonValue> parseJson(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return std::nullopt;
}

// From stored bytes to file text. A failed parse, a date that is no number and a value that cannot
// be laid out all end as none.
std::optional<QString> jsonText(const QByteArray &json, const DateKeys &keys, const QTimeZone &zone)
{
    std::optional<QJsonValue> parsed = parseJson(QString::fromUtf8(json));
    if (!parsed || !convertDates(*parsed, keys, true, zone))
        return std::nullopt;
    return text(*parsed);
}

// The type's own coding comes first, so this file adds only the form of the dates and the layout.
template<typename T>
std::optional<QString> valueText(const T &value, const DateKeys &keys, const QTimeZone &zone)
{
    return jsonText(json::encode(value), keys, zone);
}

// The file's text as compact JSON with its dates in the stored form; none when it does not read.
std::optional<QByteArray> storedJson(const QString &fileText, const DateKeys &keys, const QTimeZone &zone)
{
    std::optional<QJsonValue> parsed = parseJson(fileText);
    if (!parsed || !convertDates(*parsed, keys, false, zone))
        return std::nullopt;
    // parseJson lets through nothing but objects and arrays, so what is no object here is an
    // array.
    return parsed->isObject() ? QJsonDocument(parsed->toObject()).toJson(QJsonDocument::Compact)
                              : QJsonDocument(parsed->toArray()).toJson(QJsonDocument::Compact);
}

// Broken JSON, a bad date and a wrong shape all come back as none. A caller that has to tell them
// apart must look again, as HarnessTeamData::parse does.
template<typename T>
std::optional<T> readValue(const QString &fileText, const DateKeys &keys, const QTimeZone &zone)
{
    const std::optional<QByteArray> bytes = storedJson(fileText, keys, zone);
    if (!bytes)
        return std::nullopt;
    try {
        return json::decode<T>(*bytes);
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

// Two spaces a level, so depth 2 gives four.
QString indent(int depth)
{
    return QString(depth * 2, u' ');
}

// Appends the value where the text now ends. `depth` is the level of the value's own line: members
// go one deeper, and the closing bracket returns to it. An object whose "a" holds the array of 1
// takes five lines, with 1 indented by four spaces. On false `out` holds a partial text, which
// text() drops.
bool write(QString &out, const QJsonValue &value, int depth)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // An empty object stays on one line, as an empty array does below.
        if (object.isEmpty()) {
            out += u"{}";
            return true;
        }
        out += u"{\n";
        bool first = true;
        // QJsonObject keeps its keys in ascending order.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first)
                out += u",\n";
            first = false;
            out += indent(depth + 1);
            // The key goes through the scalar branch, so it is quoted and escaped just like a text
            // value.
            if (!write(out, QJsonValue(it.key()), depth + 1))
                return false;
            out += u" : ";
            if (!write(out, it.value(), depth + 1))
                return false;
        }
        out += u'\n' + indent(depth) + u'}';
        return true;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += u"[]";
            return true;
        }
        out += u"[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += u",\n";
            out += indent(depth + 1);
            if (!write(out, array[i], depth + 1))
                return false;
        }
        out += u'\n' + indent(depth) + u']';
        return true;
    }
    // An undefined value has no JSON form. Refusing it here fails the whole text instead of
    // writing something else in its place.
    if (value.isUndefined())
        return false;
    // Qt writes scalars without escaping "/"; take one out of a one-element array.
    const QByteArray scalar = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the two brackets: the array of 5 is three characters, and mid(1, 1) leaves the 5.
    out += QString::fromUtf8(scalar.mid(1, scalar.size() - 2));
    return true;
}

// Two absent values are the same, but absent and null are not: a removed member differs from one
// set to null.
bool sameValue(const std::optional<QJsonValue> &a, const std::optional<QJsonValue> &b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

// The (id, element) pairs of an array whose elements are all objects with a text "id".
std::optional<QList<std::pair<QString, QJsonValue>>> elementsById(const QJsonValue &value)
{
    // An empty array passes, with no pairs. Repeated ids are kept here and sorted out in
    // mergedById.
    if (!value.isArray())
        return std::nullopt;
    QList<std::pair<QString, QJsonValue>> pairs;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonValue id = element.toObject().value(QStringLiteral("id"));
        // One element without a text id rules out the whole array, so mergeValue goes on to try it
        // as texts. Asking a non-object for its id above merely gives an undefined value.
        if (!element.isObject() || !id.isString())
            return std::nullopt;
        pairs.append({id.toString(), element});
    }
    return pairs;
}

// All or nothing as well: one element that is no text gives none, and an empty array gives an
// empty list.
std::optional<QStringList> texts(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        out.append(element.toString());
    }
    return out;
}

// Merges each key on its own, so edits to different keys both survive: with a=1 and b=1 in the
// base, ours setting a=2 and theirs b=3 give a=2 and b=3. A base that is no object counts as
// empty.
QJsonValue mergedObjects(const std::optional<QJsonValue> &base, const QJsonObject &ours, const QJsonObject &theirs)
{
    const QJsonObject baseObject = base && base->isObject() ? base->toObject() : QJsonObject();
    // The order does not matter, as QJsonObject sorts its keys. A key in the base alone was
    // removed by both sides and merges to none.
    QStringList keys = ours.keys() + theirs.keys() + baseObject.keys();
    keys.removeDuplicates();
    QJsonObject out;
    // Turns a missing key into none instead of an undefined value, so that sameValue can tell a
    // removal from a change.
    const auto member = [](const QJsonObject &object, const QString &key) -> std::optional<QJsonValue> {
        const auto it = object.constFind(key);
        return it == object.constEnd() ? std::nullopt : std::optional(it.value());
    };
    for (const QString &key : std::as_const(keys)) {
        // None leaves the key out, which is how a removal reaches the result.
        if (std::optional<QJsonValue> merged = mergeValue(member(baseObject, key), member(ours, key), member(theirs, key)))
            out.insert(key, *merged);
    }
    return out;
}

// Matches elements by id and not by position, so one inserted at the front on one side does not
// make the rest look changed. Elements on both sides are merged in depth through mergeValue. The
// base is not walked, since an id found only there was removed by both.
QJsonValue mergedById(const std::optional<QJsonValue> &base, const QList<std::pair<QString, QJsonValue>> &ours,
                      const QList<std::pair<QString, QJsonValue>> &theirs)
{
    const auto byId = [](const QList<std::pair<QString, QJsonValue>> &pairs) {
        QHash<QString, QJsonValue> out;
        for (const auto &[id, element] : pairs)
            out.insert(id, out.value(id, element)); // the first with an id counts
        return out;
    };
    // A base that is no array of this kind counts as empty, so the elements of both sides look
    // newly added.
    const QHash<QString, QJsonValue> baseById = byId(base ? elementsById(*base).value_or(decltype(ours){}) : decltype(ours){});
    const QHash<QString, QJsonValue> oursById = byId(ours);
    const QHash<QString, QJsonValue> theirsById = byId(theirs);
    const auto find = [](const QHash<QString, QJsonValue> &table, const QString &id) -> std::optional<QJsonValue> {
        const auto it = table.constFind(id);
        return it == table.constEnd() ? std::nullopt : std::optional(it.value());
    };
    QJsonArray out;
    QSet<QString> seen;
    // Ours goes first and sets the order; theirs then adds the ids not seen yet. If ours adds b
    // and a, and theirs a and c, the result runs b, a, c.
    for (const auto *side : {&ours, &theirs}) {
        for (const auto &pair : *side) {
            if (seen.contains(pair.first))
                continue;
            seen.insert(pair.first);
            if (std::optional<QJsonValue> merged = mergeValue(find(baseById, pair.first), find(oursById, pair.first),
                                                              find(theirsById, pair.first)))
                out.append(*merged);
        }
    }
    return out;
}

// Texts as sets: ours' order, then what only theirs added; what one side removed from the base goes.
QJsonValue mergedTexts(const std::optional<QJsonValue> &base, const QStringList &ours, const QStringList &theirs)
{
    // A base that is no list of texts counts as empty, so nothing appears to have been removed.
    const QStringList baseTexts = base ? texts(*base).value_or(QStringList()) : QStringList();
    const QSet<QString> inBase(baseTexts.begin(), baseTexts.end());
    const QSet<QString> inOurs(ours.begin(), ours.end());
    const QSet<QString> inTheirs(theirs.begin(), theirs.end());
    QJsonArray out;
    QSet<QString> written;
    for (const QString &text : ours) {
        // Stays if theirs still has it or if ours added it; in the base but not in theirs means
        // they removed it. With base a, b, ours b, a, c and theirs a, d, this loop keeps a and c
        // and the next adds d. `written` drops repeats.
        if ((inTheirs.contains(text) || !inBase.contains(text)) && !written.contains(text)) {
            out.append(text);
            written.insert(text);
        }
    }
    for (const QString &text : theirs) {
        // A text that the base has and ours lacks was removed by ours, so it does not come back
        // from theirs.
        if (!inOurs.contains(text) && !inBase.contains(text) && !written.contains(text)) {
            out.append(text);
            written.insert(text);
        }
    }
    return out;
}

} // namespace

// The exclusions file is not one of the registered slices, so its label is given here. A
// registered file with the same path would replace it.
QHash<QString, QString> fileLabels(const OrgConfigSlices &registered)
{
    QHash<QString, QString> labels{{exclusionsPath, QStringLiteral("repos and people left out, and repos without review")}};
    for (const OrgConfigSlices::TeamFile &file : registered.teamFiles())
        labels.insert(file.path, file.label);
    return labels;
}

std::optional<QString> personPath(const QString &login)
{
    // A login is a file name here: one that could lead elsewhere in the repository has no file.
    const std::optional<QString> name = files::safeFileName(login);
    if (!name)
        return std::nullopt;
    return peopleFolder + *name + QStringLiteral(".json");
}

// The reverse of personPath, and also the test of whether a path is a person's file at all. The 5
// is the length of ".json", so "dev1.json" in the people folder gives "dev1". The name passes
// through safeFileName again, so paths and logins are held to the same rule.
std::optional<QString> personLogin(const QString &path)
{
    if (!path.startsWith(peopleFolder) || !path.endsWith(u".json"))
        return std::nullopt;
    return files::safeFileName(QStringView(path).sliced(peopleFolder.size(), path.size() - peopleFolder.size() - 5));
}

// An instant exactly at the start of its day in `zone` is written as the day alone, such as
// 2024-03-05; half past nine that morning gets the full ISO 8601 form. The padding to ten
// characters matters, because readDate knows a bare day by that length.
QString dateText(const QDateTime &instant, const QTimeZone &zone)
{
    if (instant == dates::startOfDay(instant, zone)) {
        const QDate day = dates::localDate(instant, zone);
        return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
    }
    return dates::toIso8601(instant);
}

// Ten characters are tried as a bare day first. If they do not give three numbers or the day does
// not exist, as with 2024-02-30, the text goes on to the ISO 8601 parser, which has the last word.
std::optional<QDateTime> readDate(const QString &text, const QTimeZone &zone)
{
    if (text.size() == 10) {
        QList<int> numbers;
        for (const QString &piece : text.split(u'-', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int number = piece.toInt(&ok);
            // A piece that is no number is left out, so the count falls short of three and the day
            // is not accepted.
            if (ok)
                numbers.append(number);
        }
        if (numbers.size() == 3) {
            const QDate day(numbers[0], numbers[1], numbers[2]);
            if (day.isValid())
                return dates::startOfDay(day, zone);
        }
    }
    return dates::parseIso8601(QStringView(text));
}

// Accepts the same two top-level kinds as parseJson, so what is written here can be read back. The
// text ends with a newline.
std::optional<QString> text(const QJsonValue &value)
{
    if (!value.isObject() && !value.isArray())
        return std::nullopt;
    QString out;
    if (!write(out, value, 0))
        return std::nullopt;
    return out + u'\n';
}

std::optional<QString> personText(const PersonDates &dates, const QTimeZone &zone)
{
    return valueText(dates, personDates, zone);
}

std::optional<PersonDates> readPerson(const QString &fileText, const QTimeZone &zone)
{
    return readValue<PersonDates>(fileText, personDates, zone);
}

// None stands for no file, which is the case when the four sets are empty. The names are sorted,
// so equal sets give equal texts whatever order they were added in.
std::optional<QString> exclusionsText(const OrgFilters &filters)
{
    TeamExclusions exclusions{filters.excludedRepos.sorted(), filters.excludedAuthors.sorted(),
                              filters.includedAuthors.sorted(), std::nullopt};
    // Stays unset instead of becoming an empty list; apply() reads both as an empty set.
    if (!filters.reposWithoutReview.isEmpty())
        exclusions.reposWithoutReview = filters.reposWithoutReview.sorted();
    if (exclusions.repos.isEmpty() && exclusions.people.isEmpty() && exclusions.includedPeople.isEmpty()
        && !exclusions.reposWithoutReview)
        return std::nullopt;
    // There are no dates in this file, so the zone is not used and UTC merely fills the parameter.
    return valueText(exclusions, noDates, QTimeZone::utc());
}

// Brings JSON into the layout used here, so texts that differ only in spacing or key order become
// equal. A text that does not parse comes back unchanged.
QString normalised(const QString &fileText)
{
    const std::optional<QJsonValue> parsed = parseJson(fileText);
    return parsed ? text(*parsed).value_or(fileText) : fileText;
}

// Goes from the cheapest test to the loosest. Equal texts match at once, and one missing file
// matches only another missing one. A person's dates are compared as read, so a bare day equals
// the full timestamp of that day's start in `zone`.
bool sameContent(const QString &path, const std::optional<QString> &a, const std::optional<QString> &b,
                 const QTimeZone &zone)
{
    if (!a || !b)
        return !a && !b;
    if (*a == *b)
        return true;
    if (personLogin(path)) {
        const std::optional<PersonDates> first = readPerson(*a, zone);
        const std::optional<PersonDates> second = readPerson(*b, zone);
        if (first && second)
            return *first == *second;
    }
    // Also reached when a person's file does not read on either side. Comparing parsed values
    // ignores spacing and key order; two different texts that are not JSON count as different.
    const std::optional<QJsonValue> first = parseJson(*a);
    const std::optional<QJsonValue> second = parseJson(*b);
    return first && second && *first == *second;
}

// A three-way merge in which none means absent. If one side equals the base, the other side is
// taken: base 1, ours 1 and theirs 2 give 2. If both changed, it goes by shape: objects by key,
// arrays by id, arrays of texts as sets. The first two call back into this function one level
// further down, so the recursion ends with the nesting.
std::optional<QJsonValue> mergeValue(const std::optional<QJsonValue> &base, const std::optional<QJsonValue> &ours,
                                     const std::optional<QJsonValue> &theirs)
{
    // Returns theirs even when that is none, so a removal on their side goes through where ours
    // did not change.
    if (sameValue(ours, base))
        return theirs;
    if (sameValue(theirs, base))
        return ours;
    if (sameValue(ours, theirs))
        return ours;
    if (ours->isObject() && theirs->isObject())
        return mergedObjects(base, ours->toObject(), theirs->toObject());
    // Ids are tried before texts. An empty array passes both tests, so an empty list against one
    // holding "a" fails here, because "a" has no id, and is then merged as texts.
    const auto oursById = elementsById(*ours);
    const auto theirsById = elementsById(*theirs);
    if (oursById && theirsById)
        return mergedById(base, *oursById, *theirsById);
    const auto oursTexts = texts(*ours);
    const auto theirsTexts = texts(*theirs);
    if (oursTexts && theirsTexts)
        return mergedTexts(base, *oursTexts, *theirsTexts);
    // Two different numbers or texts, or two values of different shape, cannot be combined: ours
    // wins, so base 1, ours 3 and theirs 2 give 3.
    return ours;
}

// A text that is not JSON enters the merge as none, just as a missing file does, and a merge that
// ends in none means no file. The result is laid out afresh, so it may differ in spacing from both
// sides even when only one changed.
std::optional<QString> mergeText(const std::optional<QString> &base, const std::optional<QString> &ours,
                                 const std::optional<QString> &theirs)
{
    const auto parsed = [](const std::optional<QString> &fileText) {
        return fileText ? parseJson(*fileText) : std::nullopt;
    };
    const std::optional<QJsonValue> merged = mergeValue(parsed(base), parsed(ours), parsed(theirs));
    return merged ? text(*merged) : std::nullopt;
}

} // namespace teamfiles

using namespace teamfiles;

namespace {

// A slice's file names only dates at its top level, so the list part stays empty.
DateKeys datesOf(const OrgConfigSlices::TeamFile &file)
{
    return DateKeys{file.dateKeys, {}, {}};
}

// The text of the slice's file for `config`; none: no file.
std::optional<QString> sliceText(const OrgConfigSlices &registered, const OrgConfigSlices::TeamFile &file,
                                 const OrgConfig &config, const QTimeZone &zone)
{
    const std::optional<QByteArray> value = registered.teamFileValue(file.path, config);
    return value ? jsonText(*value, datesOf(file), zone) : std::nullopt;
}

// The pointer to member lets one function serve the three plain lists. The fourth is optional in
// itself, so apply() handles it separately.
NameSet nameSet(const std::optional<TeamExclusions> &exclusions, QStringList TeamExclusions::*member)
{
    return exclusions ? NameSet(*exclusions.*member) : NameSet();
}

// Compares the same four sets that exclusionsText writes. The two must stay in step: a set missing
// here could change without its file being rewritten.
bool sameFilters(const OrgFilters &a, const OrgFilters &b)
{
    return a.excludedRepos == b.excludedRepos && a.excludedAuthors == b.excludedAuthors
        && a.includedAuthors == b.includedAuthors && a.reposWithoutReview == b.reposWithoutReview;
}

} // namespace

namespace {

// These are the reasons stored under a file's path in `unreadable` when no decoding error supplies
// a message.
const QString notJson = QStringLiteral("it is not JSON");
const QString badDate = QStringLiteral("a date in it is not written as team files write dates");
const QString notRead = QStringLiteral("it is not JSON of the form this file takes");

} // namespace

HarnessTeamData HarnessTeamData::parse(const OrgConfigSlices &registered, const QMap<QString, QString> &files,
                                       const QTimeZone &zone)
{
    // With no earlier files no text can match, so each person's file is read anew.
    return parse(registered, files, zone, {}, {});
}

HarnessTeamData HarnessTeamData::parse(const OrgConfigSlices &registered, const QMap<QString, QString> &files,
                                       const QTimeZone &zone, const QMap<QString, QString> &earlierFiles,
                                       const HarnessTeamData &earlier)
{
    // Reads the registered slices, then the exclusions, then the people. A bad file costs only
    // itself: its path is noted with a reason and reading goes on. Paths that belong to none of
    // the three groups are passed over.
    HarnessTeamData data;
    for (const OrgConfigSlices::TeamFile &file : registered.teamFiles()) {
        const auto it = files.constFind(file.path);
        if (it == files.constEnd())
            continue;
        const std::optional<QByteArray> value = storedJson(*it, datesOf(file), zone);
        if (!value) {
            // storedJson does not say which step failed, so the text is parsed once more: if that
            // works, a date was the trouble.
            data.unreadable.insert(file.path, parseJson(*it) ? badDate : notJson);
            continue;
        }
        try {
            // Each file adds its part to the same `slices`, so they build up over the loop.
            registered.readTeamFile(file.path, *value, data.slices);
        } catch (const json::DecodeError &error) {
            // A file that does not read counts as none: its slice keeps its defaults, and the
            // settings can say why.
            data.unreadable.insert(file.path, error.message());
        }
    }
    if (const auto it = files.constFind(exclusionsPath); it != files.constEnd()) {
        data.exclusions = readValue<TeamExclusions>(*it, noDates, zone);
        if (!data.exclusions)
            data.unreadable.insert(exclusionsPath, notRead);
    }
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (const std::optional<QString> login = personLogin(it.key())) {
            // A save of the settings leaves the people's files as they were: each is read once.
            if (const auto was = earlierFiles.constFind(it.key()); was != earlierFiles.cend() && *was == it.value()) {
                // The same path with the same text gives the same outcome, so the earlier dates,
                // or the earlier reason, are taken over. That holds only if `earlier` was read
                // from `earlierFiles` in the same zone. When it has neither, the file is read
                // after all.
                if (const auto kept = earlier.people.constFind(*login); kept != earlier.people.cend()) {
                    data.people.insert(*login, *kept);
                    continue;
                }
                if (const auto bad = earlier.unreadable.constFind(it.key()); bad != earlier.unreadable.cend()) {
                    data.unreadable.insert(it.key(), *bad);
                    continue;
                }
            }
            if (std::optional<PersonDates> dates = readPerson(it.value(), zone))
                data.people.insert(*login, std::move(*dates));
            else
                data.unreadable.insert(it.key(), notRead);
        }
    }
    return data;
}

// Starts from a copy of `config`, so what is not team data stays as it was. The four name sets are
// replaced even without a readable exclusions file: they then become empty instead of keeping
// those of `config`.
OrgConfig HarnessTeamData::apply(const OrgConfigSlices &registered, const OrgConfig &config) const
{
    OrgConfig out = config;
    registered.copyTeamSlices(slices, out);
    out.excludedRepos = nameSet(exclusions, &TeamExclusions::repos);
    out.excludedAuthors = nameSet(exclusions, &TeamExclusions::people);
    out.includedAuthors = nameSet(exclusions, &TeamExclusions::includedPeople);
    // May be absent in two ways, with the whole file or with this one list, and both give an empty
    // set.
    out.reposWithoutReview = exclusions && exclusions->reposWithoutReview ? NameSet(*exclusions->reposWithoutReview)
                                                                          : NameSet();
    return out;
}

// Maps each changed path to its new text, or to none where `after` gives the file no text. Files
// that did not change are not in the map, so an absent path and a path with none mean different
// things.
QMap<QString, std::optional<QString>> HarnessTeamData::changedFiles(const OrgConfigSlices &registered,
                                                                    const OrgConfig &before, const OrgConfig &after,
                                                                    const QTimeZone &zone)
{
    QMap<QString, std::optional<QString>> out;
    const QStringList changed = registered.changedTeamFiles(before, after);
    // Walks the registered files rather than the changed paths, because sliceText also needs the
    // file's date keys.
    for (const OrgConfigSlices::TeamFile &file : registered.teamFiles()) {
        if (changed.contains(file.path))
            out.insert(file.path, sliceText(registered, file, after, zone));
    }
    if (!sameFilters(before, after))
        out.insert(exclusionsPath, exclusionsText(after));
    return out;
}

// Builds the full set of files, not only the changes, and a file without a text is left out
// instead of being mapped to none.
QMap<QString, QString> HarnessTeamData::files(const OrgConfigSlices &registered, const OrgConfig &config,
                                              const QMap<QString, PersonDates> &people, const QTimeZone &zone)
{
    QMap<QString, std::optional<QString>> texts;
    const OrgConfig seeded = registered.seeded(config);
    for (const OrgConfigSlices::TeamFile &file : registered.teamFiles())
        texts.insert(file.path, sliceText(registered, file, seeded, zone));
    texts.insert(exclusionsPath, exclusionsText(config));
    for (auto it = people.constBegin(); it != people.constEnd(); ++it) {
        // People without dates get no file, in line with the count in
        // TeamDataSection::moveQuestion.
        if (it->isEmpty())
            continue;
        // A login that cannot be a file name costs only that person's file. The warning does not
        // say whose it is.
        if (const std::optional<QString> path = personPath(it.key()))
            texts.insert(*path, personText(*it, zone));
        else
            qCWarning(lcHarness).noquote() << "A person's dates are not written: their login is no file name";
    }
    QMap<QString, QString> out;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        // The first star reaches the map's entry, the second the text inside the optional.
        if (*it)
            out.insert(it.key(), **it);
    }
    return out;
}
