/*
 * Turns an EXIF block into hex text with a name line and a byte count, and back. Reading moves one
 * position forward through name, count and digits and returns empty as soon as one does not fit;
 * writing adds the six-byte prefix that reading strips, so a block comes back unchanged.
 */
#include "PngTextProfile.h"

#include <cctype>

namespace {
constexpr QByteArrayView ExifPrefix("Exif\0\0", 6);
constexpr int BytesPerLine = 36; // 72 hex digits
} // namespace

QByteArray exifFromTextProfile(QByteArrayView text)
{
    qsizetype at = 0;
    const auto isSpace = [&] { return at < text.size() && std::isspace(static_cast<unsigned char>(text[at])); };
    const auto isDigit = [&] { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); };
    while (isSpace())
        ++at;
    if (!text.sliced(at).startsWith("exif"))
        return {};
    at += 4;
    while (isSpace())
        ++at;
    qsizetype length = 0;
    if (!isDigit())
        return {};
    // Two hex digits a byte: a length beyond half the text cannot be there.
    for (; isDigit(); ++at)
        if ((length = length * 10 + (text[at] - '0')) > text.size() / 2)
            return {};
    QByteArray hex;
    hex.reserve(length * 2);
    // Line breaks and other characters between the digits are skipped, and what follows the
    // declared count is ignored; too few digits fail the check below.
    for (; at < text.size() && hex.size() < length * 2; ++at)
        if (std::isxdigit(static_cast<unsigned char>(text[at])))
            hex.append(text[at]);
    if (length == 0 || hex.size() != length * 2)
        return {};
    const QByteArray bytes = QByteArray::fromHex(hex);
    return bytes.startsWith(ExifPrefix) ? bytes.mid(ExifPrefix.size()) : bytes;
}

QByteArray textProfileOfExif(const QByteArray &exif)
{
    const QByteArray bytes = ExifPrefix.toByteArray() + exif;
    QByteArray text = "\nexif\n" + QByteArray::number(bytes.size()).rightJustified(8, ' ') + '\n';
    for (qsizetype at = 0; at < bytes.size(); at += BytesPerLine)
        text += bytes.mid(at, BytesPerLine).toHex() + '\n';
    return text;
}
