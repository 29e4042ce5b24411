#include "exchange/xml_reader.h"

#include <gtest/gtest.h>

using namespace kavio;

// Catches text lost or changed between the markup: references, CDATA, line ends, text split
// around comments, and attributes in either quote.
TEST(XmlReader, ReadsElementsTextAndAttributes)
{
    const TXmlNode root = ParseXml(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- before -->\n"
        "<a xmlns:x=\"urn:x\" k='v &amp; w'>one&lt;&gt;&quot;&apos;&#x1F600;&#233;<x:b/>two<!-- c -->three\r\n"
        "<![CDATA[<not markup> & ]]><c d=\"1\">日本</c></a>\n<?tail?>\n");
    EXPECT_EQ(root.Name, "a");
    ASSERT_EQ(root.Attributes.size(), 2u);
    EXPECT_EQ(root.Attributes[1], (std::pair<std::string, std::string>{"k", "v & w"}));
    ASSERT_EQ(root.Children.size(), 4u);
    EXPECT_EQ(root.Children[0].Text, "one<>\"'😀é");
    EXPECT_EQ(root.Children[1].Name, "x:b");
    EXPECT_EQ(root.Children[2].Text, "twothree\n<not markup> & ");
    ASSERT_NE(root.Child("c"), nullptr);
    EXPECT_EQ(root.Child("c")->InnerText(), "日本");
    EXPECT_EQ(root.InnerText(), "one<>\"'😀étwothree\n<not markup> & 日本");
}

// Catches documents that are not well-formed being read as if they were, and entity declarations
// being expanded (a document of a few lines could otherwise grow into gigabytes).
TEST(XmlReader, RefusesWhatIsNotWellFormed)
{
    const char* const documents[] = {
        "",
        "text only",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<a>&unknown;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>&amp</a>",
        "<a k=v/>",
        "<a k=\"<\"/>",
        "<a/><b/>",
        "<a><!-- open </a>",
        "<a><![CDATA[ open </a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
        "<a>\xFF</a>",
        "<!DOCTYPE a [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;\">]><a>&lol2;</a>",
    };
    for (const char* document : documents)
        EXPECT_THROW(ParseXml(document), EXmlError) << document;
}

// Catches a nesting deep enough to overflow the stack being walked.
TEST(XmlReader, NestingIsBounded)
{
    std::string deep;
    for (int i = 0; i < kMaxXmlDepth; ++i)
        deep += "<a>";
    for (int i = 0; i < kMaxXmlDepth; ++i)
        deep += "</a>";
    EXPECT_NO_THROW(ParseXml(deep));
    EXPECT_THROW(ParseXml("<a>" + deep + "</a>"), EXmlError);
    EXPECT_THROW(ParseXml(std::string(100000, '<')), EXmlError);
}

TEST(XmlReader, ErrorsSayTheLine)
{
    try {
        ParseXml("<a>\n<b>\n</c>\n</a>");
        FAIL();
    } catch (const EXmlError& e) {
        EXPECT_NE(std::string(e.what()).find("3 行目"), std::string::npos) << e.what();
    }
}
