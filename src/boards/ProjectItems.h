#pragma once

#include "foundation/Json.h"
#include "github/GitHubAPI.h"

#include <QDate>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <variant>

//! One option of a single-select field, or one iteration of an iteration field, as an issue's
//! board fields list them.
struct ProjectFieldOption
{
    QString id;
    QString name;
    //! An iteration's first day; none for options.
    std::optional<QDate> start;

    friend bool operator==(const ProjectFieldOption &, const ProjectFieldOption &) = default;
    friend size_t qHash(const ProjectFieldOption &o, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, o.id, o.name, o.start ? o.start->toJulianDay() : std::numeric_limits<qint64>::min());
    }
};

//! The value of one field: a text, a number, a calendar day, or a chosen option or iteration (its id).
//!
//! A day is a calendar date, not an instant: what the user picked is what is written, whatever
//! the time zone.
class ProjectFieldValue final
{
public:
    struct Text { QString text; friend bool operator==(const Text &, const Text &) = default; };
    struct Number { double number = 0; friend bool operator==(const Number &, const Number &) = default; };
    struct Day { QDate date; friend bool operator==(const Day &, const Day &) = default; };
    struct Option { QString id; friend bool operator==(const Option &, const Option &) = default; };

    static ProjectFieldValue text(QString text) { return ProjectFieldValue(Text{std::move(text)}); }
    static ProjectFieldValue number(double number) { return ProjectFieldValue(Number{number}); }
    static ProjectFieldValue date(QDate date) { return ProjectFieldValue(Day{date}); }
    static ProjectFieldValue option(QString id) { return ProjectFieldValue(Option{std::move(id)}); }

    const Text *asText() const { return std::get_if<Text>(&m_value); }
    const Number *asNumber() const { return std::get_if<Number>(&m_value); }
    const Day *asDate() const { return std::get_if<Day>(&m_value); }
    const Option *asOption() const { return std::get_if<Option>(&m_value); }

    friend bool operator==(const ProjectFieldValue &, const ProjectFieldValue &) = default;

private:
    using Payload = std::variant<Text, Number, Day, Option>;
    explicit ProjectFieldValue(Payload value)
        : m_value(std::move(value))
    {
    }
    Payload m_value;
};

//! One editable field of a board as one item sees it, with the item's value.
struct ProjectField
{
    enum class Kind : quint8 { SingleSelect, Iteration, Text, Number, Date };

    QString id;
    QString name;
    Kind kind = Kind::Text;
    //! A single-select field's options in the board's order; an iteration field's open iterations,
    //! then its completed ones.
    QList<ProjectFieldOption> options;
    std::optional<ProjectFieldValue> value;
};

//! An issue's place on one board, with the board's editable fields and the issue's values.
struct ProjectItem
{
    //! The board item's node id.
    QString id;
    QString projectID;
    qint64 projectNumber = 0;
    QString projectTitle;
    QList<ProjectField> fields;
};

//! One open board of an owner.
struct OrgProject
{
    QString id;
    qint64 number = 0;
    QString title;

    friend bool operator==(const OrgProject &, const OrgProject &) = default;
    friend size_t qHash(const OrgProject &p, size_t seed = 0) noexcept { return qHashMulti(seed, p.id, p.number, p.title); }

    static constexpr auto fields = std::tuple{json::field("id", &OrgProject::id), json::field("number", &OrgProject::number),
                                              json::field("title", &OrgProject::title)};
};

namespace projectitems {

extern const QString query;

//! The boards in a reply's data, in its order; none when the node is no issue. A board item
//! that does not read fails the whole reply (json::DecodeError); an odd field or value drops only itself.
QList<ProjectItem> readProjectItems(const json::Value &data);

//! The boards issue `issueId` (a node id) is on, at most 10, read fresh: never cached.
QCoro::Task<QList<ProjectItem>> fetchProjectItems(GitHubAPI api, QString issueId, RequestContext ctx = {});

} // namespace projectitems
