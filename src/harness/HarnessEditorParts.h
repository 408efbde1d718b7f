#pragma once

#include <QString>

class QFormLayout;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QWidget;

//! The pieces the harness editors' forms are made of, shared by the editors and the settings
//! sections of the harness views.
namespace harnesseditorparts {

QPlainTextEdit *growingField(const QString &placeholder, int lines, QWidget *parent);
//! Keeps `field` as tall as its text's lines (as wrapped), from `minLines` to `maxLines`; past
//! that it scrolls.
void growWithText(QPlainTextEdit *field, int minLines, int maxLines);
QPlainTextEdit *codeEditor(int minimumHeight, QWidget *parent);
QGroupBox *section(const QString &title, QWidget *parent);
void addGrid(QGroupBox *box, QFormLayout *grid);
QLabel *caption(const QString &text, QWidget *parent);

} // namespace harnesseditorparts
