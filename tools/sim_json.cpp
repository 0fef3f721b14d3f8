/*
 * Builds JSON by appending to one string, and uses that to write out the state of the running
 * game. The writer keeps no stack of open objects, only a flag saying whether the next item needs
 * a comma; pairing each begin with its end and each key with one value is up to the caller.
 * GameStateJson reads the game's globals directly, so the ball's body and the flippers' joints
 * must exist when it is called. The particle manager, contact listener and window may be null and
 * are then reported as zero or false.
 */
#include "tools/sim_json.h"

#include "engine/eng_engine.h"
#include "frame/game.h"
#include "frame/pin_game.h"
#include "frame/pin_high_scores.h"
#include "frame/pin_initials_entry.h"
#include "physics/eng_box2d.h"
#include "presentation/eng_forms.h"
#include "presentation/eng_particles.h"
#include "presentation/pin_sounds.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "table/pin_flipper.h"
#include "table/pin_map_objects.h"
#include "table/pin_table_file.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <charconv>
#include <cmath>

// Runs before a key, a value or an opening bracket. A finished value sets the flag, the next key
// turns it into a comma and clears it, and so the value after that key gets none: {"a":1,"b":2}.
void TJsonWriter::Separate()
{
    if (NeedComma)
        Out += ',';
    NeedComma = false;
}

void TJsonWriter::BeginObject()
{
    Separate();
    Out += '{';
}

// No Separate here, since a comma must not precede the bracket. Setting the flag also covers an
// empty object, whose own contents never set it.
void TJsonWriter::EndObject()
{
    Out += '}';
    NeedComma = true;
}

void TJsonWriter::BeginArray(const char *key)
{
    // Key separates by itself; without a key the array is an element or the outermost value and
    // needs its own comma.
    if (key != nullptr)
        Key(key);
    else
        Separate();
    Out += '[';
}

void TJsonWriter::EndArray()
{
    Out += ']';
    NeedComma = true;
}

// The key is copied without escaping, so it must not contain quotes or backslashes.
void TJsonWriter::Key(const char *key)
{
    Separate();
    Out += '"';
    Out += key;
    Out += "\":";
}

void TJsonWriter::Number(const char *text, const char *end)
{
    Separate();
    Out.append(text, end);
    NeedComma = true;
}

namespace
{
// The shortest text that reads back as the same value; NaN and infinities, which JSON lacks, as null.
template <typename T> void WriteReal(TJsonWriter &json, T value)
{
    // to_chars writes no terminating zero, so the end pointer carries the length. The longest
    // shortest form of a double has 24 characters, which fits.
    char buffer[32];
    const char *end = buffer;
    if (std::isfinite(value))
        end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    else
        end = std::copy_n("null", 4, buffer);
    json.Number(buffer, end);
}
} // namespace

void TJsonWriter::Value(double value)
{
    WriteReal(*this, value);
}

// Kept apart from double so that the shortest text is found for a float: 0.1f gives 0.1, while
// widened to double it would give 0.10000000149011612.
void TJsonWriter::Value(float value)
{
    WriteReal(*this, value);
}

void TJsonWriter::Value(int64_t value)
{
    Separate();
    Out += std::to_string(value);
    NeedComma = true;
}

// A bare const char * would also land here, because its conversion to bool is preferred to the one
// to std::string. Wrap C strings in std::string first.
void TJsonWriter::Value(bool value)
{
    Separate();
    Out += value ? "true" : "false";
    NeedComma = true;
}

void TJsonWriter::Value(const std::string &value)
{
    Separate();
    Out += '"';
    // Quote and backslash get a backslash in front, so a\b becomes a\\b; other bytes are copied as
    // they are.
    for (char c : value)
    {
        if (c == '"' || c == '\\')
            Out += '\\';
        Out += c;
    }
    Out += '"';
    NeedComma = true;
}

namespace
{
void WriteObject(TJsonWriter &json, const TMapObject &object)
{
    json.BeginObject();
    json.Field("index", object.Index());
    json.Field("kind", static_cast<int32_t>(object.Kind()));
    json.Field("points", object.Points);
    // The casts are unchecked: Kind must match the object's real class. A kind not listed gets
    // just the common fields.
    switch (object.Kind())
    {
    case KindCylinder:
        json.Field("color_state", static_cast<const TMapObjectCylinder &>(object).ColorState);
        break;
    case KindTrigger:
        json.Field("lit", static_cast<const TMapObjectTrigger &>(object).Lit);
        json.Field("bonus", static_cast<const TMapObjectTrigger &>(object).Bonus);
        break;
    case KindSpeeder:
        json.Field("active", static_cast<const TMapObjectSpeeder &>(object).Active);
        break;
    default:
        break;
    }
    json.EndObject();
}
} // namespace

std::string GameStateJson(int64_t update)
{
    TJsonWriter json;
    json.BeginObject();
    json.Field("update", update);
    json.Field("scores", Scores);
    json.Field("best_scores", BestScores);
    json.Field("lives", Lives);
    json.Field("section", Section);
    json.Field("camera_y", CameraY);
    json.Field("camera_target_y", CameraTargetY);
    json.Field("camera_moving", CameraMoving);
    json.Field("gate_open", GateOpen(Map));

    // Unlike BeginArray, BeginObject takes no key, so a named object needs this call first.
    json.Key("ball");
    json.BeginObject();
    const b2Vec2 position = Ball.Body->GetPosition();
    const b2Vec2 velocity = Ball.Body->GetLinearVelocity();
    json.Field("x", position.x);
    json.Field("y", position.y);
    json.Field("vx", velocity.x);
    json.Field("vy", velocity.y);
    json.Field("awake", !IsSleeping(Ball.Body));
    json.Field("radius", CircleRadius(Ball.Shape));
    json.Field("health", Ball.Health);
    json.Field("size_level", Ball.SizeLevel);
    json.Field("hole_timer", Ball.HoleTimer);
    json.Field("hole_index", Ball.HoleIndex);
    json.BeginArray("recent_triggers");
    for (int32_t slot : Ball.RecentTriggers)
        json.Value(slot);
    json.EndArray();
    json.EndObject();

    // Box2D gives the joint angle in radians and the motor speed in radians per second.
    json.BeginArray("flippers");
    for (const TFlipper &flipper : Flippers)
    {
        json.BeginObject();
        json.Field("angle", flipper.Joint->GetJointAngle());
        json.Field("motor_speed", flipper.Joint->GetMotorSpeed());
        json.EndObject();
    }
    json.EndArray();

    json.BeginArray("objects");
    // Empty slots are skipped, so an object's place in this array can differ from its slot in
    // Map.Objects.
    for (const auto &object : Map.Objects)
        if (object)
            WriteObject(json, *object);
    json.EndArray();

    json.Key("particles");
    json.BeginObject();
    // Without a manager the counts are zero and the keys remain, so the report keeps its shape.
    json.Field("count", ParticleManager != nullptr ? ParticleManager->Count : 0);
    json.Field("live", ParticleManager != nullptr ? ParticleManager->LiveCount() : 0);
    json.EndObject();

    json.Field("contacts", ContactListener != nullptr ? ContactListener->Count : 0);
    json.Field("balls_lost", BallsLost);
    json.Field("games_over", GamesOver);
    json.Field("gate_openings", GateOpenings);
    json.Field("upper_reached", UpperReached);
    json.Field("paused", Paused);
    json.Field("left_pressed", LeftPressed);
    json.Field("right_pressed", RightPressed);
    // The null test comes first, so a run without a window reports false.
    json.Field("fullscreen", EngineWindow != nullptr && EngineWindow->Fullscreen());
    json.Field("tilt", Tilted);
    json.Field("tilt_warnings", TiltWarnings);
    // Only with --high-scores: a run without it reports what it always has.
    if (HighScoresEnabled)
    {
        json.Key("initials_entry");
        json.BeginObject();
        json.Field("active", InitialsEntry.Active);
        json.Field("letters", InitialsEntry.Letters);
        json.Field("position", InitialsEntry.Position);
        json.Field("score", InitialsEntry.Score);
        json.EndObject();
        json.BeginArray("high_scores");
        for (const THighScore &entry : HighScores)
        {
            json.BeginObject();
            json.Field("initials", entry.Initials);
            json.Field("score", entry.Score);
            json.Field("date", entry.Date);
            json.EndObject();
        }
        json.EndArray();
    }
    // The lines are obtained by handing DrawHud to HudTextOf, not composed here, so a change to
    // the HUD needs no matching change in this report.
    json.BeginArray("hud");
    for (const std::string &line : HudTextOf(DrawHud))
        json.Value(line);
    json.EndArray();
    json.Field("table", CurrentTable().Name);

    json.BeginArray("sounds");
    for (int32_t i = 0; i < LastSoundCount(); ++i)
    {
        const TSoundStart &start = LastSound(i);
        json.BeginObject();
        // The explicit std::string selects the text overload; see Value(bool).
        json.Field("name", std::string(SoundNames[start.Sound]));
        json.Field("volume", start.Volume);
        json.Field("pan", start.Pan);
        json.EndObject();
    }
    json.EndArray();
    json.Field("voices", BusyVoices());
    json.EndObject();
    // Text gives a reference into the local writer; returning by value copies it before the writer
    // is destroyed.
    return json.Text();
}
