// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContainerDirectory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A packet around a container directory; the namespaces' prefixes are the writer's own
// choice, so the rows use other ones too.
QByteArray packet(const QByteArray &items, const QByteArray &container = "Container", const QByteArray &item = "Item")
{
    // The items go in as they are, so they must use the same two prefixes as the container and
    // item arguments; otherwise their names would not be bound to the namespaces declared here.
    return R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">)"
           R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" xmlns:)"
        + container + R"(="http://ns.google.com/photos/1.0/container/" xmlns:)" + item
        + R"(="http://ns.google.com/photos/1.0/container/item/"><)" + container + ":Directory><rdf:Seq>" + items
        + "</rdf:Seq></" + container + R"(:Directory></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>)";
}

struct DirectoryRow
{
    const char *name;
    QByteArray before;
    // One length for each item after the primary one, in directory order. The primary item carries
    // no length in these rows.
    std::vector<qint64> lengths;
    QByteArray after;
};

// GoogleTest prints the parameter of a failing test through this, so a failure shows the row's
// name instead of its raw bytes.
std::ostream &operator<<(std::ostream &out, const DirectoryRow &row)
{
    return out << row.name;
}

// Written with the default prefixes, so it fits only a packet made with those. It has to stay
// above the table, which copies it while static objects are initialised in order of definition.
const QByteArray PrimaryItem = R"(<rdf:li rdf:parseType="Resource"><Container:Item Item:Semantic="Primary"/></rdf:li>)";

QByteArray attributeItem(const char *length, const char *padding = nullptr)
{
    QByteArray item = R"(<rdf:li rdf:parseType="Resource"><Container:Item Item:Semantic="GainMap" Item:Length=")";
    item += length + QByteArray("\"");
    // Padding has single quotes and spaces around its equals sign, unlike the length. The expected
    // text comes from this function too, so a rewrite from 64 to 0 must keep that quoting and
    // spacing.
    if (padding)
        item += QByteArray(" Item:Padding = '") + padding + "'";
    return item + "/></rdf:li>";
}

// Whole packets are compared, so a row also checks that nothing but the numbers changes. A new
// number may have more digits than the old one, as with 31 becoming 1234567. When the counts
// disagree, as with one picture item and two lengths, the expected packet equals the input.
const DirectoryRow directoryRows[] = {
    {"LengthAsAttribute",
     packet(PrimaryItem + attributeItem("20480")),
     {917},
     packet(PrimaryItem + attributeItem("917"))},
    {"PaddingSetToNone",
     packet(PrimaryItem + attributeItem("20480", "64")),
     {917},
     packet(PrimaryItem + attributeItem("917", "0"))},
    {"LengthAsElement",
     packet(PrimaryItem
            + R"(<rdf:li><Container:Item><Item:Semantic>Depth</Item:Semantic><Item:Length>31</Item:Length>)"
              R"(</Container:Item></rdf:li>)"),
     {1234567},
     packet(PrimaryItem
            + R"(<rdf:li><Container:Item><Item:Semantic>Depth</Item:Semantic><Item:Length>1234567</Item:Length>)"
              R"(</Container:Item></rdf:li>)")},
    {"TwoPicturesInOrder",
     packet(PrimaryItem + attributeItem("1") + attributeItem("2")),
     {300, 4000},
     packet(PrimaryItem + attributeItem("300") + attributeItem("4000"))},
    {"OtherPrefixes",
     packet(R"(<rdf:li rdf:parseType="Resource"><C:Item I:Semantic="Primary"/></rdf:li>)"
            R"(<rdf:li rdf:parseType="Resource"><C:Item I:Semantic="GainMap" I:Length="5"/></rdf:li>)",
            "C", "I"),
     {77},
     packet(R"(<rdf:li rdf:parseType="Resource"><C:Item I:Semantic="Primary"/></rdf:li>)"
            R"(<rdf:li rdf:parseType="Resource"><C:Item I:Semantic="GainMap" I:Length="77"/></rdf:li>)",
            "C", "I")},
    {"AnotherNumberOfPicturesLeftAsItWas",
     packet(PrimaryItem + attributeItem("20480")),
     {1, 2},
     packet(PrimaryItem + attributeItem("20480"))},
    {"NoDirectoryLeftAsItWas", packet({}, "Container"), {}, packet({}, "Container")},
    {"BrokenPacketLeftAsItWas",
     "<x:xmpmeta><Container:Item Item:Length=\"5\">",
     {9},
     "<x:xmpmeta><Container:Item Item:Length=\"5\">"},
};

class ContainerDirectory : public ::testing::TestWithParam<DirectoryRow>
{ };

TEST_P(ContainerDirectory, ItemsGetTheLengthsOfThePicturesWritten)
{
    EXPECT_EQ(withContainerItemLengths(GetParam().before, GetParam().lengths).toStdString(),
              GetParam().after.toStdString());
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Packets, ContainerDirectory, ::testing::ValuesIn(directoryRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
