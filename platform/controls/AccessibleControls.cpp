// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccessibleControls.h"

#include "Form.h"
#include "PictureBox.h"
#include "ProgressBox.h"
#include "ScrollBar.h"

#include <QAccessibleWidget>

namespace {

// Reports the bar's numbers shifted so that reportedZero() reads as 0. Getters subtract the offset
// and the setter adds it back, so they must change together: with an offset of 100, a value of 130
// is reported as 30, and setting 30 moves the bar to 130.
class ScrollBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ScrollBarAccessible(ScrollBar *bar)
        : QAccessibleWidget(bar, QAccessible::ScrollBar)
    { }

    // Qt reaches the value methods through this untyped pointer. The static_cast matters: the
    // second base lies at another address than the object's start.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface *>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return bar()->value() - bar()->reportedZero(); }
    // A value that is not a number converts to 0 and so moves the bar to reportedZero().
    void setCurrentValue(const QVariant &value) override { bar()->setValue(value.toInt() + bar()->reportedZero()); }
    QVariant maximumValue() const override { return bar()->maximum() - bar()->reportedZero(); }
    QVariant minimumValue() const override { return bar()->minimum() - bar()->reportedZero(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

private:
    // The unchecked cast holds because the constructor takes only a ScrollBar.
    ScrollBar *bar() const { return static_cast<ScrollBar *>(widget()); }
};

// Presents the box as a read-only value on a fixed scale of 0 to 100, in steps of 1.
class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ProgressAccessible(ProgressBox *box)
        : QAccessibleWidget(box, QAccessible::ProgressBar)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface *>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        // The value is also given as text, 40 as "40%"; the other texts come from the base class.
        if (t == QAccessible::Value)
            return QString::number(box()->percent()) + QLatin1Char('%');
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return box()->percent(); }
    // Progress is shown, not set.
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    ProgressBox *box() const { return static_cast<ProgressBox *>(widget()); }
};

// The strip inside a progress box is part of the bar, not a control of its own.
bool isInsideProgressBox(QWidget *widget)
{
    // A widget without a parent gives false, as qobject_cast accepts null.
    return qobject_cast<ProgressBox *>(widget->parentWidget()) != nullptr;
}

// Qt calls this with the object's class name and then those of its base classes, so a match on the
// name is what justifies the static_casts below. Qt takes ownership of the interface returned;
// null lets it look further.
QAccessibleInterface *accessibleControl(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("ScrollBar"))
        return new ScrollBarAccessible(static_cast<ScrollBar *>(widget));
    if (className == QLatin1String("ProgressBox"))
        return new ProgressAccessible(static_cast<ProgressBox *>(widget));
    if (className == QLatin1String("PictureBox") && !isInsideProgressBox(widget))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("Form"))
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    return nullptr;
}

} // namespace

void installAccessibleControls()
{
    // Qt asks factories in reverse order of installation. Removing this one first makes a repeated
    // call move it to the front instead of leaving it where it was.
    QAccessible::removeFactory(accessibleControl);
    QAccessible::installFactory(accessibleControl);
}
