#include "tools/sim_quote.h"

namespace
{
// The length of the valid UTF-8 sequence starting at text[at], or 0 when it is not one (a stray
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF or a sequence cut short).
std::size_t Utf8Length(const std::string &text, std::size_t at)
{
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : low;
        high = lead == 0xed ? 0x9f : high;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : low;
        high = lead == 0xf4 ? 0x8f : high;
    }
    else
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

void AppendHex(std::string &out, unsigned char byte)
{
    static const char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xf];
}
} // namespace

std::string EscapeText(const std::string &text, std::size_t maxCharacters)
{
    std::string out;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters)
    {
        if (characters == maxCharacters)
        {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = Utf8Length(text, at);
        if (length == 1 && byte >= 0x20 && byte != 0x7f && byte != '\\')
            out += static_cast<char>(byte);
        else if (byte == '\\')
            out += "\\\\";
        else if (byte == '\n')
            out += "\\n";
        else if (byte == '\t')
            out += "\\t";
        else if (byte == '\r')
            out += "\\r";
        // U+0080 to U+009F are control characters too: a terminal takes U+009B as the start of a sequence.
        else if (length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0)
        {
            AppendHex(out, byte);
            AppendHex(out, static_cast<unsigned char>(text[at + 1]));
        }
        else if (length > 1)
            out.append(text, at, length);
        else
            AppendHex(out, byte);
        at += length == 0 ? 1 : length;
    }
    return out;
}

std::string QuoteWord(const std::string &text)
{
    std::string quoted = "'";
    quoted += EscapeText(text, kMaxQuotedWord);
    quoted += '\'';
    return quoted;
}
