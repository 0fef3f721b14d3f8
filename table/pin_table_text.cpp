#include "table/pin_table_text.h"

#include <cstdio>

namespace
{
// One UTF-8 sequence at text[i]: its code point and length, or length 0 for a byte that starts none (left
// to the parser, which reports it).
struct TCodePoint
{
    char32_t Value;
    size_t Length;
};

// The lead byte gives the length and the top bits, and each following byte adds six more: E2 82 AC
// goes from 0x2 to 0x82 to 0x20AC.
TCodePoint Decode(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    char32_t value;
    if (lead < 0x80)
        return {lead, 1};
    // C0 and C1 are left out because they could only spell values below 0x80, and leads above F4
    // because they would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, value = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, value = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, value = lead & 0x07;
    else
        return {0, 0};
    if (i + length > text.size())
        return {0, 0};
    for (size_t k = 1; k < length; ++k)
    {
        if ((byte(i + k) & 0xC0) != 0x80)
            return {0, 0};
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses a value written in more bytes than it needs: E0 81 81 would decode to 0x41, which is
    // below 0x800. Surrogates are refused too.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {0, 0};
    return {value, length};
}

void Encode(char32_t c, std::string &out)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        // Shielded letters take this branch: U+0410 moved to U+F0410 becomes F3 B0 90 90, so two
        // bytes grow to four.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Copies text with every code point for which pick is true replaced by map of it.
template <class TPick, class TMap> std::string Translate(std::string_view text, TPick pick, TMap map)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const TCodePoint c = Decode(text, i);
        if (c.Length == 0)
        {
            // Only one byte is passed over, so a valid sequence right after a broken one is still
            // decoded.
            out += text[i++];
            continue;
        }
        if (pick(c.Value))
            Encode(map(c.Value), out);
        else
            out.append(text.substr(i, c.Length));
        i += c.Length;
    }
    return out;
}

bool Shielded(char32_t c)
{
    // Tests whether the letter the offset came from would have been moved. U+F0041 is therefore
    // left alone, since U+0041 needs no shield.
    return c >= kShieldOffset && NeedsShield(c - kShieldOffset);
}
} // namespace

// Control bytes of a user's text (a key, a file name, a parser's quote of the file) shown as escapes, so that
// every error stays on one line and nothing reaches the terminal raw.
std::string EscapeControls(std::string_view text)
{
    std::string out;
    for (const char c : text)
    {
        // Unsigned, because where char is signed the bytes of UTF-8 letters would be negative and
        // pass for control bytes below 0x20.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (byte < 0x20 || byte == 0x7f)
        {
            // Room for the backslash, the x, two hex digits and the terminating zero.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
        else
            out += c;
    }
    return out;
}

namespace
{
// The length in bytes of the first `count` characters of text (UTF-8 continuation bytes start none).
size_t CharactersLength(std::string_view text, size_t count)
{
    // Stops on the first byte of the character after the last one wanted, so a cut never splits a
    // sequence. For an "a" and a two-byte letter followed by more text, a count of 2 gives 3
    // bytes. Shorter text gives its whole size.
    size_t i = 0;
    for (size_t seen = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count)
            break;
    return i;
}

// The dots come on top of count and appear only when something was cut off.
void AppendCut(std::string &out, std::string_view piece, size_t count)
{
    const size_t length = CharactersLength(piece, count);
    out.append(piece.substr(0, length));
    if (length < piece.size())
        out += "...";
}
} // namespace

std::string BoundMessage(std::string_view message, char quote)
{
    std::string out;
    for (size_t i = 0; i < message.size();)
    {
        const char c = message[i];
        out += c;
        ++i;
        if (c != quote)
            continue;
        const size_t close = message.find(c, i);
        // A quote that is never closed takes the rest of the message as its piece, so that is cut
        // as well.
        const std::string_view piece = message.substr(i, close == std::string_view::npos ? close : close - i);
        AppendCut(out, piece, kMaxQuotedCharacters);
        // Moves on by the whole piece, not by the part that was kept.
        i += piece.size();
        if (close != std::string_view::npos)
        {
            // The closing quote is consumed here; left to the loop, it would open a new piece.
            out += c;
            ++i;
        }
    }
    std::string bounded;
    AppendCut(bounded, out, kMaxMessageCharacters);
    // Escaping comes last, so the cut cannot fall inside an escape. The result can therefore be
    // longer than the limit by what the escapes add.
    return EscapeControls(bounded);
}

// Follows just enough of TOML's quoting to know whether a byte stands in a string, in a comment or
// outside both, and returns at the first non-ASCII byte outside.
TTableError NonAsciiPlace(std::string_view text)
{
    enum class TState
    {
        Normal,
        Comment,
        Basic,
        Literal,
        MultiBasic,
        MultiLiteral
    } state = TState::Normal;
    int line = 1;
    int column = 1;
    size_t i = 0;
    // A delimiter at i moves to the state given; its characters are passed over.
    const auto delimiter = [&](std::string_view what, TState next) {
        if (text.substr(i, what.size()) != what)
            return false;
        state = next;
        // One short of the full length, since the loop's own step passes the last character.
        i += what.size() - 1;
        column += static_cast<int>(what.size()) - 1;
        return true;
    };
    // A backslash escape at i (not a line-ending backslash) passes over the escaped character.
    const auto escape = [&] {
        // A backslash before a line end is not skipped as a pair, so the main loop still sees the
        // newline and counts the line.
        if (text[i] != '\\' || i + 1 >= text.size() || text[i + 1] == '\n')
            return false;
        ++i;
        ++column;
        return true;
    };
    for (; i < text.size(); ++i, ++column)
    {
        const char c = text[i];
        const bool ascii = static_cast<unsigned char>(c) < 0x80;
        // Columns count characters, as the parser's do: the continuation bytes of UTF-8 add none.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80)
            --column;
        if (c == '\n')
        {
            ++line;
            // The loop's step makes this 1 for the first character of the next line.
            column = 0;
        }
        switch (state)
        {
        case TState::Normal:
            if (!ascii)
                return {line, column, "a character that is not ASCII outside a string or a comment"};
            // Three quotes are tried before one; read singly, they would close an empty string and
            // open another.
            if (c == '#')
                state = TState::Comment;
            else if (delimiter("\"\"\"", TState::MultiBasic) || delimiter("'''", TState::MultiLiteral))
                break;
            else if (c == '"')
                state = TState::Basic;
            else if (c == '\'')
                state = TState::Literal;
            break;
        case TState::Comment:
            if (c == '\n')
                state = TState::Normal;
            break;
        case TState::Basic:
            if (escape())
                break;
            // A line end closes the string too, so a missing quote does not hide the rest of the
            // file from the check.
            if (c == '"' || c == '\n')
                state = TState::Normal;
            break;
        case TState::Literal:
            if (c == '\'' || c == '\n')
                state = TState::Normal;
            break;
        case TState::MultiBasic:
            if (!delimiter("\"\"\"", TState::Normal))
                escape();
            break;
        case TState::MultiLiteral:
            delimiter("'''", TState::Normal);
            break;
        }
    }
    return {0, 0, ""};
}

bool NeedsShield(char32_t c)
{
    return (c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) ||
           (c >= 0xFB26 && c <= 0xFEFE);
}

std::string ShieldLetters(std::string_view text)
{
    return Translate(text, NeedsShield, [](char32_t c) { return c + kShieldOffset; });
}

std::string UnshieldLetters(std::string_view text)
{
    return Translate(text, Shielded, [](char32_t c) { return c - kShieldOffset; });
}

TTableError ShieldedPlace(std::string_view text)
{
    int line = 1, column = 1;
    // A column is one code point, or one byte where nothing decodes.
    for (size_t i = 0; i < text.size(); ++column)
    {
        const TCodePoint c = Decode(text, i);
        // The range in the message is the offset added to the ends of the shielded letters: 0xA1
        // gives U+F00A1 and 0xFEFE gives U+FFEFE. Characters in its gaps pass.
        if (c.Length != 0 && Shielded(c.Value))
            return {line, column,
                    "a private-use character from U+F00A1 to U+FFEFE, which a table file may not hold"};
        if (text[i] == '\n')
            ++line, column = 0;
        i += c.Length == 0 ? 1 : c.Length;
    }
    return {0, 0, ""};
}
