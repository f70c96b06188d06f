// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormatSignatures.h" // PngSignature

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// A PNG file's chunks as they stand in the file, read by our own walk so that the
// animation and unknown critical chunks are seen before any decoder runs; the writer
// assembles its file from chunks in the same form.
struct PngChunk
{
    QByteArray type; // four letters
    QByteArray data;
};

// A chunk seen in the file's own bytes, valid while they are.
struct PngChunkView
{
    QByteArrayView type;
    QByteArrayView data;

    bool is(QByteArrayView name) const { return type == name; }
    // Critical: the first letter is upper case; a decoder must know the chunk.
    bool isCritical() const { return !(type[0] & 0x20); }
    // Safe to copy: the fourth letter is lower case; an editor that does not know the
    // chunk may copy it into a file whose pixels it changed.
    bool isSafeToCopy() const { return type[3] & 0x20; }
    PngChunk copy() const { return {type.toByteArray(), data.toByteArray()}; }
};

// The whole chunks after the signature, up to and including IEND. The walk stops at
// the first chunk that does not fit in the file: judging that damage is libpng's job.
QList<PngChunkView> readPngChunks(QByteArrayView file);

// The chunk as file bytes: length, type, data and CRC.
QByteArray pngChunkBytes(QByteArrayView type, QByteArrayView data);
