#pragma once

#include "ui_Unit2.h"

#include <QWidget>

class OsActions;

// The thanks window: a quote, two account numbers with copy buttons and two links.
class TForm2 : public QWidget, public Ui::TForm2
{
    Q_OBJECT

public:
    explicit TForm2(OsActions& os, QWidget* parent = nullptr);

    static QString Quote();

public slots:
    void FormCreate(QObject* Sender);
    void Label2Click(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Label5Click(QObject* Sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    OsActions& m_os;
    QWidget* m_pressedLink = nullptr;
};
