// The pages' documents: each page shown in this run keeps its text, marks and undo history, so
// that turning to another page and back loses nothing of it. A kept document is shown again
// only while the page file is unchanged; the least recently shown ones are let go.

#include "controls/memo_pad/memo_pad.h"

#include "controls/memo_pad/memo_pad_parts.h"

#include <algorithm>

namespace kavio::qt {

using namespace memo;

namespace {

constexpr size_t kKeptDocuments = 32;

}  // namespace

bool TEditorExMain::ShowDocument(const std::string& key, const std::string& stamp)
{
    ++m_documentClock;
    auto kept = m_documents.find(key);
    if (!key.empty() && !stamp.empty() && kept != m_documents.end() && kept->second.stamp == stamp) {
        kept->second.used = m_documentClock;
        if (key != m_documentKey)
            switchDocument(kept->second.document);
        m_documentKey = key;
        return true;
    }
    QsciDocument fresh;
    switchDocument(fresh);
    m_documentKey = key;
    if (!key.empty()) {
        m_documents[key] = KeptDocument{fresh, std::string(), m_documentClock};
        if (m_documents.size() > kKeptDocuments) {
            auto oldest = std::min_element(m_documents.begin(), m_documents.end(), [](const auto& a, const auto& b) {
                return a.second.used < b.second.used;
            });
            if (oldest->first != key)
                m_documents.erase(oldest);
        }
    } else {
        m_documents.erase(std::string());
    }
    return false;
}

void TEditorExMain::SetDocumentStamp(const std::string& stamp)
{
    auto kept = m_documents.find(m_documentKey);
    if (kept != m_documents.end())
        kept->second.stamp = stamp;
}

// What Scintilla keeps per document and the pad's own view of the text are set anew.
void TEditorExMain::switchDocument(const QsciDocument& next)
{
    settleEdit();
    setDocument(next);
    // Tabs and indentation belong to the document in Scintilla.
    SendScintilla(SCI_SETTABWIDTH, static_cast<unsigned long>(m_tabSpaceCount));
    setIndentationsUseTabs(!m_softTab);
    setTabIndents(m_softTab);
    setBackspaceUnindents(autoIndent());
    setEolMode(EolUnix);
    m_cpLines.clear();
    m_cpValid.clear();
    m_dirtyFirst = m_dirtyLast = -1;
    m_needsFix = false;
    m_pendingChange = false;
    m_modified = false;
    recountBytes();
    m_linesChanged = false;
    m_numberDigits = -1;
    updateLineNumberMargin();
    refreshEvenLines();
    if (lines() > 0)
        redecorate(0, lines() - 1);
    viewport()->update();
}

}  // namespace kavio::qt
