#pragma once

// What the memo pad's source files share: small text helpers, the token lexer and the ruler.
// Only the memo pad's own files include this.

#include "controls/memo_pad/memo_pad.h"

#include <Qsci/qscilexercustom.h>

#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

namespace kavio::qt::memo {

inline constexpr int kImageBarMargin = 0;
inline constexpr int kNumberMargin = 1;
inline constexpr int kImageBarWidth = 12;
inline constexpr int kRulerHeight = 16;
inline constexpr int kRulerFontPixels = 9;
inline constexpr int kMinNumberDigits = 3;
inline constexpr char kFullWidthSpace[] = "\xE3\x80\x80";  // U+3000 in UTF-8

// Bytes of the UTF-8 character that begins with `lead` (1 for a stray continuation byte).
int Utf8CharLength(unsigned char lead);
// Code-page bytes of one UTF-8 character of the document, without a conversion: the document
// holds only characters that the code page round-trips, and of those ASCII, the half-width
// katakana and the placeholders of undefined bytes take one byte, every other two. Anything
// else (a character still to be replaced by "?") counts as it will be stored.
int CpCharLength(std::string_view utf8Char);
std::string LfToCrLf(std::string_view text);
bool IsWordByte(char c);

}  // namespace kavio::qt::memo

namespace kavio::qt {

// Token colouring: comments from the comment-start text to the line end, strings between two
// quotation characters on one line, reserved words as whole words. Restyles from line starts.
class MemoLexer : public QsciLexerCustom {
public:
    // Line ends have a style of their own: Scintilla draws the visible line-end mark in it.
    enum Style { Default = 0, Comment = 1, Str = 2, Reserve = 3, Eol = 4 };

    explicit MemoLexer(QObject* parent) : QsciLexerCustom(parent) {}

    const char* language() const override { return "Memo"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    std::string commenter;
    std::string quotation;
    std::vector<std::string> words;

private:
    void styleLine(std::string_view s);
    size_t reservedWordAt(std::string_view s, size_t i) const;
    void emitRun(int style, int length);
    void flushRun();

    int m_runStyle = Default;
    int m_runLength = 0;
};

// The ruler strip above the viewport; the editor paints it.
class MemoRuler : public QWidget {
public:
    explicit MemoRuler(TEditorExMain* editor) : QWidget(editor), m_editor(editor)
    {
        setObjectName(QStringLiteral("ruler"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { m_editor->paintRuler(*this); }

private:
    TEditorExMain* m_editor;
};

}  // namespace kavio::qt
