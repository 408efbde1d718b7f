/*
 * Gives the main window its title, icon and starting size.
 */
#include "app/MainWindow.h"

#include <QIcon>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Dovrin"));
    setWindowIcon(QIcon(QStringLiteral(":/images/logo.svg")));
    resize(1280, 800);
}
