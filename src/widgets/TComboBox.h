#pragma once

#include <QComboBox>

// A drop-down list whose accessible name is its own (the option it belongs to), on every
// system. Qt's accessible combo box takes its name from the text shown in it on Linux, where
// an action list was announced as «нет действия» alone; on Windows it already names it so.
class TComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TComboBox(QWidget* parent = nullptr);
};
