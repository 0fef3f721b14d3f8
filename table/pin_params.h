#pragma once

#include <string>

// The settings of "data/physics.ini" and "data/system.ini", read once at start-up. Fields are named after
// their keys, grouped by section.
struct TPhysicsParams
{
    struct
    {
        double gravity_x = 0;
        // The table's y grows from bottom to top, so the negative default pulls towards the
        // bottom.
        double gravity_y = -18.8;
    } world;
    struct
    {
        double mass = 4;
        double inertia = 1.5;
        double linear_damping = 0.2;
        double angular_damping = 0;
        // The spelling of the three shpere_ names follows the keys; correcting it here alone would
        // break that match.
        double shpere_density = 1;
        double shpere_friction = 0.3;
        double shpere_restitution = 0.5;
    } ball;
    struct
    {
        double motor_speed_koef = 12;
        double restitution = 2;
    } flipper;
    struct
    {
        double walls_friction = 0.3;
        double walls_restitution = 0;
        double cylinders_restitution = 300;
        double huini_restitution = 300;
        double holes_kickforce = 300;
    } map;
};

struct TSystemParams
{
    struct
    {
        bool debug_draw = true;
        bool debug_log = false;
    } debug_mode;
    struct
    {
        bool particles = true;
    } draw;
    struct
    {
        double max = 0;
    } scores;
    struct
    {
        bool fullscreen = false;
    } window;
    struct
    {
        bool enabled = true;
        double volume = 80; // 0 ... 100
    } sound;
    struct
    {
        std::string table = "classic"; // the name of the table last played
        bool nudge = true;
        double nudge_strength = 12;   // the impulse of a nudge, in the units of physics.ini (mass x speed)
        double nudge_interval = 0.25; // seconds: a nudge sooner after the last one that counted is ignored
        double tilt_window = 3;       // seconds within which nudges count towards the tilt
        double tilt_nudges = 3;       // nudges within the window that tilt; the one before warns
    } game;
    // The keys of each action: comma-separated key names (engine/eng_key_names.h).
    struct
    {
        std::string left = "Left, Left Shift";
        std::string right = "Right, Right Shift";
        std::string restart = "R";
        std::string pause = "P";
        std::string mute = "M";
        std::string fullscreen = "F11";
        std::string screenshot = "PrintScreen";
        std::string physics_view = "F3";
        std::string quit = "Escape";
        std::string nudge_left = "Z";
        std::string nudge_right = "Slash";
        std::string nudge_up = "Space";
        std::string edit = "E";
    } keys;
};

extern TPhysicsParams PhysicsParams;
extern TSystemParams SystemParams;
