#include "ui/AccessibleActions.h"

#include <QAccessible>
#include <QAction>
#include <QWidget>

#include <memory>

namespace {
// Sends one kind of state change for every menu or menu bar entry that shows the action.
void announce(QAction* action, QAccessible::State changed)
{
    if (!QAccessible::isActive())
        return;
    for (QObject* object : action->associatedObjects()) {
        auto* view = qobject_cast<QWidget*>(object);
        if (!view)
            continue;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        const int index = view->actions().indexOf(action);
        QAccessibleInterface* entry = list && index >= 0 ? list->child(index) : nullptr;
        if (!entry)
            continue;
        QAccessibleStateChangeEvent event(entry, changed);
        QAccessible::updateAccessibility(&event);
    }
}
} // namespace

void announceActionStates(QWidget* window)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        // The state last announced: QAction::changed also comes for its text, icon or tip.
        struct Announced {
            bool enabled, checked;
        };
        auto announced =
            std::make_shared<Announced>(Announced{action->isEnabled(), action->isChecked()});
        QObject::connect(action, &QAction::changed, action, [action, announced] {
            const Announced now{action->isEnabled(), action->isChecked()};
            // One change each: a screen reader's bridge reports one state per event.
            if (now.enabled != announced->enabled) {
                QAccessible::State changed;
                changed.disabled = true;
                announce(action, changed);
            }
            if (now.checked != announced->checked) {
                QAccessible::State changed;
                changed.checked = true;
                announce(action, changed);
            }
            *announced = now;
        });
    }
}
