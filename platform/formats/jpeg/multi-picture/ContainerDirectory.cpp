// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContainerDirectory.h"

#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>

#include <optional>

namespace {

const QString ContainerNamespace = QStringLiteral("http://ns.google.com/photos/1.0/container/");
const QString ItemNamespace = QStringLiteral("http://ns.google.com/photos/1.0/container/item/");

// A stretch of the packet's text that holds an item's length or padding.
struct Edit
{
    qsizetype from = 0, to = 0;
    int item = 0; // 0 is the primary picture
    bool length = false;
};

bool isItemField(QStringView namespaceUri, QStringView name)
{
    return namespaceUri == ItemNamespace && (name == u"Length" || name == u"Padding");
}

// Where the value of the attribute named qualifiedName stands in the tag text, which
// begins at tagStart in the packet.
std::optional<Edit> attributeValue(const QString &text, qsizetype tagStart, qsizetype tagEnd, QStringView qualifiedName)
{
    const QRegularExpression pattern(QStringLiteral("(?<![\\w:.-])") + QRegularExpression::escape(qualifiedName)
                                     + QStringLiteral("\\s*=\\s*([\"'])([^\"']*)\\1"));
    // A copy of the tag, not a view of it: Qt 6.8 deprecates matching a view, and Qt 6.4 has
    // no other way to match one.
    const QRegularExpressionMatch match = pattern.match(text.sliced(tagStart, tagEnd - tagStart));
    if (!match.hasMatch())
        return std::nullopt;
    return Edit{tagStart + match.capturedStart(2), tagStart + match.capturedEnd(2)};
}

} // namespace

QByteArray withContainerItemLengths(const QByteArray &xmp, const std::vector<qint64> &lengths)
{
    const QString text = QString::fromUtf8(xmp);
    QXmlStreamReader reader(text);
    std::vector<Edit> edits;
    int items = 0;
    int itemDepth = -1, depth = 0;
    bool inFieldElement = false, fieldIsLength = false;
    qsizetype tokenStart = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        const qsizetype tokenEnd = reader.characterOffset();
        if (reader.isStartElement()) {
            ++depth;
            if (reader.namespaceUri() == ContainerNamespace && reader.name() == u"Item") {
                ++items;
                itemDepth = depth;
            }
            if (itemDepth > 0) {
                // The fields are attributes of the item, or of a description inside it, or
                // elements of their own.
                for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                    if (!isItemField(attribute.namespaceUri(), attribute.name()))
                        continue;
                    if (auto edit = attributeValue(text, tokenStart, tokenEnd, attribute.qualifiedName())) {
                        edit->item = items - 1;
                        edit->length = attribute.name() == u"Length";
                        edits.push_back(*edit);
                    }
                }
                inFieldElement = isItemField(reader.namespaceUri(), reader.name());
                fieldIsLength = reader.name() == u"Length";
            }
        } else if (reader.isCharacters() && inFieldElement) {
            // The reader has read on past the text by the time it reports it.
            const qsizetype at = text.indexOf(reader.text(), tokenStart);
            if (at >= 0 && at + reader.text().size() <= tokenEnd)
                edits.push_back({at, at + reader.text().size(), items - 1, fieldIsLength});
            inFieldElement = false;
        } else if (reader.isEndElement()) {
            inFieldElement = false;
            if (depth-- == itemDepth)
                itemDepth = -1;
        }
        tokenStart = tokenEnd;
    }
    if (reader.hasError() || items == 0 || qsizetype(lengths.size()) != items - 1)
        return xmp;

    QString result = text;
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        if (edit->item == 0)
            continue;
        const qint64 value = edit->length ? lengths[size_t(edit->item - 1)] : 0;
        result.replace(edit->from, edit->to - edit->from, QString::number(value));
    }
    return result.toUtf8();
}
