#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TIniFile;

// The ten best games of each table, kept in scores.ini beside system.ini: one section per table name, one
// line per game, best first ("1=ABC 4500 2026-12-16": initials, score, date).
struct THighScore
{
    std::string Initials; // three of IsInitialsChar, or "???" when none were given
    int32_t Score = 0;
    std::string Date; // yyyy-mm-dd
};

constexpr std::size_t kHighScoreCount = 10;

// Off by default so that tools and tests play as they always have; the game turns it on, the simulator with
// --high-scores.
extern bool HighScoresEnabled;
// The scores file, relative to the settings folder (SettingsDir).
extern std::string ScoresSettingsFile;
// The current table's list as last read or written, best first.
extern std::vector<THighScore> HighScores;

// The characters initials may hold: A-Z, 0-9 and the marks . - !
bool IsInitialsChar(char c);
// "ABC 4500 2026-12-16"
std::string FormatHighScore(const THighScore &entry);
// False for anything but three initials (or "???"), a score of 0 to 2147483647 in plain digits and a real
// date as yyyy-mm-dd, separated by blanks.
bool ParseHighScore(const std::string &text, THighScore &entry);
// The valid entries of the table's section, best first (equal scores in file order), at most ten; the
// number of entries dropped as invalid is logged.
std::vector<THighScore> ReadHighScores(const TIniFile &file, const std::string &table);
// Inserts entry below the entries of the same score and keeps the ten best; false when it did not make them.
bool InsertHighScore(std::vector<THighScore> &list, const THighScore &entry);
// True when a game of that score (above 0) enters the list.
bool EntersHighScores(const std::vector<THighScore> &list, int32_t score);
// Today's local date as yyyy-mm-dd.
std::string TodayIsoDate();

// Reads the current table's list from SettingsDir + ScoresSettingsFile into HighScores.
void LoadHighScores();
// Adds the entry to the current table's list on disk, merged with the file as it is when written (under its
// lock; queued while another game holds it), and to HighScores. A failed write is reported as "Unable to
// write to <full path>" on stderr and in the log; play goes on.
void SaveHighScore(const THighScore &entry);
