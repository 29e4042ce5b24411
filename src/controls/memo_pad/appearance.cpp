// Editing options, the visible marks, the find string and its hits, and the colours and fonts
// of the text, the bars and the tokens.

#include "controls/memo_pad/memo_pad.h"

#include "base/codepage.h"
#include "controls/memo_pad/memo_pad_parts.h"

#include <algorithm>

namespace kavio::qt {

using namespace memo;

void TEditorExMain::SetAutoIndentOn(bool on)
{
    setAutoIndent(on);
    setBackspaceUnindents(on);
}

void TEditorExMain::SetFreeCaret(bool on)
{
    m_freeCaret = on;
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, on ? SCVS_USERACCESSIBLE : SCVS_NONE);
}

void TEditorExMain::SetSoftTab(bool on)
{
    m_softTab = on;
    setIndentationsUseTabs(!on);
    setTabIndents(on);
}

void TEditorExMain::SetLineSpan(int pixels)
{
    m_lineSpan = std::max(0, pixels);
    SendScintilla(SCI_SETEXTRADESCENT, m_lineSpan);
}

void TEditorExMain::SetMark(Mark mark, const MarkSetting& setting)
{
    m_marks[static_cast<int>(mark)] = setting;
    applyMarks();
}

void TEditorExMain::applyMarks()
{
    const MarkSetting& space = m_marks[static_cast<int>(Mark::Space)];
    const MarkSetting& tab = m_marks[static_cast<int>(Mark::Tab)];
    const MarkSetting& wrap = m_marks[static_cast<int>(Mark::Wrap)];
    bool blanks = space.visible || tab.visible;
    setWhitespaceVisibility(blanks ? WsVisible : WsInvisible);
    // Scintilla draws the wrap flags in the blank colour: while no blanks are shown, that
    // colour is free for the wrap mark.
    setWhitespaceForegroundColor(space.visible ? space.color : tab.visible ? tab.color : wrap.color);
    setWrapVisualFlags(wrap.visible ? WrapFlagByText : WrapFlagNone);
    const MarkSetting& ret = m_marks[static_cast<int>(Mark::Ret)];
    setEolVisibility(ret.visible);
    m_lexer->setColor(ret.color, MemoLexer::Eol);
    const MarkSetting& paren = m_marks[static_cast<int>(Mark::Paren)];
    setBraceMatching(paren.visible ? SloppyBraceMatch : NoBraceMatch);
    setMatchedBraceForegroundColor(paren.color);
    const MarkSetting& dbSpace = m_marks[static_cast<int>(Mark::DBSpace)];
    indicatorDefine(dbSpace.visible ? BoxIndicator : HiddenIndicator, kDBSpaceIndicator);
    setIndicatorForegroundColor(dbSpace.color, kDBSpaceIndicator);
    const MarkSetting& find = m_marks[static_cast<int>(Mark::Find)];
    indicatorDefine(find.visible ? TextColorIndicator : HiddenIndicator, kFindIndicator);
    setIndicatorForegroundColor(m_hit.text.isValid() ? m_hit.text : find.color, kFindIndicator);
    const bool hitBack = find.visible && m_hit.back.isValid();
    const bool barBack = !find.visible && m_hitsShown;
    indicatorDefine(hitBack || barBack ? StraightBoxIndicator : HiddenIndicator, kFindBackIndicator);
    if (hitBack || barBack)
        setIndicatorForegroundColor(hitBack ? m_hit.back : FindBarHitColor(), kFindBackIndicator);
    m_underlineRect = QRect();
    m_eofRect = QRect();
    viewport()->update();
}

void TEditorExMain::SetHitColor(const TokenColor& color)
{
    m_hit = color;
    applyMarks();
}

void TEditorExMain::SetHitsShown(bool shown)
{
    if (shown == m_hitsShown)
        return;
    m_hitsShown = shown;
    applyMarks();
}


// Full-width spaces and hits of the find string in the lines; both are filled whether or not
// their mark is shown, so showing a mark needs no re-scan.
// The lines are read in one piece, so that a change of many lines (a page replaced through the
// API) costs one pass over its text.
void TEditorExMain::markLines(int firstLine, int lastLine)
{
    static const std::string_view space(kFullWidthSpace);
    const int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, firstLine));
    const int end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, lastLine));
    for (int indicator : {kDBSpaceIndicator, kFindIndicator, kFindBackIndicator}) {
        SendScintilla(SCI_SETINDICATORCURRENT, indicator);
        SendScintilla(SCI_INDICATORCLEARRANGE, start, end - start);
    }
    const std::string text = textRange(start, end);
    SendScintilla(SCI_SETINDICATORCURRENT, kDBSpaceIndicator);
    for (size_t at = text.find(space); at != std::string::npos; at = text.find(space, at + space.size()))
        SendScintilla(SCI_INDICATORFILLRANGE, start + static_cast<long>(at), static_cast<long>(space.size()));
    for (const auto& [position, length] : findHits(text, start)) {
        for (int indicator : {kFindIndicator, kFindBackIndicator}) {
            SendScintilla(SCI_SETINDICATORCURRENT, indicator);
            SendScintilla(SCI_INDICATORFILLRANGE, static_cast<long>(position), static_cast<long>(length));
        }
    }
}

void TEditorExMain::SetBarColors(const QColor& back, const QColor& text)
{
    m_barBack = back;
    m_barText = text;
    applyBarColors();
}

void TEditorExMain::applyBarColors()
{
    setMarginsBackgroundColor(m_barBack);
    setMarginsForegroundColor(m_barText);
    m_ruler->update();
}

void TEditorExMain::SetRulerMarkColor(const QColor& color)
{
    m_rulerMark = color;
    m_ruler->update();
}

void TEditorExMain::SetCurrentLineColor(const QColor& color)
{
    m_currentLine = color;
    setCaretLineVisible(color.isValid());
    if (color.isValid())
        setCaretLineBackgroundColor(color);
}

void TEditorExMain::SetEvenLineColor(const QColor& color)
{
    bool wasOn = m_evenLine.isValid();
    m_evenLine = color;
    if (!color.isValid()) {
        if (wasOn)
            SendScintilla(SCI_MARKERDELETEALL, kEvenLineMarker);
        return;
    }
    setMarkerBackgroundColor(color, kEvenLineMarker);
    refreshEvenLines();
}

// Marks the lines in view (and one beyond) with the even-line background. Lines out of view may
// carry a stale mark after lines were added or removed above them; they are put right before
// they come into view, from the update that scrolling raises.
void TEditorExMain::refreshEvenLines()
{
    if (!m_evenLine.isValid())
        return;
    const int total = lines();
    const int firstRow = static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    const int rows = static_cast<int>(SendScintilla(SCI_LINESONSCREEN)) + 2;
    const int first = static_cast<int>(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstRow));
    const int last = std::min(total - 1,
                              static_cast<int>(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstRow + rows)));
    for (int line = first; line <= last; ++line) {
        bool wanted = line % 2 == 1;
        bool marked = SendScintilla(SCI_MARKERGET, line) & (1L << kEvenLineMarker);
        if (wanted && !marked)
            SendScintilla(SCI_MARKERADD, line, kEvenLineMarker);
        else if (!wanted && marked)
            SendScintilla(SCI_MARKERDELETE, line, kEvenLineMarker);
    }
}

void TEditorExMain::SetTokenColor(Token token, const TokenColor& color)
{
    m_tokens[static_cast<int>(token)] = color;
    applyStyles();
}

void TEditorExMain::SetCommenter(const QString& text)
{
    m_commenter = text;
    m_lexer->commenter = text.toStdString();
    restyle();
}

void TEditorExMain::SetQuotation(const QString& text)
{
    m_quotation = text;
    m_lexer->quotation = text.toStdString();
    restyle();
}

void TEditorExMain::SetReserveWordList(const QStringList& words)
{
    m_reserveWords = words;
    m_lexer->words.clear();
    for (const QString& word : words)
        if (!word.isEmpty())
            m_lexer->words.push_back(word.toStdString());
    restyle();
}

void TEditorExMain::SetEditorFont(const QFont& font)
{
    m_font = font;
    applyStyles();
}

void TEditorExMain::SetTextColor(const QColor& color)
{
    m_textColor = color;
    applyStyles();
}

void TEditorExMain::SetPaperColor(const QColor& color)
{
    m_paperColor = color;
    applyStyles();
}

// The styles are taken again as the text is shown, from the start of the text to what is on
// screen, not for the whole page at once: restyling a page of 200 MB at every settings change took
// tens of seconds.
void TEditorExMain::restyle()
{
    SendScintilla(SCI_STARTSTYLING, 0L, 0L);
    viewport()->update();
}

void TEditorExMain::applyStyles()
{
    auto apply = [this](int style, const TokenColor& token) {
        QFont font = m_font;
        if (token.style & 1)
            font.setBold(true);
        if (token.style & 2)
            font.setItalic(true);
        if (token.style & 4)
            font.setUnderline(true);
        if (token.style & 8)
            font.setStrikeOut(true);
        m_lexer->setFont(font, style);
        m_lexer->setColor(token.text.isValid() ? token.text : m_textColor, style);
        m_lexer->setPaper(token.back.isValid() ? token.back : m_paperColor, style);
    };
    m_lexer->setDefaultFont(m_font);
    m_lexer->setDefaultColor(m_textColor);
    m_lexer->setDefaultPaper(m_paperColor);
    apply(MemoLexer::Default, TokenColor{});
    apply(MemoLexer::Comment, m_tokens[static_cast<int>(Token::Comment)]);
    apply(MemoLexer::Str, m_tokens[static_cast<int>(Token::Str)]);
    apply(MemoLexer::Reserve, m_tokens[static_cast<int>(Token::Reserve)]);
    apply(MemoLexer::Eol, TokenColor{m_marks[static_cast<int>(Mark::Ret)].color, {}, 0});
    setCaretForegroundColor(m_textColor);

    const std::pair<int, Token> links[] = {{kUrlIndicator, Token::Url}, {kMailIndicator, Token::Mail}};
    for (auto [indicator, token] : links) {
        QColor color = m_tokens[static_cast<int>(token)].text;
        if (!color.isValid())
            color = QColor(0, 0, 255);
        setIndicatorForegroundColor(color, indicator);
        setIndicatorHoverForegroundColor(color, indicator);
    }
    restyle();
    // The line numbers in the plain font, whatever the tokens' styles: left to itself the
    // component drew them in the font of a bold token once one was styled so.
    QFont numbers = m_font;
    numbers.setBold(false);
    numbers.setItalic(false);
    numbers.setUnderline(false);
    numbers.setStrikeOut(false);
    setMarginsFont(numbers);
    // The font may have changed the digit width.
    m_numberDigits = -1;
    updateLineNumberMargin();
    applyBarColors();
}

}  // namespace kavio::qt
