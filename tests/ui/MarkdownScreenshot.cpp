// Renders the sample Markdown document in both modes, side by side, to a PNG so that a person can
// check the layout by eye: compact on the left, reading mode with one section folded on the right.
#include "platform/Theme.h"
#include "ui/MarkdownText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s SAMPLE.md OUTPUT.png\n", qPrintable(args.value(0)));
        return 2;
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString source = QString::fromUtf8(file.readAll());
    app.setPalette(theme::palette(Appearance::Light));

    QWidget window;
    window.setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(
        theme::spacing::large, theme::spacing::large, theme::spacing::large, theme::spacing::large);
    layout->setSpacing(theme::spacing::section);

    auto *compact = new MarkdownText(source);
    compact->setFont(theme::font(TextStyle::Body));
    layout->addWidget(compact, 1, Qt::AlignTop);

    auto *reading = new MarkdownText;
    reading->setReflows(true);
    reading->setReading(14);
    reading->setSource(source);
    // Fold "Folded section": the first level-2 heading whose text says so.
    QSet<int> folded;
    for (int i = 0; i < reading->blocks().size(); ++i) {
        if (reading->blocks().at(i).text == QStringLiteral("Folded section"))
            folded.insert(i);
    }
    reading->setCollapsed(folded);
    layout->addWidget(reading, 1, Qt::AlignTop);

    // Open the compact view's disclosure group to show its nested content.
    if (auto *details = compact->findChild<QAbstractButton *>(QStringLiteral("markdown-details-header")))
        details->click();

    window.resize(1100, 800);
    window.show();
    window.resize(
        1100, window.heightForWidth(1100) > 0 ? window.heightForWidth(1100) : window.sizeHint().height());
    app.processEvents();
    if (!window.grab().save(args.at(2))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    std::printf("%s\n", qPrintable(args.at(2)));
    return 0;
}
