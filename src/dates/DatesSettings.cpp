#include "dates/DatesSettings.h"

#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"

void WorkWeek::HoursByDay::decode(const json::Value &v, QMap<int, Hours> &out) const
{
    const auto byText = v.as<QMap<QString, Hours>>();
    out.clear();
    for (auto it = byText.cbegin(); it != byText.cend(); ++it) {
        bool ok = false;
        const int day = it.key().toInt(&ok);
        if (!ok)
            v.fail(QStringLiteral("expected weekday numbers as keys"));
        out.insert(day, it.value());
    }
}

void WorkWeek::HoursByDay::encode(json::Writer &w, const QMap<int, Hours> &hours) const
{
    w.beginObject();
    for (auto it = hours.cbegin(); it != hours.cend(); ++it) {
        w.key(QString::number(it.key()));
        w.value(it.value());
    }
    w.endObject();
}

namespace datessettings {

void registerSlices(OrgConfigSlices &slices)
{
    slices.add<WorkWeekSettings>({.place = 30,
                                  .file = QStringLiteral(".dovrin/working-week.json"),
                                  .label = QStringLiteral("working week"),
                                  .seed = [] { return WorkWeekSettings{WorkWeek{}}; }});
}

void updateWorkWeek(OrgConfigStore &configs, const QString &org, const std::function<void(WorkWeek &)> &change)
{
    configs.updateSlice<WorkWeekSettings>(org, [&change](WorkWeekSettings &c) {
        WorkWeek week = c.workWeek.value_or(WorkWeek::defaultWeek());
        change(week);
        if (week == WorkWeek::defaultWeek())
            c.workWeek.reset();
        else
            c.workWeek = week;
    });
}

void resetWorkWeek(OrgConfigStore &configs, const QString &org, const WorkWeek &shown)
{
    configs.updateSlice<WorkWeekSettings>(org, [&shown](WorkWeekSettings &c) {
        if (!shown.holidays) {
            c.workWeek.reset();
            return;
        }
        WorkWeek week = WorkWeek::defaultWeek();
        week.holidays = shown.holidays;
        c.workWeek = week;
    });
}

} // namespace datessettings
