#include "sessions/views/SessionsFeature.h"

#include "app/AppContext.h"
#include "org/OrgSettingsSections.h"
#include "sessions/views/HarnessCheckoutSection.h"
#include "sessions/views/SessionSettingsSection.h"

namespace sessionsviews {

void registerFeature(AppContext &context)
{
    Preferences &preferences = context.preferences();
    context.settingsSections().add({QStringLiteral("Claude"), QStringLiteral("terminal"),
                                    [&preferences] { return new SessionSettingsSection(preferences); }});
    OrgConfigStore &configs = context.configs();
    context.orgSettingsSections().add(
        {QStringLiteral("harnessCheckouts"), OrgSettingsPane::Harness, [&configs, &preferences](const QString &org) {
             return new HarnessCheckoutSections(configs, preferences, org, CheckoutPlaces::engine(preferences));
         }});
}

} // namespace sessionsviews
