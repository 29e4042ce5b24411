/*
 * Carries editor settings between their stored form and a memo pad, and converts fonts and colours
 * between Qt and their stored records. ApplyEditorSettings pushes each part of a TEditorSettings
 * onto a TEditorExMain, turning stored colours into QColor with ToQColor and stored strings into
 * QString with FromCp. FontSpecOf and StoredColor go from Qt values to stored ones, and
 * FontFromSpec goes back. The static_asserts keep the pad's mark and token numbering in step with
 * the stored arrays, which the loops index by the same number.
 */
#include "controls/editor_settings.h"

#include "controls/gradient.h"
#include "controls/memo_pad/memo_pad.h"
#include "qt/text_codec.h"

#include <cmath>

namespace kavio::qt {

namespace {

constexpr uint8_t kShiftJisCharset = 128;

// The pad's marks and tokens are numbered as the stored ones.
static_assert(int(TEditorExMain::Mark::Count) == int(kEditorMarkCount));
static_assert(int(TEditorExMain::Token::Count) == int(kEditorTokenCount));

int StyleBitsOf(const QFont& font)
{
    // Packs the font's styles into bits, for example bold with italic gives 3. The search-hit
    // colour uses these bits so hits draw in the font's style.
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
           (font.strikeOut() ? 8 : 0);
}

TokenColor ToTokenColor(const TEditorTokenColor& color)
{
    return TokenColor{ToQColor(color.Text), ToQColor(color.Back), color.Style};
}

}  // namespace

void ApplyEditorSettings(const TEditorSettings& s, TEditorExMain& pad)
{
    pad.SetAutoIndentOn(s.AutoIndent);
    pad.SetFreeCaret(s.FreeCaret);
    pad.LockScroll = s.LockScroll;
    pad.SelMove = s.SelMove;
    pad.SetSoftTab(s.SoftTab);
    pad.SetTabSpaceCount(s.TabSpaceCount);
    pad.SetCharacterSpan(s.CharacterSpan);
    pad.SetLineSpan(s.LineSpan);
    pad.SetShowLineNumber(s.ShowLineNumber);
    pad.SetShowRuler(s.ShowRuler);

    // Each stored mark is applied to the pad's mark of the same index; the static_assert above
    // keeps the counts equal.
    for (size_t i = 0; i < kEditorMarkCount; ++i)
        pad.SetMark(TEditorExMain::Mark(i), MarkSetting{s.Marks[i].Visible, ToQColor(s.Marks[i].Color)});

    // Built on the pad's current font, so an empty face or a size below 1 keeps what the pad has.
    const QFont font = FontFromSpec(s.Font, pad.EditorFont());
    pad.SetEditorFont(font);
    const QColor text = ToQColor(s.Font.Color);
    // An invalid stored colour leaves the pad's text colour as it was.
    if (text.isValid())
        pad.SetTextColor(text);
    pad.SetHitColor(TokenColor{ToQColor(s.HitText), ToQColor(s.HitBack), StyleBitsOf(font)});
    const QString commenter = FromCp(s.Commenter);
    if (pad.Commenter() != commenter)
        pad.SetCommenter(commenter);
    const QString quotation = FromCp(s.Quotation);
    if (pad.Quotation() != quotation)
        pad.SetQuotation(quotation);
    for (size_t i = 0; i < kEditorTokenCount; ++i)
        pad.SetTokenColor(TEditorExMain::Token(i), ToTokenColor(s.Tokens[i]));

    pad.SetWordWrapEnabled(s.WordWrap);
    pad.ViewFormat = s.ViewFormat;
    pad.FollowStr = FromCp(s.FollowStr);
    pad.LeadStr = FromCp(s.LeadStr);
    pad.PunctuationStr = FromCp(s.PunctionStr);
    pad.SetEnglishWordWrap(s.EnglishWordWrap);
    pad.SetWrapByte(s.WrapByte);

    QStringList words;
    words.reserve(static_cast<qsizetype>(s.ReserveWords.size()));
    for (const std::string& word : s.ReserveWords)
        words << FromCp(word);
    // The reserved-word list is handed to the pad only when it differs from the pad's current
    // list.
    if (pad.ReserveWordList() != words)
        pad.SetReserveWordList(words);
}

TFontSpec FontSpecOf(const QFont& font, const QColor& color)
{
    TFontSpec spec;
    // The character set is always this one, whatever the font's own script.
    spec.Charset = kShiftJisCharset;
    spec.Color = StoredColor(color);
    spec.Name = ToCp(font.family());
    // Point-sized fonts give their size directly, and fractional point sizes are rounded.
    // Pixel-sized fonts are converted at 96 pixels per inch and 72 points per inch, so 16 px
    // becomes 12 pt.
    if (font.pointSize() > 0)
        spec.Size = font.pointSize();
    else if (font.pointSizeF() > 0)
        spec.Size = static_cast<int>(std::lround(font.pointSizeF()));
    else
        spec.Size = static_cast<int>(std::lround(font.pixelSize() * 72.0 / 96.0));
    spec.Style.Bold = font.bold();
    spec.Style.Italic = font.italic();
    spec.Style.Underline = font.underline();
    spec.Style.StrikeOut = font.strikeOut();
    return spec;
}

QFont FontFromSpec(const TFontSpec& spec, const QFont& base)
{
    QFont font = base;
    // Only the face and size fall back to the base. The four styles always replace the base's.
    if (!spec.Name.empty())
        font.setFamily(FromCp(spec.Name));
    if (spec.Size > 0)
        font.setPointSize(spec.Size);
    font.setBold(spec.Style.Bold);
    font.setItalic(spec.Style.Italic);
    font.setUnderline(spec.Style.Underline);
    font.setStrikeOut(spec.Style.StrikeOut);
    return font;
}

TColor StoredColor(const QColor& color)
{
    if (!color.isValid())
        return clNone;
    // Red goes in the low byte, then green, then blue. For example, (1, 2, 3) is stored as
    // 0x030201.
    return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}

}  // namespace kavio::qt
