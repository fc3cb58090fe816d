#include "TCSpinEdit.h"

#include <QAccessible>
#include <QLineEdit>

TCSpinEdit::TCSpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, &TCSpinEdit::textChanged);
}

void TCSpinEdit::textChanged()
{
    const QString text = Text();
    emit Change(this);
    // Told after the handlers, and only for a text they left standing: a guard that pulls 25
    // back to 24 has its own change told, and a screen reader hears 24 alone. A text that
    // shows no number (a field emptied for typing) has no value to tell.
    int v = 0;
    if (!QAccessible::isActive() || Text() != text || !parseWhole(text, &v))
        return;
    QAccessibleValueChangeEvent event(this, v);
    QAccessible::updateAccessibility(&event);
}

QString TCSpinEdit::Text() const { return lineEdit()->text(); }

void TCSpinEdit::setText(const QString& text)
{
    // QLineEdit only signals a real change, which is exactly when Change must fire.
    lineEdit()->setText(text);
}

bool TCSpinEdit::parseWhole(const QString& text, int* out)
{
    const int n = int(text.size());
    int i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        if (v > qint64(1) << 31)
            return false;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    *out = int(v);
    return true;
}

int TCSpinEdit::Value()
{
    int v = 0;
    if (parseWhole(Text(), &v))
        return v;
    setText(QString::number(m_min));
    return m_min;
}

int TCSpinEdit::shownValue() const
{
    int v = 0;
    return parseWhole(Text(), &v) ? v : m_min;
}

int TCSpinEdit::clamp(int v) const
{
    if (m_min == m_max)
        return v;
    return qBound(m_min, v, m_max);
}

void TCSpinEdit::setValue(int v) { setText(QString::number(clamp(v))); }

void TCSpinEdit::stepBy(int steps)
{
    const qint64 next = qint64(Value()) + steps;
    setValue(int(qBound<qint64>(qint64(m_min), next, qint64(m_max))));
    selectAll();
}

QAbstractSpinBox::StepEnabled TCSpinEdit::stepEnabled() const
{
    // Both arrows stay usable; stepping clamps, so at a bound it changes nothing.
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State TCSpinEdit::validate(QString&, int&) const { return QValidator::Acceptable; }

void TCSpinEdit::fixup(QString&) const {}

void TCSpinEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    const int v = Value();
    if (v < m_min || v > m_max)
        setValue(v);
}
