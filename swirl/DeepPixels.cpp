#include "DeepPixels.h"

QImage swirlDeepPixels(const QImage &deep, double angle)
{
    Q_UNUSED(angle);
    return deep;
}
