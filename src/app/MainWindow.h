#pragma once

#include <QMainWindow>

//! The first window the program opens: titled "Dovrin", with the application icon. The window
//! framework fills it.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
};
