#pragma once

#include "base/error.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small reader for XML documents of other programs (note files): elements, attributes, text,
// the five predefined entities and character references, CDATA; comments, processing
// instructions and a document type are passed over. No external entity or entity declaration
// is ever read. Text is UTF-8; a document in another encoding is refused.
namespace kavio {

// A document that is not well-formed, or not one this reader takes. The message says where.
class EXmlError : public EKavioError {
public:
    using EKavioError::EKavioError;
};

struct TXmlNode {
    std::string Name;  // the element's name as written, prefix included ("link:url"); "" for text
    std::string Text;  // a text node's characters, references resolved
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::vector<TXmlNode> Children;

    bool IsText() const { return Name.empty(); }
    // The first child element of that name, or null.
    const TXmlNode* Child(std::string_view name) const;
    // Every character of the text inside, markup left out.
    std::string InnerText() const;
};

// Elements may nest this deep; deeper documents are refused rather than walked.
inline constexpr int kMaxXmlDepth = 200;

// The root element of the document. Throws EXmlError.
TXmlNode ParseXml(std::string_view document);

}  // namespace kavio
