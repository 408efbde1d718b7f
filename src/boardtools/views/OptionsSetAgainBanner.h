#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/Banner.h"

class OptionsSetAgainResume;

//! Above a main window's tabs while an options write left half done by an earlier run is being
//! finished, and afterwards with what came of it; "Retry" when items are still left.
class OptionsSetAgainBanner final : public QWidget
{
    Q_OBJECT
public:
    explicit OptionsSetAgainBanner(OptionsSetAgainResume &resume, QWidget *parent = nullptr);

    //! Null while there is nothing to say.
    Banner *banner() const { return m_banner; }

private:
    void render();

    OptionsSetAgainResume &m_resume;
    QPointer<Banner> m_banner;
};
