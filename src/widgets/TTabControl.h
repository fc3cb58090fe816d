#pragma once

#include <QWidget>

class QTabBar;

// A row of tabs over one client area whose children are managed by the
// program. Unlike QTabWidget, selecting a tab from code raises no Change.
// Ctrl+Tab and Ctrl+PgDn select the next tab, Ctrl+Shift+Tab and Ctrl+PgUp the one before,
// from anywhere in the control's window (not from a box over it), as in any tabbed window: a
// person's change, raising Change like a click on the tab.
class TTabControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList Tabs READ Tabs WRITE setTabs)
    Q_PROPERTY(int TabIndex READ TabIndex WRITE setTabIndex)

public:
    explicit TTabControl(QWidget* parent = nullptr);

    QStringList Tabs() const;
    void setTabs(const QStringList& tabs);

    int TabIndex() const;
    void setTabIndex(int index);

    // How wide, from the control's left edge, the tab row may run (a button stands beside it).
    void setRowRoom(int width);

    // The area below the tab row where the pages lie.
    QRect clientRect() const;
    QTabBar* tabBar() const { return m_bar; }

signals:
    void Change(QObject* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutBar();
    void stepTab(int by);

    QTabBar* m_bar;
    bool m_settingFromCode = false;
};
