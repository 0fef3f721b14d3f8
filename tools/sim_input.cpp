/*
 * Turns a text file of timed input events into a vector ordered by update. ReadEvents opens the
 * file and hands the descriptor to ReadLines, which cuts the bytes into lines and calls back for
 * each; the callback has ParseLine check the line and build the event. ParseLine reports a problem
 * without its place, and the callback adds file name and line number. The first problem stops the
 * reading, and the caller then gets an empty vector rather than the events before it.
 */
#include "tools/sim_input.h"

#include "engine/eng_engine.h"
#include "engine/eng_key_names.h"
#include "engine/eng_keys.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool IsKnownEvent(const std::string &name)
{
    // A name listed here without a branch of its own in ParseLine is an event that takes no
    // arguments.
    static const char *const kNames[] = {"left-down", "left-up",    "right-down",   "right-up", "restart",
                                         "escape",    "ball",       "key-down",     "key-up",   "mouse-down",
                                         "mouse-up",  "focus-lost", "focus-gained", "text"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// The virtual key of a key name (in any case), 0 for an unknown name.
int32_t KeyByName(std::string name)
{
    // Only ASCII letters are lowered, so the bytes of other characters stay intact. The
    // comparisons below rely on lower case.
    for (char &c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    static const std::pair<const char *, int32_t> kNamed[] = {
        {"left", VK_LEFT},     {"right", VK_RIGHT},    {"up", VK_UP},        {"down", VK_DOWN},
        {"escape", VK_ESCAPE}, {"return", VK_RETURN},  {"enter", VK_RETURN}, {"space", 0x20},
        {"alt", VK_MENU},      {"ctrl", 0x11},         {"shift", 0x10},      {"tab", 0x09},
        {"backspace", 0x08},   {"print", VK_SNAPSHOT},
    };
    for (const auto &[keyName, key] : kNamed)
        if (name == keyName)
            return key;
    // Virtual keys of letters are their upper-case ASCII codes, and those of digits the digits'
    // own codes.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return 'A' + (name[0] - 'a');
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return name[0];
    // F1 to F12 are consecutive, so "f5" gives 0x70 + 4 = 0x74. "f0", "f13" or "f1x" fail the test
    // and go on to KeyFromName. A lone "f" has already been taken as the letter.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f')
    {
        int number = 0;
        const auto result = std::from_chars(name.data() + 1, name.data() + name.size(), number);
        if (result.ec == std::errc() && result.ptr == name.data() + name.size() && number >= 1 &&
            number <= 12)
            return 0x70 + number - 1;
    }
    return KeyFromName(name);
}

// The number must use up the whole word: "12x" parses as 12 but leaves the x, so it is refused. A
// value out of range for T fails through ec.
template <typename T> bool ParseWhole(const std::string &text, T &value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Parses one line; "" when it is good or blank (then hasEvent says which), else the problem.
std::string ParseLine(std::string line, TSimEvent &event, bool &hasEvent)
{
    hasEvent = false;
    // Without a '#' find gives npos and the whole line is kept. The cut comes before any parsing,
    // so a '#' cannot be an argument either.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string updateText, name;
    if (!(words >> updateText))
        return "";
    // Args and Key start at zero, which is what events without arguments keep.
    event = TSimEvent{};
    if (!ParseWhole(updateText, event.Update))
        return "invalid update number " + QuoteWord(updateText);
    if (event.Update < 1)
        return "update numbers start at 1";
    if (!(words >> name))
        return "missing event";
    if (!IsKnownEvent(name))
        return "unknown event " + QuoteWord(name);
    event.Name = name;
    if (name == "key-down" || name == "key-up")
    {
        // The rest of the line: the settings' key names may hold spaces ("Left Shift").
        std::string keyName;
        // Takes everything after the name, so there are no extra words to check and this branch
        // returns by itself. The trimming also removes the '\r' of files with Windows line ends,
        // which would otherwise become part of the key name.
        std::getline(words >> std::ws, keyName);
        while (!keyName.empty() &&
               (keyName.back() == ' ' || keyName.back() == '\t' || keyName.back() == '\r'))
            keyName.pop_back();
        if (keyName.empty())
            return "event " + QuoteWord(name) + " needs a key name";
        event.Key = KeyByName(keyName);
        if (event.Key == 0)
            return "unknown key " + QuoteWord(keyName);
        hasEvent = true;
        return "";
    }
    else if (name == "text")
    {
        std::string character;
        int length = 0;
        // For text, Key holds a code point instead of a virtual key. Its length in bytes must
        // equal the word's, so "ab" is refused while one character of several bytes passes.
        if (!(words >> character) || (event.Key = FirstCodePoint(character.c_str(), &length)) == 0 ||
            static_cast<std::size_t>(length) != character.size())
            return "event 'text' needs one character";
    }
    else if (name == "mouse-down" || name == "mouse-up")
    {
        // A missing button leaves this empty and ends in the same message as a wrong one.
        std::string button;
        words >> button;
        const bool down = name == "mouse-down";
        if (button == "left")
            event.Key = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (button == "right")
            event.Key = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else
            return "event " + QuoteWord(name) + " needs left or right";
    }
    const int argCount = name == "ball" ? 4 : 0;
    for (int a = 0; a < argCount; ++a)
    {
        std::string text;
        if (!(words >> text))
            return "event 'ball' needs 4 numbers";
        // from_chars takes "nan" and "inf": a ball placed there fills the world with NaN.
        if (!ParseWhole(text, event.Args[a]) || !std::isfinite(event.Args[a]))
            return "invalid number " + QuoteWord(text) + " (a finite decimal number is needed)";
    }
    // Catches surplus arguments of every event except the key ones, which have returned above.
    std::string extra;
    if (words >> extra)
        return "unexpected " + QuoteWord(extra);
    hasEvent = true;
    return "";
}

// Reads fd line by line into onLine; false with error set on a read error, a line that is too long, or the
// first line onLine refuses.
template <typename TOnLine>
bool ReadLines(int fd, const std::string &fileName, std::string &error, TOnLine onLine)
{
    // Outlives a single read: when a block ends with "5 left-" and the next starts with "down\n",
    // the two join here before onLine sees them.
    std::string line;
    int lineNumber = 1;
    char buffer[16384];
    std::size_t total = 0;
    bool ended = false;
    while (!ended)
    {
        // One byte past the bound is enough to know the input is too long.
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, kMaxInputBytes + 1 - total));
        // A signal came before any data; nothing was lost, so the read is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = "cannot read input file " + QuoteWord(fileName) + ": " + std::strerror(errno);
            return false;
        }
        // The loop body still runs once after the end, to deliver a last line that has no newline.
        ended = n == 0;
        total += static_cast<std::size_t>(n);
        const char *at = buffer;
        const char *end = buffer + n;
        while (at < end || (ended && !line.empty()))
        {
            const char *newline =
                static_cast<const char *>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            const char *stop = newline != nullptr ? newline : end;
            line.append(at, stop);
            at = stop;
            // Tested before looking for the line's end, so an unfinished line is bounded too: it
            // holds at most kMaxInputLine bytes plus one buffer.
            if (line.size() > kMaxInputLine)
            {
                error = "line longer than " + std::to_string(kMaxInputLine) + " bytes at " +
                        EscapeText(fileName) + ":" + std::to_string(lineNumber);
                return false;
            }
            // The line goes on in the next block; it is kept, and its number stays the same.
            if (newline == nullptr && !ended)
                break;
            if (newline != nullptr)
                ++at;
            if (!onLine(line, lineNumber, error))
                return false;
            line.clear();
            ++lineNumber;
        }
        // Because of this check total is at most kMaxInputBytes when the loop starts again, so at
        // least one byte is requested. A request for zero bytes would return 0 and look like the
        // end of the input.
        if (total > kMaxInputBytes)
        {
            error = "input longer than " + std::to_string(kMaxInputBytes) + " bytes at " +
                    EscapeText(fileName) + ":" + std::to_string(lineNumber);
            return false;
        }
    }
    return true;
}
} // namespace

bool ReadEvents(const std::string &fileName, std::vector<TSimEvent> &events, std::string &error)
{
    events.clear();
    // Pipes and devices are read as they come (--input /dev/stdin); only a folder is refused.
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = "cannot read input file " + QuoteWord(fileName) + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    const bool statted = fstat(fd, &st) == 0;
    if (!statted || S_ISDIR(st.st_mode))
    {
        // The message is built before close, which may change errno.
        error = "cannot read input file " + QuoteWord(fileName) + ": " +
                (statted ? "a folder, not a file" : std::strerror(errno));
        close(fd);
        return false;
    }
    const bool read =
        ReadLines(fd, fileName, error, [&](const std::string &line, int lineNumber, std::string &e) {
            TSimEvent event{};
            bool hasEvent = false;
            const std::string problem = ParseLine(line, event, hasEvent);
            if (!problem.empty())
            {
                e = problem + " at " + EscapeText(fileName) + ":" + std::to_string(lineNumber);
                return false;
            }
            if (hasEvent)
                events.push_back(event);
            return true;
        });
    close(fd);
    if (!read)
    {
        // Good lines before the bad one have already been added.
        events.clear();
        return false;
    }
    // Lines may come in any order: updates 7, 3, 7 become 3, 7, 7, with both 7s in file order, so
    // a press and release in one update are not swapped.
    std::stable_sort(events.begin(), events.end(),
                     [](const TSimEvent &a, const TSimEvent &b) { return a.Update < b.Update; });
    return true;
}
