#include "Dialogs.h"

#include "Application.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {
void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, Application::Title(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

void QtDialogs::showMessage(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::NoIcon, text);
}

void QtDialogs::showError(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::Critical, text);
}

QString QtDialogs::getOpenFileName(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent);
}
