#pragma once

#include <QImage>

// The swirl written out literally, slowly and with nothing shared with the program:
// every sample evaluates its four cosines and sines, reads and writes through
// QImage::pixel() and setPixel(), and keeps its flags in nested vectors.
QImage literalSwirl(const QImage &picture, double v);

// The preview spiral written out literally: the set of black pixels on a w x h box.
QImage literalSpiral(int w, int h, double v);
