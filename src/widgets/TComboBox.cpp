#include "TComboBox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QLineEdit>

namespace {
// As Qt's own accessible combo box (its popup list and, when editable, its text field as
// children; the popup opened and closed by its actions), but for the name: the list's
// accessibleName, on Linux as elsewhere. The text shown stays its value.
//
// A reader finds an editable list's text and its editing through the text field, if it takes
// the field for one: Orca 48 takes a "text" object for a field only with the single-line
// state, which Qt never gives. The list then says itself that it is editable, gives its text
// as its value's text, and the chosen item of its popup as its selection, which is what a
// reader reads when Qt says the list's value changed: Orca 48 hears nothing of the field,
// whose focus Qt never tells (it is told of the list's alone). Qt passes a value's text and
// a selection on to readers from 6.5 on.
class AccessibleList : public QAccessibleWidget
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    ,
                       public QAccessibleSelectionInterface,
                       public QAccessibleAttributesInterface
#endif
{
public:
    explicit AccessibleList(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return list()->isEditable() ? list()->lineEdit()->text() : list()->currentText();
        if (t == QAccessible::Accelerator)
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return list()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(list()->view());
        if (index == 1 && list()->isEditable())
            return QAccessible::queryAccessibleInterface(list()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child->object() == list()->view())
            return 0;
        if (list()->isEditable() && child->object() == list()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        QLineEdit* edit = list()->lineEdit();
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }

    // The editable list is its text field's focus proxy: the field itself never has the
    // focus, but it is what a reader follows inside the list.
    QAccessibleInterface* focusChild() const override
    {
        return list()->isEditable() ? child(1) : nullptr;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.editable = list()->isEditable();
        s.expanded = isValid() && list()->view()->isVisible();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    QString localizedActionDescription(const QString& action) const override
    {
        if (action == showMenuAction() || action == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return {};
    }

    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (list()->view()->isVisible())
            list()->hidePopup();
        else
            list()->showPopup();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::SelectionInterface)
            return static_cast<QAccessibleSelectionInterface*>(this);
        if (type == QAccessible::AttributesInterface)
            return static_cast<QAccessibleAttributesInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QList<QAccessible::Attribute> attributeKeys() const override
    {
        return {QAccessible::Attribute::Custom};
    }

    QVariant attributeValue(QAccessible::Attribute key) const override
    {
        if (key != QAccessible::Attribute::Custom)
            return {};
        return QVariant::fromValue(
            QHash<QString, QString>{{QStringLiteral("valuetext"), text(QAccessible::Value)}});
    }

    // The item shown, unless its text was edited away from it.
    QList<QAccessibleInterface*> selectedItems() const override
    {
        const int row = list()->currentIndex();
        if (row < 0 || list()->currentText() != list()->itemText(row))
            return {};
        QAccessibleInterface* item = itemAt(row);
        return item ? QList<QAccessibleInterface*>{item} : QList<QAccessibleInterface*>{};
    }

    int selectedItemCount() const override { return int(selectedItems().size()); }

    bool select(QAccessibleInterface* item) override
    {
        QAccessibleTableCellInterface* cell = item ? item->tableCellInterface() : nullptr;
        if (!cell || itemAt(cell->rowIndex()) != item)
            return false;
        list()->setCurrentIndex(cell->rowIndex());
        return true;
    }

    // A list changes its choice by another item chosen: none is taken back alone, nor are all
    // chosen at once.
    bool unselect(QAccessibleInterface*) override { return false; }
    bool selectAll() override { return false; }
    bool clear() override { return false; }
#endif

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }

    QAccessibleInterface* itemAt(int row) const
    {
        QAccessibleInterface* view = child(0);
        QAccessibleTableInterface* table = view ? view->tableInterface() : nullptr;
        return table ? table->cellAt(row, list()->modelColumn()) : nullptr;
    }
};

QAccessibleInterface* listFactory(const QString& className, QObject* object)
{
    // Asked with each class of the object's in turn, the most derived first: the name of this
    // class comes before Qt's own factory is asked for a QComboBox.
    if (className == QLatin1String("TComboBox") && object && object->isWidgetType())
        return new AccessibleList(static_cast<QWidget*>(object));
    return nullptr;
}
} // namespace

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent)
{
    static const bool installed = (QAccessible::installFactory(listFactory), true);
    Q_UNUSED(installed);
}
