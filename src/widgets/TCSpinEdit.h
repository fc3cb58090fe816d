#pragma once

#include <QAbstractSpinBox>

// A spin field that lets the user type anything. Value is read from the text
// (falling back to MinValue for text that is not a whole number) and written
// clamped; Change fires after every change of the text, and only then.
class TCSpinEdit : public QAbstractSpinBox
{
    Q_OBJECT
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    // What assistive technology reads through the value interface: Qt's bridge for a spin box
    // (AT-SPI and UI Automation alike) asks for these names, and without them it reads 0, 0, 0.
    Q_PROPERTY(int value READ shownValue WRITE setValue)
    Q_PROPERTY(int minimum READ MinValue)
    Q_PROPERTY(int maximum READ MaxValue)
    Q_PROPERTY(int stepSize READ stepSize)

public:
    explicit TCSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return m_min; }
    int MaxValue() const { return m_max; }
    void setMinValue(int v) { m_min = v; }
    void setMaxValue(int v) { m_max = v; }

    QString Text() const;
    void setText(const QString& text);

    // Not const: an unreadable text is replaced by MinValue, as the user sees it.
    int Value();
    void setValue(int v);
    // The number the text shows, or MinValue, which a text that shows none turns into when it
    // is read; unlike Value, this leaves the text as it is.
    int shownValue() const;
    static int stepSize() { return 1; }

    // Parses an optional sign and ASCII digits within the signed 32-bit range.
    static bool parseWhole(const QString& text, int* out);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

signals:
    void Change(QObject* sender);

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int clamp(int v) const;
    void textChanged();

    int m_min = 0;
    int m_max = 100;
};
