#include "boardtools/views/OptionsSetAgainBanner.h"

#include "boardtools/OptionsSetAgain.h"
#include "platform/Theme.h"
#include "ui/Banner.h"

#include <QVBoxLayout>

OptionsSetAgainBanner::OptionsSetAgainBanner(OptionsSetAgainResume &resume, QWidget *parent)
    : QWidget(parent)
    , m_resume(resume)
{
    setObjectName(QStringLiteral("optionsSetAgain"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme::spacing::large, theme::spacing::standard, theme::spacing::large, 0);
    connect(&m_resume, &OptionsSetAgainResume::changed, this, &OptionsSetAgainBanner::render);
    render();
}

void OptionsSetAgainBanner::render()
{
    delete m_banner;
    const std::optional<QString> &message = m_resume.message();
    if (message) {
        const bool left = m_resume.canRetry();
        std::function<void()> retry;
        if (left)
            retry = [resume = &m_resume] { resume->start(); };
        m_banner = new Banner(*message, left ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("info.circle"),
                              theme::color(left ? ThemeColor::Orange : ThemeColor::Accent), std::move(retry), this);
        m_banner->wrapping();
        m_banner->setObjectName(QStringLiteral("optionsSetAgainBanner"));
        layout()->addWidget(m_banner);
    }
    setVisible(message.has_value());
}
