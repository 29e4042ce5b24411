/*
 * Parses a whole UTF-8 XML document into a tree of TXmlNode with a recursive-descent Parser that
 * keeps one position into the text. Document validates the encoding, skips the declaration, the
 * misc parts and a document type, then reads exactly one root Element. Element reads its
 * attributes and hands its content to Content, which recurses into child elements. Comments,
 * processing instructions and the document type leave no trace in the tree, and adjacent text and
 * CDATA merge into one text child. An error throws EXmlError naming the line where the parser
 * stood; Child and InnerText query the finished tree.
 */
#include "exchange/xml_reader.h"

#include "exchange/text_decoding.h"

#include <algorithm>

namespace kavio {
namespace {

// XML blanks only; form feed and vertical tab are not among them.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Every byte from 0x80 up counts as a name character, so non-ASCII names pass whole; Document
    // has already checked the text is UTF-8.
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.';
}

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    TXmlNode Document()
    {
        // A UTF-8 byte-order mark is passed over before the check, so a declaration may follow it
        // directly.
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_pos = 3;
        // The whole rest of the text is validated once here, so no later step has to decode
        // sequences.
        if (!IsValidUtf8(m_text.substr(m_pos)))
            throw EXmlError("XML が UTF-8 ではありません");
        if (Ahead("<?xml"))
            Declaration();
        Misc();
        if (Ahead("<!DOCTYPE"))
            Doctype();
        Misc();
        if (!Ahead("<"))
            Fail("ルート要素がありません");
        // The root counts as depth 1 against kMaxXmlDepth.
        TXmlNode root = Element(1);
        Misc();
        if (m_pos != m_text.size())
            Fail("ルート要素の後に余分な内容があります");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        const size_t line = 1 + static_cast<size_t>(std::count(m_text.begin(), m_text.begin() + m_pos, '\n'));
        throw EXmlError(what + " (" + std::to_string(line) + " 行目)");
    }

    bool Ahead(std::string_view s) const { return m_text.substr(m_pos).starts_with(s); }

    void Expect(std::string_view s)
    {
        if (!Ahead(s))
            Fail("「" + std::string(s) + "」がありません");
        m_pos += s.size();
    }

    void SkipSpace()
    {
        while (m_pos < m_text.size() && IsSpace(m_text[m_pos]))
            ++m_pos;
    }

    // Moves past the next `end`; fails when there is none.
    void SkipPast(std::string_view end, const char* what)
    {
        const size_t at = m_text.find(end, m_pos);
        if (at == std::string_view::npos)
            Fail(std::string(what) + "が閉じていません");
        m_pos = at + end.size();
    }

    void Declaration()
    {
        const size_t start = m_pos;
        SkipPast("?>", "XML 宣言");
        const std::string_view declaration = m_text.substr(start, m_pos - start);
        // Only the first "encoding" and the first quoted value after it are read; a declaration
        // without one is accepted.
        const size_t at = declaration.find("encoding");
        if (at == std::string_view::npos)
            return;
        std::string value;
        for (size_t i = at + 8; i < declaration.size(); ++i) {
            const char c = declaration[i];
            if (c == '"' || c == '\'') {
                const size_t close = declaration.find(c, i + 1);
                if (close == std::string_view::npos)
                    break;
                value = std::string(declaration.substr(i + 1, close - i - 1));
                break;
            }
        }
        // Compared in upper case, so "utf-8" passes; a missing closing quote leaves the value
        // empty, which fails.
        for (char& c : value)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        if (value != "UTF-8" && value != "UTF8" && value != "US-ASCII" && value != "ASCII")
            Fail("XML の文字コード " + value + " には対応していません");
    }

    // Comments, processing instructions and blanks between the parts of the document.
    void Misc()
    {
        for (;;) {
            SkipSpace();
            if (Ahead("<!--"))
                SkipPast("-->", "コメント");
            else if (Ahead("<?"))
                SkipPast("?>", "処理命令");
            else
                return;
        }
    }

    // A document type with an internal subset may declare entities; none is ever expanded, and
    // references to undeclared entities fail where they are used.
    void Doctype()
    {
        // The opening "<" makes depth 1 and "[" opens the internal subset; "<" and ">" of
        // declarations inside it raise and lower depth, and only a ">" at depth 1 or less ends it:
        // "<!DOCTYPE note>" ends at its first ">".
        int depth = 0;
        for (; m_pos < m_text.size(); ++m_pos) {
            const char c = m_text[m_pos];
            if (c == '[' || c == '<')
                ++depth;
            else if (c == ']' || (c == '>' && depth > 1))
                --depth;
            else if (c == '>' && depth <= 1) {
                ++m_pos;
                return;
            }
        }
        Fail("文書型宣言が閉じていません");
    }

    std::string Name()
    {
        const size_t start = m_pos;
        while (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
            ++m_pos;
        if (m_pos == start)
            Fail("名前がありません");
        return std::string(m_text.substr(start, m_pos - start));
    }

    // Characters up to `stop` (not taken), with references resolved; "<" is refused.
    std::string CharData(char stop, bool attribute)
    {
        std::string out;
        while (m_pos < m_text.size() && m_text[m_pos] != stop) {
            const char c = m_text[m_pos];
            // In text, "<" ends the data so that Content can read the markup; in an attribute
            // value it is an error.
            if (c == '<') {
                if (attribute)
                    Fail("属性値に「<」があります");
                break;
            }
            if (c == '&') {
                Reference(out);
                continue;
            }
            // Line ends are read as LF, as every XML processor does.
            if (c == '\r') {
                out += '\n';
                ++m_pos;
                if (m_pos < m_text.size() && m_text[m_pos] == '\n')
                    ++m_pos;
                continue;
            }
            out += c;
            ++m_pos;
        }
        return out;
    }

    void Reference(std::string& out)
    {
        const size_t semicolon = m_text.find(';', m_pos);
        // m_pos is at "&", so the name may have at most 11 characters; this bounds a reference
        // that lacks its ";".
        if (semicolon == std::string_view::npos || semicolon - m_pos > 12)
            Fail("文字参照が閉じていません");
        const std::string_view name = m_text.substr(m_pos + 1, semicolon - m_pos - 1);
        m_pos = semicolon + 1;
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.starts_with('#'))
            out += CharacterReference(name.substr(1));
        else
            Fail("未定義の実体参照「&" + std::string(name) + ";」があります");
    }

    std::string CharacterReference(std::string_view digits)
    {
        const bool hex = digits.starts_with('x');
        if (hex)
            digits.remove_prefix(1);
        if (digits.empty())
            Fail("文字参照が不正です");
        char32_t value = 0;
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                Fail("文字参照が不正です");
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
            // Checked after each digit, so value never exceeds 0x10FFFF * 16 + 15 and cannot
            // overflow char32_t.
            if (value > 0x10FFFF)
                Fail("文字参照が不正です");
        }
        // NUL and surrogates are refused, since XML allows no such character.
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
            Fail("文字参照が不正です");
        std::string out;
        AppendUtf8(out, value);
        return out;
    }

    TXmlNode Element(int depth)
    {
        if (depth > kMaxXmlDepth)
            Fail("要素の入れ子が深すぎます");
        Expect("<");
        TXmlNode node;
        node.Name = Name();
        for (;;) {
            // Remembered so that an attribute directly after the name or another value, as in <a
            // b="1"c="2">, fails for want of a blank.
            const size_t before = m_pos;
            SkipSpace();
            if (Ahead("/>")) {
                m_pos += 2;
                return node;
            }
            if (Ahead(">")) {
                ++m_pos;
                break;
            }
            if (m_pos == before)
                Fail("属性の前に空白がありません");
            std::string name = Name();
            SkipSpace();
            Expect("=");
            SkipSpace();
            if (m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\''))
                Fail("属性値が引用符で囲まれていません");
            // The quote that opens the value must also close it, so the other kind may appear
            // inside.
            const char quote = m_text[m_pos++];
            std::string value = CharData(quote, true);
            Expect(std::string_view(&quote, 1));
            node.Attributes.emplace_back(std::move(name), std::move(value));
        }
        Content(node, depth);
        Expect("</");
        // Blanks may stand between the end tag's name and ">", but not before the name.
        if (Name() != node.Name)
            Fail("終了タグが「" + node.Name + "」と一致しません");
        SkipSpace();
        Expect(">");
        return node;
    }

    void AddText(TXmlNode& parent, std::string text)
    {
        if (text.empty())
            return;
        // Joins a preceding text child, so text split by a comment, a processing instruction or a
        // CDATA section comes back as one node.
        if (!parent.Children.empty() && parent.Children.back().IsText()) {
            parent.Children.back().Text += text;
            return;
        }
        TXmlNode node;
        node.Text = std::move(text);
        parent.Children.push_back(std::move(node));
    }

    void Content(TXmlNode& node, int depth)
    {
        for (;;) {
            if (m_pos >= m_text.size())
                Fail("要素「" + node.Name + "」が閉じていません");
            // The end tag is left for Element, which checks its name.
            if (Ahead("</"))
                return;
            if (Ahead("<!--")) {
                SkipPast("-->", "コメント");
            } else if (Ahead("<![CDATA[")) {
                const size_t start = m_pos + 9;
                SkipPast("]]>", "CDATA セクション");
                // m_pos is past "]]>" here, so the content ends three bytes before it; it is taken
                // as it stands, with no references resolved, only its line ends normalised.
                AddText(node, NormaliseLineEnds(m_text.substr(start, m_pos - 3 - start)));
            } else if (Ahead("<?")) {
                SkipPast("?>", "処理命令");
            } else if (Ahead("<")) {
                // Each nesting level raises depth by one, which Element checks against
                // kMaxXmlDepth.
                node.Children.push_back(Element(depth + 1));
            } else {
                AddText(node, CharData('<', false));
            }
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

void CollectText(const TXmlNode& node, std::string& out)
{
    // Depth first, in document order, so the text of nested elements is joined with that of their
    // parents with nothing added between.
    if (node.IsText()) {
        out += node.Text;
        return;
    }
    for (const TXmlNode& child : node.Children)
        CollectText(child, out);
}

}  // namespace

const TXmlNode* TXmlNode::Child(std::string_view name) const
{
    // The first element child of that name; text children are skipped, and nullptr comes back when
    // none matches.
    for (const TXmlNode& child : Children)
        if (!child.IsText() && child.Name == name)
            return &child;
    return nullptr;
}

std::string TXmlNode::InnerText() const
{
    std::string out;
    CollectText(*this, out);
    return out;
}

TXmlNode ParseXml(std::string_view document)
{
    return Parser(document).Document();
}

}  // namespace kavio
