/*
 * Keeps the best games of each table, in memory for the table in play and in one section per table
 * of the scores file. Loading drops malformed lines, then sorts and trims the rest. Saving puts
 * the entry into the list in memory and separately merges it into the file as it is at that
 * moment, so entries written by another game since the load survive. The section name comes from
 * the table in play, so the table must be set before loading, and the list loaded again when it
 * changes.
 */
#include "frame/pin_high_scores.h"

#include "engine/eng_log.h"
#include "frame/ini_file.h"
#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "table/pin_table_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <sys/stat.h>

bool HighScoresEnabled = false;
// A default for programs that set no paths; the game replaces it at start-up.
std::string ScoresSettingsFile = "data/scores.ini";
// Best first, at most kHighScoreCount entries, for the table in play at the last LoadHighScores.
std::vector<THighScore> HighScores;

namespace
{
bool IsLeapYear(int year)
{
    // 2000 is a leap year by the last test, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A number of exactly digits digits, nothing else.
bool ParseDigits(const std::string &text, std::size_t begin, std::size_t digits, int &value)
{
    // Checked first, so the loop stays inside the text.
    if (begin + digits > text.size())
        return false;
    for (std::size_t i = begin; i < begin + digits; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    std::from_chars(text.data() + begin, text.data() + begin + digits, value);
    return true;
}

bool IsIsoDate(const std::string &text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    // The length test comes first because the characters at 4 and 7 are read right after it.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !ParseDigits(text, 0, 4, year) ||
        !ParseDigits(text, 5, 2, month) || !ParseDigits(text, 8, 2, day))
        return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    // The month was checked above, so the index is within the table. For 2023-02-29 the limit is
    // 28 + 0 and the date is refused; in 2024 it is 28 + 1.
    return day <= kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool IsInitials(const std::string &text)
{
    return text == "???" || (text.size() == 3 && std::all_of(text.begin(), text.end(), IsInitialsChar));
}

bool ParseScore(const std::string &text, int32_t &score)
{
    // Ten digits are enough for the largest int32_t, 2147483647. A larger number of ten digits,
    // such as 3000000000, gets past this test and fails in from_chars as out of range.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), score);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The merge of one entry into the table's section of the file as it is now: the ten best are written back
// in one atomic write.
bool MergeHighScore(TIniFile &file, const std::string &table, const std::string &value)
{
    THighScore entry;
    // True means no write failed: there is nothing to store, so the caller reports no error.
    if (!ParseHighScore(value, entry))
        return true;
    // Read from the file, not taken from HighScores, which may be older than what another game has
    // saved.
    std::vector<THighScore> list = ReadHighScores(file, table);
    if (!InsertHighScore(list, entry))
    {
        LogLine("high scores: " + value + " is no longer among the ten best of [" + table + "] in " +
                file.FileName());
        return true;
    }
    std::vector<std::pair<std::string, std::string>> values;
    // The keys are the ranks, counted from 1.
    for (std::size_t i = 0; i < list.size(); ++i)
        values.emplace_back(std::to_string(i + 1), FormatHighScore(list[i]));
    return file.WriteSection(table, values);
}
} // namespace

bool IsInitialsChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '!';
}

std::string FormatHighScore(const THighScore &entry)
{
    return entry.Initials + " " + std::to_string(entry.Score) + " " + entry.Date;
}

bool ParseHighScore(const std::string &text, THighScore &entry)
{
    std::istringstream words(text);
    THighScore parsed;
    std::string score, extra;
    // Exactly three words: a fourth one refuses the line. The caller's entry is changed only once
    // all three have passed their checks.
    if (!(words >> parsed.Initials >> score >> parsed.Date) || (words >> extra))
        return false;
    if (!IsInitials(parsed.Initials) || !ParseScore(score, parsed.Score) || !IsIsoDate(parsed.Date))
        return false;
    entry = parsed;
    return true;
}

std::vector<THighScore> ReadHighScores(const TIniFile &file, const std::string &table)
{
    std::vector<THighScore> list;
    std::size_t dropped = 0;
    // The key is ignored; the rank follows from the score alone, so lines edited out of order
    // still load.
    for (const auto &[key, value] : file.SectionValues(table))
    {
        THighScore entry;
        if (ParseHighScore(value, entry))
            list.push_back(entry);
        else
            ++dropped;
    }
    if (dropped > 0)
        LogLine("high scores: " + std::to_string(dropped) + " line(s) of [" + table + "] in " +
                file.FileName() + " are not \"initials score yyyy-mm-dd\"; dropped");
    // Sorted before the cut, or a high score late in the file could be lost. Equal scores keep the
    // file's order.
    std::stable_sort(list.begin(), list.end(),
                     [](const THighScore &a, const THighScore &b) { return a.Score > b.Score; });
    if (list.size() > kHighScoreCount)
        list.resize(kHighScoreCount);
    return list;
}

bool InsertHighScore(std::vector<THighScore> &list, const THighScore &entry)
{
    // The first strictly lower score gives the place, so a new entry goes below older equal ones:
    // 300 into 500, 300, 100 lands just before the 100.
    const auto place = std::find_if(list.begin(), list.end(),
                                    [&](const THighScore &other) { return other.Score < entry.Score; });
    // In a full list with nothing lower, the place is the end and the entry is refused; a shorter
    // list takes it there.
    if (static_cast<std::size_t>(place - list.begin()) >= kHighScoreCount)
        return false;
    list.insert(place, entry);
    if (list.size() > kHighScoreCount)
        list.resize(kHighScoreCount);
    return true;
}

bool EntersHighScores(const std::vector<THighScore> &list, int32_t score)
{
    // Agrees with InsertHighScore: equalling the last score of a full list is not enough. back()
    // is reached only when the list is full, so an empty list is no problem.
    return score > 0 && (list.size() < kHighScoreCount || score > list.back().Score);
}

std::string TodayIsoDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm counts years from 1900 and months from 0. The zero padding gives the fixed width that
    // IsIsoDate demands.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

void LoadHighScores()
{
    const std::string path = SettingsPath(ScoresSettingsFile);
    // Followed as the settings files are, but said: a link there was put by someone.
    struct stat st;
    // lstat looks at the link itself, where stat would report the file it points to.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        LogLine("high scores: " + path + " is a symbolic link; it is read and written through it");
    const TIniFile file(path);
    HighScores = ReadHighScores(file, ScoresTableName());
}

void SaveHighScore(const THighScore &entry)
{
    // Done before the write, so the entry stays in the list for this run even if the file cannot
    // be written.
    InsertHighScore(HighScores, entry);
    if (MergeSettingSection(ScoresSettingsFile, ScoresTableName(), FormatHighScore(entry), MergeHighScore))
        return;
    const std::string message = UnableToWriteMessage(SettingsPath(ScoresSettingsFile));
    LogLine(message);
    std::fprintf(stderr, "%s\n", message.c_str());
}
