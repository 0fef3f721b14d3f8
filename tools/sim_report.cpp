/*
 * Gathers the results of simulated games in TReportTotals and turns them into JSON. Totals filled
 * separately are merged with Add, or travel as text through Serialize and Parse; both ways add to
 * the counts already there, while LastState is kept from the highest game number. Sort then orders
 * the games and stuck events independently of how the parts arrived, and ReportFigures and the
 * JSON functions read the finished totals. Totals that are combined need heat grids made for the
 * same table, since cells are matched by their number.
 */
#include "tools/sim_report.h"

#include "table/pin_table_file.h"
#include "tools/sim_format.h"
#include "tools/sim_json.h"
#include "tools/sim_picture_size.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <sstream>

// The names go into the JSON as an element's kind, so renaming one changes the report's format. A
// value outside the listed kinds gives "none", which can happen because Parse accepts any kind
// from 0 to 255.
const char *KindName(uint8_t kind)
{
    switch (kind)
    {
    case KindCylinder:
        return "cylinder";
    case KindHole:
        return "hole";
    case KindTrigger:
        return "trigger";
    case KindHuinya:
        return "huinya";
    case KindFlipper:
        return "flipper";
    case KindSpeeder:
        return "speeder";
    case KindWall:
        return "wall";
    case KindKicker:
        return "kicker";
    default:
        return "none";
    }
}

// One cell per pixel of the table's drawing, from the same PictureLayout as the picture, so the
// two line up; the key strip is left out. The layout's limits keep the grid to 3988 by 4096 cells,
// about 16.3 million counters.
THeatGrid MakeHeatGrid(const TTableDesc &table)
{
    const TPictureLayout layout = PictureLayout(table.Left, table.Right, table.Bottom, table.Top);
    THeatGrid grid;
    grid.Scale = layout.Scale;
    grid.Left = layout.Left;
    grid.Top = layout.Top;
    grid.Width = layout.DrawingWidth;
    grid.Height = layout.DrawingHeight;
    grid.Counts.assign(static_cast<size_t>(grid.Width) * static_cast<size_t>(grid.Height), 0);
    return grid;
}

// Sums the counts and appends the lists, which are then in merge order until Sort is called.
void TReportTotals::Add(const TReportTotals &other)
{
    Games.insert(Games.end(), other.Games.begin(), other.Games.end());
    for (int i = 0; i < DrainCount; ++i)
        Drains[i] += other.Drains[i];
    StuckBalls += other.StuckBalls;
    for (const auto &[element, count] : other.LastTouched)
        LastTouched[element] += count;
    for (int i = 0; i < kMapObjectSlots; ++i)
    {
        ObjectHits[i] += other.ObjectHits[i];
        ObjectGames[i] += other.ObjectGames[i];
    }
    for (int i = 0; i < kMaxWalls; ++i)
    {
        WallHits[i] += other.WallHits[i];
        WallGames[i] += other.WallGames[i];
    }
    Stuck.insert(Stuck.end(), other.Stuck.begin(), other.Stuck.end());
    LowerUpdates += other.LowerUpdates;
    UpperUpdates += other.UpperUpdates;
    GateOpenings += other.GateOpenings;
    UpperVisits += other.UpperVisits;
    for (int i = 0; i < VisitEndCount; ++i)
        VisitEnds[i] += other.VisitEnds[i];
    if (Heat.Counts.size() == other.Heat.Counts.size())
        for (size_t i = 0; i < Heat.Counts.size(); ++i)
            Heat.Counts[i] += other.Heat.Counts[i];
    for (const auto &[cell, balls] : other.Exits)
        Exits[cell] += balls;
    // The state of the highest game number wins, not the one merged last: with game 12 held,
    // merging game 9 changes nothing. On a tie the held one stays.
    if (other.LastStateGame > LastStateGame)
    {
        LastState = other.LastState;
        LastStateGame = other.LastStateGame;
    }
}

void TReportTotals::Sort()
{
    std::sort(Games.begin(), Games.end(),
              [](const TReportGame &a, const TReportGame &b) { return a.Game < b.Game; });
    // Stable, so events of the same game and update keep the order in which they were added.
    std::stable_sort(Stuck.begin(), Stuck.end(), [](const TStuckEvent &a, const TStuckEvent &b) {
        return a.Game != b.Game ? a.Game < b.Game : a.Update < b.Update;
    });
}

// Writes tagged records for Parse, where the letter at the start chooses the branch, so the two
// must change together. Zero counters are left out, which keeps a mostly empty heat grid short,
// and the closing "e" shows that the text is whole.
std::string TReportTotals::Serialize() const
{
    std::string out;
    for (const TReportGame &g : Games)
        out += FormatText("g %" PRId64 " %" PRId32 " %" PRId64 " %" PRId64 " %d %d %" PRId64 "\n", g.Game,
                          g.Score, g.Updates, g.BallsLost, g.Truncated ? 1 : 0, g.UpperReached ? 1 : 0,
                          g.BallsAtCutOff);
    out += FormatText("d %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\n", Drains[0], Drains[1],
                      Drains[2], Drains[3], StuckBalls);
    for (const auto &[element, count] : LastTouched)
        out += FormatText("l %d %" PRId32 " %" PRId64 "\n", element.Kind, element.Index, count);
    for (int i = 0; i < kMapObjectSlots; ++i)
        if (ObjectHits[i] != 0 || ObjectGames[i] != 0)
            out += FormatText("o %d %" PRId64 " %" PRId64 "\n", i, ObjectHits[i], ObjectGames[i]);
    for (int i = 0; i < kMaxWalls; ++i)
        if (WallHits[i] != 0 || WallGames[i] != 0)
            out += FormatText("w %d %" PRId64 " %" PRId64 "\n", i, WallHits[i], WallGames[i]);
    for (const TStuckEvent &s : Stuck)
    {
        // %a writes the coordinates as hexadecimal floats, so Parse gets back exactly the same
        // values, which a rounded decimal might not give. The count tells Parse how many pairs of
        // kind and index follow.
        out += FormatText("s %" PRId64 " %" PRId64 " %a %a %zu", s.Game, s.Update, static_cast<double>(s.X),
                          static_cast<double>(s.Y), s.Touched.size());
        for (const TElement &e : s.Touched)
            out += FormatText(" %d %" PRId32, e.Kind, e.Index);
        out += '\n';
    }
    out += FormatText("p %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
                      " %" PRId64 "\n",
                      LowerUpdates, UpperUpdates, GateOpenings, UpperVisits, VisitEnds[0], VisitEnds[1],
                      VisitEnds[2], VisitEnds[3]);
    out += FormatText("h %d %d\n", Heat.Width, Heat.Height);
    for (size_t i = 0; i < Heat.Counts.size(); ++i)
        if (Heat.Counts[i] != 0)
            out += FormatText("c %zu %" PRId64 "\n", i, Heat.Counts[i]);
    for (const auto &[cell, balls] : Exits)
        out += FormatText("x %zu %" PRId64 "\n", cell, balls);
    // A negative LastStateGame means that no state is held. The state goes out raw after its
    // length in bytes, so it may contain spaces and newlines.
    if (LastStateGame >= 0)
        out += FormatText("j %" PRId64 " %zu\n", LastStateGame, LastState.size()) + LastState + "\n";
    out += "e\n";
    return out;
}

// Adds the records of a Serialize text to these totals, whose heat grid must already have the
// writer's size. Records are applied as they are read, so after false the totals may hold part of
// the text and must be discarded. Text after the "e" record is ignored.
bool TReportTotals::Parse(const std::string &text)
{
    std::istringstream in(text);
    std::string tag;
    // Takes a whole word for strtof, since stream extraction does not reliably read the
    // hexadecimal form. The word must be used up to its end and the value finite: "0x1p+1" gives
    // 2, while "2z" and "nan" are refused.
    const auto hexFloat = [&in](float &value) {
        std::string word;
        if (!(in >> word))
            return false;
        char *end = nullptr;
        value = std::strtof(word.c_str(), &end);
        return end == word.c_str() + word.size() && std::isfinite(value);
    };
    while (in >> tag)
    {
        if (tag == "g")
        {
            TReportGame g;
            int truncated = 0, upper = 0;
            if (!(in >> g.Game >> g.Score >> g.Updates >> g.BallsLost >> truncated >> upper >>
                  g.BallsAtCutOff))
                return false;
            g.Truncated = truncated != 0;
            g.UpperReached = upper != 0;
            Games.push_back(g);
        }
        else if (tag == "d")
        {
            int64_t d[DrainCount], stuck;
            if (!(in >> d[0] >> d[1] >> d[2] >> d[3] >> stuck))
                return false;
            for (int i = 0; i < DrainCount; ++i)
                Drains[i] += d[i];
            StuckBalls += stuck;
        }
        else if (tag == "l")
        {
            // Read as an int because extraction into a uint8_t takes a single character: "7" would
            // become 55, its character code. The range check keeps the later cast from changing
            // the value.
            int kind;
            TElement e;
            int64_t count;
            if (!(in >> kind >> e.Index >> count) || kind < 0 || kind > 255)
                return false;
            e.Kind = static_cast<uint8_t>(kind);
            LastTouched[e] += count;
        }
        else if (tag == "o" || tag == "w")
        {
            int i;
            int64_t hits, games;
            const int limit = tag == "o" ? kMapObjectSlots : kMaxWalls;
            if (!(in >> i >> hits >> games) || i < 0 || i >= limit)
                return false;
            (tag == "o" ? ObjectHits : WallHits)[i] += hits;
            (tag == "o" ? ObjectGames : WallGames)[i] += games;
        }
        else if (tag == "s")
        {
            TStuckEvent s;
            size_t n;
            if (!(in >> s.Game >> s.Update) || !hexFloat(s.X) || !hexFloat(s.Y) || !(in >> n) || n > 1000)
                return false;
            for (size_t i = 0; i < n; ++i)
            {
                int kind;
                TElement e;
                if (!(in >> kind >> e.Index) || kind < 0 || kind > 255)
                    return false;
                e.Kind = static_cast<uint8_t>(kind);
                s.Touched.push_back(e);
            }
            Stuck.push_back(s);
        }
        else if (tag == "p")
        {
            // Four counters and then the four visit ends, in the order Serialize writes them; v
            // has room for them only while VisitEndCount is at most 4.
            int64_t v[8];
            for (int64_t &x : v)
                if (!(in >> x))
                    return false;
            LowerUpdates += v[0];
            UpperUpdates += v[1];
            GateOpenings += v[2];
            UpperVisits += v[3];
            for (int i = 0; i < VisitEndCount; ++i)
                VisitEnds[i] += v[4 + i];
        }
        else if (tag == "h")
        {
            int w, h;
            // A 20 by 30 and a 30 by 20 grid both have 600 cells, so the range check on cell
            // numbers could not tell them apart; width and height are compared themselves.
            if (!(in >> w >> h) || w != Heat.Width || h != Heat.Height)
                return false;
        }
        else if (tag == "c")
        {
            size_t i;
            int64_t count;
            if (!(in >> i >> count) || i >= Heat.Counts.size())
                return false;
            Heat.Counts[i] += count;
        }
        else if (tag == "x")
        {
            size_t cell;
            int64_t balls;
            if (!(in >> cell >> balls) || cell >= Heat.Counts.size())
                return false;
            Exits[cell] += balls;
        }
        else if (tag == "j")
        {
            int64_t game;
            size_t size;
            // Exactly one newline is taken after the length, so a state that begins with white
            // space stays whole: after "j 7 5" and its newline, the next five bytes are the state,
            // newlines included. The check against the text's size stops a damaged length from
            // asking for a huge string.
            if (!(in >> game >> size) || in.get() != '\n' || size > text.size())
                return false;
            std::string state(size, '\0');
            if (!in.read(state.data(), static_cast<std::streamsize>(size)))
                return false;
            if (game > LastStateGame)
            {
                LastState = std::move(state);
                LastStateGame = game;
            }
        }
        else if (tag == "e")
            return true;
        else
            return false;
    }
    // The text ran out before the "e" record, so it was cut short, even if the records up to here
    // were good.
    return false;
}

namespace
{
// A number with a fixed count of decimals, so equal figures are always written alike.
void Fixed(TJsonWriter &json, const char *key, double value, int decimals)
{
    json.Key(key);
    // NaN and infinity become 0, as JSON has no form for them. Trailing zeros are kept, so 2 with
    // three decimals is passed on as "2.000".
    const std::string text = FormatText("%.*f", decimals, std::isfinite(value) ? value : 0.0);
    json.Number(text.data(), text.data() + text.size());
}

double Ratio(int64_t a, int64_t b)
{
    return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b);
}

// The p-th percentile by the nearest rank of the sorted values.
template <typename T> T Percentile(const std::vector<T> &sorted, int p)
{
    if (sorted.empty())
        return 0;
    // Rounds p * n / 100 up in whole numbers: 10 values at p = 90 give (900 + 99) / 100 = 9, the
    // ninth value. With 4 values p = 50 gives the second, where GamesJson takes the mean of the
    // middle two. The max below keeps p = 0 from indexing before the start.
    const size_t rank = (static_cast<size_t>(p) * sorted.size() + 99) / 100;
    return sorted[std::max<size_t>(rank, 1) - 1];
}

std::vector<TObjectDesc> SortedObjects(const TTableDesc &table)
{
    std::vector<TObjectDesc> objects = table.Objects;
    std::sort(objects.begin(), objects.end(),
              [](const TObjectDesc &a, const TObjectDesc &b) { return a.Index < b.Index; });
    return objects;
}

// Writes into an object that the caller has opened and must close. Walls and objects are numbered
// separately and can share a number, so a wall's is named "slot" and the others' "index".
void WriteElement(TJsonWriter &json, const TElement &e)
{
    json.Field("kind", std::string(KindName(e.Kind)));
    json.Field(e.Kind == KindWall ? "slot" : "index", e.Index);
}
} // namespace

// Goes by the table's own walls and objects, so an unused slot is not listed for having no hits.
// Walls come first in the table's order, then objects by index, as in the report's "elements".
std::vector<TElement> NeverHit(const TTableDesc &table, const TReportTotals &totals)
{
    std::vector<TElement> neverHit;
    for (const TWallDesc &wall : table.Walls)
        if (totals.WallHits[wall.Slot] == 0)
            neverHit.push_back({KindWall, wall.Slot});
    for (const TObjectDesc &object : SortedObjects(table))
        if (totals.ObjectHits[object.Index] == 0)
            neverHit.push_back({object.Kind, object.Index});
    return neverHit;
}

TReportFigures ReportFigures(const TTableDesc &table, const TReportTotals &totals)
{
    TReportFigures f;
    f.Games = static_cast<int64_t>(totals.Games.size());
    f.StuckBalls = totals.StuckBalls;
    // Stuck balls count as lost beside the drained ones, and LargestDrainShare is taken of this
    // sum: with 6, 2, 1 and 0 drained and 1 stuck it is 6 / 10.
    f.BallsLost = totals.StuckBalls;
    for (int64_t d : totals.Drains)
        f.BallsLost += d;
    int64_t upperGames = 0;
    std::vector<int64_t> updates;
    for (const TReportGame &g : totals.Games)
    {
        upperGames += g.UpperReached ? 1 : 0;
        updates.push_back(g.Updates);
    }
    std::sort(updates.begin(), updates.end());
    f.UpperReachedShare = Ratio(upperGames, f.Games);
    for (const TObjectDesc &object : SortedObjects(table))
    {
        const double share = Ratio(totals.ObjectGames[object.Index], f.Games);
        // The first object is taken whatever its share. The strict comparison keeps the earlier
        // one on a tie, which after sorting is the one with the lowest index.
        if (!f.HasObjects || share < f.LeastHitShare)
        {
            f.LeastHit = {object.Kind, object.Index};
            f.LeastHitShare = share;
        }
        f.HasObjects = true;
    }
    for (int i = 0; i < DrainCount; ++i)
        if (totals.Drains[i] > totals.Drains[f.LargestDrain])
            f.LargestDrain = i;
    f.LargestDrainShare = Ratio(totals.Drains[f.LargestDrain], f.BallsLost);
    // Game lengths are counted in updates, 60 to a second: a median of 5430 gives 90.5 seconds.
    f.MedianGameSeconds = static_cast<double>(Percentile(updates, 50)) / 60;
    return f;
}

// Stuck events are written in the order held, so Sort must have run for them to come by game and
// update; the percentiles sort their own copies.
std::string ReportJson(const TTableDesc &table, uint64_t seed, const TReportTotals &totals)
{
    const int64_t games = static_cast<int64_t>(totals.Games.size());
    TJsonWriter json;
    json.BeginObject();
    json.Field("table", table.Name);
    json.Field("games", games);
    json.Key("seed");
    // Made from the unsigned value, because a seed above the signed 64-bit maximum would not fit
    // an int64_t.
    const std::string seedText = std::to_string(seed);
    json.Number(seedText.data(), seedText.data() + seedText.size());
    // Games stopped at the time limit, and the balls they still had: with the lost ones they make up every
    // ball of every game.
    int64_t cutOff = 0, ballsAtCutOff = 0;
    for (const TReportGame &g : totals.Games)
        if (g.Truncated)
        {
            ++cutOff;
            ballsAtCutOff += g.BallsAtCutOff;
        }
    json.Field("games_cut_off", cutOff);

    std::vector<int32_t> scores;
    std::vector<int64_t> updates;
    int64_t scoreSum = 0, updateSum = 0, upperGames = 0;
    for (const TReportGame &g : totals.Games)
    {
        scores.push_back(g.Score);
        scoreSum += g.Score;
        updates.push_back(g.Updates);
        updateSum += g.Updates;
        upperGames += g.UpperReached ? 1 : 0;
    }
    std::sort(scores.begin(), scores.end());
    std::sort(updates.begin(), updates.end());
    json.Key("scores");
    json.BeginObject();
    Fixed(json, "mean", Ratio(scoreSum, games), 1);
    json.Field("p10", Percentile(scores, 10));
    json.Field("p50", Percentile(scores, 50));
    json.Field("p90", Percentile(scores, 90));
    json.EndObject();
    // How long the games were, in seconds of play (60 updates a second).
    json.Key("game_seconds");
    json.BeginObject();
    Fixed(json, "mean", Ratio(updateSum, games) / 60, 1);
    Fixed(json, "p10", static_cast<double>(Percentile(updates, 10)) / 60, 1);
    Fixed(json, "p50", static_cast<double>(Percentile(updates, 50)) / 60, 1);
    Fixed(json, "p90", static_cast<double>(Percentile(updates, 90)) / 60, 1);
    json.EndObject();

    // Left, right, between, elsewhere and stuck add up to lost; balls still in play at the cut-off
    // are counted apart.
    int64_t lost = totals.StuckBalls;
    for (int64_t d : totals.Drains)
        lost += d;
    json.Key("balls");
    json.BeginObject();
    json.Field("lost", lost);
    json.Field("left", totals.Drains[DrainLeft]);
    json.Field("right", totals.Drains[DrainRight]);
    json.Field("between", totals.Drains[DrainBetween]);
    json.Field("elsewhere", totals.Drains[DrainElsewhere]);
    json.Field("stuck", totals.StuckBalls);
    json.Field("in_play_at_cut_off", ballsAtCutOff);
    json.BeginArray("last_touched");
    for (const auto &[element, count] : totals.LastTouched)
    {
        json.BeginObject();
        WriteElement(json, element);
        json.Field("balls", count);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();

    json.BeginArray("elements");
    // Elements without hits are listed too, with zeros. games_hit is a share of the games, so 3 of
    // 8 is written as 0.375.
    for (const TWallDesc &wall : table.Walls)
    {
        json.BeginObject();
        WriteElement(json, {KindWall, wall.Slot});
        json.Field("hits", totals.WallHits[wall.Slot]);
        Fixed(json, "games_hit", Ratio(totals.WallGames[wall.Slot], games), 3);
        json.EndObject();
    }
    for (const TObjectDesc &object : SortedObjects(table))
    {
        json.BeginObject();
        WriteElement(json, {object.Kind, object.Index});
        json.Field("hits", totals.ObjectHits[object.Index]);
        Fixed(json, "games_hit", Ratio(totals.ObjectGames[object.Index], games), 3);
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("never_hit");
    for (const TElement &e : NeverHit(table, totals))
    {
        json.BeginObject();
        WriteElement(json, e);
        json.EndObject();
    }
    json.EndArray();

    json.BeginArray("stuck");
    for (const TStuckEvent &s : totals.Stuck)
    {
        json.BeginObject();
        json.Field("game", s.Game);
        json.Field("update", s.Update);
        Fixed(json, "x", s.X, 2);
        Fixed(json, "y", s.Y, 2);
        json.BeginArray("touched");
        for (const TElement &e : s.Touched)
        {
            json.BeginObject();
            WriteElement(json, e);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();

    json.Key("sections");
    json.BeginObject();
    // Updates become seconds averaged over the games: 36000 lower updates in 10 games are 3600
    // each, written as 60.00. With 9000 upper updates beside them, upper_share is 9000 / 45000 =
    // 0.2000.
    Fixed(json, "lower_seconds_per_game", Ratio(totals.LowerUpdates, games) / 60, 2);
    Fixed(json, "upper_seconds_per_game", Ratio(totals.UpperUpdates, games) / 60, 2);
    Fixed(json, "upper_share", Ratio(totals.UpperUpdates, totals.LowerUpdates + totals.UpperUpdates), 4);
    Fixed(json, "gate_openings_per_game", Ratio(totals.GateOpenings, games), 3);
    Fixed(json, "upper_visits_per_game", Ratio(totals.UpperVisits, games), 3);
    // The share of games whose ball went up into the upper part at least once.
    Fixed(json, "upper_reached_share", Ratio(upperGames, games), 4);
    json.Key("upper_visit_ends");
    json.BeginObject();
    json.Field("returned", totals.VisitEnds[VisitReturned]);
    json.Field("ball_lost", totals.VisitEnds[VisitBallLost]);
    json.Field("stuck", totals.VisitEnds[VisitStuck]);
    json.Field("game_ended", totals.VisitEnds[VisitGameEnded]);
    json.EndObject();
    json.EndObject();
    json.EndObject();
    return json.Text() + "\n";
}

// Lists the games in the order given, then a summary. The figures outside the list are used as
// passed, so the caller must have them cover the same games.
std::string GamesJson(const std::vector<TReportGame> &games, int64_t totalUpdates, int64_t gateOpenings,
                      int64_t upperReached, const int64_t (&objectHits)[kMapObjectSlots])
{
    TJsonWriter json;
    json.BeginArray("games");
    std::vector<int32_t> scores;
    int64_t ballsLost = 0;
    for (const TReportGame &g : games)
    {
        json.BeginObject();
        json.Field("score", g.Score);
        json.Field("updates", g.Updates);
        json.Field("balls_lost", g.BallsLost);
        json.Field("truncated", g.Truncated);
        json.EndObject();
        scores.push_back(g.Score);
        ballsLost += g.BallsLost;
    }
    json.EndArray();
    std::sort(scores.begin(), scores.end());
    double mean = 0;
    for (int32_t score : scores)
        mean += score;
    const double count = static_cast<double>(games.size());
    mean = games.empty() ? 0 : mean / count;
    const size_t n = scores.size();
    const double median = n == 0 ? 0 : n % 2 == 1 ? scores[n / 2] : (scores[n / 2 - 1] + scores[n / 2]) / 2.0;
    json.Key("summary");
    json.BeginObject();
    json.Field("games", static_cast<int64_t>(games.size()));
    json.Field("mean_score", mean);
    json.Field("median_score", median);
    // An average over lost balls, not games: 54000 updates and 30 lost balls give 1800. Without a
    // lost ball it is 0.
    json.Field("mean_updates_per_ball",
               ballsLost == 0 ? 0.0 : static_cast<double>(totalUpdates) / static_cast<double>(ballsLost));
    json.Field("gate_openings_per_game", games.empty() ? 0.0 : static_cast<double>(gateOpenings) / count);
    json.Field("upper_reached_per_game", games.empty() ? 0.0 : static_cast<double>(upperReached) / count);
    json.BeginArray("hits");
    // Unlike in ReportJson, objects that were not hit do not appear at all.
    for (int32_t index = 0; index < kMapObjectSlots; ++index)
        if (objectHits[index] > 0)
        {
            json.BeginObject();
            json.Field("index", index);
            json.Field("hits", objectHits[index]);
            json.EndObject();
        }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

// Passes UpperVisits as upperReached, so upper_reached_per_game is visits per game: 3 visits in 2
// games give 1.5. ReportJson's upper_reached_share counts games instead and cannot pass 1.
std::string ReportGamesJson(const TReportTotals &totals)
{
    int64_t updates = 0;
    for (const TReportGame &g : totals.Games)
        updates += g.Updates;
    return GamesJson(totals.Games, updates, totals.GateOpenings, totals.UpperVisits, totals.ObjectHits);
}
