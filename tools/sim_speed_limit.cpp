#include "tools/sim_speed_limit.h"

#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "physics/eng_box2d.h"
#include "table/pin_ball.h"
#include "table/pin_contact_listener.h"
#include "tools/sim_json.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace
{
// The underside of the table's top wall (wall 15 of the layout).
constexpr double kTopWallUnderside = 80.5;

// How high a ball thrown up at speed v rises in free flight under gravity g with linear damping c.
double Rise(double v, double g, double c)
{
    if (v <= 0 || g <= 0)
        return 0;
    if (c <= 0)
        return v * v / (2 * g);
    return v / c - g / (c * c) * std::log1p(c * v / g);
}

bool TouchesSensor(const TContactListener &listener)
{
    for (int32_t i = 0; i < listener.Count; ++i)
        if (IsSensor(listener.Records[i].shape1) || IsSensor(listener.Records[i].shape2))
            return true;
    return false;
}
} // namespace

void TSpeedLimitProbe::BeforeUpdate()
{
    if (World != nullptr)
        World->SetContactListener(this);
    Body = Ball.Body;
    BallsLostBefore = BallsLost + GamesOver;
    // An update while the view scrolls does not step the world.
    Stepping = World != nullptr && Body != nullptr && !CameraMoving;
    if (!Stepping)
        return;
    Solved = false;
    AsleepAtStart = !Body->IsAwake();
    TimeOfImpact = false;
    InTimeOfImpact = false;
    StartPosition = Body->GetPosition();
    SolverStart = Body->GetLinearVelocity();
    Impulses.SetZero();
    BallContacts.clear();
}

void TSpeedLimitProbe::Note(b2Contact *contact)
{
    if (!Stepping)
        return;
    const bool ball = contact->GetFixtureA()->GetBody() == Body || contact->GetFixtureB()->GetBody() == Body;
    // The velocity solver moves the ball; contacts updated after it are sub-steps at a time of impact.
    if (!Solved && Body->GetPosition() != StartPosition)
        Solved = true;
    if (Solved)
    {
        InTimeOfImpact = true;
        TimeOfImpact = TimeOfImpact || ball;
        return;
    }
    // Reactions run in these callbacks and may change the ball's velocity before the solver starts.
    SolverStart = Body->GetLinearVelocity();
}

void TSpeedLimitProbe::BeginContact(b2Contact *contact)
{
    ContactListener->BeginContact(contact);
    Note(contact);
}

void TSpeedLimitProbe::EndContact(b2Contact *contact)
{
    ContactListener->EndContact(contact);
}

void TSpeedLimitProbe::PreSolve(b2Contact *contact, const b2Manifold *oldManifold)
{
    ContactListener->PreSolve(contact, oldManifold);
    Note(contact);
    if (!Stepping || Solved || !contact->IsEnabled())
        return;
    const bool ballIsA = contact->GetFixtureA()->GetBody() == Body;
    if (!ballIsA && contact->GetFixtureB()->GetBody() != Body)
        return;
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    for (TBallContact &known : BallContacts)
        if (known.Contact == contact)
        {
            known.Normal = world.normal;
            return;
        }
    BallContacts.push_back({contact, world.normal, ballIsA});
}

void TSpeedLimitProbe::PostSolve(b2Contact *contact, const b2ContactImpulse *impulse)
{
    if (!Stepping)
        return;
    Solved = true;
    const bool ball = contact->GetFixtureA()->GetBody() == Body || contact->GetFixtureB()->GetBody() == Body;
    if (InTimeOfImpact)
    {
        TimeOfImpact = TimeOfImpact || ball;
        return;
    }
    for (const TBallContact &known : BallContacts)
        if (known.Contact == contact)
        {
            // The solver pushes body B along the normal and body A against it; the tangent is Box2D's.
            const b2Vec2 tangent = b2Cross(known.Normal, 1.0f);
            for (int32_t i = 0; i < impulse->count; ++i)
            {
                const b2Vec2 push =
                    impulse->normalImpulses[i] * known.Normal + impulse->tangentImpulses[i] * tangent;
                Impulses += known.BallIsA ? -push : push;
            }
            return;
        }
}

void TSpeedLimitProbe::AfterUpdate()
{
    // A lost ball or a restart put the ball back to its start during the update: nothing to compare.
    if (!Stepping || Ball.Body != Body || BallsLost + GamesOver != BallsLostBefore)
        return;
    ++SteppedUpdates;
    const float h = TimeStep;
    // The solver's start as Box2D computes it: gravity, then damping, then the contact impulses.
    b2Vec2 v = SolverStart + h * Gravity;
    v *= 1.0f / (1.0f + h * Body->GetLinearDamping());
    v += Body->GetMass() > 0 ? (1.0f / Body->GetMass()) * Impulses : b2Vec2(0, 0);
    const bool limited = h * h * b2Dot(v, v) > b2_maxTranslationSquared;
    const double limit = b2_maxTranslation / static_cast<double>(h);
    if (limited)
        ++LimitedUpdates;
    else if (!AsleepAtStart && !TimeOfImpact && !TouchesSensor(*ContactListener) && Ball.HoleTimer == 0)
    {
        // Nothing after the solver touched the ball: Box2D's velocity must be the rebuilt one. (A ball woken
        // in the step, such as the first strike of a new ball, comes out about 0.3 % faster along the
        // contact normal than rebuilt; it is left out of the check.)
        WorstMismatch =
            std::max(WorstMismatch, static_cast<double>((Body->GetLinearVelocity() - v).Length()));
        ++Checked;
    }

    // A strike resolved at a time of impact leaves faster than the limit and is cut in the next step.
    if (ContactListener->FlipperHit)
    {
        ++Strikes;
        PendingStrike = 2;
    }
    if (PendingStrike == 0)
        return;
    --PendingStrike;
    if (!limited)
        return;
    PendingStrike = 0;
    ++LimitedStrikes;
    const double speed = v.Length();
    LimitedStrikeSpeeds.push_back(speed);
    if (v.y > 0)
    {
        const double g = -static_cast<double>(Gravity.y);
        const double c = static_cast<double>(Body->GetLinearDamping());
        const double uncappedRise = Rise(v.y, g, c);
        const double cappedRise = Rise(v.y * limit / speed, g, c);
        RiseUncapped += uncappedRise;
        RiseCapped += cappedRise;
        ++Rising;
        // Whether the ball's free flight would carry it up to the top wall.
        const double toTop = kTopWallUnderside - static_cast<double>(CircleRadius(Ball.Shape)) -
                             static_cast<double>(Body->GetPosition().y);
        ReachTopCapped += cappedRise >= toTop;
        ReachTopUncapped += uncappedRise >= toTop;
    }
}

std::string TSpeedLimitProbe::Json() const
{
    std::vector<double> speeds = LimitedStrikeSpeeds;
    std::sort(speeds.begin(), speeds.end());
    const auto quantile = [&](double q) {
        return speeds.empty() ? 0.0 : speeds[static_cast<size_t>(q * static_cast<double>(speeds.size() - 1))];
    };
    double mean = 0;
    for (double s : speeds)
        mean += s;
    mean = speeds.empty() ? 0 : mean / static_cast<double>(speeds.size());
    const double rising = static_cast<double>(std::max<int64_t>(Rising, 1));
    TJsonWriter json;
    json.Key("speed_limit");
    json.BeginObject();
    json.Field("limit", static_cast<double>(b2_maxTranslation / TimeStep));
    json.Field("stepped_updates", SteppedUpdates);
    json.Field("limited_updates", LimitedUpdates);
    json.Field("strikes", Strikes);
    json.Field("limited_strikes", LimitedStrikes);
    json.Key("uncapped_speed");
    json.BeginObject();
    json.Field("mean", mean);
    json.Field("median", quantile(0.5));
    json.Field("p90", quantile(0.9));
    json.Field("max", quantile(1.0));
    json.EndObject();
    json.Field("rising_strikes", Rising);
    json.Field("mean_rise_capped", RiseCapped / rising);
    json.Field("mean_rise_uncapped", RiseUncapped / rising);
    json.Field("reach_top_capped", ReachTopCapped);
    json.Field("reach_top_uncapped", ReachTopUncapped);
    json.Field("checked_updates", Checked);
    json.Field("worst_mismatch", WorstMismatch);
    json.EndObject();
    return json.Text();
}
